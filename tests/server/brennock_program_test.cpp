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

TEST_F(BrennockProgram, StartsAtLaunchServesAndEndsOnSigterm) {
    const fs::path config =
        writeConfig("ServerPort 0\nServerLogDir " + (folder_ / "log").string() + "\n");
    run({"-c", config.string(), "--start"});
    const std::regex portLine("PORT (\\d+) MAXUSER 12\n");
    std::smatch match;
    std::string log;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!std::regex_search(log = readFile(folder_ / "log" / "L0.0"), match, portLine) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    ASSERT_FALSE(match.empty()) << "no PORT line in the log: " << log << errors();
    const std::string portText = match[1];

    LoopbackPeer peer(std::stoi(portText));
    peer.send(std::string("hello\x01\x01", 7));
    EXPECT_EQ(bytesText(peer.receive(14)), std::string("hello\0\0\0\0\0\0\0\0\0", 14));

    ::kill(child_, SIGTERM);
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_TRUE(peer.closedByServer());
    log = readFile(folder_ / "log" / "L0.0");
    EXPECT_NE(log.find("******* Revuza Start\n"), std::string::npos);
    EXPECT_NE(log.find("******* Revuza Down\n"), std::string::npos) << log;
}

struct RefusedCase {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> messages;
};

void PrintTo(const RefusedCase& c, std::ostream* out) {
    *out << c.name;
}

class RefusedLaunches : public BrennockProgram,
                        public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedLaunches, EndWithStatusOne) {
    run(GetParam().arguments);
    EXPECT_EQ(exitStatus(), 1);
    const std::string text = errors();
    for (const std::string& message : GetParam().messages)
        EXPECT_NE(text.find(message), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedLaunches,
    ::testing::Values(RefusedCase{"ConfigNameMissing",
                                  {"-c"},
                                  {"[E] -c need config_file name\n", "*** Revuza aborted ***\n"}},
                      RefusedCase{"ConfigFileMissing",
                                  {"-c", "absent.cnf", "--start"},
                                  {"The Configuration file ( absent.cnf )\nis not found."}}),
    [](const auto& info) { return std::string(info.param.name); });

class MisusedLaunches : public BrennockProgram,
                        public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(MisusedLaunches, ShowTheUsageAndEndWithStatusTwo) {
    run(GetParam().arguments);
    EXPECT_EQ(exitStatus(), 2);
    const std::string text = errors();
    for (const std::string& message : GetParam().messages)
        EXPECT_NE(text.find(message), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MisusedLaunches,
    ::testing::Values(RefusedCase{"Help",
                                  {"--help"},
                                  {"brennock: unknown option '--help'\n",
                                   "usage: brennock [-c config_file] [--start]\n"}},
                      RefusedCase{"TypoAfterTheConfig",
                                  {"-c", "brennock.cnf", "--strat"},
                                  {"unknown option '--strat'", "usage: brennock"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
