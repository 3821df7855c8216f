// The converter program run as a user runs it: arguments in, exact texts on
// standard output and standard error and the exit status out.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "program_run.h"

namespace fs = std::filesystem;

namespace {

using e2e::readAll;
using e2e::RunResult;

// Runs quillet inside folder.
RunResult runQuillet(const fs::path& folder, const std::vector<std::string>& arguments) {
    // Runs with the default setting and no extra variables, so standard output and standard error
    // land in files beside folder_ rather than in it, and entries() never lists them.
    return e2e::runProgram(e2e::kQuillet, folder, arguments);
}

// The exact text the program prints. Refused command lines print it on standard error after their
// own message; help prints it on standard output. Its wording, spelling included, must match the
// program byte for byte.
const std::string kUsage =
    "Usage: quillet infile [outfile] [-space N] [-r[z][v]] [-help] [--version]\n"
    "\n"
    " infile    the VRML 1.0 file name\n"
    " outfile   the VRML 2.0 file name\n"
    "           If this option is not specified, the result is outputed to stdout.\n"
    " -space N  indents each level by N blanks instead of a tab.\n"
    " -r[z][v]  r -- If WWWInline node exists in input file, the recursive running.\n"
    "                It must be specified output file.\n"
    "           z -- It is compressed output file.\n"
    "           v -- verbose. show running message.\n"
    " -help     show this message (also -h, --help).\n"
    " --version show the version.\n"
    "\n"
    " Exit status: 0 converted, 1 a file that cannot be converted, 2 a wrong\n"
    " command line.\n"
    "\n"
    " version 1.6 - Sep 20, 1996\n"
    "\n";

class QuilletTest : public ::testing::Test {
  protected:
    // Each test gets its own folder, named by process id and test name, for example
    // quillet_4242_FailedRunKeepsAFileThatWasAlreadyThere under the temporary directory. Two runs
    // of this binary at once then never share files.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = fs::temp_directory_path() /
                  ("quillet_" + std::to_string(getpid()) + "_" + info->name());
        // A folder left by an earlier run with the same process id is cleared first, so every test
        // starts from an empty folder.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    // The caught output files need no removal here: finishProgram has already deleted them.
    void TearDown() override { fs::remove_all(folder_); }

    // Binary mode keeps the text byte for byte. The temporary stream closes at the end of the
    // statement, so the file is complete before any program reads it.
    void write(const std::string& name, const std::string& text) {
        std::ofstream(folder_ / name, std::ios::binary) << text;
    }

