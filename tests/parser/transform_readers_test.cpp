/*
 * Reads VRML 1.0 transform nodes ahead of shapes and checks where the resulting objects end up.
 * Each object's local and world transforms, applied to a chosen point, must land near the expected
 * point. TransformPlacement reads one Cube per case. When no report is expected, it also writes
 * the object's centre back with its own value and checks the placement again. ScaleComposition
 * checks the scale that every top object carries. Separately, krPFjudgeScale is called directly on
 * vectors with zero components.
 */
#include "readers/transform_readers.h"

#include <string>
#include <vector>

#include "scene/transform.h"
#include "world_reader_fixture.h"

namespace {

using world_test::kVrml1;
using world_test::kVrml2;
using world_test::NearPoint;
using world_test::WorldReaderTest;

struct PlacementCase {
    const char* name;
    std::string transforms; // VRML 1.0 nodes read before a Cube
    KrVec3 point;           // a point of the Cube's own space...
    KrVec3 placed;          // ...and where the Cube's local transform puts it
    std::string report;     // a text the run must report, or empty for none
};

void PrintTo(const PlacementCase& c, std::ostream* out) {
    *out << c.name;
}

class TransformPlacement : public WorldReaderTest,
                           public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(TransformPlacement, TransformsPlaceTheNextObject) {
    const PlacementCase& c = GetParam();
    ASSERT_EQ(read(std::string(kVrml1) + c.transforms + "\nCube { }\n"), 0) << capture.text();
    std::vector<KrObj*> objects = tops();
    // The transform nodes make no objects of their own; the Cube is the only top object.
    ASSERT_EQ(types(objects), std::vector<int>{krGECube});
    KrObj* cube = objects[0];
    EXPECT_THAT(apply(cube->placement.get().localTransform, c.point),
                NearPoint(c.placed.x, c.placed.y, c.placed.z));
    // At the top level the world transform is the local one.
    EXPECT_THAT(apply(cube->placement.get().worldTransform, c.point),
                NearPoint(c.placed.x, c.placed.y, c.placed.z));
    // A case that expects a report ends once the report is found, skipping the empty-capture check
    // and the centre round trip.
    if (!c.report.empty()) {
        EXPECT_NE(capture.text().find(c.report), std::string::npos) << capture.text();
        return;
    }
    EXPECT_EQ(capture.text(), "");
    // The fields the writer writes place the Cube the same way.
    krGFsetKrObjCenter(cube, krGFgetKrObjCenter(cube));
    EXPECT_THAT(apply(cube->placement.get().localTransform, c.point),
                NearPoint(c.placed.x, c.placed.y, c.placed.z));
}

// A node read later acts on the point first. For example, in TranslationThenRotationRotatesFirst,
// (1,0,0) turns a quarter turn to (0,1,0) and then moves to (1,1,0). In ScaleRotationScale,
// (0,1,0) becomes (0,3,0), then turns 45° to (-2.1213,2.1213,0), then doubles in x to
// (-4.2426,2.1213,0). Matrix rows are the images of the axes, so the row 0 1 0 0 sends (1,0,0) to
// (0,1,0). In UseOfATransformAppliesItAgain, two quarter turns and two unit moves bring (1,0,0)
// back to itself.
INSTANTIATE_TEST_SUITE_P(
    TransformReaders, TransformPlacement,
    ::testing::Values(
        PlacementCase{"TranslationThenRotationRotatesFirst",
                      "Translation { translation 1 0 0 } Rotation { rotation 0 0 1 1.5708 }",
                      {1, 0, 0},
                      {1, 1, 0},
                      ""},
        PlacementCase{"RotationAxisIsNormalised",
                      "Rotation { rotation 0 0 5 1.5708 }",
                      {1, 0, 0},
                      {0, 1, 0},
                      ""},
        PlacementCase{"ZeroRotationAxisLeavesTransformAlone",
                      "Rotation { rotation 0 0 0 1 }",
                      {1, 2, 3},
                      {1, 2, 3},
                      ""},
        PlacementCase{"TranslationsAddUp",
                      "Translation { translation 1 0 0 } Translation { translation 0 2 0 }",
                      {0, 0, 0},
                      {1, 2, 0},
                      ""},
        PlacementCase{"MatrixLastRowTranslates",
                      "MatrixTransform { matrix 1 0 0 0  0 1 0 0  0 0 1 0  1 2 3 1 }",
                      {0, 0, 0},
                      {1, 2, 3},
                      ""},
        PlacementCase{"MatrixRowsAreRowVectors",
                      "MatrixTransform { matrix 0 1 0 0  -1 0 0 0  0 0 1 0  0 0 0 1 }",
                      {1, 0, 0},
                      {0, 1, 0},
                      ""},
        PlacementCase{"MatrixFourthColumnIsDroppedWithWarning",
                      "MatrixTransform { matrix 1 0 0 0.5  0 1 0 0  0 0 1 0  0 0 0 1 }",
                      {1, 1, 1},
                      {1, 1, 1},
                      "Invalid matrix values."},
        PlacementCase{"ShearIsTakenApart",
                      "MatrixTransform { matrix 1 0 0 0  1 1 0 0  0 0 1 0  0 0 0 1 }",
                      {0, 1, 0},
                      {1, 1, 0},
                      ""},
        PlacementCase{"FlatMatrixIsReportedAndTheRunGoesOn",
                      "MatrixTransform { matrix 1 0 0 0  0 0 0 0  0 0 1 0  0 0 0 1 }",
                      {1, 1, 1},
                      {1, 0, 1},
                      "setKrObjTransRotateScale: Invalid RT ?"},
        PlacementCase{"ScaleThenRotationTurnsFirst",
                      "Scale { scaleFactor 2 1 1 } Rotation { rotation 0 0 1 1.5707963267948966 }",
                      {1, 1, 0},
                      {-2, 1, 0},
                      ""},
        PlacementCase{"ScaleRotationScale",
                      "Scale { scaleFactor 2 1 1 } Rotation { rotation 0 0 1 0.785398163397448 } "
                      "Scale { scaleFactor 1 3 1 }",
                      {0, 1, 0},
                      {-4.242640687119285, 2.1213203435596424, 0},
                      ""},
        PlacementCase{"ScaleScalesLikeTheOthers",
                      "Scale { scaleFactor 2 3 4 }",
                      {1, 1, 1},
                      {2, 3, 4},
                      ""},
        PlacementCase{"TranslationAfterAScaleMovesScaled",
                      "Scale { scaleFactor 2 2 2 } Translation { translation 3 0 0 }",
                      {0, 0, 0},
                      {6, 0, 0},
                      ""},
        PlacementCase{"UseOfATransformAppliesItAgain",
                      "DEF T Translation { translation 1 0 0 } USE T DEF R Rotation { "
                      "rotation 0 0 1 1.5708 } USE R",
                      {1, 0, 0},
                      {1, 0, 0},
                      ""}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) { return info.param.name; });

struct ScaleCase {
    const char* name;
    std::string nodes;          // VRML 1.0 nodes at the top level
    std::vector<KrVec3> scales; // the scale field of each top object
};

void PrintTo(const ScaleCase& c, std::ostream* out) {
    *out << c.name;
}

class ScaleComposition : public WorldReaderTest, public ::testing::WithParamInterface<ScaleCase> {};

// Only scale is involved here, so both the scale field and the image of (1,1,1) under the local
// transform must equal the expected factors.
TEST_P(ScaleComposition, EveryObjectAfterItIsScaledThroughItsTransforms) {
    const ScaleCase& c = GetParam();
    ASSERT_EQ(read(std::string(kVrml1) + c.nodes + "\n"), 0) << capture.text();
    std::vector<KrObj*> objects = tops();
    ASSERT_EQ(objects.size(), c.scales.size());
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Labels any failure with the index of the object it concerns.
        SCOPED_TRACE(i);
        const KrVec3& expected = c.scales[i];
        KrVec3 scale{objects[i]->placement.get().scale[0], objects[i]->placement.get().scale[1],
                     objects[i]->placement.get().scale[2]};
        EXPECT_THAT(scale, NearPoint(expected.x, expected.y, expected.z));
        EXPECT_THAT(apply(objects[i]->placement.get().localTransform, {1, 1, 1}),
                    NearPoint(expected.x, expected.y, expected.z));
    }
}

