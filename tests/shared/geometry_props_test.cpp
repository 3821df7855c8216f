/*
 * Tests the shared property nodes Coordinate, Normal, TextureCoordinate and Color. Each node is
 * added to the world and attached to shape objects. Setting a node's list stores a copy in the
 * node and then notifies every attached shape: a face set's vertex list and a point set's point
 * list are replaced. Owners a node cannot update make the set return -1 with a warning, yet the
 * node keeps the new values. The fixture adds one Coordinate to the ColorMaterialScene world for
 * every test and frees the fixture's own vertex list in TearDown.
 */
#include "nodes/geometry_props.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/field_types.h"
#include "base/node_types.h"
#include "color_material_scene.h"
#include "scene/extension_records.h"

namespace {

// Allocates a list of exactly values.size() entries and copies them in. The caller must free it
// with krGFclearMFVec3f.
KrMFVec3f points(std::vector<KrSFVec3f> values) {
    KrMFVec3f list{};
    EXPECT_EQ(krGFinitMFVec3f(&list, static_cast<int>(values.size())), 0);
    for (size_t i = 0; i < values.size(); ++i)
        list.array[i] = values[i];
    return list;
}

// Flattens a list to x, y, z in order, so a whole list compares with one EXPECT_EQ;
// {1,2,3},{4,5,6} becomes 1,2,3,4,5,6.
std::vector<double> flatPoints(const KrMFVec3f& list) {
    std::vector<double> out;
    for (int i = 0; i < list.count; ++i)
        out.insert(out.end(), {list.array[i].x, list.array[i].y, list.array[i].z});
    return out;
}

class CoordinateTest : public ColorMaterialScene {
  protected:
    void SetUp() override {
        ColorMaterialScene::SetUp();
        coordinate = krGFnewKrMwCoordinate();
        ASSERT_NE(coordinate, nullptr);
        ASSERT_EQ(krGFaddCoordinateToWorld(world, coordinate), 0);
    }
    void TearDown() override {
        // The shared vertex list belongs to the fixture, not to any object, so it is freed here
        // after notifications have replaced it.
        krGFclearMFVec3f(&shared.vertices);
        ColorMaterialScene::TearDown();
    }

    // The temporary list is freed right after the set, so later checks on the node's and shapes'
    // lists prove they hold their own copies.
    int setPoints(std::vector<KrSFVec3f> values) {
        KrMFVec3f list = points(values);
        int result =
            krGFsetNodeField(&coordinate->head.head, nullptr, krGEfieldPoint, krGEmfVec3f, &list);
        krGFclearMFVec3f(&list);
        return result;
    }

