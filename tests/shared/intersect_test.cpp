/*
 * Tests the intersection queries between lines, points, boxes, spheres and viewpoints. A box is
 * given by min and max corners in its own frame plus a KrRotateTrans that places that frame in the
 * world, and the helpers below build such transforms. Line queries take a running best parameter t
 * that a hit may only improve and a miss leaves untouched, and they report the world hit point
 * when asked. Parameterised suites hold the geometric cases, and the ObjectCubes fixture, built on
 * SpatialScene, runs the object-level queries against sphere objects.
 */
#include "query/intersect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "spatial_scene.h"

namespace {

// A turn by angle about z, counter-clockwise seen from +z, for row vectors.
KrRotateTrans turnAboutZ(double angle, KrVec3 t = {0, 0, 0}) {
    // Starts from the identity, so the z row and everything outside the upper 2x2 block stay as
    // the identity sets them.
    KrRotateTrans rt{};
    krRTIdentity(rt);
    const double c = std::cos(angle), s = std::sin(angle);
    // Row vectors multiply on the left, so the x axis (1,0,0) goes to (cos, sin, 0); a quarter
    // turn therefore sends the box's x onto the world's y.
    rt.m[0][0] = c;
    rt.m[0][1] = s;
    rt.m[1][0] = -s;
    rt.m[1][1] = c;
    rt.t = t;
    return rt;
}

KrRotateTrans place(KrVec3 t) {
    return turnAboutZ(0.0, t);
}

// Zeroing m[2][2] leaves the z row all zero, which makes the transform singular.
KrRotateTrans flat() {
    KrRotateTrans rt = place({0, 0, 0});
    rt.m[2][2] = 0.0;
    return rt;
}

// p0 and p1 fix the line, with t measured from p0 in units of p1 - p0. incoming is the best t
// before the call (-1 for none), and want is the expected return.
struct LineBoxCase {
    std::string name;
    KrVec3 p0, p1;
    KrVec3 min, max;
    double incoming;
    int want;
    double wantT;
    KrVec3 wantPoint;
};

// Names each case in gtest output instead of dumping its bytes.
void PrintTo(const LineBoxCase& c, std::ostream* out) {
    *out << c.name;
}

class LineAndCube : public ::testing::TestWithParam<LineBoxCase> {};

TEST_P(LineAndCube, FindsTheNearestCrossing) {
    const LineBoxCase& c = GetParam();
    double t = c.incoming;
    // Seeds point with -7s so that a miss which writes it is caught with zero tolerance.
    KrVec3 point{-7, -7, -7};
    EXPECT_EQ(krIntersectLineAndCube(c.p0, c.p1, &t, place({0, 0, 0}), c.min, c.max, &point),
              c.want);
    if (c.want == 0) {
        EXPECT_EQ(t, c.incoming);
        expectPoint(point, {-7, -7, -7}, 0.0);
        return;
    }
    EXPECT_NEAR(t, c.wantT, 1e-9);
    expectPoint(point, c.wantPoint);
}

const KrVec3 kLow{-1, -1, -1}, kHigh{1, 1, 1};

// Going from z = 10 toward z = 0, the top face z = 1 is reached at t = 0.9. With p1 at z = 9 the
// same face needs t = 9, beyond p1, and still counts. A start inside the box hits at t = 0 even
// though 0.01 came in. Against a best of 0.5, a hit at 0.500009 is accepted and one at 0.6 is
// refused. In the zero-thickness box, the line from x = 5 toward 4 meets x = 1 at t = 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineAndCube,
    ::testing::Values(
        LineBoxCase{
            "EntersThroughTheTop", {0, 0, 10}, {0, 0, 0}, kLow, kHigh, -1.0, 1, 0.9, {0, 0, 1}},
        LineBoxCase{"StartInsideIsHitAtOnceWhateverCameIn",
                    {0.5, 0, 0},
                    {5, 0, 0},
                    kLow,
                    kHigh,
                    0.01,
                    1,
                    0.0,
                    {0.5, 0, 0}},
        LineBoxCase{"BoxBeyondTheSecondPointCounts",
                    {0, 0, 10},
                    {0, 0, 9},
                    kLow,
                    kHigh,
                    -1.0,
                    1,
                    9.0,
                    {0, 0, 1}},
        LineBoxCase{
            "BoxBehindTheStartIsMissed", {0, 0, 10}, {0, 0, 11}, kLow, kHigh, -1.0, 0, 0, {}},
        LineBoxCase{"HitWithinEpsilonOfTheBestIsTaken",
                    {0, 0, 0},
                    {0, 0, 1},
                    {-1, -1, 0.500009},
                    {1, 1, 2},
                    0.5,
                    1,
                    0.500009,
                    {0, 0, 0.500009}},
        LineBoxCase{"HitFartherThanTheBestIsRefused",
                    {0, 0, 0},
                    {0, 0, 1},
                    {-1, -1, 0.6},
                    {1, 1, 2},
                    0.5,
                    0,
                    0,
                    {}},
        LineBoxCase{"LineInAFlatBoxPlaneMeetsTheNearestEdge",
                    {5, 0.5, 0},
                    {4, 0.5, 0},
                    {-1, -1, 0},
                    {1, 1, 0},
                    -1.0,
                    1,
                    4.0,
                    {1, 0.5, 0}},
        LineBoxCase{"LineAlongASideFromOutside",
                    {0, 2, 1},
                    {0, 1, 1},
                    kLow,
                    kHigh,
                    -1.0,
                    1,
                    1.0,
                    {0, 1, 1}}),
    [](const auto& info) { return info.param.name; });

