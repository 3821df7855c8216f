#include "lexer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "host/messages.h"
#include "keywords.h"
#include "parser_messages.h"

namespace {

struct Token {
    int code;
    std::string text;
    bool operator==(const Token&) const = default;
};

void PrintTo(const Token& token, std::ostream* out) {
    *out << krPFlexType2Str(token.code) << " '" << token.text << "'";
}

// Feeds a VRML text to the lexer through a real file and captures every report.
class LexerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previousSink = krSetDiagnosticSink([this](std::string_view text) { reports += text; });
        krPFclearVRMLVersionType();
        krPFyyInit();
        ASSERT_EQ(krGFinitMessageTable(), 0);
    }

    void TearDown() override {
        krPFyyFclose();
        krPFdelFileName();
        krSetDiagnosticSink(previousSink);
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }

    void open(const std::string& content) {
        path = std::filesystem::temp_directory_path() /
               ("lexer_test_" + std::to_string(::getpid()) + ".wrl");
        std::ofstream(path, std::ios::binary) << content;
        ASSERT_EQ(krPFyyFopen(path.c_str()), 0);
        krPFaddFileName("in.wrl");
    }

    Token next(unsigned long* line = nullptr) {
        const char* text = nullptr;
        unsigned int length = 0;
        int code = krPFyyFread(&text, &length, line);
        return {code, std::string(text, length)};
    }

    // Every token up to and including the end of input (or a refused header).
    std::vector<Token> scanAll(const std::string& content) {
        open(content);
        std::vector<Token> tokens;
        for (int guard = 0; guard < 100000; ++guard) {
            tokens.push_back(next());
            if (tokens.back().code == krPElexEOF || tokens.back().code == krPElexNULL)
                break;
        }
        return tokens;
    }

    // The same through the readers' number call; each number it hands out
    // with its digits must also have the value its text has.
    std::vector<Token> scanAllAsNumbers(const std::string& content) {
        open(content);
        std::vector<Token> tokens;
        for (int guard = 0; guard < 100000; ++guard) {
            std::string_view text;
            unsigned long line = 0;
            PlainDecimal number;
            const int code = krPFyyReadNumber(&text, &line, false, &number);
            tokens.push_back({code, std::string(text)});
            if (number.known)
                expectDigitsGiveTheTextsValue(number, tokens.back());
            if (code == krPElexEOF || code == krPElexNULL)
                break;
        }
        return tokens;
    }

    // The digits may give no value (then the readers convert the text), but
    // any value they give is bit for bit the one of the text: strtod's for a
    // float, from_chars' for an integer.
    static void expectDigitsGiveTheTextsValue(const PlainDecimal& number, const Token& token) {
        SCOPED_TRACE(token.text);
        ASSERT_TRUE(token.code == krPElexDEC || token.code == krPElexFLT);
        EXPECT_EQ(number.point, token.code == krPElexFLT);
        if (double value = 0; plainDecimalToFloat(number, &value)) {
            const double expected = std::strtod(token.text.c_str(), nullptr);
            EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << value << " " << expected;
        }
        if (std::int64_t value = 0; plainDecimalToInteger(number, &value)) {
            const char* first = token.text.data() + (token.text.starts_with('+') ? 1 : 0);
            std::int64_t expected = 0;
            const auto [end, error] =
                std::from_chars(first, token.text.data() + token.text.size(), expected);
            EXPECT_TRUE(error == std::errc() && end == token.text.data() + token.text.size());
            EXPECT_EQ(value, expected);
        }
    }

    std::filesystem::path path;
    std::string reports;
    KrDiagnosticSink previousSink;
};

struct TokenCase {
    std::string input;
    std::vector<Token> expected; // end of input is implied
};

void PrintTo(const TokenCase& c, std::ostream* out) {
    *out << ::testing::PrintToString(c.input);
}

class LexerTokenTest : public LexerTest, public ::testing::WithParamInterface<TokenCase> {};

TEST_P(LexerTokenTest, ScansLongestMatch) {
    std::vector<Token> expected = GetParam().expected;
    expected.push_back({krPElexEOF, ""});
    EXPECT_EQ(scanAll(GetParam().input), expected);
    EXPECT_EQ(reports, "");
}

