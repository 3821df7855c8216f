// A VRML 1.0 file whose Info names a Kinemation motion file converts to the
// figure: the file's parts hang from the segments the motion file describes.
// A motion file that is missing or that cannot be read ends the run with the
// reasons and status 1, leaving no output file.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "program_run.h"

namespace fs = std::filesystem;

namespace {

const fs::path kFixtures = fs::path(KR_TEST_DATA_DIR) / "e2e" / "conversions";

class KinemationConversionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // A parameterised test's name holds a "/", which would nest the folder
        // and leave its parent behind.
        std::string name = test->name();
        std::replace(name.begin(), name.end(), '/', '_');
        folder_ = fs::temp_directory_path() /
                  ("kinemation_" + std::to_string(getpid()) + "_" + name);
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        fs::copy_file(kFixtures / "kinemation_figure.wrl", folder_ / "in.wrl");
    }
    void TearDown() override { fs::remove_all(folder_); }

    void writeMotion(const std::string& text) {
        std::ofstream(folder_ / "walker.mtn", std::ios::binary) << text;
    }
    std::string fixtureMotion() const { return e2e::readAll(kFixtures / "walker.mtn"); }

    fs::path folder_;
};

TEST_F(KinemationConversionTest, WritesTheFigureWithTheModelsPartsOnItsSegments) {
    fs::copy_file(kFixtures / "walker.mtn", folder_ / "walker.mtn");

    const e2e::RunResult run =
        e2e::runProgram(e2e::kQuillet, folder_, {"in.wrl", "out.wrl", "-space", "2"});

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const std::string expected = e2e::readAll(kFixtures / "kinemation_figure.expected");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(e2e::readAll(folder_ / "out.wrl"), expected);

    if (const auto complaints = e2e::independentReaderComplaints(folder_, "out.wrl")) {
        EXPECT_EQ(*complaints, "");
    }
    const auto pictures = e2e::comparePictures(folder_, "in.wrl", "out.wrl");
    if (!pictures)
        GTEST_SKIP() << e2e::kNoRenderer;
    EXPECT_EQ(pictures->status, 0) << pictures->out << pictures->err;
}

TEST_F(KinemationConversionTest, MissingMotionFileEndsTheRunWithItsName) {
    const e2e::RunResult run = e2e::runProgram(e2e::kQuillet, folder_, {"in.wrl", "out.wrl"});

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "KrWarning: Can't find URL '" + (folder_ / "walker.mtn").string() +
                           "'.\n"
                           "KrError: krKinNew: krWwwLoadFile failed.\n");
    EXPECT_FALSE(fs::exists(folder_ / "out.wrl"));
}

TEST_F(KinemationConversionTest, ModelWithoutAPartForEverySegmentEndsTheRun) {
    fs::copy_file(kFixtures / "walker.mtn", folder_ / "walker.mtn");
    std::string model = e2e::readAll(folder_ / "in.wrl");
    model.replace(model.find("DEF shin"), 8, "DEF calf");
    std::ofstream(folder_ / "in.wrl", std::ios::binary | std::ios::trunc) << model;

    const e2e::RunResult run = e2e::runProgram(e2e::kQuillet, folder_, {"in.wrl", "out.wrl"});

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "KrError: MakeSkin: krGetObjByName failed.\n");
    EXPECT_FALSE(fs::exists(folder_ / "out.wrl"));
}

TEST_F(KinemationConversionTest, MotionFileThatIsNoPlainFileIsNotOpened) {
    // A pipe would keep the run waiting for a writer that never comes.
    ASSERT_EQ(mkfifo((folder_ / "walker.mtn").c_str(), 0600), 0);

    const e2e::RunResult run = e2e::runProgram(e2e::kQuillet, folder_, {"in.wrl", "out.wrl"});

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "KrError: krKinNew: " + (folder_ / "walker.mtn").string() + " open failed.\n");
    EXPECT_FALSE(fs::exists(folder_ / "out.wrl"));
}

struct Corruption {
    const char* name;
    std::string from; // text of the good motion file replaced ...
    std::string to;   // ... by this
    const char* err;  // the converter's exact standard error
};

std::ostream& operator<<(std::ostream& out, const Corruption& corruption) {
    return out << corruption.name;
}

class CorruptedMotionTest : public KinemationConversionTest,
                            public ::testing::WithParamInterface<Corruption> {};

