// A fixture that runs the whole server in this process, on a port the system
// chooses, with its own configuration and log folder; every wait is bounded.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "connection.h"
#include "frame.h"
#include "loopback_peer.h"
#include "output.h"
#include "platform/messages.h"
#include "ring.h"
#include "temp_folder.h"

class InProcessServerTest : public ::testing::Test {
  private:
    // Nothing waits unread on any of the server's sockets.
    static bool nothingUnread() {
        std::lock_guard lock(tablesMutex());
        for (int con = 0; server().connectionTable && con < MaxConnections; ++con) {
            const win::SOCKET s = server().connectionTable->socketOf(con);
            win::u_long waiting = 0;
            if (s != win::INVALID_SOCKET && win::ioctlsocket(s, FIONREAD, &waiting) == 0 &&
                waiting > 0)
                return false;
        }
        return true;
    }

    // ...and no packet of an earlier read waits, and every queue has left.
    static bool nothingLeftToDo() {
        std::lock_guard lock(tablesMutex());
        for (int con = 0; server().connectionTable && con < MaxConnections; ++con) {
            const win::SOCKET s = server().connectionTable->socketOf(con);
            win::u_long waiting = 0;
            if (s == win::INVALID_SOCKET)
                continue;
            if ((win::ioctlsocket(s, FIONREAD, &waiting) == 0 && waiting > 0) ||
                server().connectionTable->pending(con) || !msgQIsEmpty(con) ||
                server().connectionTable->record(con)->writeArming == WriteWanted)
                return false;
        }
        return true;
    }

    static bool within5s(bool (*condition)()) {
        using namespace std::chrono_literals;
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (condition())
                return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }

  protected:
    // Starts `brennock -c <config> --start` with these configuration lines in
    // a fresh folder named after the test, on a free port (another, when some
    // other program took it first), and waits until it listens.
    void startServer(const std::string& folderPrefix, const std::string& settings = "") {
        using namespace std::chrono_literals;
        folder_ = temp_.emplace(folderPrefix).path();
        configPath_ = (folder_ / "test.cnf").string();
        for (int attempt = 0; attempt < 5 && port_ == 0; ++attempt) {
            const int port = freeLoopbackPort();
            std::ofstream(configPath_) << "ServerPort " << port << "\nServerLogDir "
                                       << (folder_ / "log").string() << "\n"
                                       << settings;
            serverEnded_ = false;
            server_ = std::thread([this] {
                std::string program = "brennock", option = "-c", start = "--start";
                char* argv[] = {program.data(), option.data(), configPath_.data(), start.data(),
                                nullptr};
                exitStatus_ = brennockMain(4, argv);
                serverEnded_ = true;
            });
            const auto deadline = std::chrono::steady_clock::now() + 5s;
            while ((port_ = listeningPort()) == 0 && !serverEnded_ &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(5ms);
            if (port_ == 0 && serverEnded_)
                server_.join();
        }
        ASSERT_NE(port_, 0) << "the server did not start";
    }

    // Ends the server the way the Exit path does and removes its folder.
    void stopServer() {
        if (server_.joinable()) {
            win::PostMessageA(serverMainWindow(), win::WM_CLOSE, 0, 0);
            server_.join();
        }
        temp_.reset();
    }

    std::string log() const {
        std::ifstream file(folder_ / "log" / ("L" + std::to_string(port_) + ".0"));
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // Waits until the log holds `text`, or the time is up.
    bool logShows(const std::string& text) const {
        using namespace std::chrono_literals;
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (log().find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    // Waits until the server has taken every byte its peers sent: nothing
    // waits unread on any of its sockets. The worker reads and handles under
    // the tables' lock, so once this holds what was read has been handled.
    static bool serverHasReadEverything() { return within5s(nothingUnread); }

    // Waits until the server has also handled every packet it read and sent
    // all it queued: whatever it was going to answer or close has reached the
    // peers, so a check that nothing came can look without waiting.
    static bool serverHasAnsweredEverything() { return within5s(nothingLeftToDo); }

    std::optional<TempFolder> temp_;
    int port_ = 0;
    std::atomic<int> exitStatus_ = -1; // brennockMain's, once it has returned
    std::atomic<bool> serverEnded_ = false;
    std::filesystem::path folder_;
    std::string configPath_;
    std::thread server_;
};
