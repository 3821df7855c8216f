// SpinGroups converted by quillet: each spinning group becomes an
// OrientationInterpolator, the Transform it turns and a looping TimeSensor,
// tied by two ROUTE lines at the end of the file.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "program_run.h"

namespace fs = std::filesystem;

namespace {

const fs::path kFixtures = fs::path(KR_TEST_DATA_DIR) / "e2e" / "conversions";

class SpinGroupConversionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = fs::temp_directory_path() /
                  ("quillet_spin_" + std::to_string(getpid()) + "_" + info->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string convert(const std::string& input) {
        std::ofstream(folder_ / "in.wrl", std::ios::binary) << input;
        const e2e::RunResult run = e2e::runProgram(e2e::kQuillet, folder_, {"in.wrl", "out.wrl"});
        EXPECT_EQ(run.status, 0) << run.err;
        return e2e::readAll(folder_ / "out.wrl");
    }

    fs::path folder_;
};

std::set<std::string> matches(const std::string& text, const std::string& pattern) {
    std::set<std::string> found;
    const std::regex expression(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), expression);
         it != std::sregex_iterator(); ++it)
        found.insert((*it)[1]);
    return found;
}

// The whole text: interpolator, Transform and time sensor of each spinning
// group in the order of the Part, a moved translation, nested numbering, a
// spin of 0 and a group without children; the ROUTE lines at the end.
TEST_F(SpinGroupConversionTest, WritesTheExpectedVrml2) {
    fs::copy_file(kFixtures / "spin_groups.wrl", folder_ / "in.wrl");
    const e2e::RunResult run =
        e2e::runProgram(e2e::kQuillet, folder_, {"in.wrl", "out.wrl", "-space", "2"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(e2e::readAll(folder_ / "out.wrl"), e2e::readAll(kFixtures / "spin_groups.expected"));
    if (const auto complaints = e2e::independentReaderComplaints(folder_, "out.wrl")) {
        EXPECT_EQ(*complaints, "");
    }
}

// Every name a ROUTE line uses is DEF'd once, however the groups nest.
TEST_F(SpinGroupConversionTest, EveryRouteNamesANodeDefinedOnce) {
    const std::string output = convert("#VRML V1.0 ascii\n"
                                       "SpinGroup { rotation 0 1 0 1\n"
                                       "  SpinGroup { rotation 1 0 0 2 Cube { } }\n"
                                       "  SpinGroup { rotation 1 0 0 2 Sphere { } }\n"
                                       "}\n"
                                       "SpinGroup { rotation 0 0 1 3 Cone { } }\n");
    const std::set<std::string> routed = matches(output, R"(ROUTE (\w+)\.)");
    const std::set<std::string> targets = matches(output, R"(TO (\w+)\.)");
    std::set<std::string> defined;
    for (const std::string& name : matches(output, R"(DEF (\w+) )")) {
        EXPECT_EQ(output.find("DEF " + name + " "), output.rfind("DEF " + name + " ")) << name;
        defined.insert(name);
    }
    EXPECT_EQ(routed.size(), 8u) << output;
    for (const std::set<std::string>* names : {&routed, &targets})
        for (const std::string& name : *names)
            EXPECT_TRUE(defined.contains(name)) << name;
    if (const auto complaints = e2e::independentReaderComplaints(folder_, "out.wrl")) {
        EXPECT_EQ(*complaints, "");
    }
}

// The node type each DEF name of the output stands for; a name defined
// twice stands for "twice".
std::map<std::string, std::string> definedTypes(const std::string& output) {
    std::map<std::string, std::string> types;
    const std::regex definition(R"(DEF (\w+) (\w+))");
    for (auto it = std::sregex_iterator(output.begin(), output.end(), definition);
         it != std::sregex_iterator(); ++it) {
        const auto [entry, added] = types.emplace((*it)[1], (*it)[2]);
        if (!added)
            entry->second = "twice";
    }
    return types;
}

// The converter's own names keep clear of the file's DEF names, wherever in
// the file they stand: the file's names are written as they are, and the
// routes turn the converter's nodes.
TEST_F(SpinGroupConversionTest, GeneratedNamesNeverTakeADefNameOfTheFile) {
    const std::string spin = "SpinGroup { rotation 0 1 0 1 Cube { } }\n";
    const struct {
        const char* what;
        std::string input;
    } cases[] = {
        {"the name defined before the group", "DEF __TS_001001__ Sphere { }\n" + spin},
        {"the name defined after the group", spin + "DEF __TS_001001__ Sphere { }\n"},
        {"every name, and the first one free after it",
         spin + "DEF __OI_001001__ Sphere { } DEF __TF_001001__ Cone { }\n"
                "DEF __TS_001001__ Cylinder { } DEF __TS_001001___1 Cube { }\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(folder_ / "in.wrl", std::ios::binary) << "#VRML V1.0 ascii\n" + c.input;
        const e2e::RunResult run = e2e::runProgram(e2e::kQuillet, folder_, {"in.wrl", "out.wrl"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        const std::string output = e2e::readAll(folder_ / "out.wrl");
        const std::map<std::string, std::string> types = definedTypes(output);
        const std::regex route(R"(ROUTE (\w+)\.fraction_changed TO (\w+)\.set_fraction\s+)"
                               R"(ROUTE (\w+)\.value_changed +TO (\w+)\.set_rotation)");
        std::smatch routes;
        ASSERT_TRUE(std::regex_search(output, routes, route)) << output;
        EXPECT_EQ(routes[2], routes[3]);
        const auto typeOf = [&types](const std::string& name) {
            const auto found = types.find(name);
            return found != types.end() ? found->second : "undefined";
        };
        EXPECT_EQ(typeOf(routes[1]), "TimeSensor") << output;
        EXPECT_EQ(typeOf(routes[2]), "OrientationInterpolator") << output;
        EXPECT_EQ(typeOf(routes[4]), "Transform") << output;
        for (const auto& [name, type] : types)
            EXPECT_NE(type, "twice") << name;
    }
}

// A spin of 0 would never come round: the children stay, without an
// interpolator, a time sensor or an endless cycle.
TEST_F(SpinGroupConversionTest, SpinOfZeroKeepsOnlyItsChildren) {
    const std::string output = convert("#VRML V1.0 ascii\n"
                                       "SpinGroup { rotation 0 1 0 0 Cube { } }\n");
    EXPECT_EQ(output.find("inf"), std::string::npos) << output;
    EXPECT_EQ(output.find("TimeSensor"), std::string::npos) << output;
    EXPECT_EQ(output.find("ROUTE"), std::string::npos) << output;
    EXPECT_NE(output.find("geometry Box {}"), std::string::npos) << output;
}

// Before anything spins, the converted world looks like the same world with
// every SpinGroup a Separator.
TEST_F(SpinGroupConversionTest, RendersAsTheStillWorldBeforeItSpins) {
    fs::copy_file(kFixtures / "spin_groups.wrl", folder_ / "in.wrl");
    fs::copy_file(kFixtures / "spin_groups_still.wrl", folder_ / "still.wrl");
    ASSERT_EQ(e2e::runProgram(e2e::kQuillet, folder_, {"in.wrl", "out.wrl"}).status, 0);
    const auto pictures = e2e::comparePictures(folder_, "still.wrl", "out.wrl");
    if (!pictures)
        GTEST_SKIP() << e2e::kNoRenderer;
    EXPECT_EQ(pictures->status, 0) << pictures->out << pictures->err;
}

} // namespace
