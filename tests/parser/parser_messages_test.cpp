/*
 * Tests the parser's report functions, which send text through the diagnostic sink. A report has a
 * kind tag, an optional function name, the formatted body, and then a line naming the current
 * file. The fixture swaps in a sink that appends to reports, empties the file-name stack and loads
 * the message table. TearDown restores the previous sink. Other tests cover the file-name stack,
 * numbered message rows, the Verbose preference, and how repeated reports are cut short and summed
 * up.
 */
#include "parser_messages.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/diagnostics.h"
#include "host/messages.h"

namespace {

class ParserMessagesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The old sink is kept so TearDown can put it back.
        previousSink = krSetDiagnosticSink([this](std::string_view text) { reports += text; });
        krPFdelFileName();
        // The numbered reports below take their text from this table by number.
        ASSERT_EQ(krGFinitMessageTable(), 0);
    }
    void TearDown() override {
        krPFdelFileName();
        krSetDiagnosticSink(previousSink);
    }

    std::string reports;
    KrDiagnosticSink previousSink;
};

struct RouteCase {
    const char* name;
    std::function<void()> report;
    std::string expected; // the file being read is "a.wrl"
};

void PrintTo(const RouteCase& c, std::ostream* out) {
    *out << c.name;
}

class ParserRouteTest : public ParserMessagesTest,
                        public ::testing::WithParamInterface<RouteCase> {};

TEST_P(ParserRouteTest, ComposesPrefixTextAndFileName) {
    krPFaddFileName("a.wrl");
    GetParam().report();
    EXPECT_EQ(reports, GetParam().expected);
}

// With an empty or null name, errors and notices drop the name part, but warnings keep ": ". Box
// warnings end with "FILE:\t" and notices carry the KrWarning tag. The last argument names each
// test after its row.
INSTANTIATE_TEST_SUITE_P(
    Routes, ParserRouteTest,
    ::testing::Values(
        RouteCase{"Warning",
                  [] { krPFwarning("krPFaddFileName", "cannot allocate memory for filename."); },
                  "KrWarning: krPFaddFileName: cannot allocate memory for filename.\n"
                  "VRML file: a.wrl\n"},
        RouteCase{"WarningWithoutName", [] { krPFwarning("", "x %d", 1); },
                  "KrWarning: : x 1\nVRML file: a.wrl\n"},
        RouteCase{"WarningBox", [] { krPFwarningBox("f", "x"); },
                  "KrWarning: f: x\nFILE:\ta.wrl\n"},
        RouteCase{"WarningBoxWithoutName", [] { krPFwarningBox(nullptr, "x"); },
                  "KrWarning: : x\nFILE:\ta.wrl\n"},
        RouteCase{"Error", [] { krPFerror("f", "bad %s", "thing"); },
                  "KrError: f: bad thing\nVRML file: a.wrl\n"},
        RouteCase{"ErrorWithoutName", [] { krPFerror("", "bad"); },
                  "KrError: bad\nVRML file: a.wrl\n"},
        RouteCase{"Notice", [] { krPFnotice("f", "n"); }, "KrWarning: f: n\nVRML file: a.wrl\n"},
        RouteCase{"NoticeWithoutName", [] { krPFnotice(nullptr, "n"); },
                  "KrWarning: n\nVRML file: a.wrl\n"},
        RouteCase{"VerboseWarning", [] { krPFverboseWarning("f", "v"); },
                  "KrVerboseWarning: f: v\nVRML file: a.wrl\n"},
        // The Verbose preference is off by default.
        RouteCase{"VerboseConsoleMessageIsSilent",
                  [] { krPFconsoleMessageWhenVerboseOn("f", 203, 1ul, "Foo"); }, ""}),
    [](const ::testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.name); });

TEST_F(ParserMessagesTest, VerboseConsoleMessagePrintsWhileVerboseIsOn) {
    krPFaddFileName("a.wrl");
    // Only the call made while Verbose is on prints. After krResetPrefs the same call is silent,
    // so reports holds one copy.
    int on = 1;
    ASSERT_EQ(krSetPref(kKrPrefVerbose, &on), 0);
    krPFconsoleMessageWhenVerboseOn("f", 204, 9ul, "KinJoint");
    krResetPrefs();
    krPFconsoleMessageWhenVerboseOn("f", 204, 9ul, "KinJoint");
    EXPECT_EQ(reports, "KrConsoleMessageWhenVerboseOn: f: line 9:'KinJoint' node is unsupported, "
                       "ignored.\nVRML file: a.wrl\n");
}

TEST_F(ParserMessagesTest, ReportWithoutFileEndsWithEmptyName) {
    krPFwarning("f", "x");
    // With no file pushed, the file line is still written but ends empty.
    EXPECT_EQ(reports, "KrWarning: f: x\nVRML file: \n");
}

TEST_F(ParserMessagesTest, LongTextsAreNeverCut) {
    // A 10000-character name and body both reach the sink whole.
    const std::string name(10000, 'n');
    krPFaddFileName(name.c_str());
    krPFwarning("f", "%s", name.c_str());
    EXPECT_EQ(reports, "KrWarning: f: " + name + "\nVRML file: " + name + "\n");
}

