/*
 * Tests krGetBoundingCube on objects built in a fresh world. local_min and local_max bound an
 * object's leaves and children in its own frame; p_local_min and p_local_max bound the same
 * contents in its parent's frame after the placement's rotation and translation. Cubes are cached
 * on the object, with flags marking which parts are valid. krInvalidateBoundingCubeOnMove and
 * krSetLeafBoundingCube mark parts stale, and the next query recomputes only those. Face and line
 * leaves read their vertices from a face set held by the fixture; the tests check bad indices,
 * short lists and leaves with no cube for their warnings and a null result.
 */
#include "scene/bounding_cube.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/rotate_trans.h"
#include "nodes/bindables.h"
#include "nodes/shape.h"
#include "scene/extension_records.h"
#include "scene/leaf.h"
#include "scene/object.h"
#include "scene/world.h"

namespace {

using Vec = std::array<double, 3>;

// Rotation by angle about a unit axis, for row vectors (p * R).
void setRotation(KrRotateTrans& rt, Vec axis, double angle) {
    // Builds the axis-angle matrix for column vectors (R * p) and stores its transpose, because m
    // is applied to row vectors. For example, axis {0,1,0} and angle pi/2 give m[0][2] = -1, so
    // (1,0,0) maps to (0,0,-1).
    const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    const auto [x, y, z] = axis;
    const double columnForm[3][3] = {{t * x * x + c, t * x * y - s * z, t * x * z + s * y},
                                     {t * x * y + s * z, t * y * y + c, t * y * z - s * x},
                                     {t * x * z - s * y, t * y * z + s * x, t * z * z + c}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            rt.m[i][j] = columnForm[j][i];
}

class BoundingCubeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        krResetFlags();
        world = krNewWorld("file:///scene.wrl");
        ASSERT_NE(world, nullptr);
        // The id counter is set up for each test before any object is made.
        ASSERT_EQ(krSetupIdCounter(-10000, -1, 0), 0);
    }
    void TearDown() override {
        // faceSet is a fixture member that leaves only point at; its vertex list is freed here,
        // before the world goes.
        krGFclearMFVec3f(&faceSet.vertices);
        EXPECT_EQ(krDeleteWorld(world), 0);
        krResetFlags();
    }

    // Objects without a parent become top objects of scene.wrl; the rest are added as children of
    // the parent.
    KrObj* make(KrObj* parent = nullptr) {
        KrObj* obj = nullptr;
        EXPECT_EQ(krNewKrObj(world, &obj, 0), 0);
        if (parent != nullptr)
            EXPECT_EQ(krAddChild(parent, obj), 0);
        else
            EXPECT_EQ(krMakeItTopObj(obj, "scene.wrl"), 0);
        return obj;
    }

    // Replaces the vertex list, freeing any earlier one first.
    void setVertices(std::initializer_list<Vec> points) {
        krGFclearMFVec3f(&faceSet.vertices);
        ASSERT_EQ(krGFinitMFVec3f(&faceSet.vertices, int(points.size())), 0);
        int i = 0;
        for (const Vec& p : points)
            faceSet.vertices.array[i++] = {p[0], p[1], p[2]};
    }

    // Each inner list becomes one face leaf with those vertex indices, all pointing at the
    // fixture's faceSet; an empty list leaves that face with no indices.
    KrObj* faceObject(std::initializer_list<std::initializer_list<int>> faces) {
        KrObj* obj = make();
        for (const auto& indices : faces) {
            auto* face = reinterpret_cast<KrFace*>(krNewFaceLeaf());
            if (indices.size() > 0) {
                EXPECT_EQ(krGFinitMFInt32(&face->indexedVertex, int(indices.size())), 0);
                std::copy(indices.begin(), indices.end(), face->indexedVertex.array);
            }
            face->faceSet = &faceSet;
            krAddLeaf(obj, 0, &face->shape.head);
        }
        return obj;
    }

    KrObj* sphereObject(double radius, KrObj* parent = nullptr) {
        KrObj* obj = make(parent);
        auto* sphere = reinterpret_cast<KrSphere*>(krNewSphereLeaf());
        sphere->radius = radius;
        krAddLeaf(obj, 0, &sphere->shape.head);
        return obj;
    }

