/*
 * Tests object transforms. An object's local transform is built from its VRML fields, and its
 * world transform is cached under KR_OBJ_WORLD_TRANSFORM_VALID. Changing an object clears the
 * caches of those below it, and reading a world transform fills them again. The fixture chains
 * parent, child and grandchild with translations (1,0,0), (0,2,0) and (0,0,3), so the grandchild's
 * origin lies at world (1,2,3). Further tests cover moves in the object's own, world and parent
 * frames, renderer hook refusals, error and warning paths, splitting a set matrix back into
 * fields, Collision proxies, broken child lists and the uniform-scale flag.
 */
#include "scene/transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "host/hooks.h"
#include "scene/extension.h"
#include "scene/object.h"
#include "scene/world.h"

namespace {

constexpr double kQuarterTurn = std::numbers::pi / 2;

KrVec3 applied(const KrRotateTrans& rt, KrVec3 p) {
    KrVec3 out;
    krMultTransRT(rt, p, out);
    return out;
}

void expectPoint(KrVec3 got, KrVec3 want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-9) << what;
    EXPECT_NEAR(got.y, want.y, 1e-9) << what;
    EXPECT_NEAR(got.z, want.z, 1e-9) << what;
}

// Reads only the flag; it does not say whether the cached values are current.
bool cached(const KrObj* obj) {
    return (obj->obj_flags & KR_OBJ_WORLD_TRANSFORM_VALID) != 0;
}

class TransformTest : public ::testing::Test {
  protected:
    void SetUp() override {
        krResetFlags();
        world = krNewWorld("file:///transform.wrl");
        ASSERT_NE(world, nullptr);
        parent = top();
        child = below(parent);
        grandchild = below(child);
        krGFsetKrObjTranslation(parent, {1, 0, 0});
        krGFsetKrObjTranslation(child, {0, 2, 0});
        krGFsetKrObjTranslation(grandchild, {0, 0, 3});
    }
    void TearDown() override { EXPECT_EQ(krDeleteWorld(world), 0); }

    KrObj* top() {
        KrObj* obj = nullptr;
        EXPECT_EQ(krNewKrObj(world, &obj, 0), 0);
        EXPECT_EQ(krMakeItTopObj(obj, "transform.wrl"), 0);
        return obj;
    }
    KrObj* below(KrObj* up) {
        KrObj* obj = nullptr;
        EXPECT_EQ(krNewKrObj(world, &obj, 0), 0);
        EXPECT_EQ(krAddChild(up, obj), 0);
        return obj;
    }
    // Fills the world-transform cache of the parent and everything below it, as the first test
    // asserts right after calling it.
    void validateAll() { ASSERT_EQ(krValidateChildWRT(parent), 0); }

    KrWorld* world = nullptr;
    KrObj *parent, *child, *grandchild;
    KrDiagnosticCapture capture;
};

// The moved object keeps its own cache flag; only the objects below it lose theirs.
TEST_F(TransformTest, MovingAnObjectStalesTheCachesBelowItOnly) {
    struct Case {
        const char* what;
        int moved; // 0 parent, 1 child, 2 grandchild
        KrSFVec3f translation;
        bool parentCached, childCached, grandchildCached;
        KrVec3 grandchildOrigin; // read afterwards, which refills the caches
    };
    const Case cases[] = {
        {"the top moves", 0, {10, 0, 0}, true, false, false, {10, 2, 3}},
        {"the middle moves", 1, {0, 5, 0}, true, true, false, {1, 5, 3}},
        {"the leaf moves", 2, {0, 0, 7}, true, true, true, {1, 2, 7}},
    };
    KrObj* const objects[] = {parent, child, grandchild};
    // Every translation is reset before each case, so each case starts from the same chain.
    const KrSFVec3f start[] = {{1, 0, 0}, {0, 2, 0}, {0, 0, 3}};
    for (const Case& c : cases) {
        for (int i = 0; i < 3; ++i) {
            krGFsetKrObjTranslation(objects[i], start[i]);
        }
        validateAll();
        ASSERT_TRUE(cached(parent) && cached(child) && cached(grandchild)) << c.what;
        krGFsetKrObjTranslation(objects[c.moved], c.translation);
        EXPECT_EQ(cached(parent), c.parentCached) << c.what;
        EXPECT_EQ(cached(child), c.childCached) << c.what;
        EXPECT_EQ(cached(grandchild), c.grandchildCached) << c.what;

        // Reading the grandchild fills the caches along its chain. For example, when the middle
        // moves to (0,5,0), (1,0,0)+(0,5,0)+(0,0,3) gives (1,5,3).
        expectPoint(applied(krGFgetWorldRT(grandchild), {0, 0, 0}), c.grandchildOrigin, c.what);
        EXPECT_TRUE(cached(child) && cached(grandchild)) << c.what;
        // The child's world origin is the grandchild's origin without the grandchild's own z of 3.
        expectPoint(child->placement.get().worldTransform.t,
                    {c.grandchildOrigin.x, c.grandchildOrigin.y, 0}, c.what);
    }
}

