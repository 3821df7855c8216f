// The control panel on the terminal: commands typed as lines, questions
// answered by the next line, and the Status View printed as text.

#include "codec.h"
#include "config.h"
#include "control_panel.h"
#include "eventually.h"
#include "frame.h"
#include "loopback_peer.h"
#include "platform/terminal_panel.h"
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string readWholeLog(const fs::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The terminal of a test: lines written into a pipe, output into a file.
class PanelTerminal : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = temp_.emplace("brennock_panel_").path();
        output_ = std::fopen((folder_ / "terminal").c_str(), "w");
        ASSERT_NE(output_, nullptr);
        win::setTerminalOutput(output_);
        ASSERT_EQ(::pipe(input_), 0);
        win::setTerminalInput(input_[0]);
    }

    void TearDown() override {
        closeInput();
        if (server_.joinable()) {
            win::PostMessageA(serverMainWindow(), win::WM_CLOSE, 0, 0);
            server_.join();
        }
        win::setTerminalInput(0);
        win::setTerminalOutput(nullptr);
        std::fclose(output_);
        ::close(input_[0]);
        serverSettings = ServerSettings{};
        temp_.reset();
    }

    void type(const std::string& lines) {
        ASSERT_EQ(::write(input_[1], lines.data(), lines.size()), ssize_t(lines.size()));
    }

    void closeInput() {
        if (input_[1] >= 0)
            ::close(input_[1]);
        input_[1] = -1;
    }

    std::string terminal() const {
        std::ifstream file(folder_ / "terminal");
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // Waits until the terminal shows `text` at or after offset `from`.
    bool terminalShows(const std::string& text, std::size_t from = 0) const {
        return eventually([&] { return terminal().find(text, from) != std::string::npos; });
    }

    // Waits until the panel has handled every line typed so far and whatever
    // those lines posted to the program: a line's answer shows only after what
    // was queued before the line, so the second "about" is answered after
    // anything the first round found queued.
    bool panelSettled() {
        for (int round = 0; round < 2; ++round) {
            const std::size_t from = terminal().size();
            type("about\n");
            if (!terminalShows("About Lumora Revuza for PC:", from))
                return false;
        }
        return true;
    }

    // The terminal's reader has posted the end of the input to the program.
    static bool inputEndReachedTheProgram() { return eventually(win::terminalInputEnded); }

    static void joinAs(const LoopbackPeer& browser, const char* name) {
        Packet find;
        writeFind(find, 0, 0, name, std::string(name) + ".wrl");
        browser.send(std::string_view(reinterpret_cast<const char*>(find.bytes.data()),
                                      std::size_t(find.length)));
    }

    // Runs the program; the server listens on a port that was free.
    void launch(bool startAtLaunch) {
        const fs::path config = folder_ / "test.cnf";
        port_ = freeLoopbackPort();
        std::ofstream(config) << "ServerPort " << port_ << "\nServerLogDir "
                              << (folder_ / "log").string() << "\n";
        configPath_ = config.string();
        server_ = std::thread([this, startAtLaunch] {
            std::string program = "brennock";
            std::string option = "-c";
            std::string start = "--start";
            char* argv[] = {program.data(), option.data(), configPath_.data(), start.data(),
                            nullptr};
            brennockMain(startAtLaunch ? 4 : 3, argv);
        });
    }

    static bool listening(bool wanted) {
        return eventually([wanted] { return (listeningPort() != 0) == wanted; });
    }

    bool ended() {
        if (!eventually([] { return !win::IsWindow(serverMainWindow()); }))
            return false;
        server_.join();
        return true;
    }

    std::optional<TempFolder> temp_;
    fs::path folder_;
    std::FILE* output_ = nullptr;
    int input_[2] = {-1, -1};
    std::string configPath_;
    int port_ = 0;
    std::thread server_;
};

TEST_F(PanelTerminal, StartsAndStopsTheServerAndShowsTheUsers) {
    launch(false);
    type("status\n");
    ASSERT_TRUE(terminalShows("Not Running    Port :: 5126 \nNo User\n"));
    EXPECT_EQ(listeningPort(), 0) << "nothing happens before Start";
    type("start\n");
    ASSERT_TRUE(terminalShows("Revuza Start: Is that OK with port " + std::to_string(port_) +
                              " ?  [ok/cancel]\n"));
    type("ok\n");
    ASSERT_TRUE(listening(true));
    ASSERT_TRUE(terminalShows("Running        Port :: " + std::to_string(port_) + " \nNo User\n"));

    LoopbackPeer browser(listeningPort());
    browser.send(std::string("hello\x01\x01", 7));
    EXPECT_EQ(browser.receive(14).size(), 14u);
    joinAs(browser, "zoe");
    EXPECT_TRUE(terminalShows("\nzoe             "));

    type("users\n");
    EXPECT_TRUE(terminalShows("total : 1, newest : 0 ,master : 0\n   0        zoe\n"));
    type("stop\ncancel\n");
    ASSERT_TRUE(terminalShows("Are you sure to STOP Revuza? [ok/cancel]\n"));
    type("status\nstatus\n"); // the Status View closes and opens again
    EXPECT_TRUE(listening(true)) << "Cancel keeps the server running";
    type("stop\nok\n");
    EXPECT_TRUE(listening(false));
    EXPECT_TRUE(browser.closedByServer());
    type("exit\n");
    EXPECT_TRUE(ended());
}

TEST_F(PanelTerminal, ExitWhileRunningAsksFirst) {
    launch(true);
    ASSERT_TRUE(listening(true));
    type("exit\n");
    ASSERT_TRUE(terminalShows("Are you sure to STOP Revuza? [ok/cancel]\n"));
    type("no\n");
    ASSERT_TRUE(panelSettled());
    EXPECT_TRUE(win::IsWindow(serverMainWindow()));
    type("exit\nok\n");
    EXPECT_TRUE(ended());
}

