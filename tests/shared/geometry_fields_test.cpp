/*
 * Exercises the field setters and getters of geometry nodes (Text, Box, Sphere, Cone, Cylinder,
 * IndexedFaceSet). Each test builds a top object in a fresh world, hangs a leaf chain on it,
 * changes a field through krGFsetNodeField, and checks the values stored in the leaves, the return
 * code and the captured warning text. The fixture resets the flags before and after each test, and
 * TearDown expects the world to be deleted with result 0. Refusals return -1 and leave one warning
 * line per leaf visited.
 */
#include "nodes/geometry_fields.h"

#include <gtest/gtest.h>

#include <string>

#include "base/diagnostics.h"
#include "base/field_types.h"
#include "base/memory.h"
#include "base/mf_values.h"
#include "base/node_types.h"
#include "nodes/node_head.h"
#include "nodes/shape.h"
#include "scene/extension.h"
#include "scene/extension_records.h"
#include "scene/leaf.h"
#include "scene/object.h"
#include "scene/world.h"

namespace {

class GeometryFieldsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        krResetFlags();
        world = krNewWorld("file:///scene.wrl");
        ASSERT_NE(world, nullptr);
    }
    void TearDown() override {
        EXPECT_EQ(krDeleteWorld(world), 0);
        krResetFlags();
    }

    // Makes an object in the test's world, gives it the VRML type, makes it a top object named
    // "scene.wrl" and attaches the leaf chain at position 0. Failures are reported through EXPECT,
    // so the test goes on and obj is still returned.
    KrObj* object(int vrmlType, KrLeaf* chain) {
        KrObj* obj = nullptr;
        EXPECT_EQ(krNewKrObj(world, &obj, 0), 0);
        obj->head.vrmlType = vrmlType;
        EXPECT_EQ(krMakeItTopObj(obj, "scene.wrl"), 0);
        krAddLeaf(obj, 0, chain);
        return obj;
    }

    // A Box as the parser leaves it: six faces sharing eight corners.
    KrObj* box() {
        // The cube leaf chain gets one face-set record with eight zeroed corners. The record is
        // registered as the object's IndexedFaceSet extension, and every leaf's faceSet points to
        // it, so one size change moves the corners that all six faces share.
        KrObj* obj = object(krGEBox, krNewCubeLeaf());
        auto* corners = static_cast<KrExtIndexedFaceSet*>(krMalloc(sizeof(KrExtIndexedFaceSet)));
        *corners = KrExtIndexedFaceSet{};
        EXPECT_EQ(krGFinitMFVec3f(&corners->vertices, 8), 0);
        EXPECT_EQ(krRegisterObjExtension(obj, krIndexedFaceSetNode, corners), 0);
        for (KrLeaf* leaf = obj->firstLeaf; leaf != nullptr; leaf = leaf->next)
            reinterpret_cast<KrFace*>(leaf)->faceSet = corners;
        return obj;
    }

    // Goes through the generic dispatcher with a null second argument and returns whatever the
    // node's own setter returns.
    int set(KrObj* obj, int kind, int dataType, void* value) {
        return krGFsetNodeField(&obj->head, nullptr, kind, dataType, value);
    }

    KrWorld* world = nullptr;
    // Collects warning text. text() reads everything gathered so far, while take() returns it and
    // starts afresh, as the cone test's two separate take() results show.
    KrDiagnosticCapture capture;
};

TEST_F(GeometryFieldsTest, TextStringsAreReplacedWholeAndReadBack) {
    KrObj* text = object(krGEText, krNewAsciiTextLeaf(1));
    char first[] = "one";
    char* oldStrings[] = {first};
    KrMFString oldList{1, oldStrings};
    // Gives the leaf an existing one-string list first, so the next set has to replace a whole
    // list rather than fill an empty one.
    ASSERT_EQ(set(text, krGEfieldString, krGEmfString, &oldList), 0);
    char a[] = "Hello", b[] = "World";
    char* strings[] = {a, b};
    KrMFString list{2, strings};
    EXPECT_EQ(set(text, krGEfieldString, krGEmfString, &list), 0);
    int dataType = 0;
    void* value = nullptr;
    EXPECT_EQ(krGFgetNodeField(&text->head, nullptr, krGEfieldString, &dataType, &value), 0);
    EXPECT_EQ(dataType, krGEmfString);
    const auto* got = static_cast<KrMFString*>(value);
    // The getter hands back the address of the leaf's own string list, not a copy, and the next
    // checks show the leaf holds its own copies of the characters.
    EXPECT_EQ(value, &reinterpret_cast<KrAsciiText*>(text->firstLeaf)->string);
    ASSERT_EQ(got->count, 2);
    EXPECT_STREQ(got->array[0], "Hello");
    EXPECT_NE(got->array[0], a) << "the leaf owns its copy";
    EXPECT_STREQ(got->array[1], "World");
    EXPECT_EQ(capture.text(), "");
}

