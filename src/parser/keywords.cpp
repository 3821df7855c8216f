/*
 * Converts between VRML text and values: enumeration keywords to codes and back through small
 * tables, bit masks to "(A|B)" text, style words to masks, and number texts to 32-bit integers and
 * doubles. Keyword lookups share keywordToCode and codeToKeyword, which warn with the table's own
 * message on an unknown word. Numbers first try a fast path for short and plain decimals.
 * Hexadecimal and long texts then go to a digit reader and the rest to strtod, and a refused
 * number sets the value to 0 and sends a message. Mask texts live in a static string per function,
 * so each call overwrites the previous result. It also holds small string helpers and the
 * placement check krPFjudgeTravNode.
 */
#include "keywords.h"

#include <cassert>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/memory.h"
#include "base/node_types.h"
#include "lexer.h"
#include "node_list.h"
#include "parser_messages.h"

namespace {

// ---------------------------------------------------------------------------
// Enumeration keywords: one table per converter pair.

struct KeywordRow {
    std::string_view word;
    int code;
};

struct KeywordTable {
    std::span<const KeywordRow> rows;
    const char* unknownWarning; // takes the refused word
};

// Matching is exact and case sensitive, and the first matching row wins. Example: "1" in kBool
// gives 1. An unknown word warns and leaves *value as it was.
int keywordToCode(const KeywordTable& table, const char* functionName, const char* str,
                  int* value) {
    assert(str != nullptr && value != nullptr);
    if (str == nullptr || value == nullptr)
        return -1;
    for (const KeywordRow& row : table.rows) {
        if (row.word == str) {
            *value = row.code;
            return 0;
        }
    }
    krPFwarning(functionName, table.unknownWarning, str);
    return -1;
}

// The first row of a code is its keyword; later rows are accepted spellings.
const char* codeToKeyword(const KeywordTable& table, int code) {
    // Example: code 1 in kBool gives "TRUE", never "1". The words are string literals, so data()
    // is terminated. An unknown code gives "".
    for (const KeywordRow& row : table.rows)
        if (row.code == code)
            return row.word.data();
    return "";
}

// "1" and "0" are accepted spellings only; booleans are always written as TRUE or FALSE.
constexpr KeywordRow kBoolRows[] = {{"TRUE", 1}, {"FALSE", 0}, {"1", 1}, {"0", 0}};
constexpr KeywordRow kCullingRows[] = {{"ON", 0}, {"OFF", 1}, {"AUTO", 2}};
constexpr KeywordRow kWrapRows[] = {{"REPEAT", 0}, {"CLAMP", 1}};
// Code 5 (INLINE) is also what krPFstr2ScriptType falls back to for a null or unknown word.
constexpr KeywordRow kScriptRows[] = {{"PYTHON", 0}, {"TCL", 1}, {"javabc", 2},
                                      {"VB", 3},     {"C", 4},   {"INLINE", 5}};
constexpr KeywordRow kJustificationRows[] = {{"LEFT", 0}, {"CENTER", 1}, {"RIGHT", 2}};
constexpr KeywordRow kJustificationRowsMW[] = {{"BEGIN", 0}, {"MIDDLE", 1}, {"END", 2}};
constexpr KeywordRow kFamilyRows[] = {{"SERIF", 0}, {"SANS", 1}, {"TYPEWRITER", 2}};
constexpr KeywordRow kBindingRows[] = {
    {"DEFAULT", 0},  {"OVERALL", 1},          {"PER_PART", 2},   {"PER_PART_INDEXED", 3},
    {"PER_FACE", 4}, {"PER_FACE_INDEXED", 5}, {"PER_VERTEX", 6}, {"PER_VERTEX_INDEXED", 7}};
constexpr KeywordRow kVertexOrderingRows[] = {
    {"UNKNOWN_ORDERING", 0}, {"CLOCKWISE", 1}, {"COUNTERCLOCKWISE", 2}};
constexpr KeywordRow kShapeRows[] = {{"UNKNOWN_SHAPE_TYPE", 0}, {"SOLID", 1}};
constexpr KeywordRow kFaceRows[] = {{"UNKNOWN_FACE_TYPE", 0}, {"CONVEX", 1}};
constexpr KeywordRow kMapRows[] = {{"NONE", 0}, {"POINT", 1}};
// These two tables are only turned from code to word here, so their empty warnings are never
// shown.
constexpr KeywordRow kRecordKindRows[] = {
    {"krPEnodeDEF", 1}, {"krPEnodeUSE", 2}, {"krPEnodePROTO", 3}, {"krPEnodeEXTERNPROTO", 4}};
constexpr KeywordRow kDeclarationKindRows[] = {
    {"exposedField", 1}, {"field", 2}, {"eventOut", 3}, {"eventIn", 4}};

constexpr KeywordTable kBool{kBoolRows, "Unknown '%s' bool type."};
constexpr KeywordTable kCulling{kCullingRows, "Unknown '%s' culling type."};
constexpr KeywordTable kWrap{kWrapRows, "Unknown '%s' wrap type."};
constexpr KeywordTable kScript{kScriptRows, "Unknown '%s' script type."};
constexpr KeywordTable kJustification{kJustificationRows, "Unknown '%s' justify type."};
constexpr KeywordTable kJustificationMW{kJustificationRowsMW, "Unknown '%s' justify type."};
constexpr KeywordTable kFamily{kFamilyRows, "Unknown '%s' family type."};
constexpr KeywordTable kBinding{kBindingRows, "Unknown '%s' binding type."};
constexpr KeywordTable kVertexOrdering{kVertexOrderingRows, "Unknown '%s' vertexOrdering type."};
constexpr KeywordTable kShape{kShapeRows, "Unknown '%s' shape type."};
constexpr KeywordTable kFace{kFaceRows, "Unknown '%s' face type."};
constexpr KeywordTable kMap{kMapRows, "Unknown '%s' map type."};
constexpr KeywordTable kRecordKind{kRecordKindRows, ""};
constexpr KeywordTable kDeclarationKind{kDeclarationKindRows, ""};

// ---------------------------------------------------------------------------
// Bit masks

struct MaskRow {
    std::string_view name;
    std::uint32_t mask;
};

constexpr std::uint32_t bit(int n) {
    return std::uint32_t{1} << n;
}

constexpr MaskRow kPartsRows[] = {{"ALL", 1}, {"SIDES", 2}, {"TOP", 4}, {"BOTTOM", 8}};
constexpr MaskRow kStyleRows10[] = {{"NONE", 1}, {"BOLD", 4}, {"ITALIC", 8}};
// Only the VRML 2.0 table has the composite BOLDITALIC row, because styleType2Str20 matches whole
// masks, while the VRML 1.0 text is built from single bits.
constexpr MaskRow kStyleRows20[] = {{"NONE", 1}, {"BOLD", 4}, {"ITALIC", 8}, {"BOLDITALIC", 12}};
// Composite rows come first; a matching composite claims the rows it covers.
constexpr MaskRow kEventRows[] = {
    {"KEY", bit(0) | bit(1)},
    {"BUTTON", 0x1F8},
    {"BUTTON_UP", bit(3) | bit(5) | bit(7)},
    {"BUTTON_DOWN", bit(4) | bit(6) | bit(8)},
    {"KEY_DOWN", bit(0)},
    {"KEY_UP", bit(1)},
    {"COLLISION", bit(2)},
    {"LEFT_BUTTON_UP", bit(3)},
    {"LEFT_BUTTON_DOWN", bit(4)},
    {"MIDDLE_BUTTON_UP", bit(5)},
    {"MIDDLE_BUTTON_DOWN", bit(6)},
    {"RIGHT_BUTTON_UP", bit(7)},
    {"RIGHT_BUTTON_DOWN", bit(8)},
    {"WORLD_IN", bit(9)},
    {"WORLD_OUT", bit(10)},
    {"CREATE_NOTIFY", bit(11)},
    {"DELETE_NOTIFY", bit(12)},
    {"TIME_OUT", bit(13)},
    {"FRAME", bit(14)},
    {"DRAG", bit(15)},
    {"PICK", bit(16)},
    {"GRAB", bit(17)},
    {"RELEASE", bit(18)},
    {"CREATE_WORLD", bit(19)},
    {"APPL_SPECIFIC", bit(20)},
    {"MYSELF", bit(21)},
    {"SET_ATTRIBUTE", bit(22)},
    {"IDLE_WARNING", bit(23)},
    {"DISCONNECT", bit(24)},
    {"DELETE_WORLD", bit(25)},
};

// A zero mask is covered by any value.
bool covers(std::uint32_t value, std::uint32_t mask) {
    return (value & mask) == mask;
}

// Names of the rows whose bits are all set, "(A|B)" when there are several.
std::string maskToText(std::span<const MaskRow> rows, std::uint32_t value) {
    std::vector<bool> used(rows.size(), false);
    std::vector<std::string_view> names;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (used[i] || !covers(value, rows[i].mask))
            continue;
        used[i] = true;
        names.push_back(rows[i].name);
        for (std::size_t j = i + 1; j < rows.size(); ++j)
            if (covers(rows[i].mask, rows[j].mask))
                used[j] = true;
    }
    // A single name needs no parentheses. Example: kPartsRows and 6 give "(SIDES|TOP)", while 2
    // gives "SIDES".
    if (names.size() == 1)
        return std::string(names[0]);
    std::string text;
    for (std::string_view name : names) {
        text += text.empty() ? "(" : "|";
        text += name;
    }
    // No matching row gives an empty text.
    if (!text.empty())
        text += ")";
    return text;
}