// VRML composes T·C·R·SR·S·-SR·-C. For example, the origin about center (1,0,0) goes to (-1,0,0),
// is turned a quarter about z to (0,-1,0), and is shifted back to (1,-1,0). In the
// scale-orientation case, (0,1,0) is turned back to (1,0,0), scaled to (2,0,0) and turned again to
// (0,2,0).
TEST_F(TransformTest, LocalTransformFollowsTheVrmlOrder) {
    struct Case {
        const char* what;
        KrSFVec3f translation, scale, center;
        KrSFRotation rotation, scaleOrientation;
        KrVec3 in, out;
    };
    const KrSFRotation none{0, 0, 1, 0};
    const Case cases[] = {
        {"translation only", {1, 2, 3}, {1, 1, 1}, {0, 0, 0}, none, none, {0, 0, 0}, {1, 2, 3}},
        {"turning about the center keeps the center",
         {0, 0, 0},
         {1, 1, 1},
         {1, 0, 0},
         {0, 0, 1, kQuarterTurn},
         none,
         {1, 0, 0},
         {1, 0, 0}},
        {"turning about the center moves the origin",
         {0, 0, 0},
         {1, 1, 1},
         {1, 0, 0},
         {0, 0, 1, kQuarterTurn},
         none,
         {0, 0, 0},
         {1, -1, 0}},
        {"scale before rotation",
         {0, 0, 0},
         {2, 1, 1},
         {0, 0, 0},
         {0, 0, 1, kQuarterTurn},
         none,
         {1, 0, 0},
         {0, 2, 0}},
        {"scale along the scale orientation",
         {0, 0, 0},
         {2, 1, 1},
         {0, 0, 0},
         none,
         {0, 0, 1, kQuarterTurn},
         {0, 1, 0},
         {0, 2, 0}},
        {"then translation", {5, 0, 0}, {3, 3, 3}, {0, 0, 0}, none, none, {1, 1, 1}, {8, 3, 3}},
    };
    for (const Case& c : cases) {
        // Every field is set in each case, because the previous case leaves its own values behind.
        krGFsetKrObjScaleOrientation(parent, c.scaleOrientation);
        krGFsetKrObjCenter(parent, c.center);
        krGFsetKrObjScale(parent, c.scale);
        krGFsetKrObjRotation(parent, c.rotation);
        krGFsetKrObjTranslation(parent, c.translation);
        expectPoint(applied(krGFgetLocalRT(parent), c.in), c.out, c.what);
        // A top object's world transform is its local one.
        expectPoint(applied(krGFgetWorldRT(parent), c.in), c.out, c.what);
    }
}

