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
// The lines after a report on the motion file that kinemation_figure.wrl,
// copied to `input`, names on its line 5.
std::string namedIn(const fs::path& input) {
    return "line 5: the motion file is named here.\nVRML file: " + input.string() + "\n";
}

class KinemationConversionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // A parameterised test's name holds a "/", which would nest the folder
        // and leave its parent behind.
        std::string name = test->name();
        std::replace(name.begin(), name.end(), '/', '_');
        folder_ =
            fs::temp_directory_path() / ("kinemation_" + std::to_string(getpid()) + "_" + name);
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
    // The input and the line that name the motion file, as the reader's own
    // reports name them.
    EXPECT_EQ(run.err, "KrWarning: Can't find URL '" + (folder_ / "walker.mtn").string() +
                           "'.\n"
                           "KrError: Kinemation motion file 'walker.mtn' cannot be found.\n" +
                           namedIn(folder_ / "in.wrl"));
    EXPECT_FALSE(fs::exists(folder_ / "out.wrl"));
}

// A model that cannot carry a segment ends the run, named by the input and
// the line that asks for the figure, as the reports on the motion file are.
TEST_F(KinemationConversionTest, ModelWithoutAPartForEverySegmentEndsTheRun) {
    fs::copy_file(kFixtures / "walker.mtn", folder_ / "walker.mtn");
    const std::string figure = e2e::readAll(folder_ / "in.wrl");
    const struct {
        const char* what;
        const char* named;  // replaced in the model...
        const char* nameAs; // ...by this
        const char* reason;
    } cases[] = {
        {"no part", "DEF shin", "DEF calf",
         "the model has no part named \"shin\" for that segment"},
        {"an empty part", "DEF shin Separator {", "DEF shin Separator { }\nDEF calf Separator {",
         "the model's part \"shin\" holds nothing to move with its segment"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string model = figure;
        model.replace(model.find(c.named), std::string(c.named).size(), c.nameAs);
        std::ofstream(folder_ / "in.wrl", std::ios::binary | std::ios::trunc) << model;

        const e2e::RunResult run = e2e::runProgram(e2e::kQuillet, folder_, {"in.wrl", "out.wrl"});

        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, std::string("KrError: Kinemation figure of 'walker.mtn': ") + c.reason +
                               ".\n" + namedIn(folder_ / "in.wrl"));
        EXPECT_FALSE(fs::exists(folder_ / "out.wrl"));
    }
}

TEST_F(KinemationConversionTest, MotionFileThatIsNoPlainFileIsNotOpened) {
    // A pipe would keep the run waiting for a writer that never comes.
    ASSERT_EQ(mkfifo((folder_ / "walker.mtn").c_str(), 0600), 0);

    const e2e::RunResult run = e2e::runProgram(e2e::kQuillet, folder_, {"in.wrl", "out.wrl"});

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "KrError: Kinemation motion file '" + (folder_ / "walker.mtn").string() +
                  "' cannot be opened: it is no plain file in the input's folder or below it.\n" +
                  namedIn(folder_ / "in.wrl"));
    EXPECT_FALSE(fs::exists(folder_ / "out.wrl"));
}

