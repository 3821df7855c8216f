// Worlds split over several files: quillet -r converts every inline file by
// running itself again, without a shell, and writes the converted names into
// the output. Every run happens in a temporary folder of its own, removed
// also when a test fails.

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "program_run.h"

namespace fs = std::filesystem;

namespace {

using e2e::readAll;
using e2e::RunResult;

const std::string kCubeWorld = "#VRML V1.0 ascii\nSeparator { Cube { } }\n";

std::string inlineWorld(const std::string& name) {
    return "#VRML V1.0 ascii\nSeparator {\n  WWWInline { name \"" + name + "\" }\n}\n";
}

// Removes its folder with everything in it when it goes, however the test
// ended.
class TemporaryFolder {
  public:
    explicit TemporaryFolder(const std::string& tag) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = fs::temp_directory_path() /
                ("quillet_" + tag + "_" + std::to_string(getpid()) + "_" + info->name());
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

class InlineConversionTest : public ::testing::Test {
  protected:
    InlineConversionTest() : root_("inline"), work_(root_.path() / "x" / "y" / "work") {
        fs::create_directories(work_);
    }

    void write(const fs::path& file, const std::string& text) {
        fs::create_directories((work_ / file).parent_path());
        std::ofstream(work_ / file, std::ios::binary) << text;
    }

    RunResult quillet(const std::vector<std::string>& arguments) {
        return e2e::runProgram(e2e::kQuillet, work_, arguments);
    }

    void gzip(const std::string& file) {
        ASSERT_EQ(e2e::runProgram("/usr/bin/gzip", work_, {file}).status, 0);
    }

    std::string gunzipped(const std::string& file) {
        const fs::path copy = work_ / "unzipped.tmp";
        fs::copy_file(work_ / file, work_ / "unzipped.tmp.gz");
        EXPECT_EQ(e2e::runProgram("/usr/bin/gzip", work_, {"-d", "unzipped.tmp.gz"}).status, 0);
        std::string text = readAll(copy);
        fs::remove(copy);
        return text;
    }