// In UseScalesAgain the Sphere sees S twice, 2 × 2 = 4, while the Cube before the USE sees it
// once. GroupAndWhatFollowsIt shows that the Separator does not stop the outer Scale from reaching
// the Sphere. In TransformScaleStaysInForceToo the second Transform's 3 multiplies with the
// first's 2 to give 6. A zero factor comes out as 0.000001.
INSTANTIATE_TEST_SUITE_P(
    TransformReaders, ScaleComposition,
    ::testing::Values(
        ScaleCase{"EveryObjectAfterIt",
                  "Scale { scaleFactor 2 2 2 } Cube { } Sphere { }",
                  {{2, 2, 2}, {2, 2, 2}}},
        ScaleCase{"ZeroBecomesTheSmallestScale",
                  "Scale { scaleFactor 0 1 1 } Cube { }",
                  {{0.000001, 1, 1}}},
        ScaleCase{"ScalesMultiply",
                  "Scale { scaleFactor 2 2 2 } Scale { scaleFactor 3 3 3 } Cube { } Sphere { }",
                  {{6, 6, 6}, {6, 6, 6}}},
        ScaleCase{"UseScalesAgain",
                  "DEF S Scale { scaleFactor 2 2 2 } Cube { } USE S Sphere { }",
                  {{2, 2, 2}, {4, 4, 4}}},
        ScaleCase{"GroupAndWhatFollowsIt",
                  "Scale { scaleFactor 2 2 2 } Separator { Cube { } } Sphere { }",
                  {{2, 2, 2}, {2, 2, 2}}},
        ScaleCase{"TransformScaleStaysInForceToo",
                  "Transform { scaleFactor 2 2 2 } Cube { } Transform { scaleFactor 3 3 3 } "
                  "Sphere { }",
                  {{2, 2, 2}, {6, 6, 6}}}),
    [](const ::testing::TestParamInfo<ScaleCase>& info) { return info.param.name; });

