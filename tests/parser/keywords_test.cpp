/*
 * Checks the parser's keyword converters: words to codes and back, bit masks to names, string
 * helpers, and number readers for whole and length-bounded texts. A node's placement check is
 * tested the same way. Most tests use KeywordsTest, which sends every diagnostic into the string
 * reports, so each warning is compared word for word. Parameterised suites pair each converter
 * with its worked cases. In every warning shown, the text after "VRML file:" is empty.
 */
#include "keywords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "host/messages.h"
#include "lexer.h"
#include "node_list.h"
#include "parser_messages.h"

namespace {

class KeywordsTest : public ::testing::Test {
  protected:
    // The lambda captures this, so the sink must be put back in TearDown before the fixture is
    // destroyed. ASSERT_EQ stops the test if the message table cannot be set up.
    void SetUp() override {
        previousSink = krSetDiagnosticSink([this](std::string_view text) { reports += text; });
        ASSERT_EQ(krGFinitMessageTable(), 0);
    }
    void TearDown() override { krSetDiagnosticSink(previousSink); }

    std::string reports;
    KrDiagnosticSink previousSink;
};

// toCode and toText are a converter pair for one keyword table; word and code must map to each
// other both ways.
struct EnumCase {
    int (*toCode)(const char*, int*);
    const char* (*toText)(int);
    const char* word;
    int code;
};

void PrintTo(const EnumCase& c, std::ostream* out) {
    *out << c.word;
}

class KeywordEnumTest : public KeywordsTest, public ::testing::WithParamInterface<EnumCase> {};

// code starts at -99 so that a converter returning 0 without writing its output fails the next
// check.
TEST_P(KeywordEnumTest, ConvertsBothWays) {
    const EnumCase& c = GetParam();
    int code = -99;
    EXPECT_EQ(c.toCode(c.word, &code), 0);
    EXPECT_EQ(code, c.code);
    EXPECT_STREQ(c.toText(c.code), c.word);
    EXPECT_EQ(reports, "");
}

// Codes follow each table's own order: culling ON is 0 and AUTO 2. The MW justification table is
// separate from the plain one, so MIDDLE has 1 there while RIGHT has 2 in the plain table.
INSTANTIATE_TEST_SUITE_P(
    Keywords, KeywordEnumTest,
    ::testing::Values(
        EnumCase{krPFstr2SFBool, krPFsfBool2Str, "TRUE", 1},
        EnumCase{krPFstr2SFBool, krPFsfBool2Str, "FALSE", 0},
        EnumCase{krPFstr2CullingType, krPFcullingType2Str, "ON", 0},
        EnumCase{krPFstr2CullingType, krPFcullingType2Str, "AUTO", 2},
        EnumCase{krPFstr2WrapType, krPFwrapType2Str, "CLAMP", 1},
        EnumCase{krPFstr2ScriptType, krPFscriptType2Str, "javabc", 2},
        EnumCase{krPFstr2ScriptType, krPFscriptType2Str, "INLINE", 5},
        EnumCase{krPFstr2JustificationType, krPFjustificationType2Str, "RIGHT", 2},
        EnumCase{krPFstr2JustificationTypeMW, krPFjustificationType2StrMW, "MIDDLE", 1},
        EnumCase{krPFstr2FamilyType, krPFfamilyType2Str, "TYPEWRITER", 2},
        EnumCase{krPFstr2BindingType, krPFbindingType2Str, "DEFAULT", 0},
        EnumCase{krPFstr2BindingType, krPFbindingType2Str, "PER_VERTEX_INDEXED", 7},
        EnumCase{krPFstr2VertexOrderingType, krPFvertexOrderingType2Str, "COUNTERCLOCKWISE", 2},
        EnumCase{krPFstr2ShapeType, krPFshapeType2Str, "SOLID", 1},
        EnumCase{krPFstr2FaceType, krPFfaceType2Str, "UNKNOWN_FACE_TYPE", 0},
        EnumCase{krPFstr2MapType, krPFmapType2Str, "POINT", 1}));

// Bool takes "1" and "0" as well as TRUE and FALSE, but matches case exactly, so "True" gives -1
// and a warning.
TEST_F(KeywordsTest, BoolAcceptsDigitsAndRefusesOtherCase) {
    int value = -1;
    EXPECT_EQ(krPFstr2SFBool("1", &value), 0);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(krPFstr2SFBool("0", &value), 0);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(krPFstr2SFBool("True", &value), -1);
    EXPECT_EQ(reports, "KrWarning: krPFstr2SFBool: Unknown 'True' bool type.\nVRML file: \n");
}

// Each warning names the converter that refused the word, and its kind of value ("binding type",
// "justify type"). The MW table refuses LEFT.
TEST_F(KeywordsTest, UnknownWordsWarnWithTheirConverter) {
    int value = 0;
    EXPECT_EQ(krPFstr2BindingType("PER_NOTHING", &value), -1);
    EXPECT_EQ(krPFstr2JustificationTypeMW("LEFT", &value), -1);
    EXPECT_EQ(reports,
              "KrWarning: krPFstr2BindingType: Unknown 'PER_NOTHING' binding type.\nVRML file: \n"
              "KrWarning: krPFstr2JustificationTypeMW: Unknown 'LEFT' justify type.\n"
              "VRML file: \n");
}

// Null gives 0 and the INLINE code 5 with a warning. An unknown word gives -1 but still writes 5,
// so callers get INLINE either way.
TEST_F(KeywordsTest, ScriptTypeFallsBackToInline) {
    int value = 0;
    EXPECT_EQ(krPFstr2ScriptType(nullptr, &value), 0);
    EXPECT_EQ(value, 5);
    value = 0;
    EXPECT_EQ(krPFstr2ScriptType("perl", &value), -1);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(reports, "KrWarning: krPFstr2ScriptType: null script type.\nVRML file: \n"
                       "KrWarning: krPFstr2ScriptType: Unknown 'perl' script type.\nVRML file: \n");
}

// Codes outside a table give "". Node types instead give "krPEnodeNULL" for 0 and 5, and field id
// 0 gives "".
TEST(KeywordNames, CodesOutsideTablesGiveEmptyText) {
    EXPECT_STREQ(krPFbindingType2Str(8), "");
    EXPECT_STREQ(krPFsfBool2Str(2), "");
    EXPECT_STREQ(krPFmapType2Str(-1), "");
    EXPECT_STREQ(krPFnodeType2Str(3), "krPEnodePROTO");
    EXPECT_STREQ(krPFnodeType2Str(0), "krPEnodeNULL");
    EXPECT_STREQ(krPFnodeType2Str(5), "krPEnodeNULL");
    EXPECT_STREQ(krPFfieldIdType2Str(4), "eventIn");
    EXPECT_STREQ(krPFfieldIdType2Str(0), "");
}

// Node names match case exactly: "cube" gives -12 and krGEUnknownType, with no report.
TEST_F(KeywordsTest, NodeNamesGiveTypeCodes) {
    int type = -1;
    EXPECT_EQ(krPFstr2VRMLType("Cube", &type), 0);
    EXPECT_EQ(type, krGECube);
    EXPECT_EQ(krPFstr2VRMLType("WWWInline", &type), 0);
    EXPECT_EQ(type, 79);
    EXPECT_EQ(krPFstr2VRMLType("cube", &type), -12);
    EXPECT_EQ(type, krGEUnknownType);
    EXPECT_EQ(reports, "");
}

// convert is one of the wrappers below, so every mask converter fits the same pointer type.
struct MaskCase {
    std::string (*convert)(std::uint32_t);
    std::uint32_t mask;
    const char* text;
};

void PrintTo(const MaskCase& c, std::ostream* out) {
    *out << "mask " << c.mask << " as " << c.text;
}

// Converters return text that converts to std::string; the two style wrappers fix the VRML version
// the names follow.
std::string parts(std::uint32_t mask) {
    return krPFpartsType2Str(mask);
}
std::string events(std::uint32_t mask) {
    return krPFeventType2Str(mask);
}
std::string style10(std::uint32_t mask) {
    return krPFstyleType2Str(mask, krGEversionVRML10);
}
std::string style20(std::uint32_t mask) {
    return krPFstyleType2Str(mask, krGEversionMovingWorlds);
}
std::string propagate(std::uint32_t mask) {
    return krPFpropagateMaskType2Str(mask);
}

class KeywordMaskTest : public ::testing::TestWithParam<MaskCase> {};

// One set bit gives its name alone; several give "(A|B)".
TEST_P(KeywordMaskTest, NamesSetBits) {
    EXPECT_EQ(GetParam().convert(GetParam().mask), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Masks, KeywordMaskTest,
    ::testing::Values(MaskCase{parts, 2, "SIDES"}, MaskCase{parts, 10, "(SIDES|BOTTOM)"},
                      MaskCase{parts, 15, "(ALL|SIDES|TOP|BOTTOM)"}, MaskCase{parts, 0, ""},
                      MaskCase{events, 0, "NOEVENT"}, MaskCase{events, 3, "KEY"},
                      MaskCase{events, 1, "KEY_DOWN"}, MaskCase{events, 0x1FB, "(KEY|BUTTON)"},
                      MaskCase{events, 0xA8, "BUTTON_UP"},
                      MaskCase{events, 0x28, "(LEFT_BUTTON_UP|MIDDLE_BUTTON_UP)"},
                      MaskCase{events, 0x154, "(BUTTON_DOWN|COLLISION)"},
                      MaskCase{events, 1u << 25 | 1u << 9, "(WORLD_IN|DELETE_WORLD)"},
                      MaskCase{style10, 12, "(BOLD|ITALIC)"}, MaskCase{style10, 4, "BOLD"},
                      MaskCase{style20, 12, "BOLDITALIC"}, MaskCase{style20, 1, "NONE"},
                      MaskCase{style20, 5, ""}, MaskCase{propagate, 0xFFFF, ""}));

// A version that is neither VRML 1.0 nor Moving Worlds gives "".
TEST(KeywordMasks, StyleOfUnknownVersionIsEmpty) {
    EXPECT_STREQ(krPFstyleType2Str(12, 3), "");
}

struct StyleCase {
    const char* text;
    std::uint32_t mask;
    bool warns;
};

void PrintTo(const StyleCase& c, std::ostream* out) {
    *out << c.text;
}

class KeywordStyleTest : public KeywordsTest, public ::testing::WithParamInterface<StyleCase> {};

// mask starts at 99 so each case shows the converter writes it, even to 0 for "".
TEST_P(KeywordStyleTest, ParsesStyleWords) {
    std::uint32_t mask = 99;
    EXPECT_EQ(krPFstr2StyleType(GetParam().text, &mask), 0);
    EXPECT_EQ(mask, GetParam().mask);
    EXPECT_EQ(!reports.empty(), GetParam().warns) << reports;
}

// Blanks and "( | )" around words are skipped, so "BOLD ITALIC" and "( BOLD | ITALIC )" give 4|8 =
// 12. The unspaced "(BOLD|ITALIC)" gives 0 with no warning, and a repeated word adds nothing.
// "BOLD HEAVY" warns yet still returns 0 with mask 5.
INSTANTIATE_TEST_SUITE_P(
    Styles, KeywordStyleTest,
    ::testing::Values(StyleCase{"BOLD ITALIC", 12, false}, StyleCase{" \tBOLDITALIC ", 12, false},
                      StyleCase{"( BOLD | ITALIC )", 12, false},
                      StyleCase{"(BOLD|ITALIC)", 0, false}, StyleCase{"PLAIN", 1, false},
                      StyleCase{"BOLD BOLD", 4, false}, StyleCase{"", 0, false},
                      StyleCase{"BOLD HEAVY", 5, true}));

// The warning quotes the whole string, not the unknown word alone.
TEST_F(KeywordsTest, UnknownStyleWarnsWithWholeString) {
    std::uint32_t mask = 0;
    krPFstr2StyleType("BOLD HEAVY", &mask);
    EXPECT_EQ(reports,
              "KrWarning: krPFstr2StyleType: Unknown 'BOLD HEAVY' style field.\nVRML file: \n");
}

// The skip steps over blanks and returns a pointer to "word". Each of its two line feeds raises
// the lexer's line number, from 1 to 3. krPFyyInit resets that shared counter before and after.
TEST(KeywordStrings, SkipCountsLineFeeds) {
    krPFyyInit();
    EXPECT_STREQ(krPFstrSkip(" \r\n\t\nword \n"), "word \n");
    EXPECT_EQ(krPFyyGetLineno(), 3u);
    krPFyyInit();
}

// Take copies the text up to its first delimiter into word, replacing "old", and returns the text
// after that delimiter. Past the last word it returns the end of text: "abc def\tghi" has 11
// characters.
TEST(KeywordStrings, TakeCutsAtFirstDelimiter) {
    std::string word = "old";
    const char* text = "abc def\tghi";
    const char* rest = krPFstrTake(word, text, " \t");
    EXPECT_EQ(word, "abc");
    EXPECT_STREQ(rest, "def\tghi");
    rest = krPFstrTake(word, rest, "\t ");
    EXPECT_EQ(word, "def");
    rest = krPFstrTake(word, rest, " \t");
    EXPECT_EQ(word, "ghi");
    EXPECT_EQ(rest, text + 11);
}

// strndup copies at most n characters and stops early at a shorter source. strdupDEF turns null
// into an owned "". Each copy is freed with krFree.
TEST(KeywordStrings, OwnedCopies) {
    char* copy = nullptr;
    ASSERT_EQ(krPFstrndup(&copy, "abcdef", 3), 0);
    EXPECT_STREQ(copy, "abc");
    krFree(copy);
    ASSERT_EQ(krPFstrndup(&copy, "ab", 10), 0);
    EXPECT_STREQ(copy, "ab");
    krFree(copy);
    ASSERT_EQ(krPFstrdupDEF(&copy, nullptr), 0);
    EXPECT_STREQ(copy, "");
    krFree(copy);
    ASSERT_EQ(krPFstrdupDEF(&copy, "Box 1"), 0);
    EXPECT_STREQ(copy, "Box 1");
    krFree(copy);
}

struct IntegerCase {
    const char* text;
    int result;
    std::int32_t asInt32;
    std::uint32_t asUnsigned;
};

void PrintTo(const IntegerCase& c, std::ostream* out) {
    *out << c.text;
}

class KeywordIntegerTest : public KeywordsTest,
                           public ::testing::WithParamInterface<IntegerCase> {};

// Both readers start from 7 and get the same text. A refusal writes 0 to each and reports once
// each, so two refusals are expected.
TEST_P(KeywordIntegerTest, ConvertsWhatFits32BitsAndRefusesTheRest) {
    const IntegerCase& c = GetParam();
    std::int32_t signedValue = 7;
    std::uint32_t unsignedValue = 7;
    EXPECT_EQ(krPFatoiInt32(c.text, &signedValue), c.result);
    EXPECT_EQ(krPFatoiULong(c.text, &unsignedValue), c.result);
    EXPECT_EQ(signedValue, c.asInt32);
    EXPECT_EQ(unsignedValue, c.asUnsigned);
    const std::string refusal = "KrMessage: Can't convert strings to value!\nVRML file: \n";
    EXPECT_EQ(reports, c.result != 0 ? refusal + refusal : "");
}

// Leading blanks, a sign and trailing junk are allowed: "  +17xyz" reads 17. "-1" is -1 signed and
// 0xFFFFFFFF unsigned, and "0xFFFFFFFF" is -1 as a signed bit pattern. A value wider than 32 bits,
// or below INT32_MIN, is refused. "0x" alone reads 0, while "0xg" is refused.
INSTANTIATE_TEST_SUITE_P(
    Integers, KeywordIntegerTest,
    ::testing::Values(
        IntegerCase{"17", 0, 17, 17}, IntegerCase{"  +17xyz", 0, 17, 17},
        IntegerCase{"-1", 0, -1, 0xFFFFFFFFu}, IntegerCase{"0x1F", 0, 31, 31},
        IntegerCase{"-0x1F", 0, -31, 0xFFFFFFE1u}, IntegerCase{"0xFFFFFFFF", 0, -1, 0xFFFFFFFFu},
        IntegerCase{"0x100000001", -1, 0, 0}, IntegerCase{"4294967297", -1, 0, 0},
        IntegerCase{"-2147483648", 0, INT32_MIN, 0x80000000u},
        IntegerCase{"-2147483649", -1, 0, 0}, IntegerCase{"-0x80000001", -1, 0, 0},
        IntegerCase{"99999999999999999999999", -1, 0, 0},
        IntegerCase{"00000000000000000000017", 0, 17, 17},
        // Short and upper-case forms are decimal: "0X1F" reads its 0.
        IntegerCase{"0X1F", 0, 0, 0}, IntegerCase{"0x", 0, 0, 0}, IntegerCase{"abc", -1, 0, 0},
        IntegerCase{"", -1, 0, 0}, IntegerCase{"0xg", -1, 0, 0}, IntegerCase{"-", -1, 0, 0}));

// Beyond a signed word but within an unsigned one.
TEST_F(KeywordsTest, UnsignedWordsReachFurtherThanSignedOnes) {
    // 2147483648 passes INT32_MAX by one, so the signed reader refuses and writes 0, while the
    // unsigned one agrees with std::strtoul.
    for (const char* text : {"2147483648", "4294967295"}) {
        SCOPED_TRACE(text);
        std::int32_t signedValue = 7;
        std::uint32_t unsignedValue = 7;
        EXPECT_EQ(krPFatoiInt32(text, &signedValue), -1);
        EXPECT_EQ(signedValue, 0);
        EXPECT_EQ(krPFatoiULong(text, &unsignedValue), 0);
        EXPECT_EQ(unsignedValue, std::strtoul(text, nullptr, 10));
    }
}

struct FloatCase {
    const char* text;
    int result;
    double value;
};

void PrintTo(const FloatCase& c, std::ostream* out) {
    *out << c.text;
}

class KeywordFloatTest : public KeywordsTest, public ::testing::WithParamInterface<FloatCase> {};

// Times follow exactly the same rules as floats, so one table checks both.
TEST_P(KeywordFloatTest, ConvertsFloatsAndTimes) {
    double value = 7.0;
    double time = 7.0;
    EXPECT_EQ(krPFatoiFloat(GetParam().text, &value), GetParam().result);
    EXPECT_EQ(krPFatoiTime(GetParam().text, &time), GetParam().result);
    EXPECT_DOUBLE_EQ(value, GetParam().value);
    EXPECT_DOUBLE_EQ(time, GetParam().value);
}

// Hexadecimal is read as a whole number. Overflow (±1e400), inf and nan are refused with 0, but
// underflow (1e-400) is accepted as 0.
INSTANTIATE_TEST_SUITE_P(Floats, KeywordFloatTest,
                         ::testing::Values(FloatCase{"2.5", 0, 2.5}, FloatCase{"-1e3", 0, -1000.0},
                                           FloatCase{" .5x", 0, 0.5}, FloatCase{"1.", 0, 1.0},
                                           FloatCase{"0x10", 0, 16.0}, FloatCase{"-0x10", 0, -16.0},
                                           FloatCase{"0xFFFFFFFF", 0, 4294967295.0},
                                           FloatCase{"abc", -1, 0.0}, FloatCase{"", -1, 0.0},
                                           FloatCase{"1e400", -1, 0.0},
                                           FloatCase{"-1e400", -1, 0.0},
                                           FloatCase{"inf", -1, 0.0}, FloatCase{"nan", -1, 0.0},
                                           FloatCase{"1e-400", 0, 0.0}));

// Value readers convert a token's text of known length, without measuring
// it. Every form the converters know must come out as from krPFatoi*: the
// same result, the same bits and the same report. The text is handed over
// followed by more digits, so that a converter reading past the token's end
// shows.
class KeywordTokenTextTest : public KeywordsTest,
                             public ::testing::WithParamInterface<const char*> {
  protected:
    // Value is zeroed so that memcmp compares only what the converters wrote. Comparing bytes also
    // separates -0 from 0. The text readers see only the first text.size() characters of text +
    // "987", so reading past the end would turn "17" into 17987.
    template <typename Value, typename Text, typename Terminated>
    void expectSameAsTerminated(Text fromText, Terminated fromTerminated) {
        const std::string text = GetParam();
        const std::string followed = text + "987";
        Value expected{};
        Value actual{};
        // Reports are cleared around each call so that each side's messages are caught on their
        // own.
        reports.clear();
        const int expectedResult = fromTerminated(text.c_str(), &expected);
        const std::string expectedReports = reports;
        reports.clear();
        const int result = fromText(std::string_view(followed).substr(0, text.size()), &actual);
        EXPECT_EQ(result, expectedResult);
        EXPECT_EQ(std::memcmp(&actual, &expected, sizeof(Value)), 0) << actual << " " << expected;
        EXPECT_EQ(reports, expectedReports);
    }
};

// textToInt32 and textToULong must match the terminated readers in result, bits and report.
TEST_P(KeywordTokenTextTest, ConvertsAsTheTerminatedText) {
    expectSameAsTerminated<std::int32_t>(textToInt32, krPFatoiInt32);
    expectSameAsTerminated<std::uint32_t>(textToULong, krPFatoiULong);
    expectSameAsTerminated<double>(textToFloat, krPFatoiFloat);
}

// Cases sit where a reader might change method or lose exactness: nine and ten digits, 32-bit
// limits, bare prefixes and signs, the double's range and subnormals, and text that stops early.
INSTANTIATE_TEST_SUITE_P(
    Forms, KeywordTokenTextTest,
    ::testing::Values(
        // Short decimals, the common case, at the edges of nine digits.
        "0", "7", "-1", "+5", "-0", "999999999", "-999999999", "1000000000", "-1000000000",
        "2147483647", "2147483648", "-2147483648", "-2147483649", "4294967295", "4294967296",
        "00000000000000000000017", "99999999999999999999999",
        // Hexadecimal: a bit pattern of at most 32 bits.
        "0x1F", "0xab", "-0x1F", "0xFFFFFFFF", "0x100000000", "-0xFFFFFFFF", "0x", "-0x", "0xg",
        "0X1F",
        // Floats: plain decimals, exponents, signs, digits beyond exactness.
        "2.5", "-12.375", "+0.5", ".5", "-.5", ".", "-.", "1.", "1e5", "-2.5E-3", ".e5", "1.5e",
        "0.1000000000000000055511151231257827", "123456789012345678.5", "9007199254740993",
        "0.0000000000000000000001", "0.00000000000000000000001", "1e308", "1e309", "1e-400",
        "4.9e-324", "2.2250738585072011e-308",
        // Refused or cut short.
        "inf", "nan", "-inf", "abc", "", "-", "+", " 17", "17x", "1.5x", "1..2"));

} // namespace

namespace {

// expected is krPFjudgeTravNode's return; reported says whether the placement message appears.
struct PlacementCase {
    const char* label;
    int parentType; // -1: no parent record; -2: the default-value mark
    const char* defName;
    int expected;
    bool reported;
};

void PrintTo(const PlacementCase& c, std::ostream* out) {
    *out << c.label;
}

class PlacementTest : public KeywordsTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(PlacementTest, AcceptsOnlyTheNamedParent) {
    const PlacementCase& c = GetParam();
    VpNodeList parent{};
    parent.type = c.parentType;
    VpNodeList record{};
    record.type = krGEBox;
    record.line = 7;
    record.defName = const_cast<char*>(c.defName);
    record.parent = c.parentType == -1   ? nullptr
                    : c.parentType == -2 ? krPFdefaultParent()
                                         : &parent;
    EXPECT_EQ(krPFjudgeTravNode(&record, "Shape", "geometry"), c.expected);
    const std::string message =
        "line 7: 'Box' node should be located in 'Shape' node's 'geometry' field.";
    EXPECT_EQ(reports.find(message) != std::string::npos, c.reported) << reports;
}

// Labels become the test names through the lambda, so each must be a valid gtest name.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlacementTest,
    ::testing::Values(PlacementCase{"UnderShape", krGEShape, nullptr, 1, false},
                      PlacementCase{"DefaultValue", -2, nullptr, 1, false},
                      PlacementCase{"UnderTransform", krGETransform, nullptr, 0, true},
                      PlacementCase{"TopLevelWithoutName", -1, nullptr, 0, true},
                      PlacementCase{"TopLevelEmptyName", -1, "", 0, true},
                      PlacementCase{"TopLevelDefinedForUse", -1, "BOX", 0, false}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
