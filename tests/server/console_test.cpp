// The administrator console over loopback: a scripted console speaking the
// text protocol to the server in this process.

#include "codec.h"
#include "config.h"
#include "console.h"
#include "control_panel.h"
#include "frame.h"
#include "in_process_server.h"
#include "loopback_peer.h"
#include "output.h"
#include "round_trip.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string Prompt = "krs> ";

const std::string Help = " d $uaid $uaid - Distance   \n"
                         " exit      - exit admin     \n"
                         " p [$uaid] - UA info        \n"
                         " q  $uaid  - quit client    \n"
                         " quit      - server quit    \n"
                         " w - rotate log             \n"
                         " v - version info           \n";

class Console : public InProcessServerTest {
  protected:
    void SetUp() override {
        startServer("brennock_console_");
        if (HasFatalFailure())
            return;
        console_ = std::make_unique<LoopbackPeer>(port_);
        console_->send("admin\n");
        ASSERT_EQ(bytesText(console_->receive(7)), std::string("admin\n\0", 7));
    }

    void TearDown() override {
        console_.reset();
        {
            std::lock_guard lock(tablesMutex());
            setExtraCommands(false);
            setDebugOutput(false);
        }
        stopServer();
    }

    // Everything the console receives until `prompts` prompts have arrived,
    // or the time is up.
    std::string command(std::string_view line, int prompts = 1) {
        console_->send(line);
        std::string text;
        eventually([&] {
            std::vector<std::uint8_t> byte;
            while (countPrompts(text) < prompts && !(byte = console_->receive(1, 0)).empty())
                text += bytesText(byte);
            return countPrompts(text) >= prompts;
        });
        return text;
    }

    static int countPrompts(const std::string& text) {
        int count = 0;
        for (std::size_t at = text.find(Prompt); at != std::string::npos;
             at = text.find(Prompt, at + 1))
            ++count;
        return count;
    }

    std::unique_ptr<LoopbackPeer> console_;
};

struct CommandCase {
    const char* name;
    std::string line;
    std::string reply;
};

void PrintTo(const CommandCase& c, std::ostream* out) {
    *out << c.name;
}

