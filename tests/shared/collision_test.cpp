/*
 * Checks collision queries between objects, top objects and the world, using boxes built from six
 * faces on top of SpatialScene. Native COLLISION handlers push each event they receive into a
 * global list, so a test can see who was told what, and when. Each query writes its result into
 * collided and returns 0, or -1 when it is misused. The two switch arguments decide which of the
 * two objects is notified. Clearing KR_OBJ_SOLID or KR_OBJ_COLLISION on an object changes what it
 * can meet.
 */
#include "query/collision.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/startup.h"
#include "nodes/event_handler.h"
#include "scene/event_codes.h"
#include "spatial_scene.h"

namespace {

// What one native handler received.
struct Delivery {
    KrObj* holder;
    uint32_t type;
    KrTime time;
    KrObj* target;
    KrObj* other;
};

// Global because the handler is a plain function with no pointer of its own. Tests clear it before
// they count.
std::vector<Delivery> deliveries;

// Records the holder, type, time, target and other object of the event. Returning 0 is what the
// handler reports back.
int recordDelivery(KrObj* holder, KrEvent* event, const char*) {
    deliveries.push_back({holder, event->type, event->time, event->target, event->other});
    return 0;
}

class Collision : public SpatialScene {
  protected:
    // A solid box of six faces, half-size h, at the place.
    KrObj* box(KrVec3 at, double h = 1.0, KrObj* parent = nullptr) {
        return withLeaves(make(at, parent), boxFaces({-h, -h, -h}, {h, h, h}));
    }

    // Starts at -5, which is neither 0 nor 1, so a query that never writes it would show.
    int collided = -5;
};

TEST_F(Collision, OverlappingSolidBoxesCollide) {
    KrObj* a = box({0, 0, 0});
    // The boxes span x -1..1 and 0.5..2.5 and y -1..1 and -0.5..1.5, so they overlap.
    KrObj* b = box({1.5, 0.5, 0});
    EXPECT_EQ(krIntersectKrTopObjAndKrTopObj(a, b, 1, 1, &collided), 0);
    EXPECT_EQ(collided, 1);
    EXPECT_EQ(krIntersectKrObjAndKrObj(a, b, 0, 0, &collided), 0);
    EXPECT_EQ(collided, 1);
    EXPECT_EQ(krIntersectKrObjAndKrTopObj(a, b, 0, 0, &collided), 0);
    EXPECT_EQ(collided, 1);

    // Once b is no longer solid, the same pair reports no collision.
    b->obj_flags &= ~KR_OBJ_SOLID;
    EXPECT_EQ(krIntersectKrTopObjAndKrTopObj(a, b, 1, 1, &collided), 0);
    EXPECT_EQ(collided, 0);
}

TEST_F(Collision, EachNotifiedObjectIsToldTheOtherAndTheTime) {
    // A fixed clock, so every delivery carries 4321 s and 250 ms.
    KrManualClock clock({4321, 250});
    KrObj* a = box({0, 0, 0});
    KrObj* b = box({1.5, 0.5, 0});
    ASSERT_EQ(krAddNativeEventHandler(a, COLLISION, recordDelivery, "", ""), 0);
    ASSERT_EQ(krAddNativeEventHandler(b, COLLISION, recordDelivery, "", ""), 0);
    deliveries.clear();
    EXPECT_EQ(krIntersectKrTopObjAndKrTopObj(a, b, 1, 1, &collided), 0);
    EXPECT_EQ(collided, 1);
    // a is told first, then b, and each is told the other object. Each event targets its own
    // holder.
    ASSERT_EQ(deliveries.size(), 2u);
    EXPECT_EQ(deliveries[0].holder, a);
    EXPECT_EQ(deliveries[0].other, b);
    EXPECT_EQ(deliveries[1].holder, b);
    EXPECT_EQ(deliveries[1].other, a);
    for (const Delivery& d : deliveries) {
        EXPECT_EQ(d.type, uint32_t(COLLISION));
        EXPECT_EQ(d.target, d.holder);
        EXPECT_EQ(d.time.seconds, 4321);
        EXPECT_EQ(d.time.milliseconds, 250);
    }

    // Only the switches equal to 1 send, and a miss sends nothing.
    deliveries.clear();
    EXPECT_EQ(krIntersectKrObjAndKrObj(a, b, 0, 1, &collided), 0);
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].holder, b);
    deliveries.clear();
    // Switches 2 and -1 both count as off. The following miss sends nothing either.
    EXPECT_EQ(krIntersectKrObjAndKrObj(a, b, 2, -1, &collided), 0);
    b->obj_flags &= ~KR_OBJ_SOLID;
    EXPECT_EQ(krIntersectKrObjAndKrObj(a, b, 1, 1, &collided), 0);
    EXPECT_EQ(collided, 0);
    EXPECT_TRUE(deliveries.empty());
}

