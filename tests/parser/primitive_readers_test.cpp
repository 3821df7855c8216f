/*
 * Reads VRML 1.0 and 2.0 text through the fixture, using the shape readers, and checks what the
 * Cone, Cylinder, Sphere and Cube or Box readers leave on the one top object. It checks the leaf
 * chain's types, dimensions and owners, the material and texture each leaf sees, and the corner
 * list a Cube or Box registers as its indexed-face-set extension. Parameterized suites pair input
 * text with expected values, and describeLeaves turns a chain into one comparable string. Other
 * tests call krPFtrvRestCube and krPFsetCube on hand-built records, or check that a misplaced VRML
 * 2.0 primitive is skipped and reported with its line.
 */
#include "readers/primitive_readers.h"

#include "world_reader_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "node_list.h"
#include "nodes/shape.h"
#include "scene/extension.h"
#include "scene/leaf.h"
#include "scene/object.h"
#include "scene/world.h"

namespace {

using world_test::kVrml1;
using world_test::kVrml2;

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// "type:dimensions" per leaf, in chain order: what the writers read back.
std::string describeLeaves(const KrObj* object) {
    // Each leaf adds its leafType as a plain integer, space-separated, so the expected strings
    // depend on the enum's numbering. Leaves with dimensions add a colon and comma-joined values.
    // A chain with no leaves gives the empty string.
    std::string text;
    for (KrLeaf* leaf = object->firstLeaf; leaf != nullptr; leaf = leaf->next) {
        if (!text.empty())
            text += " ";
        text += std::to_string(leaf->leafType);
        switch (leaf->leafType) {
        case krConeSideLeaf: {
            // The cast is chosen by leafType, so a leaf whose type and struct disagree would print
            // garbage here.
            const auto* side = reinterpret_cast<const KrConeSide*>(leaf);
            text.append(":").append(number(side->bottomRadius)).append(",").append(number(side->height));
            break;
        }
        // The cone bottom and both cylinder caps share the circle layout, so one branch prints
        // radius then height for all three.
        case krConeBottomLeaf:
        case krCylinderTopLeaf:
        case krCylinderBottomLeaf: {
            const auto* circle = reinterpret_cast<const KrCircle*>(leaf);
            text.append(":").append(number(circle->radius)).append(",").append(number(circle->height));
            break;
        }
        case krCylinderSideLeaf: {
            const auto* side = reinterpret_cast<const KrCylinderSide*>(leaf);
            text.append(":").append(number(side->topRadius)).append(",");
            text.append(number(side->bottomRadius)).append(",").append(number(side->height));
            break;
        }
        case krSphereLeaf:
            text.append(":").append(number(reinterpret_cast<const KrSphere*>(leaf)->radius));
            break;
        // Leaf types without dimensions, such as the faces of a Cube or Box, add only their type
        // number.
        default:
            break;
        }
    }
    return text;
}

// Whole files read into a world the way the converter does, with the real
// shape readers.
class PrimitiveWorldTest : public world_test::WorldReaderTest {
  protected:
    // Runs after the base SetUp, so these nullptr replacements for every shape type and for
    // Material come last. The suites rely on this to read with the shape readers named in the
    // class comment.
    void SetUp() override {
        WorldReaderTest::SetUp();
        for (int type : world_test::kShapeTypes)
            krPFreplaceNodeReader(type, nullptr);
        krPFreplaceNodeReader(krGEMaterial, nullptr);
    }

