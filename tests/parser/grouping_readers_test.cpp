/*
 * Checks that the grouping readers turn VRML 1.0 and 2.0 grouping nodes into objects with the
 * right placement, children and extensions. Most tests read a text through the WorldReaderTest
 * fixture, then walk the top objects and their children. They compare transforms applied to
 * points, node types, and extension data fetched with krGetObjExtension, and expect the captured
 * diagnostics to be empty where the text is valid. Parameterised suites label each case through
 * PrintTo and a name generator. Some tests swap node readers with krPFreplaceNodeReader, so that a
 * Shape traverses without making an object or a Cone fails, and SeparatorCulling calls the
 * separator's set slot directly on a lone record.
 */
#include "readers/grouping_readers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/memory.h"
#include "node_list.h"
#include "readers/transform_readers.h"
#include "scene/extension.h"
#include "scene/transform.h"
#include "traversal.h"
#include "world_reader_fixture.h"

namespace {

using world_test::kVrml1;
using world_test::kVrml2;
using world_test::NearPoint;
using world_test::WorldReaderTest;

using GroupingTest = WorldReaderTest;

// -100 marks a missing extension. It differs from every stored choice, including -1 for none
// chosen.
int32_t whichChild(KrObj* object) {
    const auto* chosen = static_cast<const int32_t*>(krGetObjExtension(object, krSwitchWhichChild));
    return chosen != nullptr ? *chosen : -100;
}

// Copies the list so that lists compare with ==. A count of 0 gives an empty vector.
std::vector<double> values(const KrMFFloat& list) {
    return std::vector<double>(list.array, list.array + list.count);
}

// Reads the decomposed translation field, not the one held in the local transform matrix.
KrVec3 translationOf(const KrObj* object) {
    return KrVec3{object->placement.get().translation[0], object->placement.get().translation[1],
                  object->placement.get().translation[2]};
}

// --- VRML 1.0 -------------------------------------------------------------------------

// Where each Cube ends up, in the order the Cubes are met in the file.
struct CubePlacementCase {
    const char* name;
    std::string text;
    std::vector<KrVec3> local; // each Cube's local transform applied to the origin
    std::vector<KrVec3> world; // and its world transform
};

void PrintTo(const CubePlacementCase& c, std::ostream* out) {
    *out << c.name;
}

class CubePlacement : public GroupingTest, public ::testing::WithParamInterface<CubePlacementCase> {
  protected:
    // Depth-first with the parent first, so cubes are collected in the order they appear in the
    // file.
    void collectCubes(KrObj* object, std::vector<KrObj*>& cubes) {
        if (object->head.vrmlType == krGECube)
            cubes.push_back(object);
        for (KrObj* child : children(object))
            collectCubes(child, cubes);
    }
};

TEST_P(CubePlacement, EveryTransformIsAppliedOnce) {
    const CubePlacementCase& c = GetParam();
    // The VRML 1.0 header is put before each case's text.
    ASSERT_EQ(read(std::string(kVrml1) + c.text), 0) << capture.text();
    std::vector<KrObj*> cubes;
    for (KrObj* top : tops())
        collectCubes(top, cubes);
    // Each expected point belongs to one Cube, so a different count means an object was added or
    // lost.
    ASSERT_EQ(cubes.size(), c.local.size());
    for (std::size_t i = 0; i < cubes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_THAT(apply(cubes[i]->placement.get().localTransform, {0, 0, 0}),
                    NearPoint(c.local[i].x, c.local[i].y, c.local[i].z));
        EXPECT_THAT(apply(cubes[i]->placement.get().worldTransform, {0, 0, 0}),
                    NearPoint(c.world[i].x, c.world[i].y, c.world[i].z));
        // What the writer composes: the local transforms up the object tree.
        EXPECT_THAT(apply(krGFgetWorldRT(cubes[i]), {0, 0, 0}),
                    NearPoint(c.world[i].x, c.world[i].y, c.world[i].z));
    }
    // A valid text must leave no diagnostic.
    EXPECT_EQ(capture.text(), "");
}

// In GroupChildrenAreRelativeToTheGroup, the Group's object takes the level's (0,2,0), and its
// inner Translation gives the Cube a local (1,0,0) and a world (1,2,0). The Translation carries on
// past the Group, so the second Cube's local placement is (1,2,0). In NestedGroupsComposeOnce, the
// same carrying-on gives (1,1,0) to both Cubes that follow the inner Group.
INSTANTIATE_TEST_SUITE_P(
    GroupingReaders, CubePlacement,
    ::testing::Values(
        CubePlacementCase{"GroupTakesTheTransformBeforeIt",
                          "Translation { translation 1 0 0 } Group { Cube { } }",
                          {{0, 0, 0}},
                          {{1, 0, 0}}},
        CubePlacementCase{"TransformInsideGroupCarriesOn",
                          "Group { Translation { translation 1 0 0 } } Cube { }",
                          {{1, 0, 0}},
                          {{1, 0, 0}}},
        CubePlacementCase{"GroupChildrenAreRelativeToTheGroup",
                          "Translation { translation 0 2 0 }\n"
                          "Group { Translation { translation 1 0 0 } Cube { } }\n"
                          "Cube { }",
                          {{1, 0, 0}, {1, 2, 0}},
                          {{1, 2, 0}, {1, 2, 0}}},
        CubePlacementCase{"NestedGroupsComposeOnce",
                          "Group { Translation { translation 1 0 0 }\n"
                          "  Group { Translation { translation 0 1 0 } Cube { } } Cube { } }\n"
                          "Cube { }",
                          {{0, 1, 0}, {1, 1, 0}, {1, 1, 0}},
                          {{1, 1, 0}, {1, 1, 0}, {1, 1, 0}}},
        CubePlacementCase{"SeparatorKeepsItsTransformsInside",
                          "Separator { Translation { translation 1 0 0 } Cube { } } Cube { }",
                          {{1, 0, 0}, {0, 0, 0}},
                          {{1, 0, 0}, {0, 0, 0}}},
        CubePlacementCase{"SeparatorChildrenAreRelativeToTheSeparator",
                          "Translation { translation 0 0 5 }\n"
                          "Separator { Translation { translation 1 0 0 } Cube { } }",
                          {{1, 0, 0}},
                          {{1, 0, 5}}},
        CubePlacementCase{"TransformSeparatorKeepsItsTransformsInside",
                          "Translation { translation 0 0 5 }\n"
                          "TransformSeparator { Translation { translation 1 0 0 } Cube { } }\n"
                          "Cube { }",
                          {{1, 0, 0}, {0, 0, 5}},
                          {{1, 0, 5}, {0, 0, 5}}},
        CubePlacementCase{"Vrml1TransformComposesIntoTheLevel",
                          "Transform { translation 1 2 3 } Cube { }",
                          {{1, 2, 3}},
                          {{1, 2, 3}}},
        CubePlacementCase{"Vrml1TransformInsideGroupCarriesOn",
                          "Group { Transform { translation 1 0 0 } } Cube { }",
                          {{1, 0, 0}},
                          {{1, 0, 0}}},
        CubePlacementCase{"OnlyTheSwitchChoiceShownCarriesOn",
                          "Switch { whichChild 0 Translation { translation 1 0 0 } Cube { } }\n"
                          "Cube { }",
                          {{0, 0, 0}, {1, 0, 0}},
                          {{0, 0, 0}, {1, 0, 0}}},
        CubePlacementCase{"SwitchChoiceShownComposesOnceAfterIt",
                          "Translation { translation 0 0 5 }\n"
                          "Switch { whichChild 0\n"
                          "  Group { Translation { translation 1 0 0 } Cube { } } }\n"
                          "Cube { }",
                          {{1, 0, 0}, {1, 0, 5}},
                          {{1, 0, 5}, {1, 0, 5}}},
        CubePlacementCase{"LodLevelsStartAlikeAndKeepTheirTransformsInside",
                          "LOD { Translation { translation 1 0 0 } Cube { } } Cube { }",
                          {{0, 0, 0}, {0, 0, 0}},
                          {{0, 0, 0}, {0, 0, 0}}}),
    [](const ::testing::TestParamInfo<CubePlacementCase>& info) { return info.param.name; });

// A VRML 1.0 Transform must place what follows exactly as the product of its
// steps (T C R SO S SO^-1 C^-1) does, bit for bit: the writer prints what is
// taken apart from it.
struct TransformStepsCase {
    const char* name;
    KrSFVec3f translation;
    KrSFRotation rotation;
    KrSFVec3f scaleFactor;
    KrSFRotation scaleOrientation;
    KrSFVec3f center;
};

void PrintTo(const TransformStepsCase& c, std::ostream* out) {
    *out << c.name;
}

// %.17g prints enough digits for any double to read back to the same value, and -0.0 prints as -0.
// Each number gets a leading space.
std::string exactText(std::initializer_list<double> values) {
    std::string text;
    for (double value : values) {
        char number[40];
        std::snprintf(number, sizeof number, " %.17g", value);
        text += number;
    }
    return text;
}

KrRotateTrans productOfSteps(const TransformStepsCase& c) {
    // The expected matrix uses the scale as adjusted by krPFjudgeScale, not the raw scaleFactor.
    KrSFVec3f scale = c.scaleFactor;
    krPFjudgeScale(&scale);
    KrRotateTrans translation, center, rotation, orientation, scaling, orientationBack, centerBack;
    krPFsetKrRTForTranslation(&c.translation, &translation);
    krPFsetKrRTForTranslation(&c.center, &center);
    krPFsetKrRTForRotation(&c.rotation, &rotation);
    krPFsetKrRTForRotation(&c.scaleOrientation, &orientation);
    krPFsetKrRTMatForScale(&scale, &scaling);
    // The last two steps are the inverses of the scale orientation and the center.
    krRTInverse(orientation, orientationBack);
    krRTInverse(center, centerBack);
    KrRotateTrans product;
    krRTIdentity(product);
    // Each step is multiplied into the product in the listed order. Floating-point products are
    // not associative, so bit equality depends on this exact order.
    for (const KrRotateTrans* step :
         {&translation, &center, &rotation, &orientation, &scaling, &orientationBack, &centerBack})
        krRTMult2(*step, product);
    // ... composed into the level, whose transform starts as the identity.
    KrRotateTrans level;
    krRTIdentity(level);
    krRTMult2(product, level);
    return level;
}

class TransformSteps : public GroupingTest,
                       public ::testing::WithParamInterface<TransformStepsCase> {};

TEST_P(TransformSteps, CubeIsPlacedByTheExactProductOfTheSteps) {
    const TransformStepsCase& c = GetParam();
    const KrSFVec3f& t = c.translation;
    const KrSFRotation& r = c.rotation;
    const KrSFVec3f& s = c.scaleFactor;
    const KrSFRotation& o = c.scaleOrientation;
    const KrSFVec3f& z = c.center;
    // The Separator keeps the Transform from placing anything outside it, and the Cube is its only
    // child.
    const std::string text = std::string(kVrml1) + "Separator { Transform {" +
                             " translation" + exactText({t.x, t.y, t.z}) +
                             " rotation" + exactText({r.x, r.y, r.z, r.angle}) +
                             " scaleFactor" + exactText({s.x, s.y, s.z}) +
                             " scaleOrientation" + exactText({o.x, o.y, o.z, o.angle}) +
                             " center" + exactText({z.x, z.y, z.z}) + " } Cube { } }\n";
    ASSERT_EQ(read(text), 0) << capture.text();
    std::vector<KrObj*> objects = tops();
    ASSERT_EQ(objects.size(), 1u);
    std::vector<KrObj*> inside = children(objects[0]);
    ASSERT_EQ(inside.size(), 1u);
    const KrRotateTrans expected = productOfSteps(c);
    const KrRotateTrans& local = inside[0]->placement.get().localTransform;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(std::memcmp(&local.m[i][j], &expected.m[i][j], sizeof(double)), 0)
                << i << "," << j << ": " << local.m[i][j] << " for " << expected.m[i][j];
    EXPECT_EQ(std::memcmp(&local.t, &expected.t, sizeof local.t), 0)
        << local.t.x << " " << local.t.y << " " << local.t.z;
}

// An angle of 0 about z, so the scale orientation turns nothing.
constexpr KrSFRotation kNoTurn{0, 0, 1, 0};

// AxisNotOfUnitLength uses the axis (3,4,0), of length 5. HugeValues brings the arithmetic close
// to the double range at both ends.
INSTANTIATE_TEST_SUITE_P(
    GroupingReaders, TransformSteps,
    ::testing::Values(
        TransformStepsCase{"TurnedAndScaled", {113.312, 3.455, 255.807}, {0, 1, 0, 1.2864},
                           {1.741, 1.762, 0.948}, kNoTurn, {0, 0, 0}},
        TransformStepsCase{"AxisNotOfUnitLength", {-1, 0.5, 2}, {3, 4, 0, 2}, {1, 2, 3},
                           kNoTurn, {0, 0, 0}},
        TransformStepsCase{"NegativeZerosEverywhere", {-0.0, 0, -0.0}, {-0.0, 1, -0.0, 0.5},
                           {1, -0.0, 2}, kNoTurn, {-0.0, -0.0, -0.0}},
        TransformStepsCase{"ZeroAxisTurnsNothing", {1, 2, 3}, {0, 0, 0, 1}, {-2, 1, 1}, kNoTurn,
                           {0, 0, 0}},
        TransformStepsCase{"ScaleOrientationWithoutAngleAboutX", {1, 2, 3}, {1, 0, 0, 0.25},
                           {1, 2, 3}, {1, 0, 0, 0}, {0, 0, 0}},
        TransformStepsCase{"ScaleOrientationThatTurns", {1, 2, 3}, {0, 0, 1, 1}, {1, 2, 3},
                           {0, 1, 0, 0.5}, {0, 0, 0}},
        TransformStepsCase{"CenterOffTheOrigin", {1, 2, 3}, {0, 0, 1, 1}, {1, 2, 3}, kNoTurn,
                           {0.5, -1, 2}},
        TransformStepsCase{"HugeValues", {1e308, -1e308, 1e-308}, {1, 1, 1, 3}, {1e300, 1e-300, 7},
                           kNoTurn, {0, 0, 0}}),
    [](const ::testing::TestParamInfo<TransformStepsCase>& info) { return info.param.name; });

TEST_F(GroupingTest, GroupObjectHoldsTheLevelsTransformAndItsChildrenInOrder) {
    ASSERT_EQ(read(std::string(kVrml1) +
                   "Translation { translation 1 0 0 } DEF G Group { Cube { } Sphere { } }\n"),
              0)
        << capture.text();
    std::vector<KrObj*> objects = tops();
    ASSERT_EQ(types(objects), std::vector<int>{krGEGroup});
    KrObj* group = objects[0];
    EXPECT_EQ(group->head.vrmlVersion, krGEversionVRML10);
    // The DEF name is kept in the object's comment slot 1.
    EXPECT_STREQ(group->head.comment[1], "G");
    // The Translation before the Group ends up in the Group object's own placement.
    EXPECT_THAT(translationOf(group), NearPoint(1, 0, 0));
    EXPECT_EQ(types(children(group)), (std::vector<int>{krGECube, krGESphere}));
    // Children are linked back to the group object.
    EXPECT_EQ(children(group)[0]->parent, group);
}

TEST_F(GroupingTest, PropertiesInsideTransformSeparatorStayInForce) {
    ASSERT_EQ(read(std::string(kVrml1) + "TransformSeparator { Material { } }\n"
                                         "Cube { }\n"
                                         "Separator { Material { } }\n"
                                         "Sphere { }\n"),
              0)
        << capture.text();
    std::vector<KrObj*> objects = tops();
    ASSERT_EQ(types(objects),
              (std::vector<int>{krGETransformSeparator, krGECube, krGESeparator, krGESphere}));
    EXPECT_EQ(world_test::seenState()[objects[1]].materialLine, 2u);
    EXPECT_EQ(world_test::seenState()[objects[3]].materialLine, 2u);
}

// chosen is the whichChild extension value expected: the index given, or -1 for none or for an
// LOD.
struct ChoiceCase {
    const char* name;
    std::string text;
    int type;
    int32_t chosen;
};

void PrintTo(const ChoiceCase& c, std::ostream* out) {
    *out << c.name;
}

class Choice : public GroupingTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(Choice, EveryChildBecomesAnObjectAndTheChoiceIsKept) {
    ASSERT_EQ(read(GetParam().text), 0) << capture.text();
    std::vector<KrObj*> objects = tops();
    ASSERT_EQ(types(objects), std::vector<int>{GetParam().type});
    EXPECT_EQ(types(children(objects[0])), (std::vector<int>{krGECube, krGESphere}));
    // LODs store -1 because their level is chosen later by distance, not in the text.
    EXPECT_EQ(whichChild(objects[0]), GetParam().chosen);
    EXPECT_EQ(capture.text(), "");
}

INSTANTIATE_TEST_SUITE_P(
    GroupingReaders, Choice,
    ::testing::Values(
        ChoiceCase{"Vrml1Chosen",
                   std::string(kVrml1) + "Switch { whichChild 1 Cube { } Sphere { } }", krGESwitch,
                   1},
        ChoiceCase{"Vrml1NoneChosen", std::string(kVrml1) + "Switch { Cube { } Sphere { } }",
                   krGESwitch, -1},
        ChoiceCase{"Vrml2Chosen",
                   std::string(kVrml2) + "Switch { whichChoice 0 choice [ Cube { } Sphere { } ] }",
                   krGESwitch, 0},
        ChoiceCase{"Vrml1LODChoosesByDistance",
                   std::string(kVrml1) + "LOD { range [ 10, 20 ] Cube { } Sphere { } }", krGELOD,
                   -1},
        ChoiceCase{"Vrml2LODChoosesByDistance",
                   std::string(kVrml2) + "LOD { range [ 10 ] level [ Cube { } Sphere { } ] }",
                   krGELOD, -1}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return info.param.name; });

TEST_F(GroupingTest, LODKeepsItsRangesAndJoinsTheWorldsLODList) {
    ASSERT_EQ(read(std::string(kVrml1) +
                   "LOD { range [ 10, 20 ] center 1 2 3 Cube { } Sphere { } Cone { } }\n"
                   "LOD { Cube { } }\n"),
              0)
        << capture.text();
    std::vector<KrObj*> objects = tops();
    ASSERT_EQ(types(objects), (std::vector<int>{krGELOD, krGELOD}));
    EXPECT_EQ(types(children(objects[0])), (std::vector<int>{krGECube, krGESphere, krGECone}));
    const auto* lod = static_cast<const KrLOD*>(krGetObjExtension(objects[0], krLODNode));
    ASSERT_NE(lod, nullptr);
    // Ranges are kept in the order given.
    EXPECT_EQ(values(lod->range), (std::vector<double>{10, 20}));
    EXPECT_THAT(lod->center, NearPoint(1, 2, 3));
    const auto* empty = static_cast<const KrLOD*>(krGetObjExtension(objects[1], krLODNode));
    ASSERT_NE(empty, nullptr);
    // An LOD without range keeps an empty list with a null array.
    EXPECT_EQ(empty->range.count, 0);
    EXPECT_EQ(empty->range.array, nullptr);
    // Both LODs join the world's list in the order they are read.
    ASSERT_EQ(world->lodObjects.count, 2);
    EXPECT_EQ(world->lodObjects.obj[0], objects[0]);
    EXPECT_EQ(world->lodObjects.obj[1], objects[1]);
}

TEST_F(GroupingTest, DeletedLODLeavesTheWorldsLODList) {
    ASSERT_EQ(read(std::string(kVrml1) + "LOD { Cube { } }\n"), 0) << capture.text();
    ASSERT_EQ(world->lodObjects.count, 1);
    // Deleting the object must also take it out of the world's list.
    krDeleteKrObj(tops()[0]);
    EXPECT_EQ(world->lodObjects.count, 0);
}

// The set slot on its own: the reading of a file keeps no record to look at.
class SeparatorCulling : public ::testing::Test {
  protected:
    // A bare record holds new separator data; no reading takes place.
    void SetUp() override { record.nodeData = krPFnewSeparator(); }
    void TearDown() override { krPFdelSeparator(record.nodeData); }

