#include "output.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "base/text_format.h"
#include "base/text_keys.h"
#include "number_text.h"
#include "output_file.h"

namespace {

// The DEF names of one conversion. VRML 2.0 keeps one name space for every
// node, so a name made writable must not become one that another node
// already has, or will have: every input name keeps the one written name it
// was first given, and each written name stands for one input name only.
//
// Every text met as an input name, a written name or the stem of suffixed
// names has one record, found with one probe whichever of these it is asked
// about. Nearly every name is written as it is: its record says so and is
// all there is of it.
struct DefName {
    enum class Written : std::uint8_t {
        no,
        asItself,   // the input name spelt so is written as it stands
        forAnother, // the written form of another input name
    };

    std::string text;
    Written written = Written::no;
    // The written name of an input name that is written otherwise.
    const DefName* writtenAs = nullptr;
    // The next suffix to try behind a made-safe name, so that many input
    // names made safe alike cost one probe each rather than a walk past them
    // all.
    unsigned long nextSuffix = 0;
};

struct DefNameText {
    std::string_view operator()(const DefName& name) const { return name.text; }
};

struct DefNames {
    std::deque<DefName> records; // stay where they are while more are added
    TextIndex<DefName, DefNameText> byText;

    // The text's record, made when the text is new: a new record says what
    // no record would say.
    DefName& recordOf(std::string_view text, std::size_t hash) {
        return *byText.findOrAdd(
            text, hash, [&] { return &records.emplace_back(DefName{.text = std::string(text)}); });
    }
    DefName& recordOf(std::string_view text) { return recordOf(text, byText.hashOf(text)); }