    // Compares each axis within 1e-12 and reports min or max and the axis index on failure.
    static void expectCube(const double min[3], const double max[3], Vec wantMin, Vec wantMax) {
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(min[i], wantMin[i], 1e-12) << "min " << i;
            EXPECT_NEAR(max[i], wantMax[i], 1e-12) << "max " << i;
        }
    }

    KrWorld* world = nullptr;
    KrExtIndexedFaceSet faceSet{};
};

TEST_F(BoundingCubeTest, RotatedBoxGivesTheExactParentBox) {
    setVertices({{-1, -2, -3},
                 {1, -2, -3},
                 {1, 2, -3},
                 {-1, 2, -3},
                 {-1, -2, 3},
                 {1, -2, 3},
                 {1, 2, 3},
                 {-1, 2, 3}});
    KrObj* box = make();
    KrLeaf* cube = krNewCubeLeaf();
    // krNewCubeLeaf returns a chain of leaves linked by next, each treated as a face; every one is
    // pointed at the fixture's eight vertices.
    for (KrLeaf* leaf = cube; leaf != nullptr; leaf = leaf->next)
        reinterpret_cast<KrFace*>(leaf)->faceSet = &faceSet;
    krAddLeaf(box, 0, cube);
    const double n = std::sqrt(14.0);
    // The axis (1,2,3)/sqrt(14) has unit length.
    setRotation(box->placement.edit().localTransform, {1 / n, 2 / n, 3 / n}, 0.7);
    box->placement.edit().localTransform.t = {5, -1, 2};

    // The expected parent box is computed independently: each vertex v gives v * m + t, and the
    // minimum and maximum are kept per axis.
    Vec low{1e9, 1e9, 1e9}, high{-1e9, -1e9, -1e9};
    for (int k = 0; k < faceSet.vertices.count; ++k) {
        const KrSFVec3f& p = faceSet.vertices.array[k];
        const double in[3] = {p.x, p.y, p.z};
        const double t[3] = {5, -1, 2};
        for (int j = 0; j < 3; ++j) {
            double v = t[j];
            for (int i = 0; i < 3; ++i)
                v += in[i] * box->placement.get().localTransform.m[i][j];
            low[j] = std::min(low[j], v);
            high[j] = std::max(high[j], v);
        }
    }
    const boundingCube* result = krGetBoundingCube(box);
    ASSERT_NE(result, nullptr);
    // The vertices are the corners of the local box, so the parent box must equal their
    // transformed extremes exactly.
    expectCube(result->local_min, result->local_max, {-1, -2, -3}, {1, 2, 3});
    expectCube(result->p_local_min, result->p_local_max, low, high);
}

TEST_F(BoundingCubeTest, SphereTurnedAboutYWidensInXAndZ) {
    KrObj* ball = sphereObject(1.0);
    // After a 45 degree turn about y, a corner such as (1,1,1) reaches x = sqrt(2). The widening
    // shows that the parent box comes from the rotated local box, not from the sphere itself,
    // whose extent would stay 1.
    setRotation(ball->placement.edit().localTransform, {0, 1, 0}, M_PI / 4);
    const boundingCube* cube = krGetBoundingCube(ball);
    ASSERT_NE(cube, nullptr);
    const double r = std::sqrt(2.0);
    expectCube(cube->p_local_min, cube->p_local_max, {-r, -1, -r}, {r, 1, r});
}

TEST_F(BoundingCubeTest, EmptyObjectIsAPointAtItsPlace) {
    // An object with no leaves or children gets a zero-size box at its origin; in the parent frame
    // that point is its translation.
    KrObj* empty = make();
    empty->placement.edit().localTransform.t = {1, 2, 3};
    const boundingCube* cube = krGetBoundingCube(empty);
    ASSERT_NE(cube, nullptr);
    expectCube(cube->local_min, cube->local_max, {0, 0, 0}, {0, 0, 0});
    expectCube(cube->p_local_min, cube->p_local_max, {1, 2, 3}, {1, 2, 3});
}