    // The one top object the file made.
    KrObj* onlyTop() const {
        std::vector<KrObj*> objects = tops();
        // This is EXPECT rather than ASSERT so the helper can still return. Callers must ASSERT_NE
        // the result against nullptr before using it.
        EXPECT_EQ(objects.size(), 1u) << capture.text();
        return objects.size() == 1 ? objects[0] : nullptr;
    }
};

// One row of the leaf suites. type and version are the values vrmlType and vrmlVersion must have;
// the rows give version 2 for VRML 1.0 text and 1 for VRML 2.0 text. leaves is the string
// describeLeaves must produce.
struct LeafCase {
    const char* name;
    std::string text;
    int type;
    int version;
    std::string leaves;
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const LeafCase& c, std::ostream* out) {
    *out << c.name;
}

class PrimitiveLeaves : public PrimitiveWorldTest,
                        public ::testing::WithParamInterface<LeafCase> {};

TEST_P(PrimitiveLeaves, CarryTheDimensionsOfTheirParts) {
    const LeafCase& c = GetParam();
    ASSERT_EQ(read(c.text), 0) << capture.text();
    KrObj* object = onlyTop();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->head.vrmlType, c.type);
    EXPECT_EQ(object->head.vrmlVersion, c.version);
    EXPECT_EQ(describeLeaves(object), c.leaves);
    // Every leaf must point back at the object whose chain holds it.
    for (KrLeaf* leaf = object->firstLeaf; leaf != nullptr; leaf = leaf->next)
        EXPECT_EQ(leaf->owner, object);
    // Any output naming krPFnewLeaf fails the case, even when the read itself returned 0.
    EXPECT_EQ(capture.text().find("krPFnewLeaf"), std::string::npos) << capture.text();
}

std::string inShape(const std::string& geometry) {
    // VRML 2.0 primitives are read only inside a Shape's geometry field; MisplacedPrimitive shows
    // that top-level ones are skipped.
    return std::string(kVrml2) + "Shape { geometry " + geometry + " }\n";
}

// Worked row: "Cylinder { parts (SIDES | BOTTOM) height 7 }" keeps the default radius 1. The side
// prints "1,1,7" as top radius, bottom radius and height, the bottom cap prints "1,7", and the top
// cap is left out. A default Cylinder orders its chain side, top, bottom.
INSTANTIATE_TEST_SUITE_P(
    Vrml10, PrimitiveLeaves,
    ::testing::Values(
        LeafCase{"ConeDefaults", std::string(kVrml1) + "Cone { }\n", krGECone, 2, "2:1,2 3:1,2"},
        LeafCase{"ConeSides",
                 std::string(kVrml1) + "Cone { parts SIDES bottomRadius 3 height 5 }\n", krGECone,
                 2, "2:3,5"},
        LeafCase{"ConeBottom", std::string(kVrml1) + "Cone { parts BOTTOM }\n", krGECone, 2,
                 "3:1,2"},
        LeafCase{"CylinderDefaults", std::string(kVrml1) + "Cylinder { }\n", krGECylinder, 2,
                 "4:1,1,2 6:1,2 5:1,2"},
        LeafCase{"CylinderTop", std::string(kVrml1) + "Cylinder { parts TOP radius 2 }\n",
                 krGECylinder, 2, "6:2,2"},
        LeafCase{"CylinderSidesAndBottom",
                 std::string(kVrml1) + "Cylinder { parts (SIDES | BOTTOM) height 7 }\n",
                 krGECylinder, 2, "4:1,1,7 5:1,7"},
        LeafCase{"Sphere", std::string(kVrml1) + "Sphere { radius 4 }\n", krGESphere, 2, "11:4"},
        LeafCase{"Cube", std::string(kVrml1) + "Cube { }\n", krGECube, 2, "8 8 8 8 8 8"}),
    [](const ::testing::TestParamInfo<LeafCase>& info) { return info.param.name; });

