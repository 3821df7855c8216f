// Worlds split over several files: quillet -r converts every inline file by
// running itself again, without a shell, and writes the converted names into
// the output. Every run happens in a temporary folder of its own, removed
// also when a test fails.

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "program_run.h"
#include "temp_folder.h"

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

    // Every file under the whole temporary tree with what it holds, byte
    // for byte, and every folder (holding "/").
    std::map<std::string, std::string> contents() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(root_.path())) {
            const std::string name = fs::relative(entry.path(), root_.path()).string();
            files[name] = entry.is_directory() ? "/" : readAll(entry.path());
        }
        return files;
    }

    // The folder the runs work in as the converter names it.
    std::string folder() const { return fs::canonical(work_).string(); }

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
    EXPECT_EQ(everything(),
              (std::vector<std::string>{"x", "x/y", "x/y/work", "x/y/work/a.wrl", "x/y/work/b.wrl",
                                        "x/y/work/c.wrl", "x/y/work/c20.wrl"}));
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

// A packed inline file gets the permissions the converted world gets: the
// user's umask, not those of a private temporary file.
TEST_F(InlineConversionTest, PackedInlineFileGetsThePermissionsOfTheOutput) {
    write("a.wrl", inlineWorld("c.wrl"));
    write("c.wrl", kCubeWorld);
    const mode_t previous = umask(027);
    const RunResult run = quillet({"a.wrl", "b.wrl", "-rz"});
    umask(previous);
    EXPECT_EQ(run.status, 0) << run.err;
    struct stat packed;
    struct stat output;
    ASSERT_EQ(stat((work_ / "c20.wrl.gz").c_str(), &packed), 0);
    ASSERT_EQ(stat((work_ / "b.wrl").c_str(), &output), 0);
    EXPECT_EQ(packed.st_mode & 07777, 0640u);
    EXPECT_EQ(packed.st_mode & 07777, output.st_mode & 07777);
}

// Without gzip, -rz stops before it writes anything, with one message.
TEST_F(InlineConversionTest, PackingWithoutGzipOnThePathWritesNothing) {
    write("a.wrl", inlineWorld("c.wrl"));
    write("c.wrl", kCubeWorld);
    const std::vector<std::string> before = everything();
    for (const char* output : {"b.wrl", "out/b.wrl"}) {
        SCOPED_TRACE(output);
        const RunResult run = e2e::runProgram(e2e::kQuillet, work_, {"a.wrl", output, "-rz"}, {},
                                              {{"PATH", "/nonexistent"}});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "Error: -rz packs the converted inline files with gzip, which is not "
                           "found on the PATH: nothing is converted.\n");
        EXPECT_EQ(everything(), before);
    }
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
    const std::string folder = fs::canonical(work_).string();
    EXPECT_EQ(run.err, "Warning: Inline \"../../escape.wrl\" lies outside the destination folder: "
                       "not converted (only the files below '" +
                           folder + "', the input file's folder, are converted into '" + folder +
                           "').\n");
}