TEST(LineAndCubePlaced, GivesTheHitPointInTheWorldAndTakesNoPointerAsNoHitYet) {
    KrVec3 point{};
    // A null t means no best yet. With the box moved to x = 10 the hit is on its face at x = 9,
    // and the point is reported in world coordinates.
    EXPECT_EQ(krIntersectLineAndCube({0, 0, 0}, {1, 0, 0}, nullptr, place({10, 0, 0}), kLow, kHigh,
                                     &point),
              1);
    expectPoint(point, {9, 0, 0});
    double t = -1.0;
    // Turned 45°, the box's corner points back along -x at distance √2 from its centre, so a
    // unit-step line from the origin meets it at t = 10 - √2.
    EXPECT_EQ(krIntersectLineAndCube({0, 0, 0}, {1, 0, 0}, &t, turnAboutZ(M_PI / 4, {10, 0, 0}),
                                     kLow, kHigh, nullptr),
              1);
    EXPECT_NEAR(t, 10 - std::sqrt(2.0), 1e-9);
}

TEST(PointAndCube, SurfaceAndJustUnderEpsilonOutsideCountAsInside) {
    // The box centre is at (5,0,0), so world y = 1 + δ is box x = 1 + δ: 0.9e-5 beyond the face
    // still counts as inside, while 1.1e-5 does not.
    const KrRotateTrans rt = turnAboutZ(M_PI / 2, {5, 0, 0});
    // The turn maps the box's x onto the world's y.
    EXPECT_EQ(krIntersectPointAndCube({5, 1 + 0.9e-5, 0}, rt, kLow, kHigh), 1);
    EXPECT_EQ(krIntersectPointAndCube({5, 1 + 1.1e-5, 0}, rt, kLow, kHigh), 0);
    // (6,1,1) is offset (1,1,1) from the centre, a corner of the box, and surface points count as
    // inside.
    EXPECT_EQ(krIntersectPointAndCube({6, 1, 1}, rt, kLow, kHigh), 1);
    EXPECT_EQ(krIntersectPointAndCube({0, 0, 0}, rt, kLow, kHigh), 0);
}

TEST(SingularTransform, AnswersNoInsteadOfDividingByZero) {
    double t = -1.0;
    KrVec3 point{};
    // Every query against the flattened box returns 0, and t is left as it was.
    EXPECT_EQ(krIntersectPointAndCube({0, 0, 0}, flat(), kLow, kHigh), 0);
    EXPECT_EQ(krIntersectLineAndCube({0, 0, 5}, {0, 0, 0}, &t, flat(), kLow, kHigh, &point), 0);
    EXPECT_EQ(t, -1.0);
    EXPECT_EQ(krIntersectCubeAndCube(place({0, 0, 0}), kLow, kHigh, flat(), kLow, kHigh), 0);
    KrRotateTrans out{};
    EXPECT_EQ(krIntersectViewpointAndCube(place({0, 0, 0}), flat(), kLow, kHigh, out), 0);
}