    // Every entry left in the folder, relative to it.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
            names.push_back(fs::relative(entry.path(), folder_).string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder_;
};

struct RefusedCase {
    const char* what;
    std::vector<std::string> arguments;
    // An empty message means the program prints only the usage text.
    const char* message; // printed before the usage text
};

TEST_F(QuilletTest, RefusedCommandLinesPrintTheMessageAndTheUsageAndExitWithTwo) {
    const char* invalidSpace = "Error: Invalid value for -space option.\n\n";
    const char* rWithoutOutput =
        "Error: If -r option is specified, it must be specified output file.\n\n";
    // 2147483648 is one past the largest 32-bit int. It must be refused like a far larger number,
    // not wrap to a negative or small value.
    const RefusedCase cases[] = {
        {"no arguments", {}, ""},
        {"only -space", {"-space", "4"}, ""},
        {"a letter group without a file", {"-v"}, "Error: No input file is given.\n\n"},
        {"a lone dash", {"-"}, "Error: No input file is given.\n\n"},
        {"third file name",
         {"in.wrl", "out.wrl", "extra.wrl"},
         "Error: Invalid option - extra.wrl\n\n"},
        {"-space without value", {"in.wrl", "-space"}, "Error: Not value after -space option.\n\n"},
        {"-space 0", {"in.wrl", "-space", "0"}, invalidSpace},
        {"-space negative", {"in.wrl", "-space", "-3"}, invalidSpace},
        {"-space not a number", {"in.wrl", "-space", "four"}, invalidSpace},
        {"-space trailing text", {"in.wrl", "-space", "4x"}, invalidSpace},
        {"-space empty", {"in.wrl", "-space", ""}, invalidSpace},
        {"-space beyond int", {"in.wrl", "-space", "99999999999"}, invalidSpace},
        {"-space just beyond int", {"in.wrl", "-space", "2147483648"}, invalidSpace},
        {"unknown letter", {"in.wrl", "-rx"}, "Error: Invalid option - -rx\n\n"},
        {"option word with a tail", {"in.wrl", "-spaces"}, "Error: Invalid option - -spaces\n\n"},
        {"-r without output", {"in.wrl", "-r"}, rWithoutOutput},
        {"r in an earlier group", {"in.wrl", "-r", "-v"}, rWithoutOutput},
        {"-SDIR without value", {"in.wrl", "-SDIR"}, ""},
        {"-MFILE without value", {"in.wrl", "-MFILE"}, ""},
        // Child runs are handed their list of files another way.
        {"the list of a child run",
         {"in.wrl", "out.wrl", "-r", "-LEDGER", "3"},
         "Error: Invalid option - -LEDGER\n\n"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult run = runQuillet(folder_, c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        // For example, "no arguments" expects exactly kUsage, and "-space 0" expects the
        // invalid-space line, a blank line, then kUsage.
        EXPECT_EQ(run.err, std::string(c.message) + kUsage);
    }
}

TEST_F(QuilletTest, HelpAndVersionPrintOnStandardOutputAndExitWithZero) {
    const std::string version = "quillet version 1.6 - Sep 20, 1996\n";
    const struct {
        std::vector<std::string> arguments;
        // Refers to kUsage or version, both of which live for the whole loop.
        const std::string& out;
    } cases[] = {
        {{"-help"}, kUsage},
        {{"-h"}, kUsage},
        {{"--help"}, kUsage},
        {{"in.wrl", "sub/out.wrl", "--help"}, kUsage},
        {{"-help", "in.wrl"}, kUsage},
        {{"--version"}, version},
        {{"in.wrl", "sub/out.wrl", "--version"}, version},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        const RunResult run = runQuillet(folder_, c.arguments);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, "");
        // Even when an output in sub/ is named, help and version make no folder.
        EXPECT_EQ(entries(), std::vector<std::string>{});
    }
}

TEST_F(QuilletTest, RefusedOptionsLeaveNoFolderBehind) {
    // The output lies two folders deep. Status 2 with an empty folder shows that options are
    // checked before any folder for the output is made.
    const RunResult run = runQuillet(folder_, {"in.wrl", "sub/deeper/out.wrl", "-space", "0"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(entries(), std::vector<std::string>{});
}

// An input that cannot be read is one error naming the file, exit status 1,
// and nothing made.
TEST_F(QuilletTest, InputThatCannotBeReadIsOneErrorWithItsName) {
    // A folder named like a VRML file, to be given as the input.
    fs::create_directories(folder_ / "folder.wrl");
    // The messages name the input by its resolved absolute path. The expected text resolves
    // folder_ the same way, since the temporary directory may itself be reached through a link.
    const std::string where = fs::canonical(folder_).string();
    const struct {
        const char* input;
        std::string err;
    } cases[] = {
        {"missing.wrl",
         "Error: cannot read '" + where + "/missing.wrl': No such file or directory.\n"},
        {"folder.wrl", "Error: '" + where + "/folder.wrl' is a folder, not a VRML file.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const RunResult run = runQuillet(folder_, {c.input, "sub/out.wrl"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
        // Only the fixture's own folder remains: neither case made sub.
        EXPECT_EQ(entries(), std::vector<std::string>{"folder.wrl"});
    }
}

TEST_F(QuilletTest, FolderThatCannotBeMadeIsOneErrorWithoutTheUsage) {
    write("in.wrl", "#VRML V1.0 ascii\nCube {}\n");
    // Nothing can be created under /proc, and /proc/quillet_none does not exist. Making the
    // output's folder therefore fails, with exit status 1 and no usage text.
    const RunResult run = runQuillet(folder_, {"in.wrl", "/proc/quillet_none/out.wrl"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "Error: cannot make the folder '/proc/quillet_none': No such file or directory.\n");
}

// However the output names the input, the source of the conversion is not
// overwritten.
TEST_F(QuilletTest, OutputThatIsTheInputIsRefused) {
    const std::string source = "#VRML V1.0 ascii\nCube {}\n";
    write("in.wrl", source);
    fs::create_directories(folder_ / "sub");
    // The link is relative to sub, so ../in.wrl points back at the input. The hard link is the
    // same file under another name.
    fs::create_symlink("../in.wrl", folder_ / "sub" / "link.wrl");
    fs::create_hard_link(folder_ / "in.wrl", folder_ / "hard.wrl");
    const std::string where = fs::canonical(folder_).string();
    // The message names the output as an absolute path with "." and ".." resolved but links not
    // followed: "sub/../in.wrl" becomes where/in.wrl, while "sub/link.wrl" stays
    // where/sub/link.wrl.
    const struct {
        const char* output;
        std::string named;
    } cases[] = {
        {"in.wrl", where + "/in.wrl"},        {"./in.wrl", where + "/in.wrl"},
        {"sub/../in.wrl", where + "/in.wrl"}, {"sub/link.wrl", where + "/sub/link.wrl"},
        {"hard.wrl", where + "/hard.wrl"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        const RunResult run = runQuillet(folder_, {"in.wrl", c.output});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "Error: the output '" + c.named +
                               "' is the input file itself: it is not "
                               "overwritten.\n");
        // Checked after every case, so a later case cannot hide an earlier overwrite.
        EXPECT_EQ(readAll(folder_ / "in.wrl"), source);
    }
}

TEST_F(QuilletTest, FailedRunKeepsAFileThatWasAlreadyThere) {
    write("out.wrl", "kept");
    const RunResult run = runQuillet(folder_, {"missing.wrl", "out.wrl"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(readAll(folder_ / "out.wrl"), "kept");
    // Apart from the old file, nothing new remains, not even a partly written output.
    EXPECT_EQ(entries(), std::vector<std::string>{"out.wrl"});
}

TEST_F(QuilletTest, Vrml2InputIsRefusedAndLeavesNoOutput) {
    // A VRML 2.0 header, which the converter only produces and never reads.
    write("in.wrl", "#VRML V2.0 utf8\nGroup {}\n");
    const RunResult run = runQuillet(folder_, {"in.wrl", "out/out.wrl"});
    EXPECT_EQ(run.status, 1);
    // The file is named, as a run with -r converts many.
    EXPECT_EQ(run.err, "Error: This is not VRML1.0 file.\nVRML file: " +
                           (folder_ / "in.wrl").string() + "\n");
    // The output's folder "out" is not made for an input that is refused.
    EXPECT_EQ(entries(), std::vector<std::string>{"in.wrl"});
}

} // namespace
