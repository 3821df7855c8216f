#include "output.h"

#include "config.h"

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// ---- Clock -----------------------------------------------------------------

std::time_t systemClock() {
    return std::time(nullptr);
}

std::atomic<ServerClock> currentClock{systemClock};

std::tm localTime(std::time_t time) {
    std::tm parts{};
    localtime_r(&time, &parts);
    return parts;
}

// ---- Writers ---------------------------------------------------------------

// The console socket is non-blocking for the server, so whatever it does not
// take at once is lost rather than stalling the thread that writes.
void sendToSocket(int socket, std::string_view text) {
    while (!text.empty()) {
        ssize_t sent = ::send(socket, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return;
        text.remove_prefix(static_cast<std::size_t>(sent));
    }
}

void writeStandardError(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
}

std::atomic<ConsoleWriter> consoleWriter{sendToSocket};
std::atomic<ErrorWriter> errorWriter{writeStandardError};
std::atomic<bool> debugOutput{false};

// ---- Log file --------------------------------------------------------------

// Both server threads write through the routes, and rotation swaps the file
// under them, so every use of the stream holds this lock.
struct LogFile {
    std::mutex lock;
    std::FILE* stream = nullptr;
};

LogFile& logFile() {
    static LogFile log;
    return log;
}

std::string timeStamp() {
    std::tm now = localTime(serverTime());
    char text[64];
    std::size_t length = std::strftime(text, sizeof text, "%m/%d/%y %H:%M:%S ", &now);
    return std::string(text, length);
}

void writeLogLine(std::string_view text, bool stamped) {
    LogFile& log = logFile();
    std::lock_guard guard(log.lock);
    if (!log.stream)
        return;
    if (stamped) {
        std::string stamp = timeStamp();
        std::fwrite(stamp.data(), 1, stamp.size(), log.stream);
    }
    std::fwrite(text.data(), 1, text.size(), log.stream);
    std::fflush(log.stream);
}

int openLogAt(const std::string& path) {
    std::FILE* stream = path.empty() ? nullptr : std::fopen(path.c_str(), "a");
    if (!stream) {
        printError("[E] cannot open logfile\n");
        return -1;
    }
    LogFile& log = logFile();
    std::lock_guard guard(log.lock);
    log.stream = stream;
    return 0;
}

// ---- Formatting ------------------------------------------------------------

void writePlain(std::string_view text) {
    int socket = serverSettings.UIsock;
    if (socket == 0)
        return;
    consoleWriter.load()(socket, text);
}

enum class Route { Plain, Logged, Debug, Error, Statistics };

void writeRoute(Route route, std::string_view text) {
    switch (route) {
    case Route::Plain:
        writePlain(text);
        return;
    case Route::Debug:
    case Route::Logged:
        writePlain(text);
        writeLogLine(text, true);
        return;
    case Route::Error:
        errorWriter.load()(text);
        writeLogLine(text, true);
        return;
    case Route::Statistics:
        writePlain(text);
        writeLogLine(text, false);
        return;
    }
}

void printOnRoute(Route route, const char* format, std::va_list arguments) {
    if (route == Route::Debug && !debugOutput)
        return;
    writeRoute(route, formatText(format, arguments));
}

// ---- Rotation --------------------------------------------------------------

// The numbers below limit that name an existing log of this port, highest
// first. Looking at the folder instead of trying every number keeps a huge
// LogStoreNum from turning one rotation into billions of file checks.
std::vector<int> existingLogNumbers(int limit) {
    std::vector<int> numbers;
    std::string prefix = "L";
    prefix += std::to_string(serverSettings.ServerPort);
    prefix += '.';
    std::error_code error;
    std::filesystem::directory_iterator folder(serverSettings.ServerLogDir, error);
    for (; !error && folder != std::filesystem::directory_iterator(); folder.increment(error)) {
        std::string name = folder->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const char* first = name.data() + prefix.size();
        const char* last = name.data() + name.size();
        int number = 0;
        auto [end, status] = std::from_chars(first, last, number);
        if (status != std::errc() || end != last || number < 0 || number >= limit)
            continue;
        if (std::string_view(first, last) != std::to_string(number)) // "L5126.01" is not log 1
            continue;
        numbers.push_back(number);
    }
    std::sort(numbers.begin(), numbers.end(), std::greater<>());
    return numbers;
}

void rotateLogDaily(TimerTable& table) {
    rename_log();
    addTimer(table, nextLogRotationTime(serverTime(), serverSettings.LogRenameTime),
             rotateLogDaily);
}

} // namespace