TEST_F(PanelTerminal, TheEndOfTheInputLeavesAStartedServerRunning) {
    launch(true);
    ASSERT_TRUE(listening(true));
    type("status\n");
    ASSERT_TRUE(terminalShows("Running        Port :: " + std::to_string(port_) + " \nNo User\n"));
    closeInput();
    ASSERT_TRUE(inputEndReachedTheProgram());
    // Each change of the users repaints the open Status View, a message
    // queued after whatever the end of the input made the program post.
    auto browser = std::make_unique<LoopbackPeer>(listeningPort());
    browser->send(std::string("hello\x01\x01", 7));
    EXPECT_EQ(browser->receive(14).size(), 14u);
    std::size_t from = terminal().size();
    joinAs(*browser, "zoe");
    ASSERT_TRUE(terminalShows("\nzoe             ", from));
    from = terminal().size();
    browser.reset();
    ASSERT_TRUE(terminalShows("No User\n", from));
    EXPECT_TRUE(win::IsWindow(serverMainWindow()));
}

// The console's "quit" under the panel stops the server and leaves the
// program to the panel, which can start it again.
TEST_F(PanelTerminal, ConsoleQuitStopsTheServerAndThePanelStartsItAgain) {
    launch(false);
    type("start\nok\n");
    ASSERT_TRUE(listening(true));
    LoopbackPeer console(port_);
    console.send("admin\n");
    ASSERT_EQ(bytesText(console.receive(7)), std::string("admin\n\0", 7));
    console.send("quit\n");
    EXPECT_TRUE(console.closedByServer());
    ASSERT_TRUE(listening(false));
    ASSERT_TRUE(terminalShows(
        "Revuza was shut down by the console's quit: type start to start it again.\n"));
    ASSERT_TRUE(panelSettled());
    EXPECT_TRUE(win::IsWindow(serverMainWindow()));
    const fs::path log = folder_ / "log" / std::string("L").append(std::to_string(port_)).append(".0");
    EXPECT_NE(readWholeLog(log).find("******* Revuza Down\n"), std::string::npos);
    type("start\nok\n");
    ASSERT_TRUE(listening(true));
    LoopbackPeer browser(port_);
    browser.send(std::string("hello\x01\x01", 7));
    EXPECT_EQ(browser.receive(14).size(), 14u);
    type("exit\nok\n");
    EXPECT_TRUE(ended());
}

// With the panel's input ended nothing could start the server again: the
// console's "quit" ends the program, as it does after --start.
TEST_F(PanelTerminal, ConsoleQuitAfterThePanelsInputEndedEndsTheProgram) {
    launch(false);
    type("start\nok\n");
    ASSERT_TRUE(listening(true));
    closeInput();
    ASSERT_TRUE(inputEndReachedTheProgram());
    ASSERT_TRUE(win::IsWindow(serverMainWindow()));
    LoopbackPeer console(port_);
    console.send("admin\n");
    ASSERT_EQ(bytesText(console.receive(7)), std::string("admin\n\0", 7));
    console.send("quit\n");
    EXPECT_TRUE(ended());
}

struct PanelLineCase {
    const char* name;
    std::vector<std::string> lines;
    const char* shown; // a line the terminal must show, or ""
    int port;          // the port Start would take afterwards
};

void PrintTo(const PanelLineCase& c, std::ostream* out) {
    *out << c.name;
}

class PanelLines : public PanelTerminal, public ::testing::WithParamInterface<PanelLineCase> {};

TEST_P(PanelLines, AreAnswered) {
    const PanelLineCase& c = GetParam();
    serverSettings.ServerPort = 5126;
    runPanelLine("port config");
    for (const std::string& line : c.lines)
        runPanelLine(line);
    std::fflush(output_);
    if (*c.shown) {
        EXPECT_NE(terminal().find(c.shown), std::string::npos) << terminal();
    }
    EXPECT_EQ(controlPanelPort(), c.port);
}

INSTANTIATE_TEST_SUITE_P(
    Panel, PanelLines,
    ::testing::Values(
        PanelLineCase{
            "PortBelowRange", {"port 4999"}, "Port : Please use greater than 5000.\n", 5126},
        PanelLineCase{
            "PortAboveRange", {"port 10000"}, "Port : Please use greater than 5000.\n", 5126},
        PanelLineCase{
            "PortNotANumber", {"port 50x0"}, "Port : Please use greater than 5000.\n", 5126},
        PanelLineCase{"LowestPort", {"port 5000"}, "", 5000},
        PanelLineCase{"BackToTheConfiguration", {"port 6000", "port config"}, "", 5126},
        PanelLineCase{"DialogPortShown", {"port 6000", "port"}, "Port: Use this Port 6000", 6000},
        PanelLineCase{"InspectionWhileStopped", {"users"}, "users: Revuza is not running.\n", 5126},
        PanelLineCase{"UnknownCommand", {"launch"}, "Unknown command 'launch'", 5126},
        PanelLineCase{
            "ConfigName", {"config my server.cnf", "config"}, "Config: my server.cnf\n", 5126}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

TEST_F(PanelTerminal, WithoutStartSaysItIsReadyAndEndsWithItsInput) {
    launch(false);
    ASSERT_TRUE(terminalShows("Revuza is ready and not running: type start to start it, help "
                              "for every command.\n"));
    closeInput();
    EXPECT_TRUE(ended()) << "nothing could start the server any more";
}