TEST_F(BoundingCubeTest, GroupsJoinTheChildrenThatHaveACube) {
    KrObj* lights = make();
    KrObj* light = make(lights);
    krAddLeaf(light, 0, &krGFnewKrFog()->head);
    KrObj* emptyGroup = make(lights);
    make(emptyGroup);
    // The group joins its children's boxes: the Fog child placed at x = 4 and the empty group at
    // the origin give (0,0,0) to (4,0,0).
    light->placement.edit().localTransform.t = {4, 0, 0};
    const boundingCube* cube = krGetBoundingCube(lights);
    ASSERT_NE(cube, nullptr);
    expectCube(cube->local_min, cube->local_max, {0, 0, 0}, {4, 0, 0});

    KrObj* onlyExtrusion = make();
    // An extrusion leaf gives no cube and warns. A group whose only child has no cube gets null,
    // while the sphere child of radius 2 is enough for mixed to get one.
    krAddLeaf(make(onlyExtrusion), 0, &krGFnewKrMwExtrusion()->shape.head);
    KrObj* mixed = make();
    krAddLeaf(make(mixed), 0, &krGFnewKrMwExtrusion()->shape.head);
    sphereObject(2.0, mixed);
    KrDiagnosticCapture capture;
    EXPECT_EQ(krGetBoundingCube(onlyExtrusion), nullptr);
    EXPECT_EQ(capture.take(), "KrWarning: krSetExtrusionBoundingCube(): not yet implemented\n");
    cube = krGetBoundingCube(mixed);
    ASSERT_NE(cube, nullptr);
    expectCube(cube->local_min, cube->local_max, {-2, -2, -2}, {2, 2, 2});
    // Cached: a second query recomputes nothing and so warns no more.
    EXPECT_EQ(krGetBoundingCube(onlyExtrusion), nullptr);
    // text() shows the capture still holds only the one warning from the first query.
    EXPECT_EQ(capture.text(), "KrWarning: krSetExtrusionBoundingCube(): not yet implemented\n");
}

TEST_F(BoundingCubeTest, MovingAChildRecomputesOnlyWhatIsStale) {
    KrObj* group = make();
    KrObj* ball = sphereObject(1.0, group);
    ASSERT_NE(krGetBoundingCube(group), nullptr);
    expectCube(group->boundingCube.get().local_min, group->boundingCube.get().local_max, {-1, -1, -1},
               {1, 1, 1});

    ball->placement.edit().localTransform.t = {10, 0, 0};
    // Moving a child clears its parent-frame flag and the group's local flag but keeps the child's
    // own local cube valid.
    krInvalidateBoundingCubeOnMove(ball);
    EXPECT_EQ(ball->obj_flags & KR_OBJ_PARENT_CUBE_VALID, 0u);
    EXPECT_NE(ball->obj_flags & KR_OBJ_LOCAL_CUBE_VALID, 0u);
    EXPECT_EQ(group->obj_flags & KR_OBJ_LOCAL_CUBE_VALID, 0u);
    // The sphere's own cube is not recomputed: a change to it stays unseen.
    reinterpret_cast<KrSphere*>(ball->firstLeaf)->radius = 5.0;
    // The group is rebuilt from the moved child's cached radius-1 box, shifted to x = 10.
    const boundingCube* cube = krGetBoundingCube(group);
    ASSERT_NE(cube, nullptr);
    expectCube(cube->local_min, cube->local_max, {9, -1, -1}, {11, 1, 1});

    // Announcing the leaf change does recompute it.
    krSetLeafBoundingCube(ball);
    cube = krGetBoundingCube(group);
    // With radius 5 the child box is plus or minus 5 about (10,0,0).
    expectCube(cube->local_min, cube->local_max, {5, -5, -5}, {15, 5, 5});
}

TEST_F(BoundingCubeTest, BoundingSphereSurroundsTheLocalCube) {
    KrObj* obj = make();
    auto* points = reinterpret_cast<KrPointSet*>(krNewPointSetLeaf());
    points->points = krGFnewMFVec3f(2);
    points->points->array[0] = {-1, -2, -2};
    points->points->array[1] = {1, 2, 2};
    krAddLeaf(obj, 0, &points->shape.head);
    double center[3] = {9, 9, 9};
    double radius = 0;
    // The call returns 1 on success. Points (-1,-2,-2) and (1,2,2) give a box centred at the
    // origin with half-diagonal sqrt(1+4+4) = 3.
    EXPECT_EQ(krSetBSphereCenterAndRadius(obj, center, &radius), 1);
    expectCube(center, center, {0, 0, 0}, {0, 0, 0});
    EXPECT_DOUBLE_EQ(radius, 3.0);

    KrObj* none = make();
    krAddLeaf(none, 0, &krGFnewKrMwExtrusion()->shape.head);
    KrDiagnosticCapture capture;
    // With no cube the call returns 0 and leaves radius as it was.
    EXPECT_EQ(krSetBSphereCenterAndRadius(none, center, &radius), 0);
    EXPECT_EQ(radius, 3.0);
}

