// VRML 1.0 nodes that VRML 2.0 has no place for, or that the converter does
// not build: what the converted file holds, what the user is told, and that
// the converted world still looks the same.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "program_run.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

const fs::path kFixtures = fs::path(KR_TEST_DATA_DIR) / "e2e" / "conversions";

struct Conversion {
    const char* name;    // NAME.wrl in, NAME.expected out, with -space 2
    const char* errors;  // the whole of standard error; "{in}" is the input's name
    bool renders = true; // the renderer shows the input, so the pictures can be compared
};

void PrintTo(const Conversion& c, std::ostream* out) {
    *out << c.name;
}

const Conversion kConversions[] = {
    // The comment and the solid flag stand before the Separator's Transform.
    {"attributes_comment", ""},
    // Blocks in the writer's order; a multi-line comment stays commented; a C
    // function named in the file and a PeriodicTask of -1 ms run nothing.
    {"extension_nodes", "KrWarning: krAddTimeOutHandler: invalid interval -1\n"
                        "KrWarning: krPFsetKrPeriodicTask: krAddTimeOutHandler( ) failed.\n"
                        "VRML file: {in}\n"
                        "KrWarning: krPFtrvCube: krPFsetKrPeriodicTask( ) failed.\n"
                        "VRML file: {in}\n"},
    // The blocks of a text stand inside its Appearance; how text is laid out
    // is compared by the text conversions themselves.
    {"text_blocks", "", false},
    // The input draws what the converter leaves out (the points), and other
    // readers stop at a VRML 2.0 node in it: no picture to compare.
    {"unbuilt_geometry",
     "KrWarning: krPFtrvPointSet: PointSet is not supported.\n"
     "VRML file: {in}\n"
     "KrConsoleMessage: krPFtrvExtrusion: line 7:'Extrusion' node is unsupported, ignored.\n"
     "VRML file: {in}\n"
     "KrConsoleMessage: krPFtrvElevationGrid: line 8:'ElevationGrid' node is unsupported, "
     "ignored.\n"
     "VRML file: {in}\n",
     false},
};

class ExtensionConversion : public ::testing::TestWithParam<Conversion> {
  protected:
    void SetUp() override {
        fs::copy_file(kFixtures / (std::string(GetParam().name) + ".wrl"), folder_ / "in.wrl");
    }

    TempFolder temp_{"quillet_extension_"};
    const fs::path folder_ = fs::canonical(temp_.path());
};

TEST_P(ExtensionConversion, WritesTheExpectedTextAndSaysWhatItDropped) {
    const Conversion& c = GetParam();
    const e2e::RunResult run =
        e2e::runProgram(e2e::kQuillet, folder_, {"in.wrl", "out.wrl", "-space", "2"});

    std::string errors = c.errors;
    const std::string name = (folder_ / "in.wrl").string();
    for (std::size_t at; (at = errors.find("{in}")) != std::string::npos;)
        errors.replace(at, 4, name);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, errors);
    EXPECT_EQ(e2e::readAll(folder_ / "out.wrl"),
              e2e::readAll(kFixtures / (std::string(c.name) + ".expected")));
    if (const auto complaints = e2e::independentReaderComplaints(folder_, "out.wrl")) {
        EXPECT_EQ(*complaints, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ExtensionConversion, ::testing::ValuesIn(kConversions),
                         [](const auto& info) { return std::string(info.param.name); });

// The pictures are compared only for the inputs the renderer shows.
class ExtensionPicture : public ExtensionConversion {};

std::vector<Conversion> renderedConversions() {
    std::vector<Conversion> rendered;
    std::copy_if(std::begin(kConversions), std::end(kConversions), std::back_inserter(rendered),
                 [](const Conversion& c) { return c.renders; });
    return rendered;
}

TEST_P(ExtensionPicture, RendersAsTheInput) {
    ASSERT_EQ(e2e::runProgram(e2e::kQuillet, folder_, {"in.wrl", "out.wrl"}).status, 0);
    const auto pictures = e2e::comparePictures(folder_, "in.wrl", "out.wrl");
    if (!pictures)
        GTEST_SKIP() << e2e::kNoRenderer;
    EXPECT_EQ(pictures->status, 0) << pictures->out << pictures->err;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ExtensionPicture, ::testing::ValuesIn(renderedConversions()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