const char* styleType2Str10(std::uint32_t mask) {
    // The returned pointer stays valid only until the next call.
    static std::string text;
    text = maskToText(kStyleRows10, mask);
    return text.c_str();
}

const char* styleType2Str20(std::uint32_t mask) {
    // Only a whole mask matches. Example: 12 gives "BOLDITALIC", and 5 gives "".
    for (const MaskRow& row : kStyleRows20)
        if (row.mask == mask)
            return row.name.data();
    return "";
}

// ---------------------------------------------------------------------------
// Numbers

int refuseNumber() {
    // The message carries this file and line, and the -1 is what every number reader passes on.
    krPFmessage(__LINE__, __FILE__, 0, kMsgCannotConvertText);
    return -1;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The value of the digits at the front of `digits`, false without a digit or
// when it exceeds `most` (which keeps the sum far from overflowing 64 bits).
bool readDigits(std::string_view digits, unsigned base, std::uint64_t most, std::uint64_t* value) {
    std::uint64_t result = 0;
    std::size_t i = 0;
    for (int d; i < digits.size() && (d = hexValue(digits[i])) >= 0 &&
                static_cast<unsigned>(d) < base;
         ++i) {
        result = result * base + static_cast<std::uint64_t>(d);
        if (result > most)
            return false;
    }
    *value = result;
    return i != 0;
}

// 0 or 1 for a "0x" or "-0x" text, -1 otherwise (short texts are decimal).
inline int hexadecimalSign(std::string_view str) {
    // Example: "0x" alone is too short and is read as a decimal. "-0x" passes this check and is
    // then refused for lack of digits. "0X" is not taken as hexadecimal.
    if (str.size() <= 2 || (str[0] != '0' && str[0] != '-'))
        return -1;
    if (str.starts_with("0x"))
        return 0;
    if (str.starts_with("-0x"))
        return 1;
    return -1;
}

// The 32 bits of an integer text. A decimal must lie within [lowest,
// highest]; a hexadecimal is a bit pattern of at most 32 bits (0xFFFFFFFF
// is -1 as a signed word), negated when it starts with "-0x" and then bound
// by lowest too. A number that does not fit is refused, never wrapped.
// Nearly every integer of a world is a short decimal such as "12" or "-1":
// a sign and at most nine digits, nothing else, which fits every range asked
// for. Anything else (blanks, hexadecimal, long numbers) takes the general way.
inline bool parseShortDecimal(std::string_view str, std::int64_t* value) {
    constexpr std::size_t kMostDigits = 9;
    PlainDecimal number;
    std::size_t i = 0;
    if (!str.empty() && (str[0] == '-' || str[0] == '+')) {
        number.negative = str[0] == '-';
        i = 1;
    }
    // Longer texts are not read at all: their digits could wrap the sum.
    if (str.size() - i > kMostDigits)
        return false;
    for (; i < str.size(); ++i) {
        const unsigned digit = static_cast<unsigned char>(str[i]) - unsigned{'0'};
        if (digit > 9)
            return false;
        number.mantissa = number.mantissa * 10 + digit;
        ++number.digits;
    }
    return plainDecimalToInteger(number, value);
}

bool parseInteger(std::string_view str, std::int64_t lowest, std::int64_t highest,
                  std::uint32_t* value) {
    if (std::int64_t shortValue = 0; parseShortDecimal(str, &shortValue)) {
        *value = static_cast<std::uint32_t>(shortValue);
        return true;
    }
    int hexNegative = hexadecimalSign(str);
    bool negative = false;
    std::string_view digits;
    unsigned base = 10;
    // For hexadecimal, highest becomes UINT32_MAX whatever the caller asked, so "0xFFFFFFFF"
    // reaches textToInt32 as -1.
    if (hexNegative >= 0) {
        negative = hexNegative == 1;
        digits = str.substr(negative ? 3 : 2);
        base = 16;
        highest = UINT32_MAX;
    } else {
        // Leading blanks are skipped only on the decimal way.
        std::size_t i = 0;
        while (i < str.size() && std::isspace(static_cast<unsigned char>(str[i])))
            ++i;
        if (i < str.size() && (str[i] == '+' || str[i] == '-'))
            negative = str[i++] == '-';
        digits = str.substr(i);
    }
    // Example for textToInt32 and "-2147483648": most is 2147483648, so the magnitude is accepted,
    // and 0 minus it, cut to 32 bits, is 0x80000000. "2147483648" without a sign exceeds INT32_MAX
    // and is refused.
    const std::uint64_t most = negative ? static_cast<std::uint64_t>(-lowest)
                                        : static_cast<std::uint64_t>(highest);
    std::uint64_t magnitude = 0;
    if (!readDigits(digits, base, most, &magnitude))
        return false;
    *value = static_cast<std::uint32_t>(negative ? 0u - magnitude : magnitude);
    return true;
}

// Plain decimals such as "-12.375" make up most of a large world and strtod
// spends most of the reading time on them; plainDecimalToFloat gives those
// it can give exactly. Any other text (exponent, hexadecimal, inf, too many
// digits, leading blanks) is left to strtod.
bool parsePlainDecimal(std::string_view str, double* value) {
    const char* p = str.data();
    const char* const end = p + str.size();
    PlainDecimal number;
    // Only '-' makes the number negative; '+' is skipped like '-'.
    number.negative = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+'))
        ++p;
    // Digits beyond the most are still read (the sum wraps harmlessly), then refused.
    const char* const integerStart = p;
    for (unsigned digit; p < end && (digit = static_cast<unsigned char>(*p) - unsigned{'0'}) <= 9; ++p)
        number.mantissa = number.mantissa * 10 + digit;
    number.digits = static_cast<std::size_t>(p - integerStart);
    // "12." gives a point with no decimals, and ".5" gives a point after no integer digits. Both
    // are handed to plainDecimalToFloat.
    if (p < end && *p == '.') {
        number.point = true;
        const char* const fractionStart = ++p;
        for (unsigned digit; p < end && (digit = static_cast<unsigned char>(*p) - unsigned{'0'}) <= 9;
             ++p)
            number.mantissa = number.mantissa * 10 + digit;
        number.decimals = static_cast<std::size_t>(p - fractionStart);
        number.digits += number.decimals;
    }
    // What follows the digits must not continue the number (an exponent,
    // another point): the text ends here, or strtod decides.
    if (p < end && (std::isalnum(static_cast<unsigned char>(*p)) || *p == '.'))
        return false;
    return plainDecimalToFloat(number, value);
}

bool parseOtherDouble(std::string_view str, double* value);

bool parseDouble(std::string_view str, double* value) {
    // A plain decimal never takes a hexadecimal text (an "x" follows its
    // "0"), so the common case is tried first.
    if (parsePlainDecimal(str, value))
        return true;
    // Example: "0x1F" fails above at its 'x' and is read here as 31. A hexadecimal double holds at
    // most 32 bits.
    int hexNegative = hexadecimalSign(str);
    if (hexNegative >= 0) {
        std::uint64_t magnitude = 0;
        if (!readDigits(str.substr(hexNegative == 1 ? 3 : 2), 16, UINT32_MAX, &magnitude))
            return false;
        *value = hexNegative == 1 ? -static_cast<double>(magnitude) : magnitude;
        return true;
    }
    return parseOtherDouble(str, value);
}

// The rare forms a plain decimal does not cover, through strtod, which needs
// a terminated text. Kept out of line: the common path then needs no string.
[[gnu::noinline]] bool parseOtherDouble(std::string_view str, double* value) {
    const std::string text(str);
    char* end = nullptr;
    double result = std::strtod(text.c_str(), &end);
    // "inf", "nan" and a number beyond the largest double are no values a
    // VRML 2.0 reader can use.
    if (end == text.c_str() || !std::isfinite(result))
        return false;
    *value = result;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Enumeration keywords

int krPFstr2SFBool(const char* str, int* value) {
    return keywordToCode(kBool, "krPFstr2SFBool", str, value);
}
const char* krPFsfBool2Str(int value) {
    return codeToKeyword(kBool, value);
}
int krPFstr2CullingType(const char* str, int* value) {
    return keywordToCode(kCulling, "krPFstr2CullingType", str, value);
}
const char* krPFcullingType2Str(int value) {
    return codeToKeyword(kCulling, value);
}
int krPFstr2WrapType(const char* str, int* value) {
    return keywordToCode(kWrap, "krPFstr2WrapType", str, value);
}
const char* krPFwrapType2Str(int value) {
    return codeToKeyword(kWrap, value);
}
int krPFstr2ScriptType(const char* str, int* value) {
    assert(value != nullptr);
    if (value == nullptr)
        return -1;
    // A null text is replaced by INLINE and still succeeds. An unknown word such as "python" (case
    // matters) also becomes INLINE, but returns -1.
    constexpr int kInline = 5;
    if (str == nullptr) {
        *value = kInline;
        krPFwarning("krPFstr2ScriptType", "null script type.");
        return 0;
    }
    int result = keywordToCode(kScript, "krPFstr2ScriptType", str, value);
    if (result != 0)
        *value = kInline;
    return result;
}
const char* krPFscriptType2Str(int value) {
    return codeToKeyword(kScript, value);
}
int krPFstr2JustificationType(const char* str, int* value) {
    return keywordToCode(kJustification, "krPFstr2JustificationType", str, value);
}
const char* krPFjustificationType2Str(int value) {
    return codeToKeyword(kJustification, value);
}
int krPFstr2JustificationTypeMW(const char* str, int* value) {
    return keywordToCode(kJustificationMW, "krPFstr2JustificationTypeMW", str, value);
}
const char* krPFjustificationType2StrMW(int value) {
    return codeToKeyword(kJustificationMW, value);
}
int krPFstr2FamilyType(const char* str, int* value) {
    return keywordToCode(kFamily, "krPFstr2FamilyType", str, value);
}
const char* krPFfamilyType2Str(int value) {
    return codeToKeyword(kFamily, value);
}
int krPFstr2BindingType(const char* str, int* value) {
    return keywordToCode(kBinding, "krPFstr2BindingType", str, value);
}
const char* krPFbindingType2Str(int value) {
    return codeToKeyword(kBinding, value);
}
int krPFstr2VertexOrderingType(const char* str, int* value) {
    return keywordToCode(kVertexOrdering, "krPFstr2VertexOrderingType", str, value);
}
const char* krPFvertexOrderingType2Str(int value) {
    return codeToKeyword(kVertexOrdering, value);
}
int krPFstr2ShapeType(const char* str, int* value) {
    return keywordToCode(kShape, "krPFstr2ShapeType", str, value);
}
const char* krPFshapeType2Str(int value) {
    return codeToKeyword(kShape, value);
}
int krPFstr2FaceType(const char* str, int* value) {
    return keywordToCode(kFace, "krPFstr2FaceType", str, value);
}
const char* krPFfaceType2Str(int value) {
    return codeToKeyword(kFace, value);
}
int krPFstr2MapType(const char* str, int* value) {
    return keywordToCode(kMap, "krPFstr2MapType", str, value);
}
const char* krPFmapType2Str(int value) {
    return codeToKeyword(kMap, value);
}

const char* krPFnodeType2Str(int kind) {
    const char* name = codeToKeyword(kRecordKind, kind);
    // Code 0 and any unknown code read as "krPEnodeNULL".
    return name[0] != '\0' ? name : "krPEnodeNULL";
}

const char* krPFfieldIdType2Str(int kind) {
    return codeToKeyword(kDeclarationKind, kind);
}

int krPFstr2VRMLType(const char* name, int* type) {
    assert(name != nullptr && type != nullptr);
    if (name == nullptr || type == nullptr)
        return -1;
    *type = krStr2VRMLType(name);
    // -12 marks a name that krStr2VRMLType does not know; *type still holds krGEUnknownType then.
    return *type == krGEUnknownType ? -12 : 0;
}

// ---------------------------------------------------------------------------
// Bit masks

const char* krPFpartsType2Str(std::uint32_t mask) {
    static std::string text;
    text = maskToText(kPartsRows, mask);
    return text.c_str();
}

const char* krPFeventType2Str(std::uint32_t mask) {
    static std::string text;
    // The NOEVENT case is needed because no row has mask 0, so maskToText would give an empty
    // text.
    text = mask == 0 ? "NOEVENT" : maskToText(kEventRows, mask);
    return text.c_str();
}

// Every mask gives an empty text.
const char* krPFpropagateMaskType2Str(std::uint32_t) {
    return "";
}

const char* krPFstyleType2Str(std::uint32_t mask, int version) {
    // Any version other than these two gives "".
    if (version == krGEversionVRML10)
        return styleType2Str10(mask);
    if (version == krGEversionMovingWorlds)
        return styleType2Str20(mask);
    return "";
}

// Styles are combined with OR: a repeated word ("BOLD BOLD") must not add up
// to another style.
int krPFstr2StyleType(const char* str, std::uint32_t* mask) {
    assert(str != nullptr && mask != nullptr);
    if (str == nullptr || mask == nullptr)
        return 0;
    *mask = 0;
    std::string word;
    // Words are split on blanks and tabs only. A word starting with '(', ')' or '|' is skipped
    // whole.
    for (const char* p = krPFstrSkip(str); *p != '\0'; p = krPFstrSkip(p)) {
        p = krPFstrTake(word, p, " \t");
        if (word.empty() || word[0] == '(' || word[0] == ')' || word[0] == '|')
            continue;
        if (word == "BOLD") {
            *mask |= 4;
        } else if (word == "ITALIC") {
            *mask |= 8;
        } else if (word == "BOLDITALIC") {
            *mask |= 12;
        } else if (word == "PLAIN" || word == "NONE") {
            *mask |= 1;
        } else {
            *mask |= 1;
            krPFwarning("krPFstr2StyleType", "Unknown '%s' style field.", str);
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Strings

const char* krPFstrSkip(const char* str) {
    if (str == nullptr)
        return nullptr;
    for (; *str == ' ' || *str == '\t' || *str == '\r' || *str == '\n'; ++str)
        if (*str == '\n')
            krPFyyLineno();
    return str;
}

// Example: "BOLD ITALIC" with " \t" sets word to "BOLD" and returns a pointer to "ITALIC", so
// exactly one delimiter is consumed. With null delimiters the whole rest becomes the word.
const char* krPFstrTake(std::string& word, const char* str, const char* delimiters) {
    word.clear();
    if (str == nullptr)
        return nullptr;
    std::size_t length = std::strcspn(str, delimiters != nullptr ? delimiters : "");
    word.assign(str, length);
    return str[length] != '\0' ? str + length + 1 : str + length;
}

// Copies at most length bytes into a block of length + 1. Returns -5 when the block cannot be had,
// and leaves *copy untouched then.
int krPFstrndup(char** copy, const char* text, std::size_t length) {
    assert(copy != nullptr && text != nullptr);
    if (copy == nullptr || text == nullptr)
        return -1;
    char* block = static_cast<char*>(krMalloc(length + 1));
    if (block == nullptr)
        return -5;
    // Stop at the terminator when the text is shorter than announced.
    std::memcpy(block, text, strnlen(text, length));
    *copy = block;
    return 0;
}

// A null name is copied as an empty one. Allocation failure warns and returns -5.
int krPFstrdupDEF(char** copy, const char* name) {
    assert(copy != nullptr);
    if (copy == nullptr)
        return -1;
    if (name == nullptr)
        name = "";
    std::size_t length = std::strlen(name);
    char* block = static_cast<char*>(krMalloc(length + 1));
    if (block == nullptr) {
        krPFwarning("krPFstrdupDEF", "cannot allocate memory for DEF name.");
        return -5;
    }
    std::memcpy(block, name, length);
    *copy = block;
    return 0;
}

// ---------------------------------------------------------------------------
// Numbers

int krPFatoiInt32(const char* str, std::int32_t* value) {
    assert(str != nullptr && value != nullptr);
    if (str == nullptr) {
        *value = 0;
        return refuseNumber();
    }
    return textToInt32(str, value);
}

int krPFatoiULong(const char* str, std::uint32_t* value) {
    assert(str != nullptr && value != nullptr);
    if (str == nullptr) {
        *value = 0;
        return refuseNumber();
    }
    return textToULong(str, value);
}

int krPFatoiFloat(const char* str, double* value) {
    assert(str != nullptr && value != nullptr);
    if (str == nullptr) {
        *value = 0.0;
        return refuseNumber();
    }
    return textToFloat(str, value);
}

// Times are read exactly like floats.
int krPFatoiTime(const char* str, double* value) {
    return krPFatoiFloat(str, value);
}

int textToInt32(std::string_view text, std::int32_t* value) {
    // Example: "-12" takes the short path. "0xFFFFFFFF" goes to parseInteger and gives -1.
    if (std::int64_t shortValue = 0; parseShortDecimal(text, &shortValue)) {
        *value = static_cast<std::int32_t>(shortValue);
        return 0;
    }
    std::uint32_t bits = 0;
    if (!parseInteger(text, INT32_MIN, INT32_MAX, &bits)) {
        *value = 0;
        return refuseNumber();
    }
    *value = static_cast<std::int32_t>(bits);
    return 0;
}

// Example: "-5" gives 4294967291, and "4294967295" is accepted through parseInteger's unsigned
// highest bound.
int textToULong(std::string_view text, std::uint32_t* value) {
    // Negative decimals stay accepted as the two's complement words they
    // have always been read as.
    if (std::int64_t shortValue = 0; parseShortDecimal(text, &shortValue)) {
        *value = static_cast<std::uint32_t>(shortValue);
        return 0;
    }
    if (!parseInteger(text, INT32_MIN, UINT32_MAX, value)) {
        *value = 0;
        return refuseNumber();
    }
    return 0;
}

int textToFloat(std::string_view text, double* value) {
    if (!parseDouble(text, value)) {
        *value = 0.0;
        return refuseNumber();
    }
    return 0;
}

// --- Placement of VRML 2.0 nodes -------------------------------------------------

namespace {

// A PROTO instance is known by its PROTO's name, every other record by its type.
const char* recordTypeName(const VpNodeList* record) {
    if (record->type == 0 && record->protoName != nullptr)
        return record->protoName;
    const char* name = krVRMLType2Str(record->type);
    return name != nullptr ? name : "";
}

} // namespace

// Returns 1 when the parent is the default parent, or when its type or PROTO name equals
// parentName. A DEF-named record without a parent returns 0 silently. Every other mismatch returns
// 0 with a message giving the record's line, its name, parentName and fieldName.
int krPFjudgeTravNode(const VpNodeList* record, const char* parentName, const char* fieldName) {
    assert(record != nullptr && parentName != nullptr && fieldName != nullptr);
    const VpNodeList* parent = record->parent;
    if (parent == krPFdefaultParent())
        return 1;
    if (parent != nullptr && std::strcmp(recordTypeName(parent), parentName) == 0)
        return 1;
    if (parent == nullptr && record->defName != nullptr && record->defName[0] != '\0')
        return 0;
    krPFconsoleMessage("krPFjudgeTravNode", kMsgMisplacedNode, record->line, recordTypeName(record),
                       parentName, fieldName);
    return 0;
}
