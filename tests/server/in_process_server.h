// Fixtures that run a whole server program, brennock or orrin, in this
// process, on a port the system chooses; every wait is bounded.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <poll.h>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "connection.h"
#include "eventually.h"
#include "frame.h"
#include "loopback_peer.h"
#include "orrin/frame.h"
#include "output.h"
#include "platform/messages.h"
#include "ring.h"
#include "temp_folder.h"

// What the fixture needs of each server program.
struct BrennockProgram {
    static int run(int argc, char** argv) { return brennockMain(argc, argv); }
    static int port() { return listeningPort(); }
    static win::HWND mainWindow() { return serverMainWindow(); }
    static constexpr win::UINT_PTR OpeningTimer = OpeningTimerId;

    static void settleOpenings() {
        std::lock_guard lock(tablesMutex());
        if (server().connectionTable)
            ::settleOpenings();
    }

    // Nothing waits unread on any of the server's sockets, and no connection
    // waits to be accepted.
    static bool nothingUnread() {
        std::lock_guard lock(tablesMutex());
        if (connectionWaits(server().listeningSocket))
            return false;
        for (int con = 0; server().connectionTable && con < MaxConnections; ++con)
            if (bytesWait(server().connectionTable->socketOf(con)))
                return false;
        return true;
    }

    // ...and no packet of an earlier read waits, and every queue has left.
    static bool nothingLeftToDo() {
        if (!nothingUnread())
            return false;
        std::lock_guard lock(tablesMutex());
        for (int con = 0; server().connectionTable && con < MaxConnections; ++con) {
            if (server().connectionTable->socketOf(con) == win::INVALID_SOCKET)
                continue;
            if (bytesWait(server().connectionTable->socketOf(con)) ||
                server().connectionTable->pending(con) || !msgQIsEmpty(con) ||
                server().connectionTable->record(con)->writeArming == WriteWanted)
                return false;
        }
        return true;
    }

    static bool connectionWaits(win::SOCKET listener) {
        pollfd probe{listener, POLLIN, 0};
        return listener != win::INVALID_SOCKET && ::poll(&probe, 1, 0) > 0;
    }
    static bool bytesWait(win::SOCKET s) {
        win::u_long waiting = 0;
        return s != win::INVALID_SOCKET && win::ioctlsocket(s, FIONREAD, &waiting) == 0 &&
               waiting > 0;
    }
};

struct OrrinProgram {
    static int run(int argc, char** argv) { return orrin::orrinMain(argc, argv); }
    static int port() { return orrin::listeningPort(); }
    static win::HWND mainWindow() { return orrin::serverMainWindow(); }
    static constexpr win::UINT_PTR OpeningTimer = orrin::OpeningTimerId;

    static void settleOpenings() {
        std::lock_guard lock(orrin::tablesMutex());
        if (orrin::server().connectionTable)
            orrin::settleOpeningsAndRegister();
    }

    static bool nothingUnread() {
        std::lock_guard lock(orrin::tablesMutex());
        if (BrennockProgram::connectionWaits(orrin::server().listeningSocket))
            return false;
        for (const orrin::ConnectionSlot& slot : orrin::server().connections)
            if (BrennockProgram::bytesWait(slot.socket))
                return false;
        return true;
    }

    static bool nothingLeftToDo() {
        if (!nothingUnread())
            return false;
        std::lock_guard lock(orrin::tablesMutex());
        for (const orrin::ConnectionSlot& slot : orrin::server().connections) {
            if (slot.socket == win::INVALID_SOCKET)
                continue;
            const bool queued = slot.primary >= 0 && slot.primary < orrin::UserSlots &&
                                orrin::server().sendQueues[std::size_t(slot.primary)].count > 0;
            if (BrennockProgram::bytesWait(slot.socket) || slot.Pending != 0 || queued ||
                slot.writeArming == orrin::WriteWanted)
                return false;
        }
        return true;
    }
};

