// A fixture that runs one of the server programs as a child process in a
// fresh folder named after the test, its standard error kept in a file;
// every wait is bounded and the child never outlives the test.
#pragma once

#include "eventually.h"
#include "loopback_peer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "temp_folder.h"

inline std::string readWholeFile(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class ProgramLauncher : public ::testing::Test {
  protected:
    // `program` names the executable under the build's server folder.
    explicit ProgramLauncher(std::string program) : program_(std::move(program)) {}

    void SetUp() override {
        folder_ = temp_.emplace(program_ + "_program_").path();
    }
    void TearDown() override {
        endInput();
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
        temp_.reset();
    }

    // Starts the program in the folder with these arguments, its standard
    // input empty (or an open pipe the test holds, with `holdInput`).
    void run(std::vector<std::string> arguments, bool holdInput = false) {
        arguments.insert(arguments.begin(), KR_BINARY_DIR "/server/" + program_);
        const std::string errors = (folder_ / "stderr").string();
        const std::string output = (folder_ / "stdout").string();
        int pipeEnds[2] = {-1, -1};
        if (holdInput && ::pipe(pipeEnds) != 0)
            return;
        child_ = ::fork();
        if (child_ == 0) {
            std::vector<char*> argv;
            for (std::string& word : arguments)
                argv.push_back(word.data());
            argv.push_back(nullptr);
            const bool input = holdInput ? ::dup2(pipeEnds[0], 0) == 0
                                         : std::freopen("/dev/null", "r", stdin) != nullptr;
            if (holdInput) {
                ::close(pipeEnds[0]);
                ::close(pipeEnds[1]);
            }
            // Nothing of the test's own reaches the program, which counts
            // its descriptors.
            ::close_range(3, ~0U, 0);
            const rlimit descriptors{rlim_t(descriptorLimit_), rlim_t(descriptorLimit_)};
            if (descriptorLimit_ > 0 && ::setrlimit(RLIMIT_NOFILE, &descriptors) != 0)
                ::_exit(127);
            if (!input || !std::freopen(errors.c_str(), "w", stderr) ||
                !std::freopen(output.c_str(), "w", stdout) || ::chdir(folder_.c_str()) != 0)
                ::_exit(127);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        if (holdInput) {
            ::close(pipeEnds[0]);
            input_ = pipeEnds[1];
        }
    }

    // Ends the standard input the test held open.
    void endInput() {
        if (input_ >= 0)
            ::close(input_);
        input_ = -1;
    }

    // The exit status, or -1 when the program has not ended in time.
    int exitStatus() {
        int status = 0;
        const bool ended = eventually([&] { return ::waitpid(child_, &status, WNOHANG) == child_; },
                                      std::chrono::seconds(10));
        if (!ended)
            return -1;
        child_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // The processor time, user and system, the child has used so far.
    std::chrono::duration<double> processorTime() const {
        std::ifstream stat("/proc/" + std::to_string(child_) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        // The fields after the command's name, whose parentheses may hold
        // blanks; user and system time are the 12th and 13th of them.
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        long long ticks = 0;
        for (int i = 1; i <= 13 && fields >> field; ++i)
            if (i >= 12)
                ticks += std::stoll(field);
        return std::chrono::duration<double>(double(ticks) / double(::sysconf(_SC_CLK_TCK)));
    }

    // Run with too few descriptors for its connections, the program, once
    // its descriptors are taken by silent openings from `peers` hosts, tells
    // `warning` in `file` once and idles while they hold them; when they
    // leave, a browser gets in again.
    void expectIdleWhileOutOfDescriptors(int port, const std::filesystem::path& file,
                                         const std::string& warning, int peers) {
        std::vector<std::unique_ptr<LoopbackPeer>> silent;
        for (int i = 0; i < peers; ++i) {
            const std::string from = "127.0.0." + std::to_string(10 + i);
            silent.push_back(std::make_unique<LoopbackPeer>(port, 0, from.c_str()));
            silent.back()->send("hel");
        }
        ASSERT_TRUE(
            eventually([&] { return readWholeFile(file).find(warning) != std::string::npos; },
                       std::chrono::seconds(10)))
            << readWholeFile(file);
        const auto before = processorTime();
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        const auto used = processorTime() - before;
        EXPECT_LT(used.count(), 0.1) << "of 1.5 s";
        const std::string text = readWholeFile(file);
        EXPECT_EQ(text.find(warning), text.rfind(warning)) << text;
        silent.clear();
        EXPECT_TRUE(eventually(
            [&] {
                LoopbackPeer user(port, 0, "127.0.0.2");
                user.send(std::string("hello\x01\x01", 7));
                return user.receive(14, 500).size() == 14;
            },
            std::chrono::seconds(5)));
    }

    std::string errors() const { return readWholeFile(folder_ / "stderr"); }
    std::string output() const { return readWholeFile(folder_ / "stdout"); }

    std::string program_;
    std::optional<TempFolder> temp_;
    std::filesystem::path folder_;
    pid_t child_ = -1;
    int input_ = -1;
    int descriptorLimit_ = 0; // the child's RLIMIT_NOFILE when above 0
};