    int set(const char* keyword) {
        // The keyword is copied so that a mutable char* can be passed as the value.
        std::string word = keyword;
        // A one-entry field list naming the SFEnum renderCulling field.
        VpFieldList field{0, krGEfieldRenderCulling, krGEsfEnum, nullptr, nullptr, 1};
        return krPFsetSeparator(&record, &field, word.data());
    }
    int32_t culling() const {
        return static_cast<const VpSeparator*>(record.nodeData)->renderCulling;
    }

    VpNodeList record{};
    KrDiagnosticCapture capture;
};

TEST_F(SeparatorCulling, KeywordsAreStoredAndUnknownOnesRefused) {
    // The value stored before any set is 2. After that, OFF stores 1 and ON stores 0.
    EXPECT_EQ(culling(), 2);
    EXPECT_EQ(set("OFF"), 0);
    EXPECT_EQ(culling(), 1);
    EXPECT_EQ(set("ON"), 0);
    EXPECT_EQ(culling(), 0);
    // An unknown keyword returns -1 and leaves the stored 0 in place.
    EXPECT_EQ(set("SOMETIMES"), -1);
    EXPECT_EQ(culling(), 0);
    EXPECT_NE(capture.text().find("Unknown 'SOMETIMES' culling type."), std::string::npos)
        << capture.text();
}

TEST_F(GroupingTest, SeparatorRenderCullingLeavesNoTraceInTheWorld) {
    ASSERT_EQ(read(std::string(kVrml1) + "Separator { renderCulling OFF Cube { } }\n"), 0)
        << capture.text();
    std::vector<KrObj*> objects = tops();
    ASSERT_EQ(types(objects), std::vector<int>{krGESeparator});
    // renderCulling adds no extension: only auth-info cells may be found on the object.
    for (const KrObjExtension* cell = objects[0]->extensions; cell != nullptr; cell = cell->next)
        EXPECT_EQ(cell->id, krAuthInfoId);
}

// --- VRML 2.0 ---------------------------------------------------------------------------

TEST_F(GroupingTest, Vrml2TransformHoldsItsTransformAndItsChildrenStartAgain) {
    ASSERT_EQ(read(std::string(kVrml2) +
                   "Transform { translation 1 2 3 scale 0 2 2 children [ Group { } ] }\n"),
              0)
        << capture.text();
    std::vector<KrObj*> objects = tops();
    ASSERT_EQ(types(objects), std::vector<int>{krGETransform});
    KrObj* transform = objects[0];
    // VRML 2.0 objects carry the moving-worlds version, not VRML 1.0.
    EXPECT_EQ(transform->head.vrmlVersion, krGEversionMovingWorlds);
    EXPECT_THAT(apply(transform->placement.get().localTransform, {0, 0, 0}), NearPoint(1, 2, 3));
    // The zero x scale is stored as 0.000001. So (1,1,1) maps to x = 1e-6 + 1 = 1.000001, y = 2 +
    // 2 = 4, z = 2 + 3 = 5.
    EXPECT_THAT(apply(transform->placement.get().localTransform, {1, 1, 1}),
                NearPoint(1.000001, 4, 5));
    EXPECT_DOUBLE_EQ(transform->placement.get().scale[0], 0.000001);
    EXPECT_DOUBLE_EQ(transform->placement.get().scale[1], 2);
    std::vector<KrObj*> inside = children(transform);
    ASSERT_EQ(types(inside), std::vector<int>{krGEGroup});
    // The child's local transform starts again at the identity, while its world transform includes
    // the parent's.
    EXPECT_THAT(apply(inside[0]->placement.get().localTransform, {0, 0, 0}), NearPoint(0, 0, 0));
    EXPECT_THAT(apply(inside[0]->placement.get().worldTransform, {1, 1, 1}),
                NearPoint(1.000001, 4, 5));
}

struct TurnCase {
    const char* name;
    std::string fields;
    KrVec3 point;
    KrVec3 placed;
    KrVec3 translationField;
    double angleField;
};

void PrintTo(const TurnCase& c, std::ostream* out) {
    *out << c.name;
}

class Vrml2Turn : public GroupingTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(Vrml2Turn, TransformFieldsAreTakenApartAroundTheCenter) {
    const TurnCase& c = GetParam();
    ASSERT_EQ(read(std::string(kVrml2) + "Transform { " + c.fields + " }\n"), 0) << capture.text();
    std::vector<KrObj*> objects = tops();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_THAT(apply(objects[0]->placement.get().localTransform, c.point),
                NearPoint(c.placed.x, c.placed.y, c.placed.z));
    EXPECT_THAT(translationOf(objects[0]),
                NearPoint(c.translationField.x, c.translationField.y, c.translationField.z));
    // Index 3 of the rotation field is its angle.
    EXPECT_NEAR(objects[0]->placement.get().rotation[3], c.angleField, 1e-4);
    EXPECT_EQ(capture.text(), "");
}

// In AboutTheCenter, the origin is (-1,0,0) from the center (1,0,0); a quarter turn about z makes
// that (0,-1,0), and adding the center back gives (1,-1,0). In ScaleInItsOwnOrientation, the x
// scale of 2 is turned a quarter about z, so it stretches y: (0,1,0) goes to (0,2,0).
INSTANTIATE_TEST_SUITE_P(GroupingReaders, Vrml2Turn,
                         ::testing::Values(TurnCase{"AboutTheCenter",
                                                    "center 1 0 0 rotation 0 0 1 1.5708",
                                                    {0, 0, 0},
                                                    {1, -1, 0},
                                                    {0, 0, 0},
                                                    1.5708},
                                           TurnCase{"ZeroAxisTurnsNothing",
                                                    "rotation 0 0 0 1 translation 0 1 0",
                                                    {1, 0, 0},
                                                    {1, 1, 0},
                                                    {0, 1, 0},
                                                    0},
                                           TurnCase{"ScaleInItsOwnOrientation",
                                                    "scale 2 1 1 scaleOrientation 0 0 1 1.5708",
                                                    {0, 1, 0},
                                                    {0, 2, 0},
                                                    {0, 0, 0},
                                                    0}),
                         [](const ::testing::TestParamInfo<TurnCase>& info) {
                             return info.param.name;
                         });

TEST_F(GroupingTest, Vrml2TransformKeepsItsCenterAndScaleOrientation) {
    ASSERT_EQ(read(std::string(kVrml2) +
                   "Transform { center 1 2 3 scaleOrientation 1 0 0 0.5 scale 2 2 2 }\n"),
              0)
        << capture.text();
    KrObj* transform = tops()[0];
    // The getters return the fields as read, not values taken from the matrix.
    EXPECT_THAT(krGFgetKrObjCenter(transform), NearPoint(1, 2, 3));
    KrSFRotation orientation = krGFgetKrObjScaleOrientation(transform);
    EXPECT_DOUBLE_EQ(orientation.x, 1);
    EXPECT_DOUBLE_EQ(orientation.angle, 0.5);
}

void collectObjects(KrObj* object, std::vector<KrObj*>& into) {
    // Parent first, then its children through the child list.
    into.push_back(object);
    for (KrChildList* cell = object->firstChild; cell != nullptr; cell = cell->next)
        collectObjects(cell->obj, into);
}

// Objects under no transform of their own take the identity; whatever their
// center and scale orientation, each gets the decomposition a direct one of
// its local transform gives, also when one with other values came before.
TEST_F(GroupingTest, EveryObjectDecomposesItsOwnLocalTransform) {
    // Each segment opens one node, Group or Transform, with a Group and a Transform as children,
    // then closes it. Six segments give 18 objects, comfortably over the 12 asserted.
    const std::string shape = "children [ Group { } Transform { } ] }\n";
    ASSERT_EQ(read(std::string(kVrml2) + "Group { " + shape + "Transform { " + shape +
                   "Transform { center 1 2 3 scaleOrientation 0 1 0 0.5 " + shape +
                   "Transform { center 1 2 3 " + shape + "Group { " + shape +
                   "Transform { translation 4 5 6 " + shape),
              0)
        << capture.text();
    std::vector<KrObj*> made;
    for (KrObj* top : tops())
        collectObjects(top, made);
    ASSERT_GE(made.size(), 12u);
    KrObj* direct = nullptr;
    // One extra object is reused for every comparison, so anything left over from an earlier
    // object's values would show up.
    ASSERT_EQ(krNewKrObj(world, &direct, 0), 0);
    for (KrObj* object : made) {
        // Center and scale orientation are set before krGFsetLocalRT, so the decomposition works
        // with the same values the read object has.
        krSetObjPlacement(direct, &KrObjPlacement::center, object->placement.get().center);
        krSetObjPlacement(direct, &KrObjPlacement::scaleOrientation,
                          object->placement.get().scaleOrientation);
        krGFsetLocalRT(direct, object->placement.get().localTransform);
        for (int i = 0; i < 3; ++i) {
            // EXPECT_EQ, not a near match: the reader's decomposition must match the direct one
            // exactly.
            EXPECT_EQ(object->placement.get().translation[i],
                      direct->placement.get().translation[i]);
            EXPECT_EQ(object->placement.get().scale[i], direct->placement.get().scale[i]);
        }
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(object->placement.get().rotation[i], direct->placement.get().rotation[i]);
    }
    // The extra object is deleted here, since it belongs to no top object.
    krDeleteKrObj(direct);
}

struct BoxCase {
    const char* name;
    std::string text;
    KrSFVec3f center;
    KrSFVec3f size;
};

void PrintTo(const BoxCase& c, std::ostream* out) {
    *out << c.name;
}

class Vrml2Box : public GroupingTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(Vrml2Box, GroupAndTransformKeepTheirBox) {
    ASSERT_EQ(read(std::string(kVrml2) + GetParam().text), 0) << capture.text();
    std::vector<KrObj*> objects = tops();
    ASSERT_EQ(objects.size(), 1u);
    // None of these texts gives any children.
    EXPECT_TRUE(children(objects[0]).empty());
    const auto* box =
        static_cast<const KrExtTransform*>(krGetObjExtension(objects[0], krGEextTransform));
    ASSERT_NE(box, nullptr);
    EXPECT_THAT(box->bboxCenter,
                NearPoint(GetParam().center.x, GetParam().center.y, GetParam().center.z));
    EXPECT_THAT(box->bboxSize, NearPoint(GetParam().size.x, GetParam().size.y, GetParam().size.z));
}

INSTANTIATE_TEST_SUITE_P(
    GroupingReaders, Vrml2Box,
    ::testing::Values(
        BoxCase{"EmptyGroup", "Group { }", {0, 0, 0}, {-1, -1, -1}},
        BoxCase{"GroupWithBox", "Group { bboxCenter 1 2 3 bboxSize 4 5 6 }", {1, 2, 3}, {4, 5, 6}},
        BoxCase{"TransformWithBox", "Transform { bboxSize 2 2 2 }", {0, 0, 0}, {2, 2, 2}}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return info.param.name; });

TEST_F(GroupingTest, Vrml1GroupHasNoBox) {
    ASSERT_EQ(read(std::string(kVrml1) + "Group { }\n"), 0) << capture.text();
    // Only VRML 2.0 grouping nodes get the transform extension with a box.
    EXPECT_EQ(krGetObjExtension(tops()[0], krGEextTransform), nullptr);
}

TEST_F(GroupingTest, BillboardKeepsItsAxisAndBox) {
    ASSERT_EQ(read(std::string(kVrml2) + "Billboard { }\n"
                                         "Billboard { axisOfRotation 1 0 0 bboxSize 3 3 3 "
                                         "children [ Shape { } ] }\n"),
              0)
        << capture.text();
    std::vector<KrObj*> objects = tops();
    ASSERT_EQ(types(objects), (std::vector<int>{krGEBillboard, krGEBillboard}));
    const auto* plain =
        static_cast<const KrExtBillboard*>(krGetObjExtension(objects[0], krGEextBillboard));
    ASSERT_NE(plain, nullptr);
    // The defaults are a y axis and a -1 size.
    EXPECT_THAT(plain->axisOfRotation, NearPoint(0, 1, 0));
    EXPECT_THAT(plain->bboxSize, NearPoint(-1, -1, -1));
    const auto* turned =
        static_cast<const KrExtBillboard*>(krGetObjExtension(objects[1], krGEextBillboard));
    ASSERT_NE(turned, nullptr);
    EXPECT_THAT(turned->axisOfRotation, NearPoint(1, 0, 0));
    EXPECT_THAT(turned->bboxSize, NearPoint(3, 3, 3));
    EXPECT_EQ(types(children(objects[1])), std::vector<int>{krGEShape});
}

// The extension owns the proxy's object: deleting the world's objects frees
// it with its Collision, which the sanitizers check.
class CollisionTest : public GroupingTest {
  protected:
    // Returns null when the object has no collision extension.
    const KrExtCollision* collision(KrObj* object) {
        return static_cast<const KrExtCollision*>(krGetObjExtension(object, krGEextCollision));
    }
};

TEST_F(CollisionTest, ProxyObjectBelongsToTheCollisionWithoutBeingAChild) {
    ASSERT_EQ(read(std::string(kVrml2) +
                   "Collision { collide FALSE bboxCenter 1 1 1 children [ Shape { } ]\n"
                   "  proxy Transform { children [ Shape { } ] } }\n"),
              0)
        << capture.text();
    std::vector<KrObj*> objects = tops();
    ASSERT_EQ(types(objects), std::vector<int>{krGECollision});
    KrObj* object = objects[0];
    // collide FALSE leaves the collision flag clear on the object.
    EXPECT_EQ(object->obj_flags & KR_OBJ_COLLISION, 0u);
    // Only the children list becomes children: the proxy is kept apart.
    EXPECT_EQ(types(children(object)), std::vector<int>{krGEShape});
    const KrExtCollision* extension = collision(object);
    ASSERT_NE(extension, nullptr);
    EXPECT_THAT(extension->bboxCenter, NearPoint(1, 1, 1));
    ASSERT_NE(extension->proxy, nullptr);
    EXPECT_EQ(extension->proxy->head.vrmlType, krGETransform);
    // The proxy object is linked to the Collision object as its parent, even though it is not in
    // the child list.
    EXPECT_EQ(extension->proxy->parent, object);
    EXPECT_EQ(types(children(extension->proxy)), std::vector<int>{krGEShape});
}

TEST_F(CollisionTest, CollideByDefaultAndWithoutProxy) {
    ASSERT_EQ(read(std::string(kVrml2) + "Collision { children [ Shape { } ] }\n"), 0)
        << capture.text();
    KrObj* object = tops()[0];
    // Without collide FALSE the flag is set, the proxy stays null and the box size is -1.
    EXPECT_NE(object->obj_flags & KR_OBJ_COLLISION, 0u);
    const KrExtCollision* extension = collision(object);
    ASSERT_NE(extension, nullptr);
    EXPECT_EQ(extension->proxy, nullptr);
    EXPECT_THAT(extension->bboxSize, NearPoint(-1, -1, -1));
}

// A real Shape places its geometry under its parent's object and makes none
// of its own, so as a proxy it leaves nothing to record.
int traverseWithoutObject(VpNodeList* record) {
    // Traversal moves on to the next record as if there were no subtree, and 0 reports success.
    record->nextAfterSubtree = record->next;
    return 0;
}

// No set slot; the search slot accepts no field.
constexpr VpNodeReader kShapeWithoutObject = {world_test::createPlaceholder,
                                              world_test::destroyPlaceholder,
                                              nullptr,
                                              world_test::searchNoField,
                                              traverseWithoutObject,
                                              nullptr,
                                              nullptr,
                                              nullptr,
                                              nullptr};

TEST_F(CollisionTest, ShapeProxyLeavesNoProxyObject) {
    // Only Shape is swapped, so the Collision and its proxy field are read by the real readers.
    krPFreplaceNodeReader(krGEShape, &kShapeWithoutObject);
    ASSERT_EQ(read(std::string(kVrml2) + "Collision { proxy Shape { } }\n"), 0) << capture.text();
    KrObj* object = tops()[0];
    // The proxy adds no child and records no proxy object.
    EXPECT_TRUE(children(object).empty());
    const KrExtCollision* extension = collision(object);
    ASSERT_NE(extension, nullptr);
    EXPECT_EQ(extension->proxy, nullptr);
}

// --- Failures -------------------------------------------------------------------------------

int traverseFailing(VpNodeList* record) {
    // Moves on like the reader above, but returns -1 so that the node, and the reading around it,
    // fails.
    record->nextAfterSubtree = record->next;
    return -1;
}

constexpr VpNodeReader kFailingShape = {world_test::createPlaceholder,
                                        world_test::destroyPlaceholder,
                                        nullptr,
                                        world_test::searchNoField,
                                        traverseFailing,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};

struct FailureCase {
    const char* name;
    std::string text;
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class FailingChild : public GroupingTest, public ::testing::WithParamInterface<FailureCase> {};

// The group's object goes with its children, so nothing of the failed group
// stays in the world.
TEST_P(FailingChild, DeletesTheGroupsObject) {
    // Every Cone in the texts below becomes the failing reader.
    krPFreplaceNodeReader(krGECone, &kFailingShape);
    // The failure reaches the top, so the reading as a whole reports it.
    EXPECT_NE(read(GetParam().text), 0);
    EXPECT_TRUE(tops().empty());
    // In the Vrml1LOD case, the LOD would have joined this list; a count of 0 shows it was taken
    // out again.
    EXPECT_EQ(world->lodObjects.count, 0);
}

// The failing Cone sits at different depths. In the last two cases it is inside a Group within a
// Transform's children or within a Collision's proxy, and the whole top object must still go.
INSTANTIATE_TEST_SUITE_P(
    GroupingReaders, FailingChild,
    ::testing::Values(
        FailureCase{"Vrml1Separator", std::string(kVrml1) + "Separator { Cube { } Cone { } }"},
        FailureCase{"Vrml1Group", std::string(kVrml1) + "Group { Cube { } Cone { } }"},
        FailureCase{"Vrml1LOD", std::string(kVrml1) + "LOD { Cone { } }"},
        FailureCase{"Vrml2Switch", std::string(kVrml2) + "Switch { choice [ Cone { } ] }"},
        FailureCase{"Vrml2Transform",
                    std::string(kVrml2) + "Transform { children [ Group { children Cone { } } ] }"},
        FailureCase{"Vrml2CollisionProxy",
                    std::string(kVrml2) + "Collision { proxy Group { children Cone { } } }"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

} // namespace