TEST(ViewpointAndCube, InsideGivesTheViewerInTheBoxFrame) {
    // out starts with a marker translation so that a miss which writes it can be seen.
    KrRotateTrans out = place({-9, -9, -9});
    const KrRotateTrans box = turnAboutZ(M_PI / 2, {10, 0, 0});
    // Viewer and box share the same quarter turn. The viewer sits 0.5 along world y from the box
    // centre, which is 0.5 along the box's x, so out.t is (0.5,0,0).
    EXPECT_EQ(
        krIntersectViewpointAndCube(turnAboutZ(M_PI / 2, {10, 0.5, 0}), box, kLow, kHigh, out), 1);
    expectPoint(out.t, {0.5, 0, 0});
    // The viewer turned as the box did: no turn relative to it.
    EXPECT_NEAR(out.m[0][0], 1.0, 1e-12);
    EXPECT_NEAR(out.m[0][1], 0.0, 1e-12);
    EXPECT_NEAR(out.m[1][1], 1.0, 1e-12);
    const KrRotateTrans before = out;
    // From the origin the viewer is outside, so 0 is returned and out keeps the previous result
    // exactly.
    EXPECT_EQ(krIntersectViewpointAndCube(place({0, 0, 0}), box, kLow, kHigh, out), 0);
    expectPoint(out.t, before.t, 0.0);
}

struct UnitSphereCase {
    std::string name;
    // q0 and q1 fix the line, with t in units of q1 - q0, against the sphere of radius 1 at the
    // origin.
    KrVec3 q0, q1;
    double incoming;
    int want;
    double wantT;
    KrVec3 wantPoint;
};

void PrintTo(const UnitSphereCase& c, std::ostream* out) {
    *out << c.name;
}

class UnitSphere : public ::testing::TestWithParam<UnitSphereCase> {};

TEST_P(UnitSphere, MeetsTheSphereAhead) {
    const UnitSphereCase& c = GetParam();
    double t = c.incoming;
    KrVec3 point{};
    ASSERT_EQ(krIntersectLineAndUnitSphere(c.q0, c.q1, &t, &point), c.want);
    if (c.want == 0) {
        EXPECT_EQ(t, c.incoming);
        return;
    }
    EXPECT_NEAR(t, c.wantT, 1e-6);
    expectPoint(point, c.wantPoint, 1e-6);
}

// Stepping -1 from z = 5, the line meets the sphere at z = 1, t = 4. Starting at the centre, the
// exit at z = 1 is reported at t = 0.5 because the step is 2. A line along x = 1 grazes the sphere
// at (1,0,0). A hit at t = 4 loses to an incoming best of 2. When q0 equals q1, only a point on
// the sphere counts, at t = 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnitSphere,
    ::testing::Values(
        UnitSphereCase{"Entry", {0, 0, 5}, {0, 0, 4}, -1.0, 1, 4.0, {0, 0, 1}},
        UnitSphereCase{"StartInsideReportsTheExit", {0, 0, 0}, {0, 0, 2}, -1.0, 1, 0.5, {0, 0, 1}},
        UnitSphereCase{"Tangent", {1, 0, 5}, {1, 0, 4}, -1.0, 1, 5.0, {1, 0, 0}},
        UnitSphereCase{"SphereBehind", {0, 0, 5}, {0, 0, 6}, -1.0, 0, 0, {}},
        UnitSphereCase{"FartherThanTheBest", {0, 0, 5}, {0, 0, 4}, 2.0, 0, 0, {}},
        UnitSphereCase{"StillPointOnTheSphere", {0, 1, 0}, {0, 1, 0}, -1.0, 1, 0.0, {0, 1, 0}},
        UnitSphereCase{"StillPointOffTheSphere", {0, 0.5, 0}, {0, 0.5, 0}, -1.0, 0, 0, {}}),
    [](const auto& info) { return info.param.name; });

