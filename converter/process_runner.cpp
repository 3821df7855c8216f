/*
 * Runs other programs without a shell through posix_spawn and collects their results. Each entry
 * point builds the argument vector from the words, sets the child's descriptors with spawn actions
 * and starts it through startChild, which registers the child with setRunningChild so that an
 * interrupting signal can be passed on to it; waitForChild clears that registration before
 * reaping. spawnWithoutShell sends standard output to a new file, spawnIntoFile copies it through
 * a pipe into a descriptor under a byte limit, and firstPrintedBytes keeps only the first bytes.
 * isRunnable and currentProgramFile look for programs.
 */
#include "process_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "interruption.h"
#include "writer_notices.h"

namespace {

// Closes the descriptor it was given on every road.
class OpenFile {
  public:
    // A negative descriptor stands for none and is never closed.
    explicit OpenFile(int descriptor) : descriptor_(descriptor) {}
    ~OpenFile() {
        if (descriptor_ >= 0)
            close(descriptor_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int get() const { return descriptor_; }

  private:
    int descriptor_;
};

class SpawnActions {
  public:
    SpawnActions() { posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t* get() { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_;
};

class SpawnAttributes {
  public:
    // The result of init is kept so that destroy runs only on attributes that were made.
    SpawnAttributes() : error_(posix_spawnattr_init(&attributes_)) {}
    ~SpawnAttributes() {
        if (error_ == 0)
            posix_spawnattr_destroy(&attributes_);
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    // 0, or why they could not be made.
    int error() const { return error_; }
    posix_spawnattr_t* get() { return &attributes_; }

  private:
    posix_spawnattr_t attributes_;
    int error_;
};

// Starts the program (searched on PATH when it holds no "/") and gives it to
// the interruption before an interrupting signal can be handled: one that
// comes while it starts is handed on to it. It starts with the signal mask
// this run had. 0, or the error number of the failure.
int startChild(const std::string& program, posix_spawn_file_actions_t* actions,
               const std::vector<char*>& argv, char* const* environment, pid_t* child) {
    SpawnAttributes attributes;
    if (attributes.error() != 0)
        return attributes.error();
    // Interrupting signals stay held back while this object lives; previousMask is the mask from
    // before, and the child is given it so it does not start with those signals held.
    const InterruptionHeldBack heldBack;
    posix_spawnattr_setsigmask(attributes.get(), &heldBack.previousMask());
    posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETSIGMASK);
    const int started = program.find('/') != std::string::npos
                            ? posix_spawn(child, program.c_str(), actions, attributes.get(),
                                          argv.data(), environment)
                            : posix_spawnp(child, program.c_str(), actions, attributes.get(),
                                           argv.data(), environment);
    // The child is registered while the signals are still held back, so a signal that came during
    // the start is handled only afterwards and reaches it.
    if (started == 0)
        setRunningChild(*child);
    return started;
}

} // namespace

namespace {

// This process's environment with the setting's entries in place of those
// of the same names; the texts stay alive in entries.
std::vector<char*> environmentFor(const std::vector<std::string>& entries) {
    // With entries {"LANG=C"} and an environment of "HOME=/h" and "LANG=en", the result is
    // "HOME=/h", "LANG=C" and a null. The pointers lead into environ and into entries, so entries
    // must outlive the vector.
    std::vector<char*> environment;
    const auto replaced = [&](std::string_view entry) {
        // Names are compared up to the first '='; an entry without one compares whole.
        const std::string_view name = entry.substr(0, entry.find('='));
        for (const std::string& own : entries)
            if (std::string_view(own).substr(0, own.find('=')) == name)
                return true;
        return false;
    };
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (!replaced(*entry))
            environment.push_back(*entry);
    for (const std::string& own : entries)
        environment.push_back(const_cast<char*>(own.c_str()));
    environment.push_back(nullptr);
    return environment;
}

// Waits for the child startChild started; true when it exited with status
// 0. endingSignal (when set) gets the signal that ended it, or 0. The child
// stays unreaped until the interruption has forgotten it, so that its
// number cannot meanwhile pass to another process that a signal would then
// reach.
bool waitForChild(pid_t child, int* endingSignal = nullptr) {
    siginfo_t ended{};
    // WNOWAIT waits for the exit but leaves the child unreaped; a failure other than EINTR also
    // ends the wait.
    while (waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT) != 0 &&
           errno == EINTR) {
    }
    setRunningChild(0);
    int status = 0;
    // Reaping fails only on an error other than EINTR, which gives false and leaves endingSignal
    // untouched.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    if (endingSignal != nullptr)
        *endingSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

bool spawnWithoutShell(const std::string& program, const std::vector<std::string>& words,
                       const std::string& stdoutFile, const KrSpawnSetting& setting) {
    // No words: nothing starts and the result is false.
    if (words.empty())
        return false;
    // O_EXCL with O_NOFOLLOW means the file must not exist, not even as a link; it is made with
    // mode 0600. O_CLOEXEC keeps this descriptor from staying open in the child, which gets only
    // the copy on its standard output.
    OpenFile output(
        stdoutFile.empty()
            ? -1
            : open(stdoutFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!stdoutFile.empty() && output.get() < 0) {
        krPFdumpError("%s: %s", stdoutFile.c_str(), std::strerror(errno));
        return false;
    }
    SpawnActions actions;
    if (output.get() >= 0)
        posix_spawn_file_actions_adddup2(actions.get(), output.get(), STDOUT_FILENO);
    // quiet sends the child's error stream to /dev/null.
    if (setting.quiet)
        posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The vector points into setting.environment, which lives through the whole call.
    std::vector<char*> environment = environmentFor(setting.environment);

    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (const std::string& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);

    // Whatever the program prints must follow what this run printed before.
    std::fflush(stdout);
    // stderr is flushed for the same reason as stdout.
    std::fflush(stderr);
    pid_t child = 0;
    const int started = startChild(program, actions.get(), argv, environment.data(), &child);
    if (started != 0) {
        // A caller that asks for the error number gets it in place of a report.
        if (setting.startError != nullptr)
            *setting.startError = started;
        else
            krPFdumpError("%s: %s", program.c_str(), std::strerror(started));
        return false;
    }
    return waitForChild(child, setting.endingSignal);
}

namespace {

// A write interrupted by a signal is retried; one that writes nothing counts as a failure, so the
// loop cannot spin.
bool writeAll(int descriptor, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = write(descriptor, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

// tooMuch is cleared first, so it holds false on every early return.
bool spawnIntoFile(const std::string& program, const std::vector<std::string>& words, int output,
                   long long mostBytes, bool* tooMuch) {
    *tooMuch = false;
    if (words.empty())
        return false;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        krPFdumpError("%s: %s", program.c_str(), std::strerror(errno));
        return false;
    }
    OpenFile reading(ends[0]);
    pid_t child = 0;
    {
        // The write end is closed in this process when the block ends, so read sees end of file
        // once the child exits; while it stayed open here, read would wait for ever.
        OpenFile writing(ends[1]);
        SpawnActions actions;
        posix_spawn_file_actions_adddup2(actions.get(), writing.get(), STDOUT_FILENO);
        std::vector<char*> argv;
        for (const std::string& word : words)
            argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        std::fflush(stdout);
        std::fflush(stderr);
        const int started = startChild(program, actions.get(), argv, environ, &child);
        if (started != 0) {
            krPFdumpError("%s: %s", program.c_str(), std::strerror(started));
            return false;
        }
    }
    bool written = true;
    long long total = 0;
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(reading.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        total += got;
        // A negative mostBytes means no limit. With mostBytes 100 and reads of 64 and 64, the
        // total 128 passes it: the child gets SIGTERM and reading stops, the first 64 bytes
        // already written.
        if (mostBytes >= 0 && total > mostBytes) {
            *tooMuch = true;
            kill(child, SIGTERM);
            break;
        }
        // After a failed write the reading goes on, without writing, so the child is not left
        // blocked on a full pipe.
        if (written && !writeAll(output, buffer, static_cast<std::size_t>(got)))
            written = false;
    }
    const bool exited = waitForChild(child);
    // True only when every byte was written, the limit kept and the child exited with 0.
    return written && !*tooMuch && exited;
}

// The child's error stream goes to /dev/null and failures are not reported.
std::optional<std::string> firstPrintedBytes(const std::string& program,
                                             const std::vector<std::string>& words,
                                             std::size_t count) {
    if (words.empty())
        return std::nullopt;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return std::nullopt;
    OpenFile reading(ends[0]);
    pid_t child = 0;
    {
        OpenFile writing(ends[1]);
        SpawnActions actions;
        posix_spawn_file_actions_adddup2(actions.get(), writing.get(), STDOUT_FILENO);
        posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        std::vector<char*> argv;
        for (const std::string& word : words)
            argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        if (startChild(program, actions.get(), argv, environ, &child) != 0)
            return std::nullopt;
    }
    std::string printed;
    char buffer[256];
    while (printed.size() < count) {
        const ssize_t got =
            read(reading.get(), buffer, std::min(sizeof buffer, count - printed.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        printed.append(buffer, static_cast<std::size_t>(got));
    }
    // The child is ended whether or not it finished, so it cannot block writing to a pipe no
    // longer read; it is then reaped. A child that printed fewer bytes gives what it printed, and
    // a count of 0 gives an empty text.
    kill(child, SIGTERM);
    waitForChild(child);
    return printed;
}

bool isRunnable(const std::string& program) {
    const auto runnable = [](const std::string& file) {
        struct stat status;
        // A regular file that this process may execute.
        return stat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
               access(file.c_str(), X_OK) == 0;
    };
    if (program.empty())
        return false;
    if (program.find('/') != std::string::npos)
        return runnable(program);
    const char* path = std::getenv("PATH");
    // With PATH unset the search falls back to "/bin:/usr/bin".
    std::string_view folders = path != nullptr ? path : "/bin:/usr/bin";
    for (;;) {
        // end is the position of the next ':' or the length when none is left: "a::b" gives the
        // folders "a", "." and "b".
        const std::size_t end = std::min(folders.find(':'), folders.size());
        // An empty entry stands for the working folder, as for the search itself.
        const std::string folder = end == 0 ? "." : std::string(folders.substr(0, end));
        if (runnable(folder + "/" + program))
            return true;
        if (end == folders.size())
            return false;
        folders.remove_prefix(end + 1);
    }
}

std::string currentProgramFile() {
    std::error_code error;
    // The /proc/self/exe link names the running program on Linux; a failure to read it gives an
    // empty name.
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.string();
}