    // Every file and folder under the whole temporary tree, relative to it.
    std::vector<std::string> everything() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(root_.path()))
            names.push_back(fs::relative(entry.path(), root_.path()).string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TemporaryFolder root_;
    fs::path work_;
};

bool isVrml2(const std::string& text) {
    return text.rfind("#VRML V2.0 utf8", 0) == 0;
}

TEST_F(InlineConversionTest, InlineInTheSameFolderIsConvertedUnderANameWith20) {
    write("a.wrl", inlineWorld("c.wrl"));
    write("c.wrl", kCubeWorld);
    const RunResult run = quillet({"a.wrl", "b.wrl", "-r"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(readAll(work_ / "b.wrl").find("url \"c20.wrl\""), std::string::npos);
    const std::string converted = readAll(work_ / "c20.wrl");
    EXPECT_TRUE(isVrml2(converted));
    EXPECT_NE(converted.find("Box"), std::string::npos);
    EXPECT_EQ(everything(), (std::vector<std::string>{"x", "x/y", "x/y/work", "x/y/work/a.wrl",
                                                      "x/y/work/b.wrl", "x/y/work/c.wrl",
                                                      "x/y/work/c20.wrl"}));
}

TEST_F(InlineConversionTest, CompressedInlineIsUnpackedConvertedAndCompressedAgain) {
    write("a.wrl", inlineWorld("c.wrl.gz"));
    write("c.wrl", kCubeWorld);
    gzip("c.wrl");
    const RunResult run = quillet({"a.wrl", "b.wrl", "-rz"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(readAll(work_ / "b.wrl").find("url \"c20.wrl.gz\""), std::string::npos);
    const std::string packed = readAll(work_ / "c20.wrl.gz");
    ASSERT_GE(packed.size(), 2u);
    EXPECT_EQ(packed.substr(0, 2), "\x1f\x8b");
    EXPECT_TRUE(isVrml2(gunzipped("c20.wrl.gz")));
    // The unpacked copy and its temporary folder are gone.
    EXPECT_EQ(everything(),
              (std::vector<std::string>{"x", "x/y", "x/y/work", "x/y/work/a.wrl", "x/y/work/b.wrl",
                                        "x/y/work/c.wrl.gz", "x/y/work/c20.wrl.gz"}));
}

TEST_F(InlineConversionTest, InlineConvertedIntoAnotherFolderKeepsItsName) {
    write("a.wrl", inlineWorld("models/c.wrl"));
    write("models/c.wrl", kCubeWorld);
    const RunResult run = quillet({"a.wrl", "out/b.wrl", "-r"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(readAll(work_ / "out/b.wrl").find("url \"models/c.wrl\""), std::string::npos);
    EXPECT_TRUE(isVrml2(readAll(work_ / "out/models/c.wrl")));
    EXPECT_FALSE(fs::exists(work_ / "out/models/c20.wrl"));
}

TEST_F(InlineConversionTest, ExistingTemporaryLookingFolderOfTheUserIsLeftAlone) {
    fs::create_directories(work_ / "_tmp_");
    write("a.wrl", inlineWorld("c.wrl.gz"));
    write("c.wrl", kCubeWorld);
    gzip("c.wrl");
    EXPECT_EQ(quillet({"a.wrl", "b.wrl", "-r"}).status, 0);
    EXPECT_TRUE(fs::is_directory(work_ / "_tmp_"));
    EXPECT_TRUE(isVrml2(readAll(work_ / "c20.wrl")));
}

// File text never becomes a command, and nothing is read or written outside
// the source and destination folders.
TEST_F(InlineConversionTest, HostileInlineNamesRunNothingAndWriteNothingOutside) {
    write("../../escape.wrl", kCubeWorld);
    write("../../escape.wrl.gz", kCubeWorld);
    write("a.wrl", kCubeWorld);
    const std::vector<std::string> before = everything();
    for (const std::string name :
         {"x;touch pwned.wrl", "../../escape.wrl", "../../escape.wrl.gz", "$(touch pwned.wrl)",
          "/tmp/escape.wrl", "`touch pwned.wrl`.wrl"}) {
        SCOPED_TRACE(name);
        write("a.wrl", inlineWorld(name));
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"a.wrl", "b.wrl", "-rz"},
              std::vector<std::string>{"a.wrl", "deeper/b.wrl", "-r"}}) {
            const RunResult run = quillet(command);
            EXPECT_NE(run.status, -1) << run.err;
            std::vector<std::string> after = everything();
            std::erase_if(after, [](const std::string& file) {
                return file == "x/y/work/b.wrl" || file == "x/y/work/deeper" ||
                       file == "x/y/work/deeper/b.wrl";
            });
            EXPECT_EQ(after, before);
            fs::remove_all(work_ / "deeper");
            fs::remove(work_ / "b.wrl");
        }
    }
}

TEST_F(InlineConversionTest, InlineLeavingTheFolderIsWrittenAsItStandsWithAWarning) {
    write("a.wrl", inlineWorld("../../escape.wrl"));
    const RunResult run = quillet({"a.wrl", "b.wrl", "-r"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(readAll(work_ / "b.wrl").find("url \"../../escape.wrl\""), std::string::npos);
    EXPECT_NE(run.err.find("Warning: Inline \"../../escape.wrl\" lies outside the destination "
                           "folder: not converted.\n"),
              std::string::npos);
}

TEST_F(InlineConversionTest, MissingInlineFileFailsTheRunAfterTryingEveryInline) {
    write("a.wrl", "#VRML V1.0 ascii\nSeparator {\n  WWWInline { name \"missing.wrl\" }\n"
                   "  WWWInline { name \"c.wrl\" }\n}\n");
    write("c.wrl", kCubeWorld);
    const RunResult run = quillet({"a.wrl", "b.wrl", "-r"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(isVrml2(readAll(work_ / "c20.wrl")));
    EXPECT_FALSE(fs::exists(work_ / "missing20.wrl"));
}

TEST_F(InlineConversionTest, CycleOfInlinesEnds) {
    write("a.wrl", inlineWorld("b.wrl"));
    write("b.wrl", inlineWorld("a.wrl"));
    write("self.wrl", inlineWorld("self.wrl"));
    const RunResult run = quillet({"a.wrl", "out/a.wrl", "-r"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(readAll(work_ / "out/a.wrl").find("url \"b.wrl\""), std::string::npos);
    EXPECT_NE(readAll(work_ / "out/b.wrl").find("url \"a.wrl\""), std::string::npos);
    EXPECT_NE(run.err.find("(a cycle of inlines): skipped."), std::string::npos) << run.err;

    // A file inlining itself still names itself, not its source's location.
    const RunResult self = quillet({"self.wrl", "out/self.wrl", "-r"});
    EXPECT_EQ(self.status, 0) << self.err;
    EXPECT_NE(readAll(work_ / "out/self.wrl").find("url \"self.wrl\""), std::string::npos);
    EXPECT_NE(self.err.find("(a cycle of inlines): skipped."), std::string::npos) << self.err;
}

TEST_F(InlineConversionTest, VerboseShowsEachCommandOnceWithoutTheHandedDownFolders) {
    write("a.wrl", inlineWorld("c.wrl.gz"));
    write("c.wrl", kCubeWorld);
    gzip("c.wrl");
    const RunResult run = quillet({"a.wrl", "b.wrl", "-rzv"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> waits;
    std::size_t start = 0;
    for (std::size_t end; (end = run.err.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = run.err.substr(start, end - start);
        if (line.ends_with(" ... wait"))
            waits.push_back(line);
    }
    ASSERT_EQ(waits.size(), 3u) << run.err;
    const std::string folder = fs::canonical(work_).string();
    EXPECT_TRUE(waits[0].starts_with("gzip -d -c " + folder + "/c.wrl.gz > " + folder + "/_tmp_"))
        << waits[0];
    EXPECT_TRUE(waits[0].ends_with("/c.wrl ... wait")) << waits[0];
    EXPECT_TRUE(waits[1].starts_with("quillet " + folder + "/_tmp_")) << waits[1];
    EXPECT_TRUE(waits[1].ends_with("/c.wrl " + folder + "/c20.wrl -rzv ... wait")) << waits[1];
    EXPECT_EQ(waits[2], "gzip -f " + folder + "/c20.wrl ... wait");
}

// main.wrl inlines mid.wrl, which inlines leaf.wrl: the converted world
// looks the same as the one it came from.
TEST_F(InlineConversionTest, WorldOfThreeFilesRendersTheSame) {
    write("main.wrl", "#VRML V1.0 ascii\nSeparator {\n  Material { diffuseColor 1 0 0 }\n"
                      "  Cube { }\n  Translation { translation 3 0 0 }\n"
                      "  WWWInline { name \"mid.wrl\" }\n}\n");
    write("mid.wrl", "#VRML V1.0 ascii\nSeparator {\n  Material { diffuseColor 0 1 0 }\n"
                     "  Sphere { }\n  Translation { translation 0 3 0 }\n"
                     "  WWWInline { name \"leaf.wrl\" }\n}\n");
    write("leaf.wrl", "#VRML V1.0 ascii\nSeparator {\n  Material { diffuseColor 0 0 1 }\n"
                      "  Cone { }\n}\n");
    const RunResult run = quillet({"main.wrl", "out/main.wrl", "-r"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* file : {"out/main.wrl", "out/mid.wrl", "out/leaf.wrl"}) {
        SCOPED_TRACE(file);
        if (const auto complaints = e2e::independentReaderComplaints(work_, file)) {
            EXPECT_EQ(*complaints, "");
        }
    }
    const auto pictures = e2e::comparePictures(work_, "main.wrl", "out/main.wrl");
    if (!pictures)
        GTEST_SKIP() << e2e::kNoRenderer;
    EXPECT_EQ(pictures->status, 0) << pictures->out << pictures->err;
}

} // namespace