struct BoxPairCase {
    std::string name;
    KrRotateTrans rtA;
    KrVec3 minA, maxA;
    KrRotateTrans rtB;
    KrVec3 minB, maxB;
    int want;
};

void PrintTo(const BoxPairCase& c, std::ostream* out) {
    *out << c.name;
}

class CubeAndCube : public ::testing::TestWithParam<BoxPairCase> {};

// Each pair is tested in both orders, so the answer must not depend on which box comes first.
TEST_P(CubeAndCube, OverlapIsFoundEitherWay) {
    const BoxPairCase& c = GetParam();
    EXPECT_EQ(krIntersectCubeAndCube(c.rtA, c.minA, c.maxA, c.rtB, c.minB, c.maxB), c.want);
    EXPECT_EQ(krIntersectCubeAndCube(c.rtB, c.minB, c.maxB, c.rtA, c.minA, c.maxA), c.want);
}

// Unit boxes at x = 0 and 2 share the face x = 1 and count as overlapping; at 2.1 they do not. In
// WhollyInside no corner of the large box lies in the small one, and the crossing bars have no
// corners inside each other at all. The box turned 45° at (2.2,2.2,0) overlaps the first only in
// axis-aligned bounds: along the diagonal the centres are 3.11 apart, against extents of √2 + 1 ≈
// 2.41. At (2.3,0,0) its corner reaches x ≈ 0.89.
INSTANTIATE_TEST_SUITE_P(
    Cases, CubeAndCube,
    ::testing::Values(BoxPairCase{"TouchingAlongASide", place({0, 0, 0}), kLow, kHigh,
                                  place({2, 0, 0}), kLow, kHigh, 1},
                      BoxPairCase{"Apart", place({0, 0, 0}), kLow, kHigh, place({2.1, 0, 0}), kLow,
                                  kHigh, 0},
                      BoxPairCase{"WhollyInside",
                                  place({0, 0, 0}),
                                  {-5, -5, -5},
                                  {5, 5, 5},
                                  place({1, 1, 1}),
                                  kLow,
                                  kHigh,
                                  1},
                      BoxPairCase{"CrossingBarsWithNoCornerInside",
                                  place({0, 0, 0}),
                                  {-5, -0.5, -0.5},
                                  {5, 0.5, 0.5},
                                  place({0, 0, 0}),
                                  {-0.5, -5, -0.5},
                                  {0.5, 5, 0.5},
                                  1},
                      BoxPairCase{"TurnedBoxWhoseAxisAlignedBoundsOverlap", place({0, 0, 0}), kLow,
                                  kHigh, turnAboutZ(M_PI / 4, {2.2, 2.2, 0}), kLow, kHigh, 0},
                      BoxPairCase{"TurnedBoxWithACornerInside", place({0, 0, 0}), kLow, kHigh,
                                  turnAboutZ(M_PI / 4, {2.3, 0, 0}), kLow, kHigh, 1}),
    [](const auto& info) { return info.param.name; });

class ObjectCubes : public SpatialScene {};

// sphere(2.0, ...) gives a cube of half-size 2 around the centre at x = 10, so x = 11.9 is inside
// and 12.1 is outside.
TEST_F(ObjectCubes, SphereObjectIsMetByItsPlacedCube) {
    KrObj* ball = sphere(2.0, {10, 0, 0});
    EXPECT_EQ(krIntersectPointAndBCube({11.9, 0, 0}, ball), 1);
    EXPECT_EQ(krIntersectPointAndBCube({12.1, 0, 0}, ball), 0);

    double t = -1.0;
    KrVec3 point{};
    // Going from z = 10 to z = 0, the cube's top at z = 2 is reached at t = 0.8.
    EXPECT_EQ(krIntersectLineAndBCube({10, 0, 10}, {10, 0, 0}, &t, ball, &point), 1);
    EXPECT_NEAR(t, 0.8, 1e-12);
    expectPoint(point, {10, 0, 2});

    KrRotateTrans out{};
    // A viewer 0.5 along x from the centre is 0.5 along the cube's x in its own frame.
    EXPECT_EQ(krIntersectViewpointAndBCube(place({10.5, 0, 0}), ball, out), 1);
    expectPoint(out.t, {0.5, 0, 0});
}