TEST_F(Collision, BoxesApartOrTurnedAwayDoNotCollide) {
    KrObj* a = box({0, 0, 0});
    // This box spans x 1.5..3.5, which leaves a gap of 0.5.
    KrObj* apart = box({2.5, 0, 0});
    EXPECT_EQ(krIntersectKrTopObjAndKrTopObj(a, apart, 0, 0, &collided), 0);
    EXPECT_EQ(collided, 0);
    // Turned by 45 degrees about z, its box's corner reaches x = 2.2 - 1.414.
    KrObj* turned = box({2.2, 2.2, 0});
    // The angle is π/4 in radians.
    ASSERT_EQ(krGFsetKrObjRotation(turned, {0, 0, 1, 0.785398163397448}), 0);
    krDeleteKrObj(apart);
    EXPECT_EQ(krIntersectKrTopObjAndKrTopObj(a, turned, 0, 0, &collided), 0);
    EXPECT_EQ(collided, 0);
}

TEST_F(Collision, SmallBoxInsideAFaceBoxTouchesNoFace) {
    KrObj* large = box({0, 0, 0}, 5.0);
    // Only faces are tested, so a box wholly inside another meets none of its faces.
    KrObj* small = box({0, 0, 0}, 1.0);
    EXPECT_EQ(krIntersectKrTopObjAndKrTopObj(small, large, 0, 0, &collided), 0);
    EXPECT_EQ(collided, 0);
    // Moved to cross the large box's side, its edges cut a face.
    ASSERT_EQ(krGFsetKrObjTranslation(small, {5, 0, 0}), 0);
    EXPECT_EQ(krIntersectKrTopObjAndKrTopObj(small, large, 0, 0, &collided), 0);
    EXPECT_EQ(collided, 1);
}

TEST_F(Collision, OnlyFacesAndEmptyObjectsCollideInDetail) {
    KrObj* a = box({0, 0, 0});
    KrObj* ball = sphere(1.0, {1.5, 0, 0});
    // Even though their extents overlap, the face box and the sphere do not collide in detail,
    // while an empty object does.
    EXPECT_EQ(krIntersectKrObjAndKrObj(a, ball, 0, 0, &collided), 0);
    EXPECT_EQ(collided, 0);
    KrObj* empty = make({0.5, 0, 0});
    EXPECT_EQ(krIntersectKrObjAndKrObj(a, empty, 0, 0, &collided), 0);
    EXPECT_EQ(collided, 1);
}

TEST_F(Collision, SelfAndObjectsOutOfTheGameNeverCollide) {
    KrObj* a = box({0, 0, 0});
    KrObj* b = box({0.5, 0, 0});
    // collided starts at 1 so that the test shows the self query resetting it to 0.
    collided = 1;
    EXPECT_EQ(krIntersectKrObjAndKrObj(a, a, 0, 0, &collided), 0);
    EXPECT_EQ(collided, 0);
    EXPECT_EQ(krIntersectKrTopObjAndKrTopObj(a, a, 0, 0, &collided), 0);
    a->obj_flags &= ~KR_OBJ_COLLISION;
    EXPECT_EQ(krIntersectKrObjAndKrObj(a, b, 0, 0, &collided), 0);
    EXPECT_EQ(collided, 0);
    EXPECT_EQ(krIntersectKrObjAndKrTopObj(a, b, 0, 0, &collided), 0);
    EXPECT_EQ(collided, 0);
    // An object out of the game is met by nothing, near or far; a group out
    // of it still lets its children be met.
    a->obj_flags |= KR_OBJ_COLLISION;
    b->obj_flags &= ~KR_OBJ_COLLISION;
    KrObj* far = box({50, 0, 0});
    far->obj_flags &= ~KR_OBJ_COLLISION;
    for (KrObj* out : {b, far}) {
        EXPECT_EQ(krIntersectKrObjAndKrObj(a, out, 0, 0, &collided), 0);
        EXPECT_EQ(collided, 0);
        EXPECT_EQ(krIntersectKrObjAndKrTopObj(a, out, 0, 0, &collided), 0);
        EXPECT_EQ(collided, 0);
    }
    KrObj* group = make({50, 0, 0});
    group->obj_flags &= ~KR_OBJ_COLLISION;
    // Inside the group at x = 50, the child at -49.5 lands at x 0.5, where it overlaps a.
    box({-49.5, 0, 0}, 1.0, group);
    EXPECT_EQ(krIntersectKrObjAndKrObj(a, group, 0, 0, &collided), 0);
    EXPECT_EQ(collided, 1);
}