// Runs a server program in this process, on a thread of its own, with the
// barriers and the timer clock its tests share.
template <typename Program> class InProcessServer : public ::testing::Test {
  public:
    // Waits until the server has taken every byte its peers sent: nothing
    // waits unread on any of its sockets. The worker reads and handles under
    // the tables' lock, so once this holds what was read has been handled.
    static bool serverHasReadEverything() {
        const bool read = eventually(Program::nothingUnread);
        EXPECT_TRUE(read) << "the server did not read everything in time";
        return read;
    }

    // Waits until the server has also handled every packet it read and sent
    // all it queued: whatever it was going to answer or close has reached the
    // peers, so a check that nothing came can look without waiting. A server
    // that does not settle in time fails the test.
    static bool serverHasAnsweredEverything() {
        const bool settled = eventually(Program::nothingLeftToDo);
        EXPECT_TRUE(settled) << "the server did not answer everything in time";
        return settled;
    }

    // Has the server do now what its opening timer's next tick would do: look
    // at its openings, write the lines it only counted so far, and send what
    // it queued outside a read. Waiting for the tick costs up to a fifth of a
    // second of real time.
    static void tickOpeningTimerNow() {
        win::PostMessageA(Program::mainWindow(), win::WM_TIMER, Program::OpeningTimer, 0);
    }

    // Lets `time` pass on the clock of the server's opening timers, and has
    // the server settle its openings by that clock before this returns (and
    // do the rest of a tick soon after).
    static void letTimerTimePass(std::chrono::steady_clock::duration time) {
        TestTimerClock::pass(time);
        Program::settleOpenings();
        tickOpeningTimerNow();
    }

  protected:
    // Runs the program with these words as its command line and waits until
    // it listens; false when it ended or did not listen in time.
    bool runProgram(std::vector<std::string> words) {
        words_ = std::move(words);
        port_ = 0;
        serverEnded_ = false;
        server_ = std::thread([this] {
            std::vector<char*> argv;
            for (std::string& word : words_)
                argv.push_back(word.data());
            argv.push_back(nullptr);
            exitStatus_ = Program::run(int(words_.size()), argv.data());
            serverEnded_ = true;
        });
        eventually([this] { return (port_ = Program::port()) != 0 || serverEnded_; });
        if (port_ == 0 && serverEnded_)
            server_.join();
        return port_ != 0;
    }

    // Ends the program the way its Exit does. A server clock the test
    // stopped runs again, also after a failed assertion cut the test short.
    void stopProgram() {
        setServerClock(nullptr);
        if (!server_.joinable())
            return;
        win::PostMessageA(Program::mainWindow(), win::WM_CLOSE, 0, 0);
        server_.join();
    }

    TestTimerClock timerClock_;
    int port_ = 0;
    std::atomic<int> exitStatus_ = -1; // the program's, once it has returned
    std::atomic<bool> serverEnded_ = false;

  private:
    std::vector<std::string> words_;
    std::thread server_;
};

// brennock with a configuration file and a log folder of its own.
class InProcessServerTest : public InProcessServer<BrennockProgram> {
  protected:
    // Starts `brennock -c <config> --start` with these configuration lines in
    // a fresh folder named after the test, on a free port (another, when some
    // other program took it first), and waits until it listens.
    void startServer(const std::string& folderPrefix, const std::string& settings = "") {
        folder_ = temp_.emplace(folderPrefix).path();
        configPath_ = (folder_ / "test.cnf").string();
        for (int attempt = 0; attempt < 5 && port_ == 0; ++attempt) {
            const int port = freeLoopbackPort();
            std::ofstream(configPath_)
                << "ServerPort " << port << "\nServerLogDir " << (folder_ / "log").string() << "\n"
                << settings;
            // Another program may have taken the port meanwhile: try another.
            if (runProgram({"brennock", "-c", configPath_, "--start"}) || !serverEnded_)
                break;
        }
        ASSERT_NE(port_, 0) << "the server did not start";
    }

    // Ends the server the way the Exit path does and removes its folder.
    // Debug output a test turned on goes off again: the next test in this
    // process starts with the output a fresh process has.
    void stopServer() {
        {
            std::lock_guard lock(tablesMutex());
            setDebugOutput(false);
        }
        stopProgram();
        temp_.reset();
    }

    std::string log() const {
        // Built piece by piece: GCC 12 warns falsely (-Wrestrict) on a
        // literal added to a temporary string.
        std::string name = "L";
        name += std::to_string(port_);
        name += ".0";
        std::ifstream file(folder_ / "log" / name);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // Waits until the log holds `text`, or the time is up.
    bool logShows(const std::string& text) const {
        return eventually([&] { return log().find(text) != std::string::npos; });
    }

    std::optional<TempFolder> temp_;
    std::filesystem::path folder_;
    std::string configPath_;
};
