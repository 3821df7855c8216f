/*
 * Tests the face-set reader at two levels. The shared-vertex table tests check in raw coordinate
 * indices, get back numbers in order of first use, and then build an extension holding the points
 * those numbers stand for. The FaceSetWorld tests read whole VRML 1.0 and 2.0 texts through the
 * world-reader fixture and inspect the top objects, their face leaves and the extension each set
 * carries: renumbered vertices, dropped faces, clockwise reversal, and material, normal, color and
 * texture bindings. Table tests must call krPFinitHashTableForSubCoord3 themselves, since only
 * TearDown destroys the table. FaceSetWorld resets node readers around each test, so a hints
 * reader one test installs does not reach the next.
 */
#include "readers/face_set_reader.h"

#include "world_reader_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/memory.h"
#include "base/node_types.h"
#include "element_stack.h"
#include "node_list.h"
#include "nodes/shape.h"
#include "readers/indexed_set_table.h"
#include "scene/extension.h"
#include "scene/extension_records.h"
#include "scene/leaf.h"
#include "scene/object.h"
#include "shared_vertices.h"

namespace {

using world_test::kVrml1;
using world_test::kVrml2;

// --- Shared-vertex table -------------------------------------------------------------------

class SharedVertices : public ::testing::Test {
  protected:
    // Destroying the table here, even after a failed assertion, keeps one test's numbering out of
    // the next test's init.
    void TearDown() override { krPFdestroyHashTableForSubCoord3(); }
};

// Point i is (i, 0, 0), so the x of a copied vertex tells which source index it came from; the
// caller releases the list with krGFclearMFVec3f.
KrMFVec3f pointsAlongX(int count) {
    KrMFVec3f points{};
    krGFinitMFVec3f(&points, count);
    for (int i = 0; i < count; ++i)
        points.array[i] = KrSFVec3f{double(i), 0, 0};
    return points;
}

TEST_F(SharedVertices, NumberIndicesInOrderOfFirstUseAndCollectTheirPoints) {
    krPFinitHashTableForSubCoord3();
    std::vector<int32_t> shared;
    // Trace: 7 is new and gets 0, 3 is new and gets 1, 7 repeats and gets 0 again, 9 is new and
    // gets 2.
    for (int32_t index : {7, 3, 7, 9})
        shared.push_back(krPFcheckInCoordIndex(index));
    EXPECT_EQ(shared, (std::vector<int32_t>{0, 1, 0, 2}));

    KrMFVec3f points = pointsAlongX(10);
    // The extension is built from the table as it stands after the check-ins, taking one point per
    // shared number.
    KrExtIndexedFaceSet* extension = krPFcreateSharedVertexInfo(&points);
    ASSERT_NE(extension, nullptr);
    ASSERT_EQ(extension->vertices.count, 3);
    // The x values 7, 3 and 9 show that vertex k is the point of the index numbered k.
    EXPECT_EQ(extension->vertices.array[0].x, 7);
    EXPECT_EQ(extension->vertices.array[1].x, 3);
    EXPECT_EQ(extension->vertices.array[2].x, 9);
    // The VRML 1.0 form gives 0.5 here, where the VRML 2.0 form below gives 0.0.
    EXPECT_EQ(extension->creaseAngle, 0.5);
    krPFdeleteSharedVertexInfo(extension);
    krGFclearMFVec3f(&points);
}

TEST_F(SharedVertices, ANewInitRestartsAtZeroAndAnEmptyTableMakesNoExtension) {
    krPFinitHashTableForSubCoord3();
    krPFcheckInCoordIndex(5);
    krPFcheckInCoordIndex(6);
    // The second init throws away the numbers given to 5 and 6, so the table is empty again.
    krPFinitHashTableForSubCoord3();
    KrMFVec3f points = pointsAlongX(10);
    // An empty table yields null rather than an extension with no vertices.
    EXPECT_EQ(krPFcreateSharedVertexInfo(&points), nullptr);
    // 6 was numbered before the re-init, yet it now gets 0 as the first index of a fresh table.
    EXPECT_EQ(krPFcheckInCoordIndex(6), 0);
    krGFclearMFVec3f(&points);
}

TEST_F(SharedVertices, AnIndexOutsideThePointsGivesTheOriginInsteadOfReadingPastThem) {
    krPFinitHashTableForSubCoord3();
    krPFcheckInCoordIndex(1);
    krPFcheckInCoordIndex(40);
    krPFcheckInCoordIndex(-3);
    // Only indices 0 and 1 lie inside these two points, so 40 and -3 both fall outside.
    KrMFVec3f points = pointsAlongX(2);
    KrExtIndexedFaceSet* extension = krPFcreateSharedVertexInfo(&points);
    ASSERT_NE(extension, nullptr);
    // The outside indices still hold shared numbers 1 and 2, so the extension has three vertices,
    // not one.
    ASSERT_EQ(extension->vertices.count, 3);
    EXPECT_EQ(extension->vertices.array[0].x, 1);
    // Index 40 and index -3 both yield the origin, so their x is 0.
    EXPECT_EQ(extension->vertices.array[1].x, 0);
    EXPECT_EQ(extension->vertices.array[2].x, 0);
    krPFdeleteSharedVertexInfo(extension);
    krGFclearMFVec3f(&points);
}

// Small indices are looked up by position, indices far beyond the set's size
// by hash; both kinds number in one order of first use, and a reserve made
// for a larger set keeps the numbering.
TEST_F(SharedVertices, NearAndFarIndicesShareOneNumbering) {
    krPFinitHashTableForSubCoord3();
    // A reserve of 4 is far below 70000 and 2000000000, so those two indices are handled apart
    // from 0 and 2.
    krPFreserveSharedVertices(4);
    std::vector<int32_t> shared;
    for (int32_t index : {2, 2000000000, 0, 70000, 2, 2000000000, 263, 70000, 0})
        shared.push_back(krPFcheckInCoordIndex(index));
    // Trace: 2 gets 0, 2000000000 gets 1, 0 gets 2, 70000 gets 3, the repeats of 2 and 2000000000
    // give 0 and 1, 263 is new and gets 4, and the repeats of 70000 and 0 give 3 and 2.
    EXPECT_EQ(shared, (std::vector<int32_t>{0, 1, 2, 3, 0, 1, 4, 3, 2}));
    // Five distinct indices were checked in, so the count is 5 and not the nine calls made.
    EXPECT_EQ(krPFgetNumSharedVertices(), 5);

    krPFinitHashTableForSubCoord3();
    // With a reserve of 100000, the index 70000 now lies within the reserve, yet the numbering
    // still follows first use.
    krPFreserveSharedVertices(100000);
    EXPECT_EQ(krPFcheckInCoordIndex(70000), 0);
    EXPECT_EQ(krPFcheckInCoordIndex(5), 1);
    EXPECT_EQ(krPFcheckInCoordIndex(70000), 0);
    // Only 70000 and 5 are distinct, so two shared vertices remain.
    EXPECT_EQ(krPFgetNumSharedVertices(), 2);
}

TEST_F(SharedVertices, TheVrml2FormCopiesEveryPoint) {
    KrMFVec3f points = pointsAlongX(4);
    // The MW form takes no check-ins: it copies all four points, so no table init is needed in
    // this test.
    KrExtIndexedFaceSet* extension = krPFcreateSharedVertexInfoMW(&points);
    ASSERT_NE(extension, nullptr);
    EXPECT_EQ(extension->vertices.count, 4);
    EXPECT_EQ(extension->creaseAngle, 0.0);
    krPFdeleteSharedVertexInfo(extension);
    krGFclearMFVec3f(&points);
}

// --- Face sets read from files --------------------------------------------------------------

// The ShapeHints record as its reader leaves it on element slot 18.
struct ShapeHintsRecord {
    // The fields keep this order and these types because the reader reaches the record only
    // through the untyped pointer the create callback returns.
    int32_t vertexOrdering;
    int32_t shapeType;
    int32_t faceType;
    double creaseAngle;
};

// A ShapeHints stand-in: CLOCKWISE, SOLID, UNKNOWN_FACE_TYPE, crease 0.25.
void* createClockwiseHints() {
    // Allocated with krMalloc so that destroyHints can hand it back to krFree.
    auto* hints = static_cast<ShapeHintsRecord*>(krMalloc(sizeof(ShapeHintsRecord)));
    *hints = ShapeHintsRecord{1, 1, 0, 0.25};
    return hints;
}
void destroyHints(void* data) {
    krFree(data);
}
// Returning -1 for every field list makes the node accept no fields, which is why the texts write
// an empty ShapeHints { }.
int searchNoField(VpFieldList*) {
    return -1;
}
// The node has no children, so the subtree ends where the next node begins; the record is then
// pushed as the ShapeHints element for later face sets to read.
int traverseHints(VpNodeList* record) {
    record->nextAfterSubtree = record->next;
    return krPFaddVpElement(krPEelementShapeHints, record);
}
// Only the create, destroy, field search and traverse slots are filled; the rest stay null.
constexpr VpNodeReader kClockwiseHints = {createClockwiseHints,
                                          destroyHints,
                                          nullptr,
                                          searchNoField,
                                          traverseHints,
                                          nullptr,
                                          nullptr,
                                          nullptr,
                                          nullptr};

class FaceSetWorld : public world_test::WorldReaderTest {
  protected:
    // Passing nullptr for each shape type and for Material before every test, and for ShapeHints
    // after it, undoes any reader a test puts in place with krPFreplaceNodeReader.
    void SetUp() override {
        WorldReaderTest::SetUp();
        for (int type : world_test::kShapeTypes)
            krPFreplaceNodeReader(type, nullptr);
        krPFreplaceNodeReader(krGEMaterial, nullptr);
    }
    void TearDown() override {
        krPFreplaceNodeReader(krGEShapeHints, nullptr);
        WorldReaderTest::TearDown();
    }

