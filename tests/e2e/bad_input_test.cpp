// What a user sees when the input is not a whole VRML 1.0 file: one clear
// report naming the file, and a failed run instead of a silent half result.

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "program_run.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

// One scenario for the parameterised test: the bytes written as in.wrl, the exit status expected,
// the exact standard error expected, and either a fragment that standard output must contain or
// null when standard output must be empty.
struct BadInput {
    const char* name;
    std::string input;
    int status;
    std::string errors;   // the whole of standard error; "{in}" is the input's name
    const char* inOutput; // a text the output holds; null: no output at all
};

// Google Test finds this overload by argument-dependent lookup and uses it to print a parameter,
// as in a failure message. Printing only the name keeps raw inputs, such as the compressed bytes
// or a NUL, out of the test log.
void PrintTo(const BadInput& c, std::ostream* out) {
    *out << c.name;
}

const std::string kHeader = "#VRML V1.0 ascii\n";

// More parent steps than any folder of a temporary folder has above it.
std::string parentSteps(int count) {
    // Builds count copies of "../", so parentSteps(2) gives "../../".
    std::string steps;
    for (int i = 0; i < count; ++i)
        steps += "../";
    return steps;
}
// Built once and spliced both into the input and into the expected warning of
// InlineAboveTheTopFolder, so the two always agree.
const std::string kAboveTop = parentSteps(64) + "c.wrl";

class BadInputAnswer : public ::testing::TestWithParam<BadInput> {
  protected:
    // Google Test builds a new fixture for each case, so each case constructs its own TempFolder.
    TempFolder temp_{"quillet_bad_input_"};
    // Members are initialised in declaration order, so the folder already exists when
    // fs::canonical, which needs an existing path, resolves its links and relative parts. The name
    // substituted for {in} is then spelled exactly as the expected messages need it.
    const fs::path folder_ = fs::canonical(temp_.path());
};

TEST_P(BadInputAnswer, SaysWhatAndWhereAndFailsTheRun) {
    const BadInput& c = GetParam();
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the program starts. Binary mode keeps carriage returns, NUL bytes and compressed
    // bytes exactly as given.
    std::ofstream(folder_ / "in.wrl", std::ios::binary) << c.input;
    // The program gets the relative name in.wrl together with the folder. The expected reports
    // name the input by the full path built from that same folder.
    const e2e::RunResult result = e2e::runProgram(e2e::kQuillet, folder_, {"in.wrl"});

    std::string errors = c.errors;
    const std::string name = (folder_ / "in.wrl").string();
    // Replaces every four-character "{in}" with the full input name, so each "VRML file: {in}"
    // line becomes the real path of in.wrl.
    for (std::size_t at; (at = errors.find("{in}")) != std::string::npos;)
        errors.replace(at, 4, name);
    // Standard error is compared whole, so an extra, missing or reordered report fails the case,
    // not only a wrong one.
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, errors);
    // A null fragment demands empty standard output, which shows that a failed run printed no
    // half-converted world. Otherwise the fragment must occur somewhere in the output, and the
    // whole output is shown on failure.
    if (c.inOutput == nullptr)
        EXPECT_EQ(result.out, "");
    else
        EXPECT_NE(result.out.find(c.inOutput), std::string::npos) << result.out;
}

