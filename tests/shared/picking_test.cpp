/*
 * Tests krFindKrObj, which walks a world's object tree and returns the object met nearest the
 * start of the line p0→p1, together with the single-object test krIntersectLineAndLeafObj. The
 * Picking fixture points the viewer's switch hooks at switchChoice and nthChild, so each test can
 * choose which switch child shows, and resets the hooks afterwards. pickDown fills every output
 * with a sentinel before the call, so a test can tell which outputs the picker wrote.
 */
#include "query/picking.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "host/hooks.h"
#include "nodes/camera.h"
#include "spatial_scene.h"

namespace {

// Child number the switch hook reports for every switch; SetUp sets it back to 0.
int switchChoice = 0;

// Walks obj's child list with krTraverseKrObj and returns the child at zero-based position n. It
// returns nullptr when n is negative, because n-- == 0 never holds, or when n is past the last
// child.
KrObj* nthChild(KrObj* obj, int n) {
    KrChildList* cursor = obj->firstChild;
    for (KrObj* child = krTraverseKrObj(&cursor); child != nullptr;
         child = krTraverseKrObj(&cursor))
        if (n-- == 0)
            return child;
    return nullptr;
}

class Picking : public SpatialScene {
  protected:
    void SetUp() override {
        SpatialScene::SetUp();
        switchChoice = 0;
        // The hook ignores which switch it is asked about, so every switch in a test shows the
        // same child number.
        krViewerHooks().krGetSwitchObjNo = [](KrObj*) { return switchChoice; };
        krViewerHooks().krGetSwitchObjByNo = nthChild;
    }
    void TearDown() override {
        // Resetting before the base teardown drops the hooks that refer to this file's
        // switchChoice and nthChild.
        krResetViewerHooks();
        SpatialScene::TearDown();
    }

    // Picks with the line from (x, y, 10) straight down to (x, y, 9).
    KrObj* pickDown(double x = 0, double y = 0) {
        // The picking line is one unit long, so hit reads directly as the distance down from z=10.
        hit = -1.0;
        shape = nullptr;
        index = -9;
        point = {-7, -7, -7};
        const KrVec3 p0{x, y, 10}, p1{x, y, 9};
        return krFindKrObj(world, &p0, &p1, &hit, &shape, &index, &point);
    }

