// Output routes of the server, the log file with its daily rotation, the
// timer table that drives the rotation, and the clock all of them read.
//
// Every text the server writes goes through one route; the caller chooses it:
//   plain       console only
//   logged      console, and the log with a time stamp
//   debug       as logged, but only while debug output is on
//   error       standard error stream, and the log with a time stamp
//   statistics  console, and the log without a time stamp
#pragma once

#include <array>
#include <cstdarg>
#include <ctime>
#include <string>
#include <string_view>

// ---- Clock -----------------------------------------------------------------

// Seconds since the epoch, as time() gives them; tests install their own.
using ServerClock = std::time_t (*)();
std::time_t serverTime();
// nullptr puts the system clock back.
void setServerClock(ServerClock clock);

// ---- Where the routes' texts end up ----------------------------------------

// Sends text on the console socket, as much of it as the socket takes before
// it would block. The default writes on the socket itself; the frame or a test
// may install another.
using ConsoleWriter = void (*)(int socket, std::string_view text);
// nullptr puts the default back.
void setConsoleWriter(ConsoleWriter writer);

// Writes text on the standard error stream (default) or wherever a test wants.
using ErrorWriter = void (*)(std::string_view text);
void setErrorWriter(ErrorWriter writer);

// ---- Formatting ------------------------------------------------------------

// printf rules with no length limit; a failed format gives an empty text.
std::string formatText(const char* format, std::va_list arguments);

// ---- Routes ----------------------------------------------------------------

// Formatted with printf rules; texts have no length limit. Plain output is
// sent to the console in serverSettings.UIsock and dropped when none is
// connected; a log line is written only while a log is open.
void printPlain(const char* format, ...) __attribute__((format(printf, 1, 2)));
void printLogged(const char* format, ...) __attribute__((format(printf, 1, 2)));
void printDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));
void printError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void printStatistics(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---- Repeated warnings -----------------------------------------------------

// A warning that a busy connection can repeat with every packet (a peer that
// never reads fills its queue again each time): the first in a second is
// logged as printLogged would, the rest of that second are only counted, and
// the next one after it is logged once with "... N more in the last second",
// so the log grows with time, not with traffic.
void printRepeated(int con, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Logs what is still counted for the connection and forgets it (the
// connection has closed, and its number goes to the next peer).
void forgetRepeated(int con);

// ---- Debug switch ----------------------------------------------------------

// "debug on" / "debug off": both the switching on and the switching off are
// announced on the debug route ("Debug ON\n", "Debug OFF\n").
void setDebugOutput(bool on);
bool debugOutputIsOn();

// ---- Log file --------------------------------------------------------------

// "<ServerLogDir>/L<ServerPort>.<number>"; 0 is the current log.
std::string logFileName(int number);
// Creates ServerLogDir (one level) and opens the current log for appending.
// Returns 0, or -1 when the server has to run without a log.
int openLog();
bool logIsOpen();
void flush_log();
// Flushes and closes the current log, if one is open.
void closeLog();
// Shifts L.0 to L.1, ..., L.(N-1) to L.N with N = LogStoreNum, dropping the
// former L.N, and opens a fresh L.0.
void rename_log();
bool isFileExist(const std::string& path);

// ---- Timer table -----------------------------------------------------------

struct TimerTable;
using TimerCallback = void (*)(TimerTable& table);

struct TimerSlot {
    int number = -1; // -1 = free
    std::time_t due = 0;
    TimerCallback callback = nullptr;
};

struct TimerTable {
    std::array<TimerSlot, 3> slots;
};

// Returns the slot taken, or -1 when all slots are in use.
int addTimer(TimerTable& table, std::time_t due, TimerCallback callback);
// Frees a slot; numbers outside the table are ignored.
void cancelTimer(TimerTable& table, int slot);
// Frees every slot whose due time has passed and then calls its callback
// (once per clock tick).
void runDueTimers(TimerTable& table);
// Console command "m".
void listTimers(const TimerTable& table);

// The next time, after now, whose local hour is the given one (0-24) with
// minutes and seconds 0: later today, or else tomorrow.
std::time_t nextLogRotationTime(std::time_t now, int hour);
// Adds the daily log rotation when ClockTick > 0 and LogStoreNum != 0.
// Returns the slot taken, or -1 when no rotation was added.
int addLogRotationTimer(TimerTable& table);