TEST_F(InlineConversionTest, MissingInlineFileKeepsItsUrlAndFailsTheRunAfterTryingEveryInline) {
    write("a.wrl", "#VRML V1.0 ascii\nSeparator {\n  WWWInline { name \"missing.wrl\" }\n"
                   "  WWWInline { name \"c.wrl\" }\n}\n");
    write("c.wrl", kCubeWorld);
    const RunResult run = quillet({"a.wrl", "b.wrl", "-r"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Error: inline \"missing.wrl\" names '" + fs::canonical(work_).string() +
                           "/missing.wrl', which does not exist: its URL is kept as it stands.\n");
    const std::string output = readAll(work_ / "b.wrl");
    EXPECT_NE(output.find("url \"missing.wrl\""), std::string::npos) << output;
    EXPECT_NE(output.find("url \"c20.wrl\""), std::string::npos) << output;
    EXPECT_TRUE(isVrml2(readAll(work_ / "c20.wrl")));
    EXPECT_FALSE(fs::exists(work_ / "missing20.wrl"));
}

// In the input's own folder every converted name differs from its source's,
// and no conversion overwrites a file that the world reads.
TEST_F(InlineConversionTest, NoConversionOverwritesASourceOfTheWorld) {
    write("a.wrl", "#VRML V1.0 ascii\nSeparator {\n  WWWInline { name \"world_part\" }\n"
                   "  WWWInline { name \"c.wrl\" }\n  WWWInline { name \"c20.wrl\" }\n}\n");
    write("world_part", kCubeWorld);
    write("c.wrl", kCubeWorld);
    write("c20.wrl", kCubeWorld);
    const RunResult run = quillet({"a.wrl", "b.wrl", "-r"});
    EXPECT_EQ(run.status, 1);
    const std::string folder = fs::canonical(work_).string();
    EXPECT_EQ(run.err, "Error: converting '" + folder + "/c.wrl' would overwrite '" + folder +
                           "/c20.wrl', a VRML 1.0 file: not converted.\n");
    EXPECT_EQ(readAll(work_ / "world_part"), kCubeWorld);
    EXPECT_TRUE(isVrml2(readAll(work_ / "world_part20")));
    EXPECT_EQ(readAll(work_ / "c20.wrl"), kCubeWorld);
    EXPECT_TRUE(isVrml2(readAll(work_ / "c2020.wrl")));
    const std::string output = readAll(work_ / "b.wrl");
    EXPECT_NE(output.find("url \"world_part20\""), std::string::npos) << output;
}

// An inline name is relative to the file that names it, also below the
// top folder and with "..".
TEST_F(InlineConversionTest, NestedInlineNamesAreRelativeToTheFileThatNamesThem) {
    const std::string sphereWorld = "#VRML V1.0 ascii\nSeparator { Sphere { } }\n";
    write("a.wrl", inlineWorld("sub/c.wrl"));
    write("sub/c.wrl", "#VRML V1.0 ascii\nSeparator {\n  WWWInline { name \"d.wrl\" }\n"
                       "  WWWInline { name \"../e.wrl\" }\n}\n");
    write("sub/d.wrl", sphereWorld);
    write("d.wrl", kCubeWorld);
    write("e.wrl", kCubeWorld);
    const RunResult run = quillet({"a.wrl", "out/a.wrl", "-r"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string nested = readAll(work_ / "out/sub/c.wrl");
    EXPECT_NE(nested.find("url \"d.wrl\""), std::string::npos) << nested;
    EXPECT_NE(nested.find("url \"../e.wrl\""), std::string::npos) << nested;
    EXPECT_NE(readAll(work_ / "out/sub/d.wrl").find("Sphere"), std::string::npos);
    EXPECT_TRUE(isVrml2(readAll(work_ / "out/e.wrl")));
    EXPECT_FALSE(fs::exists(work_ / "out/d.wrl"));
}

// Symbolic links never carry a conversion out of the folders: an inline
// reached through a folder link that leads outside is left as it stands,
// and a link planted where a converted file goes is not written through.
TEST_F(InlineConversionTest, SymbolicLinksNeverLeadAConversionOutside) {
    write("../outside/victim.wrl", kCubeWorld);
    write("../outside/precious.txt", "precious");
    fs::create_directory_symlink("../outside", work_ / "link");
    fs::create_symlink("../outside/precious.txt", work_ / "b20.wrl");
    write("a.wrl", "#VRML V1.0 ascii\nSeparator {\n  WWWInline { name \"link/victim.wrl\" }\n"
                   "  WWWInline { name \"b.wrl\" }\n}\n");
    write("b.wrl", kCubeWorld);
    const RunResult run = quillet({"a.wrl", "out.wrl", "-r"});
    EXPECT_EQ(run.status, 1);
    const std::string folder = fs::canonical(work_).string();
    EXPECT_EQ(run.err, "Warning: Inline \"link/victim.wrl\" lies outside the destination folder: "
                       "not converted (only the files below '" +
                           folder + "', the input file's folder, are converted into '" + folder +
                           "').\n"
                           "Error: cannot open '" +
                           folder +
                           "/b20.wrl': it is a symbolic link, and no output is written through "
                           "one.\n");
    EXPECT_NE(readAll(work_ / "out.wrl").find("url \"link/victim.wrl\""), std::string::npos);
    EXPECT_EQ(readAll(work_ / "../outside/precious.txt"), "precious");
    EXPECT_FALSE(fs::exists(work_ / "../outside/victim20.wrl"));
    EXPECT_FALSE(fs::exists(work_ / "link/victim20.wrl"));
}

// A name holding quotes or braces stays one string of the output.
TEST_F(InlineConversionTest, InlineUrlsAreWrittenAsEscapedStrings) {
    write("say\"hi\".wrl", kCubeWorld);
    write("a.wrl", "#VRML V1.0 ascii\nSeparator {\n  WWWInline { name \"say\\\"hi\\\".wrl\" }\n"
                   "  WWWInline { name \"x\\\" } DEF INJECTED Background { } Inline { #/z.wrl\" }\n"
                   "}\n");
    const RunResult run = quillet({"a.wrl", "b.wrl", "-r"});
    EXPECT_EQ(run.status, 1) << run.err;
    const std::string output = readAll(work_ / "b.wrl");
    EXPECT_NE(output.find("url \"say\\\"hi\\\"20.wrl\"\n"), std::string::npos) << output;
    EXPECT_NE(output.find("url \"x\\\" } DEF INJECTED Background { } Inline { #/z.wrl\"\n"),
              std::string::npos)
        << output;
    EXPECT_TRUE(isVrml2(readAll(work_ / "say\"hi\"20.wrl")));
    // Read back, the output holds the two Inlines and nothing else.
    const RunResult back = quillet({"b.wrl"});
    EXPECT_NE(back.err.find("This is not VRML1.0 file."), std::string::npos) << back.err;
    EXPECT_EQ(back.err.find("Background"), std::string::npos) << back.err;
}

// How many child runs of the converter (told apart by their command lines,
// which a sanitizer's helper task shares with its run) live below pid now.
std::size_t childRunsAlive(pid_t pid) {
    std::vector<std::pair<pid_t, pid_t>> parents; // (process, its parent)
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string stat = readAll(entry.path() / "stat");
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        // After the name: the state, then the parent.
        std::istringstream fields(stat.substr(close + 1));
        char state = 0;
        pid_t parent = 0;
        if (fields >> state >> parent)
            parents.emplace_back(std::stoi(name), parent);
    }
    std::vector<std::string> runs;
    std::vector<pid_t> generation{pid};
    while (!generation.empty()) {
        std::vector<pid_t> next;
        for (const auto& [process, parent] : parents)
            if (std::find(generation.begin(), generation.end(), parent) != generation.end()) {
                next.push_back(process);
                const std::string line = readAll("/proc/" + std::to_string(process) + "/cmdline");
                if (line.find("-CHAIN") != std::string::npos &&
                    std::find(runs.begin(), runs.end(), line) == runs.end())
                    runs.push_back(line);
            }
        generation = std::move(next);
    }
    return runs.size();
}

// "f<i>.wrl", built piece by piece: GCC 12 warns falsely (-Wrestrict) on a
// literal added to a temporary string.
std::string chainFile(int i) {
    std::string name = "f";
    name += std::to_string(i);
    name += ".wrl";
    return name;
}

// Each file is converted once per run, however many files name it.
TEST_F(InlineConversionTest, EachFileIsConvertedOncePerRun) {
    constexpr int kDepth = 10;
    for (int i = 0; i < kDepth; ++i) {
        const std::string next = chainFile(i + 1);
        write(chainFile(i), "#VRML V1.0 ascii\nSeparator {\n  WWWInline { name \"" + next +
                                "\" }\n  WWWInline { name \"" + next + "\" }\n}\n");
    }
    write(chainFile(kDepth), kCubeWorld);
    // Two ways down to the same file.
    write("top.wrl", "#VRML V1.0 ascii\nSeparator {\n  WWWInline { name \"left.wrl\" }\n"
                     "  WWWInline { name \"right.wrl\" }\n}\n");
    write("left.wrl", inlineWorld("f5.wrl"));
    write("right.wrl", inlineWorld("f5.wrl"));
    const struct {
        const char* input;
        int runs;
    } cases[] = {{"f0.wrl", kDepth}, {"top.wrl", 2 + kDepth - 5 + 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        fs::remove_all(work_ / "out");
        const RunResult run = quillet({c.input, std::string("out/") + c.input, "-rv"});
        EXPECT_EQ(run.status, 0) << run.err;
        int runs = 0;
        for (std::size_t at = 0; (at = run.err.find(" ... wait\n", at)) != std::string::npos; ++at)
            ++runs;
        EXPECT_EQ(runs, c.runs) << run.err;
        EXPECT_TRUE(isVrml2(readAll(work_ / "out" / chainFile(kDepth))));
    }
}

// A converted file never takes the place of another one of the same
// conversion, the top output included: the later one gets a free numbered
// name, which its URL names, and the world stays whole.
TEST_F(InlineConversionTest, FilesThatWouldShareADestinationGetNamesOfTheirOwn) {
    const std::string sphereWorld = "#VRML V1.0 ascii\nSeparator { Sphere { } }\n";
    write("w.wrl", kCubeWorld);
    write("o.wrl", kCubeWorld);
    write("a.wrl", kCubeWorld);
    write("s/a.wrl", sphereWorld);
    gzip("s/a.wrl");
    fs::rename(work_ / "s/a.wrl.gz", work_ / "a.wrl.gz");
    const std::string cone = "#VRML V1.0 ascii\nSeparator {\n  Cone { }\n";
    write("onto_w.wrl", cone + "  WWWInline { name \"w.wrl\" }\n}\n");
    write("onto_o.wrl", cone + "  WWWInline { name \"o.wrl\" }\n}\n");
    write("two_a.wrl", cone + "  WWWInline { name \"a.wrl\" }\n  WWWInline { name \"a.wrl.gz\" }\n"
                              "  WWWInline { name \"a.wrl\" }\n}\n");
    const struct Case {
        const char* input;
        const char* output;
        const char* options;
        // The files written, each with the URLs or the node it holds.
        std::vector<std::pair<std::string, std::string>> holds;
    } cases[] = {
        {"onto_w.wrl",
         "../dst/w.wrl",
         "-r",
         {{"../dst/w.wrl", "Cone"},
          {"../dst/w.wrl", "url \"w_1.wrl\""},
          {"../dst/w_1.wrl", "Box"}}},
        {"onto_o.wrl",
         "o20.wrl",
         "-r",
         {{"o20.wrl", "Cone"}, {"o20.wrl", "url \"o20_1.wrl\""}, {"o20_1.wrl", "Box"}}},
        {"onto_o.wrl",
         "o20.wrl",
         "-rz",
         {{"o20.wrl", "Cone"}, {"o20.wrl", "url \"o20_1.wrl.gz\""}}},
        {"two_a.wrl",
         "out.wrl",
         "-r",
         {{"out.wrl", "url \"a20.wrl\"\n"},
          {"out.wrl", "url \"a20_1.wrl\"\n"},
          {"a20.wrl", "Box"},
          {"a20_1.wrl", "Sphere"}}},
        {"two_a.wrl",
         "out/o.wrl",
         "-rz",
         {{"out/o.wrl", "url \"a.wrl.gz\"\n"}, {"out/o.wrl", "url \"a_1.wrl.gz\"\n"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " " + c.options);
        const RunResult run = quillet({c.input, c.output, c.options});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        for (const auto& [file, text] : c.holds)
            EXPECT_NE(readAll(work_ / file).find(text), std::string::npos) << file << ": " << text;
        fs::remove_all(work_ / "../dst");
        fs::remove_all(work_ / "out");
    }
    EXPECT_NE(gunzipped("o20_1.wrl.gz").find("Box"), std::string::npos);
    // Every URL of the top output names a file of its own, twice the same.
    const std::string packed = readAll(work_ / "out.wrl");
    EXPECT_NE(packed.find("url \"a20.wrl\"\n"), packed.rfind("url \"a20.wrl\"\n"));
}

// A URL naming the top file names its output, relative to the file that
// holds it; the top file is not converted again.
TEST_F(InlineConversionTest, InlineNamingTheTopFileNamesTheTopOutput) {
    write("top.wrl", "#VRML V1.0 ascii\nSeparator {\n  Cone { }\n  WWWInline { name \"top.wrl\" }\n"
                     "  WWWInline { name \"sub/c.wrl\" }\n}\n");
    write("sub/c.wrl", inlineWorld("../top.wrl"));
    for (const std::string output : {"o.wrl", "out/o.wrl"}) {
        SCOPED_TRACE(output);
        const RunResult run = quillet({"top.wrl", output, "-r"});
        EXPECT_EQ(run.status, 0) << run.err;
        const std::string folder = fs::path(output).parent_path().string();
        const std::string top = readAll(work_ / output);
        EXPECT_NE(top.find("url \"o.wrl\""), std::string::npos) << top;
        const std::string nested =
            readAll(work_ / folder / (folder.empty() ? "sub/c20.wrl" : "sub/c.wrl"));
        EXPECT_NE(nested.find("url \"../o.wrl\""), std::string::npos) << nested;
        EXPECT_FALSE(fs::exists(work_ / folder / "top20.wrl"));
        EXPECT_FALSE(fs::exists(work_ / folder / "top.wrl") && !folder.empty());
        EXPECT_NE(run.err.find("(a cycle of inlines): skipped."), std::string::npos) << run.err;
    }
}

// An inline URL is a URL: its fragment names a place in the file and stays,
// "%XX" stands for a byte of the name, and "." is no file.
TEST_F(InlineConversionTest, InlineUrlsAreReadAsUrls) {
    write("a.wrl", kCubeWorld);
    write("a b.wrl", kCubeWorld);
    write("50%.wrl", kCubeWorld);
    const struct {
        const char* url;
        int status;
        const char* written;
        const char* converted; // empty: nothing converted
        const char* err;
    } cases[] = {
        {"a.wrl#vp", 0, "a20.wrl#vp", "a20.wrl", ""},
        {"a%20b.wrl", 0, "a%20b20.wrl", "a b20.wrl", ""},
        {"a b.wrl#x\\\"y", 0, "a%20b20.wrl#x\\\"y", "a b20.wrl", ""},
        {"50%25.wrl", 0, "50%2520.wrl", "50%20.wrl", ""},
        {".", 0, ".", "", "Warning: Inline \".\" names a folder, not a file: not converted.\n"},
        {"sub/..", 0, "sub/..", "",
         "Warning: Inline \"sub/..\" names a folder, not a file: not converted.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        write("top.wrl", inlineWorld(c.url));
        const RunResult run = quillet({"top.wrl", "out.wrl", "-r"});
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.err, c.err);
        const std::string output = readAll(work_ / "out.wrl");
        EXPECT_NE(output.find(std::string("url \"") + c.written + "\"\n"), std::string::npos)
            << output;
        if (*c.converted != '\0') {
            EXPECT_TRUE(isVrml2(readAll(work_ / c.converted)));
            fs::remove(work_ / c.converted);
        }
    }
}

// A chain of inlines, each file naming the next, is converted by the top
// run one file at a time: no child run starts runs of its own, however
// deep the chain.
TEST_F(InlineConversionTest, DeepChainOfInlinesNeverNestsChildRuns) {
    constexpr int kDepth = 40;
    for (int i = 0; i < kDepth; ++i)
        write(chainFile(i), inlineWorld(chainFile(i + 1)));
    write(chainFile(kDepth), kCubeWorld);
    const e2e::StartedProgram started =
        e2e::startProgram(e2e::kQuillet, work_, {chainFile(0), "out/" + chainFile(0), "-r"});
    std::size_t most = 0;
    for (;;) {
        siginfo_t ended{};
        if (waitid(P_PID, static_cast<id_t>(started.pid), &ended, WEXITED | WNOHANG | WNOWAIT) !=
                0 ||
            ended.si_pid != 0)
            break;
        most = std::max(most, childRunsAlive(started.pid));
    }
    const RunResult run = e2e::finishProgram(started);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_LE(most, 1u);
    EXPECT_TRUE(isVrml2(readAll(work_ / "out" / chainFile(kDepth))));
    const std::string last = readAll(work_ / "out" / chainFile(kDepth - 1));
    EXPECT_NE(last.find("url \"" + chainFile(kDepth) + "\""), std::string::npos) << last;
}

// A packed inline that unpacks far beyond its size is refused before it
// fills the disk, and its unpacked part goes.
TEST_F(InlineConversionTest, PackedInlineThatUnpacksWithoutBoundIsRefused) {
    {
        std::ofstream bomb(work_ / "bomb.wrl", std::ios::binary);
        bomb << "#VRML V1.0 ascii\nSeparator {\n";
        const std::string padding(1 << 20, ' ');
        for (int i = 0; i < 20; ++i)
            bomb << padding;
        bomb << "Cube { }\n}\n";
    }
    gzip("bomb.wrl");
    write("a.wrl", inlineWorld("bomb.wrl.gz"));
    const RunResult run = quillet({"a.wrl", "out/a.wrl", "-r"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Error: '" + fs::canonical(work_).string() +
                           "/bomb.wrl.gz' unpacks to more than 16777216 bytes (64 times its size, "
                           "at least 16 MB and at most 1 GB): not converted.\n");
    EXPECT_EQ(everything(), (std::vector<std::string>{"x", "x/y", "x/y/work", "x/y/work/a.wrl",
                                                      "x/y/work/bomb.wrl.gz", "x/y/work/out",
                                                      "x/y/work/out/a.wrl"}));
    // The inline that was not converted keeps its own URL.
    EXPECT_NE(readAll(work_ / "out/a.wrl").find("url \"bomb.wrl.gz\""), std::string::npos);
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
    EXPECT_TRUE(waits[0].starts_with("gzip -d -c " + folder + "/c.wrl.gz > " + folder + "/._tmp_"))
        << waits[0];
    EXPECT_TRUE(waits[0].ends_with("/c.wrl ... wait")) << waits[0];
    EXPECT_TRUE(waits[1].starts_with("quillet " + folder + "/._tmp_")) << waits[1];
    EXPECT_TRUE(waits[1].ends_with("/c.wrl " + folder + "/c20.wrl -rzv ... wait")) << waits[1];
    EXPECT_EQ(waits[2], "gzip -n -c " + folder + "/c20.wrl > " + folder + "/c20.wrl.gz ... wait");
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

// What a run changed in the tree: the files it made or replaced, each with
// what it holds now, and the files it removed (holding "(removed)").
std::map<std::string, std::string> changes(const std::map<std::string, std::string>& before,
                                           const std::map<std::string, std::string>& after) {
    std::map<std::string, std::string> changed;
    for (const auto& [file, text] : after) {
        const auto was = before.find(file);
        if (was == before.end() || was->second != text)
            changed[file] = text;
    }
    for (const auto& [file, text] : before)
        if (!after.contains(file))
            changed[file] = "(removed)";
    return changed;
}

std::vector<std::string> namesOf(const std::map<std::string, std::string>& files) {
    std::vector<std::string> names;
    for (const auto& [file, text] : files)
        names.push_back(file);
    return names;
}

const std::string kSphereWorld = "#VRML V1.0 ascii\nSeparator { Sphere { } }\n";
const std::string kHandMade = "#VRML V2.0 utf8\n# made by hand\n";

// A name the converter makes up for the second of two files that would
// share one is only ever a name that no file has: a file of the user's
// there stays as it was.
TEST_F(InlineConversionTest, NumberedNamesAreOnlyNamesThatNoFileHas) {
    write("a.wrl", kCubeWorld);
    write("s/a.wrl", kSphereWorld);
    gzip("s/a.wrl");
    fs::rename(work_ / "s/a.wrl.gz", work_ / "a.wrl.gz");
    write("top.wrl", "#VRML V1.0 ascii\nSeparator {\n  WWWInline { name \"a.wrl\" }\n"
                     "  WWWInline { name \"a.wrl.gz\" }\n}\n");
    const struct {
        const char* options;
        const char* usersFile; // the user's, at the first numbered name
        const char* first;     // the files the two URLs name
        const char* second;
    } cases[] = {
        {"-r", "a20_1.wrl", "a20.wrl", "a20_2.wrl"},
        {"-rz", "a20_1.wrl.gz", "a20.wrl.gz", "a20_2.wrl.gz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        write(c.usersFile, kHandMade);
        const auto before = contents();
        const RunResult run = quillet({"top.wrl", "out.wrl", c.options});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        const auto changed = changes(before, contents());
        const std::string packedDir = "x/y/work/";
        EXPECT_EQ(namesOf(changed),
                  (std::vector<std::string>{packedDir + c.first, packedDir + c.second,
                                            packedDir + "out.wrl"}));
        const std::string output = readAll(work_ / "out.wrl");
        EXPECT_NE(output.find(std::string("url \"") + c.first + "\"\n"), std::string::npos);
        EXPECT_NE(output.find(std::string("url \"") + c.second + "\"\n"), std::string::npos);
        const std::string second =
            std::string(c.options) == "-rz" ? gunzipped(c.second) : readAll(work_ / c.second);
        EXPECT_NE(second.find("Sphere"), std::string::npos) << second;
        for (const char* made : {c.usersFile, c.first, c.second, "out.wrl"})
            fs::remove(work_ / made);
    }
}

// When no numbered name can be looked at (here each is longer than a file
// name may be), the search for one ends: that inline is not converted and
// keeps its own URL, and the run goes on with the others.
TEST_F(InlineConversionTest, NumberedNameThatCannotBeLookedAtEndsTheSearch) {
    const struct {
        const char* options;
        std::size_t length; // of the name before ".wrl": "_1" makes it too long
        const char* packed; // the suffix of the files the URLs name
    } cases[] = {{"-r", 248, ""}, {"-rz", 245, ".gz"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const std::string name(c.length, 'a');
        write(name + ".wrl", kCubeWorld);
        write("s/" + name + ".wrl", kSphereWorld);
        gzip("s/" + name + ".wrl");
        fs::rename(work_ / "s" / (name + ".wrl.gz"), work_ / (name + ".wrl.gz"));
        write("top.wrl", "#VRML V1.0 ascii\nSeparator {\n  WWWInline { name \"" + name +
                             ".wrl\" }\n  WWWInline { name \"" + name + ".wrl.gz\" }\n}\n");
        const auto before = contents();
        e2e::RunSetting setting;
        setting.cpuSecondsLimit = 5;
        const RunResult run =
            e2e::runProgram(e2e::kQuillet, work_, {"top.wrl", "out.wrl", c.options}, setting);
        EXPECT_EQ(run.status, 1);
        const std::string converted = name + "20.wrl" + c.packed;
        EXPECT_EQ(run.err, "Error: no free name is found for the conversion of '" + folder() + "/" +
                               name + ".wrl.gz' beside '" + folder() + "/" + converted +
                               "': File name too long: not converted.\n");
        EXPECT_EQ(namesOf(changes(before, contents())),
                  (std::vector<std::string>{"x/y/work/" + converted, "x/y/work/out.wrl"}));
        const std::string output = readAll(work_ / "out.wrl");
        EXPECT_NE(output.find("url \"" + converted + "\"\n"), std::string::npos) << output;
        EXPECT_NE(output.find("url \"" + name + ".wrl.gz\"\n"), std::string::npos) << output;
        for (const auto& [file, text] : changes(before, contents()))
            fs::remove(root_.path() / file);
    }
}

// No conversion replaces a file that the conversion reads, whether the
// conversion reaches that file before or after, plain or packed: the file
// stays byte for byte, and the URL of the inline that would have replaced it
// keeps its own text.
TEST_F(InlineConversionTest, NoConversionReplacesAFileThatTheConversionReads) {
    write("s/a20.wrl", kSphereWorld);
    gzip("s/a20.wrl");
    fs::rename(work_ / "s/a20.wrl.gz", work_ / "a20.wrl.gz");
    write("a.wrl", kCubeWorld);
    write("a20.wrl", kHandMade);
    write("b.wrl", inlineWorld("a20.wrl"));
    const std::string w = folder();
    const struct {
        const char* what;
        const char* second; // the top file's inline after "a.wrl"
        const char* options;
        std::string err;
        // The files made, each with a URL or a node it holds.
        std::vector<std::pair<std::string, std::string>> made;
    } cases[] = {
        {"a packed source named after it",
         "a20.wrl.gz",
         "-rz",
         "Error: converting '" + w + "/a.wrl' would overwrite '" + w +
             "/a20.wrl.gz', a VRML 1.0 file: not converted.\n",
         {{"out.wrl", "url \"a.wrl\"\n"}, {"out.wrl", "url \"a2020.wrl.gz\"\n"}}},
        {"a source that a later file names",
         "b.wrl",
         "-r",
         "Error: This is not VRML1.0 file.\nVRML file: " + w + "/a20.wrl\nError: converting '" + w +
             "/a.wrl' would overwrite '" + w +
             "/a20.wrl', which this conversion reads: not converted.\n",
         {{"out.wrl", "url \"a.wrl\"\n"},
          {"out.wrl", "url \"b20.wrl\"\n"},
          {"b20.wrl", "url \"a20.wrl\"\n"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write("top.wrl",
              std::string("#VRML V1.0 ascii\nSeparator {\n  WWWInline { name \"a.wrl\" }\n"
                          "  WWWInline { name \"") +
                  c.second + "\" }\n}\n");
        const auto before = contents();
        const RunResult run = quillet({"top.wrl", "out.wrl", c.options});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.err);
        std::vector<std::string> expected;
        for (const auto& [file, text] : c.made) {
            EXPECT_NE(readAll(work_ / file).find(text), std::string::npos) << file << ": " << text;
            expected.push_back("x/y/work/" + file);
        }
        if (std::string(c.options) == "-rz")
            expected.push_back("x/y/work/a2020.wrl.gz");
        std::sort(expected.begin(), expected.end());
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        EXPECT_EQ(namesOf(changes(before, contents())), expected);
        for (const std::string& file : expected)
            fs::remove(root_.path() / file);
    }
}

// A run that cannot make its list of the conversion's files stops before it
// writes anything, with one message.
TEST_F(InlineConversionTest, WithoutItsListOfFilesTheRunWritesNothing) {
    write("top.wrl",
          "#VRML V1.0 ascii\nSeparator {\n  Cone { }\n  WWWInline { name \"b.wrl\" }\n}\n");
    write("b.wrl", inlineWorld("o.wrl"));
    write("o.wrl", kCubeWorld);
    write("o20.wrl", kHandMade);
    const auto before = contents();
    const RunResult run = e2e::runProgram(e2e::kQuillet, work_, {"top.wrl", "o20.wrl", "-r"}, {},
                                          {{"TMPDIR", "/nonexistent"}});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Error: cannot make the list of converted files in '/nonexistent': No such "
                       "file or directory: nothing is converted.\n");
    EXPECT_EQ(contents(), before);
}

// A write to the list that fails (here: at the file-size limit) fails the
// run, and no URL names a file that was not made: the inline whose record
// was not written keeps its own URL, and so does one that failed after.
TEST_F(InlineConversionTest, ListThatCannotBeWrittenFailsTheRunAndNoUrlNamesAMissingFile) {
    // The record of c alone is longer than files may grow; the others fit.
    std::string deep = "d";
    for (int i = 0; i < 4; ++i)
        deep += "/" + std::string(200, 'd');
    write(deep + "/c.wrl", kCubeWorld);
    write("b.wrl", inlineWorld(deep + "/c.wrl"));
    write("x.wrl", kHandMade);
    const std::string w = folder();
    const struct {
        const char* what;
        std::string top;
        std::string err;
        // The files made, each with the URLs it holds.
        std::vector<std::pair<std::string, std::vector<std::string>>> made;
    } cases[] = {
        {"a child run's record",
         inlineWorld("b.wrl"),
         "Error: cannot write the list of converted files: File too large.\n",
         {{"b20.wrl", {deep + "/c.wrl"}}, {"out.wrl", {"b20.wrl"}}}},
        {"the top run's record, and an inline that fails after it",
         "#VRML V1.0 ascii\nSeparator {\n  WWWInline { name \"x.wrl\" }\n  WWWInline { name \"" +
             deep + "/c.wrl\" }\n}\n",
         "Error: cannot write the list of converted files: File too large.\n"
         "Error: This is not VRML1.0 file.\nVRML file: " +
             w + "/x.wrl\n",
         {{"out.wrl", {"x.wrl", deep + "/c.wrl"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write("top.wrl", c.top);
        const auto before = contents();
        e2e::RunSetting setting;
        setting.fileSizeLimit = 2048;
        const RunResult run =
            e2e::runProgram(e2e::kQuillet, work_, {"top.wrl", "out.wrl", "-r"}, setting);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.err);
        std::vector<std::string> expected;
        for (const auto& [file, urls] : c.made) {
            expected.push_back("x/y/work/" + file);
            const std::string text = readAll(work_ / file);
            for (const std::string& url : urls)
                EXPECT_NE(text.find("url \"" + url + "\"\n"), std::string::npos) << file << text;
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(namesOf(changes(before, contents())), expected);
        for (const auto& [file, urls] : c.made)
            fs::remove(work_ / file);
    }
}

// With -rz the plain conversion never takes a name a user may hold: a file
// of that name stays, and an interrupted run leaves none of its own.
TEST_F(InlineConversionTest, PackingNeverWritesThePlainConversionUnderAVisibleName) {
    write("top.wrl", inlineWorld("b.wrl"));
    write("b.wrl", kCubeWorld);
    write("dst/b.wrl", "the user's own b.wrl\n");
    const auto before = contents();
    const RunResult run = quillet({"top.wrl", "dst/top.wrl", "-rz"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(namesOf(changes(before, contents())),
              (std::vector<std::string>{"x/y/work/dst/b.wrl.gz", "x/y/work/dst/top.wrl"}));
    EXPECT_NE(gunzipped("dst/b.wrl.gz").find("Box"), std::string::npos);
}

// A world whose conversion takes a while: long enough to act while it runs.
// nodes go into it after the mesh.
void writeSlowWorld(const fs::path& file, const std::string& nodes = "", int points = 600000) {
    fs::create_directories(file.parent_path());
    std::ofstream big(file);
    big << "#VRML V1.0 ascii\nSeparator { Coordinate3 { point [\n";
    for (int i = 0; i < points; ++i)
        big << i << " 0 " << i % 7 << ",\n";
    big << "] } IndexedFaceSet { coordIndex [\n";
    for (int i = 0; i + 2 < points; i += 3)
        big << i << ", " << i + 1 << ", " << i + 2 << ", -1,\n";
    big << "] }\n" << nodes << "}\n";
}

// Waits until count files whose names start with prefix are in folder while
// the program runs; false when the program ended first.
bool appearsWhileRunning(const e2e::StartedProgram& started, const fs::path& folder,
                         const std::string& prefix, std::size_t count = 1) {
    for (;;) {
        siginfo_t ended{};
        if (waitid(P_PID, static_cast<id_t>(started.pid), &ended, WEXITED | WNOHANG | WNOWAIT) !=
                0 ||
            ended.si_pid != 0)
            return false;
        std::size_t found = 0;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().starts_with(prefix))
                ++found;
        if (found >= count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// A file that appears at a made-up name while its conversion runs stays:
// the conversion does not take its place, and its URL keeps its own text.
TEST_F(InlineConversionTest, FileAppearingAtANumberedNameMeanwhileStays) {
    write("a.wrl", kCubeWorld);
    writeSlowWorld(work_ / "s/a.wrl");
    gzip("s/a.wrl");
    fs::rename(work_ / "s/a.wrl.gz", work_ / "a.wrl.gz");
    write("top.wrl", "#VRML V1.0 ascii\nSeparator {\n  WWWInline { name \"a.wrl\" }\n"
                     "  WWWInline { name \"a.wrl.gz\" }\n}\n");
    const auto before = contents();
    const e2e::StartedProgram started =
        e2e::startProgram(e2e::kQuillet, work_, {"top.wrl", "out.wrl", "-r"});
    ASSERT_TRUE(appearsWhileRunning(started, work_, ".a20_1.wrl."))
        << "the conversion ended before the file could appear";
    write("a20_1.wrl", kHandMade);
    const RunResult run = e2e::finishProgram(started);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Error: '" + folder() + "/a20_1.wrl' appeared while '" + folder() +
                           "/a.wrl.gz' was converted: it stays, and the conversion is not put "
                           "there.\n");
    EXPECT_EQ(readAll(work_ / "a20_1.wrl"), kHandMade);
    EXPECT_EQ(
        namesOf(changes(before, contents())),
        (std::vector<std::string>{"x/y/work/a20.wrl", "x/y/work/a20_1.wrl", "x/y/work/out.wrl"}));
    const std::string output = readAll(work_ / "out.wrl");
    EXPECT_NE(output.find("url \"a20.wrl\"\n"), std::string::npos) << output;
    EXPECT_NE(output.find("url \"a.wrl.gz\"\n"), std::string::npos) << output;
}

// So does a file that appears where a conversion goes by its own name, once
// that place was found free: here while a file naming an inline that failed
// is converted again, after every place was checked.
TEST_F(InlineConversionTest, FileAppearingAtAConvertedNameMeanwhileStays) {
    write("b.wrl", kCubeWorld);
    write("x.wrl", kHandMade);
    writeSlowWorld(work_ / "h.wrl", "WWWInline { name \"x.wrl\" }\n");
    write("top.wrl", "#VRML V1.0 ascii\nSeparator {\n  WWWInline { name \"h.wrl\" }\n"
                     "  WWWInline { name \"b.wrl\" }\n}\n");
    const auto before = contents();
    const e2e::StartedProgram started =
        e2e::startProgram(e2e::kQuillet, work_, {"top.wrl", "out.wrl", "-r"});
    // The second conversion of h.wrl, beside the first one waiting.
    ASSERT_TRUE(appearsWhileRunning(started, work_, ".h20.wrl.", 2))
        << "the conversion ended before the file could appear";
    write("b20.wrl", kSphereWorld);
    const RunResult run = e2e::finishProgram(started);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Error: This is not VRML1.0 file.\nVRML file: " + folder() +
                           "/x.wrl\nError: '" + folder() + "/b20.wrl' appeared while '" + folder() +
                           "/b.wrl' was converted: it stays, and the conversion is not put "
                           "there.\n");
    EXPECT_EQ(readAll(work_ / "b20.wrl"), kSphereWorld);
    EXPECT_EQ(
        namesOf(changes(before, contents())),
        (std::vector<std::string>{"x/y/work/b20.wrl", "x/y/work/h20.wrl", "x/y/work/out.wrl"}));
    const std::string output = readAll(work_ / "out.wrl");
    EXPECT_NE(output.find("url \"h20.wrl\"\n"), std::string::npos) << output;
    EXPECT_NE(output.find("url \"b.wrl\"\n"), std::string::npos) << output;
}

TEST_F(InlineConversionTest, InterruptedPackingLeavesNoFileOfItsOwn) {
    writeSlowWorld(work_ / "b.wrl");
    write("top.wrl", inlineWorld("b.wrl"));
    write("dst/b.wrl.gz", "an older packed b.wrl\n");
    const auto before = contents();
    const e2e::StartedProgram started =
        e2e::startProgram(e2e::kQuillet, work_, {"top.wrl", "dst/top.wrl", "-rz"});
    // The hidden file of the conversion appears when the child run starts.
    ASSERT_TRUE(appearsWhileRunning(started, work_ / "dst", ".b.wrl."))
        << "the conversion ended before it could be interrupted";
    kill(started.pid, SIGTERM);
    int endedBy = 0;
    e2e::finishProgram(started, &endedBy);
    EXPECT_EQ(endedBy, SIGTERM);
    // Nothing: the top output waits for its inlines.
    EXPECT_EQ(namesOf(changes(before, contents())), std::vector<std::string>{});
}

// A child run ended by SIGKILL, which it cannot see, leaves no file of its
// own either: the run removes the file it was writing, and its inline keeps
// its own URL.
TEST_F(InlineConversionTest, ChildRunKilledOutrightLeavesNoFile) {
    writeSlowWorld(work_ / "b.wrl");
    write("top.wrl", inlineWorld("b.wrl"));
    const auto before = contents();
    const e2e::StartedProgram started =
        e2e::startProgram(e2e::kQuillet, work_, {"top.wrl", "out.wrl", "-r"});
    // The child run's own file appears beside the hidden one it was given.
    ASSERT_TRUE(appearsWhileRunning(started, work_, "..b20.wrl."))
        << "the conversion ended before the child run could be ended";
    const std::string pid = std::to_string(started.pid);
    std::istringstream children(readAll("/proc/" + pid + "/task/" + pid + "/children"));
    pid_t child = 0;
    ASSERT_TRUE(children >> child);
    kill(child, SIGKILL);
    const RunResult run = e2e::finishProgram(started);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Error: the conversion of '" + folder() +
                           "/b.wrl' was ended by signal 9 (Killed): not converted.\n");
    EXPECT_EQ(namesOf(changes(before, contents())), std::vector<std::string>{"x/y/work/out.wrl"});
    const std::string output = readAll(work_ / "out.wrl");
    EXPECT_NE(output.find("url \"b.wrl\"\n"), std::string::npos) << output;
}

// The processes whose command line holds text: a child run's names the
// folders of the whole conversion.
std::vector<pid_t> processesNaming(const std::string& text) {
    std::vector<pid_t> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        if (readAll(entry.path() / "cmdline").find(text) != std::string::npos)
            found.push_back(std::stoi(name));
    }
    return found;
}

// Waits until count files whose names start with prefix have been made in
// the folder inotify watches, while the program runs; false when it ended
// first.
bool madeWhileRunning(const e2e::StartedProgram& started, int inotify, const std::string& prefix,
                      int count) {
    alignas(inotify_event) char events[4096];
    while (count > 0) {
        siginfo_t ended{};
        if (waitid(P_PID, static_cast<id_t>(started.pid), &ended, WEXITED | WNOHANG | WNOWAIT) !=
                0 ||
            ended.si_pid != 0)
            return false;
        pollfd ready{inotify, POLLIN, 0};
        if (poll(&ready, 1, 10) <= 0)
            continue;
        const ssize_t got = read(inotify, events, sizeof events);
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            if (event->len > 0 && std::string_view(event->name).starts_with(prefix))
                --count;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return true;
}

// A signal at any moment (a plain kill, as a service manager sends it) ends
// the run and every child run it started, also one being started that very
// moment: nothing goes on running, and nothing is left in the folder. The
// moments are drawn around the start of a child run, where a signal once
// ended the run without the child run that was starting.
TEST_F(InlineConversionTest, SignalAtAnyMomentLeavesNoRunAndNoFileBehind) {
    constexpr int kInlines = 12;
    std::string top = "#VRML V1.0 ascii\nSeparator {\n";
    for (int i = 0; i < kInlines; ++i) {
        std::string name = "i";
        name += std::to_string(i);
        name += ".wrl";
        write(name, kCubeWorld);
        top += "  WWWInline { name \"";
        top += name;
        top += "\" }\n";
    }
    write("top.wrl", top + "}\n");
    const auto before = contents();
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> startsToWaitFor(1, kInlines - 1);
    std::uniform_int_distribution<int> microseconds(0, 3000);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (int round = 0; std::chrono::steady_clock::now() < end; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(inotify, 0);
        ASSERT_GE(inotify_add_watch(inotify, work_.c_str(), IN_CREATE), 0);
        const e2e::StartedProgram started =
            e2e::startProgram(e2e::kQuillet, work_, {"top.wrl", "out.wrl", "-r"});
        // A child run's hidden file is made just before it is started.
        const bool made = madeWhileRunning(started, inotify, ".i", startsToWaitFor(random));
        close(inotify);
        std::this_thread::sleep_for(std::chrono::microseconds(microseconds(random)));
        kill(started.pid, SIGTERM);
        int endedBy = 0;
        e2e::finishProgram(started, &endedBy);
        EXPECT_TRUE(made) << "the conversion ended before it could be interrupted";
        EXPECT_EQ(endedBy, SIGTERM);
        const std::vector<pid_t> left = processesNaming(folder());
        EXPECT_EQ(left, std::vector<pid_t>{});
        for (const pid_t process : left)
            kill(process, SIGKILL);
        for (int wait = 0; wait < 1000 && !processesNaming(folder()).empty(); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(namesOf(changes(before, contents())), std::vector<std::string>{});
        for (const auto& entry : fs::directory_iterator(work_))
            if (!before.contains(fs::relative(entry.path(), root_.path()).string()))
                fs::remove_all(entry.path());
        if (::testing::Test::HasFailure())
            break;
    }
}

// A child run that cannot be started (here its arguments, the long names of
// a deep folder, and the environment are more than the system hands a
// program) is reported by the inline it was to convert; the inline keeps its
// own URL in the file naming it.
TEST_F(InlineConversionTest, ChildRunThatCannotBeStartedIsReportedByItsInline) {
    std::string deep;
    for (int i = 0; i < 10; ++i)
        deep += std::string(200, 'd') + "/";
    write("top.wrl", inlineWorld("a.wrl"));
    write("a.wrl", inlineWorld(deep + "b.wrl"));
    write(deep + "b.wrl", kCubeWorld);
    const auto padding = [](std::size_t bytes) {
        e2e::Environment environment;
        for (int i = 0; bytes > 0; ++i) {
            const std::size_t part = std::min<std::size_t>(bytes, 100000);
            environment.emplace_back("QUILLET_PADDING" + std::to_string(i), std::string(part, 'p'));
            bytes -= part;
        }
        return environment;
    };
    // The most the system hands the converter, found as a run finds it; a
    // small stack keeps it small.
    e2e::RunSetting setting;
    setting.stackLimit = 512 << 10;
    const auto starts = [&](std::size_t bytes) {
        return e2e::runProgram(e2e::kQuillet, work_, {}, setting, padding(bytes)).status != 127;
    };
    std::size_t fits = 0;
    std::size_t tooMuch = 1 << 20;
    ASSERT_FALSE(starts(tooMuch));
    while (tooMuch - fits > 256) {
        const std::size_t middle = (fits + tooMuch) / 2;
        (starts(middle) ? fits : tooMuch) = middle;
    }
    // Room left for the top run and the run of a.wrl, whose arguments name
    // the work folder six times, not for that of b.wrl, whose arguments name
    // the deep folder three times more.
    const std::size_t room = 6 * (folder().size() + 32) + 1024;
    ASSERT_GT(fits, room + 4096);
    const auto before = contents();
    const RunResult run = e2e::runProgram(e2e::kQuillet, work_, {"top.wrl", "out.wrl", "-r"},
                                          setting, padding(fits - room));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Error: the conversion of '" + folder() + "/" + deep +
                           "b.wrl' could not be started (Argument list too long): not "
                           "converted.\n");
    EXPECT_EQ(namesOf(changes(before, contents())),
              (std::vector<std::string>{"x/y/work/a20.wrl", "x/y/work/out.wrl"}));
    const std::string holder = readAll(work_ / "a20.wrl");
    EXPECT_NE(holder.find("url \"" + deep + "b.wrl\"\n"), std::string::npos) << holder;
}

// The list of a conversion reaches a child run only from the run that
// started it: a descriptor a user hands in is refused, and nothing is
// written to it or anywhere else.
TEST_F(InlineConversionTest, ListOfFilesCannotBeHandedInByAUser) {
    write("top.wrl", inlineWorld("b.wrl"));
    write("b.wrl", kCubeWorld);
    write("log.txt", "the user's log\n");
    const int linked = open((work_ / "log.txt").c_str(), O_RDWR | O_APPEND);
    const int unlinked = open(work_.c_str(), O_TMPFILE | O_RDWR, 0600);
    ASSERT_GE(linked, 0);
    ASSERT_GE(unlinked, 0);
    ASSERT_EQ(::write(unlinked, "hello\n", 6), 6);
    const auto before = contents();
    for (const std::string& value :
         {std::string("abc"), std::to_string(linked), std::to_string(unlinked)}) {
        SCOPED_TRACE(value);
        const RunResult run = e2e::runProgram(e2e::kQuillet, work_, {"top.wrl", "out.wrl", "-r"},
                                              {}, {{"QUILLET_LEDGER", value}});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "Error: QUILLET_LEDGER names no list of converted files of a run of "
                           "this converter: nothing is converted.\n");
        EXPECT_EQ(contents(), before);
    }
    close(linked);
    close(unlinked);
}

// Nor does the chain of inlines that a run hands down: given on a user's
// command line, it is not taken, and an inline that fails keeps its own URL.
TEST_F(InlineConversionTest, ChainOfInlinesCannotBeHandedInByAUser) {
    write("top.wrl", "#VRML V1.0 ascii\nSeparator {\n  WWWInline { name \"x.wrl\" }\n"
                     "  WWWInline { name \"b.wrl\" }\n}\n");
    write("b.wrl", kCubeWorld);
    write("x.wrl", kHandMade);
    const auto before = contents();
    const RunResult run = quillet({"top.wrl", "out.wrl", "-r", "-CHAIN", folder() + "/other.wrl"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Error: This is not VRML1.0 file.\nVRML file: " + folder() + "/x.wrl\n");
    EXPECT_EQ(namesOf(changes(before, contents())),
              (std::vector<std::string>{"x/y/work/b20.wrl", "x/y/work/out.wrl"}));
    const std::string output = readAll(work_ / "out.wrl");
    EXPECT_NE(output.find("url \"x.wrl\"\n"), std::string::npos) << output;
    EXPECT_NE(output.find("url \"b20.wrl\"\n"), std::string::npos) << output;
}

// -rz asks for gzip only when there is a file to pack.
TEST_F(InlineConversionTest, PackingAsksForGzipOnlyWhenThereIsAFileToPack) {
    const std::string w = folder();
    const struct {
        const char* url;
        int status;
        std::string err;
    } cases[] = {
        {"http://host/a.wrl", 0,
         "Warning: Inline \"http://host/a.wrl\" is no local file: not converted.\n"},
        {"missing.wrl", 1,
         "Error: inline \"missing.wrl\" names '" + w +
             "/missing.wrl', which does not exist: its URL is kept as it stands.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        write("top.wrl", inlineWorld(c.url));
        const RunResult run = e2e::runProgram(e2e::kQuillet, work_, {"top.wrl", "out.wrl", "-rz"},
                                              {}, {{"PATH", "/nonexistent"}});
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        EXPECT_NE(readAll(work_ / "out.wrl").find(std::string("url \"") + c.url + "\""),
                  std::string::npos);
    }
}

// An inline that could not be converted keeps its own URL in every file
// naming it, whatever kept it from being converted, and the run fails.
TEST_F(InlineConversionTest, InlineThatWasNotConvertedKeepsItsOwnUrlEverywhere) {
    write("b.wrl", kCubeWorld);
    write("b20.wrl", kCubeWorld);
    write("s/lamp.wrl", kCubeWorld);
    gzip("s/lamp.wrl");
    fs::rename(work_ / "s/lamp.wrl.gz", work_ / "lamp.wrl.gz");
    write("x.wrl", kHandMade);
    const std::string w = folder();
    const struct {
        const char* what;
        const char* url;
        e2e::Environment environment;
        std::string err;
    } cases[] = {
        {"its conversion would replace a VRML 1.0 file",
         "b.wrl",
         {},
         "Error: converting '" + w + "/b.wrl' would overwrite '" + w +
             "/b20.wrl', a VRML 1.0 file: not converted.\n"},
        {"gzip is not on the PATH",
         "lamp.wrl.gz",
         {{"PATH", "/nonexistent"}},
         "Error: gzip: No such file or directory: gzip is not on the PATH, and the inline '" + w +
             "/lamp.wrl.gz' needs it to be unpacked: not converted.\n"},
        {"it is no VRML 1.0 file",
         "x.wrl",
         {},
         "Error: This is not VRML1.0 file.\nVRML file: " + w + "/x.wrl\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write("top.wrl", std::string("#VRML V1.0 ascii\nSeparator {\n"
                                     "  WWWInline { name \"sub/holder.wrl\" }\n"
                                     "  WWWInline { name \"") +
                             c.url + "\" }\n}\n");
        write("sub/holder.wrl", inlineWorld(std::string("../") + c.url));
        const auto before = contents();
        const RunResult run =
            e2e::runProgram(e2e::kQuillet, work_, {"top.wrl", "out.wrl", "-r"}, {}, c.environment);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(namesOf(changes(before, contents())),
                  (std::vector<std::string>{"x/y/work/out.wrl", "x/y/work/sub/holder20.wrl"}));
        const std::string top = readAll(work_ / "out.wrl");
        EXPECT_NE(top.find(std::string("url \"") + c.url + "\"\n"), std::string::npos) << top;
        EXPECT_NE(top.find("url \"sub/holder20.wrl\"\n"), std::string::npos) << top;
        const std::string holder = readAll(work_ / "sub/holder20.wrl");
        EXPECT_NE(holder.find(std::string("url \"../") + c.url + "\"\n"), std::string::npos)
            << holder;
        if (const auto complaints = e2e::independentReaderComplaints(work_, "out.wrl")) {
            EXPECT_EQ(*complaints, "");
        }
        fs::remove(work_ / "out.wrl");
        fs::remove(work_ / "sub/holder20.wrl");
    }
}

// The top output of -r takes its place last, together with the inline
// files, once every inline was converted or failed: a run interrupted at any
// moment leaves every file as it was (the earlier output byte for byte, no
// file of its own), or, once all is in place, the whole new conversion.
TEST_F(InlineConversionTest, InterruptedRunLeavesTheEarlierOutputAsItWas) {
    // x.wrl fails, so that the top output is written a second time. Each
    // file is large enough to act while it is converted, and small enough to
    // be compared often.
    constexpr int kPoints = 50000;
    writeSlowWorld(work_ / "top.wrl",
                   "WWWInline { name \"x.wrl\" }\nWWWInline { name \"b.wrl\" }\n", kPoints);
    writeSlowWorld(work_ / "b.wrl", "", kPoints);
    write("x.wrl", kHandMade);
    const std::string earlier = "#VRML V2.0 utf8\n# the user's earlier conversion\n";
    write("out.wrl", earlier);
    const auto before = contents();
    const RunResult whole = quillet({"top.wrl", "out.wrl", "-r"});
    ASSERT_EQ(whole.status, 1) << whole.err;
    const auto after = contents();
    ASSERT_EQ(namesOf(changes(before, after)),
              (std::vector<std::string>{"x/y/work/b20.wrl", "x/y/work/out.wrl"}));
    const struct {
        const char* when;
        const char* appears; // the signal follows the first file named so
        int delayMs;
        int signal;
    } points[] = {
        {"while the top output is written", ".out.wrl.", 0, SIGTERM},
        {"while the inline is converted", "..b20.wrl.", 0, SIGINT},
        {"while the top output is written again", "..out.wrl.", 0, SIGTERM},
        {"at once", "", 0, SIGINT},
        {"after 10 ms", "", 10, SIGTERM},
        {"after 30 ms", "", 30, SIGTERM},
        {"after 80 ms", "", 80, SIGINT},
        {"after 200 ms", "", 200, SIGTERM},
    };
    for (const auto& point : points) {
        SCOPED_TRACE(point.when);
        fs::remove(work_ / "b20.wrl");
        write("out.wrl", earlier);
        const e2e::StartedProgram started =
            e2e::startProgram(e2e::kQuillet, work_, {"top.wrl", "out.wrl", "-r"});
        const bool marked = *point.appears != '\0';
        if (marked) {
            EXPECT_TRUE(appearsWhileRunning(started, work_, point.appears))
                << "the conversion ended before it could be interrupted";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(point.delayMs));
        kill(started.pid, point.signal);
        int endedBy = 0;
        const RunResult run = e2e::finishProgram(started, &endedBy);
        const auto now = contents();
        const std::vector<std::string> changed = namesOf(changes(before, now));
        if (marked) {
            EXPECT_EQ(endedBy, point.signal) << run.err;
            EXPECT_EQ(changed, std::vector<std::string>{});
        } else if (!changed.empty()) {
            // Done before the signal came: the whole conversion, as above.
            EXPECT_EQ(namesOf(changes(after, now)), std::vector<std::string>{}) << run.err;
        } else {
            EXPECT_EQ(endedBy, point.signal) << run.err;
        }
    }
}

// The top output is never a file the conversion reads, however the output
// names it: nothing is written, and one message names the output and the
// file that inlines it.
TEST_F(InlineConversionTest, TopOutputThatTheConversionReadsIsRefused) {
    write("top.wrl", "#VRML V1.0 ascii\nSeparator {\n  WWWInline { name \"b.wrl\" }\n"
                     "  WWWInline { name \"d.wrl\" }\n}\n");
    write("b.wrl", inlineWorld("c.wrl"));
    write("c.wrl", kCubeWorld);
    write("d.wrl", kSphereWorld);
    fs::create_hard_link(work_ / "c.wrl", work_ / "also_c.wrl");
    const std::string w = folder();
    const struct {
        const char* output;
        const char* options;
        const char* inlinedBy;
    } cases[] = {
        {"c.wrl", "-r", "b.wrl"},
        {"c.wrl", "-rz", "b.wrl"},
        {"also_c.wrl", "-r", "b.wrl"},
        {"d.wrl", "-r", "top.wrl"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.output) + " " + c.options);
        const auto before = contents();
        const RunResult run = quillet({"top.wrl", c.output, c.options});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "Error: the output '" + w + "/" + c.output +
                               "' is a file this conversion reads (an inline of '" + w + "/" +
                               c.inlinedBy +
                               "'): it is not overwritten, and no file is written.\n");
        EXPECT_EQ(contents(), before);
    }
}

// -r writes its inline files beside the output, and writes the output again
// when an inline fails: an output that is no regular file (nor a new name)
// is refused before anything is read or written, as a wrong command line.
// Without -r such an output is written as before.
TEST_F(InlineConversionTest, OutputOfRThatIsNoRegularFileIsRefused) {
    write("top.wrl", "#VRML V1.0 ascii\nSeparator {\n  WWWInline { name \"x.wrl\" }\n"
                     "  WWWInline { name \"b.wrl\" }\n}\n");
    write("b.wrl", kCubeWorld);
    write("x.wrl", kHandMade);
    // Outside the tree, whose files are read to compare them.
    const TempFolder special("quillet_special_");
    const fs::path& elsewhere = special.path();
    fs::create_symlink("/proc/self/fd/1", elsewhere / "stdout.wrl");
    ASSERT_EQ(mkfifo((elsewhere / "pipe.wrl").c_str(), 0600), 0);
    fs::create_directory(elsewhere / "folder.wrl");
    // A run that opened the pipe anyway does not wait for a reader.
    const int reader = open((elsewhere / "pipe.wrl").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const std::string usage = quillet({}).err;
    ASSERT_TRUE(usage.starts_with("Usage: quillet infile")) << usage;
    const auto specialFiles = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(elsewhere))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> specialBefore = specialFiles();
    const auto before = contents();
    const struct {
        std::string output;
        const char* what;
    } cases[] = {
        {(elsewhere / "stdout.wrl").string(), "a symbolic link"},
        {"/dev/stdout", "a symbolic link"},
        {(elsewhere / "pipe.wrl").string(), "a pipe"},
        {"/dev/null", "a device"},
        {(elsewhere / "folder.wrl").string(), "a folder"},
    };
    for (const auto& c : cases)
        for (const char* options : {"-r", "-rz"}) {
            SCOPED_TRACE(c.output + " " + options);
            const RunResult run = quillet({"top.wrl", c.output, options});
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, "Error: -r writes the inline files beside the output, which must "
                               "be a regular file or a new name: '" +
                                   c.output + "' is " + c.what + ".\n\n" + usage);
            EXPECT_EQ(contents(), before);
            EXPECT_EQ(specialFiles(), specialBefore);
        }
    close(reader);
    const RunResult intoNull = quillet({"top.wrl", "/dev/null"});
    EXPECT_EQ(intoNull.status, 0);
    EXPECT_EQ(intoNull.err, "");
    const RunResult intoStandardOutput = quillet({"top.wrl"});
    EXPECT_EQ(intoStandardOutput.status, 0);
    EXPECT_EQ(intoStandardOutput.err, "");
    EXPECT_NE(intoStandardOutput.out.find("url \"x.wrl\"\n"), std::string::npos)
        << intoStandardOutput.out;
    EXPECT_EQ(contents(), before);
}

// The original name a gzip header holds, if any.
std::optional<std::string> gzipStoredName(const std::string& packed) {
    constexpr unsigned char kExtra = 0x04;
    constexpr unsigned char kName = 0x08;
    if (packed.size() < 10 || packed.compare(0, 2, "\x1f\x8b") != 0)
        return "(no gzip header)";
    const auto flags = static_cast<unsigned char>(packed[3]);
    if ((flags & kName) == 0)
        return std::nullopt;
    std::size_t at = 10;
    if ((flags & kExtra) != 0 && packed.size() >= 12)
        at += 2 + (static_cast<unsigned char>(packed[10]) |
                   static_cast<std::size_t>(static_cast<unsigned char>(packed[11])) << 8);
    const std::size_t end = packed.find('\0', at);
    return end == std::string::npos ? "(cut off)" : packed.substr(at, end - at);
}

// What a user sees names the files the user knows, never the hidden file a
// conversion waits in: a write that fails names the converted file, and a
// packed file stores no hidden name for gunzip -N to restore.
TEST_F(InlineConversionTest, WhatTheUserSeesNamesTheFinalFile) {
    std::string many = "#VRML V1.0 ascii\nSeparator {\n";
    for (int i = 0; i < 400; ++i)
        many += "  Cube { }\n";
    write("b.wrl", many + "}\n");
    write("top.wrl", inlineWorld("b.wrl"));
    const auto before = contents();
    const struct {
        const char* options;
        const char* named;
    } cases[] = {{"-r", "b20.wrl"}, {"-rz", "b20.wrl.gz"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        e2e::RunSetting setting;
        setting.fileSizeLimit = 4096;
        const RunResult run =
            e2e::runProgram(e2e::kQuillet, work_, {"top.wrl", "out.wrl", c.options}, setting);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err,
                  "Error: cannot write '" + folder() + "/" + c.named + "': File too large.\n");
        EXPECT_EQ(namesOf(changes(before, contents())),
                  std::vector<std::string>{"x/y/work/out.wrl"});
        EXPECT_NE(readAll(work_ / "out.wrl").find("url \"b.wrl\"\n"), std::string::npos);
        fs::remove(work_ / "out.wrl");
    }
    const RunResult packed = quillet({"top.wrl", "out.wrl", "-rz"});
    EXPECT_EQ(packed.status, 0) << packed.err;
    const std::optional<std::string> name = gzipStoredName(readAll(work_ / "b20.wrl.gz"));
    EXPECT_TRUE(!name || *name == "b20.wrl") << name.value_or("");
    EXPECT_NE(gunzipped("b20.wrl.gz").find("Box"), std::string::npos);
}

} // namespace