TEST_P(CorruptedMotionTest, EndsTheRunWithTheSectionsReason) {
    const Corruption& corruption = GetParam();
    std::string motion = fixtureMotion();
    const std::size_t at = motion.find(corruption.from);
    ASSERT_NE(at, std::string::npos) << corruption.from;
    motion.replace(at, corruption.from.size(), corruption.to);
    writeMotion(motion);

    const e2e::RunResult run = e2e::runProgram(e2e::kQuillet, folder_, {"in.wrl", "out.wrl"});

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, corruption.err);
    EXPECT_FALSE(fs::exists(folder_ / "out.wrl"));
}

const std::string kLongName(120, 'x');

INSTANTIATE_TEST_SUITE_P(
    Sections, CorruptedMotionTest,
    ::testing::Values(
        Corruption{"NoBody", "bgnbody", "bodystart",
                   "KrWarning: Kinemation bod file seems corrupted. 0\n"
                   "KrError: krKinNew: krKinParseBody failed.\n"},
        Corruption{"SegmentWithoutScale", "scale 1 1 1\nbgnsite\nname base", "bgnsite\nname base",
                   "KrWarning: Kinemation bod file has incorrect segment declaration.\n"
                   "KrError: krKinNew: krKinParseBody failed.\n"},
        Corruption{"RootOnAnUnknownSite", "root hips.base", "root hips.waist",
                   "KrWarning: Kinemation bod file has incorrect root declaration.\n"
                   "KrError: krKinNew: krKinParseBody failed.\n"},
        Corruption{"JointOnAnUnknownSite", "connect thigh.knee", "connect thigh.ankle2",
                   "KrWarning: Kinemation bod file has incorrect joint declaration.\n"
                   "KrError: krKinNew: krKinParseBody failed.\n"},
        Corruption{"JointsInACircle", "connect thigh.knee shin.top",
                   "connect thigh.knee shin.top\nendjoint\nbgnjoint\nname back\n"
                   "connect shin.ankle hips.base",
                   "KrWarning: Kinemation bod file has incorrect tree structure.\n"
                   "KrError: krKinNew: krKinParseBody failed.\n"},
        Corruption{"TokenLongerThanTheReaderTakes", "name base", "name " + kLongName,
                   "KrWarning: Kinemation bod file has incorrect segment declaration.\n"
                   "KrError: krKinNew: krKinParseBody failed.\n"},
        Corruption{"FewerChannelsThanTheRootNeeds", "file 12", "file 5",
                   "KrError: krKinNew: parseCapFile failed.\n"},
        Corruption{"ChannelCountThatIsNoNumber", "file 12", "file twelve",
                   "KrError: krKinNew: parseCapFile failed.\n"},
        Corruption{"JointChannelBeyondTheFrame", "angles 10", "angles 12",
                   "KrError: krKinNew: parseCapFile failed.\n"},
        Corruption{"JointChannelWhoseLastValueIsBeyondTheFrame", "angles 10", "angles 11",
                   "KrError: krKinNew: parseCapFile failed.\n"},
        Corruption{"NegativeJointChannel", "angles 10", "angles -1",
                   "KrError: krKinNew: parseCapFile failed.\n"},
        Corruption{"JointTargetWithoutDot", "walker.knee", "knee",
                   "KrError: krKinNew: parseCapFile failed.\n"},
        Corruption{"NoFrames",
                   "0 1.5 0 0 0 0 10 0 0 -5 0 0\n0 1.5 0.1 0 5 0 20 0 0 -10 0 0\n"
                   "0 1.5 0.2 0 10 0 30 0 0 -15 0 0\n0 1.5 0.3 0 15 0 20 0 0 -10 0 0\n",
                   "", "KrError: krKinNew: krLoadMov failed.\n"},
        Corruption{"FrameCutShort", "0 1.5 0.3 0 15 0 20 0 0 -10 0 0\n", "0 1.5 0.3 0 15\n",
                   "KrError: krKinNew: krLoadMov failed.\n"},
        Corruption{"TrailingEmptyLine", "0 1.5 0.3 0 15 0 20 0 0 -10 0 0\n",
                   "0 1.5 0.3 0 15 0 20 0 0 -10 0 0\n\n",
                   "KrError: krKinNew: krLoadMov failed.\n"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