TEST_F(Collision, SubObjectWhereATopObjectBelongsIsAMisuse) {
    KrObj* top = box({0, 0, 0});
    KrObj* sub = box({0, 0, 0}, 0.5, top);
    KrObj* other = box({0.5, 0, 0});
    KrDiagnosticCapture capture;
    collided = 1;
    // A misuse still sets collided to 0, and the warning names the argument that was wrong.
    EXPECT_EQ(krIntersectKrObjAndKrTopObj(other, sub, 0, 0, &collided), -1);
    EXPECT_EQ(collided, 0);
    EXPECT_EQ(capture.take(), "KrWarning: sub object is specified as top_obj\n");
    EXPECT_EQ(krIntersectKrTopObjAndKrTopObj(sub, other, 0, 0, &collided), -1);
    EXPECT_EQ(capture.take(), "KrWarning: sub object is specified as me\n");
    EXPECT_EQ(krIntersectKrTopObjAndKrTopObj(other, sub, 0, 0, &collided), -1);
    EXPECT_EQ(capture.take(), "KrWarning: sub object is specified as you\n");
    EXPECT_EQ(collided, 0);
}

TEST_F(Collision, CollisionGroupIsEnteredThroughItsBoxAndProxy) {
    KrObj* a = box({0, 0, 0});
    // The box lies away from A: nothing inside the group is reached.
    KrObj* boxed = collisionGroup({0, 0, 0}, {10, 0, 0}, {1, 1, 1});
    box({0.5, 0, 0}, 1.0, boxed);
    EXPECT_EQ(krIntersectKrObjAndKrTopObj(a, boxed, 0, 0, &collided), 0);
    EXPECT_EQ(collided, 0);

    // A proxy far from A hides children that overlap A.
    KrObj* proxy = nullptr;
    KrObj* proxied = collisionGroup({0, 0, 0}, {0, 0, 0}, {-1, -1, -1}, &proxy);
    box({0.5, 0, 0}, 1.0, proxied);
    krAddLeaf(proxy, 0, boxFaces({20, 20, 20}, {21, 21, 21}));
    EXPECT_EQ(krIntersectKrObjAndKrTopObj(a, proxied, 0, 0, &collided), 0);
    EXPECT_EQ(collided, 0);
    // Past the gate the children are tested one by one.
    krDeleteAllLeaf(proxy->firstLeaf);
    proxy->firstLeaf = proxy->lastLeaf = nullptr;
    krAddLeaf(proxy, 0, boxFaces({0.5, -2, -2}, {3, 2, 2}));
    krSetLeafBoundingCube(proxy);
    EXPECT_EQ(krIntersectKrObjAndKrTopObj(a, proxied, 0, 0, &collided), 0);
    EXPECT_EQ(collided, 1);
}

TEST_F(Collision, WorldQueriesSkipTheObjectsOwnTree) {
    // A group's cube joins its children's.
    KrObj* mover = make({0, 0, 0});
    // The part spans x -0.5..0.5 and its sibling spans 0.1..1.1. They overlap, but both are in the
    // mover's own tree.
    KrObj* part = box({0, 0, 0}, 0.5, mover);
    box({0.6, 0, 0}, 0.5, mover);
    EXPECT_EQ(krIntersectKrObjAndKrWorld(part, 0, 0, &collided), 0);
    EXPECT_EQ(collided, 0);
    EXPECT_EQ(krIntersectKrTopObjAndKrWorld(mover, 0, 0, &collided), 0);
    EXPECT_EQ(collided, 0);

    box({5, 0, 0});
    // The wall spans x 0.8..2.8, which reaches the sibling but not the part.
    KrObj* wall = box({1.8, 0, 0});
    EXPECT_EQ(krIntersectKrObjAndKrWorld(part, 0, 0, &collided), 0);
    EXPECT_EQ(collided, 0) << "the part alone stays clear of the wall";
    EXPECT_EQ(krIntersectKrTopObjAndKrWorld(mover, 0, 0, &collided), 0);
    EXPECT_EQ(collided, 1);
    // Asked as a top object, the part alone still meets nothing.
    EXPECT_EQ(krIntersectKrTopObjAndKrWorld(part, 0, 0, &collided), 0);
    EXPECT_EQ(collided, 0);
    // Moved to span 0..1, the part now reaches the wall.
    ASSERT_EQ(krGFsetKrObjTranslation(part, {0.5, 0, 0}), 0);
    EXPECT_EQ(krIntersectKrObjAndKrWorld(part, 0, 0, &collided), 0);
    EXPECT_EQ(collided, 1);
    (void)wall;
}

TEST_F(Collision, DistanceRunsBetweenTheCubeCentresInTheWorld) {
    KrObj* a = make({0, 0, 0});
    KrObj* b = make({3, 4, 0});
    // The centres are 3 and 4 apart, so the distance is 5.
    EXPECT_DOUBLE_EQ(krCalcDistance(a, b), 5.0);
    KrObj* group = make({10, 0, 0});
    KrObj* ball = sphere(1.0, {0, 0, 2}, group);
    // The ball's centre in the world is (10, 0, 2), which gives sqrt(100 + 4) to a.
    EXPECT_NEAR(krCalcDistance(ball, a), std::sqrt(104.0), 1e-12);
}

} // namespace