INSTANTIATE_TEST_SUITE_P(
    Quillet, BadInputAnswer,
    ::testing::Values(
        BadInput{"EmptyFile", "", 1, "KrError: krPFreadNode: the file is empty.\nVRML file: {in}\n",
                 nullptr},
        BadInput{"EndInsideANode", kHeader + "Separator { Cube { width 2", 1,
                 "KrError: krPFreadNode: line 2: the file ends inside an open node.\n"
                 "VRML file: {in}\n",
                 nullptr},
        BadInput{"EndAfterAClosedChild", kHeader + "Separator {\n  Cube {}\n", 1,
                 "KrError: krPFreadNode: line 4: the file ends inside an open node.\n"
                 "VRML file: {in}\n",
                 nullptr},
        // A list cut off by the end of the file names the node as the file
        // does, whichever of its names that is.
        BadInput{"EndInsideAList", kHeader + "Separator { Coordinate3 { point [ 1 2 3, 4", 1,
                 "KrMessage: line 2:Invalid value 'point' field in 'Coordinate' node.\n"
                 "The file ends inside the list of the 'point' field of line 2, in the "
                 "'Coordinate3' node of line 2.\n"
                 "VRML file: {in}\n",
                 nullptr},
        BadInput{"EndInsideAListOfALaterName",
                 kHeader + "Separator {\n  Coordinate {\n    point [\n      1 2 3,\n", 1,
                 "KrMessage: line 6:Invalid value 'point' field in 'Coordinate' node.\n"
                 "The file ends inside the list of the 'point' field of line 4, in the "
                 "'Coordinate' node of line 3.\n"
                 "VRML file: {in}\n",
                 nullptr},
        BadInput{"EndInsideAString", kHeader + "Info { string \"a cut", 1,
                 "KrMessage: line 2:Invalid value 'string' field in 'Info' node.\n"
                 "VRML file: {in}\n",
                 nullptr},
        BadInput{"GzipFile", std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xff\xfe", 12), 1,
                 "KrError: krPFyyFread: the file is compressed (gzip); unpack it with gunzip "
                 "first.\nVRML file: {in}\n",
                 nullptr},
        BadInput{"BarBetweenMaskWords", kHeader + "Cylinder { parts (SIDES | BOTTOM) }\n", 0, "",
                 "geometry Cylinder {\n\t\ttop FALSE\n\t}"},
        BadInput{"BarOutsideAMaskStaysStray", kHeader + "Separator { Cube {} } |\n", 0,
                 "KrWarning: krPFyyFread: line 2: unexpected character '|' ignored.\n"
                 "VRML file: {in}\n",
                 "Box"},
        // Files without anything to read, or without a header this reader
        // knows.
        BadInput{"BlankLinesOnly", "\n\n\n", 1,
                 "KrError: krPFreadNode: line 4: the file holds neither a VRML header line "
                 "('#VRML V1.0 ascii') nor a node.\nVRML file: {in}\n",
                 nullptr},
        BadInput{"BlanksOnly", "  \t \n", 1,
                 "KrError: krPFreadNode: line 2: the file holds neither a VRML header line "
                 "('#VRML V1.0 ascii') nor a node.\nVRML file: {in}\n",
                 nullptr},
        BadInput{"CommentOnly", "# a world to come\n", 1,
                 "KrError: krPFreadNode: line 2: the file holds neither a VRML header line "
                 "('#VRML V1.0 ascii') nor a node.\nVRML file: {in}\n",
                 nullptr},
        BadInput{"HeaderAlone", kHeader, 1,
                 "Error: This VRML 1.0 file holds no node that can be converted: every node in "
                 "it is unsupported or ignored.\nVRML file: {in}\n",
                 nullptr},
        BadInput{"ShortHeader", "#VRML V1\n", 1,
                 "KrError: krPFreadNode: line 1: '#VRML V1' is no VRML header this reader knows; "
                 "a VRML 1.0 file begins with the line '#VRML V1.0 ascii'.\nVRML file: {in}\n",
                 nullptr},
        BadInput{"HeaderCutBeforeAscii", "#VRML V1.0 ", 1,
                 "KrError: krPFreadNode: line 1: '#VRML V1.0' is no VRML header this reader "
                 "knows; a VRML 1.0 file begins with the line '#VRML V1.0 ascii'.\n"
                 "VRML file: {in}\n",
                 nullptr},
        BadInput{"HeaderWithoutAsciiAlone", "# made by hand\n#VRML V1.0\n", 1,
                 "KrError: krPFreadNode: line 2: '#VRML V1.0' is no VRML header this reader "
                 "knows; a VRML 1.0 file begins with the line '#VRML V1.0 ascii'.\n"
                 "VRML file: {in}\n",
                 nullptr},
        // Statements cut short or standing where they cannot.
        BadInput{"EndAfterDef", kHeader + "DEF x", 1,
                 "KrError: krPFreadNode: line 2: the file ends after 'DEF x', before the node it "
                 "names.\nVRML file: {in}\n",
                 nullptr},
        BadInput{"EndAfterDefAndType", kHeader + "DEF x Cube", 1,
                 "KrError: krPFreadNode: line 2: the file ends after 'Cube', before the '{' of "
                 "its body.\nVRML file: {in}\n",
                 nullptr},
        BadInput{"EndAfterUse", kHeader + "Separator { USE", 1,
                 "KrError: krPFreadNode: line 2: the file ends after USE, before the name it "
                 "uses.\nVRML file: {in}\n",
                 nullptr},
        BadInput{"DefWithoutNode", kHeader + "Separator { DEF A }\n", 1,
                 "KrError: krPFreadNode: line 2: 'DEF A' is followed by '}', not by a node.\n"
                 "VRML file: {in}\n",
                 nullptr},
        BadInput{"BraceWithoutNode", kHeader + "{Group { Cube {} } }\n", 1,
                 "KrError: krPFreadNode: line 2: '{' opens no node: no node type name stands "
                 "before it.\nVRML file: {in}\n",
                 nullptr},
        BadInput{"BracesLeftOpen", kHeader + "Separator {{{{ Cube { } }\n", 1,
                 "KrError: krPFreadNode: line 2: '{' opens no node: no node type name stands "
                 "before it.\nVRML file: {in}\n",
                 nullptr},
        // A "}" left over at the top level closes nothing: it is ignored, with
        // its line, and the nodes after it are still read. One that closes
        // nothing inside a node, and a stray "]", still end the reading.
        BadInput{"ExtraClosingBraces", kHeader + "Separator { Cube { } }\n}\n}\nSphere { }\n", 0,
                 "KrWarning: krPFreadNode: line 3: '}' closes no open node; it is ignored.\n"
                 "VRML file: {in}\n"
                 "KrWarning: krPFreadNode: line 4: '}' closes no open node; it is ignored.\n"
                 "VRML file: {in}\n",
                 "\tgeometry Sphere {}\n}\n"},
        BadInput{"ExtraClosingBraceBeforeTheFirstNode", kHeader + "}\nCube { }\n", 0,
                 "KrWarning: krPFreadNode: line 2: '}' closes no open node; it is ignored.\n"
                 "VRML file: {in}\n",
                 "geometry Box {}"},
        BadInput{"ClosingBraceInsideAList", kHeader + "Coordinate3 { point [ 1 2 3 } ] }\n", 1,
                 "KrMessage: line 2:Invalid value 'point' field in 'Coordinate' node.\n"
                 "VRML file: {in}\n",
                 nullptr},
        BadInput{"StrayBracketAtTopLevel", kHeader + "Cube { }\n]\nSphere { }\n", 1,
                 "KrError: krPFreadNode: line 3: ']' closes no open list.\nVRML file: {in}\n",
                 nullptr},
        BadInput{"StrayQuote", kHeader + "Separator {\n\" Cube { } }\n", 1,
                 "KrError: krPFreadNode: line 3: a quoted string stands where a node or a field "
                 "belongs.\nVRML file: {in}\n",
                 nullptr},
        BadInput{"ListInsideAList", kHeader + "Coordinate3 { point [ [ 1 2 3 ] ] }\n", 1,
                 "KrMessage: line 2:Invalid value 'point' field in 'Coordinate' node.\n"
                 "VRML file: {in}\n",
                 nullptr},
        BadInput{"Vrml2AppearanceInVrml1",
                 kHeader + "Separator {\n  Appearance { }\n  Cube { }\n}\n", 1,
                 "KrError: krPFtrvAppearance: line 3: 'Appearance' is a VRML 2.0 node; it cannot "
                 "stand in a VRML 1.0 file.\nVRML file: {in}\n",
                 nullptr},
        // The output is UTF-8: bytes of another character set are read as
        // Latin-1 letters, a NUL as U+FFFD, each said once.
        BadInput{"Latin1InAString", kHeader + "AsciiText { string \"caf\xE9 cr\xE8me\" }\n", 0,
                 "KrWarning: krPFreadSTR: line 2: a quoted string holds bytes that are no UTF-8; "
                 "they are read as Latin-1 letters.\nVRML file: {in}\n",
                 "string \"caf\xC3\xA9 cr\xC3\xA8me\""},
        BadInput{"Utf8StaysAsItIs", kHeader + "AsciiText { string \"caf\xC3\xA9\" }\n", 0, "",
                 "string \"caf\xC3\xA9\""},
        BadInput{"NulInAString", kHeader + std::string("AsciiText { string \"a\0b\" }\n", 27), 0,
                 "KrWarning: krPFreadSTR: line 2: a NUL byte inside a quoted string is written as "
                 "U+FFFD.\nVRML file: {in}\n",
                 "string \"a\xEF\xBF\xBD"
                 "b\""},
        // Old Macintosh line ends count as line ends: the error names the
        // fifth line, not a first line that never ends.
        // An inline named by more parent steps than the input's folder has
        // names no file: the warning gives the input and the name.
        BadInput{"InlineAboveTheTopFolder", kHeader + "WWWInline { name \"" + kAboveTop + "\" }\n",
                 1,
                 "KrWarning: krDdeParseAnchor: absolute : {in}, relative : " + kAboveTop +
                     "\n\nKrError: krPFtrvNode: line 2: the 'Inline' node cannot be converted "
                     "here.\nVRML file: {in}\n",
                 nullptr},
        BadInput{"CarriageReturnLineEnds", kHeader + "Separator {\r Cube { }\r}\r}\r", 0,
                 "KrWarning: krPFreadNode: line 5: '}' closes no open node; it is ignored.\n"
                 "VRML file: {in}\n",
                 "geometry Box {}"}),
    [](const ::testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); });

