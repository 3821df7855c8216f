/*
 * Prints VRML 2.0 field lines through the shared output-line buffer and tests field values against
 * their defaults. Every SF and MF printer comes down to a template: it begins a line, writes the
 * name and a space, appends the value text chosen by an appendValue overload, and ends the line.
 * MF lists go through printJoinedMF, which can also print several lists as one. Strings pass
 * through one escaping routine so a VRML 2.0 reader gets back the value the source held. The
 * default tests compare values exactly, except the transform tests, which compare what a number
 * would print as.
 */
#include "field_printing.h"

#include <cmath>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "base/memory.h"
#include "keywords.h"
#include "number_text.h"
#include "output.h"

namespace {

// The reader keeps a string as the file wrote it, escapes and all, and a
// reader of either version takes a backslash before a quote or a backslash
// as an escape; any other backslash (the DOS paths of "tex\wood.gif") stands
// for itself in VRML 1.0 and must be doubled for a VRML 2.0 reader to take
// the string at all. The reader ends a string only at a quote after no
// backslash, so a quote after an escaped backslash belongs to the value and
// is escaped in turn.
template <typename Text> void appendStringTextTo(Text& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) {
            out += c;
            out += text[++i];
        } else if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else {
            out += c;
        }
    }
}

// The text of one value, as it stands after the name or on a line of a list,
// appended to the line.
// A word that stands as it is (TRUE, FALSE).
void appendValue(OutputText& line, std::string_view word) {
    line += word;
}
// KrSFBool is an int32_t too: a flag tells the two apart.
void appendValue(OutputText& line, KrSFBool value, bool /*isBool*/) {
    line += krPFsfBool2Str(value);
}
void appendValue(OutputText& line, double value) {
    appendGeneral(line, value);
}
void appendValue(OutputText& line, int32_t value) {
    appendInteger(line, value);
}
// The components of a tuple, one space apart.
void appendComponents(OutputText& line, std::initializer_list<double> components) {
    // Each number is written followed by a space, and the commit stops just before the last space,
    // so {a, b, c} gives "a b c". The early return keeps an empty tuple from committing before the
    // reserved start.
    if (components.size() == 0)
        return;
    char* out = line.reserve(components.size() * (kNumberRoom + 1));
    for (double component : components) {
        out = writeOutputNumber(out, component);
        *out++ = ' ';
    }
    line.commit(out - 1);
}
void appendValue(OutputText& line, const KrSFColor& value) {
    appendComponents(line, {value.r, value.g, value.b});
}
void appendValue(OutputText& line, const KrSFVec2f& value) {
    appendComponents(line, {value.x, value.y});
}
void appendValue(OutputText& line, const KrSFVec3f& value) {
    appendComponents(line, {value.x, value.y, value.z});
}
void appendValue(OutputText& line, const KrSFRotation& value) {
    appendComponents(line, {value.x, value.y, value.z, value.angle});
}
// A null string prints as "", two quotes with nothing between them.
void appendValue(OutputText& line, const char* value) {
    line += '"';
    if (value != nullptr)
        appendStringText(line, value);
    line += '"';
}

// Only lists whose dataType is krGEmfBool reach the TRUE/FALSE text; their elements would
// otherwise match the int32_t overload.
template <typename List> void appendElement(OutputText& line, const List& list, int index) {
    if constexpr (List::dataType == krGEmfBool)
        appendValue(line, list.array[index], true);
    else
        appendValue(line, list.array[index]);
}

bool hasName(const char* name) {
    return name != nullptr && name[0] != '\0';
}

// A null or empty name writes nothing at all, so a caller can leave out a field by passing no
// name.
template <typename Value> void printSF(const char* name, const Value& value) {
    if (!hasName(name))
        return;
    OutputText& line = beginOutputLine();
    line += name;
    line += ' ';
    appendValue(line, value);
    endOutputLine();
}

// The lists as the one list they make together (empty ones add nothing).
template <typename List> void printJoinedMF(std::span<const List* const> parts, const char* name) {
    // Null parts and parts with no entries add nothing. Example: parts of 2, 0 and 1 colours give
    // a total of 3 and three lines; only the first two lines end in a comma, because the comma
    // test uses the running count across all parts. A total of 1 takes the bracketless "name
    // value" form.
    long total = 0;
    for (const List* part : parts)
        if (part != nullptr && part->count > 0)
            total += part->count;
    if (total <= 0 || !hasName(name))
        return;
    if (total == 1) {
        for (const List* part : parts)
            if (part != nullptr && part->count > 0) {
                OutputText& line = beginOutputLine();
                line += name;
                line += ' ';
                appendElement(line, *part, 0);
                endOutputLine();
            }
        return;
    }
    OutputText& open = beginOutputLine();
    open += name;
    open += " [";
    endOutputLine();
    krPF1to2dumpIncIndent();
    long written = 0;
    for (const List* part : parts) {
        if (part == nullptr)
            continue;
        for (int i = 0; i < part->count; ++i) {
            OutputText& line = beginOutputLine();
            appendElement(line, *part, i);
            if (++written < total)
                line += ',';
            endOutputLine();
        }
    }
    krPF1to2dumpDecIndent();
    writeOutputLine("]");
}

