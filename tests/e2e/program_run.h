// Runs a program as a user runs it, without a shell: arguments in, standard
// output, standard error and exit status out.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace e2e {

namespace fs = std::filesystem;

struct RunResult {
    int status = -1; // exit status; -1 when the program did not exit normally
    std::string out;
    std::string err;
    // Pages the program touched for the first time (minor page faults): what
    // a run costs in fresh memory, steadier than its time on a busy machine.
    long minorFaults = 0;
};

inline std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline const std::string kQuillet = std::string(KR_BINARY_DIR) + "/converter/quillet";

// Who runs a program.
struct User {
    uid_t uid;
    gid_t gid;
};

// What a run may change in the program's surroundings.
struct RunSetting {
    // Standard output goes here (a device such as /dev/full) instead of
    // being caught; the result's out is then empty.
    std::string standardOutput;
    // Files the program writes stop growing at this many bytes, as under
    // `ulimit -f`: SIGXFSZ keeps its default action, which ends a program
    // that does not ignore it; negative: no limit.
    long long fileSizeLimit = -1;
    // The program's address space stops at this many bytes (allocations
    // beyond it fail); negative: no limit.
    long long addressSpaceLimit = -1;
    // The program runs as this user, in that user's group and no other;
    // none: as the tester. Root, whom file permissions do not stop, runs a
    // test of them as a user they stop.
    std::optional<User> user = std::nullopt;
    // The program is stopped (by SIGXCPU, then SIGKILL) after this many
    // seconds of processor time, so that one that never ends fails the test
    // instead of holding it; negative: no limit.
    long long cpuSecondsLimit = -1;
    // The program's stack stops at this many bytes, and with it what the
    // system hands a program it starts (arguments and environment: a
    // quarter of it, at least 128 KB); negative: as for the tester.
    long long stackLimit = -1;
};

// Variables set in a program's environment, as (name, value).
using Environment = std::vector<std::pair<std::string, std::string>>;

// The independent reader opens the machine's audio output for a world with a
// sound in it; on a machine without a sound card its audio library then
// complains on standard error about the machine, not about the file. Its
// null output opens nothing.
inline const Environment kIndependentReaderEnvironment = {{"ALSOFT_DRIVERS", "null"}};

// A program started by startProgram, not yet waited for.
struct StartedProgram {
    pid_t pid = -1;
    fs::path outFile;
    fs::path errFile;
};