TEST_F(ParserMessagesTest, FileNameStackKeepsMainFileAtBottom) {
    // An empty stack gives "" for both names, and popping it still returns 0.
    EXPECT_STREQ(krPFgetFileName(), "");
    EXPECT_STREQ(krPFgetMainFileName(), "");
    EXPECT_EQ(krPFpopFileName(), 0);

    std::string name = "main.wrl";
    EXPECT_EQ(krPFaddFileName(name.c_str()), 0);
    name = "changed"; // the stack keeps its own copy
    EXPECT_EQ(krPFaddFileName("inline.wrl"), 0);
    EXPECT_EQ(krPFaddFileName("nested.wrl"), 0);
    EXPECT_STREQ(krPFgetFileName(), "nested.wrl");
    // The main file is the bottom entry, whatever is pushed above it.
    EXPECT_STREQ(krPFgetMainFileName(), "main.wrl");

    EXPECT_EQ(krPFpopFileName(), 0);
    EXPECT_STREQ(krPFgetFileName(), "inline.wrl");
    EXPECT_EQ(krPFpopFileName(), 0);
    // Three pops empty the three pushes; the fourth pop on an empty stack returns 0.
    EXPECT_EQ(krPFpopFileName(), 0);
    EXPECT_STREQ(krPFgetFileName(), "");
    EXPECT_EQ(krPFpopFileName(), 0);

    EXPECT_EQ(krPFaddFileName("again.wrl"), 0);
    // Once the stack is empty, the next push becomes the main file.
    EXPECT_STREQ(krPFgetMainFileName(), "again.wrl");
    // Empties the whole stack at once.
    krPFdelFileName();
    EXPECT_STREQ(krPFgetFileName(), "");
}

struct NumberedCase {
    const char* name;
    std::function<void()> report;
    std::string expected; // the file being read is "a.wrl"
};

void PrintTo(const NumberedCase& c, std::ostream* out) {
    *out << c.name;
}

class ParserNumberedTest : public ParserMessagesTest,
                           public ::testing::WithParamInterface<NumberedCase> {};

TEST_P(ParserNumberedTest, FillsMessageRow) {
    krPFaddFileName("a.wrl");
    GetParam().report();
    EXPECT_EQ(reports, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Numbered, ParserNumberedTest,
    ::testing::Values(
        // Three lines: the two of the row, then the file.
        NumberedCase{"HeaderRefused",
                     [] { krPFmessage(__LINE__, __FILE__, 0, 109, "#VRML Draft #2 V2.0 utf8"); },
                     "KrMessage: LINE   1:Can't analyze for invalid or its old!!\n"
                     "HEADER: #VRML Draft #2 V2.0 utf8\nVRML file: a.wrl\n"},
        NumberedCase{"UnknownField",
                     [] { krPFmessage(__LINE__, __FILE__, 0, 113, 12ul, "widht", "Cube"); },
                     "KrMessage: line 12:Unknown 'widht' field name in 'Cube' node.\n"
                     "VRML file: a.wrl\n"},
        NumberedCase{"ConsoleUnknownNode",
                     [] { krPFconsoleMessage("readNodesNUL", 203, 3ul, "Foo"); },
                     "KrConsoleMessage: readNodesNUL: line 3:Unknown 'Foo' node, ignored.\n"
                     "VRML file: a.wrl\n"},
        NumberedCase{"ConsoleWithoutName", [] { krPFconsoleMessage("", 107); },
                     "KrConsoleMessage: Can't analyze VRML file.\nVRML file: a.wrl\n"},
        NumberedCase{"Telop", [] { krPFtelopMessage("f", 12, "x.wrl"); },
                     "KrtelopMessage: f: Can't open VRML file 'x.wrl'\nVRML file: a.wrl\n"},
        NumberedCase{"Popup", [] { EXPECT_EQ(krPFpopupMessage("f", 1, 2, 3, 127), 0); },
                     "KrPopupMessage: f: Can't convert strings to value!\nVRML file: a.wrl\n"}),
    [](const ::testing::TestParamInfo<NumberedCase>& info) {
        // Names each test after its row.
        return std::string(info.param.name);
    });

// Reports that differ only in their line numbers are alike: a few are shown,
// the rest counted and summed up, kind by kind in the order they first came,
// when their file is done. Other kinds, other files and errors are not cut.
TEST_F(ParserMessagesTest, AlikeReportsAreCountedAfterAFew) {
    krPFaddFileName("a.wrl");
    for (unsigned long line = 1; line <= 8; ++line) {
        krPFwarning("f", "line %lu: odd 'x'.", line);
        krPFerror("g", "line %lu: broken.", line);
    }
    for (int i = 0; i < 7; ++i)
        krPFwarning("f", "Line %d: odd 'y'.", 100 + i);
    krPFaddFileName("b.wrl");
    krPFwarning("f", "line 9: odd 'x'.");
    krPFpopFileName();
    // Taken before a.wrl is popped, so no summary is out yet. b.wrl's lone report shows that
    // counts are kept per file.
    const std::string inB = reports;
    krPFpopFileName();

    // Steps one past each hit, so overlapping matches are counted too.
    auto count = [](const std::string& text, const std::string& part) {
        std::size_t found = 0;
        for (std::size_t at = text.find(part); at != std::string::npos;
             at = text.find(part, at + 1))
            ++found;
        return found;
    };
    EXPECT_EQ(count(reports, ": odd 'x'.\nVRML file: a.wrl\n"), 5u) << reports;
    EXPECT_EQ(count(reports, "KrError: g: line "), 8u);
    EXPECT_EQ(count(inB, "KrWarning: f: line 9: odd 'x'.\nVRML file: b.wrl\n"), 1u);
    EXPECT_EQ(count(inB, "more reports"), 0u);
    EXPECT_NE(reports.find("KrWarning: 3 more reports like \"KrWarning: f: line 6: odd 'x'.\" were "
                           "not shown.\nVRML file: a.wrl\n"
                           "KrWarning: 2 more reports like \"KrWarning: f: Line 105: odd 'y'.\" "
                           "were not shown.\nVRML file: a.wrl\n"),
              std::string::npos)
        << reports;
}

} // namespace