class ConsoleCommands : public Console, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(ConsoleCommands, AnswerWithTheirTextAndThePrompt) {
    EXPECT_EQ(command(GetParam().line), GetParam().reply + Prompt);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleCommands,
    ::testing::Values(CommandCase{"Help", "?\n", Help}, CommandCase{"Unknown", "hello there\n", ""},
                      CommandCase{"Empty", "\n", ""},
                      CommandCase{"OtherDWord", "dance\n", "d $ua1 $ua2\n"},
                      CommandCase{"DistanceWithOneNumber", "d 3\n", "d $ua1 $ua2\n"},
                      CommandCase{"DistanceOutOfRange", "d 3 12\n", ""},
                      CommandCase{"UserAgentOutOfRange", "p 12\n", ""},
                      // The extra commands are off until "debugcom on".
                      CommandCase{"ExtraCommandOff", "u\n", ""},
                      CommandCase{"ExitMustBeTheWholeLine", "exits\n", ""},
                      // telnet ends its lines with CR LF.
                      CommandCase{"HelpAsTelnetSendsIt", "?\r\n", Help},
                      CommandCase{"DistanceAsTelnetSendsIt", "dance\r\n", "d $ua1 $ua2\n"},
                      // Only the one CR before the newline is the line's end.
                      CommandCase{"ExitWithTwoCarriageReturns", "exit\r\r\n", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Console, VersionShowsTheSettingsButNotThePassword) {
    const std::string reply = command("v\n");
    EXPECT_NE(reply.find("Date : "), std::string::npos) << reply;
    EXPECT_NE(reply.find("AdminPasswd    (not set)\n"), std::string::npos) << reply;
    EXPECT_EQ(reply.find(serverSettings.AdminPasswd), std::string::npos) << reply;
    EXPECT_TRUE(reply.ends_with(Prompt));
}

TEST_F(Console, ExtraCommandsAddHelpLinesAndStatistics) {
    EXPECT_EQ(command("debugcom on\n"), Prompt);
    const std::string help = command("?\n");
    EXPECT_TRUE(help.starts_with(Help));
    EXPECT_NE(help.find(" m - Timer info             \n"), std::string::npos) << help;

    // Asked before any trace was switched on, the rates divide by no zero.
    const std::string speed = command("z\n");
    EXPECT_TRUE(speed.starts_with("** All SocketInfo   [")) << speed;
    EXPECT_NE(speed.find("Clnt(b/s)(R)  "), std::string::npos) << speed;
    EXPECT_EQ(command("z 5\n").substr(0, 19), "** Each SocketInfo ");

    EXPECT_EQ(command("u\n"), "<********** Now Client INFOMAEION **********>\n"
                              " Now No User \n"
                              "\n"
                              "<********** Connect History **********>\n"
                              " No History \n" +
                                  Prompt);
    EXPECT_EQ(command("t\n"), Prompt);
    EXPECT_EQ(command("t\n"), "Trace Release.\n" + Prompt);
    // The statistics route also writes the log, without a time stamp.
    std::lock_guard lock(tablesMutex());
    flush_log();
    EXPECT_NE(log().find("\nTrace Release.\n"), std::string::npos) << log();
}

TEST_F(Console, SeveralLinesOfOneReadRunInTurn) {
    EXPECT_EQ(command("u\ndebugcom on\nu\n", 3),
              Prompt + Prompt +
                  "<********** Now Client INFOMAEION **********>\n Now No User \n\n"
                  "<********** Connect History **********>\n No History \n" +
                  Prompt);
}

TEST_F(Console, ALineSplitOverReadsIsJoined) {
    console_->send("?");
    ASSERT_TRUE(serverHasReadEverything());
    EXPECT_EQ(command("\n"), Help + Prompt);
}

TEST_F(Console, ALineTooLongForTheBufferIsDroppedAndTheNextRuns) {
    EXPECT_EQ(command(std::string(79, 'x') + "\n"), Prompt); // just fits
    console_->send(std::string(200, '?'));
    ASSERT_TRUE(serverHasReadEverything());
    EXPECT_EQ(command("?\n?\n"),
              "[W] admin command longer than 79 bytes dropped\n" + Help + Prompt);
}

TEST_F(Console, DebugOnIsKnownByItsFirstEightCharacters) {
    EXPECT_EQ(command("debug onwards\n"), "Debug ON\n" + Prompt);
    std::lock_guard lock(tablesMutex());
    EXPECT_TRUE(debugOutputIsOn());
}

TEST_F(Console, ExitClosesTheConsole) {
    console_->send("exit\n");
    EXPECT_TRUE(console_->closedByServer());
    std::lock_guard lock(tablesMutex());
    EXPECT_EQ(serverSettings.UIsock, 0);
}

// As telnet and nc -C send it: the carriage return before the newline.
TEST_F(Console, ExitEndedByCarriageReturnAndNewlineClosesTheConsole) {
    console_->send("exit\r\n");
    EXPECT_TRUE(console_->closedByServer());
    std::lock_guard lock(tablesMutex());
    EXPECT_EQ(serverSettings.UIsock, 0);
}

// A server that stopped listening but kept running would serve nobody: the
// console's "quit" ends the program.
TEST_F(Console, QuitEndsTheProgram) {
    console_->send("quit\n");
    EXPECT_TRUE(console_->closedByServer());
    EXPECT_TRUE(eventually([this] { return serverEnded_.load(); }));
    EXPECT_EQ(exitStatus_, 0);
    EXPECT_EQ(listeningPort(), 0);
    EXPECT_NE(log().find("******* Revuza Down\n"), std::string::npos) << log();
}

// "quit" with a number forces that user out instead, and the server stays.
TEST_F(Console, QuitWithANumberForcesThatUserOut) {
    LoopbackPeer browser(port_);
    browser.send(std::string("hello\x01\x01", 7));
    ASSERT_EQ(browser.receive(14).size(), 14u);
    Packet find;
    writeFind(find, 0, 0, "ann", "person.wrl");
    browser.send(std::string(find.bytes.begin(), find.bytes.begin() + find.length));
    const std::vector<std::uint8_t> first = receivePacket(browser);
    ASSERT_EQ(packetLength(first), int(first.size())) << "the first answer came whole";
    EXPECT_TRUE(command("quit 5\n")
                    .ends_with("NewUser ua 0 con 1 'ann' 'person.wrl' 127.0.0.1\n" +
                               Prompt)); // nobody in slot 5
    EXPECT_TRUE(answersRoundTrip(browser, 0));
    command("quit 0\n");
    EXPECT_TRUE(browser.closedByServer());
    EXPECT_NE(listeningPort(), 0);
}

struct ShownNameCase {
    const char* name;
    std::string userName;
    std::string onConsole; // in the user list, the user information and the panel
    std::string inLog;     // in the quoted field of the log line
};

void PrintTo(const ShownNameCase& c, std::ostream* out) {
    *out << c.name;
}

class ShownNames : public Console, public ::testing::WithParamInterface<ShownNameCase> {};

// Only the log splits its lines at quotes: the console and the control panel
// show a quote in a name as it is, and escape what could act on a terminal
// there as in the log.
TEST_P(ShownNames, AreEscapedForTheLogAndShownAsTheyAreElsewhere) {
    const ShownNameCase& c = GetParam();
    LoopbackPeer browser(port_);
    browser.send(std::string("hello\x01\x01", 7));
    ASSERT_EQ(browser.receive(14).size(), 14u);
    Packet find;
    writeFind(find, 0, 0, c.userName, "person.wrl");
    browser.send(std::string(find.bytes.begin(), find.bytes.begin() + find.length));
    ASSERT_TRUE(answersRoundTrip(browser, 0));
    ASSERT_TRUE(logShows("'" + c.inLog + "' 'person.wrl' 127.0.0.1\n"));
    command("\n"); // the NewUser line the console was sent, a log line

    char listed[64];
    std::snprintf(listed, sizeof listed, " %3d %10s\n", 0, c.onConsole.c_str());
    const std::string list = command("p\n");
    EXPECT_NE(list.find(listed), std::string::npos) << list;
    const std::string information = command("p 0\n");
    EXPECT_NE(information.find("name '" + c.onConsole + "', startid "), std::string::npos)
        << information;
    const std::vector<std::string> panel = statusViewLines();
    ASSERT_EQ(panel.size(), 2u);
    EXPECT_TRUE(panel[1].starts_with(c.onConsole + ' ')) << panel[1];
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShownNames,
    ::testing::Values(ShownNameCase{"Quote", "O'Brien", "O'Brien", "O\\x27Brien"},
                      ShownNameCase{"TerminalControl", "eve\n\x1b[2J", "eve\\x0a\\x1b[2J",
                                    "eve\\x0a\\x1b[2J"},
                      ShownNameCase{"Backslash", "a\\x27b", "a\\x5cx27b", "a\\x5cx27b"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
