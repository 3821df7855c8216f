// VRML 1.0 face and line sets converted by the quillet program: a file in,
// the exact VRML 2.0 text of its nodes, the warnings and the exit status out.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "program_run.h"
#include "temp_folder.h"

namespace {

// One row of the IndexedSetConversion table. Aggregate initialisation leaves warning null unless a
// fourth string is given, and a null warning makes the test demand an empty standard error.
struct IndexedSetCase {
    // kCaseName turns this into the last part of the test name, so within a suite it must be
    // unique and hold only letters, digits and underscores, as gtest requires.
    const char* name;
    // The whole input file, header line included. Each case puts one Separator holding the state
    // nodes before the set.
    const char* input;
    // Compared whole with EXPECT_EQ, so spacing, the alignment of field names and the line breaks
    // must match the program's output character for character.
    const char* nodes;
    const char* warning = nullptr; // a text standard error must hold, if any
};

// gtest finds this overload by argument-dependent lookup and uses it to print a parameter in a
// failure message. A failure then shows the case name rather than the long input and expected
// strings.
void PrintTo(const IndexedSetCase& c, std::ostream* out) {
    *out << c.name;
}

// Value-parameterized fixture. Each instantiation below feeds it a list of IndexedSetCase rows,
// and gtest builds a new fixture object for every row.
class IndexedSetConversion : public ::testing::TestWithParam<IndexedSetCase> {
  protected:
    // Built with each fixture from this name prefix; temp_.path() is the folder handed to each
    // program run.
    TempFolder temp_{"quillet_indexed_set_"};
};

// Runs the program on one case's input, then checks the exit status, the nodes written and
// standard error, in that order.
TEST_P(IndexedSetConversion, WritesThePartsTheInputHolds) {
    const IndexedSetCase& c = GetParam();
    const e2e::Converted converted = e2e::convertWithSpaceTwo(temp_.path(), c.input);
    // ASSERT rather than EXPECT: a nonzero exit stops the test before the node comparison, and the
    // program's standard error is streamed into the failure message to show why it failed.
    ASSERT_EQ(converted.status, 0) << converted.err;
    // Standard error is attached here too, so a mismatch in the nodes also shows any warning the
    // program gave.
    EXPECT_EQ(converted.nodes, c.nodes) << converted.err;
    // A warning is matched as a substring, so the text the program adds around it need not be
    // spelled out. A case without a warning must leave standard error entirely empty, so any
    // unexpected message fails it.
    if (c.warning != nullptr)
        EXPECT_NE(converted.err.find(c.warning), std::string::npos) << converted.err;
    else
        EXPECT_EQ(converted.err, "");
}

// Returns the case's own name as the suffix of the test name, e.g.
// FaceSets/IndexedSetConversion.WritesThePartsTheInputHolds/InvalidIndexDropsItsFace. It takes
// TestParamInfo<IndexedSetCase> only, so the ShortMaterialIndex suite cannot use it.
const auto kCaseName = [](const ::testing::TestParamInfo<IndexedSetCase>& info) {
    return std::string(info.param.name);
};

// First case: of five points only 3, 1 and 2 are used, so they are written in that order as 0 1 0,
// 1 0 0 and 1 1 0, and the face becomes 0, 1, 2. The points 0 0 0 and 5 5 5 are not written.
// Second case: the face 0, 7, 2 names an eighth point where there are four, so it is dropped. The
// last face, given without a closing -1, is written with one. Third case: the colours follow the
// faces 0,1,2 and 0,2,3, giving six colours indexed 0 to 5, the fourth being 1 0 0 again for
// vertex 0.
INSTANTIATE_TEST_SUITE_P(
    FaceSets, IndexedSetConversion,
    ::testing::Values(
        // Only the points the faces use are written, in the order of first use.
        IndexedSetCase{"OnlyUsedPointsInFirstUseOrder",
                       "#VRML V1.0 ascii\n"
                       "Separator {\n"
                       "  Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0, 5 5 5 ] }\n"
                       "  IndexedFaceSet { coordIndex [ 3, 1, 2, -1 ] }\n"
                       "}\n",
                       "Transform {\n"
                       "  children [\n"
                       "    Shape {\n"
                       "      appearance Appearance {\n"
                       "        material Material {}\n"
                       "      }\n"
                       "      geometry IndexedFaceSet {\n"
                       "        coord Coordinate {\n"
                       "          point [\n"
                       "            0 1 0,\n"
                       "            1 0 0,\n"
                       "            1 1 0\n"
                       "          ]\n"
                       "        }\n"
                       "        coordIndex [\n"
                       "          0, 1, 2, -1\n"
                       "        ]\n"
                       "        normalPerVertex FALSE\n"
                       "        solid           FALSE\n"
                       "        creaseAngle     0.5\n"
                       "      }\n"
                       "    }\n"
                       "  ]\n"
                       "}\n"},
        // A face with an index outside the points is dropped with a warning.
        IndexedSetCase{"InvalidIndexDropsItsFace",
                       "#VRML V1.0 ascii\n"
                       "Separator {\n"
                       "  Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n"
                       "  IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 0, 7, 2, -1, 0, 2, 3 ] }\n"
                       "}\n",
                       "Transform {\n"
                       "  children [\n"
                       "    Shape {\n"
                       "      appearance Appearance {\n"
                       "        material Material {}\n"
                       "      }\n"
                       "      geometry IndexedFaceSet {\n"
                       "        coord Coordinate {\n"
                       "          point [\n"
                       "            0 0 0,\n"
                       "            1 0 0,\n"
                       "            1 1 0,\n"
                       "            0 1 0\n"
                       "          ]\n"
                       "        }\n"
                       "        coordIndex [\n"
                       "          0, 1, 2, -1,\n"
                       "          0, 2, 3, -1\n"
                       "        ]\n"
                       "        normalPerVertex FALSE\n"
                       "        solid           FALSE\n"
                       "        creaseAngle     0.5\n"
                       "      }\n"
                       "    }\n"
                       "  ]\n"
                       "}\n",
                       "Invalid coordIndex."},
        // Per-vertex materials become one colour per vertex, numbered on with
        // -1 after every face; per-face normals one normal per face. The
        // material of the first vertex, one of several, is written in full.
        IndexedSetCase{"PerVertexColorsAndPerFaceNormals",
                       "#VRML V1.0 ascii\n"
                       "Separator {\n"
                       "  Material { diffuseColor [ 1 0 0, 0 1 0, 0 0 1, 1 1 1 ] }\n"
                       "  MaterialBinding { value PER_VERTEX_INDEXED }\n"
                       "  Normal { vector [ 0 0 1, 0 0.6 0.8 ] }\n"
                       "  NormalBinding { value PER_FACE }\n"
                       "  Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n"
                       "  IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 0, 2, 3, -1 ] }\n"
                       "}\n",
                       "Transform {\n"
                       "  children [\n"
                       "    Shape {\n"
                       "      appearance Appearance {\n"
                       "        material Material {\n"
                       "          ambientIntensity 0.2\n"
                       "          diffuseColor  1 0 0\n"
                       "          emissiveColor 0 0 0\n"
                       "          specularColor 0 0 0\n"
                       "          shininess     0.2\n"
                       "          transparency  0\n"
                       "        }\n"
                       "      }\n"
                       "      geometry IndexedFaceSet {\n"
                       "        coord Coordinate {\n"
                       "          point [\n"
                       "            0 0 0,\n"
                       "            1 0 0,\n"
                       "            1 1 0,\n"
                       "            0 1 0\n"
                       "          ]\n"
                       "        }\n"
                       "        coordIndex [\n"
                       "          0, 1, 2, -1,\n"
                       "          0, 2, 3, -1\n"
                       "        ]\n"
                       "        color Color {\n"
                       "          color [\n"
                       "            1 0 0,\n"
                       "            0 1 0,\n"
                       "            0 0 1,\n"
                       "            1 0 0,\n"
                       "            0 0 1,\n"
                       "            1 1 1\n"
                       "          ]\n"
                       "        }\n"
                       "        colorIndex [\n"
                       "          0, 1, 2, -1,\n"
                       "          3, 4, 5, -1\n"
                       "        ]\n"
                       "        normal Normal {\n"
                       "          vector [\n"
                       "            0 0 1,\n"
                       "            0 0.6 0.8\n"
                       "          ]\n"
                       "        }\n"
                       "        normalIndex [\n"
                       "          0, 1\n"
                       "        ]\n"
                       "        normalPerVertex FALSE\n"
                       "        solid           FALSE\n"
                       "        creaseAngle     0.5\n"
                       "      }\n"
                       "    }\n"
                       "  ]\n"
                       "}\n"}),
    kCaseName);

INSTANTIATE_TEST_SUITE_P(
    LineSets, IndexedSetConversion,
    ::testing::Values(
        // A dropped line needs no entry of its own: the last line, dropped with
        // its warning where the index list ends, leaves the others as they are.
        IndexedSetCase{
            "DroppedLastLineWithoutItsColor",
            "#VRML V1.0 ascii\n"
            "Separator {\n"
            "  Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n"
            "  Material { diffuseColor [ 1 0 0, 0 1 0, 0 0 1 ] }\n"
            "  MaterialBinding { value PER_PART_INDEXED }\n"
            "  IndexedLineSet { coordIndex [ 0, 1, -1, 1, 2, -1, 2, 7 ] materialIndex [ 2, 0 ] }\n"
            "}\n",
            "Transform {\n"
            "  children [\n"
            "    Shape {\n"
            "      appearance Appearance {\n"
            "        material Material {\n"
            "          diffuseColor 0 0 1\n"
            "        }\n"
            "      }\n"
            "      geometry IndexedLineSet {\n"
            "        coord Coordinate {\n"
            "          point [\n"
            "            0 0 0,\n"
            "            1 0 0,\n"
            "            1 1 0\n"
            "          ]\n"
            "        }\n"
            "        coordIndex [\n"
            "          0, 1, -1,\n"
            "          1, 2, -1\n"
            "        ]\n"
            "        color Color {\n"
            "          color [\n"
            "            0 0 1,\n"
            "            1 0 0\n"
            "          ]\n"
            "        }\n"
            "        colorIndex [\n"
            "          0, 1\n"
            "        ]\n"
            "        colorPerVertex FALSE\n"
            "      }\n"
            "    }\n"
            "  ]\n"
            "}\n",
            "Invalid coordIndex."},
        IndexedSetCase{"DroppedLastLineWithoutItsVertexColors",
                       "#VRML V1.0 ascii\n"
                       "Separator {\n"
                       "  Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n"
                       "  Material { diffuseColor [ 1 0 0, 0 1 0, 0 0 1 ] }\n"
                       "  MaterialBinding { value PER_VERTEX_INDEXED }\n"
                       "  IndexedLineSet { coordIndex [ 0, 1, -1, 1, 2, -1, 3 ] materialIndex [ 0, "
                       "1, -1, 2, 0 ] }\n"
                       "}\n",
                       "Transform {\n"
                       "  children [\n"
                       "    Shape {\n"
                       "      appearance Appearance {\n"
                       "        material Material {\n"
                       "          ambientIntensity 0.2\n"
                       "          diffuseColor     1 0 0\n"
                       "          emissiveColor    0 0 0\n"
                       "          specularColor    0 0 0\n"
                       "          shininess        0.2\n"
                       "          transparency     0\n"
                       "        }\n"
                       "      }\n"
                       "      geometry IndexedLineSet {\n"
                       "        coord Coordinate {\n"
                       "          point [\n"
                       "            0 0 0,\n"
                       "            1 0 0,\n"
                       "            1 1 0\n"
                       "          ]\n"
                       "        }\n"
                       "        coordIndex [\n"
                       "          0, 1, -1,\n"
                       "          1, 2, -1\n"
                       "        ]\n"
                       "        color Color {\n"
                       "          color [\n"
                       "            1 0 0,\n"
                       "            0 1 0,\n"
                       "            0 0 1,\n"
                       "            1 0 0\n"
                       "          ]\n"
                       "        }\n"
                       "        colorIndex [\n"
                       "          0, 1, -1,\n"
                       "          2, 3, -1\n"
                       "        ]\n"
                       "      }\n"
                       "    }\n"
                       "  ]\n"
                       "}\n",
                       "1 found a line with less than two vertices."},
        // A line dropped between others leaves its entries unused: the lines
        // after it keep their own.
        IndexedSetCase{"DroppedMiddleLineSkipsItsColor",
                       "#VRML V1.0 ascii\n"
                       "Separator {\n"
                       "  Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n"
                       "  Material { diffuseColor [ 1 0 0, 0 1 0, 0 0 1 ] }\n"
                       "  MaterialBinding { value PER_FACE_INDEXED }\n"
                       "  IndexedLineSet { coordIndex [ 0, 1, -1, 1, 7, -1, 2, 3 ] materialIndex [ "
                       "0, 1, 2 ] }\n"
                       "}\n",
                       "Transform {\n"
                       "  children [\n"
                       "    Shape {\n"
                       "      appearance Appearance {\n"
                       "        material Material {\n"
                       "          diffuseColor 1 0 0\n"
                       "        }\n"
                       "      }\n"
                       "      geometry IndexedLineSet {\n"
                       "        coord Coordinate {\n"
                       "          point [\n"
                       "            0 0 0,\n"
                       "            1 0 0,\n"
                       "            1 1 0,\n"
                       "            0 1 0\n"
                       "          ]\n"
                       "        }\n"
                       "        coordIndex [\n"
                       "          0, 1, -1,\n"
                       "          2, 3, -1\n"
                       "        ]\n"
                       "        color Color {\n"
                       "          color [\n"
                       "            1 0 0,\n"
                       "            0 0 1\n"
                       "          ]\n"
                       "        }\n"
                       "        colorIndex [\n"
                       "          0, 1\n"
                       "        ]\n"
                       "        colorPerVertex FALSE\n"
                       "      }\n"
                       "    }\n"
                       "  ]\n"
                       "}\n",
                       "Invalid coordIndex."},
        IndexedSetCase{"DroppedMiddleLineSkipsItsVertexColors",
                       "#VRML V1.0 ascii\n"
                       "Separator {\n"
                       "  Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n"
                       "  Material { diffuseColor [ 1 0 0, 0 1 0, 0 0 1 ] }\n"
                       "  MaterialBinding { value PER_VERTEX_INDEXED }\n"
                       "  IndexedLineSet { coordIndex [ 0, 1, -1, 1, 7, -1, 2, 3 ] materialIndex [ "
                       "0, 1, -1, 0, 0, -1, 2, 1 ] }\n"
                       "}\n",
                       "Transform {\n"
                       "  children [\n"
                       "    Shape {\n"
                       "      appearance Appearance {\n"
                       "        material Material {\n"
                       "          ambientIntensity 0.2\n"
                       "          diffuseColor     1 0 0\n"
                       "          emissiveColor    0 0 0\n"
                       "          specularColor    0 0 0\n"
                       "          shininess        0.2\n"
                       "          transparency     0\n"
                       "        }\n"
                       "      }\n"
                       "      geometry IndexedLineSet {\n"
                       "        coord Coordinate {\n"
                       "          point [\n"
                       "            0 0 0,\n"
                       "            1 0 0,\n"
                       "            1 1 0,\n"
                       "            0 1 0\n"
                       "          ]\n"
                       "        }\n"
                       "        coordIndex [\n"
                       "          0, 1, -1,\n"
                       "          2, 3, -1\n"
                       "        ]\n"
                       "        color Color {\n"
                       "          color [\n"
                       "            1 0 0,\n"
                       "            0 1 0,\n"
                       "            0 0 1,\n"
                       "            0 1 0\n"
                       "          ]\n"
                       "        }\n"
                       "        colorIndex [\n"
                       "          0, 1, -1,\n"
                       "          2, 3, -1\n"
                       "        ]\n"
                       "      }\n"
                       "    }\n"
                       "  ]\n"
                       "}\n",
                       "Invalid coordIndex."}),
    kCaseName);

// A materialIndex that ends before a set's drawn faces, lines or vertices
// do: the set is drawn whole, as it would be with the list padded with
// entries for the first material, and one warning says so.
struct ShortMaterialIndexCase {
    // Becomes the last part of the test name through the lambda given at the instantiation.
    const char* name;
    const char* nodes;  // after the header, Coordinate3 and Material
    const char* padded; // the same with the entries the short list lacks
    // Compared exactly: standard error must hold this text once, after "KrWarning: " and followed
    // by a line naming the input file, and nothing else.
    const char* warning;
};

// Same role as the PrintTo above for this parameter type; the overload is chosen by the
// parameter's type.
void PrintTo(const ShortMaterialIndexCase& c, std::ostream* out) {
    *out << c.name;
}

// A fixture of its own, so these cases get their own folder prefix and are named under the
// ShortMaterialIndex suite.
class ShortMaterialIndex : public ::testing::TestWithParam<ShortMaterialIndexCase> {
  protected:
    TempFolder temp_{"quillet_short_index_"};
};

// Rather than spelling out the expected nodes, this test runs the program twice, on the padded
// input and on the short one, and requires both runs to write the same nodes.
TEST_P(ShortMaterialIndex, DrawsEveryPartAsAPaddedListWould) {
    const ShortMaterialIndexCase& c = GetParam();
    // Shared start of both inputs: four corners of a square and four materials. The first
    // material, 1 1 1, is the one every padding entry 0 names. Each case appends a binding and a
    // set, and the closing brace is added at each call.
    const std::string head = "#VRML V1.0 ascii\n"
                             "Separator {\n"
                             "  Coordinate3 { point [ -1 1 0, 1 1 0, 1 -1 0, -1 -1 0 ] }\n"
                             "  Material { diffuseColor [ 1 1 1, 1 1 0, 1 0 0, 0 0 1 ] }\n";
    // The padded input is converted first, and its ASSERTs stop the test if the reference itself
    // fails or warns. A later mismatch can then only come from the short list.
    const e2e::Converted padded = e2e::convertWithSpaceTwo(temp_.path(), head + c.padded + "}\n");
    ASSERT_EQ(padded.status, 0) << padded.err;
    ASSERT_EQ(padded.err, "");
    // Status and nodes use EXPECT, so a wrong status, wrong nodes and a wrong warning are all
    // reported from this one run.
    const e2e::Converted converted = e2e::convertWithSpaceTwo(temp_.path(), head + c.nodes + "}\n");
    EXPECT_EQ(converted.status, 0);
    EXPECT_EQ(converted.nodes, padded.nodes);
    // The whole standard error must equal one warning line and one line naming temp_.path() /
    // "in.wrl". A second warning, or a different path, fails the case.
    EXPECT_EQ(converted.err, std::string("KrWarning: ") + c.warning +
                                 "\nVRML file: " + (temp_.path() / "in.wrl").string() + "\n");
}

// In the first case the face 1, 2, 3, 1 gets the padding 0, 0, 0, 0, so all four of its vertices
// take 1 1 1, while the first face keeps 2, 1, 0, 3. In the second case the second face's vertices
// 0 and 2 keep the entries 2 and 1, and only vertex 3 takes 0. For three faces the single entry 3
// is padded to 3, 0, 0. For lines, the per-vertex list [1, 2, 1] covers only the first line, and
// with the per-face list [2] the second line takes 0. A generic lambda names these cases because
// kCaseName fits the other parameter type only.
INSTANTIATE_TEST_SUITE_P(
    Quillet, ShortMaterialIndex,
    ::testing::Values(
        // The second face has no entry at all; the first has all of its own.
        ShortMaterialIndexCase{
            "PerVertexFaceWithoutEntries",
            "  MaterialBinding { value PER_VERTEX_INDEXED }\n"
            "  IndexedFaceSet { coordIndex [ 1, 0, 3, 1, -1, 1, 2, 3, 1, -1 ]\n"
            "                   materialIndex [ 2, 1, 0, 3 ] }\n",
            "  MaterialBinding { value PER_VERTEX_INDEXED }\n"
            "  IndexedFaceSet { coordIndex [ 1, 0, 3, 1, -1, 1, 2, 3, 1, -1 ]\n"
            "                   materialIndex [ 2, 1, 0, 3, -1, 0, 0, 0, 0 ] }\n",
            "VpFaceTable::setMaterialsPerVertexIndexedInFace: run out of materialIndex; a vertex "
            "without its entry takes the first material."},
        // The list ends inside a face: its first vertices keep their entries.
        ShortMaterialIndexCase{
            "PerVertexListEndsInsideAFace",
            "  MaterialBinding { value PER_VERTEX_INDEXED }\n"
            "  IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 0, 2, 3, -1 ]\n"
            "                   materialIndex [ 3, 2, 1, -1, 2, 1 ] }\n",
            "  MaterialBinding { value PER_VERTEX_INDEXED }\n"
            "  IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 0, 2, 3, -1 ]\n"
            "                   materialIndex [ 3, 2, 1, -1, 2, 1, 0 ] }\n",
            "VpFaceTable::setMaterialsPerVertexIndexedInFace: run out of materialIndex; a vertex "
            "without its entry takes the first material."},
        ShortMaterialIndexCase{
            "PerFaceTwoFacesWithoutEntries",
            "  MaterialBinding { value PER_FACE_INDEXED }\n"
            "  IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 0, 2, 3, -1, 3, 1, 2, -1 ]\n"
            "                   materialIndex [ 3 ] }\n",
            "  MaterialBinding { value PER_FACE_INDEXED }\n"
            "  IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 0, 2, 3, -1, 3, 1, 2, -1 ]\n"
            "                   materialIndex [ 3, 0, 0 ] }\n",
            "VpFaceTable::setMaterialsPerFaceIndexed: not enough color info for all faces; a "
            "face without its entry takes the first material."},
        ShortMaterialIndexCase{
            "PerVertexLineWithoutEntries",
            "  MaterialBinding { value PER_VERTEX_INDEXED }\n"
            "  IndexedLineSet { coordIndex [ 0, 1, 2, -1, 2, 3, 0, -1 ]\n"
            "                   materialIndex [ 1, 2, 1 ] }\n",
            "  MaterialBinding { value PER_VERTEX_INDEXED }\n"
            "  IndexedLineSet { coordIndex [ 0, 1, 2, -1, 2, 3, 0, -1 ]\n"
            "                   materialIndex [ 1, 2, 1, -1, 0, 0, 0 ] }\n",
            "VpLineTable::setMaterialsPerVertexIndexedInLine: run out of materialIndex; a vertex "
            "without its entry takes the first material."},
        ShortMaterialIndexCase{
            "PerFaceLineWithoutEntry",
            "  MaterialBinding { value PER_FACE_INDEXED }\n"
            "  IndexedLineSet { coordIndex [ 0, 1, 2, -1, 2, 3, 0, -1 ] materialIndex [ 2 ] }\n",
            "  MaterialBinding { value PER_FACE_INDEXED }\n"
            "  IndexedLineSet { coordIndex [ 0, 1, 2, -1, 2, 3, 0, -1 ] materialIndex [ 2, 0 ] "
            "}\n",
            "VpLineTable::setMaterialsPerFaceIndexed: not enough color info for all lines; a "
            "line without its entry takes the first material."}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