// One pointer is wrapped as a span of one part; a null list counts as empty and prints nothing.
template <typename List> void printMF(const List* list, const char* name) {
    printJoinedMF(std::span<const List* const>(&list, 1), name);
}

// Doubles compare exactly: 0.0 equals -0.0, and a NaN never equals anything.
bool sameElement(double a, double b) {
    return a == b;
}
bool sameElement(int32_t a, int32_t b) {
    return a == b;
}
bool sameElement(const KrSFColor& a, const KrSFColor& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}
bool sameElement(const KrSFVec2f& a, const KrSFVec2f& b) {
    return a.x == b.x && a.y == b.y;
}
bool sameElement(const KrSFVec3f& a, const KrSFVec3f& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
bool sameElement(const KrSFRotation& a, const KrSFRotation& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.angle == b.angle;
}
// Two nulls are equal, one null is unequal to a text, and otherwise krStreq decides.
bool sameElement(const char* a, const char* b) {
    if (a == nullptr || b == nullptr)
        return a == b;
    return krStreq(a, b) != 0;
}

// A null list counts as having no entries, so it equals an empty default. When the counts match
// and are nonzero, both lists are non-null, so the loop never reads through null.
template <typename List> int sameList(const List* value, const List* defaultValue) {
    int count = value != nullptr ? value->count : 0;
    int defaultCount = defaultValue != nullptr ? defaultValue->count : 0;
    if (count != defaultCount)
        return 0;
    for (int i = 0; i < count; ++i)
        if (!sameElement(value->array[i], defaultValue->array[i]))
            return 0;
    return 1;
}

// Only +0 prints as "0"; only values within a few millionths of 1 can
// print as "1", so the text is made for those alone.
bool printsAsZero(const double* values, int count) {
    // A NaN fails the first test, and -0 fails the sign test, so both count as not zero.
    for (int i = 0; i < count; ++i)
        if (values[i] != 0 || std::signbit(values[i]))
            return false;
    return true;
}

// An exact 1 needs no formatting, and values outside the window are rejected without it; inside
// the window the value counts as one only if appendGeneral writes it as the text 1.
bool printsAsOne(double value) {
    if (value == 1)
        return true;
    if (!(value > 0.99999 && value < 1.00001))
        return false;
    std::string text;
    appendGeneral(text, value);
    return text == "1";
}

} // namespace

// Example: "ccw" at width 15 comes back as "ccw" followed by 12 blanks; a name longer than the
// width is returned unpadded, and a null or empty name gives an empty text.
const char* krPF1to2dumpGetFieldName(const char* name, int width) {
    // The text lives until the next call, as the writers use it.
    static std::string paddedName;
    paddedName = name != nullptr ? name : "";
    if (paddedName.empty())
        return paddedName.c_str();
    if (static_cast<int>(paddedName.size()) < width)
        paddedName.append(static_cast<std::size_t>(width) - paddedName.size(), ' ');
    return paddedName.c_str();
}

void krPF1to2dumpSFBool(KrSFBool value, const char* name) {
    // The word from krPFsfBool2Str is passed as a string_view so it takes the word overload, not
    // the int32_t one.
    printSF(name, std::string_view(krPFsfBool2Str(value)));
}
void krPF1to2dumpSFColor(const KrSFColor* value, const char* name) {
    printSF(name, *value);
}
void krPF1to2dumpSFFloat(KrSFFloat value, const char* name) {
    printSF(name, value);
}
void krPF1to2dumpSFInt32(KrSFInt32 value, const char* name) {
    printSF(name, value);
}
void krPF1to2dumpSFRotation(const KrSFRotation* value, const char* name) {
    printSF(name, *value);
}
void krPF1to2dumpSFString(const char* value, const char* name) {
    // A null or empty string writes no line at all, whereas an empty element of an MF string list
    // still prints as "".
    if (value != nullptr && value[0] != '\0')
        printSF(name, value);
}
void krPF1to2dumpSFTime(KrSFTime value, const char* name) {
    printSF(name, value);
}
void krPF1to2dumpSFVec2f(const KrSFVec2f* value, const char* name) {
    printSF(name, *value);
}
void krPF1to2dumpSFVec3f(const KrSFVec3f* value, const char* name) {
    printSF(name, *value);
}