// The number readers' call scans plain decimals in a pass of their own; it
// must cut and classify every input exactly as the general rules do, with
// the last word ending the input or followed by a line feed.
TEST_P(LexerTokenTest, NumberReadersSeeTheSameTokens) {
    std::vector<Token> expected = GetParam().expected;
    expected.push_back({krPElexEOF, ""});
    EXPECT_EQ(scanAllAsNumbers(GetParam().input), expected);
    krPFyyFclose();
    EXPECT_EQ(scanAllAsNumbers(GetParam().input + "\n"), expected);
    EXPECT_EQ(reports, "");
}

// Number texts at the edges of what the digits alone can give exactly.
class LexerNumberTest : public LexerTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(LexerNumberTest, DigitsGiveTheValueOfTheText) {
    const std::string& text = GetParam();
    const std::vector<Token> general = scanAll(text + " ");
    krPFyyFclose();
    EXPECT_EQ(scanAllAsNumbers(text + " "), general);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, LexerNumberTest,
    ::testing::Values(
        // Signs, points, leading and trailing points.
        "0", "-0", "+0", "-0.0", "+7", "-5", "007", ".5", "-.5", "+.5", "5.", "-5.", ".", "-.",
        "+.", "-", "+", "0.1", "0.3", "2.675", "-12.375", "1.000",
        // Exponents and hexadecimal-looking words go the general way.
        "1e5", "1E-5", "-2.5e+3", ".5e-3", "0e5", "1e", "0x1F", "-0x1F", "0X1F", "0x", "1.5x",
        "1..2", "1.2.3", "--1", "+-1", "1-", "1+1",
        // Integers around nine digits and 32 bits.
        "999999999", "-999999999", "1000000000", "2147483647", "-2147483648", "4294967296",
        // Mantissas around 2^53 and 19 digits, decimals around 22.
        "9007199254740991", "9007199254740992", "9007199254740993", "-9007199254740993",
        "900719925474099.3", "9999999999999999999", "99999999999999999999", "18446744073709551615",
        "18446744073709551617", "0.0000000000000000000001", "0.00000000000000000000001",
        "1.0000000000000000000001", "0.1000000000000000055511151231257827", "123456789012345678.5",
        "00000000000000000000000000017",
        // Huge and tiny.
        "179769313486231570000000000000000000000000000000000000000000000000000000000000000000000000"
        "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "000000000000000000000000000000000000000000000000000000000000000000000",
        "0.0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "00000000000000000000000000000000000000000000000049406564584124654"));

INSTANTIATE_TEST_SUITE_P(
    Tokens, LexerTokenTest,
    ::testing::Values(
        // Numbers followed by identifier characters are one identifier.
        TokenCase{"1a", {{krPElexCHR, "1a"}}}, TokenCase{"0X1F", {{krPElexCHR, "0X1F"}}},
        TokenCase{"-0x1", {{krPElexCHR, "-0x1"}}}, TokenCase{"0x1g", {{krPElexCHR, "0x1g"}}},
        TokenCase{"1.2.3", {{krPElexCHR, "1.2.3"}}}, TokenCase{"1e5x", {{krPElexCHR, "1e5x"}}},
        TokenCase{"e5", {{krPElexCHR, "e5"}}},
        TokenCase{"+ -", {{krPElexCHR, "+"}, {krPElexCHR, "-"}}},
        TokenCase{"0x1F 0xab", {{krPElexHEX, "0x1F"}, {krPElexHEX, "0xab"}}},
        TokenCase{"-5 +7 0", {{krPElexDEC, "-5"}, {krPElexDEC, "+7"}, {krPElexDEC, "0"}}},
        TokenCase{"1. . -. .e5 1e5 -2.5E-3",
                  {{krPElexFLT, "1."},
                   {krPElexFLT, "."},
                   {krPElexFLT, "-."},
                   {krPElexFLT, ".e5"},
                   {krPElexFLT, "1e5"},
                   {krPElexFLT, "-2.5E-3"}}},
        // Each number rule, and words that only begin like a number.
        TokenCase{"+ - +. 0x 0xg 00x1 +0x1 0xx 0x1.5 0x1e 0xAbE 0",
                  {{krPElexCHR, "+"},
                   {krPElexCHR, "-"},
                   {krPElexFLT, "+."},
                   {krPElexCHR, "0x"},
                   {krPElexCHR, "0xg"},
                   {krPElexCHR, "00x1"},
                   {krPElexCHR, "+0x1"},
                   {krPElexCHR, "0xx"},
                   {krPElexCHR, "0x1.5"},
                   {krPElexHEX, "0x1e"},
                   {krPElexHEX, "0xAbE"},
                   {krPElexDEC, "0"}}},
        TokenCase{"-0 007 1e 1e+ 1e+5 1E-5 .5e-3 5. -5e5 0e5 1.e5 +e5 -.e5",
                  {{krPElexDEC, "-0"},
                   {krPElexDEC, "007"},
                   {krPElexCHR, "1e"},
                   {krPElexCHR, "1e+"},
                   {krPElexFLT, "1e+5"},
                   {krPElexFLT, "1E-5"},
                   {krPElexFLT, ".5e-3"},
                   {krPElexFLT, "5."},
                   {krPElexFLT, "-5e5"},
                   {krPElexFLT, "0e5"},
                   {krPElexFLT, "1.e5"},
                   {krPElexCHR, "+e5"},
                   {krPElexFLT, "-.e5"}}},
        TokenCase{".. 1.5.e +-1 1+1 1e5. 1.5E+ 1e5e5 _1 1_",
                  {{krPElexCHR, ".."},
                   {krPElexCHR, "1.5.e"},
                   {krPElexCHR, "+-1"},
                   {krPElexCHR, "1+1"},
                   {krPElexCHR, "1e5."},
                   {krPElexCHR, "1.5E+"},
                   {krPElexCHR, "1e5e5"},
                   {krPElexCHR, "_1"},
                   {krPElexCHR, "1_"}}},
        // Keywords only when nothing follows them.
        TokenCase{"TO TOO NULL NULLS IS",
                  {{krPElexTOX, "TO"},
                   {krPElexCHR, "TOO"},
                   {krPElexNUL, "NULL"},
                   {krPElexCHR, "NULLS"},
                   {krPElexISX, "IS"}}},
        TokenCase{"fields field exposedField fieldX",
                  {{krPElexXF1, "fields"},
                   {krPElexFLD, "field"},
                   {krPElexFLD, "exposedField"},
                   {krPElexCHR, "fieldX"}}},
        TokenCase{"eventIn eventOut USE PROTO EXTERNPROTO ROUTE",
                  {{krPElexEVT, "eventIn"},
                   {krPElexEVT, "eventOut"},
                   {krPElexUSE, "USE"},
                   {krPElexPRO, "PROTO"},
                   {krPElexEXT, "EXTERNPROTO"},
                   {krPElexROU, "ROUTE"}}},
        TokenCase{"{}[](),\"",
                  {{krPElexOB1, "{"},
                   {krPElexCB1, "}"},
                   {krPElexOB2, "["},
                   {krPElexCB2, "]"},
                   {krPElexOB3, "("},
                   {krPElexCB3, ")"},
                   {krPElexCMA, ","},
                   {krPElexDQC, "\""}}},
        TokenCase{"Cube{width 2}",
                  {{krPElexCHR, "Cube"},
                   {krPElexOB1, "{"},
                   {krPElexCHR, "width"},
                   {krPElexDEC, "2"},
                   {krPElexCB1, "}"}}},
        // Ignored characters and comments separate tokens.
        TokenCase{"a~b\x1a\tc", {{krPElexCHR, "a"}, {krPElexCHR, "b"}, {krPElexCHR, "c"}}},
        TokenCase{"a#comment { x\nb", {{krPElexCHR, "a"}, {krPElexCHR, "b"}}},
        // DEF takes its name (or the opening quote) into one token.
        TokenCase{"DEF\nBox Cube", {{krPElexDF1, "DEF\nBox"}, {krPElexCHR, "Cube"}}},
        TokenCase{"DEF a,b^c", {{krPElexDF1, "DEF a,b^c"}}},
        TokenCase{"DEF \t\"", {{krPElexDF2, "DEF \t\""}}},
        TokenCase{"DEF {", {{krPElexCHR, "DEF"}, {krPElexOB1, "{"}}},
        TokenCase{"DEF", {{krPElexCHR, "DEF"}}},
        TokenCase{"DEFX a", {{krPElexCHR, "DEFX"}, {krPElexCHR, "a"}}},
        // Bytes above 127 stay inside names.
        TokenCase{"caf\xc3\xa9 x", {{krPElexCHR, "caf\xc3\xa9"}, {krPElexCHR, "x"}}}));

struct HeaderCase {
    std::string input;
    int version;
    Token first;            // first token after the header
    const char* formatText; // null: none
};

void PrintTo(const HeaderCase& c, std::ostream* out) {
    *out << ::testing::PrintToString(c.input);
}

class LexerHeaderTest : public LexerTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(LexerHeaderTest, SetsVersionFromHeaderLine) {
    const HeaderCase& c = GetParam();
    open(c.input);
    EXPECT_EQ(next(), c.first);
    EXPECT_EQ(krPFgetVRMLVersionType(), c.version);
    const char* format = krPFyyGetVrmlFileFormat();
    if (c.formatText == nullptr)
        EXPECT_EQ(format, nullptr);
    else
        EXPECT_STREQ(format, c.formatText);
    EXPECT_EQ(reports, "");
}

INSTANTIATE_TEST_SUITE_P(
    Headers, LexerHeaderTest,
    ::testing::Values(
        HeaderCase{
            "#VRML V1.0 ascii\nSeparator {", krGEversionVRML10, {krPElexCHR, "Separator"}, nullptr},
        HeaderCase{"#VRML\tV1.0  ascii and more\r\nCube",
                   krGEversionVRML10,
                   {krPElexCHR, "Cube"},
                   nullptr},
        HeaderCase{"# one\n# two\n# three\n# four\n#VRML V2.0 utf8\nShape",
                   krGEversionMovingWorlds,
                   {krPElexCHR, "Shape"},
                   "# one\n"},
        HeaderCase{
            "#VRML Draft #3 V2.0 utf8\n", krGEversionMovingWorlds, {krPElexEOF, ""}, nullptr},
        // Lines that only resemble a header are comments and become the format text.
        HeaderCase{"#VRML V1.1 ascii\nCube {}",
                   krGEversionUnknown,
                   {krPElexCHR, "Cube"},
                   "#VRML V1.1 ascii\n"},
        HeaderCase{"#VRML V1.1 ascii\r\nCube {}",
                   krGEversionUnknown,
                   {krPElexCHR, "Cube"},
                   "#VRML V1.1 ascii\n"},
        HeaderCase{"#vrml V1.0 ascii\nCube",
                   krGEversionUnknown,
                   {krPElexCHR, "Cube"},
                   "#vrml V1.0 ascii\n"},
        HeaderCase{"#VRML V1.0\nCube", krGEversionUnknown, {krPElexCHR, "Cube"}, "#VRML V1.0\n"},
        HeaderCase{
            "#VRML V1.0ascii\nCube", krGEversionUnknown, {krPElexCHR, "Cube"}, "#VRML V1.0ascii\n"},
        // A comment on the last line, without a line feed, ends the input.
        HeaderCase{"# last", krGEversionUnknown, {krPElexEOF, ""}, "# last"}));

TEST_F(LexerTest, RefusedDraftHeaderGivesTokenZeroAndMessage) {
    open("#VRML Draft #2 V2.0 utf8\nShape {}");
    EXPECT_EQ(next(), (Token{krPElexNULL, "#VRML Draft #2 V2.0 utf8"}));
    EXPECT_EQ(krPFgetVRMLVersionType(), krGEversionUnknown);
    EXPECT_EQ(reports, "KrMessage: LINE   1:Can't analyze for invalid or its old!!\n"
                       "HEADER: #VRML Draft #2 V2.0 utf8\nVRML file: in.wrl\n");
}

TEST_F(LexerTest, LaterHeaderChangesVersion) {
    open("#VRML V1.0 ascii\nA\n#VRML V2.0 utf8\nB");
    EXPECT_EQ(next().text, "A");
    EXPECT_EQ(krPFgetVRMLVersionType(), krGEversionVRML10);
    EXPECT_EQ(next().text, "B");
    EXPECT_EQ(krPFgetVRMLVersionType(), krGEversionMovingWorlds);
}

TEST_F(LexerTest, FirstCommentStaysTheFormatText) {
    open("# first\n# second\nx");
    next();
    EXPECT_STREQ(krPFyyGetVrmlFileFormat(), "# first\n");
    krPFyyFclose();
    EXPECT_EQ(krPFyyGetVrmlFileFormat(), nullptr);
}

TEST_F(LexerTest, FormatTextIsCutAt255Characters) {
    open(std::string("#").append(1000, 'c').append("\nx"));
    next();
    EXPECT_EQ(std::string(krPFyyGetVrmlFileFormat()), std::string("#").append(254, 'c'));
}

class LexerLineTest : public LexerTest {
  protected:
    std::vector<std::pair<std::string, unsigned long>> tokenLines(const std::string& content) {
        open(content);
        std::vector<std::pair<std::string, unsigned long>> lines;
        for (;;) {
            unsigned long line = 0;
            Token token = next(&line);
            if (token.code == krPElexEOF)
                break;
            lines.emplace_back(token.text, line);
        }
        krPFyyFclose();
        krPFdelFileName();
        krPFyyInit();
        return lines;
    }
};

TEST_F(LexerLineTest, CountsLinesAlikeForLfCrLfAndCr) {
    const std::string lf = "#VRML V1.0 ascii\n"
                           "Separator {\n"
                           "  Cube { width 2 }\n"
                           "\n"
                           "  # note\n"
                           "  Sphere {}\n"
                           "}\n";
    std::string crlf;
    std::string cr; // old Macintosh files
    for (char c : lf) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        cr += c == '\n' ? '\r' : c;
    }

    auto expected = std::vector<std::pair<std::string, unsigned long>>{
        {"Separator", 2}, {"{", 2},      {"Cube", 3}, {"{", 3}, {"width", 3}, {"2", 3},
        {"}", 3},         {"Sphere", 6}, {"{", 6},    {"}", 6}, {"}", 7}};
    EXPECT_EQ(tokenLines(lf), expected);
    EXPECT_EQ(tokenLines(crlf), expected);
    EXPECT_EQ(tokenLines(cr), expected);
}

// The input is read in chunks of 8192 bytes: a CR LF pair split between two
// of them is still one line end, and a CR at a chunk's end still one.
TEST_F(LexerLineTest, LineEndSplitByTheReadChunkCountsOnce) {
    for (const char* lineEnd : {"\r\n", "\r"}) {
        const std::string before = "#VRML V1.0 ascii\n" + std::string(8191 - 17 - 1, ' ') + "a";
        ASSERT_EQ(before.size(), 8191u);
        auto expected = std::vector<std::pair<std::string, unsigned long>>{{"a", 2}, {"b", 3}};
        EXPECT_EQ(tokenLines(before + lineEnd + "b"), expected) << lineEnd[1];
    }
}

// Blanks are passed over several at a time: a run of any width, mixed with
// tabs and line feeds, and one that crosses the end of a read (8192 bytes),
// must still end at the token's first byte and count every line feed.
TEST_F(LexerLineTest, BlankRunsOfAnyWidthKeepTokensAndLines) {
    std::string content;
    std::vector<std::pair<std::string, unsigned long>> expected;
    unsigned long line = 1;
    for (std::size_t width = 0; width <= 20; ++width) {
        for (const std::string& blank : {std::string(width, ' '), std::string(width, ' ') + "\t "}) {
            const std::string word = std::string("w").append(std::to_string(expected.size()));
            content += blank + word + "\n" + blank + "\n";
            expected.emplace_back(word, line);
            line += 2;
        }
    }
    for (std::size_t offset = 0; offset < 10; ++offset) {
        const std::string word = std::string("c").append(std::to_string(offset));
        std::size_t toReadEnd = 8192 - content.size() % 8192;
        if (toReadEnd <= offset)
            toReadEnd += 8192;
        content += std::string(toReadEnd - offset, ' ') + "\n" +
                   std::string(9, ' ') + word + "\n";
        expected.emplace_back(word, line + 1);
        line += 2;
    }
    EXPECT_EQ(tokenLines(content), expected);
}

TEST_F(LexerTest, RawInputDropsCarriageReturnsAndCountsLineFeeds) {
    open("a\r\nb");
    EXPECT_EQ(krPFyyInput(), 'a');
    EXPECT_EQ(krPFyyInput(), '\n');
    EXPECT_EQ(krPFyyInput(), 'b');
    EXPECT_EQ(krPFyyInput(), -1);
    EXPECT_EQ(krPFyyInput(), -1);
    EXPECT_EQ(krPFyyGetLineno(), 2u);
}

TEST_F(LexerTest, StrayCharactersGoToStandardErrorOnly) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(scanAll("a * b\n\\^`|\x01 c"),
              (std::vector<Token>{
                  {krPElexCHR, "a"}, {krPElexCHR, "b"}, {krPElexCHR, "c"}, {krPElexEOF, ""}}));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(reports, "KrWarning: krPFyyFread: line 1: unexpected character '*' ignored.\n"
                       "VRML file: in.wrl\n"
                       "KrWarning: krPFyyFread: line 2: unexpected character '\\^`|\\x01' "
                       "ignored.\nVRML file: in.wrl\n");
}

