// Reports are composed into std::string, so no text is ever cut or overflows
// whatever the length of names and values read from the file.
#include "parser_messages.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstdarg>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "base/diagnostics.h"
#include "base/text_format.h"
#include "base/text_keys.h"
#include "host/messages.h"

namespace {

constexpr int kVerbosePreference = 7;
constexpr std::size_t kTemplateBufferSize = 512;

// A report that comes again and again (a node the reader does not know, a
// hundred thousand times over) would bury the others and fill the disk: after
// this many alike, the rest are counted and summed up in one line when the
// file they name is done.
constexpr unsigned long kShownAlike = 5;
// Reports told apart at most; further kinds are printed without counting, so
// that the table stays small whatever the input.
constexpr std::size_t kCountedKinds = 4096;

struct AlikeReports {
    unsigned long firstSeen = 0; // summed up in the order they first came
    unsigned long shown = 0;
    unsigned long cut = 0;
    std::string fileName;
    std::string example; // the first one not shown
};

struct MessageState {
    std::vector<std::string> fileNames;
    unsigned long failures = 0;
    unsigned long reports = 0;
    // Keyed by the report with its line numbers taken out.
    TextMap<AlikeReports> alike;
};

MessageState& messageState() {
    static MessageState state;
    return state;
}

// Where a report ends: the separator and the current file name.
enum class Trailer { VrmlFile, FileBox };

// Reports that differ only in their line numbers are alike.
std::string withoutLineNumbers(std::string_view text) {
    std::string key;
    key.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const bool lineWord = text.size() - i >= 4 &&
                              (text.compare(i, 4, "line") == 0 || text.compare(i, 4, "Line") == 0 ||
                               text.compare(i, 4, "LINE") == 0);
        if (!lineWord) {
            key.push_back(text[i++]);
            continue;
        }
        std::size_t end = i + 4;
        while (end < text.size() && text[end] == ' ')
            ++end;
        key.append(text.substr(i, end - i));
        i = end;
        if (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
                ++i;
            key.push_back('#');
        }
    }
    return key;
}

// True when the report is to be printed; counts it otherwise. Errors end the
// reading, so they are always shown.
bool showReport(std::string_view report, bool isError) {
    MessageState& messages = messageState();
    // Counted reports are summed up when their file is done; outside any
    // file nothing would sum them up.
    if (isError || messages.fileNames.empty())
        return true;
    std::string key = withoutLineNumbers(report);
    key += '\n';
    key += krPFgetFileName();
    auto found = messages.alike.find(key);
    if (found == messages.alike.end()) {
        if (messages.alike.size() < kCountedKinds)
            messages.alike.emplace(std::move(key),
                                   AlikeReports{++messages.reports, 1, 0, krPFgetFileName(), {}});
        return true;
    }
    AlikeReports& alike = found->second;
    if (alike.shown < kShownAlike) {
        ++alike.shown;
        return true;
    }
    if (alike.cut++ == 0)
        alike.example = report.substr(0, report.find('\n'));
    return false;
}

// One line for each kind of report that was cut short while `fileName` was
// being read.
void sumUpAlikeReports(const std::string* fileName) {
    MessageState& messages = messageState();
    std::vector<AlikeReports> cut;
    for (auto it = messages.alike.begin(); it != messages.alike.end();) {
        if (fileName != nullptr && it->second.fileName != *fileName) {
            ++it;
            continue;
        }
        if (it->second.cut > 0)
            cut.push_back(std::move(it->second));
        it = messages.alike.erase(it);
    }
    std::sort(cut.begin(), cut.end(), [](const AlikeReports& a, const AlikeReports& b) {
        return a.firstSeen < b.firstSeen;
    });
    for (const AlikeReports& alike : cut)
        krEmitDiagnostic("KrWarning: " + std::to_string(alike.cut) + " more reports like \"" +
                         alike.example + "\" were not shown.\nVRML file: " + alike.fileName + "\n");
}

void appendPrefix(std::string& out, const char* functionName, bool always) {
    bool named = functionName != nullptr && functionName[0] != '\0';
    if (!named && !always)
        return;
    if (named)
        out += functionName;
    out += ": ";
}

// Console rows that the statement reader gives when it stops reading (an
// undeclared field of a PROTO instance, an unknown event type).
bool endsReading(int messageId) {
    return messageId == 113 || messageId == 115;
}

void emit(const char* label, std::string text, Trailer trailer, bool failure = false) {
    const bool isError = failure || label == std::string_view("KrError: ") ||
                         label == std::string_view("KrMessage: ");
    if (isError)
        ++messageState().failures;
    text.insert(0, label);
    if (!showReport(text, isError))
        return;
    text += trailer == Trailer::VrmlFile ? "\nVRML file: " : "\nFILE:\t";
    text += krPFgetFileName();
    krEmitDiagnostic(text + "\n");
}

void reportFormatted(const char* label, const char* functionName, bool alwaysPrefix,
                     Trailer trailer, const char* format, std::va_list arguments) {
    std::string text;
    appendPrefix(text, functionName, alwaysPrefix);
    if (format != nullptr)
        appendFormattedV(text, format, arguments);
    emit(label, std::move(text), trailer);
}