TEST_F(TransformTest, MovesInEachFrame) {
    // The parent is turned a quarter about z, so its z axis is the world's
    // and its x axis points along world y.
    krGFsetKrObjRotation(parent, {0, 0, 1, kQuarterTurn});
    KrRotateTrans placed;
    krRTIdentity(placed);
    placed.t = {4, 5, 6};

    struct Case {
        const char* what;
        // The third argument of the movers selects the frame: 0 the object's own, 1 the world and
        // 2 the parent's, as the case names show.
        int (*move)(KrObj* obj, const KrRotateTrans& placed);
        KrVec3 childOrigin; // in world coordinates afterwards
    };
    const Case cases[] = {
        {"along the parent's x axis",
         [](KrObj* obj, const KrRotateTrans&) {
             // The child starts at world (1,0,0), and the parent's x is world y, so one step along
             // it gives (1,1,0).
             return krObjectTranslate(obj, {1, 0, 0}, 2, 1);
         },
         {1, 1, 0}},
        {"along the parent's z axis",
         [](KrObj* obj, const KrRotateTrans&) {
             return krObjectTranslate(obj, {0, 0, 1}, 2, 1);
         },
         {1, 0, 1}},
        {"placed exactly in the world despite a stale cache",
         [](KrObj* obj, const KrRotateTrans& rt) {
             // The flag is cleared by hand so the placement cannot rely on a cached world
             // transform.
             obj->obj_flags &= ~static_cast<uint32_t>(KR_OBJ_WORLD_TRANSFORM_VALID);
             return krObjectRotateTrans(obj, rt, 1, 0);
         },
         {4, 5, 6}},
        {"moved in world coordinates",
         [](KrObj* obj, const KrRotateTrans&) {
             return krObjectTranslate(obj, {0, 0, 1}, 1, 1);
         },
         {1, 0, 1}},
        {"moved in its own frame after turning",
         [](KrObj* obj, const KrRotateTrans&) {
             // This matrix turns the child so that its own x axis points along world -x; one step
             // from (1,0,0) then reaches the world origin.
             const double turn[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
             krObjectRotate(obj, turn, 0, 1);
             return krObjectTranslate(obj, {1, 0, 0}, 0, 1);
         },
         {0, 0, 0}}, // its own x axis is the world's -x by now
    };
    for (const Case& c : cases) {
        krGFsetKrObjTranslation(child, {0, 0, 0});
        krGFsetKrObjRotation(child, {0, 0, 1, 0});
        EXPECT_EQ(c.move(child, placed), 0) << c.what;
        // Each move clears the cache of the object below the one moved.
        EXPECT_FALSE(cached(grandchild)) << c.what;
        expectPoint(applied(krGFgetWorldRT(child), {0, 0, 0}), c.childOrigin, c.what);
        // The fields were taken from the new local transform.
        expectPoint(applied(krGFgetLocalRT(child), {0, 0, 0}), krGFgetKrObjTranslation(child),
                    c.what);
    }
}

// The hook answers 1 for every object, and each mover then returns -1. The cases are evaluated
// while building the array, so all three calls run with the hook in place.
TEST_F(TransformTest, ARendererRefusalFailsTheMove) {
    krViewerHooks().krRenderAddObjToTransferedObjList = [](KrObj*) { return 1; };
    KrRotateTrans rt;
    krRTIdentity(rt);
    struct Case {
        const char* what;
        int result;
    };
    const Case cases[] = {
        {"field setter", krGFsetKrObjTranslation(child, {0, 0, 1})},
        {"move in the parent's frame", krObjectRotateTrans(child, rt, 2, 1)},
        {"move in the world frame", krObjectTranslate(child, {1, 1, 1}, 1, 0)},
    };
    // The hooks are restored before the checks, so the deletions in TearDown run with the default
    // hooks.
    krResetViewerHooks();
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, -1) << c.what;
    }
    // The move itself still happened.
    expectPoint(krGFgetWorldRT(child).t, {1, 1, 1}, "placed");
}

// KrFatalTrap turns the fatal exit into a KrFatalExit exception. With KR_FLAG_ERROR off, the same
// call returns -1 instead.
TEST_F(TransformTest, AnUnknownFrameIsAnError) {
    KrRotateTrans rt;
    krRTIdentity(rt);
    KrFatalTrap trap;
    EXPECT_THROW(krObjectRotateTrans(child, rt, 3, 1), KrFatalExit);
    EXPECT_EQ(capture.text(), "KrError: krObjectRotateTrans() : invalid coordinate system\n");
    krOffFlags(KR_FLAG_ERROR);
    EXPECT_EQ(krObjectRotateTrans(child, rt, 3, 1), -1);
}

// Zeroing m[1][1] flattens y. The setter still returns 0, warns with the rows and the translation
// as the last row, keeps the old translation field, and reads back the flat matrix as given.
TEST_F(TransformTest, AFlatLocalTransformKeepsTheFieldsAndWarns) {
    KrRotateTrans flat;
    krRTIdentity(flat);
    flat.m[1][1] = 0;
    flat.t = {7, 8, 9};
    EXPECT_EQ(krGFsetLocalRT(child, flat), 0);
    EXPECT_EQ(capture.text(), "KrWarning: setKrObjTransRotateScale: Invalid RT ?\n"
                              "RT[0]: 1 0 0\nRT[1]: 0 0 0\nRT[2]: 0 0 1\nRT[3]: 7 8 9\n\n");
    expectPoint(krGFgetKrObjTranslation(child), {0, 2, 0}, "translation kept");
    EXPECT_EQ(krGFgetLocalRT(child).m[1][1], 0);
}