// A list with a bad or incomplete value in it is refused like a bad single
// value: the values after the bad one would otherwise shift into the wrong
// points and colours.
INSTANTIATE_TEST_SUITE_P(
    ListValues, BadInputAnswer,
    ::testing::Values(
        BadInput{"WordAmongPoints", kHeader + "Coordinate3 { point [ 0 0 0, 1 x 1, 0 1 0 ] }\n", 1,
                 "KrMessage: line 2:Invalid value 'point' field in 'Coordinate' node.\n"
                 "VRML file: {in}\n",
                 nullptr},
        BadInput{"WordAmongColours", kHeader + "Material { diffuseColor [ 1 0 0, 0 zz 1 ] }\n", 1,
                 "KrMessage: line 2:Invalid value 'diffuseColor' field in 'Material' node.\n"
                 "VRML file: {in}\n",
                 nullptr},
        BadInput{"IncompletePoint", kHeader + "Coordinate3 { point [ 1 2 3, 4 5 ] }\n", 1,
                 "KrMessage: line 2:Invalid value 'point' field in 'Coordinate' node.\n"
                 "VRML file: {in}\n",
                 nullptr},
        BadInput{"PointCutByAComma", kHeader + "Coordinate3 { point [ 1 2, 3 4 5 ] }\n", 1,
                 "KrMessage: line 2:Invalid value 'point' field in 'Coordinate' node.\n"
                 "VRML file: {in}\n",
                 nullptr},
        BadInput{"BadValueLinesBelowTheField",
                 kHeader + "Coordinate3 {\n  point [\n    0 0 0,\n    1 x 1\n  ]\n}\n", 1,
                 "KrMessage: line 5:Invalid value 'point' field in 'Coordinate' node.\n"
                 "VRML file: {in}\n",
                 nullptr},
        BadInput{"FloatAmongIndices", kHeader + "IndexedFaceSet { coordIndex [ 0, 1, 2.5, -1 ] }\n",
                 1,
                 "KrMessage: line 2:Invalid value 'coordIndex' field in 'IndexedFaceSet' node.\n"
                 "VRML file: {in}\n",
                 nullptr},
        BadInput{"WordAmongFloats", kHeader + "LOD { range [ 1, far, 3 ] }\n", 1,
                 "KrMessage: line 2:Invalid value 'range' field in 'LOD' node.\n"
                 "VRML file: {in}\n",
                 nullptr},
        BadInput{"WordInASingleColour", kHeader + "Material { diffuseColor 1 0 shininess 0.5 }\n",
                 1,
                 "KrMessage: line 2:Invalid value 'diffuseColor' field in 'Material' node.\n"
                 "VRML file: {in}\n",
                 nullptr},
        BadInput{"WholeListsStillConvert",
                 kHeader + "Separator { Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0, ] }\n"
                           "IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] } }\n",
                 0, "", "point [\n"}),
    [](const ::testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); });

