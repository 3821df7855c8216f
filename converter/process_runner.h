// Starts external programs (gzip, the converter itself) from an argument
// vector, never through a shell, so that no file or URL text can become a
// command.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// What a started program gets besides its arguments.
struct KrSpawnSetting {
    // "NAME=value" entries put into its environment, in place of any of the
    // same name.
    std::vector<std::string> environment;
    // Its standard error goes to /dev/null.
    bool quiet = false;
    // When set: the signal that ended the program, 0 when it exited.
    int* endingSignal = nullptr;
    // When set: gets the error number when the program cannot be started,
    // and the caller reports it (in words the user knows); untouched when
    // it starts.
    int* startError = nullptr;
};

// Runs words[0] (searched on PATH when it holds no "/") with words as its
// arguments and waits for it. With stdoutFile, the program's standard output
// goes to that file, which is created anew (an existing file or link there is
// refused). True only when the program exited normally with status 0.
bool spawnWithoutShell(const std::string& program, const std::vector<std::string>& words,
                       const std::string& stdoutFile = {}, const KrSpawnSetting& setting = {});

// The first count bytes (fewer when it prints fewer) that the program prints
// on its standard output; it is stopped then. Nothing when it cannot be
// started.
std::optional<std::string> firstPrintedBytes(const std::string& program,
                                             const std::vector<std::string>& words,
                                             std::size_t count);

// Runs the program like spawnWithoutShell, its standard output copied into
// the open file output. Past mostBytes bytes (none when negative) the
// program is stopped and *tooMuch set. True only when the program exited
// normally with status 0 and everything it printed was written.
bool spawnIntoFile(const std::string& program, const std::vector<std::string>& words, int output,
                   long long mostBytes, bool* tooMuch);

// Whether spawnWithoutShell would find program: a name without "/" on PATH
// (or the system's default folders when PATH is unset), else the file itself.
bool isRunnable(const std::string& program);

// The file of the program running now, for running this converter again.
std::string currentProgramFile();
