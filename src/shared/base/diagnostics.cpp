/*
 * Keeps the process-wide flag table and the routing of every report made here. Each report is
 * formatted into one string, given its prefix and line feed, escaped by printableReport and handed
 * to the installed sink or, without one, to standard error. krError, krWarning and krMessage first
 * check their flag, while the Str, Int, Box and Notice forms report whatever the flags say.
 * Reports that end the process go through krEndProcess, so a fatal handler installed beforehand
 * can turn the ending into a return or an exception.
 */
#include "base/diagnostics.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "base/memory.h"
#include "host/messages.h"

namespace {

// Nine rows, with the id-0 end row last; every lookup stops at that row, so a row placed after it
// would never be seen. Warnings, errors and messages start on, and every debug flag starts off.
constexpr std::array<KrFlag, 9> kInitialFlags{{
    {"warning", KR_FLAG_WARNING, 1},
    {"error", KR_FLAG_ERROR, 1},
    {"message", KR_FLAG_MESSAGE, 1},
    {"krdebug", KR_FLAG_KRDEBUG, 0},
    {"rwdebug", KR_FLAG_RWDEBUG, 0},
    {"qvdebug", KR_FLAG_QVDEBUG, 0},
    {"tkdebug", KR_FLAG_TKDEBUG, 0},
    {"authdebug", KR_FLAG_AUTHDEBUG, 0},
    {"", 0, 0}, // end row
}};

// Process-wide: every world, the parser and the writer report through the
// one sink under the one flag table, and a failure ends the one process.
struct Diagnostics {
    // A copy of kInitialFlags, so krResetFlags can restore the start-up values by assigning the
    // constant again.
    std::array<KrFlag, 9> flagTable = kInitialFlags;
    // Empty until a sink is installed; while empty, krEmitDiagnostic writes to standard error
    // instead.
    KrDiagnosticSink sink;
    KrFatalHandler fatalHandler = nullptr;
};

// A function-local static is built on first call, so reports made from the initialisers of other
// globals do not depend on the order in which files are initialised.
Diagnostics& diagnostics() {
    static Diagnostics state;
    return state;
}

constexpr int kVerbosePreference = 7;

// Gives null for an unknown id and for 0, because the walk stops at the end row before comparing
// its id.
KrFlag* findFlagById(int id) {
    for (KrFlag* row = diagnostics().flagTable.data(); row->id != 0; ++row) {
        if (row->id == id)
            return row;
    }
    return nullptr;
}

// Unlike findFlagById, this gives the end row rather than null when no name matches; callers tell
// the two apart by the row's id of 0.
KrFlag* findFlagByName(const char* name) {
    KrFlag* row = diagnostics().flagTable.data();
    for (; row->id != 0; ++row) {
        if (krStrcmp(row->name, name) == 0)
            return row;
    }
    return row;
}

// One report text; a text longer than the report buffer is cut at its end.
std::string formatText(const char* format, va_list arguments) {
    // vsnprintf writes at most kKrReportBufferSize - 1 characters plus a terminator, so a longer
    // text comes back cut to 4095 bytes; a negative result gives an empty text.
    char buffer[kKrReportBufferSize];
    int length = std::vsnprintf(buffer, sizeof buffer, format ? format : "(null)", arguments);
    if (length < 0)
        return {};
    return buffer;
}

std::string textOrNull(const char* text) {
    return text ? text : "(null)";
}

void emitWithPrefix(const char* prefix, const std::string& text) {
    std::string report;
    report.reserve(text.size() + 16);
    report.append(prefix).append(text).push_back('\n');
    krEmitDiagnostic(report);
}

void emitWarning(const std::string& text) {
    emitWithPrefix("KrWarning: ", text);
}

// If the fatal handler returns, this returns too and its caller carries on.
void emitErrorAndEnd(const std::string& text) {
    emitWithPrefix("KrError: ", text);
    krEndProcess(1);
}

// Reports quote names and text from the input; a byte outside printable
// ASCII written raw could drive the user's terminal, so it is shown as \xHH.
// Line ends and tabs shape the report and stay.
std::string printableReport(std::string_view report) {
    std::string shown;
    shown.reserve(report.size());
    for (const char c : report) {
        const auto byte = static_cast<unsigned char>(c);
        // Example: byte 0x1B fails the test and comes out as the four characters \x1B; byte 0xE9
        // becomes \xE9 from its high nibble 14 and low nibble 9.
        if ((byte >= 0x20 && byte < 0x7f) || c == '\n' || c == '\t') {
            shown.push_back(c);
            continue;
        }
        constexpr char kHexDigits[] = "0123456789ABCDEF";
        shown += "\\x";
        shown.push_back(kHexDigits[byte >> 4]);
        shown.push_back(kHexDigits[byte & 0x0f]);
    }
    return shown;
}

} // namespace

void krResetFlags() {
    diagnostics().flagTable = kInitialFlags;
}

void krOnFlags(int id) {
    if (KrFlag* row = findFlagById(id))
        row->value = 1;
}

void krOffFlags(int id) {
    if (KrFlag* row = findFlagById(id))
        row->value = 0;
}

int krIsFlags(int id) {
    const KrFlag* row = findFlagById(id);
    return row ? row->value : 0;
}

int krIsORFlags(int id, ...) {
    va_list ids;
    va_start(ids, id);
    int result = 0;
    // The first id comes from the named parameter and the rest from the list until a 0; a list
    // that starts with 0 gives 0 here, while krIsANDFlags gives 1 for it.
    for (; id != 0; id = va_arg(ids, int)) {
        if (krIsFlags(id)) {
            result = 1;
            break;
        }
    }
    va_end(ids);
    return result;
}

