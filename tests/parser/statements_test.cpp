/*
 * Drives the parser through the ReaderTest fixture with short VRML 1.0 and 2.0 texts. It checks
 * four things: the node record list that is built, the result code, the values handed to the set
 * slots, and the exact report text. Each parameterised suite pairs a case struct with a PrintTo
 * that prints only the case name. The read, depth and cut suites share expectEveryReportNamesFile,
 * which requires each report to carry one trailer naming t.wrl. The USE suite inspects the tail
 * record after a successful read. The structure tests walk records() for their parent, indent,
 * lastOfSubtree and protoDeclaration links.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader_fixture.h"

namespace reader_test {
namespace {

constexpr const char* kV1 = "#VRML V1.0 ascii\n";
constexpr const char* kV2 = "#VRML V2.0 utf8\n";

// Every report the parser makes names the file it was reading.
void expectEveryReportNamesFile(const std::string& reports) {
    // Counts report heads and file trailers separately, so a report missing its trailer, or a
    // trailer without a report, makes the counts differ.
    std::size_t reportCount = 0;
    std::size_t trailerCount = 0;
    // A report head is "Kr" at the very start or right after a newline, so a "Kr" inside a message
    // does not count; stepping one past each match keeps the search moving.
    for (std::size_t at = 0; (at = reports.find("Kr", at)) != std::string::npos; ++at)
        if (at == 0 || reports[at - 1] == '\n')
            ++reportCount;
    // The leading newline ties each trailer to the end of the report line before it.
    for (std::size_t at = 0; (at = reports.find("\nVRML file: t.wrl\n", at)) != std::string::npos;
         ++at)
        ++trailerCount;
    // For example, the two skipped fields in DeclaredFieldsDroppedAndReadingGoesOn give two heads
    // and need two trailers.
    EXPECT_EQ(reportCount, trailerCount) << reports;
    // An empty report string needs no trailer; otherwise the text must end with one, so the last
    // report also names the file.
    if (!reports.empty()) {
        EXPECT_TRUE(reports.ends_with("\nVRML file: t.wrl\n")) << reports;
    }
}

// ---------------------------------------------------------------------------
// USE

struct UseCase {
    const char* name;
    std::string input;
    int definedType;           // type of the record the last USE refers to
    unsigned long definedLine; // its line
};

// gtest finds this overload by argument-dependent lookup and labels each case with its name alone,
// instead of dumping its long input.
void PrintTo(const UseCase& c, std::ostream* out) {
    *out << c.name;
}

class UseTest : public ReaderTest, public ::testing::WithParamInterface<UseCase> {};

TEST_P(UseTest, RefersToLatestDefinitionBeforeIt) {
    // This is an ASSERT so that the tail record below is only examined after a full read; the
    // reports explain a failure.
    ASSERT_EQ(read(GetParam().input), 0) << reports;
    // USE is the last statement of every case, so the list tail is its record.
    VpNodeList* use = krPFgetTailVpNodeList();
    ASSERT_EQ(use->kind, krPEnodeUSE);
    // defRecord is the DEF record that the name resolved to; it must be set before the following
    // lines dereference it.
    ASSERT_NE(use->defRecord, nullptr);
    EXPECT_EQ(use->defRecord->type, GetParam().definedType);
    EXPECT_EQ(use->defRecord->line, GetParam().definedLine);
    // The USE record takes on the type of the record it refers to, as well as pointing at it.
    EXPECT_EQ(use->type, GetParam().definedType);
    // The link runs both ways: the definition's lastUse points back at this USE, the latest one
    // (see SecondUseOfOneName).
    EXPECT_EQ(use->defRecord->lastUse, use);
    // A USE carries no node data of its own.
    EXPECT_EQ(use->nodeData, nullptr);
    EXPECT_EQ(reports, "");
}

INSTANTIATE_TEST_SUITE_P(
    Definitions, UseTest,
    ::testing::Values(
        UseCase{"SameNameTwice", std::string(kV1) + "DEF A Cube {}\nDEF A Sphere {}\nUSE A\n",
                krGESphere, 3},
        UseCase{"InsideAnotherBody",
                std::string(kV1) + "DEF A Cube {}\nSeparator {\n DEF A Sphere {} }\nUSE A\n",
                krGESphere, 4},
        UseCase{"InsideNodeValue",
                std::string(kV2) + "Group { children [\n DEF A Sphere {} ] }\nUSE A\n", krGESphere,
                3},
        UseCase{"QuotedNameWithBlank",
                std::string(kV1) + "DEF \"a b\" Cube {}\nDEF a Sphere {}\nUSE \"a b\"\n", krGECube,
                2},
        UseCase{"NameOverLineBreak", std::string(kV1) + "DEF\nA Cube {}\nUSE A\n", krGECube, 3},
        UseCase{"SecondUseOfOneName",
                std::string(kV1) + "DEF A Cube {}\nUSE A\nDEF B Sphere {}\nUSE A\n", krGECube, 2}));

TEST_F(ReaderTest, UndefinedNameEndsReading) {
    EXPECT_EQ(read(std::string(kV1) + "DEF A Cube {}\nUSE B\nSphere {}\n"), -1);
    EXPECT_EQ(types(), std::vector<int>{krGECube});
    EXPECT_EQ(reports, "KrMessage: line 3:Can't find USE 'B' keyword.\nVRML file: t.wrl\n");
}

// The name is defined bare and used quoted; both spellings must match and survive whole at 5000
// characters in the tail USE record's defName.
TEST_F(ReaderTest, LongNamesAreKeptWhole) {
    std::string name(5000, 'n');
    ASSERT_EQ(read(std::string(kV1) + "DEF " + name + " Cube {}\nUSE \"" + name + "\"\n"), 0);
    EXPECT_EQ(std::string(krPFgetTailVpNodeList()->defName), name);
}

// ---------------------------------------------------------------------------
// What ends the reading and what does not

struct ReadCase {
    const char* name;
    std::string input;
    // The value read() must return: 0 when the read goes to the end, or a negative code in the
    // cases that stop.
    int result;
    std::vector<int> types; // records made, in file order
    std::string sets;       // what the set slots received: records by "|", calls by ","

    // The exact report text, each report followed by its file trailer, or empty when nothing is
    // reported.
    std::string reports;
};

void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << c.name;
}

class ReadTest : public ReaderTest, public ::testing::WithParamInterface<ReadCase> {};

// Every output is checked with EXPECT rather than ASSERT, so one failing case shows all the places
// where it differs.
TEST_P(ReadTest, ReadsOrStopsWithReport) {
    const ReadCase& c = GetParam();
    EXPECT_EQ(read(c.input), c.result);
    EXPECT_EQ(types(), c.types);
    EXPECT_EQ(allSets(), c.sets);
    EXPECT_EQ(reports, c.reports);
    expectEveryReportNamesFile(reports);
}

// KrConsoleMessage and KrWarning reports mark something skipped, and the read goes on to 0.
// KrMessage and KrError reports stop the read with a negative result, keeping only the records
// made before the stop. "|width=2" means the Separator received no set and the Cube received
// width. In VRML 1.0 a fields declaration turns the declared names a and b into skipped fields
// while width=3 still lands. An undeclared c still stops the read, and in VRML 2.0 the declaration
// has no such effect.
INSTANTIATE_TEST_SUITE_P(
    Statements, ReadTest,
    ::testing::Values(
        ReadCase{"UnknownVrml1NodeSkipped",
                 std::string(kV1) + "Separator {\nFoo { a 1 { b } }\nCube { width 2 } }\n",
                 0,
                 {krGESeparator, krGECube},
                 "|width=2",
                 "KrConsoleMessage: readNodesNUL: line 3:Unknown 'Foo' node, ignored.\n"
                 "VRML file: t.wrl\n"},
        ReadCase{"UndeclaredProtoNameSkipped",
                 std::string(kV2) + "Bar { x 1 }\nSphere { }\n",
                 0,
                 {krGESphere},
                 "",
                 "KrConsoleMessage: readNodesNUL: line 2:Unknown 'Bar' node, ignored.\n"
                 "VRML file: t.wrl\n"},
        ReadCase{"TypeWithoutReaderSkipped",
                 std::string(kV1) + "KinJoint { }\nCube { }\n",
                 0,
                 {krGECube},
                 "",
                 "KrConsoleMessage: readNodesNUL: line 2:'KinJoint' node is unsupported, "
                 "ignored.\nVRML file: t.wrl\n"},
        ReadCase{"UnknownFieldEndsReading",
                 std::string(kV1) + "Cube { width 1\nbogus 2 }\nSphere { }\n",
                 -13,
                 {krGECube},
                 "width=1",
                 "KrMessage: line 3:Unknown 'bogus' field name in 'Cube' node.\n"
                 "VRML file: t.wrl\n"},
        ReadCase{"DeclaredFieldsDroppedAndReadingGoesOn",
                 std::string(kV1) +
                     "fields [ SFFloat a, MFString b ]\nCube { a 1\nb [ \"x y\" ] width 3 }\n"
                     "Sphere { }\n",
                 0,
                 {krGECube, krGESphere},
                 "width=3|",
                 "KrConsoleMessage: readFieldNUL: line 3:Unknown 'a' field name in 'Cube' node "
                 "ignored.\nVRML file: t.wrl\n"
                 "KrConsoleMessage: readFieldNUL: line 4:Unknown 'b' field name in 'Cube' node "
                 "ignored.\nVRML file: t.wrl\n"},
        ReadCase{"FieldNotDeclaredByFieldsEndsReading",
                 std::string(kV1) + "fields [ SFFloat a ]\nCube { a 1 c 2 }\n",
                 -13,
                 {krGECube},
                 "",
                 "KrConsoleMessage: readFieldNUL: line 3:Unknown 'a' field name in 'Cube' node "
                 "ignored.\nVRML file: t.wrl\n"
                 "KrMessage: line 3:Unknown 'c' field name in 'Cube' node.\nVRML file: t.wrl\n"},
        ReadCase{"FieldsDeclarationDoesNotHoldForVrml2",
                 std::string(kV2) + "fields [ SFFloat a ]\nGroup { a 1 }\n",
                 -13,
                 {krGEGroup},
                 "",
                 "KrMessage: line 3:Unknown 'a' field name in 'Group' node.\nVRML file: t.wrl\n"},
        ReadCase{"UnknownTypeInFieldsDeclaration",
                 std::string(kV1) + "fields [ SFBogus a ]\nCube { }\n",
                 -1,
                 {},
                 "",
                 "KrMessage: line 2:Unknown field type 'SFBogus'.\nVRML file: t.wrl\n"},
        ReadCase{"FieldOutsideAnyNode",
                 std::string(kV1) + "width 1\n",
                 -1,
                 {},
                 "",
                 "KrMessage: line 2:Invalid 'width' field.\nVRML file: t.wrl\n"},
        ReadCase{"EventNamesOfExposedField",
                 std::string(kV2) + "Transform { set_scale 1 2 3 scale_changed 4 5 6 }\n",
                 0,
                 {krGETransform},
                 "set_scale=1 2 3,scale_changed=4 5 6",
                 ""},
        ReadCase{"NoHeader",
                 "Cube { }\n",
                 -1,
                 {},
                 "",
                 "KrMessage: Can't analyze VRML file.\nVRML file: t.wrl\n"},
        ReadCase{"OldHeader",
                 "#VRML V1.1 ascii\nCube { }\n",
                 -1,
                 {},
                 "",
                 "KrMessage: LINE   1:Can't analyze for invalid or its old!!\n"
                 "HEADER: NG = #VRML V1.1 ascii\nHEADER: OK = #VRML V2.0 utf8\n"
                 "VRML file: t.wrl\n"},
        ReadCase{"CommasAndNumbersBetweenStatements",
                 std::string(kV1) + ", 12 Cube { } ,\nSphere { }\n",
                 0,
                 {krGECube, krGESphere},
                 "|",
                 ""},
        // What the file does not open or close as it should ends the reading
        // where it goes wrong, instead of moving nodes into other groups.
        // A "}" left over at the top level closes nothing and is passed over.
        ReadCase{"ExtraClosingBrace",
                 std::string(kV1) + "Cube { }\n} Sphere { }\n",
                 0,
                 {krGECube, krGESphere},
                 "|",
                 "KrWarning: krPFreadNode: line 3: '}' closes no open node; it is ignored.\n"
                 "VRML file: t.wrl\n"},
        ReadCase{"ExtraClosingBracket",
                 std::string(kV1) + "Separator {\n] Cube { } }\n",
                 -1,
                 {krGESeparator},
                 "",
                 "KrError: krPFreadNode: line 3: ']' closes no open list.\nVRML file: t.wrl\n"},
        ReadCase{"BraceWithoutNode",
                 std::string(kV1) + "Separator {\n{ Cube { } } }\n",
                 -1,
                 {krGESeparator},
                 "",
                 "KrError: krPFreadNode: line 3: '{' opens no node: no node type name stands "
                 "before it.\nVRML file: t.wrl\n"},
        ReadCase{"StrayQuote",
                 std::string(kV1) + "Separator { \" Cube { } }\n",
                 -1,
                 {krGESeparator},
                 "",
                 "KrError: krPFreadNode: line 2: a quoted string stands where a node or a field "
                 "belongs.\nVRML file: t.wrl\n"},
        ReadCase{"DefWithoutNode",
                 std::string(kV1) + "Separator { DEF A }\n",
                 -1,
                 {krGESeparator},
                 "",
                 "KrError: krPFreadNode: line 2: 'DEF A' is followed by '}', not by a node.\n"
                 "VRML file: t.wrl\n"},
        ReadCase{"DefTypeWithoutBrace",
                 std::string(kV1) + "DEF A Cube\nSphere { }\n",
                 -1,
                 {},
                 "",
                 "KrError: krPFreadNode: line 3: 'Sphere' stands after 'Cube', where the '{' of "
                 "its body belongs.\nVRML file: t.wrl\n"}));

// ---------------------------------------------------------------------------
// Structure of the list

TEST_F(ReaderTest, IndentFollowsNesting) {
    // The indents are 1, 2 and 3 for Separator, Separator and Cube, and the Sphere after the
    // closing braces is back at 1, so indent is nesting depth counted from 1.
    ASSERT_EQ(read(std::string(kV1) + "Separator { Separator { Cube { } } }\nSphere { }\n"), 0);
    std::vector<int> indents;
    for (VpNodeList* record : records())
        indents.push_back(record->indent);
    EXPECT_EQ(indents, (std::vector<int>{1, 2, 3, 1}));
    // After the read the parser is left at top-level indent 1, which shows that every opened body
    // was closed again.
    EXPECT_EQ(krPFgetIndent(), 1);
}

TEST_F(ReaderTest, NodeValuesBelongToTheirOwner) {
    ASSERT_EQ(read(std::string(kV2) + "Group { children [ Sphere { } Group { children Cube { } } ] "
                                      "height 2 }\n"),
              0);
    // The records come in file order: the outer Group, the Sphere, the inner Group, then the Cube.
    std::vector<VpNodeList*> all = records();
    ASSERT_EQ(all.size(), 4u);
    // Both entries of the bracketed children list have the outer Group as their parent.
    EXPECT_EQ(all[1]->parent, all[0]);
    EXPECT_EQ(all[2]->parent, all[0]);
    // A single node value without brackets is owned by the Group whose field it fills, just as a
    // list entry is.
    EXPECT_EQ(all[3]->parent, all[2]);
    // The outer Group's lastOfSubtree is the Cube, the last record nested under it at any depth.
    EXPECT_EQ(all[0]->lastOfSubtree, all[3]);
    // A field after the children still goes to the Group that owns them.
    EXPECT_EQ(sets(all[0]), (std::vector<std::string>{"children=nodes:1+2", "height=2"}));
}

TEST_F(ReaderTest, QuotedDefNameKeepsBackslashAndQuote) {
    ASSERT_EQ(read(std::string(kV1) + "DEF \"a\\\"b\" Cube { }\n"), 0);
    EXPECT_EQ(std::string(records().at(0)->defName), "a\\\"b");
}

TEST_F(ReaderTest, StandardExternProtoLeavesFollowingStatements) {
    ASSERT_EQ(read(std::string(kV2) + "EXTERNPROTO E [ field SFFloat a exposedField MFNode kids\n"
                                      "eventIn SFBool b ] \"urn:x\"\nSphere { height 1 }\n"),
              0)
        << reports;
    // The EXTERNPROTO makes a record of its own, and the Sphere after it is a separate top-level
    // record. The interface brackets and the URL string therefore end the statement rather than
    // opening a body.
    std::vector<VpNodeList*> all = records();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->kind, krPEnodeEXTERNPROTO);
    EXPECT_EQ(std::string(all[0]->protoName), "E");
    // Each interface entry, whatever its kind (field, exposedField or eventIn), reaches the set
    // slots as declared, in file order. The URL string comes last, as url.
    EXPECT_EQ(sets(all[0]),
              (std::vector<std::string>{"a=declared", "kids=declared", "b=declared", "url=urn:x"}));
    EXPECT_EQ(all[1]->type, krGESphere);
    EXPECT_EQ(all[1]->indent, 1);
    EXPECT_EQ(sets(all[1]), std::vector<std::string>{"height=1"});
}

TEST_F(ReaderTest, NestedProtoDoesNotEndOuterBody) {
    ASSERT_EQ(
        read(std::string(kV2) + "PROTO A [ ] { PROTO B [ ] { Sphere { } } Cube { } }\nGroup { }\n"),
        0)
        << reports;
    std::vector<VpNodeList*> all = records();
    // The five records are PROTO A, PROTO B, Sphere, Cube and Group.
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[3]->type, krGECube);
    // The Cube comes after B's closing brace but still sits at indent 2 inside A's body, so that
    // brace closed only B.
    EXPECT_EQ(all[3]->indent, 2);
    // A's subtree ends at the Cube, after B's, and B's subtree ends at its Sphere.
    EXPECT_EQ(all[0]->lastOfSubtree, all[3]);
    EXPECT_EQ(all[1]->lastOfSubtree, all[2]);
    // The Group after A's closing brace is back at the top level.
    EXPECT_EQ(all[4]->type, krGEGroup);
    EXPECT_EQ(all[4]->indent, 1);
}

TEST_F(ReaderTest, ProtoInstanceFieldMissingFromInterface) {
    // The stand-in PROTO reader keeps no interface, so an instance's field is
    // refused as the PROTO does not declare it.
    EXPECT_EQ(read(std::string(kV2) + "PROTO P [ ] { Sphere { } }\nP { size 2 }\n"), -12);
    // The instance record of P has type 0 rather than a built-in type, and its protoDeclaration
    // links it to the PROTO P record at the head.
    EXPECT_EQ(records().back()->type, 0);
    EXPECT_EQ(records().back()->protoDeclaration, records().front());
    EXPECT_EQ(reports, "KrConsoleMessage: readFieldNUL: line 3:Unknown 'size' field name in 'P' "
                       "node.\nVRML file: t.wrl\n");
}

// ---------------------------------------------------------------------------
// Hostile nesting

struct DepthCase {
    const char* name;
    std::string open;  // repeated
    std::string close; // repeated
    // Matches the pattern's format: Separator groups need the VRML 1.0 header, and Group with
    // children needs the 2.0 header.
    std::string header;
};

void PrintTo(const DepthCase& c, std::ostream* out) {
    *out << c.name;
}

class DepthTest : public ReaderTest, public ::testing::WithParamInterface<DepthCase> {};

// The text opens 100000 levels and closes them all, so it is well formed apart from its depth. The
// read must still end with -1 and a report naming the 512-level limit.
TEST_P(DepthTest, DeepNestingEndsWithReport) {
    const DepthCase& c = GetParam();
    std::string text = c.header;
    for (int i = 0; i < 100000; ++i)
        text += c.open;
    for (int i = 0; i < 100000; ++i)
        text += c.close;
    EXPECT_EQ(read(text), -1);
    EXPECT_NE(reports.find("nodes nested deeper than 512 levels."), std::string::npos);
    expectEveryReportNamesFile(reports);
}

// The cases go one level deeper in three ways: through a bracketed children list, a VRML 1.0 group
// body and a single unbracketed node value. Each way must count against the same limit.
INSTANTIATE_TEST_SUITE_P(
    Nesting, DepthTest,
    ::testing::Values(DepthCase{"NodeValues", "Group { children [ ", "] } ", kV2},
                      DepthCase{"Vrml1Groups", "Separator { ", "} ", kV1},
                      DepthCase{"SingleNodeValues", "Group { children ", "} ", kV2}));

// At 400 levels, below the 512 limit, the read reaches 0 with no report at all.
TEST_F(ReaderTest, ModerateNestingIsRead) {
    std::string text = kV1;
    for (int i = 0; i < 400; ++i)
        text += "Separator { ";
    for (int i = 0; i < 400; ++i)
        text += "} ";
    EXPECT_EQ(read(text), 0);
    EXPECT_EQ(reports, "");
}

} // namespace
} // namespace reader_test

namespace reader_test {
namespace {

// Input cut off anywhere ends the reading without reading past the end.
struct CutCase {
    const char* name;
    std::string input;
    // The result read() must give; every case here expects -1.
    int result;
};

void PrintTo(const CutCase& c, std::ostream* out) {
    *out << c.name;
}

class CutInputTest : public ReaderTest, public ::testing::WithParamInterface<CutCase> {};

// Apart from the result, each cut must produce a report that gives a position ("line ") and
// carries its file trailer.
TEST_P(CutInputTest, EndsReadingCleanlyAndSaysWhere) {
    EXPECT_EQ(read(GetParam().input), GetParam().result) << reports;
    EXPECT_NE(reports.find("line "), std::string::npos) << reports;
    expectEveryReportNamesFile(reports);
}

// Each input ends partway through a statement: inside a quoted string, after DEF, USE or a type
// name, or inside a body, value, list or interface. BodyWithoutRecord, LoneBracket and OpenBraces
// add brackets that no node type stands before.
INSTANTIATE_TEST_SUITE_P(
    Cuts, CutInputTest,
    ::testing::Values(CutCase{"InsideString", std::string(kV1) + "DEF \"abc", -1},
                      CutCase{"AfterDef", std::string(kV1) + "DEF A", -1},
                      CutCase{"AfterUse", std::string(kV1) + "USE", -1},
                      CutCase{"AfterTypeName", std::string(kV1) + "Cube", -1},
                      CutCase{"InsideSkippedNode", std::string(kV1) + "Foo { { ", -1},
                      CutCase{"InsideValue", std::string(kV1) + "Cube { width", -1},
                      CutCase{"InsideFieldsDeclaration", std::string(kV1) + "fields [ SFFloat", -1},
                      CutCase{"InsideProtoInterface", std::string(kV2) + "PROTO P [ field", -1},
                      CutCase{"InsideNodeList", std::string(kV2) + "Group { children [ Sphere {",
                              -1},
                      CutCase{"AfterExternProto", std::string(kV2) + "EXTERNPROTO E [ ]", -1},
                      CutCase{"BodyWithoutRecord", std::string(kV1) + "{ Cube { } }", -1},
                      CutCase{"LoneBracket", std::string(kV1) + "] ) ( [ Cube { }", -1},
                      CutCase{"AfterDefTypeName", std::string(kV1) + "DEF A Cube", -1},
                      CutCase{"OpenBraces", std::string(kV1) + "Separator {{{{ Cube { } }", -1}));

} // namespace
} // namespace reader_test
