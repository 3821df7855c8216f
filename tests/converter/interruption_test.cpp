// A file the run makes for itself goes when a signal ends the run, also when
// the signal came while the file was being made.

#include "interruption.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../temp_folder.h"

namespace {

namespace fs = std::filesystem;

struct SignalCase {
    const char* what;
    int signalNumber;
    // The signal is pending (sent while blocked) when the file is made,
    // as one that arrives in the middle of making it is.
    bool pendingWhileMade;
};

TEST(Interruption, AMadeFileGoesWithTheSignalThatEndsTheRun) {
    const SignalCase cases[] = {
        {"SIGTERM after the file was made", SIGTERM, false},
        {"SIGINT after the file was made", SIGINT, false},
        {"SIGTERM while the file is made", SIGTERM, true},
        {"SIGINT while the file is made", SIGINT, true},
        {"SIGHUP after the file was made", SIGHUP, false},
        {"SIGQUIT after the file was made", SIGQUIT, false},
        {"SIGPIPE after the file was made", SIGPIPE, false},
        {"SIGALRM after the file was made", SIGALRM, false},
        {"SIGUSR1 after the file was made", SIGUSR1, false},
        {"SIGHUP while the file is made", SIGHUP, true},
        {"SIGPIPE while the file is made", SIGPIPE, true},
    };
    for (const SignalCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder("quillet_interruption_");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // SIGQUIT's default action dumps core into the working folder.
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            sigset_t blocked;
            sigemptyset(&blocked);
            sigaddset(&blocked, c.signalNumber);
            if (c.pendingWhileMade) {
                sigprocmask(SIG_BLOCK, &blocked, nullptr);
                kill(getpid(), c.signalNumber);
            }
            std::string pattern = (folder.path() / ".out.wrl.XXXXXX").string();
            if (createRemovedOnInterruption(pattern) < 0 || !fs::exists(pattern))
                _exit(2);
            if (c.pendingWhileMade)
                sigprocmask(SIG_UNBLOCK, &blocked, nullptr);
            else
                kill(getpid(), c.signalNumber);
            _exit(3); // the signal did not end the run
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), c.signalNumber);
        EXPECT_TRUE(fs::is_empty(folder.path()));
    }
}

// A signal sent twice at once (as `timeout` sends it to the run and then to
// its whole group) still finds the files: the second one cannot end the run
// before the first has cleared up. Each try meets the moment only by chance,
// so there are many.
TEST(Interruption, ASignalSentTwiceAtOnceLeavesNothing) {
    constexpr int kTries = 60;
    for (int i = 0; i < kTries; ++i) {
        SCOPED_TRACE(i);
        TempFolder folder("quillet_interruption_");
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            // A run that is never interrupted still ends.
            alarm(10);
            std::string pattern = (folder.path() / ".out.wrl.XXXXXX").string();
            if (createRemovedOnInterruption(pattern) < 0 || write(ready[1], "r", 1) != 1)
                _exit(2);
            // Busy with the system, as a run is.
            struct stat status;
            for (;;)
                stat(pattern.c_str(), &status);
        }
        close(ready[1]);
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
        kill(child, SIGTERM);
        kill(child, SIGTERM);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), SIGTERM);
        ASSERT_TRUE(fs::is_empty(folder.path()));
    }
}

TEST(Interruption, AFileThatCannotBeMadeReportsWhy) {
    std::string pattern = "/nonexistent-folder/.out.wrl.XXXXXX";
    EXPECT_LT(createRemovedOnInterruption(pattern), 0);
    EXPECT_EQ(errno, ENOENT);
}

// The top run of -r holds every converted file until the last is done:
// however many there are, all go; and the program the run waits for ends
// first, so that it writes nothing after the run cleared up.
TEST(Interruption, EveryFileGoesAndTheProgramWaitedForEndsFirst) {
    TempFolder folder("quillet_interruption_");
    const fs::path written = folder.path() / "written_after";
    // Open for writing as long as the run or its program lives.
    int alive[2];
    ASSERT_EQ(pipe(alive), 0);
    const pid_t run = fork();
    ASSERT_GE(run, 0);
    if (run == 0) {
        close(alive[0]);
        std::vector<std::string> patterns(50);
        for (std::string& pattern : patterns) {
            pattern = (folder.path() / ".conversion.XXXXXX").string();
            if (createRemovedOnInterruption(pattern) < 0)
                _exit(2);
        }
        // A program that would write a file long after the run ended,
        // unless it is ended with it.
        const pid_t program = fork();
        if (program == 0) {
            sleep(5);
            std::FILE* file = std::fopen(written.c_str(), "w");
            _exit(file != nullptr ? 0 : 1);
        }
        setRunningChild(program);
        kill(getpid(), SIGTERM);
        _exit(3); // the signal did not end the run
    }
    close(alive[1]);
    int status = 0;
    ASSERT_EQ(waitpid(run, &status, 0), run);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    // Both are gone once the pipe ends; a program that outlived the run
    // would have written its file by then.
    char byte = 0;
    while (read(alive[0], &byte, 1) > 0) {
    }
    close(alive[0]);
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

} // namespace