// Bad indices, a missing coordinate list and short height lists never read
// outside the leaf's lists: what is missing is skipped with a warning.
TEST_F(BoundingCubeTest, FaceIndicesOutsideTheListAreSkipped) {
    setVertices({{0, 0, 0}, {1, 2, 3}, {-4, 0, 1}});
    // Indices 7 and -2 in the first face and 3 in the last fall outside the three vertices, and
    // the middle face has none. The box comes from vertices 0, 1 and 2 only, and each face with
    // bad indices warns once with its count.
    KrObj* obj = faceObject({{0, 1, 7, -2}, {}, {2, 3}});
    KrDiagnosticCapture capture;
    const boundingCube* cube = krGetBoundingCube(obj);
    ASSERT_NE(cube, nullptr);
    expectCube(cube->local_min, cube->local_max, {-4, 0, 0}, {1, 2, 3});
    EXPECT_EQ(capture.text(),
              "KrWarning: krSetFaceBoundingCube: 2 vertex indices outside the coordinate list "
              "skipped.\n"
              "KrWarning: krSetFaceBoundingCube: 1 vertex indices outside the coordinate list "
              "skipped.\n");

    // A face whose every index is outside the list yields no cube and an empty-leaves warning.
    KrObj* noneValid = faceObject({{5, 6}});
    capture.take();
    EXPECT_EQ(krGetBoundingCube(noneValid), nullptr);
    EXPECT_NE(capture.text().find("KrWarning: krSetFaceBoundingCube: empty leaves.\n"),
              std::string::npos);

    KrObj* noList = faceObject({{0, 1}});
    // Without a coordinate list, every index is skipped with its count, and again there is no
    // cube.
    reinterpret_cast<KrFace*>(noList->firstLeaf)->faceSet = nullptr;
    capture.take();
    EXPECT_EQ(krGetBoundingCube(noList), nullptr);
    EXPECT_EQ(capture.text(),
              "KrWarning: krSetFaceBoundingCube: no coordinate list; 2 vertices skipped.\n"
              "KrWarning: krSetFaceBoundingCube: empty leaves.\n");
}

TEST_F(BoundingCubeTest, FaceChainStopsAtAStranger) {
    setVertices({{0, 0, 0}, {1, 1, 1}, {10, 10, 10}});
    KrObj* obj = faceObject({{0, 1}});
    // Only the face's vertices 0 and 1 bound the object; the sphere leaf after the face adds
    // nothing, and the face chain warns about it.
    krAddLeaf(obj, 0, krNewSphereLeaf());
    KrDiagnosticCapture capture;
    const boundingCube* cube = krGetBoundingCube(obj);
    ASSERT_NE(cube, nullptr);
    expectCube(cube->local_min, cube->local_max, {0, 0, 0}, {1, 1, 1});
    EXPECT_EQ(capture.text(),
              "KrWarning: krSetFaceBoundingCube: KrFace is linked to another type of a leaf\n\n");
}

TEST_F(BoundingCubeTest, LinesUseTheirVertexIndices) {
    setVertices({{0, 0, 0}, {1, -1, 2}, {3, 0, 0}});
    KrObj* obj = make();
    auto* line = reinterpret_cast<KrLine*>(krNewLineLeaf());
    // Indices 1 and 2 select (1,-1,2) and (3,0,0), so vertex 0 at the origin stays out of the box.
    ASSERT_EQ(krGFinitMFInt32(&line->indexedVertex, 2), 0);
    line->indexedVertex.array[0] = 1;
    line->indexedVertex.array[1] = 2;
    line->faceSet = &faceSet;
    krAddLeaf(obj, 0, &line->shape.head);
    const boundingCube* cube = krGetBoundingCube(obj);
    ASSERT_NE(cube, nullptr);
    expectCube(cube->local_min, cube->local_max, {1, -1, 0}, {3, 0, 2});
}

