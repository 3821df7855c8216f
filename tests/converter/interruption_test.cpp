// A file the run makes for itself goes when a signal ends the run, also when
// the signal came while the file was being made.

#include "interruption.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>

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

TEST(Interruption, AFileThatCannotBeMadeReportsWhy) {
    std::string pattern = "/nonexistent-folder/.out.wrl.XXXXXX";
    EXPECT_LT(createRemovedOnInterruption(pattern), 0);
    EXPECT_EQ(errno, ENOENT);
}

} // namespace