    double hit = -1.0;
    KrShape* shape = nullptr;
    long index = -9;
    KrVec3 point{};
};

TEST_F(Picking, NearerOfTwoSpheresIsFoundInEitherOrder) {
    for (bool nearFirst : {true, false}) {
        SCOPED_TRACE(nearFirst ? "near first" : "far first");
        KrObj* near = nullptr;
        KrObj* far = nullptr;
        if (nearFirst) {
            near = sphere(1.0, {0, 0, 0});
            far = sphere(1.0, {0, 0, -5});
        } else {
            far = sphere(1.0, {0, 0, -5});
            near = sphere(1.0, {0, 0, 0});
        }
        EXPECT_EQ(pickDown(), near);
        // The sphere's top at z=1 lies 10 - 1 = 9 below the start.
        EXPECT_NEAR(hit, 9.0, 1e-9);
        expectPoint(point, {0, 0, 1});
        EXPECT_EQ(shape, reinterpret_cast<KrShape*>(near->firstLeaf));
        EXPECT_EQ(index, 0);
        krDeleteKrObj(near);
        krDeleteKrObj(far);
    }
}

TEST_F(Picking, WithoutOutPointersTheNearestStillWins) {
    // The face test stops at its first face without a hit point, yet it must
    // still rank its hit, or the farther box would shadow the sphere.
    withLeaves(make({0, 0, -10}), boxFaces({-1, -1, -1}, {1, 1, 1}));
    KrObj* near = sphere(1.0, {0, 0, 0});
    sphere(1.0, {0, 0, -5});
    const KrVec3 p0{0, 0, 10}, p1{0, 0, 9};
    EXPECT_EQ(krFindKrObj(world, &p0, &p1, nullptr, nullptr, nullptr, nullptr), near);
}

TEST_F(Picking, NothingHitGivesNullAndTheHitParameterBack) {
    const KrVec3 p0{0, 0, 10}, p1{0, 0, 9};
    double given = 3.5;
    // A miss leaves the caller's hit value as it was, both in an empty world and with a sphere at
    // x=5 whose radius of 1 keeps it off the line.
    EXPECT_EQ(krFindKrObj(world, &p0, &p1, &given, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(given, 3.5);
    sphere(1.0, {5, 0, 0});
    EXPECT_EQ(krFindKrObj(world, &p0, &p1, &given, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(given, 3.5);
}

TEST_F(Picking, ClearCollisionFlagAndThePersonAreNeverPicked) {
    KrObj* group = make();
    sphere(1.0, {0, 0, 0}, group);
    // Clearing the group's collision flag hides its sphere, and the sphere set as world->person is
    // skipped, so the pick falls through to the sphere at z=-4.
    group->obj_flags &= ~KR_OBJ_COLLISION;
    KrObj* person = sphere(1.0, {0, 0, -2});
    world->person = person;
    KrObj* behind = sphere(1.0, {0, 0, -4});
    EXPECT_EQ(pickDown(), behind);
    world->person = nullptr;
}

TEST_F(Picking, CollisionGroupBoxHidesItsChildrenAndAProxyStandsForThem) {
    KrObj* missedBox = collisionGroup({0, 0, 0}, {5, 0, 0}, {1, 1, 1});
    sphere(1.0, {0, 0, 0}, missedBox);
    // The line misses the group's box, so the sphere inside it at the origin is never reached,
    // though the line passes through that sphere.
    EXPECT_EQ(pickDown(), nullptr);

    KrObj* proxy = nullptr;
    KrObj* proxied = collisionGroup({0, 0, -10}, {0, 0, 0}, {-1, -1, -1}, &proxy);
    sphere(1.0, {0, 0, 0}, proxied);
    auto* ball = reinterpret_cast<KrSphere*>(krNewSphereLeaf());
    ball->radius = 3.0;
    krAddLeaf(proxy, 0, &ball->shape.head);
    // The proxied group's own sphere at the origin would be met first, at z=1. Yet the proxy is
    // returned, hit on its radius-3 ball whose top lies at z=-7.
    EXPECT_EQ(pickDown(), proxy);
    expectPoint(point, {0, 0, -7});
}

TEST_F(Picking, OnlyTheShownChildOfASwitchIsPicked) {
    KrObj* group = make();
    group->head.vrmlType = krGESwitch;
    KrObj* first = sphere(1.0, {0, 0, 0}, group);
    KrObj* second = sphere(1.0, {0, 0, -3}, group);
    switchChoice = 1;
    EXPECT_EQ(pickDown(), second);
    // -1 and -3 pick nothing here. Once the group is marked VRML 1.0, -3 shows every child, and
    // the nearer first sphere wins.
    switchChoice = -1;
    EXPECT_EQ(pickDown(), nullptr);
    switchChoice = -3;
    EXPECT_EQ(pickDown(), nullptr) << "-3 shows every child only in VRML 1.0";
    group->head.vrmlVersion = krGEversionVRML10;
    EXPECT_EQ(pickDown(), first);
}

TEST_F(Picking, ObjectWithChildrenIsPickedOnlyThroughThem) {
    KrObj* group = sphere(5.0);
    KrObj* child = sphere(1.0, {0, 0, 0}, group);
    // The group's own radius-5 sphere would give a hit of 5, but the hit of 9 shows that only the
    // child's surface counted.
    EXPECT_EQ(pickDown(), child);
    EXPECT_NEAR(hit, 9.0, 1e-9);
}

TEST_F(Picking, ObjectWithAnExtentButNoGeometryIsMetByItsCube) {
    KrObj* empty = make({0, 0, 2});
    // The empty object at z=2 is reported at its own position, with no shape, index 0 and a hit of
    // 10 - 2 = 8.
    EXPECT_EQ(pickDown(), empty);
    EXPECT_EQ(shape, nullptr);
    EXPECT_EQ(index, 0);
    EXPECT_NEAR(hit, 8.0, 1e-9);
    expectPoint(point, {0, 0, 2});
}

TEST_F(Picking, GeometryBehindANearerHitIsNotTested) {
    sphere(1.0, {0, 0, 0});
    KrObj* box = withLeaves(make({0, 0, -5}), boxFaces({-1, -1, -1}, {1, 1, 1}));
    pickDown();
    // The sphere's hit comes before the box, so no box face has its normal computed.
    for (KrLeaf* leaf = box->firstLeaf; leaf != nullptr; leaf = leaf->next)
        EXPECT_EQ(reinterpret_cast<KrFace*>(leaf)->computedNormal.get().faceNormalValid, 0);
}

TEST_F(Picking, PointSetReportsTheNearestPointWithinHalfAUnit) {
    auto* leaf = reinterpret_cast<KrPointSet*>(krNewPointSetLeaf());
    leaf->points = krGFnewMFVec3f(4);
    const KrVec3 points[4] = {{0.1, 0, -3}, {0.3, -0.2, -1}, {0.7, 0, 0}, {0, 0.6, 1}};
    std::copy(std::begin(points), std::end(points), leaf->points->array);
    KrObj* cloud = withLeaves(make({0, 0, 0}), &leaf->shape.head);
    // Only the first two points lie within 0.5 of the line x=y=0, at 0.1 and about 0.36; the
    // others are 0.7 and 0.6 away. Of those two, the point at z=-1 comes first from z=10, giving
    // index 1 and a hit of 11.
    EXPECT_EQ(pickDown(), cloud);
    EXPECT_EQ(index, 1);
    EXPECT_NEAR(hit, 11.0, 1e-9);
    expectPoint(point, {0.3, -0.2, -1});
}

TEST_F(Picking, LineAndFaceLeavesReportTheirLeafAndSegment) {
    KrExtIndexedFaceSet* set = vertices({{-1, 0, 0}, {1, 0, 0}, {1, 2, 0}});
    KrObj* polyline = withLeaves(make({0, 0, 0}), lines(set, {{0, 1, 2}}));
    // From (1,1,10) the line meets the second segment, (1,0,0) to (1,2,0), so index is 1.
    EXPECT_EQ(pickDown(1, 1), polyline);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(shape, reinterpret_cast<KrShape*>(polyline->firstLeaf));

    KrObj* box = withLeaves(make({0, 0, 5}), boxFaces({-1, -1, -1}, {1, 1, 1}));
    EXPECT_EQ(pickDown(), box);
    // The box placed at z=5 has its top at z=6, which is 10 - 6 = 4 below the start.
    EXPECT_NEAR(hit, 4.0, 1e-9);
    // The top face, +z, is the second face of the chain.
    EXPECT_EQ(shape, reinterpret_cast<KrShape*>(box->firstLeaf->next));
}

TEST_F(Picking, ConeAndCylinderReportThePartHit) {
    KrObj* cylinder = withLeaves(make({0, 0, 0}), krNewCylinderLeaf(1, 1.0, 1.0, 2.0));
    // Turned so that its axis runs along z, towards the viewer.
    KrSFRotation quarter{1, 0, 0, M_PI / 2};
    ASSERT_EQ(krGFsetKrObjRotation(cylinder, quarter), 0);
    // After the quarter turn the top cap lies at z=1, so the reported part is the cylinder's top
    // leaf, with a hit of 9.
    EXPECT_EQ(pickDown(), cylinder);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->head.leafType, krCylinderTopLeaf);
    expectPoint(point, {0, 0, 1}, 1e-9);
    EXPECT_NEAR(hit, 9.0, 1e-9);
}

TEST_F(Picking, TextIsPickedWhereTheLineEntersItsCube) {
    auto* text = reinterpret_cast<KrAsciiText*>(krNewAsciiTextLeaf(krGEversionVRML10));
    ASSERT_EQ(krGFinitMFString(&text->string, 1), 0);
    KrObj* label = withLeaves(make({0, 0, 2}), &text->shape.head);
    // The text placed at z=2 is reported at z=2 with a hit of 8, and the text itself is the shape.
    EXPECT_EQ(pickDown(), label);
    EXPECT_EQ(shape, &text->shape);
    EXPECT_NEAR(hit, 8.0, 1e-9);
    expectPoint(point, {0, 0, 2});
}

TEST_F(Picking, LeafObjWarnsOfObjectsItCannotPick) {
    KrObj* none = make();
    KrObj* light = withLeaves(make(), krNewPointLightLeaf());
    KrObj* circle = withLeaves(make(), krNewCircleLeaf());
    const KrVec3 p0{0, 0, 10}, p1{0, 0, 9};
    double t = -1.0;
    KrDiagnosticCapture capture;
    // An object without leaves warns and a circle leaf warns of an unknown type, while a point
    // light returns 0 silently. None of the three calls changes t.
    EXPECT_EQ(krIntersectLineAndLeafObj(&p0, &p1, &t, none, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(capture.take(), "KrWarning: krIntersectLineAndLeafObj: not a shape object\n");
    EXPECT_EQ(krIntersectLineAndLeafObj(&p0, &p1, &t, light, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(capture.take(), "");
    EXPECT_EQ(krIntersectLineAndLeafObj(&p0, &p1, &t, circle, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(capture.take(), "KrWarning: krIntersectLineAndLeafObj: unknown leaf type\n");
    EXPECT_EQ(t, -1.0);
}

TEST_F(Picking, NegativeHitParameterOfALeafIsReportedAsZero) {
    // Starting a hair outside the sphere and moving away, the line's exit
    // lies just behind its start, within the tolerance.
    KrObj* ball = sphere(1.0);
    const KrVec3 p0{0, 0, 1.000005}, p1{0, 0, 2.000005};
    double t = -1.0;
    // The exit at z=1 lies 0.000005 behind p0. That negative parameter still counts as a hit, and
    // t is set to 0.
    EXPECT_EQ(krIntersectLineAndLeafObj(&p0, &p1, &t, ball, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(t, 0.0);
}

} // namespace
