/*
 * Checks the builders of rotate-translate transforms. Each test builds a transform, moves a point
 * through it with krMultTransRT or krMultTransRT2D, and compares the result with the expected
 * point. krPFsetKrRTForDirection must turn -Z onto the normalised direction with a pure rotation,
 * even for zero and underflowing input. The 2D builders are the parts of a texture transform.
 */
#include "scene/transform_builders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Wraps the out-parameter form so that test lines read as expressions.
KrVec3 apply(const KrRotateTrans& rt, KrVec3 p) {
    KrVec3 out;
    krMultTransRT(rt, p, out);
    return out;
}

TEST(DirectionTransformTest, TurnsMinusZIntoTheNormalisedDirection) {
    struct Case {
        KrVec3 direction;
    };
    // Covers -Z itself (0,0,-5), its opposite (0,0,1), lengths other than one, both vertical
    // directions and a nearly vertical one.
    const Case cases[] = {
        {{1, 0, 0}}, {{0, 0, 1}},    {{0, 0, -5}},   {{2, -3, 6}},
        {{0, 4, 0}}, {{0, -0.5, 0}}, {{1e-9, 1, 0}}, {{-1, 1, -1}},
    };
    for (const Case& c : cases) {
        const double d[3] = {c.direction.x, c.direction.y, c.direction.z};
        KrRotateTrans rt;
        krPFsetKrRTForDirection(d, rt);
        // The builder normalises, so the check divides by the length: (2,-3,6) has length 7, so -Z
        // must land on (2/7,-3/7,6/7).
        const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        const KrVec3 turned = apply(rt, {0, 0, -1});
        EXPECT_NEAR(turned.x, d[0] / length, 1e-12) << d[0] << " " << d[1] << " " << d[2];
        EXPECT_NEAR(turned.y, d[1] / length, 1e-12) << d[0] << " " << d[1] << " " << d[2];
        EXPECT_NEAR(turned.z, d[2] / length, 1e-12) << d[0] << " " << d[1] << " " << d[2];
        // A rotation: rows of unit length, determinant +1, no translation.
        double determinant = 0;
        krGFRotateDeterminant(rt.m, determinant);
        EXPECT_NEAR(determinant, 1.0, 1e-12);
        EXPECT_EQ(rt.t.x, 0.0);
        EXPECT_EQ(rt.t.y, 0.0);
        EXPECT_EQ(rt.t.z, 0.0);
    }
}

// A zero direction has nothing to normalise, so the result must be exactly the identity.
TEST(DirectionTransformTest, ZeroDirectionGivesTheIdentity) {
    const double zero[3] = {0, 0, 0};
    KrRotateTrans rt;
    krPFsetKrRTForDirection(zero, rt);
    KrRotateTrans identity;
    krRTIdentity(identity);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(rt.m[r][c], identity.m[r][c]);
}

// Components whose squares underflow must not reach a division: a direction
// too short to square is taken as zero, one almost straight up as straight up.
TEST(DirectionTransformTest, ComponentsTooSmallToSquareGiveNoNaN) {
    struct Case {
        double direction[3];
        KrVec3 turned; // where -Z goes
    };
    // For example, 1e-200 squared is 1e-400, which underflows to 0, so (1e-200,0,0) gives the
    // identity and -Z stays put. (1e-200,1,0) is taken as straight up, so -Z goes to (0,1,0).
    const Case cases[] = {
        {{1e-200, 0, 0}, {0, 0, -1}},
        {{0, 0, -1e-200}, {0, 0, -1}},
        {{1e-200, 1, 0}, {0, 1, 0}},
        {{0, -1, 1e-200}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        KrRotateTrans rt;
        krPFsetKrRTForDirection(c.direction, rt);
        const KrVec3 turned = apply(rt, {0, 0, -1});
        EXPECT_NEAR(turned.x, c.turned.x, 1e-12) << c.direction[0] << " " << c.direction[1];
        EXPECT_NEAR(turned.y, c.turned.y, 1e-12) << c.direction[0] << " " << c.direction[1];
        EXPECT_NEAR(turned.z, c.turned.z, 1e-12) << c.direction[0] << " " << c.direction[1];
    }
}

KrVec2 apply2D(const KrRotateTrans2D& rt, KrVec2 p) {
    KrVec2 out;
    krMultTransRT2D(rt, p, out);
    return out;
}

// With vector (2,-3), translation and center both move (1,1) to (3,-2). A quarter turn takes (1,0)
// to (0,1), and the scale (4,0.5) takes (1,2) to (4,1).
TEST(TextureTransformPartsTest, EachBuilderMovesAPointAsItsValueSays) {
    const double vector[2] = {2, -3};
    const double scale[2] = {4, 0.5};
    KrRotateTrans2D translation, center, rotation, scaling;
    krPFsetRTtranslation2D(vector, translation);
    krPFsetRTcenter2D(vector, center);
    krPFsetRTrotation2D(std::numbers::pi / 2, rotation);
    krPFsetRTscaleFactor2D(scale, scaling);

    struct Case {
        const char* name;
        // Held by reference to the four transforms above, which outlive the loop.
        const KrRotateTrans2D& rt;
        KrVec2 in, out;
    };
    const Case cases[] = {
        {"translation", translation, {1, 1}, {3, -2}},
        {"center", center, {1, 1}, {3, -2}},
        {"rotation counter-clockwise", rotation, {1, 0}, {0, 1}},
        {"rotation of y", rotation, {0, 1}, {-1, 0}},
        {"scale", scaling, {1, 2}, {4, 1}},
    };
    for (const Case& c : cases) {
        const KrVec2 got = apply2D(c.rt, c.in);
        EXPECT_NEAR(got.x, c.out.x, 1e-12) << c.name;
        EXPECT_NEAR(got.y, c.out.y, 1e-12) << c.name;
    }
}

} // namespace