// A TransparentTexture2 beside a Texture2 no longer costs the next shape:
// the shape converts with the Texture2, and the texture left out is named.
TEST(TextureConversion, TransparentTextureBesideATextureKeepsTheShape) {
    // A standalone test with its own folder: it checks the first warning line and the output, not
    // the whole standard error.
    TempFolder temp("quillet_two_textures_");
    const fs::path folder = fs::canonical(temp.path());
    std::ofstream(folder / "in.wrl", std::ios::binary)
        << kHeader
        << "Separator {\n  Texture2 { filename \"a.png\" }\n"
           "  TransparentTexture2 { filename \"mask.png\" }\n  Cube { }\n}\n";
    const e2e::RunResult result = e2e::runProgram(e2e::kQuillet, folder, {"in.wrl"});
    // The conflict is only a warning: the run succeeds, the Texture2's file becomes the url, and
    // the Cube is still written, as a Box.
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("url \"a.png\""), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("geometry Box"), std::string::npos) << result.out;
    const std::string warning = "KrWarning: krPFsetKrTexture: line 4: Texture2 and "
                                "TransparentTexture2 Node is exist; the shape takes the Texture2, "
                                "this TransparentTexture2 is not used.";
    // Only the first line of standard error is compared, so the lines after the warning may change
    // without breaking this test.
    EXPECT_EQ(result.err.substr(0, result.err.find('\n')), warning) << result.err;
}