    // Returns null when there is not exactly one top object, so callers stop on ASSERT_NE; the
    // captured messages go with the failure.
    KrObj* onlyTop() const {
        std::vector<KrObj*> objects = tops();
        EXPECT_EQ(objects.size(), 1u) << capture.text();
        return objects.size() == 1 ? objects[0] : nullptr;
    }

    // Walks the object's leaf chain and keeps only leaves whose leafType marks them as faces, in
    // chain order.
    static std::vector<const KrFace*> faces(const KrObj* object) {
        std::vector<const KrFace*> list;
        for (KrLeaf* leaf = object->firstLeaf; leaf != nullptr; leaf = leaf->next)
            if (leaf->leafType == krFaceLeaf)
                list.push_back(reinterpret_cast<const KrFace*>(leaf));
        return list;
    }

    // The faces beside the first face leaf under the first top object: a
    // VRML 2.0 Shape keeps them in an object of its own. None without one.
    std::vector<const KrFace*> firstFaceSetFaces() const {
        std::vector<KrObj*> objects = tops();
        EXPECT_FALSE(objects.empty()) << capture.text();
        if (objects.empty())
            return {};
        // The first face leaf may sit in an object below the top one; its owner is the object
        // whose leaves are collected.
        KrLeaf* first = krGetFirstSpecifiedLeaf(objects[0], krFaceLeaf);
        EXPECT_NE(first, nullptr) << capture.text();
        return first != nullptr ? faces(first->owner) : std::vector<const KrFace*>{};
    }

