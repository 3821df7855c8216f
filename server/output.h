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
#include <chrono>
#include <cstdarg>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// ---- Clock -----------------------------------------------------------------

// Seconds since the epoch, as time() gives them; tests install their own.
using ServerClock = std::time_t (*)();
std::time_t serverTime();
// nullptr puts the system clock back.
void setServerClock(ServerClock clock);

// The monotonic time of the timers that judge openings: their time-out, the
// console's answer delay and a guessing address's back-off. Tests install
// their own, so that waiting for a timer costs them no real seconds.
using ServerTimerClock = std::chrono::steady_clock::time_point (*)();
std::chrono::steady_clock::time_point serverTimerTime();
// nullptr puts the steady clock back.
void setServerTimerClock(ServerTimerClock clock);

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

// A peer's text (a user's name, a URL, an attribute) as it may be written to
// the log or a terminal: control characters, the backslash and the single
// quote become "\xNN" escapes, so a newline cannot forge a log line, a quote
// cannot end the quoted field it stands in and fake the next ones, and no
// escape sequence reaches the administrator's terminal.
std::string printable(std::string_view text);
// The same text as the console and the control panel show it, where it
// stands in no quoted field a reader splits: as printable, but a single
// quote stays a quote ("O'Brien").
std::string printableOnConsole(std::string_view text);

// ---- Routes ----------------------------------------------------------------

// Formatted with printf rules; texts have no length limit. Plain output is
// sent to the console in serverSettings.UIsock and dropped when none is
// connected; a log line is written only while a log is open.
void printPlain(const char* format, ...) __attribute__((format(printf, 1, 2)));
void printLogged(const char* format, ...) __attribute__((format(printf, 1, 2)));
void printDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));
void printError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void printStatistics(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---- Repeated lines --------------------------------------------------------

// Counts lines of one kind (format) from one source, so that a line a peer
// can cause as often as it likes is written at most once a second, and what
// was only counted in that second once more as a summary.
class RepeatLimiter {
  public:
    // The lines to write now: none when this one is only counted, else it
    // (with the count of an earlier second not written yet).
    std::vector<std::string> admit(int source, const char* kind, std::string text, std::time_t now);
    // "<latest line> ... N more in the last second" for every kind counted in
    // a second before `now`, counting anew; with `everything`, for every kind
    // counted, and all is forgotten (the server stops).
    std::vector<std::string> summaries(std::time_t now, bool everything = false);

  private:
    struct Counted {
        std::time_t second = 0; // when the last written line was written
        int counted = 0;        // lines since then that were only counted
        std::string text;       // the latest of them, for the summary
    };
    std::mutex lock_;
    // By source and kind: one peer's flood never hides another's. A source's
    // counts outlive its connection, so reconnecting does not start afresh.
    std::map<std::pair<int, std::string>, Counted> seen_;
};

// A line any peer can cause at will (a refused opening, a malformed or
// refused packet): logged as printLogged would, at most
// once a second per connection and format; `con` is -1 before a connection
// has a record. What was only counted is logged by flushRepeated.
void printRepeated(int con, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Logs the summaries of the seconds that have passed (a few times a second,
// and with `everything` when the server stops).
void flushRepeated(bool everything = false);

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