TEST_F(LexerTest, UnputTokensAreReadAgainInOrder) {
    open("alpha beta gamma");
    Token alpha = next();
    Token beta = next();
    krPFyyUnput(beta.text.c_str(), static_cast<unsigned>(beta.text.size()));
    krPFyyUnput(" ", 1);
    krPFyyUnput(alpha.text.c_str(), static_cast<unsigned>(alpha.text.size()));
    EXPECT_EQ(next(), alpha);
    EXPECT_EQ(next(), beta);
    EXPECT_EQ(next().text, "gamma");
}

TEST_F(LexerTest, UnputOfTheCurrentTokenText) {
    open("{ x");
    const char* text = nullptr;
    unsigned int length = 0;
    ASSERT_EQ(krPFyyFread(&text, &length, nullptr), krPElexOB1);
    krPFyyUnput(text, length);
    EXPECT_EQ(next(), (Token{krPElexOB1, "{"}));
}

struct SkipCase {
    std::string input; // starts at the skipped node's "{"
    int result;
    std::string after; // next token text after the skip
    unsigned long line;
};

void PrintTo(const SkipCase& c, std::ostream* out) {
    *out << ::testing::PrintToString(c.input);
}

class LexerSkipNodeTest : public LexerTest, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(LexerSkipNodeTest, SkipsBraceBalancedBody) {
    const SkipCase& c = GetParam();
    open(c.input);
    EXPECT_EQ(krPFyySkipNode(), c.result);
    EXPECT_EQ(next().text, c.after);
    EXPECT_EQ(krPFyyGetLineno(), c.line);
}

