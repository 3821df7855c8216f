// The brennock program itself: started from the command line, spoken to over
// loopback, ended by a signal.

#include "loopback_peer.h"
#include "program_launcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const auto readFile = readWholeFile;

class BrennockProgram : public ProgramLauncher {
  protected:
    BrennockProgram() : ProgramLauncher("brennock") {}

    std::filesystem::path writeConfig(const std::string& text) {
        const std::filesystem::path path = folder_ / "test.cnf";
        std::ofstream(path) << text;
        return path;
    }
};

// A configuration on a port that was free, with the log in the folder.
std::string configOnFreePort(const fs::path& folder, int* port) {
    *port = freeLoopbackPort();
    return "ServerPort " + std::to_string(*port) + "\nServerLogDir " + (folder / "log").string() +
           "\n";
}

// Waits until the file holds `text`, or the time is up.
bool fileShows(const fs::path& path, const std::string& text) {
    return eventually([&] { return readFile(path).find(text) != std::string::npos; }, 10s);
}

TEST_F(BrennockProgram, StartsAtLaunchServesAndEndsOnSigterm) {
    int port = 0;
    const fs::path config = writeConfig(configOnFreePort(folder_, &port));
    run({"-c", config.string(), "--start"});
    const fs::path logFile = folder_ / "log" / ("L" + std::to_string(port) + ".0");
    // Started without a terminal, it says where it listens and logs.
    ASSERT_TRUE(fileShows(folder_ / "stderr", "brennock: listening on port " +
                                                  std::to_string(port) + ", log in " +
                                                  logFile.string() + "\n"))
        << errors();
    ASSERT_TRUE(fileShows(logFile, "PORT " + std::to_string(port) + " MAXUSER 12\n"));

    LoopbackPeer peer(port);
    peer.send(std::string("hello\x01\x01", 7));
    EXPECT_EQ(bytesText(peer.receive(14)), std::string("hello\0\0\0\0\0\0\0\0\0", 14));

    ::kill(child_, SIGTERM);
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_TRUE(peer.closedByServer());
    const std::string log = readFile(logFile);
    EXPECT_NE(log.find("******* Revuza Start\n"), std::string::npos);
    EXPECT_NE(log.find("******* Revuza Down\n"), std::string::npos) << log;
}

// SIGHUP, as a log rotator sends it, reopens the log and nothing else.
TEST_F(BrennockProgram, HangUpReopensTheLog) {
    int port = 0;
    const fs::path config = writeConfig(configOnFreePort(folder_, &port));
    run({"-c", config.string(), "--start"});
    const fs::path logFile = folder_ / "log" / ("L" + std::to_string(port) + ".0");
    ASSERT_TRUE(fileShows(logFile, "PORT "));
    const fs::path moved = folder_ / "log" / "moved";
    fs::rename(logFile, moved);
    ::kill(child_, SIGHUP);
    ASSERT_TRUE(fileShows(logFile, "[M] log reopened\n")) << errors();
    LoopbackPeer peer(port);
    peer.send(std::string("hello\x01\x01", 7));
    EXPECT_EQ(peer.receive(14).size(), 14u);
    ::kill(child_, SIGTERM);
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_EQ(readFile(moved).find("Revuza Down"), std::string::npos);
    EXPECT_NE(readFile(logFile).find("******* Revuza Down\n"), std::string::npos);
}

// The console's "quit" ends the program, not only the serving.
TEST_F(BrennockProgram, ConsoleQuitEndsTheProgram) {
    int port = 0;
    const fs::path config = writeConfig(configOnFreePort(folder_, &port));
    run({"-c", config.string(), "--start"});
    ASSERT_TRUE(fileShows(folder_ / "stderr", "listening on port"));
    LoopbackPeer console(port);
    console.send("admin\n");
    ASSERT_EQ(bytesText(console.receive(7)), std::string("admin\n\0", 7));
    console.send("quit\n");
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_NE(readFile(folder_ / "log" / ("L" + std::to_string(port) + ".0"))
                  .find("******* Revuza Down\n"),
              std::string::npos);
}

// A byte-order mark before the first key, as some editors save a file, keeps
// the password: a bare "admin" is refused, the password opens the console.
TEST_F(BrennockProgram, AByteOrderMarkKeepsTheConsolePassword) {
    int port = 0;
    const fs::path config = writeConfig("\xEF\xBB\xBF"
                                        "AdminPasswd secret\n" +
                                        configOnFreePort(folder_, &port));
    run({"-c", config.string(), "--start"});
    ASSERT_TRUE(fileShows(folder_ / "stderr", "listening on port"));
    LoopbackPeer bare(port);
    bare.send(std::string("admin\0", 6));
    EXPECT_TRUE(bare.closedByServer());
    // From another address: a refused one waits a while before its next try.
    LoopbackPeer console(port, 0, "127.0.0.2");
    console.send(std::string("admin;secret\0", 13));
    EXPECT_EQ(bytesText(console.receive(7, 5000)), std::string("admin\n\0", 7));
    EXPECT_EQ(errors().find("Unknown key"), std::string::npos) << errors();
    ::kill(child_, SIGTERM);
    EXPECT_EQ(exitStatus(), 0);
}

struct RefusedCase {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> messages;
    const char* configuration = nullptr; // written to test.cnf when set
};

void PrintTo(const RefusedCase& c, std::ostream* out) {
    *out << c.name;
}

class RefusedLaunches : public BrennockProgram,
                        public ::testing::WithParamInterface<RefusedCase> {};