// VRML 2.0 turns parts off with side, top and bottom booleans. With all three FALSE the object is
// still built but its chain is empty.
INSTANTIATE_TEST_SUITE_P(
    InShape, PrimitiveLeaves,
    ::testing::Values(LeafCase{"ConeDefaults", inShape("Cone { }"), krGECone, 1, "2:1,2 3:1,2"},
                      LeafCase{"ConeWithoutSide", inShape("Cone { side FALSE bottomRadius 2 }"),
                               krGECone, 1, "3:2,2"},
                      LeafCase{"CylinderWithoutTop", inShape("Cylinder { top FALSE height 3 }"),
                               krGECylinder, 1, "4:1,1,3 5:1,3"},
                      LeafCase{"CylinderWithoutAnyPart",
                               inShape("Cylinder { side FALSE top FALSE bottom FALSE }"),
                               krGECylinder, 1, ""},
                      LeafCase{"Sphere", inShape("Sphere { radius 0.5 }"), krGESphere, 1, "11:0.5"},
                      LeafCase{"Box", inShape("Box { }"), krGEBox, 1, "8 8 8 8 8 8"}),
    [](const ::testing::TestParamInfo<LeafCase>& info) { return info.param.name; });

// --- Material in force ---------------------------------------------------------------------

class MaterialInForce : public PrimitiveWorldTest,
                        public ::testing::WithParamInterface<const char*> {};

TEST_P(MaterialInForce, ReachesEveryLeafOfTheChain) {
    // The DEF'd Material comes before the shape, so it is the one in force when the shape is read.
    ASSERT_EQ(read(std::string(kVrml1) + "DEF Red Material { diffuseColor 1 0 0 }\n" + GetParam() +
                   " { }\n"),
              0)
        << capture.text();
    KrObj* object = onlyTop();
    ASSERT_NE(object, nullptr);
    int leaves = 0;
    // Counts the leaves while walking, so the EXPECT_GT at the end proves the loop body actually
    // ran.
    for (KrLeaf* leaf = object->firstLeaf; leaf != nullptr; leaf = leaf->next, ++leaves) {
        // Each leaf is viewed as a KrShape to reach its material part.
        const KrMaterial& material = reinterpret_cast<const KrShape*>(leaf)->material.get();
        ASSERT_EQ(material.diffuseColor.count, 1) << "leaf " << leaves;
        const KrSFColor& color = material.diffuseColor.array[0];
        EXPECT_EQ((std::vector<double>{color.r, color.g, color.b}), (std::vector<double>{1, 0, 0}))
            << "leaf " << leaves;
        EXPECT_STREQ(material.defName, "Red") << "leaf " << leaves;
    }
    EXPECT_GT(leaves, 0);
}

INSTANTIATE_TEST_SUITE_P(Vrml10, MaterialInForce,
                         ::testing::Values("Cone", "Cylinder", "Sphere", "Cube"));

// --- Corners of a Cube or Box ---------------------------------------------------------------

struct CornerCase {
    const char* name;
    std::string text;
};

void PrintTo(const CornerCase& c, std::ostream* out) {
    *out << c.name;
}

class CubeCorners : public PrimitiveWorldTest, public ::testing::WithParamInterface<CornerCase> {};