TEST_F(GeometryFieldsTest, TextTableRefusesTheFieldsItDoesNotChange) {
    KrObj* text = object(krGEText, krNewAsciiTextLeaf(1));
    KrSFFloat extent = 2.0;
    int dataType = 0;
    void* value = nullptr;
    // Four refusals, each returning -1 with its own warning: an unimplemented set, an
    // unimplemented get, a field Text does not have, and the right field with the wrong data type.
    EXPECT_EQ(set(text, krGEfieldMaxExtent, krGEsfFloat, &extent), -1);
    EXPECT_EQ(krGFgetTextField(&text->head, krGEfieldLength, &dataType, &value), -1);
    EXPECT_EQ(set(text, krGEfieldRadius, krGEsfFloat, &extent), -1);
    EXPECT_EQ(set(text, krGEfieldString, krGEsfString, &extent), -1);
    EXPECT_EQ(capture.text(),
              "KrWarning: krGFsetTextField : changing 'maxExtent' is not implemented yet.\n"
              "KrWarning: krGFgetTextField : getting 'length' is not implemented yet.\n"
              "KrWarning: krGFsetTextField : invalid field kind. 'radius'\n"
              "KrWarning: krGFsetTextField : wrong data type for 'string'.\n");
}

TEST_F(GeometryFieldsTest, BoxSizeMovesTheEightCornersAndIsReadBack) {
    KrObj* obj = box();
    KrSFVec3f size{2, 4, 6};
    EXPECT_EQ(set(obj, krGEfieldSize, krGEsfVec3f, &size), 0);
    // A size of (2, 4, 6) gives half extents (1, 2, 3), so corner 0 lands at (-1, 2, 3) and corner
    // 6 at (-1, -2, -3) in the shared vertex list.
    const KrSFVec3f* corners = reinterpret_cast<KrFace*>(obj->firstLeaf)->faceSet->vertices.array;
    EXPECT_EQ(corners[0].x, -1.0);
    EXPECT_EQ(corners[0].y, 2.0);
    EXPECT_EQ(corners[0].z, 3.0);
    EXPECT_EQ(corners[6].x, -1.0);
    EXPECT_EQ(corners[6].y, -2.0);
    EXPECT_EQ(corners[6].z, -3.0);
    int dataType = 0;
    void* value = nullptr;
    // The getter reports the full size that was set, not the half extents stored in the corners.
    EXPECT_EQ(krGFgetBoxField(&obj->head, krGEfieldSize, &dataType, &value), 0);
    EXPECT_EQ(dataType, krGEsfVec3f);
    const auto* got = static_cast<KrSFVec3f*>(value);
    EXPECT_EQ(got->x, 2.0);
    EXPECT_EQ(got->y, 4.0);
    EXPECT_EQ(got->z, 6.0);
}

TEST_F(GeometryFieldsTest, SphereRadius) {
    KrObj* sphere = object(krGESphere, krNewSphereLeaf());
    KrSFFloat radius = 2.5;
    EXPECT_EQ(set(sphere, krGEfieldRadius, krGEsfFloat, &radius), 0);
    int dataType = 0;
    void* value = nullptr;
    EXPECT_EQ(krGFgetSphereField(&sphere->head, krGEfieldRadius, &dataType, &value), 0);
    EXPECT_EQ(dataType, krGEsfFloat);
    EXPECT_EQ(*static_cast<double*>(value), 2.5);
}