std::string formatText(const char* format, std::va_list arguments) {
    std::va_list measuring;
    va_copy(measuring, arguments);
    int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    if (length <= 0)
        return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, arguments);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// ---- Clock -----------------------------------------------------------------

std::time_t serverTime() {
    return currentClock.load()();
}

void setServerClock(ServerClock clock) {
    currentClock = clock ? clock : systemClock;
}

void setConsoleWriter(ConsoleWriter writer) {
    consoleWriter = writer ? writer : sendToSocket;
}

void setErrorWriter(ErrorWriter writer) {
    errorWriter = writer ? writer : writeStandardError;
}

// ---- Routes ----------------------------------------------------------------

void printPlain(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    printOnRoute(Route::Plain, format, arguments);
    va_end(arguments);
}

void printLogged(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    printOnRoute(Route::Logged, format, arguments);
    va_end(arguments);
}

void printDebug(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    printOnRoute(Route::Debug, format, arguments);
    va_end(arguments);
}

void printError(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    printOnRoute(Route::Error, format, arguments);
    va_end(arguments);
}

void printStatistics(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    printOnRoute(Route::Statistics, format, arguments);
    va_end(arguments);
}

// ---- Debug switch ----------------------------------------------------------

// ---- Repeated warnings -----------------------------------------------------

namespace {

struct RepeatedWarning {
    std::time_t second = 0; // when the last written line was written
    int counted = 0;        // lines since then that were only counted
    std::string text;       // the latest of them, for the summary
};

struct RepeatedWarnings {
    std::mutex lock;
    // By connection and format: one peer's flood never hides another's.
    std::map<std::pair<int, std::string>, RepeatedWarning> seen;
};

RepeatedWarnings& repeatedWarnings() {
    static RepeatedWarnings warnings;
    return warnings;
}

std::string summaryOf(std::string text, int counted) {
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text + " ... " + std::to_string(counted) + " more in the last second\n";
}

} // namespace

void printRepeated(int con, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::string text = formatText(format, arguments);
    va_end(arguments);
    const std::time_t now = serverTime();
    std::string line;
    {
        RepeatedWarnings& warnings = repeatedWarnings();
        std::lock_guard guard(warnings.lock);
        auto [entry, fresh] = warnings.seen.try_emplace({con, format});
        RepeatedWarning& warning = entry->second;
        if (!fresh && now == warning.second) {
            warning.counted += 1;
            warning.text = std::move(text);
            return;
        }
        line = warning.counted > 0 ? summaryOf(text, warning.counted) : text;
        warning.second = now;
        warning.counted = 0;
    }
    writeRoute(Route::Logged, line);
}

void forgetRepeated(int con) {
    std::vector<std::string> lines;
    {
        RepeatedWarnings& warnings = repeatedWarnings();
        std::lock_guard guard(warnings.lock);
        auto first = warnings.seen.lower_bound({con, std::string()});
        auto last = first;
        for (; last != warnings.seen.end() && last->first.first == con; ++last)
            if (last->second.counted > 0)
                lines.push_back(summaryOf(last->second.text, last->second.counted));
        warnings.seen.erase(first, last);
    }
    for (const std::string& line : lines)
        writeRoute(Route::Logged, line);
}

void setDebugOutput(bool on) {
    if (on) {
        debugOutput = true;
        printDebug("Debug ON\n");
        return;
    }
    printDebug("Debug OFF\n");
    debugOutput = false;
}

bool debugOutputIsOn() {
    return debugOutput;
}

// ---- Log file --------------------------------------------------------------

std::string logFileName(int number) {
    return serverSettings.ServerLogDir + "/L" + std::to_string(serverSettings.ServerPort) + "." +
           std::to_string(number);
}