TEST_F(BoundingCubeTest, ElevationGridReadsOnlyTheHeightsItHas) {
    struct Case {
        int xDimension, zDimension, heights;
        bool hasCube;
        double top;
        bool warns;
    };
    // With xSpacing 0.5 and zSpacing 2, a 3 by 2 grid spans x 0 to 1 and z 0 to 2. Heights i - 1
    // give y from -1 up to the last height read: 4 with six heights, 2 with four.
    const Case cases[] = {
        {3, 2, 6, true, 4.0, false}, // the whole grid
        {3, 2, 4, true, 2.0, true},  // short list: the heights given
        {3, 2, 0, false, 0.0, false},  {0, 2, 4, false, 0.0, false}, // a grid without points
        {-3, 2, 4, false, 0.0, false},
    };
    for (const Case& c : cases) {
        KrObj* obj = make();
        KrMwElevationGrid* grid = krGFnewKrMwElevationGrid();
        grid->xDimension = c.xDimension;
        grid->zDimension = c.zDimension;
        grid->xSpacing = 0.5;
        grid->zSpacing = 2.0;
        if (c.heights > 0) {
            ASSERT_EQ(krGFinitMFFloat(&grid->height, c.heights), 0);
            for (int i = 0; i < c.heights; ++i)
                grid->height.array[i] = i - 1.0;
        }
        krAddLeaf(obj, 0, &grid->shape.head);
        KrDiagnosticCapture capture;
        const boundingCube* cube = krGetBoundingCube(obj);
        // Zero or negative dimensions, or no heights, give no cube and no warning; a short height
        // list gives a cube from the heights present plus a warning.
        EXPECT_EQ(cube != nullptr, c.hasCube) << c.xDimension << " " << c.heights;
        EXPECT_EQ(!capture.text().empty(), c.warns) << capture.text();
        if (cube != nullptr)
            expectCube(cube->local_min, cube->local_max, {0, -1, 0}, {1.0, c.top, 2.0});
    }
}

TEST_F(BoundingCubeTest, ConesAndCylindersByTheirParts) {
    struct Case {
        bool cone;
        int parts;
        Vec min, max;
    };
    // Cone: bottom radius 2, height 4. Cylinder: radii 1 (top) and 3
    // (bottom), height 6.
    const Case cases[] = {
        {true, 1, {-2, -2, -2}, {2, 2, 2}},  {true, 8, {-2, -2, -2}, {2, -2, 2}},
        {false, 1, {-3, -3, -3}, {3, 3, 3}}, {false, 12, {-3, -3, -3}, {3, 3, 3}},
        {false, 4, {-1, 3, -1}, {1, 3, 1}},  {false, 8, {-3, -3, -3}, {3, -3, 3}},
    };
    for (const Case& c : cases) {
        KrObj* obj = make();
        // parts is passed to the constructor unchanged, and for the same dimensions the expected
        // boxes differ by it alone.
        krAddLeaf(obj, 0,
                  c.cone ? krNewConeLeaf(c.parts, 2, 4) : krNewCylinderLeaf(c.parts, 1, 3, 6));
        const boundingCube* cube = krGetBoundingCube(obj);
        ASSERT_NE(cube, nullptr);
        SCOPED_TRACE(c.parts);
        expectCube(cube->local_min, cube->local_max, c.min, c.max);
    }
}

TEST_F(BoundingCubeTest, UnknownLeafLeavesNoCube) {
    KrObj* obj = make();
    // A leaf of type 20 is linked in by hand without krAddLeaf. It is unlinked again before
    // TearDown, so the object no longer points at this stack leaf when the world is deleted.
    KrLeaf odd{20, nullptr, nullptr, nullptr};
    obj->firstLeaf = obj->lastLeaf = &odd;
    KrDiagnosticCapture capture;
    EXPECT_EQ(krGetBoundingCube(obj), nullptr);
    EXPECT_EQ(capture.text(), "KrWarning: _krSetLeafBoundingCube: unknwon leaf type: 20\n");
    obj->firstLeaf = obj->lastLeaf = nullptr;
    // A null object gives null from krGetAllBoundingCube.
    EXPECT_EQ(krGetAllBoundingCube(nullptr), nullptr);
}

} // namespace