// A shear, or a scale along axes that a rotation turned, is taken apart
// with a scale orientation of its own: the fields then build the same
// transform again.
TEST_F(TransformTest, AShearedLocalTransformGetsAScaleOrientation) {
    // Setting m[0][1] shears x by y; the shear splits into fields without a warning.
    KrRotateTrans shear;
    krRTIdentity(shear);
    shear.m[0][1] = 0.5;
    shear.t = {7, 8, 9};
    EXPECT_EQ(krGFsetLocalRT(child, shear), 0);
    EXPECT_EQ(capture.text(), "");
    EXPECT_NE(krGFgetKrObjScaleOrientation(child).angle, 0);
    // Rebuilt from the fields alone.
    krGFsetKrObjCenter(child, krGFgetKrObjCenter(child));
    // The four points are affinely independent, so agreeing on all of them means the rebuilt
    // transform equals the shear.
    for (const KrVec3 p : {KrVec3{1, 0, 0}, KrVec3{0, 1, 0}, KrVec3{0, 0, 1}, KrVec3{2, -3, 4}})
        expectPoint(applied(krGFgetLocalRT(child), p), applied(shear, p), "rebuilt");
}

TEST_F(TransformTest, ACollisionProxyIsStaledWithItsGroup) {
    // Made as the parser makes it: the Collision's, but not one of its children.
    KrObj* proxy = nullptr;
    ASSERT_EQ(krNewKrObj(world, &proxy, 0), 0);
    // The proxy is reachable only through the Collision extension registered below, so clearing
    // its cache shows that invalidation follows the extension.
    proxy->parent = parent;
    parent->head.vrmlType = krGECollision;
    auto* collision = static_cast<KrExtCollision*>(krMalloc(sizeof(KrExtCollision)));
    collision->proxy = proxy;
    ASSERT_EQ(krRegisterObjExtension(parent, krGEextCollision, collision), 0);
    krGFgetWorldRT(proxy);
    ASSERT_TRUE(cached(proxy));
    krGFsetKrObjTranslation(parent, {0, 1, 0});
    EXPECT_FALSE(cached(proxy));
}

TEST_F(TransformTest, ABrokenChildListIsReported) {
    // A list entry with a null child makes both the invalidating and validating walks return -3.
    KrChildList broken{nullptr, nullptr};
    KrChildList* saved = grandchild->firstChild;
    grandchild->firstChild = &broken;
    EXPECT_EQ(invalidateChildWRT(grandchild), -3);
    EXPECT_EQ(krValidateChildWRT(grandchild), -3);
    EXPECT_EQ(invalidateChildWRT(parent), 0) << "only the level directly below counts";
    grandchild->firstChild = saved;
    // The same warning appears three times across the three calls.
    EXPECT_EQ(capture.text(),
              std::string() + "KrWarning: krValidateChildWRT: child list contains NULL entry.\n" +
                  "KrWarning: krValidateChildWRT: child list contains NULL entry.\n" +
                  "KrWarning: krValidateChildWRT: child list contains NULL entry.\n");
}

// A scale counts as uniform only when its own three values match and every ancestor's are uniform
// too; 2.0000001 against 2 is already enough to fail.
TEST_F(TransformTest, UniformScaleNeedsEqualScalesAllTheWayUp) {
    struct Case {
        KrSFVec3f parentScale, childScale;
        bool parentUniform, childUniform;
    };
    const Case cases[] = {
        {{1, 2, 1}, {2, 2, 2}, false, false},
        {{3, 3, 3}, {2, 2, 2}, true, true},
        {{3, 3, 3}, {2, 2, 2.0000001}, true, false},
        {{1, 1, 1}, {1, 1, 1}, true, true},
    };
    for (const Case& c : cases) {
        krGFsetKrObjScale(parent, c.parentScale);
        krGFsetKrObjScale(child, c.childScale);
        krGFforceUpdateScaleUniform(child);
        EXPECT_EQ((parent->obj_flags & KR_OBJ_UNIFORM_SCALE) != 0, c.parentUniform);
        EXPECT_EQ((child->obj_flags & KR_OBJ_UNIFORM_SCALE) != 0, c.childUniform);
    }
}

} // namespace
