/*
 * Exercises the converter's line writer: indentation by tabs or blanks, commented lines, lines
 * built from pieces, and formatting that must match printf. It also covers clamping numbers to the
 * single-precision range, keeping every buffered line across a reopen, the file header, open
 * failures, and how DEF names are made writable and kept distinct. Fixture tests write through
 * krPF1to2dump* and compare written() with the whole expected text. The remaining tests call the
 * stream and name functions directly.
 */
#include "writer_fixture.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>

#include "base/diagnostics.h"

namespace {

using OutputTest = WriterOutputTest;

TEST_F(OutputTest, IndentsWithTheGivenBlanksOrWithTabs) {
    krPF1to2dumpIncIndent();
    krPF1to2dumpIncIndent();
    krPF1to2dumpIncIndent();
    krPF1to2dump("Shape {");
    // NewIndent(2) switches to two blanks per level, so level 3 gives six blanks. NewIndent(0)
    // then gives no indent at all at the same level.
    ASSERT_EQ(krPF1to2dumpNewIndent(2), 0);
    krPF1to2dump("Shape {");
    krPF1to2dumpNewIndent(0);
    krPF1to2dump("}");
    EXPECT_EQ(written(), "\t\t\tShape {\n      Shape {\n}\n");
}

TEST_F(OutputTest, CommentedLineHasItsTextOneUnitPastTheMark) {
    krPF1to2dumpIncIndent();
    krPF1to2dump3("Attributes %s", "{");
    // The mark is followed by a blank and one unit of indent: with tabs that is "# " then a tab,
    // with width 3 it is "#" then four blanks.
    krPF1to2dumpNewIndent(3);
    krPF1to2dump3("x");
    EXPECT_EQ(written(), "\t# \tAttributes {\n   #    x\n");
}

TEST_F(OutputTest, PiecesOfOneLine) {
    krPF1to2dumpIncIndent();
    // The first flag adds the indent and the second ends the line, so these three calls build one
    // line.
    krPF1to2dump2(1, 0, "point [ %d", 1);
    krPF1to2dump2(0, 0, ", %d", 2);
    krPF1to2dump2(0, 1, " ]");
    EXPECT_EQ(written(), "\tpoint [ 1, 2 ]\n");
}

TEST_F(OutputTest, LevelNeverGoesBelowZero) {
    // Decrementing at zero leaves the level at zero.
    krPF1to2dumpDecIndent();
    EXPECT_EQ(krPF1to2dumpGetIndent(), 0);
    krPF1to2dumpIncIndent();
    EXPECT_EQ(krPF1to2dumpGetIndent(), 1);
}

TEST_F(OutputTest, LongLinesAreWrittenWhole) {
    std::string url(5000, 'u');
    krPF1to2dumpIncIndent();
    krPF1to2dump("url \"%s\"", url.c_str());
    EXPECT_EQ(written(), "\turl \"" + url + "\"\n");
}

TEST_F(OutputTest, HeaderBlockStartsAtLevelZero) {
    krPF1to2dumpIncIndent();
    // The header starts at level zero even though the level is 1 here.
    krPF1to2dumpFileFormat();
    EXPECT_EQ(written(), "#VRML V2.0 utf8\n"
                         "\n"
                         "# This file is converted using quillet version 1.6\n"
                         "# This converter is based on Final VRML2.0 - August 4, 1996.\n"
                         "\n"
                         "\n");
}

// The writer prints the plain conversions itself and leaves the rest to
// printf: either way a line holds printf's bytes.
TEST_F(OutputTest, LinesHoldWhatPrintfGives) {
    // Hidden from the compiler, which rightly warns about a known null.
    const char* volatile hidden = nullptr;
    const char* nothing = hidden;
    // For a null %s the writer must print (null), which the expected text holds literally.
    krPF1to2dump("%s|%s|%%|%d|%ld|%g|%g|%g", "text", nothing, -7, -1234567890123L, 0.1 + 0.2, -0.0,
                 1234567.0);
    krPF1to2dump("%-*s|%5.2f|%s", 6, "ab", 3.14159, "after");
    krPF1to2dump("100%%");
    krPF1to2dump2(1, 1, "%g %g", 1e-5, 1e30);
    char expected[256];
    std::snprintf(expected, sizeof expected,
                  "%s|(null)|%%|%d|%ld|%g|%g|%g\n%-*s|%5.2f|%s\n100%%\n%g %g\n", "text", -7,
                  -1234567890123L, 0.1 + 0.2, -0.0, 1234567.0, 6, "ab", 3.14159, "after", 1e-5,
                  1e30);
    EXPECT_EQ(written(), expected);
}

// A VRML 2.0 reader reads a float in single precision, where these are no
// numbers: each is written as the nearest one that is.
TEST_F(OutputTest, NumbersNoFloatHoldsAreWrittenAsTheNearestThatOneDoes) {
    // 1e300 becomes 3.40282e+38, NaN becomes 0 and minus infinity becomes -3.40282e+38, while
    // 3.40282e38 itself passes through unchanged.
    krPF1to2dump("%g %g %g %g %g", 3.40282e38, 1e300, -3.5e38, std::nan(""),
                 -std::numeric_limits<double>::infinity());
    EXPECT_EQ(written(), "3.40282e+38 3.40282e+38 -3.40282e+38 0 -3.40282e+38\n");
}

// Lines wait in the writer's buffer: none may be lost, however many there
// are, and none written before the output opened.
TEST_F(OutputTest, EveryLineArrivesInOrder) {
    std::string expected;
    for (int i = 0; i < 100000; ++i) {
        krPF1to2dump("line %d", i);
        expected += "line " + std::to_string(i) + "\n";
    }
    EXPECT_EQ(written(), expected);
    // This line is dumped after written() has read the file. It does not appear once the writer is
    // reset and the file is reopened with wb.
    krPF1to2dump("after the close");
    krPF1to2dumpFileInit();
    ASSERT_EQ(krPF1to2dumpFopen(path_.c_str(), "wb"), 0);
    krPF1to2dump("again");
    EXPECT_EQ(written(), "again\n");
}

TEST(OutputHeader, LineForEachVersionAndDraft) {
    struct Case {
        int version, draft;
        const char* line;
    } cases[] = {
        {1, 0, "#VRML Draft #2 V2.0 utf8\n"},
        {1, 1, "#VRML Draft #3 V2.0 utf8\n"},
        {1, 2, "#VRML V2.0 utf8\n"},
        {2, 0, "#VRML V1.0 ascii\n"},
        {3, 2, "#VRML V?.?\n"},
    };
    for (const Case& c : cases) {
        char* text = nullptr;
        std::size_t size = 0;
        // open_memstream collects the header in memory, and fclose flushes it into text and size.
        FILE* stream = open_memstream(&text, &size);
        krPFdumpFileFormat(stream, c.version, c.draft);
        std::fclose(stream);
        EXPECT_EQ(std::string(text, size), c.line) << c.version << " " << c.draft;
        std::free(text);
    }
}

TEST(OutputOpen, FailuresAreReported) {
    KrDiagnosticCapture capture;
    FILE* stream = nullptr;
    // Each failure returns -1, leaves stream null and prints one error line. A null path instead
    // yields stdout and 0.
    EXPECT_EQ(krPFdumpFopen("/nonexistent-dir/x.wrl", "wb", &stream), -1);
    EXPECT_EQ(krPFdumpFopen("", "a", &stream), -1);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(capture.text(), "Error: cannot open '/nonexistent-dir/x.wrl': No such file or directory.\n"
                              "Error: cannot open 'unknwon' file.\n");
    EXPECT_EQ(krPFdumpFopen(nullptr, "wb", &stream), 0);
    EXPECT_EQ(stream, stdout);
}

TEST(OutputDefName, InvalidCharactersBecomeUnderscoresWithOneWarning) {
    krPF1to2dumpFileInit();
    KrDiagnosticCapture capture;
    struct Case {
        const char* name;
        const char* written;
    } cases[] = {
        {"box", "box"},
        {"my box", "my_box"},
        {"a\tb", "a_b"},
        {"1st", "_st"},
        {"a1+-", "a1+-"},
        {"+x", "_x"},
        {"q\"u#o'te", "q_u_o_te"},
        {"a.b,c[d]e{f}g\\", "a_b_c_d_e_f_g_"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
    };
    // Blanks, tabs, quotes and punctuation become underscores, as does a leading digit or plus
    // sign. Later digits, + and -, and bytes above 127 are kept.
    for (const Case& c : cases)
        EXPECT_EQ(writableDefName(c.name), c.written) << c.name;
    // Drops the warnings from the loop so the checks below see only new ones. A name already
    // warned about is not warned again until krPF1to2dumpFileInit starts a new file.
    capture.take();
    writableDefName("my box");
    EXPECT_EQ(capture.text(), "") << "a name already warned about";
    krPF1to2dumpFileInit();
    writableDefName("my box");
    EXPECT_EQ(capture.text(), "Warning: DEF name 'my box' is written as 'my_box'.\n");
}

// A name written as it is and names made safe into it keep one written name
// each, asked for in any order and again.
TEST(OutputDefName, EveryInputNameKeepsOneWrittenNameOfItsOwn) {
    krPF1to2dumpFileInit();
    KrDiagnosticCapture capture;
    const std::pair<const char*, const char*> asked[] = {
        {"a_b", "a_b"},     {"a b", "a_b_1"},     {"a_b_1", "a_b_1_1"}, {"a b", "a_b_1"},
        {"a_b", "a_b"},     {"a+b", "a+b"},       {"a_b_1", "a_b_1_1"}, {"a.b", "a_b_2"},
        {"a_b_2", "a_b_2_1"}, {"a_b_1_1", "a_b_1_1_1"},
    };
    // "a b" becomes a_b_1 because a_b is already taken as a written name, and a_b_1 as given then
    // moves on to a_b_1_1. Each answer repeats when the same name is asked for again.
    for (const auto& [name, written] : asked)
        EXPECT_EQ(writableDefName(name), written) << name;
    // Resets the name table so later tests start without these names.
    krPF1to2dumpFileInit();
}

} // namespace