void krPF1to2dumpMFBool(const KrMFBool* value, const char* name) {
    printMF(value, name);
}
void krPF1to2dumpMFColor(const KrMFColor* value, const char* name) {
    printMF(value, name);
}
void krPF1to2dumpMFFloat(const KrMFFloat* value, const char* name) {
    printMF(value, name);
}
void krPF1to2dumpMFInt32(const KrMFInt32* value, const char* name) {
    printMF(value, name);
}
void krPF1to2dumpMFRotation(const KrMFRotation* value, const char* name) {
    printMF(value, name);
}
void krPF1to2dumpMFString(const KrMFString* value, const char* name) {
    printMF(value, name);
}
void krPF1to2dumpMFTime(const KrMFTime* value, const char* name) {
    printMF(value, name);
}
void krPF1to2dumpMFVec2f(const KrMFVec2f* value, const char* name) {
    printMF(value, name);
}
void krPF1to2dumpMFVec3f(const KrMFVec3f* value, const char* name) {
    printMF(value, name);
}

void printJoinedMFColor(std::span<const KrMFColor* const> parts, const char* name) {
    printJoinedMF(parts, name);
}
void printJoinedMFVec3f(std::span<const KrMFVec3f* const> parts, const char* name) {
    printJoinedMF(parts, name);
}

// The SF tests use ==, so a float that differs from its default only by rounding still counts as
// not default.
int krPF1to2dumpIsSFBool(KrSFBool value, KrSFBool defaultValue) {
    return value == defaultValue;
}
int krPF1to2dumpIsSFInt32(KrSFInt32 value, KrSFInt32 defaultValue) {
    return value == defaultValue;
}
int krPF1to2dumpIsSFFloat(KrSFFloat value, KrSFFloat defaultValue) {
    return value == defaultValue;
}
int krPF1to2dumpIsSFTime(KrSFTime value, KrSFTime defaultValue) {
    return value == defaultValue;
}
int krPF1to2dumpIsSFColor(const KrSFColor* value, const KrSFColor* defaultValue) {
    return sameElement(*value, *defaultValue);
}
int krPF1to2dumpIsSFVec3f(const KrSFVec3f* value, const KrSFVec3f* defaultValue) {
    return sameElement(*value, *defaultValue);
}
int krPF1to2dumpIsSFVec2f(const KrSFVec2f* value, const KrSFVec2f* defaultValue) {
    return sameElement(*value, *defaultValue);
}
int krPF1to2dumpIsSFRotation(const KrSFRotation* value, const KrSFRotation* defaultValue) {
    return sameElement(*value, *defaultValue);
}
// A null value counts as the default whatever the default is, while a text compared with a null
// default does not.
int krPF1to2dumpIsSFString(const char* value, const char* defaultValue) {
    if (value == nullptr)
        return 1;
    return sameElement(value, defaultValue);
}

int krPF1to2dumpIsMFBool(const KrMFBool* value, const KrMFBool* defaultValue) {
    return sameList(value, defaultValue);
}
int krPF1to2dumpIsMFColor(const KrMFColor* value, const KrMFColor* defaultValue) {
    return sameList(value, defaultValue);
}
int krPF1to2dumpIsMFFloat(const KrMFFloat* value, const KrMFFloat* defaultValue) {
    return sameList(value, defaultValue);
}
int krPF1to2dumpIsMFInt32(const KrMFInt32* value, const KrMFInt32* defaultValue) {
    return sameList(value, defaultValue);
}
int krPF1to2dumpIsMFRotation(const KrMFRotation* value, const KrMFRotation* defaultValue) {
    return sameList(value, defaultValue);
}
int krPF1to2dumpIsMFString(const KrMFString* value, const KrMFString* defaultValue) {
    return sameList(value, defaultValue);
}
int krPF1to2dumpIsMFTime(const KrMFTime* value, const KrMFTime* defaultValue) {
    return sameList(value, defaultValue);
}
int krPF1to2dumpIsMFVec2f(const KrMFVec2f* value, const KrMFVec2f* defaultValue) {
    return sameList(value, defaultValue);
}
int krPF1to2dumpIsMFVec3f(const KrMFVec3f* value, const KrMFVec3f* defaultValue) {
    return sameList(value, defaultValue);
}

// The translation is the default only when all three components print as "0".
int krPF1to2dumpIsTranslation(const double value[3]) {
    return printsAsZero(value, 3);
}
int krPF1to2dumpIsRotation(const double value[4]) {
    // The default rotation is one whose x and y print as 0, whose z prints as 1 and whose angle
    // prints as 0.
    return printsAsZero(value, 2) && printsAsOne(value[2]) && printsAsZero(value + 3, 1);
}
int krPF1to2dumpIsScale(const double value[3]) {
    // The scale is the default only when each component prints as "1".
    return printsAsOne(value[0]) && printsAsOne(value[1]) && printsAsOne(value[2]);
}

// No quotes are added here; appendValue writes them around the escaped text.
void appendStringText(OutputText& line, std::string_view text) {
    appendStringTextTo(line, text);
}

// The reserve matches the input length; the escapes can make the result longer than that.
std::string writtenStringText(std::string_view text) {
    std::string written;
    written.reserve(text.size());
    appendStringTextTo(written, text);
    return written;
}