// MatrixTransform is accepted in VRML 1.0, but read from a 2.0 file the read does not return 0.
TEST_F(WorldReaderTest, MatrixTransformIsRefusedInVrml2) {
    EXPECT_NE(read(std::string(kVrml2) + "MatrixTransform { }\n"), 0);
}

struct JudgeCase {
    KrSFVec3f scale;
    KrSFVec3f judged;
    int changed;
};

// Only components equal to zero become 0.000001, and the return is 1 when any did. -0.0 compares
// equal to zero and is raised, while 1e-9 and -2 are kept.
TEST(JudgeScale, OnlyExactZerosBecomeTheSmallestScale) {
    const JudgeCase cases[] = {
        {{0, 0, 0}, {0.000001, 0.000001, 0.000001}, 1},
        {{1, 2, 3}, {1, 2, 3}, 0},
        {{0, 1, 1}, {0.000001, 1, 1}, 1},
        {{-0.0, 1e-9, -2}, {0.000001, 1e-9, -2}, 1},
    };
    for (const JudgeCase& c : cases) {
        KrSFVec3f scale = c.scale;
        EXPECT_EQ(krPFjudgeScale(&scale), c.changed);
        EXPECT_EQ(scale.x, c.judged.x);
        EXPECT_EQ(scale.y, c.judged.y);
        EXPECT_EQ(scale.z, c.judged.z);
    }
}

} // namespace