INSTANTIATE_TEST_SUITE_P(SkipNode, LexerSkipNodeTest,
                         ::testing::Values(SkipCase{"{ a 1 } Next", 0, "Next", 1},
                                           SkipCase{"{ a { b\n{ } } c\n} Next", 0, "Next", 3},
                                           SkipCase{"} Next", 0, "Next", 1},
                                           // Braces inside strings count too.
                                           SkipCase{"{ s \"{\" } } Next", 0, "Next", 1},
                                           SkipCase{"{ {\n }", -1, "", 2}));

// Tokens that do not fit the first read still come whole.
TEST_F(LexerTest, TokensLongerThanOneReadStayWhole) {
    const std::string longName(20000, 'n');
    const std::string header = "#VRML V2.0 utf8 " + std::string(9000, 'x');
    EXPECT_EQ(scanAll(std::string(8190, ' ') + "DEF " + longName + " " + header + "\n" + longName +
                      " 1.5"),
              (std::vector<Token>{{krPElexDF1, "DEF " + longName},
                                  {krPElexCHR, longName},
                                  {krPElexFLT, "1.5"},
                                  {krPElexEOF, ""}}));
    EXPECT_EQ(krPFgetVRMLVersionType(), krGEversionMovingWorlds);
}

// Words are measured inside the read buffer and read on at its end: every
// number form must come whole and with its own code wherever a read (8192
// bytes) cuts it, also when the cut falls right before or after it.
TEST_F(LexerTest, NumbersCutByTheReadBufferComeWhole) {
    const std::vector<Token> forms = {{krPElexFLT, "-12.375e-2"}, {krPElexDEC, "+2147483647"},
                                      {krPElexHEX, "0x1Fab"},     {krPElexFLT, ".5"},
                                      {krPElexCHR, "1.5e"},       {krPElexFLT, "1e5"},
                                      {krPElexFLT, "-12.375"},    {krPElexDEC, "-17"}};
    constexpr std::size_t kRead = 8192;
    for (const Token& form : forms) {
        for (std::size_t before = 0; before <= form.text.size() + 1; ++before) {
            SCOPED_TRACE(form.text + " cut after " + std::to_string(before));
            const std::string padding(kRead - before - 1, ' ');
            const std::string input = padding + "[" + form.text + "," + form.text + "]";
            const std::vector<Token> expected = {{krPElexOB2, "["}, form,
                                                 {krPElexCMA, ","}, form,
                                                 {krPElexCB2, "]"}, {krPElexEOF, ""}};
            EXPECT_EQ(scanAll(input), expected);
            krPFyyFclose();
            EXPECT_EQ(scanAllAsNumbers(input), expected);
            krPFyyFclose();
        }
    }
}

