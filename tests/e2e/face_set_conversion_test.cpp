// VRML 1.0 face sets converted by the quillet program: a file in, the exact
// VRML 2.0 text of its nodes, the warnings and the exit status out.

#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "program_run.h"

namespace fs = std::filesystem;

namespace {

// One case: a VRML 1.0 file and what its conversion with -space 2 must give.
struct FaceSetCase {
    const char* name;
    // The whole input file, header line included.
    const char* input;
    // Compared whole with the converted nodes, so every space and line break counts; the expected
    // text starts at the Transform and indents two spaces per level.
    const char* nodes;
    // Searched for as a substring of standard error, so only part of the message need match; left
    // null, standard error must be empty.
    const char* warning = nullptr; // a text standard error must hold, if any
};

// Prints only the case name, so a failing parameter is not shown as its long input and output
// texts.
void PrintTo(const FaceSetCase& c, std::ostream* out) {
    *out << c.name;
}

// The name generator passed at the end uses each case's name as the test's suffix, so names must
// be unique and hold only letters, digits and underscores.
class FaceSetConversion : public ::testing::TestWithParam<FaceSetCase> {
  protected:
    void SetUp() override {
        // The process id and case name keep concurrent runs and separate cases apart; remove_all
        // clears a folder an earlier run with the same id left behind.
        folder_ = fs::temp_directory_path() /
                  ("quillet_face_set_" + std::to_string(getpid()) + "_" + GetParam().name);
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_;
};

TEST_P(FaceSetConversion, WritesTheFacesTheInputHolds) {
    const FaceSetCase& c = GetParam();
    const e2e::Converted converted = e2e::convertWithSpaceTwo(folder_, c.input);
    // ASSERT stops here so the nodes of a failed run are never compared; standard error is printed
    // to explain the failure.
    ASSERT_EQ(converted.status, 0) << converted.err;
    EXPECT_EQ(converted.nodes, c.nodes) << converted.err;
    // A case without a warning must convert silently, so any new message fails it.
    if (c.warning != nullptr)
        EXPECT_NE(converted.err.find(c.warning), std::string::npos) << converted.err;
    else
        EXPECT_EQ(converted.err, "");
}

// In the first case points 3, 1, 2 become 0, 1, 2 and the unused 0 0 0 and 5 5 5 vanish. In the
// second, index 7 lies past the four points, so only the face 0, 7, 2 is dropped, and the last
// face, lacking its -1, gets one. In the third, face 0 1 2 takes red, green, blue and face 0 2 3
// red, blue, white, giving six colours indexed 0 to 5, while PER_FACE normals give normalIndex 0,
// 1.
INSTANTIATE_TEST_SUITE_P(
    Quillet, FaceSetConversion,
    ::testing::Values(
        // Only the points the faces use are written, in the order of first use.
        FaceSetCase{"OnlyUsedPointsInFirstUseOrder",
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
        FaceSetCase{"InvalidIndexDropsItsFace",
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
        FaceSetCase{"PerVertexColorsAndPerFaceNormals",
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
    [](const ::testing::TestParamInfo<FaceSetCase>& info) { return info.param.name; });

} // namespace