// Starts program inside folder with argv[0] set to its file name; its output
// is caught in files beside folder so that the folder shows only what the run
// left there.
inline StartedProgram startProgram(const std::string& program, const fs::path& folder,
                                   const std::vector<std::string>& arguments,
                                   const RunSetting& setting = {},
                                   const Environment& environment = {}) {
    StartedProgram started{-1, folder.string() + ".stdout", folder.string() + ".stderr"};
    const std::string name = fs::path(program).filename().string();
    started.pid = fork();
    if (started.pid == 0) {
        if (chdir(folder.c_str()) != 0)
            _exit(127);
        const std::string outName =
            setting.standardOutput.empty() ? started.outFile.string() : setting.standardOutput;
        const int out = open(outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(started.errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        if (setting.fileSizeLimit >= 0) {
            signal(SIGXFSZ, SIG_DFL);
            const rlimit limit{static_cast<rlim_t>(setting.fileSizeLimit),
                               static_cast<rlim_t>(setting.fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (setting.addressSpaceLimit >= 0) {
            const rlimit limit{static_cast<rlim_t>(setting.addressSpaceLimit),
                               static_cast<rlim_t>(setting.addressSpaceLimit)};
            setrlimit(RLIMIT_AS, &limit);
        }
        if (setting.stackLimit >= 0) {
            const rlimit limit{static_cast<rlim_t>(setting.stackLimit),
                               static_cast<rlim_t>(setting.stackLimit)};
            setrlimit(RLIMIT_STACK, &limit);
        }
        if (setting.cpuSecondsLimit >= 0) {
            const rlimit limit{static_cast<rlim_t>(setting.cpuSecondsLimit),
                               static_cast<rlim_t>(setting.cpuSecondsLimit + 1)};
            setrlimit(RLIMIT_CPU, &limit);
        }
        if (setting.user && (setgroups(0, nullptr) != 0 || setgid(setting.user->gid) != 0 ||
                             setuid(setting.user->uid) != 0))
            _exit(126);
        for (const auto& [variable, value] : environment)
            setenv(variable.c_str(), value.c_str(), 1);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(name.c_str()));
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return started;
}

// Waits for the program to end; signal (when not null) gets the number of
// the signal that ended it, 0 when it exited.
inline RunResult finishProgram(const StartedProgram& started, int* signal = nullptr) {
    RunResult result;
    int wstatus = 0;
    rusage usage{};
    wait4(started.pid, &wstatus, 0, &usage);
    result.minorFaults = usage.ru_minflt;
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    if (signal != nullptr)
        *signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
    result.out = readAll(started.outFile);
    result.err = readAll(started.errFile);
    fs::remove(started.outFile);
    fs::remove(started.errFile);
    return result;
}

// Runs program inside folder and waits for it (see startProgram).
inline RunResult runProgram(const std::string& program, const fs::path& folder,
                            const std::vector<std::string>& arguments,
                            const RunSetting& setting = {}, const Environment& environment = {}) {
    return finishProgram(startProgram(program, folder, arguments, setting, environment));
}

// What an independent VRML 2.0 reader says on standard error about the file
// in folder; nothing when the reader is not installed.
inline std::optional<std::string> independentReaderComplaints(const fs::path& folder,
                                                              const std::string& file) {
    const std::string reader = "/usr/bin/tovrmlx3d";
    if (!fs::exists(reader))
        return std::nullopt;
    const RunResult run = runProgram(reader, folder, {file}, {}, kIndependentReaderEnvironment);
    if (run.status != 0 && run.err.empty())
        return "exit status " + std::to_string(run.status);
    return run.err;
}

// Why the picture tests cannot run here; they skip with it.
inline const std::string kNoRenderer =
    "view3dscene is not installed (Debian: apt-get install view3dscene xvfb)";

inline bool installed(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string_view folders = path != nullptr ? path : "/usr/bin:/bin";
    while (!folders.empty()) {
        const std::size_t end = std::min(folders.find(':'), folders.size());
        const fs::path folder(folders.substr(0, end));
        if (!folder.empty() && access((folder / program).c_str(), X_OK) == 0)
            return true;
        folders.remove_prefix(std::min(end + 1, folders.size()));
    }
    return false;
}

// Renders original and converted (names inside folder) with the repository's
// picture comparison, tests/render-diff, keeping the pictures in
// folder/pictures; nothing when the machine has no view3dscene to render
// with. Exit status 0: the pictures match, their mean difference per colour
// channel being at most threshold (the tool's own when 0).
inline std::optional<RunResult> comparePictures(const fs::path& folder, const std::string& original,
                                                const std::string& converted,
                                                double threshold = 0) {
    if (!installed("view3dscene"))
        return std::nullopt;
    const fs::path tool = fs::path(KR_TEST_DATA_DIR) / "render-diff";
    std::vector<std::string> arguments = {original, converted, "--keep",
                                          (folder / "pictures").string()};
    if (threshold > 0) {
        arguments.push_back("--threshold");
        arguments.push_back(std::to_string(threshold));
    }
    return runProgram(tool.string(), folder, arguments);
}

// Converts input with quillet in.wrl out.wrl -space 2 inside folder; nodes
// holds the output from its first top-level Transform on (the header and the
// world information lie before it).
struct Converted {
    int status = -1;
    std::string nodes;
    std::string err;
};

inline Converted convertWithSpaceTwo(const fs::path& folder, const std::string& input) {
    std::ofstream(folder / "in.wrl", std::ios::binary) << input;
    const RunResult run = runProgram(kQuillet, folder, {"in.wrl", "out.wrl", "-space", "2"});
    const std::string output = readAll(folder / "out.wrl");
    const std::size_t first = output.find("\nTransform {\n");
    return {run.status, first == std::string::npos ? output : output.substr(first + 1), run.err};
}

} // namespace e2e
