/*
 * Tests the writer's field printers, its name padding, its string escaping, its joined lists and
 * its default-value checks. The TEST_F cases call printers that write into the fixture's output
 * file and compare written() with the expected text. The plain TEST cases call the escaping and
 * comparison functions directly and check the values they return.
 */
#include "writer_fixture.h"

#include <cmath>
#include <cstring>
#include <string>

#include "writer/field_printing.h"

namespace {

using FieldPrintingTest = WriterOutputTest;

// The width is that of the longest name, 12. "height" is padded to 12 columns, and one blank then
// separates the name from its value.
TEST_F(FieldPrintingTest, NamesOfOneNodeArePaddedToTheLongest) {
    int width = static_cast<int>(std::strlen("bottomRadius"));
    krPF1to2dumpSFFloat(2, krPF1to2dumpGetFieldName("height", width));
    krPF1to2dumpSFFloat(3, krPF1to2dumpGetFieldName("bottomRadius", width));
    // A name longer than the width comes back whole and is not cut. A null name gives an empty
    // string.
    EXPECT_STREQ(krPF1to2dumpGetFieldName("longerThanWidth", 4), "longerThanWidth");
    EXPECT_STREQ(krPF1to2dumpGetFieldName(nullptr, 4), "");
    EXPECT_EQ(written(), "height       2\nbottomRadius 3\n");
}

// Numbers take six significant digits: 0.333333333 prints as 0.333333, 86400.25 as 86400.2,
// 1234567 as 1.23457e+06, and -0.0 as -0. Only 1 and 0 print TRUE and FALSE, so 7 leaves the value
// empty. An empty or null string writes no line at all, and neither does an empty or null field
// name.
TEST_F(FieldPrintingTest, SFPrintersFormatWithSixSignificantDigits) {
    KrSFColor color{1, 0.5, 0.333333333};
    KrSFRotation rotation{0, 1, 0, 3.14159265};
    KrSFVec2f vec2{1e-7, 1234567};
    KrSFVec3f vec3{-0.0, 100, 0.0001};
    krPF1to2dumpSFBool(1, "on");
    krPF1to2dumpSFBool(0, "on");
    krPF1to2dumpSFBool(7, "on");
    krPF1to2dumpSFColor(&color, "color");
    krPF1to2dumpSFFloat(1.5, "f");
    krPF1to2dumpSFInt32(-42, "i");
    krPF1to2dumpSFRotation(&rotation, "rotation");
    krPF1to2dumpSFString("a \"q\" \\", "s");
    krPF1to2dumpSFString("", "s");
    krPF1to2dumpSFString(nullptr, "s");
    krPF1to2dumpSFTime(86400.25, "t");
    krPF1to2dumpSFVec2f(&vec2, "v2");
    krPF1to2dumpSFVec3f(&vec3, "v3");
    krPF1to2dumpSFFloat(1, "");
    krPF1to2dumpSFFloat(1, nullptr);
    EXPECT_EQ(written(), "on TRUE\n"
                         "on FALSE\n"
                         "on \n"
                         "color 1 0.5 0.333333\n"
                         "f 1.5\n"
                         "i -42\n"
                         "rotation 0 1 0 3.14159\n"
                         "s \"a \\\"q\\\" \\\\\"\n"
                         "t 86400.2\n"
                         "v2 1e-07 1.23457e+06\n"
                         "v3 -0 100 0.0001\n");
}

// A string as the reader kept it, escapes and all: what a VRML 2.0 reader
// reads back from the written text is the VRML 1.0 value.
TEST(WrittenString, LoneBackslashesAreDoubledAndEscapesKept) {
    // Each case pairs the text as it was kept with the text expected inside the written quotes.
    const struct {
        const char* kept;
        const char* written;
    } cases[] = {
        {R"(tex\wood.gif)", R"(tex\\wood.gif)"},
        {R"(\bluerock.jpg)", R"(\\bluerock.jpg)"},
        {R"(a\\b)", R"(a\\b)"},
        {R"(say \"hi\")", R"(say \"hi\")"},
        // The reader ends a string only at a quote after no backslash.
        {R"(end\\" quote)", R"(end\\\" quote)"},
        {R"(trailing\)", R"(trailing\\)"},
        {R"(a "q")", R"(a \"q\")"},
        {"", ""},
    };
    // The kept text is streamed on failure so that the failing case can be found.
    for (const auto& c : cases)
        EXPECT_EQ(writtenStringText(c.kept), c.written) << c.kept;
}

// A single value is written on one line, and an empty list writes nothing. Two or more values go
// into brackets, one deeper than the field, with a comma after every item but the last.
TEST_F(FieldPrintingTest, MFPrintersWriteOneLineOrABracketedList) {
    double one[] = {0.5};
    double two[] = {1, 2};
    char a[] = "a", b[] = "b";
    char* texts[] = {a, b};
    KrSFVec3f points[] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    KrSFBool flags[] = {1, 0};
    KrMFFloat single{1, one};
    KrMFFloat pair{2, two};
    KrMFFloat none{0, nullptr};
    KrMFString strings{2, texts};
    KrMFVec3f vectors{3, points};
    KrMFBool bools{2, flags};
    // One level of indent puts a tab before each field line and two tabs before each list item.
    krPF1to2dumpIncIndent();
    krPF1to2dumpMFFloat(&single, "key");
    krPF1to2dumpMFFloat(&pair, "key");
    krPF1to2dumpMFFloat(&none, "key");
    krPF1to2dumpMFString(&strings, "string");
    krPF1to2dumpMFVec3f(&vectors, "point");
    krPF1to2dumpMFBool(&bools, "on");
    EXPECT_EQ(written(), "\tkey 0.5\n"
                         "\tkey [\n\t\t1,\n\t\t2\n\t]\n"
                         "\tstring [\n\t\t\"a\",\n\t\t\"b\"\n\t]\n"
                         "\tpoint [\n\t\t1 2 3,\n\t\t4 5 6,\n\t\t7 8 9\n\t]\n"
                         "\ton [\n\t\tTRUE,\n\t\tFALSE\n\t]\n");
}

// Per-face lists written as one field: the commas and the one-line form
// follow the joined list, whichever part its values stand in.
TEST_F(FieldPrintingTest, JoinedListsPrintAsTheListTheyMake) {
    // The parts are joined in order, and empty parts add nothing. The split list therefore has
    // three items and takes brackets. The all-empty list writes no line, and the single color
    // spread over three parts takes the one-line form.
    KrSFVec3f first[] = {{1, 2, 3}}, second[] = {{4, 5, 6}, {7, 8, 9}};
    KrSFColor red[] = {{1, 0, 0}};
    KrMFVec3f one{1, first}, two{2, second}, none{0, nullptr};
    KrMFColor reds{1, red}, noColor{0, nullptr};
    const KrMFVec3f* split[] = {&none, &one, &none, &two, &none};
    const KrMFVec3f* empty[] = {&none, &none};
    const KrMFColor* lone[] = {&noColor, &reds, &noColor};
    printJoinedMFVec3f(split, "vector");
    printJoinedMFVec3f(empty, "vector");
    printJoinedMFColor(lone, "color");
    EXPECT_EQ(written(), "vector [\n\t1 2 3,\n\t4 5 6,\n\t7 8 9\n]\n"
                         "color 1 0 0\n");
}

// Each comparison is exact: 0.9999999 is not 1, and an angle of 1e-9 is not 0.
TEST(FieldDefaults, SFTestsCompareExactly) {
    KrSFColor white{1, 1, 1}, almost{1, 1, 0.9999999};
    KrSFRotation none{0, 0, 1, 0}, other{0, 0, 1, 1e-9};
    EXPECT_EQ(krPF1to2dumpIsSFFloat(1.0, 1.0), 1);
    EXPECT_EQ(krPF1to2dumpIsSFFloat(0.9999999, 1.0), 0);
    EXPECT_EQ(krPF1to2dumpIsSFInt32(-1, -1), 1);
    EXPECT_EQ(krPF1to2dumpIsSFColor(&white, &white), 1);
    EXPECT_EQ(krPF1to2dumpIsSFColor(&almost, &white), 0);
    EXPECT_EQ(krPF1to2dumpIsSFRotation(&other, &none), 0);
    // A null string counts as the default, but an empty string does not.
    EXPECT_EQ(krPF1to2dumpIsSFString(nullptr, "x"), 1);
    EXPECT_EQ(krPF1to2dumpIsSFString("x", "x"), 1);
    EXPECT_EQ(krPF1to2dumpIsSFString("", "x"), 0);
}

// Equal means the same count and equal elements in the same order. Two empty lists are equal.
TEST(FieldDefaults, MFTestsCompareCountAndEveryElement) {
    double abc[] = {1, 2, 3}, abd[] = {1, 2, 4};
    char walk[] = "WALK", fly[] = "FLY";
    char* texts[] = {walk, fly};
    char* reversed[] = {fly, walk};
    KrMFFloat three{3, abc}, differs{3, abd}, shorter{2, abc}, empty{0, nullptr};
    KrMFString types{2, texts}, swapped{2, reversed};
    EXPECT_EQ(krPF1to2dumpIsMFFloat(&three, &three), 1);
    EXPECT_EQ(krPF1to2dumpIsMFFloat(&differs, &three), 0);
    EXPECT_EQ(krPF1to2dumpIsMFFloat(&shorter, &three), 0);
    EXPECT_EQ(krPF1to2dumpIsMFFloat(&empty, &empty), 1);
    EXPECT_EQ(krPF1to2dumpIsMFString(&types, &types), 1);
    EXPECT_EQ(krPF1to2dumpIsMFString(&swapped, &types), 0);
}

// The cases agree with comparing six-digit text. 0.9999999, 0.9999996 and 1.0000004 print as 1, so
// they match a scale of 1 1 1. 1e-7 prints as 1e-07, and -0.0 prints as -0, so neither is a zero
// translation. 0.99999949 prints as 0.999999, and 1e-9 as 1e-09, so neither gives the default
// rotation. An axis of 0 1 0 is not the default even at angle 0, and NaN matches no default.
TEST(FieldDefaults, TransformTestsCompareThePrintedText) {
    struct Case {
        double value[4];
        int translation, rotation, scale;
    } cases[] = {
        {{0, 0, 0, 0}, 1, 0, 0},
        {{1e-7, 0, 0, 0}, 0, 0, 0},
        {{-0.0, 0, 0, 0}, 0, 0, 0},
        {{0.9999999, 1, 1, 0}, 0, 0, 1},
        {{0, 0, 1, 0}, 0, 1, 0},
        {{0, 1, 0, 0}, 0, 0, 0},
        {{0, 0, 1.0000001, 1e-9}, 0, 0, 0},
        {{0.9999996, 1.0000004, 1, 0}, 0, 0, 1},
        {{1.00001, 1, 1, 0}, 0, 0, 0},
        {{0, 0, 0.99999949, 0}, 0, 0, 0},
        {{std::nan(""), 1, 1, 0}, 0, 0, 0},
    };
    // Only the first component is streamed on failure, which is enough to tell the cases apart.
    for (const Case& c : cases) {
        EXPECT_EQ(krPF1to2dumpIsTranslation(c.value), c.translation) << c.value[0];
        EXPECT_EQ(krPF1to2dumpIsRotation(c.value), c.rotation) << c.value[0];
        EXPECT_EQ(krPF1to2dumpIsScale(c.value), c.scale) << c.value[0];
    }
}

} // namespace