// The input names its motion file, so only a file in the input's folder or
// below it is read: neither a name leading out nor a link leading out
// reaches another file of the machine (such as /proc/kmsg, which would keep
// the run waiting forever).
TEST_F(KinemationConversionTest, MotionFileOutsideTheInputsFolderIsNotRead) {
    const std::string figure = e2e::readAll(folder_ / "in.wrl");
    fs::create_directories(folder_ / "world" / "below");
    fs::copy_file(kFixtures / "walker.mtn", folder_ / "walker.mtn");
    fs::copy_file(kFixtures / "walker.mtn", folder_ / "world" / "below" / "walker.mtn");
    fs::create_symlink("../walker.mtn", folder_ / "world" / "link.mtn");
    const struct {
        std::string named;
        int status;
    } cases[] = {
        {"../walker.mtn", 1},    {(folder_ / "walker.mtn").string(), 1},
        {"link.mtn", 1},         {"/proc/kmsg", 1},
        {"below/walker.mtn", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        std::string model = figure;
        model.replace(model.find("string \"walker.mtn\""), 19, "string \"" + c.named + "\"");
        std::ofstream(folder_ / "world" / "in.wrl", std::ios::binary | std::ios::trunc) << model;
        const e2e::RunResult run =
            e2e::runProgram(e2e::kQuillet, folder_ / "world", {"in.wrl", "out.wrl"});
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(fs::exists(folder_ / "world" / "out.wrl"), c.status == 0);
        fs::remove(folder_ / "world" / "out.wrl");
    }
}

struct Corruption {
    const char* name;
    std::string from; // text of the good motion file replaced ...
    std::string to;   // ... by this
    const char* err;  // where and why, as the converter's error names them
    // A second replacement, when thenFrom is not empty.
    std::string thenFrom = {};
    std::string thenTo = {};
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
    if (!corruption.thenFrom.empty()) {
        const std::size_t then = motion.find(corruption.thenFrom);
        ASSERT_NE(then, std::string::npos) << corruption.thenFrom;
        motion.replace(then, corruption.thenFrom.size(), corruption.thenTo);
    }
    writeMotion(motion);

    const e2e::RunResult run = e2e::runProgram(e2e::kQuillet, folder_, {"in.wrl", "out.wrl"});

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // The motion file's fault, found where the VRML file named it.
    EXPECT_EQ(run.err, "KrError: Kinemation motion file '" + (folder_ / "walker.mtn").string() +
                           "', " + corruption.err + ".\n" + namedIn(folder_ / "in.wrl"));
    EXPECT_FALSE(fs::exists(folder_ / "out.wrl"));
}

const std::string kLongName(120, 'x');
const std::string kFourFrames =
    "0 1.5 0 0 0 0 10 0 0 -5 0 0\n0 1.5 0.1 0 5 0 20 0 0 -10 0 0\n"
    "0 1.5 0.2 0 10 0 30 0 0 -15 0 0\n0 1.5 0.3 0 15 0 20 0 0 -10 0 0\n";

// Segments of no site, hanging from nothing: the body takes them, and each
// keeps a rotation a frame.
std::string segmentsWithoutSites(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "bgnsegment\nname extra" + std::to_string(i) + "\nscale 1 1 1\nendsegment\n";
    return text;
}

std::string repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

INSTANTIATE_TEST_SUITE_P(
    Sections, CorruptedMotionTest,
    ::testing::Values(
        Corruption{"NoBody", "bgnbody", "bodystart", "at its end: no body: \"bgnbody\" is missing"},
        Corruption{"MisspeltKeyword", "endsite\nbgnsite\nname hip", "endsiet\nbgnsite\nname hip",
                   "line 12: the segments: \"endsite\" expected, found \"endsiet\""},
        Corruption{"SegmentWithoutScale", "scale 1 1 1\nbgnsite\nname base", "bgnsite\nname base",
                   "line 8: the segments: \"scale\" expected, found \"bgnsite\""},
        Corruption{"RootOnAnUnknownSite", "root hips.base", "root hips.waist",
                   "line 43: the root: no site \"hips.waist\" is declared"},
        Corruption{
            "JointOnAnUnknownSite", "connect thigh.knee", "connect thigh.ankle2",
            "line 51: the joints: joint \"knee\" connects the unknown site \"thigh.ankle2\""},
        Corruption{"JointsInACircle", "connect thigh.knee shin.top",
                   "connect thigh.knee shin.top\nendjoint\nbgnjoint\nname back\n"
                   "connect shin.ankle hips.base",
                   "line 61: the joints' tree: segment \"hips\" is reached twice"},
        Corruption{
            "TokenLongerThanTheReaderTakes", "name base", "name " + kLongName,
            "line 10: the segments: a site name expected, found a word of more than 99 characters"},
        Corruption{
            "FewerChannelsThanTheRootNeeds", "file 12", "file 5",
            "line 61: the capture: the values a frame, \"5\", are no whole number from 6 to 65536"},
        Corruption{"ChannelCountThatIsNoNumber", "file 12", "file twelve",
                   "line 61: the capture: the values a frame, \"twelve\", are no whole number from "
                   "6 to 65536"},
        Corruption{"JointChannelBeyondTheFrame", "angles 10", "angles 12",
                   "line 74: the capture: the channel \"12\" of joint \"knee\" is no whole number "
                   "from 0 to 10"},
        Corruption{"JointChannelWhoseLastValueIsBeyondTheFrame", "angles 10", "angles 11",
                   "line 74: the capture: the channel \"11\" of joint \"knee\" is no whole number "
                   "from 0 to 10"},
        Corruption{"NegativeJointChannel", "angles 10", "angles -1",
                   "line 74: the capture: the channel \"-1\" of joint \"knee\" is no whole number "
                   "from 0 to 10"},
        Corruption{"JointTargetWithoutDot", "walker.knee", "knee",
                   "line 73: the capture: the joint target \"knee\" names no joint after a \".\""},
        Corruption{"NoFrames", kFourFrames, "", "line 77: no frames after the capture"},
        // The frames begin 4 lines a segment later than line 77.
        Corruption{"MoreRotationsThanAFigureHolds", "root hips.base",
                   segmentsWithoutSites(2097) + "root hips.base",
                   "line 8465: 2100 segments moving over 2000 frames: more than the 4194304 "
                   "rotations a figure may hold",
                   kFourFrames, repeated("0 1.5 0 0 0 0 10 0 0 -5 0 0\n", 2000)},
        Corruption{"FrameCutShort", "0 1.5 0.3 0 15 0 20 0 0 -10 0 0\n", "0 1.5 0.3 0 15\n",
                   "at its end: frame 4 of 4: a number expected, found the end of the file"},
        Corruption{"TrailingEmptyLine", "0 1.5 0.3 0 15 0 20 0 0 -10 0 0\n",
                   "0 1.5 0.3 0 15 0 20 0 0 -10 0 0\n\n",
                   "at its end: frame 5 of 5: a number expected, found the end of the file"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