    bool isWritten(std::string_view text) const {
        const DefName* found = byText.find(text);
        return found != nullptr && found->written != DefName::Written::no;
    }
};

// The output of one conversion.
struct Output {
    FILE* stream = nullptr;
    // The name the output goes to, for the report when writing it fails.
    std::string name;
    // The name the reports give a file written under another name, which
    // takes that file's place later; empty: the file's own.
    std::string shownName;
    // The first write, flush or close error on the output (an errno), 0 while
    // every byte went out; reported once, when the output is closed.
    int error = 0;
    char* indentUnit = nullptr; // null: one tab per level
    int indentLevel = 0;
    DefNames defNames;
    // Lines are appended here and handed to the stream in large pieces. The
    // standard output gets every line as it ends, so that what it shows stays
    // in step with the messages printed between the lines.
    OutputText pending;
    // Bytes of text that left pending, written or dropped.
    unsigned long long passedOn = 0;
    // pending goes to the stream once it holds this many bytes: every line
    // for the standard output or without an output.
    std::size_t flushAt = 0;
    // The units of the deepest level written so far, one after the other,
    // then kIndentSlack bytes of no meaning: a line's indentation is the
    // front of it, copied in whole moves of kIndentSlack bytes. Made again
    // when the unit changes.
    std::string indentRun;
    std::size_t indentUnits = 0; // bytes of indentRun that are units
    std::size_t unitLength = 0;
    bool indentRunValid = false;
};

// Reached for on every line: a record constructed before main rather than
// on first use, so no call pays for the check of a function-local static.
Output theOutput;

Output& output() {
    return theOutput;
}

constexpr std::string_view kLineEnd = "\n";
constexpr const char* kVersionNo = "1.6";
constexpr std::size_t kPendingBytes = std::size_t{1} << 18;

constexpr std::size_t kIndentSlack = 16;

// Nesting deeper than this keeps this level's indentation, and no line's
// indentation passes kMostIndentBytes whatever the unit: a file of a few
// hundred kilobytes nests hundreds of levels deep around thousands of
// shapes, and indenting each of their lines by its depth made the output
// grow by depth times lines. 64 levels of 16 blanks, the widest the option
// used to allow, is the byte bound.
constexpr int kMostIndentLevels = 64;
constexpr std::size_t kMostIndentBytes = 64 * 16;

std::size_t indentationLength(const Output& out) {
    const int levels = std::min(out.indentLevel, kMostIndentLevels);
    return std::min(out.unitLength * static_cast<std::size_t>(levels), kMostIndentBytes);
}

std::string_view growIndentation(Output& out) {
    const char* unit = out.indentUnit != nullptr ? out.indentUnit : "\t";
    if (!out.indentRunValid) {
        out.unitLength = std::strlen(unit);
        out.indentRun.assign(kIndentSlack, ' ');
        out.indentUnits = 0;
        out.indentRunValid = true;
    }
    const std::size_t length = indentationLength(out);
    if (out.indentUnits < length) {
        out.indentRun.resize(out.indentUnits);
        while (out.indentRun.size() < length)
            out.indentRun += unit;
        out.indentUnits = out.indentRun.size();
        out.indentRun.append(kIndentSlack, ' ');
    }
    return {out.indentRun.data(), length};
}

// The indentation of the current level, with kIndentSlack readable bytes
// behind it.
std::string_view indentation(Output& out) {
    const std::size_t length = indentationLength(out);
    if (out.indentRunValid && length <= out.indentUnits) [[likely]]
        return {out.indentRun.data(), length};
    return growIndentation(out);
}

void appendIndentation(Output& out, std::string& line) {
    line += indentation(out);
}

void appendIndentation(Output& out, OutputText& line) {
    const std::string_view indent = indentation(out);
    char* end = line.reserve(indent.size() + kIndentSlack);
    for (std::size_t i = 0; i < indent.size(); i += kIndentSlack)
        std::memcpy(end + i, indent.data() + i, kIndentSlack);
    line.commit(end + indent.size());
}

// Lines of any length are written whole: a long URL or string value is as
// much a part of the file as a short one. Without an output, or after a
// failed write, the text is dropped.
void flushPending(Output& out) {
    if (out.pending.empty())
        return;
    errno = 0;
    if (out.stream != nullptr && out.error == 0 &&
        std::fwrite(out.pending.data(), 1, out.pending.size(), out.stream) != out.pending.size())
        out.error = errno != 0 ? errno : EIO;
    out.passedOn += out.pending.size();
    out.pending.clear();
}

void setStream(Output& out, FILE* stream) {
    out.stream = stream;
    out.flushAt = stream == stdout || stream == nullptr ? 0 : kPendingBytes;
}

void linesAppended(Output& out) {
    if (out.pending.size() >= out.flushAt)
        flushPending(out);
}

// What printf makes of the format, in place of what was appended from start on.
void appendPrintf(std::string& text, std::size_t start, const char* format, va_list arguments) {
    text.resize(start);
    appendFormattedV(text, format, arguments);
}
void appendPrintf(OutputText& text, std::size_t start, const char* format, va_list arguments) {
    text.truncate(start);
    text += formatTextV(format, arguments);
}

// The node writers' formats use "%s", "%g", "%d" and "%ld" without flags,
// width or precision: those are written here directly, in printf's bytes;
// a format with any other conversion is given to printf whole.
template <typename Text> void appendFormat(Text& text, const char* format, va_list arguments) {
    va_list unread;
    va_copy(unread, arguments);
    const std::size_t start = text.size();
    const char* p = format;
    while (true) {
        // One look finds the next conversion and, after the last, the end.
        const char* mark = strchrnul(p, '%');
        text.append(p, static_cast<std::size_t>(mark - p));
        if (*mark == '\0')
            break;
        p = mark + 2;
        switch (mark[1]) {
        case 's': {
            const char* value = va_arg(arguments, const char*);
            text += std::string_view(value != nullptr ? value : "(null)");
            continue;
        }
        case 'g':
            appendGeneral(text, va_arg(arguments, double));
            continue;
        case 'd':
            appendInteger(text, va_arg(arguments, int));
            continue;
        case '%':
            text += '%';
            continue;
        case 'l':
            if (mark[2] == 'd') {
                appendInteger(text, va_arg(arguments, long));
                ++p;
                continue;
            }
            break;
        default:
            break;
        }
        appendPrintf(text, start, format, unread);
        va_end(unread);
        return;
    }
    va_end(unread);
}

// Flushes and closes the output; standard output stays open for whatever
// the program prints later, but its bytes must have left.
void closeOutput() {
    Output& out = output();
    if (out.stream == nullptr) {
        out.pending.clear();
        return;
    }
    errno = 0;
    flushPending(out);
    if (std::fflush(out.stream) != 0 && out.error == 0)
        out.error = errno != 0 ? errno : EIO;
    if (std::ferror(out.stream) && out.error == 0)
        out.error = EIO;
    if (out.stream != stdout) {
        errno = 0;
        if (out.error == 0)
            out.error = commitOutputFile(out.stream);
        else
            abandonOutputFile(out.stream);
    }
    setStream(out, nullptr);
    if (out.error != 0)
        krPFdumpError("cannot write '%s': %s.", out.name.c_str(), std::strerror(out.error));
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

bool isWritableAsItStands(std::string_view name) {
    for (std::size_t i = 0; i < name.size(); ++i)
        if (!isNameCharacter(static_cast<unsigned char>(name[i]), i == 0))
            return false;
    return true;
}

} // namespace

void OutputText::grow(std::size_t more) {
    const std::size_t used = size();
    const std::size_t capacity = static_cast<std::size_t>(end_ - storage_.get());
    const std::size_t wanted = std::max({capacity * 2, used + more, kPendingBytes + 4096});
    auto storage = std::make_unique_for_overwrite<char[]>(wanted);
    if (used != 0)
        std::memcpy(storage.get(), storage_.get(), used);
    storage_ = std::move(storage);
    next_ = storage_.get() + used;
    end_ = storage_.get() + wanted;
}

int krPF1to2dumpFileInit() {
    Output& out = output();
    setStream(out, nullptr);
    out.pending.clear();
    out.indentRunValid = false;
    out.error = 0;
    out.indentLevel = 0;
    out.defNames = DefNames{};
    return 0;
}

int krPF1to2dumpFopen(const char* path, const char* mode) {
    Output& out = output();
    const bool named = path != nullptr && path[0] != '\0';
    out.name = !named ? "standard output" : out.shownName.empty() ? path : out.shownName;
    out.error = 0;
    out.pending.clear();
    if (!named || mode[0] != 'w') {
        FILE* stream = nullptr;
        const int result = krPFdumpFopen(path, mode, &stream);
        setStream(out, stream);
        return result;
    }
    std::string whyNot;
    setStream(out, openOutputFile(path, whyNot));
    if (out.stream == nullptr) {
        krPFdumpError("cannot open '%s': %s.", out.name.c_str(), whyNot.c_str());
        return -1;
    }
    return 0;
}

void krPF1to2dumpAbandonOutput() {
    Output& out = output();
    out.pending.clear();
    if (out.stream != nullptr && out.stream != stdout)
        abandonOutputFile(out.stream);
    setStream(out, nullptr);
    dropHeldOutput();
}

void showOutputAs(std::string name) {
    output().shownName = std::move(name);
}

bool krPF1to2dumpOutputFailed() {
    Output& out = output();
    return out.error != 0;
}

int krPFdumpFopen(const char* path, const char* mode, FILE** stream) {
    assert(mode != nullptr && "type != NULL");
    assert(stream != nullptr && "fp != NULL");
    if (path != nullptr && path[0] != '\0') {
        *stream = std::fopen(path, mode);
        if (*stream == nullptr) {
            krPFdumpError("cannot open '%s': %s.", path, std::strerror(errno));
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
    closeOutput();
}

void krPF1to2dumpFileFinish() {
    Output& out = output();
    krPF1to2dumpFclose();
    std::free(out.indentUnit);
    out.indentUnit = nullptr;
    out.indentRunValid = false;
}

int krPF1to2dumpNewIndent(int n) {
    Output& out = output();
    return krPFdumpNewIndent(n, &out.indentUnit);
}

int krPFdumpNewIndent(int n, char** unit) {
    Output& out = output();
    assert(unit != nullptr && "pp != NULL");
    out.indentRunValid = false;
    std::free(*unit);
    *unit = nullptr;
    // Blanks past the widest indentation a line gets are never written.
    const std::size_t blanks = std::min(n > 0 ? static_cast<std::size_t>(n) : 0, kMostIndentBytes);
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

unsigned long long writtenTextLength() {
    const Output& out = output();
    return out.passedOn + out.pending.size();
}

int krPF1to2dumpGetIndent() {
    Output& out = output();
    return out.indentLevel;
}

void krPF1to2dumpIncIndent() {
    Output& out = output();
    ++out.indentLevel;
}

void krPF1to2dumpDecIndent() {
    Output& out = output();
    if (out.indentLevel > 0)
        --out.indentLevel;
}

OutputText& beginOutputLine() {
    Output& out = output();
    appendIndentation(out, out.pending);
    return out.pending;
}

void endOutputLine() {
    Output& out = output();
    out.pending += kLineEnd;
    linesAppended(out);
}

void writeOutputLine(std::string_view text) {
    Output& out = output();
    appendIndentation(out, out.pending);
    out.pending += text;
    out.pending += kLineEnd;
    linesAppended(out);
}

void krPF1to2dump(const char* format, ...) {
    Output& out = output();
    va_list arguments;
    va_start(arguments, format);
    appendIndentation(out, out.pending);
    appendFormat(out.pending, format, arguments);
    out.pending += kLineEnd;
    va_end(arguments);
    linesAppended(out);
}

void krPF1to2dump2(int indent, int lineEnd, const char* format, ...) {
    Output& out = output();
    va_list arguments;
    va_start(arguments, format);
    if (indent == 1)
        appendIndentation(out, out.pending);
    appendFormat(out.pending, format, arguments);
    if (lineEnd == 1)
        out.pending += kLineEnd;
    va_end(arguments);
    linesAppended(out);
}

// A line break inside the text (a comment or user data read from a file)
// would end the comment early and let the rest be read as VRML: every piece
// of the text gets the mark of its own.
void krPF1to2dump3(const char* format, ...) {
    Output& out = output();
    va_list arguments;
    va_start(arguments, format);
    std::string text;
    appendFormat(text, format, arguments);
    va_end(arguments);
    std::string prefix;
    appendIndentation(out, prefix);
    prefix += "# ";
    prefix += out.indentUnit != nullptr ? out.indentUnit : "\t";
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find_first_of("\r\n", start);
        out.pending += prefix;
        out.pending += std::string_view(text).substr(
            start, end == std::string::npos ? std::string::npos : end - start);
        out.pending += kLineEnd;
        if (end == std::string::npos)
            break;
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    linesAppended(out);
}

void krPFdumpFileFormat(FILE* stream, int version, int draft) {
    Output& out = output();
    const char* header = "#VRML V?.?";
    if (version == 1)
        header = draft == 0   ? "#VRML Draft #2 V2.0 utf8"
                 : draft == 1 ? "#VRML Draft #3 V2.0 utf8"
                              : "#VRML V2.0 utf8";
    else if (version == 2)
        header = "#VRML V1.0 ascii";
    if (stream == nullptr)
        return;
    if (stream != out.stream) {
        std::fprintf(stream, "%s%s", header, kLineEnd.data());
        return;
    }
    out.pending += header;
    out.pending += kLineEnd;
    linesAppended(out);
}

void krPF1to2dumpFileFormat() {
    Output& out = output();
    int level = out.indentLevel;
    out.indentLevel = 0;
    krPFdumpFileFormat(out.stream, 1, 2);
    krPF1to2dump("%s", "");
    krPF1to2dump("# This file is converted using quillet version %s", krPF1to2GetVersionNo());
    krPF1to2dump("# This converter is based on Final VRML2.0 - August 4, 1996.");
    krPF1to2dump("%s", "");
    krPF1to2dump("%s", "");
    out.indentLevel = level;
}

const char* krPF1to2GetVersionNo() {
    return kVersionNo;
}

const std::string& writableDefName(const char* name) {
    DefNames& defNames = output().defNames;
    static const std::string kNone;
    if (name == nullptr || name[0] == '\0')
        return kNone;
    const std::string_view input = name;
    DefName& known = defNames.recordOf(input);
    if (known.written == DefName::Written::asItself)
        return known.text;
    if (known.writtenAs != nullptr)
        return known.writtenAs->text;
    if (known.written == DefName::Written::no && isWritableAsItStands(input)) {
        known.written = DefName::Written::asItself;
        return known.text;
    }
    std::string safe(input);
    for (std::size_t i = 0; i < safe.size(); ++i)
        if (!isNameCharacter(static_cast<unsigned char>(safe[i]), i == 0))
            safe[i] = '_';
    std::string written = safe;
    if (defNames.isWritten(written)) {
        unsigned long& suffix = defNames.recordOf(safe).nextSuffix;
        do
            written = safe + "_" + std::to_string(++suffix);
        while (defNames.isWritten(written));
    }
    DefName& writtenName = defNames.recordOf(written);
    if (written == input) {
        writtenName.written = DefName::Written::asItself;
        return writtenName.text;
    }
    writtenName.written = DefName::Written::forAnother;
    krPFdumpWarning("DEF name '%s' is written as '%s'.", name, written.c_str());
    known.writtenAs = &writtenName;
    return writtenName.text;
}

const std::string& generatedDefName(const std::string& wanted) {
    DefNames& defNames = output().defNames;
    std::string written = wanted;
    unsigned long& suffix = defNames.recordOf(wanted).nextSuffix;
    auto given = [&defNames](std::string_view text) {
        const DefName* found = defNames.byText.find(text);
        return found != nullptr &&
               (found->written != DefName::Written::no || found->writtenAs != nullptr);
    };
    while (given(written) || isDefNameOfFile(written))
        written = wanted + "_" + std::to_string(++suffix);
    // No input name is spelt so: wherever the node is named, the name is
    // written as it stands.
    DefName& made = defNames.recordOf(written);
    made.written = DefName::Written::asItself;
    return made.text;
}
