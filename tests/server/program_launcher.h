// A fixture that runs one of the server programs as a child process in a
// fresh folder named after the test, its standard error kept in a file;
// every wait is bounded and the child never outlives the test.
#pragma once

#include "eventually.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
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

    std::string errors() const { return readWholeFile(folder_ / "stderr"); }
    std::string output() const { return readWholeFile(folder_ / "stdout"); }

    std::string program_;
    std::optional<TempFolder> temp_;
    std::filesystem::path folder_;
    pid_t child_ = -1;
    int input_ = -1;
};
