// The converter on hostile and broken input, run as a user runs it: every
// failure exits with 1 and says what and where, costs stay in proportion to
// the input, and no file of the user is lost. The inputs are kept in
// tests/e2e/hostile_inputs/.

#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "program_run.h"

namespace fs = std::filesystem;

namespace {

using e2e::readAll;
using e2e::RunResult;
using e2e::RunSetting;

const fs::path kInputs = fs::path(KR_TEST_DATA_DIR) / "e2e" / "hostile_inputs";

class HostileInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = fs::temp_directory_path() /
                  ("quillet_hostile_" + std::to_string(getpid()) + "_" + info->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        folder_ = fs::canonical(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    RunResult run(const std::vector<std::string>& arguments, const RunSetting& setting = {}) {
        return e2e::runProgram(e2e::kQuillet, folder_, arguments, setting);
    }

    // Every entry left in the folder, relative to it; symbolic links count
    // whether or not they lead anywhere.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        addEntries(folder_, names);
        std::sort(names.begin(), names.end());
        return names;
    }
    void addEntries(const fs::path& folder, std::vector<std::string>& names) const {
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().lexically_relative(folder_).string());
            if (fs::is_directory(fs::symlink_status(entry.path())))
                addEntries(entry.path(), names);
        }
    }

    // The text with every "{in}" replaced by the absolute name of in.wrl.
    std::string withInputName(std::string text) const {
        const std::string name = (folder_ / "in.wrl").string();
        for (std::size_t at; (at = text.find("{in}")) != std::string::npos;)
            text.replace(at, 4, name);
        return text;
    }

    fs::path folder_;
};

struct RefusedFile {
    const char* input;  // in hostile_inputs/
    const char* errors; // the whole of standard error; "{in}" is the input's name
};

// Each file is refused with exit status 1 and its own report, and the output
// folder and file the run would have made are gone again.
TEST_F(HostileInputTest, BrokenFilesAreRefusedWithWhatAndWhere) {
    const RefusedFile cases[] = {
        {"use_doubling.wrl",
         "KrError: krPFtrvNode: line 20: the scene grows beyond 529752 nodes, out of proportion "
         "to the size of the file (USE inside USE?); the file is not converted.\n"
         "VRML file: {in}\n"},
        {"vrml2_cut_short.wrl", "Error: This is not VRML1.0 file.\nVRML file: {in}\n"},
        {"vrml2_many_errors.wrl", "Error: This is not VRML1.0 file.\nVRML file: {in}\n"},
        {"vrml2_proto_route_script.wrl", "Error: This is not VRML1.0 file.\nVRML file: {in}\n"},
        {"one_word.wrl",
         "KrError: krPFreadNode: line 1: the file ends after 'Sphere', which is neither a node "
         "nor a field.\nVRML file: {in}\n"},
        {"bare_sphere.wrl",
         "KrError: krPFreadNode: line 2: the file ends after 'Sphere', which is neither a node "
         "nor a field.\nVRML file: {in}\n"},
        {"header_without_ascii.wrl", "KrMessage: LINE   1:Can't analyze for invalid or its old!!\n"
                                     "HEADER: NG = #VRML V1.0\n"
                                     "HEADER: OK = #VRML V2.0 utf8\n"
                                     "VRML file: {in}\n"},
        {"only_unsupported_nodes.wrl",
         "KrConsoleMessage: readNodesNUL: line 2:Unknown 'FooBar' node, ignored.\n"
         "VRML file: {in}\n"
         "Error: This VRML 1.0 file holds no node that can be converted: every node in it is "
         "unsupported or ignored.\nVRML file: {in}\n"},
        {"too_deep.wrl", "KrError: krPFreadNode: line 514: nodes nested deeper than 512 levels.\n"
                         "VRML file: {in}\n"},
    };
    for (const RefusedFile& c : cases) {
        SCOPED_TRACE(c.input);
        fs::copy_file(kInputs / c.input, folder_ / "in.wrl", fs::copy_options::overwrite_existing);
        const auto start = std::chrono::steady_clock::now();
        const RunResult result = run({"in.wrl", "made/out.wrl"});
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, withInputName(c.errors));
        EXPECT_EQ(entries(), std::vector<std::string>{"in.wrl"});
        // Every one of them is small; the doubling file used to take minutes.
        // The bound leaves room for a sanitizer build on a busy machine.
        EXPECT_LT(took, std::chrono::seconds(30));
    }
}

