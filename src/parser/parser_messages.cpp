// Reports are composed into std::string, so no text is ever cut or overflows
// whatever the length of names and values read from the file.
#include "parser_messages.h"

#include <cassert>
#include <cstdarg>
#include <new>
#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "base/text_format.h"
#include "host/messages.h"

namespace {

constexpr int kVerbosePreference = 7;
constexpr std::size_t kTemplateBufferSize = 512;

std::vector<std::string> fileNames;

// Where a report ends: the separator and the current file name.
enum class Trailer { VrmlFile, FileBox };

void appendPrefix(std::string& out, const char* functionName, bool always) {
    bool named = functionName != nullptr && functionName[0] != '\0';
    if (!named && !always)
        return;
    if (named)
        out += functionName;
    out += ": ";
}

void emit(const char* label, std::string text, Trailer trailer) {
    text += trailer == Trailer::VrmlFile ? "\nVRML file: " : "\nFILE:\t";
    text += krPFgetFileName();
    krEmitDiagnostic(std::string(label) + text + "\n");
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
                    std::va_list arguments) {
    std::string text;
    if (withPrefix)
        appendPrefix(text, functionName, false);
    std::string format = messageTemplate(messageId);
    appendFormattedV(text, format.c_str(), arguments);
    emit(label, std::move(text), Trailer::VrmlFile);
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
        fileNames.push_back(std::move(copy));
    } catch (const std::bad_alloc&) {
        krPFwarning("krPFaddFileName", "cannot allocate memory for filename buffer.");
        return -5;
    }
    return 0;
}

int krPFpopFileName() {
    if (!fileNames.empty())
        fileNames.pop_back();
    if (fileNames.empty())
        fileNames.shrink_to_fit();
    return 0;
}

void krPFdelFileName() {
    fileNames.clear();
    fileNames.shrink_to_fit();
}

const char* krPFgetFileName() {
    return fileNames.empty() ? "" : fileNames.back().c_str();
}

const char* krPFgetMainFileName() {
    return fileNames.empty() ? "" : fileNames.front().c_str();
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
