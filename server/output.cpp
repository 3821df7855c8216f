/*
 * Formats text with printf rules and sends it on one of five routes to the console socket, the
 * standard error stream and a log file, and rotates that log by size and daily. The clocks and the
 * two writers are function pointers held in atomics, so a test or the frame can swap them while
 * other threads read them. Every use of the single log stream takes LogFile's mutex; code that
 * already holds it writes through errorWriter directly instead of a route. Daily rotation runs
 * through the three-slot timer table: addLogRotationTimer schedules rotateLogDaily, runDueTimers
 * fires it, and it schedules itself again.
 */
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

// Replaced whole by setServerClock; a reader on any thread gets either the old or the new clock,
// never a torn pointer.
std::atomic<ServerClock> currentClock{systemClock};
std::chrono::steady_clock::time_point steadyClock() {
    return std::chrono::steady_clock::now();
}

std::atomic<ServerTimerClock> currentTimerClock{steadyClock};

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
        // MSG_NOSIGNAL keeps a console that has gone away from raising SIGPIPE, and MSG_DONTWAIT
        // returns at once instead of waiting for room; a partial send loops on the rest.
        ssize_t sent = ::send(socket, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && errno == EINTR)
            continue;
        // Zero, EAGAIN or any other error drops whatever is left of the text.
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
    // The format always yields 18 characters, well inside the buffer; strftime would return 0 if
    // it did not fit.
    std::size_t length = std::strftime(text, sizeof text, "%m/%d/%y %H:%M:%S ", &now);
    return std::string(text, length);
}

void rotateBySize(LogFile& log);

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
    // A LogMaxBytes of 0 or less turns size rotation off; after an append and a flush, ftell is
    // the size of the file.
    const long bound = serverSettings.LogMaxBytes;
    if (bound > 0 && std::ftell(log.stream) >= bound)
        rotateBySize(log);
}

int openLogAt(const std::string& path) {
    // An empty path counts as failure, so openLog's error cases also end here with -1.
    std::FILE* stream = path.empty() ? nullptr : std::fopen(path.c_str(), "a");
    if (!stream) {
        // Printed before taking the lock, because printError writes to the log and takes the same
        // mutex.
        printError("[E] cannot open logfile\n");
        return -1;
    }
    LogFile& log = logFile();
    std::lock_guard guard(log.lock);
    // Callers close any earlier stream first: openLog through closeLog, and both rotations before
    // they rename.
    log.stream = stream;
    return 0;
}

// ---- Formatting ------------------------------------------------------------

void writePlain(std::string_view text) {
    int socket = serverSettings.UIsock;
    // A UIsock of 0 means no console is connected, so plain output is dropped.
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
    // Tested before formatting, so a disabled debug line costs no formatting at all.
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
    // A folder that cannot be read, or an error while iterating, simply ends the loop with the
    // numbers found so far.
    for (; !error && folder != std::filesystem::directory_iterator(); folder.increment(error)) {
        std::string name = folder->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const char* first = name.data() + prefix.size();
        const char* last = name.data() + name.size();
        int number = 0;
        auto [end, status] = std::from_chars(first, last, number);
        // from_chars accepts no sign or spaces. For port 4000 and limit 3, the names L4000.0,
        // L4000.2, L4000.5 and L4000.x give the result {2, 0}.
        if (status != std::errc() || end != last || number < 0 || number >= limit)
            continue;
        if (std::string_view(first, last) != std::to_string(number)) // "L5126.01" is not log 1
            continue;
        numbers.push_back(number);
    }
    // Highest first, so each rename goes to a name already moved away: with 0, 1 and 2 the order
    // is 2→3, 1→2, 0→1. Ascending order would overwrite L.1 with L.0 before L.1 had moved.
    std::sort(numbers.begin(), numbers.end(), std::greater<>());
    return numbers;
}