TEST_F(ObjectCubes, BoundingSphereIsHalfTheCubeDiagonalTimesTheScale) {
    KrObj* ball = sphere(2.0, {0, 0, -5});
    for (double scale : {1.0, 0.5}) {
        // Half the diagonal of a cube of half-size 2 is 2√3 ≈ 3.46, which is then scaled. The line
        // covers 10 units from z = 5 to -5, so reaching z = -5 + r takes t = (10 - r) / 10.
        const double r = 2.0 * std::sqrt(3.0) * scale;
        double t = -1.0;
        KrVec3 point{};
        ASSERT_EQ(krIntersectLineAndBSphere({0, 0, 5}, {0, 0, -5}, &t, ball, scale, &point), 1);
        EXPECT_NEAR(t, (10 - r) / 10, 1e-9);
        expectPoint(point, {0, 0, -5 + r});
    }
    double t = -1.0;
    // A scale of 0 leaves no sphere to hit.
    EXPECT_EQ(krIntersectLineAndBSphere({0, 0, 5}, {0, 0, -5}, &t, ball, 0.0, nullptr), 0);
    EXPECT_EQ(t, -1.0);
}

TEST_F(ObjectCubes, WorldSphereIsAlreadyInTheWorld) {
    sphere(1.0, {0, 0, -5});
    double center[3] = {0, 0, 0};
    double radius = 0.0;
    // Fills center and radius for the world's bounding sphere. The line is then aimed straight
    // down through that centre in unit steps, so t is the drop from z = 10 to the top at center z
    // + radius.
    krSetWorldBSphereCenterAndRadius(world, center, &radius);
    double t = -1.0;
    KrVec3 point{};
    ASSERT_EQ(krIntersectLineAndWorldBSphere({center[0], center[1], 10}, {center[0], center[1], 9},
                                             &t, world, 1.0, &point),
              1);
    EXPECT_NEAR(point.z, center[2] + radius, 1e-9);
    EXPECT_NEAR(t, 10 - point.z, 1e-9);
}

TEST_F(ObjectCubes, BoxesOfTwoObjectsOverlapWhenTheirPlacedCubesDo) {
    KrObj* a = sphere(2.0, {0, 0, 0});
    // Cubes of half-size 2 at 0 and 3.9 overlap between x = 1.9 and 2, while at 4.1 a gap of 0.1
    // remains. The unit cube at 6 spans 5..7 and overlaps far's 2.1..6.1.
    KrObj* near = sphere(2.0, {3.9, 0, 0});
    KrObj* far = sphere(2.0, {4.1, 0, 0});
    EXPECT_EQ(krIntersectBCubeAndBCube(a, near), 1);
    EXPECT_EQ(krIntersectBCubeAndBCube(a, far), 0);
    EXPECT_EQ(krIntersectCubeAndBCube(place({6, 0, 0}), kLow, kHigh, far), 1);
}

TEST_F(ObjectCubes, ObjectWithoutCubeIsNeverMet) {
    // An object whose only leaf is an extrusion has no bounding cube, so every query against it
    // returns 0 and t stays -1.
    KrObj* shapeless = withLeaves(make(), &krGFnewKrMwExtrusion()->shape.head);
    KrObj* ball = sphere(1.0);
    KrDiagnosticCapture capture;
    double t = -1.0;
    EXPECT_EQ(krIntersectPointAndBCube({0, 0, 0}, shapeless), 0);
    EXPECT_EQ(krIntersectLineAndBCube({0, 0, 5}, {0, 0, 0}, &t, shapeless, nullptr), 0);
    EXPECT_EQ(krIntersectLineAndBSphere({0, 0, 5}, {0, 0, 0}, &t, shapeless, 1.0, nullptr), 0);
    EXPECT_EQ(krIntersectBCubeAndBCube(shapeless, ball), 0);
    EXPECT_EQ(krIntersectBCubeAndBCube(ball, shapeless), 0);
    EXPECT_EQ(t, -1.0);
}

} // namespace
