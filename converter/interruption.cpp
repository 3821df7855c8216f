#include "interruption.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <new>

namespace {

// The places of paths, in blocks chained as more are needed (the top run of
// -r holds every converted file until the last is done); a block is never
// freed, so the signal handler can walk them at any moment.
constexpr std::size_t kPathsPerBlock = 16;

static_assert(std::atomic<const char*>::is_always_lock_free,
              "the signal handler reads the paths without a lock");

struct PathBlock {
    std::array<std::atomic<const char*>, kPathsPerBlock> paths{};
    std::atomic<PathBlock*> next{nullptr};
};

struct Interruption {
    PathBlock first;
    std::atomic<pid_t> child{0};
    bool handlerInstalled = false;
};

// Made before the program starts (constinit): the signal handler reaches it
// without the lock a lazily made one would take on its first use.
Interruption& interruption() {
    static constinit Interruption state;
    return state;
}

// Only async-signal-safe calls on paths prepared beforehand: the files
// first, so that a folder is empty when its turn comes. The handler stays in
// place and every ending signal waits while it runs: a second one (a signal
// sent twice at once, as `timeout` sends it) cannot end the process half
// way. Only then is the default action put back, so that the signal raised
// again ends the process, once the handler returns, the way it would have.
extern "C" void removeAndStop(int signalNumber) {
    if (const pid_t child = interruption().child.exchange(0); child > 0) {
        kill(child, signalNumber);
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    for (PathBlock* block = &interruption().first; block != nullptr; block = block->next.load())
        for (const std::atomic<const char*>& slot : block->paths)
            if (const char* path = slot.load())
                unlink(path);
    for (PathBlock* block = &interruption().first; block != nullptr; block = block->next.load())
        for (const std::atomic<const char*>& slot : block->paths)
            if (const char* path = slot.load())
                rmdir(path);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(signalNumber, &byDefault, nullptr);
    raise(signalNumber);
}

// Every signal whose default action ends the process: any of them would
// leave the files behind. SIGKILL cannot be caught; SIGXFSZ is ignored by
// the converter (main.cpp).
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,
                                  SIGBUS,  SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE,
                                  SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM,
                                  SIGPROF, SIGIO,   SIGPWR,    SIGSYS};

sigset_t endingSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (int signalNumber : kEndingSignals)
        sigaddset(&signals, signalNumber);
    for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
        sigaddset(&signals, signalNumber);
    return signals;
}

void installHandler() {
    Interruption& state = interruption();
    if (state.handlerInstalled)
        return;
    state.handlerInstalled = true;
    const sigset_t signals = endingSignals();
    for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
        if (sigismember(&signals, signalNumber) != 1)
            continue;
        struct sigaction previous {};
        // A signal the run was started to ignore (nohup, a background job)
        // stays ignored, and one that the program around the converter
        // handles (a fuzzer) stays with it.
        if (sigaction(signalNumber, nullptr, &previous) != 0 || previous.sa_handler != SIG_DFL ||
            (previous.sa_flags & SA_SIGINFO) != 0)
            continue;
        struct sigaction action {};
        action.sa_handler = removeAndStop;
        action.sa_mask = signals;
        sigaction(signalNumber, &action, nullptr);
    }
}

} // namespace

bool removeOnInterruption(const char* path) {
    installHandler();
    PathBlock* block = &interruption().first;
    for (;;) {
        for (std::atomic<const char*>& slot : block->paths) {
            const char* empty = nullptr;
            if (slot.compare_exchange_strong(empty, path))
                return true;
        }
        PathBlock* next = block->next.load();
        if (next == nullptr) {
            next = new (std::nothrow) PathBlock;
            if (next == nullptr)
                return false;
            block->next.store(next);
        }
        block = next;
    }
}

void forgetOnInterruption(const char* path) {
    for (PathBlock* block = &interruption().first; block != nullptr; block = block->next.load())
        for (std::atomic<const char*>& slot : block->paths) {
            const char* expected = path;
            slot.compare_exchange_strong(expected, nullptr);
        }
}

void setRunningChild(pid_t child) {
    installHandler();
    interruption().child.store(child);
}

int createRemovedOnInterruption(std::string& pattern) {
    installHandler();
    const sigset_t interrupting = endingSignals();
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &interrupting, &previous);
    const int descriptor = mkostemp(pattern.data(), O_CLOEXEC);
    const int error = errno;
    if (descriptor >= 0)
        removeOnInterruption(pattern.c_str());
    // A signal that came meanwhile is delivered here, with the file known.
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return descriptor;
}

InterruptionsDeferred::InterruptionsDeferred() {
    installHandler();
    const sigset_t interrupting = endingSignals();
    pthread_sigmask(SIG_BLOCK, &interrupting, &previous_);
}

InterruptionsDeferred::~InterruptionsDeferred() {
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}