// With width 4, height 2 and depth 6 the half-sizes are 2, 1 and 3. The eight corners are every
// sign combination, the four with z = 3 first, and every face leaf must point at this one shared
// list.
TEST_P(CubeCorners, AreSharedByTheSixFacesAsExtension12) {
    ASSERT_EQ(read(GetParam().text), 0) << capture.text();
    KrObj* object = onlyTop();
    ASSERT_NE(object, nullptr);
    auto* corners =
        static_cast<KrExtIndexedFaceSet*>(krGetObjExtension(object, krIndexedFaceSetNode));
    ASSERT_NE(corners, nullptr);

    const double expected[8][3] = {{-2, 1, 3}, {-2, -1, 3}, {2, -1, 3},   {2, 1, 3},
                                   {2, 1, -3}, {2, -1, -3}, {-2, -1, -3}, {-2, 1, -3}};
    ASSERT_EQ(corners->vertices.count, 8);
    for (int i = 0; i < 8; ++i) {
        const KrSFVec3f& corner = corners->vertices.array[i];
        EXPECT_EQ((std::vector<double>{corner.x, corner.y, corner.z}),
                  (std::vector<double>{expected[i][0], expected[i][1], expected[i][2]}))
            << "corner " << i;
    }
    // A crease angle of 0 and false ccw and solid flags are the values the registered corner list
    // must carry.
    EXPECT_EQ(corners->creaseAngle, 0.0);
    EXPECT_EQ(corners->ccw, 0);
    EXPECT_EQ(corners->solid, 0);

    int faces = 0;
    for (KrLeaf* leaf = object->firstLeaf; leaf != nullptr; leaf = leaf->next, ++faces) {
        ASSERT_EQ(leaf->leafType, krFaceLeaf);
        EXPECT_EQ(reinterpret_cast<KrFace*>(leaf)->faceSet, corners) << "face " << faces;
    }
    EXPECT_EQ(faces, 6);
    // The Box writer takes the size from the third corner of the first face.
    const auto* first = reinterpret_cast<const KrFace*>(object->firstLeaf);
    ASSERT_GE(first->indexedVertex.count, 3);
    // Corner 3 is (2, 1, 3), which is half of size 4 2 6 on every axis.
    EXPECT_EQ(first->indexedVertex.array[2], 3);
}

INSTANTIATE_TEST_SUITE_P(
    Primitives, CubeCorners,
    ::testing::Values(CornerCase{"Cube",
                                 std::string(kVrml1) + "Cube { width 4 height 2 depth 6 }\n"},
                      CornerCase{"Box", inShape("Box { size 4 2 6 }")}),
    [](const ::testing::TestParamInfo<CornerCase>& info) { return info.param.name; });

// A Cube whose corner list cannot become its extension: the list is freed and
// no face may keep pointing at it.
TEST_F(PrimitiveWorldTest, RefusedCornerListLeavesNoFacePointingAtIt) {
    KrObj* object = nullptr;
    ASSERT_EQ(krNewKrObj(world, &object, 0), 0);
    auto* earlier = static_cast<KrExtIndexedFaceSet*>(krMalloc(sizeof(KrExtIndexedFaceSet)));
    *earlier = KrExtIndexedFaceSet{};
    ASSERT_EQ(krRegisterObjExtension(object, krIndexedFaceSetNode, earlier), 0);
    // One cube leaf gives the chain something to check once the corner list is refused.
    krAddLeaf(object, 0, krNewCubeLeaf());

    // Built by hand with the fields krPFtrvRestCube reads: type, version, the parsed cube data and
    // the target object.
    VpNodeList record{};
    record.type = krGECube;
    record.version = krGEversionVRML10;
    record.nodeData = krPFnewCube();
    record.obj = object;

    // The refused registration is only a warning, so the call still returns 0.
    EXPECT_EQ(krPFtrvRestCube(&record), 0);
    EXPECT_NE(capture.text().find("KrWarning: krPFtrvRestCube: krRegisterObjExtension( ) failed."),
              std::string::npos)
        << capture.text();
    // The earlier extension must stay registered, and every face's faceSet must be null rather
    // than pointing at the freed list.
    EXPECT_EQ(krGetObjExtension(object, krIndexedFaceSetNode), earlier);
    for (KrLeaf* leaf = object->firstLeaf; leaf != nullptr; leaf = leaf->next)
        EXPECT_EQ(reinterpret_cast<KrFace*>(leaf)->faceSet, nullptr);

    // The record does not own nodeData, so the test frees both it and the object it built.
    krPFdelCube(record.nodeData);
    krDeleteKrObj(object);
}

// --- Where a VRML 2.0 primitive may stand ------------------------------------------------------

struct PlacementCase {
    const char* name;
    std::string text;
    std::string report;
};

void PrintTo(const PlacementCase& c, std::ostream* out) {
    *out << c.name;
}

class MisplacedPrimitive : public PrimitiveWorldTest,
                           public ::testing::WithParamInterface<PlacementCase> {};