int openLog() {
    closeLog();
    const std::string& folder = serverSettings.ServerLogDir;
    std::error_code error;
    std::filesystem::create_directory(folder, error);
    std::string path;
    if (error)
        printError("[E] cannot create dir '%s'.\n", folder.c_str());
    else if (serverSettings.ServerPort >= 0)
        path = logFileName(0);
    return openLogAt(path);
}

bool logIsOpen() {
    LogFile& log = logFile();
    std::lock_guard guard(log.lock);
    return log.stream != nullptr;
}

void flush_log() {
    printPlain("[M] Log flushing\n");
    int result;
    {
        LogFile& log = logFile();
        std::lock_guard guard(log.lock);
        if (!log.stream)
            result = 1;
        else
            result = std::fflush(log.stream) == 0 ? 0 : -1;
    }
    if (result > 0)
        printLogged("[W] flush_log : logfile is not opened yet.\n");
    else if (result < 0)
        printLogged("[W] cannot flush log\n");
}

void closeLog() {
    if (!logIsOpen())
        return;
    flush_log();
    LogFile& log = logFile();
    std::lock_guard guard(log.lock);
    if (log.stream)
        std::fclose(log.stream);
    log.stream = nullptr;
}

void rename_log() {
    if (!logIsOpen()) {
        printLogged("[W] rename_log: logfile is not opened.\n");
        return;
    }
    printLogged("logfile Rotation.\n");
    int keep = serverSettings.LogStoreNum;
    std::string oldest = logFileName(keep);
    if (isFileExist(oldest))
        printLogged("[W] old log file %s is overwritten.\n", oldest.c_str());
    closeLog();
    for (int number : existingLogNumbers(keep)) {
        std::string name = logFileName(number);
        printDebug("check isFileExist %s\n", name.c_str());
        std::error_code error;
        std::filesystem::rename(name, logFileName(number + 1), error);
    }
    openLogAt(logFileName(0));
}

bool isFileExist(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// ---- Timer table -----------------------------------------------------------

int addTimer(TimerTable& table, std::time_t due, TimerCallback callback) {
    for (std::size_t slot = 0; slot < table.slots.size(); ++slot) {
        TimerSlot& timer = table.slots[slot];
        if (timer.number != -1)
            continue;
        timer = {static_cast<int>(slot), due, callback};
        return timer.number;
    }
    return -1;
}

void cancelTimer(TimerTable& table, int slot) {
    if (slot < 0 || slot >= static_cast<int>(table.slots.size()))
        return;
    table.slots[static_cast<std::size_t>(slot)] = TimerSlot{};
}

void runDueTimers(TimerTable& table) {
    std::time_t now = serverTime();
    for (TimerSlot& timer : table.slots) {
        if (timer.number == -1 || timer.due >= now)
            continue;
        // Freed first, so the callback may take the slot again.
        TimerCallback callback = timer.callback;
        timer = TimerSlot{};
        if (callback)
            callback(table);
    }
}

void listTimers(const TimerTable& table) {
    for (std::size_t slot = 0; slot < table.slots.size(); ++slot) {
        const TimerSlot& timer = table.slots[slot];
        if (timer.number == -1) {
            printPlain("%zu:unused\n", slot);
            continue;
        }
        std::tm due = localTime(timer.due);
        char calendar[64];
        if (!asctime_r(&due, calendar))
            calendar[0] = '\0';
        printPlain("%zu:%s", slot, calendar);
    }
}

std::time_t nextLogRotationTime(std::time_t now, int hour) {
    std::tm due = localTime(now);
    if (due.tm_hour >= hour)
        due.tm_mday += 1;
    due.tm_hour = hour;
    due.tm_min = 0;
    due.tm_sec = 0;
    due.tm_isdst = -1;
    return std::mktime(&due);
}

int addLogRotationTimer(TimerTable& table) {
    if (serverSettings.ClockTick <= 0 || serverSettings.LogStoreNum == 0)
        return -1;
    return addTimer(table, nextLogRotationTime(serverTime(), serverSettings.LogRenameTime),
                    rotateLogDaily);
}
