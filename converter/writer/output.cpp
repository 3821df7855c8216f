#include "output.h"

#include <cassert>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>

namespace {

FILE* outputStream = nullptr;
char* indentUnit = nullptr; // null: one tab per level
int indentLevel = 0;
std::set<std::string> namesWarnedAbout;

constexpr const char* kLineEnd = "\n";
constexpr const char* kVersionNo = "1.6";

std::string formatText(const char* format, va_list arguments) {
    va_list copy;
    va_copy(copy, arguments);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0)
        return {};
    std::string text(static_cast<std::size_t>(length), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    return text;
}

void appendIndentation(std::string& line) {
    const char* unit = indentUnit != nullptr ? indentUnit : "\t";
    for (int level = 0; level < indentLevel; ++level)
        line += unit;
}

// Lines of any length are written whole: a long URL or string value is as
// much a part of the file as a short one.
void writeLine(const std::string& line) {
    if (outputStream != nullptr)
        std::fwrite(line.data(), 1, line.size(), outputStream);
}

bool isNameCharacter(unsigned char c, bool first) {
    if (c <= 0x20 || c == 0x7f)
        return false;
    if (std::strchr("\"#',.[\\]{}", c) != nullptr)
        return false;
    if (first && (c == '+' || c == '-' || (c >= '0' && c <= '9')))
        return false;
    return true;
}

} // namespace

int krPF1to2dumpFileInit() {
    outputStream = nullptr;
    indentLevel = 0;
    namesWarnedAbout.clear();
    return 0;
}

int krPF1to2dumpFopen(const char* path, const char* mode) {
    return krPFdumpFopen(path, mode, &outputStream);
}

int krPFdumpFopen(const char* path, const char* mode, FILE** stream) {
    assert(mode != nullptr && "type != NULL");
    assert(stream != nullptr && "fp != NULL");
    if (path != nullptr && path[0] != '\0') {
        *stream = std::fopen(path, mode);
        if (*stream == nullptr) {
            krPFdumpError("cannot open '%s' file.", path);
            return -1;
        }
        return 0;
    }
    if (mode[0] == 'r') {
        *stream = stdin;
        return 0;
    }
    if (mode[0] == 'w') {
        *stream = stdout;
        return 0;
    }
    *stream = nullptr;
    krPFdumpError("cannot open '%s' file.", "unknwon");
    return -1;
}

void krPFdumpFclose(FILE* stream) {
    if (stream != nullptr)
        std::fclose(stream);
}

void krPF1to2dumpFclose() {
    krPFdumpFclose(outputStream);
    outputStream = nullptr;
}

void krPF1to2dumpFileFinish() {
    krPF1to2dumpFclose();
    std::free(indentUnit);
    indentUnit = nullptr;
}

int krPF1to2dumpNewIndent(int n) {
    return krPFdumpNewIndent(n, &indentUnit);
}

int krPFdumpNewIndent(int n, char** unit) {
    assert(unit != nullptr && "pp != NULL");
    std::free(*unit);
    *unit = nullptr;
    std::size_t blanks = n > 0 ? static_cast<std::size_t>(n) : 0;
    char* text = static_cast<char*>(std::malloc(blanks + 1));
    if (text == nullptr) {
        krPFdumpError("cannot allocate memory for indent buffer.");
        return -5;
    }
    std::memset(text, ' ', blanks);
    text[blanks] = '\0';
    *unit = text;
    return 0;
}

int krPF1to2dumpGetIndent() {
    return indentLevel;
}

void krPF1to2dumpIncIndent() {
    ++indentLevel;
}

void krPF1to2dumpDecIndent() {
    if (indentLevel > 0)
        --indentLevel;
}

void krPF1to2dump(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string line;
    appendIndentation(line);
    line += formatText(format, arguments);
    line += kLineEnd;
    va_end(arguments);
    writeLine(line);
}

void krPF1to2dump2(int indent, int lineEnd, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string line;
    if (indent == 1)
        appendIndentation(line);
    line += formatText(format, arguments);
    if (lineEnd == 1)
        line += kLineEnd;
    va_end(arguments);
    writeLine(line);
}

void krPF1to2dump3(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string line;
    appendIndentation(line);
    line += "# ";
    line += indentUnit != nullptr ? indentUnit : "\t";
    line += formatText(format, arguments);
    line += kLineEnd;
    va_end(arguments);
    writeLine(line);
}

void krPFdumpFileFormat(FILE* stream, int version, int draft) {
    const char* header = "#VRML V?.?";
    if (version == 1)
        header = draft == 0   ? "#VRML Draft #2 V2.0 utf8"
                 : draft == 1 ? "#VRML Draft #3 V2.0 utf8"
                              : "#VRML V2.0 utf8";
    else if (version == 2)
        header = "#VRML V1.0 ascii";
    if (stream != nullptr)
        std::fprintf(stream, "%s%s", header, kLineEnd);
}

void krPF1to2dumpFileFormat() {
    int level = indentLevel;
    indentLevel = 0;
    krPFdumpFileFormat(outputStream, 1, 2);
    krPF1to2dump("%s", "");
    krPF1to2dump("# This file is converted using quillet version %s", krPF1to2GetVersionNo());
    krPF1to2dump("# This converter is based on Final VRML2.0 - August 4, 1996.");
    krPF1to2dump("%s", "");
    krPF1to2dump("%s", "");
    indentLevel = level;
}

const char* krPF1to2GetVersionNo() {
    return kVersionNo;
}

std::string writableDefName(const char* name) {
    std::string written = name != nullptr ? name : "";
    bool changed = false;
    for (std::size_t i = 0; i < written.size(); ++i) {
        if (isNameCharacter(static_cast<unsigned char>(written[i]), i == 0))
            continue;
        written[i] = '_';
        changed = true;
    }
    if (changed && namesWarnedAbout.insert(name).second)
        krPFdumpWarning("DEF name '%s' is written as '%s'.", name, written.c_str());
    return written;
}