// A misplaced primitive still lets the read return 0 but builds no top object. A non-empty report
// must appear in the output; an empty one means no "should be located" message may appear at all.
TEST_P(MisplacedPrimitive, IsSkippedWithoutObject) {
    ASSERT_EQ(read(GetParam().text), 0) << capture.text();
    EXPECT_TRUE(tops().empty());
    if (GetParam().report.empty()) {
        EXPECT_EQ(capture.text().find("should be located"), std::string::npos) << capture.text();
    } else {
        EXPECT_NE(capture.text().find(GetParam().report), std::string::npos) << capture.text();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Vrml20, MisplacedPrimitive,
    ::testing::Values(
        PlacementCase{"TopLevelBox", std::string(kVrml2) + "Box { }\n",
                      "line 2: 'Box' node should be located in 'Shape' node's 'geometry' field."},
        PlacementCase{"TopLevelSphere", std::string(kVrml2) + "\nSphere { radius 2 }\n",
                      "line 3: 'Sphere' node should be located in 'Shape' node's 'geometry' "
                      "field."},
        PlacementCase{"DefinedBoxBuiltOnlyWhereUsed", std::string(kVrml2) + "DEF B Box { }\n", ""}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) { return info.param.name; });

TEST_F(PrimitiveWorldTest, NodesAfterASkippedPrimitiveAreStillRead) {
    // Skipping the misplaced Cone must not end the read; the Shape after it still yields the one
    // top object.
    ASSERT_EQ(read(std::string(kVrml2) + "Cone { }\nShape { geometry Sphere { } }\n"), 0)
        << capture.text();
    KrObj* object = onlyTop();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->head.vrmlType, krGESphere);
}

// --- Fields ---------------------------------------------------------------------------------

TEST(PrimitiveFields, UnknownIdsAndLinksOnACubeAreRefused) {
    VpNodeList record{};
    record.nodeData = krPFnewCube();
    char name[] = "radius";
    VpFieldList field{};
    field.name = name;
    field.fieldId = krGEfieldRadius;
    double value = 3;
    EXPECT_EQ(krPFsetCube(&record, &field, &value), -1);
    field.fieldId = krGEfieldIS;
    EXPECT_EQ(krPFsetCube(&record, &field, name), -1);
    const auto* cube = static_cast<const VpCube*>(record.nodeData);
    EXPECT_EQ((std::vector<double>{cube->width, cube->height, cube->depth}),
              (std::vector<double>{2, 2, 2}));
    krPFdelCube(record.nodeData);
}

} // namespace

namespace {

// A primitive under no texture node keeps no texture of its own: it reads the
// shared default points, four for each face of a Cube.
TEST_F(PrimitiveWorldTest, OnlyPrimitivesUnderATextureNodeKeepATextureOfTheirOwn) {
    ASSERT_EQ(read(std::string(kVrml1) + "Cube { }\nSphere { }\n" +
                   "Texture2Transform { translation 0.5 0 }\nCube { }\n"),
              0)
        << capture.text();
    const struct {
        bool own;
        int points;
        double translation;
    } expected[] = {{false, 4, 0.0}, {false, 1, 0.0}, {true, 4, 0.5}};
    std::vector<KrObj*> objects = tops();
    ASSERT_EQ(objects.size(), std::size(expected));
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Tags failures with the object's index, since one loop covers all three objects.
        SCOPED_TRACE(i);
        ASSERT_NE(objects[i]->firstLeaf, nullptr);
        for (KrLeaf* leaf = objects[i]->firstLeaf; leaf != nullptr; leaf = leaf->next) {
            const KrLazyPart<KrTexture>& texture = reinterpret_cast<KrShape*>(leaf)->texture;
            EXPECT_EQ(texture.isMade(), expected[i].own);
            EXPECT_EQ(texture.get().texCoord.count, expected[i].points);
            EXPECT_EQ(texture.get().translation.x, expected[i].translation);
        }
    }
}

} // namespace