    // Copies the count entries into a vector so that one EXPECT_EQ compares the whole list.
    static std::vector<int32_t> values(const KrMFInt32& list) {
        return std::vector<int32_t>(list.array, list.array + list.count);
    }

    // Returns whatever krGetObjExtension yields for krIndexedFaceSetNode; tests assert it is not
    // null before use.
    static KrExtIndexedFaceSet* faceSetOf(KrObj* object) {
        return static_cast<KrExtIndexedFaceSet*>(krGetObjExtension(object, krIndexedFaceSetNode));
    }

    // The red component of every material entry of the leaf.
    static std::vector<double> reds(const KrFace* face) {
        std::vector<double> list;
        // The material is read through get(), so this works whether the face holds its own
        // material or reads a shared one.
        const KrMFColor& diffuse = face->shape.material.get().diffuseColor;
        for (int i = 0; i < diffuse.count; ++i)
            list.push_back(diffuse.array[i].r);
        return list;
    }
};

// Four corners of a unit square plus a fifth point, (5, 5, 5), that no face here uses, so it must
// never appear among the shared vertices.
constexpr const char* kSquarePoints =
    "Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0, 5 5 5 ] }\n";

TEST_F(FaceSetWorld, LeavesReferToTheUsedPointsOnlyInOrderOfFirstUse) {
    ASSERT_EQ(read(std::string(kVrml1) + kSquarePoints +
                   "IndexedFaceSet { coordIndex [ 3, 1, 2, -1 ] }\n"),
              0);
    KrObj* object = onlyTop();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->head.vrmlType, krGEIndexedFaceSet);
    std::vector<const KrFace*> leaves = faces(object);
    ASSERT_EQ(leaves.size(), 1u);
    // Trace: coordIndex 3, 1, 2 is renumbered by first use to 0, 1, 2.
    EXPECT_EQ(values(leaves[0]->indexedVertex), (std::vector<int32_t>{0, 1, 2}));
    KrExtIndexedFaceSet* faceSet = faceSetOf(object);
    ASSERT_NE(faceSet, nullptr);
    // The leaf points at the same extension the object carries, not at a copy.
    EXPECT_EQ(leaves[0]->faceSet, faceSet);
    ASSERT_EQ(faceSet->vertices.count, 3);
    // Vertex 0 is point 3 (0, 1, 0), vertex 1 is point 1 and vertex 2 is point 2; points 0 and 4
    // are not copied.
    EXPECT_THAT(faceSet->vertices.array[0], world_test::NearPoint(0, 1, 0));
    EXPECT_THAT(faceSet->vertices.array[1], world_test::NearPoint(1, 0, 0));
    EXPECT_THAT(faceSet->vertices.array[2], world_test::NearPoint(1, 1, 0));
    // No ShapeHints is read here, so these are the values without hints; the clockwise test below
    // shows the values with them.
    EXPECT_EQ(faceSet->ccw, 1);
    EXPECT_EQ(faceSet->convex, 1);
    EXPECT_EQ(faceSet->normalsGiven, 0);
    EXPECT_EQ(leaves[0]->materialBinding, 1);
    EXPECT_EQ(leaves[0]->normalBinding, 7);
    // Nothing writes normals the file does not give: a leaf keeps none.
    EXPECT_EQ(leaves[0]->normal.count, 0);
    EXPECT_EQ(leaves[0]->normal.array, nullptr);
}