// Moves L.0 to L.1, ..., L.(keep-1) to L.keep, the former L.keep dropped.
void shiftLogFiles(int keep) {
    for (int number : existingLogNumbers(keep)) {
        std::error_code error;
        // On POSIX, rename replaces an existing target, which is how the former L.keep is dropped;
        // rename errors are ignored.
        std::filesystem::rename(logFileName(number), logFileName(number + 1), error);
    }
}

// The size bound holds whatever the traffic: the full log goes to L.1 as the
// daily rotation's would, also when the daily rotation is off.
void rotateBySize(LogFile& log) {
    const std::string stamp = timeStamp();
    // The notice goes into the full file before it is closed, so it ends the old log.
    std::fprintf(log.stream, "%slogfile Rotation: LogMaxBytes %d reached.\n", stamp.c_str(),
                 serverSettings.LogMaxBytes);
    std::fclose(log.stream);
    log.stream = nullptr;
    // With LogStoreNum 0 or negative, at least one old file is still kept.
    shiftLogFiles(std::max(serverSettings.LogStoreNum, 1));
    log.stream = std::fopen(logFileName(0).c_str(), "a");
    if (!log.stream)
        errorWriter.load()("[E] cannot open logfile\n");
}

void rotateLogDaily(TimerTable& table) {
    rename_log();
    // runDueTimers has already freed this slot, so addTimer can hand the same slot back.
    addTimer(table, nextLogRotationTime(serverTime(), serverSettings.LogRenameTime),
             rotateLogDaily);
}

} // namespace

std::string formatText(const char* format, std::va_list arguments) {
    std::va_list measuring;
    va_copy(measuring, arguments);
    // Measured on a copy, because vsnprintf consumes the va_list that the second pass still needs.
    int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    if (length <= 0)
        return {};
    // One more byte for the terminator vsnprintf writes; the resize then drops it.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, arguments);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

namespace {

// `text` with every byte outside printable ASCII and the backslash, and with
// `quote` the single quote too, as "\xNN".
std::string escaped(std::string_view text, bool quote) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes 0x80 and above are kept as they are. A tab (0x09) becomes "\x09", and a backslash
        // becomes "\x5c".
        if (byte >= 0x20 && byte != 0x7f && byte != '\\' && !(quote && byte == '\'')) {
            shown.push_back(c);
            continue;
        }
        shown += "\\x";
        shown.push_back(Digits[byte >> 4]);
        shown.push_back(Digits[byte & 0xf]);
    }
    return shown;
}

} // namespace

std::string printable(std::string_view text) {
    return escaped(text, true);
}

std::string printableOnConsole(std::string_view text) {
    return escaped(text, false);
}

// ---- Clock -----------------------------------------------------------------

std::time_t serverTime() {
    return currentClock.load()();
}

void setServerClock(ServerClock clock) {
    currentClock = clock ? clock : systemClock;
}

std::chrono::steady_clock::time_point serverTimerTime() {
    return currentTimerClock.load()();
}