TEST_F(GeometryFieldsTest, ConeHeightReachesEveryLeafAndPartsAreNotSupported) {
    // This builder call yields a side leaf followed by a circle leaf, and a height change must
    // reach both of them.
    KrObj* cone = object(krGECone, krNewConeLeaf(1, 1.0, 2.0));
    KrSFFloat height = 3.0;
    EXPECT_EQ(set(cone, krGEfieldHeight, krGEsfFloat, &height), 0);
    EXPECT_EQ(reinterpret_cast<KrConeSide*>(cone->firstLeaf)->height, 3.0);
    EXPECT_EQ(reinterpret_cast<KrCircle*>(cone->firstLeaf->next)->height, 3.0);
    KrSFBool side = 1;
    // Setting side returns 14 and warns once for the side leaf and once for the bottom leaf, so
    // the setter visits the whole chain even though neither leaf supports the field.
    EXPECT_EQ(set(cone, krGEfieldSide, krGEsfBool, &side), 14);
    EXPECT_EQ(capture.take(), "KrWarning: setConeSideLeafField: side field is unsuppoterd yet.\n"
                              "KrWarning: setConeBottomLeafField: side field is unsuppoterd yet.\n");
    // An unknown kind is refused at the side leaf with -1, and only that one warning appears.
    EXPECT_EQ(set(cone, krGEfieldTop, krGEsfBool, &side), -1);
    EXPECT_EQ(capture.take(), "KrWarning: setConeSideLeafField : invalid field kind. 'top'\n");
    int dataType = 0;
    void* value = nullptr;
    // Reading height returns 14 rather than 0, while a radius read is refused with -1.
    EXPECT_EQ(krGFgetConeField(&cone->head, krGEfieldHeight, &dataType, &value), 14);
    EXPECT_EQ(krGFgetConeField(&cone->head, krGEfieldRadius, &dataType, &value), -1);
}

TEST_F(GeometryFieldsTest, CylinderRadiusReachesBothSideRadiiAndBothCircles) {
    KrObj* cylinder = object(krGECylinder, krNewCylinderLeaf(1, 1.0, 1.0, 2.0));
    KrSFFloat radius = 0.5;
    EXPECT_EQ(set(cylinder, krGEfieldRadius, krGEsfFloat, &radius), 0);
    auto* side = reinterpret_cast<KrCylinderSide*>(cylinder->firstLeaf);
    EXPECT_EQ(side->topRadius, 0.5);
    EXPECT_EQ(side->bottomRadius, 0.5);
    // Every leaf after the side leaf is a circle, and each must carry the new radius.
    for (KrLeaf* leaf = side->shape.head.next; leaf != nullptr; leaf = leaf->next)
        EXPECT_EQ(reinterpret_cast<KrCircle*>(leaf)->radius, 0.5);

    // Refused on the first leaf: no later leaf is visited.
    EXPECT_EQ(set(cylinder, krGEfieldBottomRadius, krGEsfFloat, &radius), -1);
    EXPECT_EQ(capture.text(),
              "KrWarning: setCylinderSideLeafField : invalid field kind. 'bottomRadius'\n");
}

// The expected warning for 'ccw' has no blank after the colon, unlike the 'solid' warning that
// follows it.
TEST_F(GeometryFieldsTest, IndexedFaceSetRefusalHasNoBlankBeforeChanging) {
    KrObj* faces = object(krGEIndexedFaceSet, krNewFaceLeaf());
    int flag = 1;
    EXPECT_EQ(set(faces, krGEfieldCcw, krGEsfBool, &flag), -1);
    int dataType = 0;
    void* value = nullptr;
    EXPECT_EQ(krGFgetIndexedFaceSetField(&faces->head, krGEfieldSolid, &dataType, &value), -1);
    EXPECT_EQ(capture.text(),
              "KrWarning: krGFsetIndexedFaceSetField :changing 'ccw' is not implemented yet.\n"
              "KrWarning: krGFgetIndexedFaceSetField : getting 'solid' is not implemented yet.\n");
}

// The builders make every part whose bit is set.
TEST_F(GeometryFieldsTest, ConeAndCylinderBuildersMakeEveryRequestedPart) {
    // With bits 2 and 8 the cone chain is a side leaf followed by a bottom leaf. The chains are
    // never attached to an object, so krDeleteAllLeaf frees them here.
    KrLeaf* cone = krNewConeLeaf(2 | 8, 1.0, 2.0);
    ASSERT_NE(cone, nullptr);
    EXPECT_EQ(cone->leafType, krConeSideLeaf);
    ASSERT_NE(cone->next, nullptr);
    EXPECT_EQ(cone->next->leafType, krConeBottomLeaf);
    krDeleteAllLeaf(cone);
    KrLeaf* cylinder = krNewCylinderLeaf(2 | 4 | 8, 1.0, 1.0, 2.0);
    ASSERT_NE(cylinder, nullptr);
    EXPECT_EQ(cylinder->leafType, krCylinderSideLeaf);
    int count = 0;
    for (KrLeaf* leaf = cylinder; leaf != nullptr; leaf = leaf->next)
        ++count;
    EXPECT_EQ(count, 3);
    krDeleteAllLeaf(cylinder);
}

} // namespace