// The reader pushes the token it looked at straight back; reading it again
// must give what a fresh scan gives, and pushing back anything else, or after
// raw reading, must still put that text in front of the input.
TEST_F(LexerTest, TokenPushedStraightBackIsReadAgain) {
    open("DEF\nBox Cube { 1.5, (x) }\n next");
    unsigned long line = 0;
    for (const Token& expected : std::vector<Token>{{krPElexDF1, "DEF\nBox"},
                                                    {krPElexCHR, "Cube"},
                                                    {krPElexOB1, "{"},
                                                    {krPElexFLT, "1.5"},
                                                    {krPElexCMA, ","},
                                                    {krPElexOB3, "("},
                                                    {krPElexCHR, "x"},
                                                    {krPElexCB3, ")"},
                                                    {krPElexCB1, "}"},
                                                    {krPElexCHR, "next"}}) {
        Token token = next(&line);
        ASSERT_EQ(token, expected);
        const unsigned long lineAfter = line;
        for (int again = 0; again < 2; ++again) {
            krPFyyUnput(token.text.c_str(), static_cast<unsigned>(token.text.size()));
            EXPECT_EQ(next(&line), expected);
            EXPECT_EQ(line, lineAfter);
        }
    }
    EXPECT_EQ(next().code, krPElexEOF);
}