void setServerTimerClock(ServerTimerClock clock) {
    currentTimerClock = clock ? clock : steadyClock;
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

// ---- Repeated lines --------------------------------------------------------

namespace {

std::string summaryOf(std::string text, int counted) {
    // Trailing newlines are stripped so the count lands on the same line: "refused\n" with 4 gives
    // "refused ... 4 more in the last second\n".
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text + " ... " + std::to_string(counted) + " more in the last second\n";
}

RepeatLimiter& repeatedLines() {
    static RepeatLimiter limiter;
    return limiter;
}

} // namespace

std::vector<std::string> RepeatLimiter::admit(int source, const char* kind, std::string text,
                                              std::time_t now) {
    std::lock_guard guard(lock_);
    // The kind is stored as a std::string, so two equal formats match by their contents, not by
    // their pointers.
    auto [entry, fresh] = seen_.try_emplace({source, kind});
    Counted& counted = entry->second;
    // Same second as the last written line: the line is only counted, and its text is kept for a
    // later summary.
    if (!fresh && now == counted.second) {
        counted.counted += 1;
        counted.text = std::move(text);
        return {};
    }
    // What an earlier second only counted and no flush has written yet rides
    // on the new line.
    std::string line = counted.counted > 0 ? summaryOf(std::move(text), counted.counted) : text;
    counted.second = now;
    counted.counted = 0;
    return {std::move(line)};
}

std::vector<std::string> RepeatLimiter::summaries(std::time_t now, bool everything) {
    std::vector<std::string> lines;
    std::lock_guard guard(lock_);
    for (auto& [key, counted] : seen_) {
        // Entries of the current second can still grow, so they wait unless everything is asked
        // for.
        if (counted.counted == 0 || (!everything && counted.second == now))
            continue;
        lines.push_back(summaryOf(counted.text, counted.counted));
        counted.counted = 0;
    }
    // Forgetting every entry means a restarted server starts all counts afresh.
    if (everything)
        seen_.clear();
    return lines;
}

void printRepeated(int con, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::string text = formatText(format, arguments);
    va_end(arguments);
    // The connection is the source and the format pointer is the kind.
    for (const std::string& line :
         repeatedLines().admit(con, format, std::move(text), serverTime()))
        writeRoute(Route::Logged, line);
}

void flushRepeated(bool everything) {
    for (const std::string& line : repeatedLines().summaries(serverTime(), everything))
        writeRoute(Route::Logged, line);
}

void setDebugOutput(bool on) {
    if (on) {
        // Switched on first, so that "Debug ON" itself passes the debug check.
        debugOutput = true;
        printDebug("Debug ON\n");
        return;
    }
    // Announced while still on, so that "Debug OFF" is shown before output stops.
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
    // Creates one level only; a folder that already exists is not an error.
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
    // flush_log takes the log lock itself, so it must run before this lock_guard.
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
    // Unlike size rotation, LogStoreNum is used here as it stands.
    int keep = serverSettings.LogStoreNum;
    std::string oldest = logFileName(keep);
    if (isFileExist(oldest))
        printLogged("[W] old log file %s is overwritten.\n", oldest.c_str());
    // Closed before the renames, so later lines go to a fresh L.0 and not to the file that now
    // carries a number.
    closeLog();
    for (int number : existingLogNumbers(keep)) {
        std::string name = logFileName(number);
        printDebug("check isFileExist %s\n", name.c_str());
        std::error_code error;
        std::filesystem::rename(name, logFileName(number + 1), error);
    }
    // If this fails, the stream is null, so the error reaches the standard error stream only.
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
        // The slot index is stored as number, so any value other than -1 marks the slot in use.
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
        // Fires only once now is past due: a timer due at 100 runs on the first tick whose now is
        // 101 or later.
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
        // asctime_r's text ends in a newline, which is why the format below has none.
        if (!asctime_r(&due, calendar))
            calendar[0] = '\0';
        printPlain("%zu:%s", slot, calendar);
    }
}

std::time_t nextLogRotationTime(std::time_t now, int hour) {
    std::tm due = localTime(now);
    // An hour equal to the current one moves the time to tomorrow: at 14:30, hour 14 gives
    // tomorrow 14:00 and hour 15 gives today 15:00. mktime normalises a day past the month's end,
    // and hour 24 becomes 00:00 of the next day.
    if (due.tm_hour >= hour)
        due.tm_mday += 1;
    due.tm_hour = hour;
    due.tm_min = 0;
    due.tm_sec = 0;
    // -1 lets mktime decide daylight saving for the target day, not for now.
    due.tm_isdst = -1;
    return std::mktime(&due);
}

int addLogRotationTimer(TimerTable& table) {
    // Without ticks the table is never run, and LogStoreNum 0 means no daily rotation; size
    // rotation in writeLogLine works either way.
    if (serverSettings.ClockTick <= 0 || serverSettings.LogStoreNum == 0)
        return -1;
    return addTimer(table, nextLogRotationTime(serverTime(), serverSettings.LogRenameTime),
                    rotateLogDaily);
}