int krIsANDFlags(int id, ...) {
    va_list ids;
    va_start(ids, id);
    int result = 1;
    for (; id != 0; id = va_arg(ids, int)) {
        if (!krIsFlags(id)) {
            result = 0;
            break;
        }
    }
    va_end(ids);
    return result;
}

KrFlag* krArgOnFlags(const char* name) {
    if (!name)
        return nullptr;
    KrFlag* row = findFlagByName(name);
    // An unknown name changes nothing, and the end row is still returned.
    if (row->id != 0)
        row->value = 1;
    return row;
}

KrFlag* krArgOffFlags(const char* name) {
    if (!name)
        return nullptr;
    KrFlag* row = findFlagByName(name);
    if (row->id != 0)
        row->value = 0;
    return row;
}

KrDiagnosticSink krSetDiagnosticSink(KrDiagnosticSink sink) {
    // The old sink is moved out and returned, so a caller such as KrDiagnosticCapture can put it
    // back later.
    return std::exchange(diagnostics().sink, std::move(sink));
}

void krEmitDiagnostic(std::string_view report) {
    // Escaping happens before the sink sees the text, so custom sinks and standard error receive
    // the same bytes.
    const std::string shown = printableReport(report);
    const KrDiagnosticSink& sink = diagnostics().sink;
    if (sink) {
        sink(shown);
        return;
    }
    std::fwrite(shown.data(), 1, shown.size(), stderr);
}

KrFatalHandler krSetFatalHandler(KrFatalHandler handler) {
    return std::exchange(diagnostics().fatalHandler, handler);
}

void krEndProcess(int status) {
    // A handler that returns makes this return as well; the process exits here only when no
    // handler is installed.
    if (const KrFatalHandler handler = diagnostics().fatalHandler) {
        handler(status);
        return;
    }
    std::exit(status);
}

void krError(const char* format, ...) {
    // With the error flag off, the report is neither formatted nor emitted, and the process goes
    // on.
    if (!krIsFlags(KR_FLAG_ERROR))
        return;
    va_list arguments;
    va_start(arguments, format);
    std::string text = formatText(format, arguments);
    va_end(arguments);
    emitErrorAndEnd(text);
}

// No flag check: this form and krErrorInt always report and end the process, and a null part
// prints as "(null)".
void krErrorStr(const char* a, const char* b) {
    emitErrorAndEnd(textOrNull(a) + " " + textOrNull(b));
}

void krErrorInt(const char* a, int n) {
    emitErrorAndEnd(textOrNull(a) + " " + std::to_string(n));
}

void krWarning(const char* format, ...) {
    if (!krIsFlags(KR_FLAG_WARNING))
        return;
    va_list arguments;
    va_start(arguments, format);
    std::string text = formatText(format, arguments);
    va_end(arguments);
    emitWarning(text);
}

// Unlike krWarning, this and krNotice report even while the warning flag is off.
void krWarningBox(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string text = formatText(format, arguments);
    va_end(arguments);
    emitWarning(text);
}

void krNotice(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string text = formatText(format, arguments);
    va_end(arguments);
    emitWarning(text);
}

void krWarningStr(const char* a, const char* b) {
    emitWarning(textOrNull(a) + " " + textOrNull(b));
}

void krWarningInt(const char* a, int n) {
    emitWarning(textOrNull(a) + " " + std::to_string(n));
}

void krVerboseWarning(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string text = formatText(format, arguments);
    va_end(arguments);

    int verbose = 0;
    // The report bypasses the warning flag only when krGetPref succeeds (returns 0) and yields
    // exactly 1; any other outcome falls back to the flag.
    if (krGetPref(kVerbosePreference, &verbose) == 0 && verbose == 1) {
        emitWarning(text);
        return;
    }
    if (krIsFlags(KR_FLAG_WARNING))
        emitWarning(text);
}

void krMessage(const char* functionName, const char* format, ...) {
    if (!krIsFlags(KR_FLAG_MESSAGE))
        return;
    va_list arguments;
    va_start(arguments, format);
    std::string text = formatText(format, arguments);
    va_end(arguments);

    // The report reads name(): text, escaped like the others but without the KrWarning or KrError
    // prefix.
    std::string report = textOrNull(functionName);
    report.append("(): ").append(text).push_back('\n');
    krEmitDiagnostic(report);
}

void krDebugDumpMessage(const char* path, const char* text) {
    if (!text)
        return;
    // A null path sends the text through krWarning, so it is dropped while the warning flag is
    // off; otherwise the text is appended as it is, with no line feed added.
    if (!path) {
        krWarning("%s", text);
        return;
    }
    std::FILE* file = std::fopen(path, "a");
    if (!file) {
        krWarning("krDebugDumpMessage : can not open '%s'.", path);
        return;
    }
    std::fputs(text, file);
    std::fclose(file);
}

void krAssertionFailed(const char* condition, const char* file, int line) {
    std::string report = std::string("Assertion failed: ") + condition;
    if (file != nullptr)
        report += std::string(", file ") + file + ", line " + std::to_string(line);
    krEmitDiagnostic(report + "\n");
    // This calls abort rather than krEndProcess, so neither a fatal handler nor a KrFatalTrap can
    // catch an assertion failure.
    std::abort();
}
