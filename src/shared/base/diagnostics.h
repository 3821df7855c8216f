#pragma once
// Run-time flags and the library's reports. Every report is formatted first,
// then handed as one finished text to a single sink, so a test can capture the
// exact bytes and a host can redirect them.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

// One row of the process-wide flag table. The name field keeps the table's
// fixed 12-byte layout; an id of 0 marks the end row.
struct KrFlag {
    char name[12];
    int id;
    int value;
};

enum KrFlagId : int {
    KR_FLAG_WARNING = 1,
    KR_FLAG_ERROR = 2,
    KR_FLAG_MESSAGE = 3,
    KR_FLAG_KRDEBUG = 4,
    KR_FLAG_RWDEBUG = 5,
    KR_FLAG_QVDEBUG = 6,
    KR_FLAG_TKDEBUG = 7,
    KR_FLAG_AUTHDEBUG = 8,
};

// Every formatted report text holds at most this many bytes, terminator
// included; a longer text is cut at the end.
inline constexpr std::size_t kKrReportBufferSize = 4096;

void krOnFlags(int id);
void krOffFlags(int id);
int krIsFlags(int id);
// Both take a list of ids ended by 0.
int krIsORFlags(int id, ...);
int krIsANDFlags(int id, ...);
KrFlag* krArgOnFlags(const char* name);
KrFlag* krArgOffFlags(const char* name);
// Puts every flag back to its value at start-up (tests, re-initialising hosts).
void krResetFlags();

#define KR_PRINTF_LIKE(format_index, first_arg)                                                    \
    __attribute__((format(printf, format_index, first_arg)))

void krError(const char* format, ...) KR_PRINTF_LIKE(1, 2);
void krErrorStr(const char* a, const char* b);
void krErrorInt(const char* a, int n);
void krWarning(const char* format, ...) KR_PRINTF_LIKE(1, 2);
void krWarningBox(const char* format, ...) KR_PRINTF_LIKE(1, 2);
void krNotice(const char* format, ...) KR_PRINTF_LIKE(1, 2);
void krWarningStr(const char* a, const char* b);
void krWarningInt(const char* a, int n);
void krVerboseWarning(const char* format, ...) KR_PRINTF_LIKE(1, 2);
void krMessage(const char* functionName, const char* format, ...) KR_PRINTF_LIKE(2, 3);

// Appends text unchanged to the file at path; a null path reports it as a warning.
void krDebugDumpMessage(const char* path, const char* text);

// --- Where reports go -------------------------------------------------------

// Receives one complete report: prefix, text and line feed.
using KrDiagnosticSink = std::function<void(std::string_view report)>;

// Installs a sink and returns the previous one; an empty sink restores the
// default, which writes each report to standard error in one write.
KrDiagnosticSink krSetDiagnosticSink(KrDiagnosticSink sink);

// Hands a finished report to the current sink. The other report families of
// the system (parser, writer, message table) print through this as well.
void krEmitDiagnostic(std::string_view report);

// Called where a report ends the process; the default exits with the status.
// Only tests and fuzzers replace it: a handler that returns makes the report
// return to its caller as if the "error" flag were off, and a handler may throw.
using KrFatalHandler = void (*)(int status);
KrFatalHandler krSetFatalHandler(KrFatalHandler handler);

// Ends the process with the status through the fatal handler (other report
// families that end the converter use this too).
void krEndProcess(int status);

// A broken caller contract (a null record where one is required) is a
// programming fault, not bad input: report where it happened and stop, in
// every build type. `file` is the module's short name.
[[noreturn]] void krAssertionFailed(const char* condition, const char* file, int line);

// Collects every report made while it lives, for tests that check exact texts.
class KrDiagnosticCapture {
  public:
    KrDiagnosticCapture()
        : previous_(
              krSetDiagnosticSink([this](std::string_view report) { text_.append(report); })) {}
    ~KrDiagnosticCapture() { krSetDiagnosticSink(std::move(previous_)); }
    KrDiagnosticCapture(const KrDiagnosticCapture&) = delete;
    KrDiagnosticCapture& operator=(const KrDiagnosticCapture&) = delete;

    const std::string& text() const { return text_; }
    // Returns what was collected so far and starts afresh.
    std::string take() { return std::exchange(text_, {}); }

  private:
    std::string text_;
    KrDiagnosticSink previous_;
};

// Thrown instead of ending the process while a KrFatalTrap lives.
struct KrFatalExit {
    int status;
};

// Turns a report that would end the process into a KrFatalExit exception, so a
// test or a fuzzer can go on with the next input.
class KrFatalTrap {
  public:
    KrFatalTrap() : previous_(krSetFatalHandler(&throwFatalExit)) {}
    ~KrFatalTrap() { krSetFatalHandler(previous_); }
    KrFatalTrap(const KrFatalTrap&) = delete;
    KrFatalTrap& operator=(const KrFatalTrap&) = delete;

  private:
    static void throwFatalExit(int status) { throw KrFatalExit{status}; }
    KrFatalHandler previous_;
};