    KrMwCoordinate* coordinate = nullptr;
    KrExtIndexedFaceSet shared{}; // the face set's vertex list, as the object's extension holds it
};

TEST_F(CoordinateTest, SetReplacesTheFaceSetAndPointSetLists) {
    shared.vertices = points({{9, 9, 9}});
    KrLeaf* face = krNewFaceLeaf();
    reinterpret_cast<KrFace*>(face)->faceSet = &shared;
    KrObj* faceSet = object(krGEIndexedFaceSet, face);
    KrLeaf* pointLeaf = krNewPointSetLeaf();
    auto* pointSet = reinterpret_cast<KrPointSet*>(pointLeaf);
    // The point set starts with an empty list of its own, so the notification has a list to
    // replace.
    pointSet->points = krGFnewMFVec3f(0);
    KrObj* pointObj = object(krGEPointSet, pointLeaf);
    ASSERT_EQ(krGFattachCoordinateToShape(faceSet, coordinate), 0);
    ASSERT_EQ(krGFattachCoordinateToShape(pointObj, coordinate), 0);

    EXPECT_EQ(setPoints({{1, 2, 3}, {4, 5, 6}}), 0);

    const std::vector<double> expected{1, 2, 3, 4, 5, 6};
    EXPECT_EQ(flatPoints(coordinate->point), expected);
    EXPECT_EQ(flatPoints(shared.vertices), expected);
    EXPECT_EQ(flatPoints(*pointSet->points), expected);
}

TEST_F(CoordinateTest, ExtrusionOwnerIsRefusedButTheNodeKeepsThePoints) {
    KrObj* extrusion = object(krGEExtrusion, nullptr);
    ASSERT_EQ(krGFattachCoordinateToShape(extrusion, coordinate), 0);
    // The extrusion owner makes the set fail with -1, but the check below shows the node stored
    // the points before the owner was refused.
    EXPECT_EQ(setPoints({{1, 0, 0}}), -1);
    EXPECT_EQ(capture.take(), "KrWarning: notifyCoordinate : invalid VRML type for changing its "
                              "Coordinate. (Extrusion)\n");
    EXPECT_EQ(flatPoints(coordinate->point), (std::vector<double>{1, 0, 0}));
}

TEST_F(CoordinateTest, EmptyPointsEmptyEveryList) {
    shared.vertices = points({{9, 9, 9}});
    KrLeaf* face = krNewFaceLeaf();
    reinterpret_cast<KrFace*>(face)->faceSet = &shared;
    ASSERT_EQ(krGFattachCoordinateToShape(object(krGEIndexedFaceSet, face), coordinate), 0);
    ASSERT_EQ(setPoints({{1, 1, 1}}), 0);
    // An empty set leaves zero entries in both the node and the face set's shared list.
    EXPECT_EQ(setPoints({}), 0);
    EXPECT_EQ(coordinate->point.count, 0);
    EXPECT_EQ(shared.vertices.count, 0);
}

TEST_F(CoordinateTest, NormalAndTextureCoordinateChangesOnlyWarn) {
    KrMwNormal* normal = krGFnewKrMwNormal();
    KrMwTextureCoordinate* texCoord = krGFnewKrMwTextureCoordinate();
    ASSERT_EQ(krGFaddNormalToWorld(world, normal), 0);
    ASSERT_EQ(krGFaddTextureCoordinateToWorld(world, texCoord), 0);
    KrObj* faceSet = object(krGEIndexedFaceSet, krNewFaceLeaf());
    KrObj* sphere = object(krGESphere, nullptr);
    ASSERT_EQ(krGFattachNormalToShape(faceSet, normal), 0);
    ASSERT_EQ(krGFattachTextureCoordinateToShape(sphere, texCoord), 0);

    KrMFVec3f vectors = points({{0, 1, 0}});
    // A Normal attached to a face set only warns and still returns 0, and the node keeps the new
    // vector.
    EXPECT_EQ(krGFsetNormalField(&normal->head.head, krGEfieldVector, krGEmfVec3f, &vectors), 0);
    EXPECT_EQ(capture.take(),
              "KrWarning: notifyNormalIndexedFaceSet : 'IndexedFaceSet' is not implemented "
              "yet.\n");
    EXPECT_EQ(flatPoints(normal->vector), flatPoints(vectors));
    krGFclearMFVec3f(&vectors);

    KrMFVec2f texPoints{};
    ASSERT_EQ(krGFinitMFVec2f(&texPoints, 1), 0);
    // A Sphere owner cannot take texture coordinates, so this returns -1, while the node's own
    // list still ends with one entry.
    EXPECT_EQ(krGFsetTextureCoordinateField(&texCoord->head.head, krGEfieldPoint, krGEmfVec2f,
                                            &texPoints),
              -1);
    EXPECT_EQ(capture.take(),
              "KrWarning: notifyTextureCoordinate : invalid VRML type for changing its "
              "TextureCoordinate. (Sphere)\n");
    EXPECT_EQ(texCoord->point.count, 1);
    krGFclearMFVec2f(&texPoints);
}

TEST_F(CoordinateTest, FieldsAreReadAndRefusedByKind) {
    KrMFColor none{};
    KrMwColor* color = krGFnewKrMwColor(&none);
    KrMwNormal* normal = krGFnewKrMwNormal();
    KrMwTextureCoordinate* texCoord = krGFnewKrMwTextureCoordinate();
    ASSERT_EQ(krGFaddColorToWorld(world, color), 0);
    ASSERT_EQ(krGFaddNormalToWorld(world, normal), 0);
    ASSERT_EQ(krGFaddTextureCoordinateToWorld(world, texCoord), 0);
    // Drops any warning text gathered so far, so each case compares only its own refusal.
    capture.take();
    struct {
        KrNode* node;
        int kind;
        int dataType;
        void* list;
        const char* refusal;
    } cases[] = {
        {&color->head.head, krGEfieldColor, krGEmfColor, &color->color,
         "KrWarning: krGFgetColorField : invalid field kind 'vector'\n"},
        {&coordinate->head.head, krGEfieldPoint, krGEmfVec3f, &coordinate->point,
         "KrWarning: krGFgetCoordinateField : invalid field kind. 'vector'\n"},
        {&normal->head.head, krGEfieldVector, krGEmfVec3f, &normal->vector,
         "KrWarning: krGFgetNormalField : invalid field kind. 'point'\n"},
        {&texCoord->head.head, krGEfieldPoint, krGEmfVec2f, &texCoord->point,
         "KrWarning: krGFgetTextureCoordinateField : invalid field kind. 'vector'\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal);
        int dataType = -1;
        void* value = nullptr;
        EXPECT_EQ(krGFgetNodeField(c.node, nullptr, c.kind, &dataType, &value), 0);
        EXPECT_EQ(dataType, c.dataType);
        EXPECT_EQ(value, c.list);
        // Picks a field the node lacks: vector for every node except Normal, which is asked for
        // point instead.
        int other = c.kind == krGEfieldVector ? krGEfieldPoint : krGEfieldVector;
        // The output is preset to a non-null value, so the test can show that a refused get resets
        // both the data type and the value.
        value = c.list;
        EXPECT_EQ(krGFgetNodeField(c.node, nullptr, other, &dataType, &value), -1);
        EXPECT_EQ(dataType, 0);
        EXPECT_EQ(value, nullptr);
        EXPECT_EQ(capture.take(), c.refusal);
    }
}

TEST_F(CoordinateTest, SettersRefuseOtherKindsInTheirOwnWords) {
    KrMFColor none{};
    KrMwColor* color = krGFnewKrMwColor(&none);
    ASSERT_EQ(krGFaddColorToWorld(world, color), 0);
    KrObj* faceSet = object(krGEIndexedFaceSet, krNewFaceLeaf());
    ASSERT_EQ(krGFattachColorToShape(faceSet, color), 0);
    capture.take();
    KrMFVec3f list = points({{1, 1, 1}});
    // The Color stores nothing for another kind, yet updates its owners and
    // gives their result.
    EXPECT_EQ(krGFsetColorField(&color->head.head, krGEfieldPoint, krGEmfVec3f, &list), 0);
    // Coordinate refuses a vector set with -1 and stores nothing, so its point count stays 0.
    EXPECT_EQ(krGFsetCoordinateField(&coordinate->head.head, krGEfieldVector, krGEmfVec3f, &list),
              -1);
    EXPECT_EQ(capture.take(), "KrWarning: krGFsetColorField : invalid field kind (point)\n"
                              "KrWarning: krGFsetCoordinateField : invalid field kind (vector)\n");
    EXPECT_EQ(coordinate->point.count, 0);
    krGFclearMFVec3f(&list);
}

} // namespace
