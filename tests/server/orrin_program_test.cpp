// The orrin program itself: started from the command line, spoken to over
// loopback, ended by a signal.

#include "codec.h"
#include "eventually.h"
#include "loopback_peer.h"
#include "program_launcher.h"
#include "round_trip.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class OrrinProgram : public ProgramLauncher {
  protected:
    OrrinProgram() : ProgramLauncher("orrin") {}
};

TEST_F(OrrinProgram, HelpAndVersionPrintOnStandardOutputAndEndWithZero) {
    for (const char* option : {"-h", "--help"}) {
        run({option});
        EXPECT_EQ(exitStatus(), 0) << option;
        EXPECT_TRUE(output().starts_with("Usage : orrin -bg -p $port -maxuser $user")) << output();
        EXPECT_EQ(errors(), "");
    }
    run({"--version"});
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_EQ(output(), "orrin 1.0 (earlier build of brennock)\n");
}

// Without --start nothing but its input could ever matter: orrin ends with
// it, as the later build's control panel does.
TEST_F(OrrinProgram, EndsWhenItsInputEndsBeforeItServes) {
    run({}, true);
    // A line it has taken from its input shows it runs and reads it.
    ASSERT_EQ(::write(input_, "\n", 1), 1);
    EXPECT_TRUE(eventually([this] {
        int held = 0;
        return ::ioctl(input_, FIONREAD, &held) == 0 && held == 0;
    }));
    EXPECT_EQ(::waitpid(child_, nullptr, WNOHANG), 0) << "ended while its input was open";
    endInput();
    EXPECT_EQ(exitStatus(), 0);
}

// A port that cannot be had ends the program with status 2 and the reason,
// with or without --start and -bg: it never serves on another port.
TEST_F(OrrinProgram, APortItCannotUseEndsItWithStatusTwo) {
    const std::vector<std::vector<std::string>> launches = {
        {"-p", "abc", "--start"}, {"-p", "-5", "--start"}, {"-bg", "-p", "70000"}, {"-p"}};
    for (const std::vector<std::string>& arguments : launches) {
        SCOPED_TRACE(arguments.front() + " " + arguments[1 % arguments.size()]);
        run(arguments);
        EXPECT_EQ(exitStatus(), 2);
        const std::string text = errors();
        EXPECT_NE(text.find("a port is 0 (any free port) to 65535.\nUsage : orrin"),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.find("listening"), std::string::npos) << text;
    }
}

TEST_F(OrrinProgram, ServesBrowsersOnItsPortAndEndsOnASignal) {
    const int port = freeLoopbackPort();
    run({"-p", std::to_string(port), "--start"});
    std::unique_ptr<LoopbackPeer> peer;
    ASSERT_TRUE(eventually(
        [&] {
            peer = std::make_unique<LoopbackPeer>(port);
            return peer->connected();
        },
        10s));
    peer->send(std::string("hello\x01\x02", 7));
    EXPECT_EQ(bytesText(peer->receive(OpeningReplySize)), helloReply(0));
    LoopbackPeer admin(port);
    admin.send("admin\n");
    EXPECT_TRUE(admin.closedByServer());
    ::kill(child_, SIGTERM);
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_NE(errors().find("orrin: listening on port " + std::to_string(port) + "\n"),
              std::string::npos)
        << errors();
    EXPECT_NE(errors().find("CI:<- hello 1 2\n"), std::string::npos) << errors();
    EXPECT_TRUE(fs::is_directory(folder_ / "log"));
}

// Out of descriptors, accepting fails at once for as long as connections
// wait: the server waits a moment between tries instead of spinning.
TEST_F(OrrinProgram, OutOfDescriptorsItIdlesUntilOneIsFree) {
#if defined(KR_ADDRESS_SANITIZER)
    GTEST_SKIP() << "the sanitizers' own checks need descriptors (a pipe to probe memory), "
                    "so out of them they stop the program with a false report";
#endif
    const int port = freeLoopbackPort();
    descriptorLimit_ = 16;
    run({"-p", std::to_string(port), "--start"});
    ASSERT_TRUE(eventually(
        [&] { return errors().find("orrin: listening on port") != std::string::npos; }, 10s))
        << errors();
    expectIdleWhileOutOfDescriptors(port, folder_ / "stderr", "accept: Too many open files\n", 16);
}

} // namespace