// A report that comes again and again is shown a few times, then counted:
// one line at the end says how many more there were.
TEST(RepeatedReports, AreCountedAfterAFew) {
    TempFolder temp("quillet_repeated_");
    const fs::path folder = fs::canonical(temp.path());
    std::string input = kHeader;
    for (int i = 0; i < 20; ++i)
        input += "Foo { }\n";
    input += "Bar { }\nCube { }\n";
    std::ofstream(folder / "in.wrl", std::ios::binary) << input;
    const e2e::RunResult result = e2e::runProgram(e2e::kQuillet, folder, {"in.wrl"});

    const std::string file = "VRML file: " + (folder / "in.wrl").string() + "\n";
    std::string expected;
    for (int line = 2; line <= 6; ++line)
        expected += "KrConsoleMessage: readNodesNUL: line " + std::to_string(line) +
                    ":Unknown 'Foo' node, ignored.\n" + file;
    // Bar's report is a different text and is shown even though it comes after the Foo reports
    // stopped being shown. Reports that differ only in their line number count as one kind.
    expected += "KrConsoleMessage: readNodesNUL: line 22:Unknown 'Bar' node, ignored.\n" + file;
    expected += "KrWarning: 15 more reports like \"KrConsoleMessage: readNodesNUL: line 7:Unknown "
                "'Foo' node, ignored.\" were not shown.\n" +
                file;
    // Unknown nodes are skipped, not fatal: the run succeeds, and the Cube after them converts to
    // a Box.
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, expected);
    EXPECT_NE(result.out.find("geometry Box"), std::string::npos) << result.out;
}

} // namespace