struct CheckedValue {
    const char* input; // in hostile_inputs/
    int status;
    const char* errors; // the whole of standard error; "{in}" is the input's name
};

// A number its type cannot hold is refused like any other invalid value, and
// inf or nan never reach the output; bytes outside printable ASCII in a
// report are shown escaped.
TEST_F(HostileInputTest, ValuesOutOfRangeAreRefusedAndReportsArePrintable) {
    const std::string settingIgnored =
        "KrMessage: Can't convert strings to value!\nVRML file: {in}\n"
        "KrWarning: krPFsetTravInfo: line 2: 'BackgroundColor' setting ignored.\n"
        "VRML file: {in}\n";
    const CheckedValue cases[] = {
        {"radius_beyond_double.wrl", 1,
         "KrMessage: Can't convert strings to value!\nVRML file: {in}\n"
         "KrMessage: line 2:Invalid value 'radius' field in 'Sphere' node.\nVRML file: {in}\n"},
        {"colour_beyond_double.wrl", 1,
         "KrMessage: Can't convert strings to value!\nVRML file: {in}\n"
         "KrMessage: line 3:Invalid value 'diffuseColor' field in 'Material' node.\n"
         "VRML file: {in}\n"},
        {"which_child_below_int.wrl", 1,
         "KrMessage: Can't convert strings to value!\nVRML file: {in}\n"
         "KrMessage: line 3:Invalid value 'whichChild' field in 'Switch' node.\n"
         "VRML file: {in}\n"},
        {"integer_beyond_64_bits.wrl", 1,
         "KrMessage: Can't convert strings to value!\nVRML file: {in}\n"
         "KrMessage: line 3:Invalid value 'whichChild' field in 'Switch' node.\n"
         "VRML file: {in}\n"},
        {"info_nan_colour.wrl", 0, settingIgnored.c_str()},
        {"info_colour_above_one.wrl", 0, settingIgnored.c_str()},
        {"non_printable_name.wrl", 0,
         "KrConsoleMessage: readNodesNUL: line 2:Unknown '\\x89PNG' node, ignored.\n"
         "VRML file: {in}\n"},
    };
    for (const CheckedValue& c : cases) {
        SCOPED_TRACE(c.input);
        fs::copy_file(kInputs / c.input, folder_ / "in.wrl", fs::copy_options::overwrite_existing);
        fs::remove(folder_ / "out.wrl");
        const RunResult result = run({"in.wrl", "out.wrl"});
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, withInputName(c.errors));
        const std::string output =
            fs::exists(folder_ / "out.wrl") ? readAll(folder_ / "out.wrl") : "";
        EXPECT_EQ(output.find("inf"), std::string::npos) << output;
        EXPECT_EQ(output.find("nan"), std::string::npos) << output;
        EXPECT_EQ(output.find("2147483647"), std::string::npos) << output;
    }
}