TEST_F(LexerTest, OtherPushBacksStillInsertTheirText) {
    open("ab cd ef");
    Token ab = next();
    ASSERT_EQ(ab, (Token{krPElexCHR, "ab"}));
    // Pushed back twice: both copies are read as one word.
    krPFyyUnput("ab", 2);
    krPFyyUnput("ab", 2);
    EXPECT_EQ(next(), (Token{krPElexCHR, "abab"}));
    // Raw reading after the token: the same text pushed back joins the next word.
    Token cd = next();
    ASSERT_EQ(cd, (Token{krPElexCHR, "cd"}));
    EXPECT_EQ(krPFyyInput(), ' ');
    krPFyyUnput("cd", 2);
    EXPECT_EQ(next(), (Token{krPElexCHR, "cdef"}));
    // A pushed-back token read raw gives its bytes.
    open("xy z");
    Token xy = next();
    krPFyyUnput(xy.text.c_str(), 2);
    EXPECT_EQ(krPFyyInput(), 'x');
    EXPECT_EQ(next(), (Token{krPElexCHR, "y"}));
    EXPECT_EQ(next(), (Token{krPElexCHR, "z"}));
}

TEST_F(LexerTest, EveryByteValueEndsInEndOfInput) {
    std::string all;
    for (int round = 0; round < 2; ++round)
        for (int c = 0; c < 256; ++c)
            all.push_back(static_cast<char>(c));
    std::vector<Token> tokens = scanAll(all + "\"{[");
    EXPECT_EQ(tokens.back().code, krPElexEOF);
    EXPECT_EQ(next().code, krPElexEOF);
}

TEST_F(LexerTest, MissingFileIsRefused) {
    EXPECT_EQ(krPFyyFopen("/nonexistent/dir/x.wrl"), -1);
    EXPECT_EQ(krPFyyFread(nullptr, nullptr, nullptr), krPElexEOF);
}

TEST(LexerNames, TokenNames) {
    EXPECT_STREQ(krPFlexType2Str(krPElexDF1), "krPElexDF1");
    EXPECT_STREQ(krPFlexType2Str(krPElexEOF), "krPElexEOF");
    EXPECT_STREQ(krPFlexType2Str(32), "krPElexNULL");
    EXPECT_STREQ(krPFlexType2Str(-1), "krPElexNULL");
}

} // namespace