// A row that cannot be fetched is reported as an empty text.
std::string messageTemplate(int messageId) {
    char buffer[kTemplateBufferSize] = {};
    if (krGFgetResourceString(messageId, buffer) != 0)
        return {};
    buffer[kTemplateBufferSize - 1] = '\0';
    return buffer;
}

void reportNumbered(const char* label, const char* functionName, bool withPrefix, int messageId,
                    std::va_list arguments, const char* explanation = nullptr) {
    std::string text;
    if (withPrefix)
        appendPrefix(text, functionName, false);
    std::string format = messageTemplate(messageId);
    appendFormattedV(text, format.c_str(), arguments);
    if (explanation != nullptr)
        (text += '\n') += explanation;
    emit(label, std::move(text), Trailer::VrmlFile, endsReading(messageId));
}

bool verboseIsOn() {
    int verbose = 0;
    return krGetPref(kVerbosePreference, &verbose) == 0 && verbose == 1;
}

} // namespace

// ---------------------------------------------------------------------------
// File-name stack

int krPFaddFileName(const char* name) {
    assert(name != nullptr);
    if (name == nullptr)
        return -1;
    std::string copy;
    try {
        copy = name;
    } catch (const std::bad_alloc&) {
        krPFwarning("krPFaddFileName", "cannot allocate memory for filename.");
        return -5;
    }
    try {
        messageState().fileNames.push_back(std::move(copy));
    } catch (const std::bad_alloc&) {
        krPFwarning("krPFaddFileName", "cannot allocate memory for filename buffer.");
        return -5;
    }
    return 0;
}

int krPFpopFileName() {
    std::vector<std::string>& names = messageState().fileNames;
    if (!names.empty()) {
        sumUpAlikeReports(&names.back());
        names.pop_back();
    }
    if (names.empty())
        names.shrink_to_fit();
    return 0;
}

void krPFdelFileName() {
    MessageState& messages = messageState();
    sumUpAlikeReports(nullptr);
    messages.fileNames.clear();
    messages.fileNames.shrink_to_fit();
}

const char* krPFgetFileName() {
    MessageState& messages = messageState();
    return messages.fileNames.empty() ? "" : messages.fileNames.back().c_str();
}

const char* krPFgetMainFileName() {
    MessageState& messages = messageState();
    return messages.fileNames.empty() ? "" : messages.fileNames.front().c_str();
}

unsigned long krPFfailureReports() {
    return messageState().failures;
}

void krPFcountFailureReport() {
    ++messageState().failures;
}

// ---------------------------------------------------------------------------
// Routes

void krPFerror(const char* functionName, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    reportFormatted("KrError: ", functionName, false, Trailer::VrmlFile, format, arguments);
    va_end(arguments);
}

void krPFnotice(const char* functionName, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    reportFormatted("KrWarning: ", functionName, false, Trailer::VrmlFile, format, arguments);
    va_end(arguments);
}

void krPFwarning(const char* functionName, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    reportFormatted("KrWarning: ", functionName, true, Trailer::VrmlFile, format, arguments);
    va_end(arguments);
}

void krPFwarningBox(const char* functionName, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    reportFormatted("KrWarning: ", functionName, true, Trailer::FileBox, format, arguments);
    va_end(arguments);
}

void krPFverboseWarning(const char* functionName, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    reportFormatted("KrVerboseWarning: ", functionName, false, Trailer::VrmlFile, format,
                    arguments);
    va_end(arguments);
}

void krPFtelopMessage(const char* functionName, int messageId, ...) {
    std::va_list arguments;
    va_start(arguments, messageId);
    reportNumbered("KrtelopMessage: ", functionName, true, messageId, arguments);
    va_end(arguments);
}

void krPFconsoleMessage(const char* functionName, int messageId, ...) {
    std::va_list arguments;
    va_start(arguments, messageId);
    reportNumbered("KrConsoleMessage: ", functionName, true, messageId, arguments);
    va_end(arguments);
}

void krPFconsoleMessageWhenVerboseOn(const char* functionName, int messageId, ...) {
    if (!verboseIsOn())
        return;
    std::va_list arguments;
    va_start(arguments, messageId);
    reportNumbered("KrConsoleMessageWhenVerboseOn: ", functionName, true, messageId, arguments);
    va_end(arguments);
}

int krPFpopupMessage(const char* functionName, int, int, int, int messageId, ...) {
    std::va_list arguments;
    va_start(arguments, messageId);
    reportNumbered("KrPopupMessage: ", functionName, true, messageId, arguments);
    va_end(arguments);
    return 0;
}

void krPFmessage(int, const char*, int, int messageId, ...) {
    std::va_list arguments;
    va_start(arguments, messageId);
    reportNumbered("KrMessage: ", nullptr, false, messageId, arguments);
    va_end(arguments);
}

void krPFmessageExplained(const char* explanation, int messageId, ...) {
    std::va_list arguments;
    va_start(arguments, messageId);
    reportNumbered("KrMessage: ", nullptr, false, messageId, arguments, explanation);
    va_end(arguments);
}