// A USE is still written as a USE: sharing costs nothing in the output.
TEST_F(HostileInputTest, SharedSubtreesAreStillWrittenAsUse) {
    fs::copy_file(kInputs / "use_shared_twice.wrl", folder_ / "in.wrl");
    const RunResult result = run({"in.wrl", "out.wrl", "-space", "2"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    const std::string output = readAll(folder_ / "out.wrl");
    EXPECT_NE(output.find("DEF A0 Box"), std::string::npos) << output;
    EXPECT_NE(output.find("DEF A1 Group {\n"), std::string::npos) << output;
    EXPECT_NE(output.find("USE A1\n"), std::string::npos) << output;
}

// What a USE costs is counted before anything is built: a small file that
// shares one seat twenty thousand times over converts, written with USE, and
// one that doubles its scene per line is refused before it takes memory.
TEST_F(HostileInputTest, SharingIsBoundedByWhatItExpandsToNotByTheFileSize) {
    fs::copy_file(kInputs / "hall_of_seats.wrl", folder_ / "hall.wrl");
    const RunResult hall = run({"hall.wrl", "hall20.wrl"});
    EXPECT_EQ(hall.status, 0);
    EXPECT_EQ(hall.err, "");
    const std::string output = readAll(folder_ / "hall20.wrl");
    EXPECT_NE(output.find("DEF seat Transform"), std::string::npos) << output;
    EXPECT_NE(output.find("USE row"), std::string::npos) << output;

    fs::copy_file(kInputs / "use_doubling.wrl", folder_ / "in.wrl");
    RunSetting setting;
#if !defined(KR_ADDRESS_SANITIZER)
    // Building the scene up to the bound would take a gigabyte.
    setting.addressSpaceLimit = 200LL << 20;
#endif
    const RunResult doubling = run({"in.wrl", "out.wrl"}, setting);
    EXPECT_EQ(doubling.status, 1);
    EXPECT_NE(doubling.err.find("line 20: the scene grows beyond"), std::string::npos)
        << doubling.err;
}

// A USE of a face set copies its faces, so it counts what its values make,
// not one node: a few uses of a large face set convert, written with USE,
// and a file of thousands of six-byte USEs of it, which used to take
// gigabytes, is refused before it takes memory.
TEST_F(HostileInputTest, UsesOfALargeFaceSetCountItsFaces) {
    const auto faceSetUsedTimes = [](int uses) {
        std::string text = "#VRML V1.0 ascii\nSeparator {\nCoordinate3 { point [\n";
        const int points = 3000;
        for (int i = 0; i < points; ++i)
            text += std::to_string(i % 97) + " " + std::to_string(i / 97) + " 0,\n";
        text += "] }\nDEF F IndexedFaceSet { coordIndex [\n";
        for (int i = 0; i + 2 < points; i += 3)
            text += std::to_string(i) + "," + std::to_string(i + 1) + "," + std::to_string(i + 2) +
                    ",-1,\n";
        text += "] }\n";
        for (int i = 0; i < uses; ++i)
            text += "USE F\n";
        return text + "}\n";
    };
    std::ofstream(folder_ / "few.wrl") << faceSetUsedTimes(5);
    const RunResult few = run({"few.wrl", "few_out.wrl"});
    EXPECT_EQ(few.status, 0);
    EXPECT_EQ(few.err, "");
    const std::string output = readAll(folder_ / "few_out.wrl");
    EXPECT_NE(output.find("geometry DEF F IndexedFaceSet {"), std::string::npos);
    std::size_t uses = 0;
    for (std::size_t at = 0; (at = output.find("geometry USE F\n", at)) != std::string::npos; ++at)
        ++uses;
    EXPECT_EQ(uses, 5u);

    std::ofstream(folder_ / "in.wrl") << faceSetUsedTimes(2000);
    RunSetting setting;
#if !defined(KR_ADDRESS_SANITIZER)
    // Building every use would take about 400 MB.
    setting.addressSpaceLimit = 200LL << 20;
#endif
    const auto start = std::chrono::steady_clock::now();
    const RunResult many = run({"in.wrl", "out.wrl"}, setting);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(many.status, 1);
    EXPECT_NE(many.err.find("the scene grows beyond"), std::string::npos) << many.err;
    EXPECT_FALSE(fs::exists(folder_ / "out.wrl"));
    EXPECT_LT(took, std::chrono::seconds(10));
}

// The bound the message names is the bound applied: 512 levels of nodes
// are read, 513 are not.
TEST_F(HostileInputTest, NestingIsReadUpToTheLevelsTheMessageNames) {
    const auto nested = [](int levels) {
        std::string text = "#VRML V1.0 ascii\n";
        for (int i = 1; i < levels; ++i)
            text += "Separator { ";
        text += "Cube { }";
        for (int i = 1; i < levels; ++i)
            text += " }";
        return text + "\n";
    };
    std::ofstream(folder_ / "in.wrl") << nested(512);
    const RunResult accepted = run({"in.wrl", "out.wrl"});
    EXPECT_EQ(accepted.status, 0);
    EXPECT_EQ(accepted.err, "");

    std::ofstream(folder_ / "in.wrl") << nested(513);
    const RunResult refused = run({"in.wrl", "out.wrl"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "KrError: krPFreadNode: line 2: nodes nested deeper than 512 levels.\n"
                           "VRML file: " +
                               (folder_ / "in.wrl").string() + "\n");
}

// A name is copied a dozen times between the file and the output (read,
// kept, registered, written). Past the heap stretch offered for large pages
// each copy used to cost a page fault per 4 KB, so a name eight times as
// long took a hundred times the faults and some twenty times the time; the
// heap now grows on large pages by what the input may take.
TEST_F(HostileInputTest, ALongNameCostsWhatItsLengthDoes) {
#if defined(KR_ADDRESS_SANITIZER)
    GTEST_SKIP() << "the address sanitizer has a heap of its own";
#endif
    if (readAll("/sys/kernel/mm/transparent_hugepage/enabled").find("[never]") != std::string::npos)
        GTEST_SKIP() << "this machine gives no large pages";
    const auto faultsFor = [this](std::size_t length) {
        {
            std::ofstream input(folder_ / "in.wrl", std::ios::binary);
            input << "#VRML V1.0 ascii\nDEF " << std::string(length, 'n')
                  << " Separator { Cube {} }\n";
        }
        const RunResult result = run({"in.wrl", "out.wrl"});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_GT(fs::file_size(folder_ / "out.wrl"), length);
        return result.minorFaults;
    };
    const long shortName = faultsFor(std::size_t{6} << 20);
    const long longName = faultsFor(std::size_t{48} << 20);
    EXPECT_LT(longName, 2 * shortName + 2000) << "a 6 MB name: " << shortName << " faults";
}

// Each line is indented by its level as the braces and brackets of the
// output give it, up to 64 levels and 1,024 bytes: a few hundred kilobytes
// of deep nesting around many shapes no longer write gigabytes, and any
// width -space is given stays within that bound.
TEST_F(HostileInputTest, IndentationStopsGrowingBelowSixtyFourLevels) {
    const int depth = 150;
    const int shapes = 400;
    std::string input = "#VRML V1.0 ascii\n";
    // A shape at every level keeps each Separator a group of its own.
    for (int i = 0; i < depth; ++i)
        input += "Separator { Cube {}\n";
    for (int i = depth; i < shapes; ++i)
        input += "Cube {}\n";
    input += std::string(depth, '}') + "\n";
    std::ofstream(folder_ / "in.wrl") << input;

    const struct {
        std::vector<std::string> space;
        std::string unit;
    } cases[] = {
        {{}, "\t"},
        {{"-space", "2"}, "  "},
        {{"-space", "16"}, std::string(16, ' ')},
        {{"-space", "100"}, std::string(100, ' ')},
        {{"-space", "2147483647"}, std::string(1024, ' ')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit.size());
        std::vector<std::string> arguments = {"in.wrl", "out.wrl"};
        arguments.insert(arguments.end(), c.space.begin(), c.space.end());
        const RunResult result = run(arguments);
        ASSERT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        const std::string output = readAll(folder_ / "out.wrl");
        EXPECT_LT(output.size(), 1200 * input.size());
        std::size_t level = 0;
        std::size_t deepest = 0;
        std::size_t lineStart = 0;
        int shapesSeen = 0;
        while (lineStart < output.size()) {
            const std::size_t lineEnd = output.find('\n', lineStart);
            ASSERT_NE(lineEnd, std::string::npos);
            const std::string_view line(output.data() + lineStart, lineEnd - lineStart);
            lineStart = lineEnd + 1;
            const std::size_t text = std::min(line.find_first_not_of(" \t"), line.size());
            if (text < line.size() && (line[text] == '}' || line[text] == ']'))
                --level;
            std::string indentation;
            for (std::size_t i = 0; i < std::min<std::size_t>(level, 64); ++i)
                indentation += c.unit;
            indentation.resize(std::min<std::size_t>(indentation.size(), 1024));
            ASSERT_EQ(line.substr(0, text), indentation) << "at level " << level;
            deepest = std::max(deepest, level);
            shapesSeen += line.substr(text) == "geometry Box {}";
            if (!line.empty() && (line.back() == '{' || line.back() == '['))
                ++level;
        }
        EXPECT_EQ(level, 0u);
        EXPECT_GT(deepest, 64u);
        EXPECT_EQ(shapesSeen, shapes);
    }
}

struct WriteFailure {
    const char* what;
    std::vector<std::string> arguments;
    // Of the run's setting: where standard output goes ("": caught) and the
    // file size limit (negative: none).
    const char* standardOutput;
    long long fileSizeLimit;
    const char* errors;            // "{out}" is the absolute name of out.wrl
    std::vector<std::string> left; // besides in.wrl
    bool outputThereBefore = false;
};

// Output that cannot be written whole is a failure: the name of the output
// and the system's reason, exit status 1, and a partial file is removed only
// when this run created it.
TEST_F(HostileInputTest, WriteErrorsFailWithTheOutputNameAndTheReason) {
    const WriteFailure cases[] = {
        {"a full device as the output file",
         {"in.wrl", "/dev/full"},
         "",
         -1,
         "Error: cannot write '/dev/full': No space left on device.\n",
         {}},
        {"standard output on a full device",
         {"in.wrl"},
         "/dev/full",
         -1,
         "Error: cannot write 'standard output': No space left on device.\n",
         {}},
        {"a new file that cannot grow",
         {"in.wrl", "out.wrl"},
         "",
         1024,
         "Error: cannot write '{out}': File too large.\n",
         {}},
        {"an existing file that cannot grow",
         {"in.wrl", "out.wrl"},
         "",
         1024,
         "Error: cannot write '{out}': File too large.\n",
         {"out.wrl"},
         true},
    };
    fs::copy_file(kInputs / "many_cubes.wrl", folder_ / "in.wrl");
    for (const WriteFailure& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(folder_ / "out.wrl");
        if (c.outputThereBefore)
            std::ofstream(folder_ / "out.wrl") << "kept";
        const RunResult result = run(c.arguments, {c.standardOutput, c.fileSizeLimit});
        EXPECT_EQ(result.status, 1);
        std::string errors = c.errors;
        if (const std::size_t at = errors.find("{out}"); at != std::string::npos)
            errors.replace(at, 5, (folder_ / "out.wrl").string());
        EXPECT_EQ(result.err, errors);
        std::vector<std::string> left = c.left;
        left.push_back("in.wrl");
        std::sort(left.begin(), left.end());
        EXPECT_EQ(entries(), left);
        if (c.outputThereBefore) {
            EXPECT_EQ(readAll(folder_ / "out.wrl"), "kept");
        }
    }
}

// The output takes its place only when it is whole: a run ended by any signal
// whose default action ends a process leaves the file that was there as it
// was, and no temporary file.
TEST_F(HostileInputTest, InterruptedWritingLeavesTheOldOutputAndNoTemporaryFile) {
    {
        std::ofstream input(folder_ / "in.wrl");
        input << "#VRML V1.0 ascii\nSeparator { Coordinate3 { point [\n";
        constexpr int kPoints = 600000;
        for (int i = 0; i < kPoints; ++i)
            input << i << " 0 " << i % 7 << ",\n";
        input << "] } IndexedFaceSet { coordIndex [\n";
        for (int i = 0; i + 2 < kPoints; i += 3)
            input << i << ", " << i + 1 << ", " << i + 2 << ", -1,\n";
        input << "] } }\n";
    }
    std::ofstream(folder_ / "out.wrl") << "kept";
    // SIGQUIT's default action dumps core into the folder where allowed.
    rlimit coreLimit{};
    getrlimit(RLIMIT_CORE, &coreLimit);
    const rlimit noCore{0, coreLimit.rlim_max};
    setrlimit(RLIMIT_CORE, &noCore);
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1}) {
        SCOPED_TRACE(signalNumber);
        const e2e::StartedProgram started =
            e2e::startProgram(e2e::kQuillet, folder_, {"in.wrl", "out.wrl"});
        // The temporary file appears when the writing begins.
        bool writing = false;
        while (!writing) {
            siginfo_t ended{};
            if (waitid(P_PID, static_cast<id_t>(started.pid), &ended,
                       WEXITED | WNOHANG | WNOWAIT) != 0 ||
                ended.si_pid != 0)
                break;
            for (const std::string& entry : entries())
                writing = writing || entry.starts_with(".out.wrl.");
            if (!writing)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(writing) << "the conversion ended before it could be interrupted";
        kill(started.pid, signalNumber);
        int endedBy = 0;
        e2e::finishProgram(started, &endedBy);
        EXPECT_EQ(endedBy, signalNumber);
        EXPECT_EQ(readAll(folder_ / "out.wrl"), "kept");
        EXPECT_EQ(entries(), (std::vector<std::string>{"in.wrl", "out.wrl"}));
    }
    setrlimit(RLIMIT_CORE, &coreLimit);
}

// Memory running out is one report and exit status 1, with nothing left:
// no output, no folder made for it. Where it runs out moves with the limit:
// in the scene library's own allocations, whose report ends the conversion,
// or in a standard container's; the clearing up after either must find room.
TEST_F(HostileInputTest, RunningOutOfMemoryFailsCleanly) {
#if defined(KR_ADDRESS_SANITIZER)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
#endif
    {
        std::ofstream input(folder_ / "in.wrl");
        input << "#VRML V1.0 ascii\nSeparator {\n";
        for (int i = 0; i < 300000; ++i)
            input << "Cube {}\n";
        input << "}\n";
    }
    for (long long megabytes = 40; megabytes <= 200; megabytes += 20) {
        SCOPED_TRACE(megabytes);
        RunSetting setting;
        setting.addressSpaceLimit = megabytes << 20;
        const RunResult result = run({"in.wrl", "made/out.wrl"}, setting);
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(result.err == "Error: out of memory while converting '" +
                                      (folder_ / "in.wrl").string() + "'.\n" ||
                    result.err == "KrError: Can not allocate memory.\n")
            << result.err;
        EXPECT_EQ(entries(), std::vector<std::string>{"in.wrl"});
    }
}

// A pipe would block the reading and a device never end it: both are
// refused before anything is opened or made.
TEST_F(HostileInputTest, InputThatIsNotARegularFileIsRefused) {
    ASSERT_EQ(mkfifo((folder_ / "pipe.wrl").c_str(), 0600), 0);
    struct Case {
        std::string input;
        std::string shownAs;
    };
    const Case cases[] = {{"pipe.wrl", (folder_ / "pipe.wrl").string()},
                          {"/dev/zero", "/dev/zero"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const RunResult result = run({c.input, "made/out.wrl"});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "Error: '" + c.shownAs + "' is not a regular file.\n");
        EXPECT_EQ(entries(), std::vector<std::string>{"pipe.wrl"});
    }
}

// An output path the converter cannot open is the user's, whatever it is:
// the run fails and leaves it as it was.
TEST_F(HostileInputTest, OutputPathThatCannotBeOpenedIsNeverRemoved) {
    fs::copy_file(kInputs / "bare_sphere.wrl", folder_ / "broken.wrl");
    std::ofstream(folder_ / "in.wrl") << "#VRML V1.0 ascii\nSphere {}\n";
    fs::create_symlink("loop.wrl", folder_ / "loop.wrl");
    fs::create_symlink("nowhere/out.wrl", folder_ / "dangling.wrl");
    struct Case {
        const char* input;
        const char* output;
        const char* errors; // after the reports of the input, if any
    };
    const Case cases[] = {
        {"in.wrl", "loop.wrl",
         "Error: cannot open '{folder}/loop.wrl': it is a symbolic link, and no output is "
         "written through one.\n"},
        {"in.wrl", "dangling.wrl",
         "Error: cannot open '{folder}/dangling.wrl': it is a symbolic link, and no output is "
         "written through one.\n"},
        {"broken.wrl", "loop.wrl", ""},
        {"broken.wrl", "dangling.wrl", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " to " + c.output);
        const RunResult result = run({c.input, c.output});
        EXPECT_EQ(result.status, 1);
        std::string errors = c.errors;
        if (const std::size_t at = errors.find("{folder}"); at != std::string::npos)
            errors.replace(at, 8, folder_.string());
        EXPECT_NE(result.err.find(errors), std::string::npos) << result.err;
        EXPECT_EQ(entries(),
                  (std::vector<std::string>{"broken.wrl", "dangling.wrl", "in.wrl", "loop.wrl"}));
    }
}

// The output takes its file's place by a rename in the file's folder, so a
// folder that cannot be written refuses the run even when the file could be:
// the message names the folder, and the file stays as it was.
TEST_F(HostileInputTest, OutputInAFolderThatCannotBeWrittenNamesTheFolder) {
    RunSetting setting;
    if (geteuid() == 0) {
        const passwd* nobody = getpwnam("nobody");
        if (nobody == nullptr)
            GTEST_SKIP() << "root is not stopped by permissions, and there is no user 'nobody'";
        setting.user = e2e::User{nobody->pw_uid, nobody->pw_gid};
    }
    std::ofstream(folder_ / "in.wrl") << "#VRML V1.0 ascii\nSphere {}\n";
    fs::create_directory(folder_ / "shut");
    std::ofstream(folder_ / "shut" / "out.wrl") << "kept";
    using fs::perms;
    fs::permissions(folder_ / "shut" / "out.wrl", perms::owner_read | perms::owner_write |
                                                      perms::group_read | perms::group_write |
                                                      perms::others_read | perms::others_write);
    fs::permissions(folder_, perms::all & ~(perms::group_write | perms::others_write));
    // Given back at every end, so that the folder can be removed.
    struct WritableAgain {
        fs::path folder;
        ~WritableAgain() { fs::permissions(folder, fs::perms::owner_all); }
    } shut{folder_ / "shut"};
    fs::permissions(shut.folder, perms::owner_read | perms::owner_exec | perms::group_read |
                                     perms::group_exec | perms::others_read | perms::others_exec);

    const RunResult result = run({"in.wrl", "shut/out.wrl"}, setting);

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Error: cannot open '" + (folder_ / "shut" / "out.wrl").string() +
                              "': its folder '" + (folder_ / "shut").string() +
                              "' cannot be written (Permission denied).\n");
    EXPECT_EQ(readAll(folder_ / "shut" / "out.wrl"), "kept");
    EXPECT_EQ(entries(), (std::vector<std::string>{"in.wrl", "shut", "shut/out.wrl"}));
}

} // namespace