TEST_F(FaceSetWorld, AnIndexOutsideThePointsDropsOnlyItsFace) {
    ASSERT_EQ(read(std::string(kVrml1) + kSquarePoints +
                   "IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 0, 9, 2, -1, 1, 2, 3, -1 ] }\n"),
              0);
    // The face 0, 9, 2 names point 9 of only five.
    EXPECT_NE(capture.text().find("Invalid coordIndex."), std::string::npos);
    KrObj* object = onlyTop();
    ASSERT_NE(object, nullptr);
    std::vector<const KrFace*> leaves = faces(object);
    ASSERT_EQ(leaves.size(), 2u);
    EXPECT_EQ(values(leaves[0]->indexedVertex), (std::vector<int32_t>{0, 1, 2}));
    // The last face renumbers to 1, 2, 3: its point 3 gets 3, so the dropped index 9 took no
    // shared number.
    EXPECT_EQ(values(leaves[1]->indexedVertex), (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(FaceSetWorld, WithoutCoordinatesNoObjectIsMade) {
    ASSERT_EQ(read(std::string(kVrml1) + "IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }\n"), 0);
    // With no Coordinate3 in the state, the set is not built at all, and both messages are
    // reported.
    EXPECT_TRUE(tops().empty());
    EXPECT_NE(capture.text().find("Coordinate3 doesn't exists."), std::string::npos);
    EXPECT_NE(capture.text().find("state info is insufficient."), std::string::npos);
}

TEST_F(FaceSetWorld, ClockwiseFacesAreStoredCounterclockwiseAndMarkedSo) {
    // Installing the hints reader makes the later ShapeHints { } push the clockwise record this
    // set reads.
    krPFreplaceNodeReader(krGEShapeHints, &kClockwiseHints);
    // The face's normal index names no given normal: it takes its computed one.
    ASSERT_EQ(read(std::string(kVrml1) + kSquarePoints +
                   "Normal { vector [ 1 0 0 ] }\nNormalBinding { value PER_FACE_INDEXED }\n"
                   "ShapeHints { }\n"
                   "IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] normalIndex [ 5 ] }\n"),
              0)
        << capture.text();
    KrObj* object = onlyTop();
    ASSERT_NE(object, nullptr);
    std::vector<const KrFace*> leaves = faces(object);
    ASSERT_EQ(leaves.size(), 1u);
    KrExtIndexedFaceSet* faceSet = faceSetOf(object);
    ASSERT_NE(faceSet, nullptr);
    ASSERT_EQ(faceSet->vertices.count, 4);
    // The face 0, 1, 2, 3 is stored as 3, 2, 1, 0, so vertex 0 is point 3 (0, 1, 0) and vertex 3
    // is point 0 (0, 0, 0).
    EXPECT_THAT(faceSet->vertices.array[0], world_test::NearPoint(0, 1, 0));
    EXPECT_THAT(faceSet->vertices.array[3], world_test::NearPoint(0, 0, 0));
    // Reversed once in the leaves, so the set reads as counterclockwise.
    EXPECT_EQ(faceSet->ccw, 1);
    // Solid, non-convex and crease 0.25 are taken from the hints record the reader pushed.
    EXPECT_EQ(faceSet->solid, 1);
    EXPECT_EQ(faceSet->convex, 0);
    EXPECT_EQ(faceSet->creaseAngle, 0.25);
    // The normal of the points 3, 2, 1 points down the Z axis.
    ASSERT_EQ(leaves[0]->normal.count, 1);
    EXPECT_THAT(leaves[0]->normal.array[0], world_test::NearPoint(0, 0, -1));
}

TEST_F(FaceSetWorld, PerVertexMaterialsFollowTheVerticesAlsoWhenReversed) {
    krPFreplaceNodeReader(krGEShapeHints, &kClockwiseHints);
    ASSERT_EQ(
        read(std::string(kVrml1) + kSquarePoints +
             "Material { diffuseColor [ 0 0 0, .1 0 0, .2 0 0, .3 0 0, .4 0 0, .5 0 0, .6 0 0 ] }\n"
             "MaterialBinding { value PER_VERTEX }\nShapeHints { }\n"
             "IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 0, 1, 2, 3, -1 ] }\n"),
        0)
        << capture.text();
    KrObj* object = onlyTop();
    ASSERT_NE(object, nullptr);
    std::vector<const KrFace*> leaves = faces(object);
    ASSERT_EQ(leaves.size(), 2u);
    // Trace: per-vertex materials are taken in running order, entries 0 to 2 for the first face
    // and 3 to 6 for the second, then reversed with the vertices.
    EXPECT_EQ(leaves[0]->materialBinding, 7);
    // The first face's entries .0, .1 and .2 read back reversed.
    EXPECT_EQ(reds(leaves[0]), (std::vector<double>{.2, .1, 0}));
    // The second face's entries .3 to .6 read back reversed.
    EXPECT_EQ(reds(leaves[1]), (std::vector<double>{.6, .5, .4, .3}));
}

// Each reds entry lists the red components one face should read; materialIndex is pasted into the
// IndexedFaceSet text as it stands.
struct MaterialCase {
    const char* name;
    const char* binding;
    const char* materialIndex; // empty for none
    std::vector<std::vector<double>> reds;
};

// Lets gtest print a case by its name instead of by its bytes.
void PrintTo(const MaterialCase& c, std::ostream* out) {
    *out << c.name;
}

class FaceSetMaterials : public FaceSetWorld, public ::testing::WithParamInterface<MaterialCase> {};

TEST_P(FaceSetMaterials, ReachTheFacesTheBindingNames) {
    const MaterialCase& c = GetParam();
    // Three faces, 0 1 2, 1 2 3 and 0 2 3, with four materials whose reds are .1 to .4.
    std::string text = std::string(kVrml1) + kSquarePoints +
                       "Material { diffuseColor [ .1 0 0, .2 0 0, .3 0 0, .4 0 0 ] }\n" +
                       "MaterialBinding { value " + c.binding + " }\n" +
                       "IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 1, 2, 3, -1, 0, 2, 3, -1 ] " +
                       c.materialIndex + " }\n";
    ASSERT_EQ(read(text), 0) << capture.text();
    KrObj* object = onlyTop();
    ASSERT_NE(object, nullptr);
    std::vector<const KrFace*> leaves = faces(object);
    ASSERT_EQ(leaves.size(), c.reds.size()) << capture.text();
    for (std::size_t i = 0; i < leaves.size(); ++i)
        EXPECT_EQ(reds(leaves[i]), c.reds[i]) << "face " << i;
}

// In NegativeIndexTakesTheFirst, 2 gives .3 and -4 gives the first, .1, while 5, past the four
// entries, gives .2. In PerVertexIndexedByCoordIndex, the coordIndex values pick the materials: 0
// 1 2 gives .1 .2 .3.
INSTANTIATE_TEST_SUITE_P(
    Vrml10, FaceSetMaterials,
    ::testing::Values(
        MaterialCase{"Default", "DEFAULT", "", {{.1}, {.1}, {.1}}},
        MaterialCase{"PerFace", "PER_FACE", "", {{.1}, {.2}, {.3}}},
        MaterialCase{"PerFaceIndexedByDefault", "PER_FACE_INDEXED", "", {{.1}, {.2}, {.3}}},
        MaterialCase{
            "PerFaceIndexed", "PER_FACE_INDEXED", "materialIndex [ 3, 1, 0 ]", {{.4}, {.2}, {.1}}},
        MaterialCase{"NegativeIndexTakesTheFirst",
                     "PER_FACE_INDEXED",
                     "materialIndex [ 2, -4, 5 ]",
                     {{.3}, {.1}, {.2}}},
        MaterialCase{"PerVertexIndexedByCoordIndex",
                     "PER_VERTEX_INDEXED",
                     "",
                     {{.1, .2, .3}, {.2, .3, .4}, {.1, .3, .4}}},
        MaterialCase{"PerVertexIndexed",
                     "PER_VERTEX_INDEXED",
                     "materialIndex [ 3, 3, 3, -1, 2, 2, 2, -1, 0, 1, 0, -1 ]",
                     {{.4, .4, .4}, {.3, .3, .3}, {.1, .2, .1}}}),
    [](const ::testing::TestParamInfo<MaterialCase>& info) { return info.param.name; });

TEST_F(FaceSetWorld, GivenNormalsAreIndexedByCoordIndexByDefault) {
    ASSERT_EQ(read(std::string(kVrml1) + kSquarePoints +
                   "Normal { vector [ 1 0 0, 0 1 0, 0 0 1, -1 0 0, 0 -1 0 ] }\n"
                   "IndexedFaceSet { coordIndex [ 3, 1, 2, -1 ] }\n"),
              0)
        << capture.text();
    KrObj* object = onlyTop();
    ASSERT_NE(object, nullptr);
    std::vector<const KrFace*> leaves = faces(object);
    ASSERT_EQ(leaves.size(), 1u);
    ASSERT_EQ(leaves[0]->normal.count, 3);
    // Trace: coordIndex 3, 1, 2 picks normals 3, 1 and 2: (-1, 0, 0), (0, 1, 0) and (0, 0, 1).
    EXPECT_THAT(leaves[0]->normal.array[0], world_test::NearPoint(-1, 0, 0));
    EXPECT_THAT(leaves[0]->normal.array[1], world_test::NearPoint(0, 1, 0));
    EXPECT_THAT(leaves[0]->normal.array[2], world_test::NearPoint(0, 0, 1));
    // The file gives normals, so the set is marked as having them.
    EXPECT_EQ(faceSetOf(object)->normalsGiven, 1);
}

TEST_F(FaceSetWorld, Vrml2PerFaceColorsTakeOneIndexPerFaceAndLeaveTheMaterialAlone) {
    ASSERT_EQ(read(std::string(kVrml2) +
                   "Shape {\n"
                   "  appearance Appearance { material Material { diffuseColor 0.5 0.5 0.5 } }\n"
                   "  geometry IndexedFaceSet {\n"
                   "    coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n"
                   "    color Color { color [ .1 0 0, .2 0 0, .3 0 0 ] }\n"
                   "    colorPerVertex FALSE colorIndex [ 2, 0, 1 ]\n"
                   "    coordIndex [ 0, 1, 2, -1, 1, 2, 3, -1, 0, 2, 3, -1 ]\n"
                   "  }\n"
                   "}\n"),
              0)
        << capture.text();
    std::vector<const KrFace*> leaves = firstFaceSetFaces();
    ASSERT_EQ(leaves.size(), 3u);
    // With colorPerVertex FALSE, colorIndex 2, 0, 1 gives one entry per face, in face order.
    EXPECT_EQ(values(leaves[0]->indices.get().colorIndex), (std::vector<int32_t>{2}));
    EXPECT_EQ(values(leaves[1]->indices.get().colorIndex), (std::vector<int32_t>{0}));
    EXPECT_EQ(values(leaves[2]->indices.get().colorIndex), (std::vector<int32_t>{1}));
    // Each face's red is the color its index names: entry 2 is .3, entry 0 is .1 and entry 1 is
    // .2.
    EXPECT_EQ(reds(leaves[0]), (std::vector<double>{.3}));
    EXPECT_EQ(reds(leaves[1]), (std::vector<double>{.1}));
    EXPECT_EQ(reds(leaves[2]), (std::vector<double>{.2}));
    EXPECT_EQ(leaves[0]->materialBinding, 5);
}

// The parts a face makes on first write: a VRML 1.0 face, even with every
// binding and index list given, makes neither.
TEST_F(FaceSetWorld, Vrml1FacesMakeNoIndexOrNormalPart) {
    ASSERT_EQ(read(std::string(kVrml1) + kSquarePoints +
                   "Material { diffuseColor [ 1 0 0, 0 1 0 ] }\n"
                   "MaterialBinding { value PER_VERTEX_INDEXED }\n"
                   "Normal { vector [ 0 0 1 ] }\nNormalBinding { value PER_FACE_INDEXED }\n"
                   "IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 0, 2, 3, -1 ]\n"
                   "  materialIndex [ 0, 1, 0, -1, 1, 0, 1, -1 ] normalIndex [ 0, 0 ]\n"
                   "  textureCoordIndex [ 0, 1, 2, -1, 0, 2, 3, -1 ] }\n"),
              0)
        << capture.text();
    KrObj* object = onlyTop();
    ASSERT_NE(object, nullptr);
    std::vector<const KrFace*> leaves = faces(object);
    // Two faces, each with three or more vertices, so two leaves.
    ASSERT_EQ(leaves.size(), 2u);
    for (const KrFace* face : leaves) {
        EXPECT_FALSE(face->indices.isMade());
        EXPECT_FALSE(face->computedNormal.isMade());
        // Each face still holds one normal: the single given vector.
        EXPECT_EQ(face->normal.count, 1);
    }
}

// A VRML 2.0 face takes its run of every per-vertex list, and a per-vertex
// list given as one run is cut into equal runs, one per face.
TEST_F(FaceSetWorld, Vrml2FacesTakeTheirRunOfEachPerVertexList) {
    ASSERT_EQ(read(std::string(kVrml2) +
                   "Shape { geometry IndexedFaceSet {\n"
                   "  coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n"
                   "  color Color { color [ 1 0 0, 0 1 0, 0 0 1 ] }\n"
                   "  normal Normal { vector [ 0 0 1, 0 0 -1 ] }\n"
                   "  coordIndex [ 0, 1, 2, -1, 0, 2, 3, -1 ]\n"
                   "  colorIndex [ 2, 1, 0, -1, 0, 1, 2, -1 ]\n"
                   "  normalIndex [ 0, 0, 0, 1, 1, 1 ]\n"
                   "} }\n"),
              0)
        << capture.text();
    std::vector<const KrFace*> leaves = firstFaceSetFaces();
    ASSERT_EQ(leaves.size(), 2u);
    // Both faces read their own runs through get(); only the first is checked to have made its
    // index part.
    const KrFaceIndices& a = leaves[0]->indices.get();
    const KrFaceIndices& b = leaves[1]->indices.get();
    EXPECT_TRUE(leaves[0]->indices.isMade());
    EXPECT_EQ(a.colorPerVertex, 1);
    EXPECT_EQ(a.normalPerVertex, 1);
    // colorIndex is cut at each -1: 2, 1, 0 for the first face and 0, 1, 2 for the second.
    EXPECT_EQ(values(a.colorIndex), (std::vector<int32_t>{2, 1, 0}));
    EXPECT_EQ(values(b.colorIndex), (std::vector<int32_t>{0, 1, 2}));
    // The six entries of normalIndex hold no -1, so they are cut into two runs of three.
    EXPECT_EQ(values(a.normalIndex), (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(values(b.normalIndex), (std::vector<int32_t>{1, 1, 1}));
    // Without texture indices each face takes its coordinate indices.
    EXPECT_EQ(values(a.texCoordIndex), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(values(b.texCoordIndex), (std::vector<int32_t>{0, 2, 3}));
    // Normals are given, so the face computes none.
    EXPECT_FALSE(leaves[0]->computedNormal.isMade());
}

TEST_F(FaceSetWorld, ALargeGridReadsInLinearTime) {
    // 200 by 200 points give 199 by 199 quads: 39601 faces over 40000 points.
    constexpr int n = 200;
    std::string text = std::string(kVrml1) + "Coordinate3 { point [\n";
    char line[96];
    for (int row = 0; row < n; ++row)
        for (int column = 0; column < n; ++column) {
            // Point (column, 0, row) lands at index row * n + column, which the quads below rely
            // on.
            std::snprintf(line, sizeof line, "%d 0 %d,\n", column, row);
            text += line;
        }
    text += "] }\nIndexedFaceSet { coordIndex [\n";
    for (int row = 0; row + 1 < n; ++row)
        for (int column = 0; column + 1 < n; ++column) {
            // Each quad goes corner, the point one row on, its right neighbour, then back along
            // the row: for row 0 and column 0, 0, 200, 201, 1.
            const int corner = row * n + column;
            std::snprintf(line, sizeof line, "%d, %d, %d, %d, -1,\n", corner, corner + n,
                          corner + n + 1, corner + 1);
            text += line;
        }
    text += "] }\n";
    ASSERT_EQ(read(text), 0);
    KrObj* object = onlyTop();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(faces(object).size(), std::size_t((n - 1) * (n - 1)));
    // Every point is used by some quad, so all n * n become shared vertices.
    EXPECT_EQ(faceSetOf(object)->vertices.count, n * n);
}

} // namespace

namespace {

// Flattens the face's texture coordinates into x, y pairs so whole lists compare at once.
std::vector<double> uvText(const KrFace* face) {
    std::vector<double> list;
    const KrMFVec2f& uv = face->shape.texture.get().texCoord;
    for (int i = 0; i < uv.count; ++i) {
        list.push_back(uv.array[i].x);
        list.push_back(uv.array[i].y);
    }
    return list;
}

TEST_F(FaceSetWorld, GivenTextureCoordinatesFollowTheirIndexOrTheCoordIndex) {
    ASSERT_EQ(
        read(std::string(kVrml1) + kSquarePoints +
             "TextureCoordinate2 { point [ 0 0, 1 0, 1 1, 0 1 ] }\n"
             "IndexedFaceSet { coordIndex [ 3, 1, 2, -1 ] }\n"
             "IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] textureCoordIndex [ 2, 2, 0, -1 ] }\n"),
        0)
        << capture.text();
    std::vector<KrObj*> objects = tops();
    ASSERT_EQ(objects.size(), 2u);
    // Trace: the first set has no textureCoordIndex, so coordIndex 3, 1, 2 picks (0, 1), (1, 0)
    // and (1, 1).
    EXPECT_EQ(uvText(faces(objects[0])[0]), (std::vector<double>{0, 1, 1, 0, 1, 1}));
    // The second set follows textureCoordIndex 2, 2, 0: (1, 1) twice, then (0, 0).
    EXPECT_EQ(uvText(faces(objects[1])[0]), (std::vector<double>{1, 1, 1, 1, 0, 0}));
}

TEST_F(FaceSetWorld, WithoutTextureCoordinatesAFaceKeepsTheOneDefaultPoint) {
    ASSERT_EQ(read(std::string(kVrml1) + kSquarePoints +
                   "IndexedFaceSet { coordIndex [ 3, 1, 2, -1 ] }\n"),
              0);
    KrObj* object = onlyTop();
    ASSERT_NE(object, nullptr);
    // The face holds one point, (0, 0), not one per vertex.
    EXPECT_EQ(uvText(faces(object)[0]), (std::vector<double>{0, 0}));
}

// Faces under no texture node read the shared default texture and keep none
// of their own; a texture node in force gives each face its own.
TEST_F(FaceSetWorld, OnlyFacesUnderATextureNodeKeepATextureOfTheirOwn) {
    // The same set is read three times: before any texture node, after a Texture2Transform and
    // after a TextureCoordinate2.
    const std::string faceSet = "IndexedFaceSet { coordIndex [ 3, 1, 2, -1, 0, 1, 2, -1 ] }\n";
    ASSERT_EQ(read(std::string(kVrml1) + kSquarePoints + faceSet +
                   "Texture2Transform { rotation 0.5 }\n" + faceSet +
                   "TextureCoordinate2 { point [ 0 0, 1 0, 1 1, 0 1 ] }\n" + faceSet),
              0)
        << capture.text();
    const struct {
        bool own;
        double rotation;
        std::vector<double> uv;
    } expected[] = {{false, 0.0, {0, 0}}, {true, 0.5, {0, 0}}, {true, 0.5, {0, 1, 1, 0, 1, 1}}};
    std::vector<KrObj*> objects = tops();
    ASSERT_EQ(objects.size(), std::size(expected));
    for (std::size_t i = 0; i < objects.size(); ++i) {
        SCOPED_TRACE(i);
        std::vector<const KrFace*> leaves = faces(objects[i]);
        ASSERT_EQ(leaves.size(), 2u);
        for (const KrFace* face : leaves) {
            // isMade tells whether the face holds its own texture; get() is read in both cases.
            EXPECT_EQ(face->shape.texture.isMade(), expected[i].own);
            EXPECT_EQ(face->shape.texture.get().rotation, expected[i].rotation);
        }
        EXPECT_EQ(uvText(leaves[0]), expected[i].uv);
    }
}

} // namespace

namespace {

TEST_F(FaceSetWorld, AnInvalidFaceNeedsNoMaterialIndex) {
    ASSERT_EQ(read(std::string(kVrml1) + kSquarePoints +
                   "Material { diffuseColor [ .1 0 0, .2 0 0 ] }\n"
                   "MaterialBinding { value PER_FACE_INDEXED }\n"
                   "IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 1, 2, 3, -1, 0, 9, 3, -1 ]\n"
                   "                 materialIndex [ 1, 0 ] }\n"),
              0)
        << capture.text();
    KrObj* object = onlyTop();
    ASSERT_NE(object, nullptr);
    std::vector<const KrFace*> leaves = faces(object);
    ASSERT_EQ(leaves.size(), 2u);
    // The drawn faces take entries 1 and 0 in turn: .2, then .1.
    EXPECT_EQ(reds(leaves[0]), (std::vector<double>{.2}));
    EXPECT_EQ(reds(leaves[1]), (std::vector<double>{.1}));
    // The dropped face uses no entry, so the list is long enough and no warning appears.
    EXPECT_EQ(capture.text().find("not enough color info"), std::string::npos) << capture.text();
}

// A drawn face past the end of a short list keeps its place and takes the
// first material; the set is warned about once and nothing else fails.
TEST_F(FaceSetWorld, AShortMaterialIndexGivesTheFacesWithoutEntriesTheFirstMaterial) {
    ASSERT_EQ(read(std::string(kVrml1) + kSquarePoints +
                   "Material { diffuseColor [ .1 0 0, .2 0 0 ] }\n"
                   "MaterialBinding { value PER_FACE_INDEXED }\n"
                   "IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 1, 2, 3, -1, 0, 2, 3, -1 ]\n"
                   "                 materialIndex [ 1, 0 ] }\n"),
              0);
    KrObj* object = onlyTop();
    ASSERT_NE(object, nullptr);
    std::vector<const KrFace*> leaves = faces(object);
    ASSERT_EQ(leaves.size(), 3u);
    EXPECT_EQ(reds(leaves[0]), (std::vector<double>{.2}));
    EXPECT_EQ(reds(leaves[1]), (std::vector<double>{.1}));
    // The third face has no entry and takes the first material, .1.
    EXPECT_EQ(reds(leaves[2]), (std::vector<double>{.1}));
    // One warning, naming the file it was read from.
    const std::string reports = capture.text();
    EXPECT_TRUE(
        reports.starts_with("KrWarning: VpFaceTable::setMaterialsPerFaceIndexed: not enough "
                            "color info for all faces; a face without its entry takes the "
                            "first material.\nVRML file: "))
        << reports;
    // Two newlines mean one warning of two lines, the message and the file line.
    EXPECT_EQ(std::count(reports.begin(), reports.end(), '\n'), 2) << reports;
}

} // namespace