// What cannot be served ends with status 1 and says why.
TEST_P(RefusedLaunches, EndWithStatusOne) {
    if (GetParam().configuration)
        writeConfig(GetParam().configuration);
    run(GetParam().arguments);
    EXPECT_EQ(exitStatus(), 1);
    const std::string text = errors();
    for (const std::string& message : GetParam().messages)
        EXPECT_NE(text.find(message), std::string::npos) << text;
    EXPECT_EQ(text.find("listening on port"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedLaunches,
    ::testing::Values(
        RefusedCase{"ConfigFileMissing",
                    {"-c", "absent.cnf", "--start"},
                    {"The Configuration file ( absent.cnf )\nis not found."}},
        RefusedCase{"PortTooLarge",
                    {"-c", "test.cnf", "--start"},
                    {"[E] Error in config file : ServerPort\n",
                     "The Configuration file ( test.cnf ) cannot be used:\n"
                     "line 1: ServerPort must be 1 to 65535.\n"},
                    "ServerPort 71686\nServerLogDir log\n"},
        // Every connection would be reset.
        RefusedCase{"NoOpeningsPerAddress",
                    {"-c", "test.cnf", "--start"},
                    {"line 3: MaxOpeningsPerAddress must be 1 to 2147483647.\n"},
                    "ServerPort 5126\nServerLogDir log\nMaxOpeningsPerAddress 0\n"},
        // A log file for every line.
        RefusedCase{"LogBoundOfOneByte",
                    {"-c", "test.cnf", "--start"},
                    {"line 3: LogMaxBytes must be 0 (no bound) or 4096 to 2147483647.\n"},
                    "ServerPort 5126\nServerLogDir log\nLogMaxBytes 1\nLogStoreNum 1000000\n"},
        // A file that never ends is not read for ever.
        RefusedCase{"ConfigFileNeverEnds",
                    {"-c", "/dev/zero", "--start"},
                    {"The Configuration file ( /dev/zero )\nis larger than 1048576 bytes"}},
        RefusedCase{"ConfigFileIsAFolder",
                    {"-c", ".", "--start"},
                    {"The Configuration file ( . )\ncannot be read: Is a directory.\n"}},
        RefusedCase{"PortNegative",
                    {"-c", "test.cnf", "--start"},
                    {"[E] Error in config file : ServerPort\n"},
                    "ServerPort -5\nServerLogDir log\n"},
        // Port 0 would listen on a port of the system's choosing.
        RefusedCase{"PortZero",
                    {"-c", "test.cnf", "--start"},
                    {"[E] Error in config file : ServerPort\n"},
                    "ServerPort 0\nServerLogDir log\n"},
        // The log folder's parent is a file: the folder cannot be made.
        RefusedCase{"LogFolderCannotBeMade",
                    {"-c", "test.cnf", "--start"},
                    {"[E] cannot create dir 'test.cnf/log'.\n", "cannot be opened"},
                    "ServerPort 5126\nServerLogDir test.cnf/log\n"}),
    [](const auto& info) { return std::string(info.param.name); });

class MisusedLaunches : public BrennockProgram,
                        public ::testing::WithParamInterface<RefusedCase> {};

// A wrong command line ends with status 2 and the usage.
TEST_P(MisusedLaunches, ShowTheUsageAndEndWithStatusTwo) {
    run(GetParam().arguments);
    EXPECT_EQ(exitStatus(), 2);
    const std::string text = errors();
    for (const std::string& message : GetParam().messages)
        EXPECT_NE(text.find(message), std::string::npos) << text;
    EXPECT_NE(text.find("usage: brennock [-c config_file] [--start]"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MisusedLaunches,
    ::testing::Values(RefusedCase{"UnknownOption", {"--hlep"}, {"unknown option '--hlep'\n"}},
                      RefusedCase{"ConfigNameMissing", {"-c"}, {"[E] -c need config_file name\n"}},
                      RefusedCase{"TypoAfterTheConfig",
                                  {"-c", "brennock.cnf", "--strat"},
                                  {"unknown option '--strat'"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct AnsweredCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* printed;
};

void PrintTo(const AnsweredCase& c, std::ostream* out) {
    *out << c.name;
}

class AnsweredLaunches : public BrennockProgram,
                         public ::testing::WithParamInterface<AnsweredCase> {};

// Help and version go to standard output and end with status 0.
TEST_P(AnsweredLaunches, PrintOnStandardOutputAndEndWithZero) {
    run(GetParam().arguments);
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_NE(output().find(GetParam().printed), std::string::npos) << output();
    EXPECT_EQ(errors(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnsweredLaunches,
    ::testing::Values(AnsweredCase{"Help", {"--help"}, "usage: brennock [-c config_file]"},
                      AnsweredCase{"ShortHelp", {"-h"}, "usage: brennock [-c config_file]"},
                      AnsweredCase{"HelpAfterOptions", {"-c", "x.cnf", "-h"}, "usage: brennock"},
                      AnsweredCase{"Version", {"--version"}, "brennock 1.0 (0.4.11)\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Out of descriptors, accepting fails at once for as long as connections
// wait: the server waits a moment between tries instead of spinning.
TEST_F(BrennockProgram, OutOfDescriptorsItIdlesUntilOneIsFree) {
#if defined(KR_ADDRESS_SANITIZER)
    GTEST_SKIP() << "the sanitizers' own checks need descriptors (a pipe to probe memory), "
                    "so out of them they stop the program with a false report";
#endif
    int port = 0;
    const fs::path config = writeConfig(configOnFreePort(folder_, &port));
    descriptorLimit_ = 16;
    run({"-c", config.string(), "--start"});
    const fs::path logFile = folder_ / "log" / ("L" + std::to_string(port) + ".0");
    ASSERT_TRUE(fileShows(logFile, "******* Revuza Start\n")) << errors();
    expectIdleWhileOutOfDescriptors(port, logFile, "[W] accept : Too many open files\n", 20);
}

} // namespace
