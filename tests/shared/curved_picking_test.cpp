/*
 * Checks the line-picking routines for cone, cylinder and sphere leaf chains and for a bare disc
 * by calling each with a segment p0→p1 and comparing the reported hit. A parameterised table
 * drives the cone and cylinder cases: makeSolid turns a row into an owned leaf chain, placedAt
 * turns its position into a transform, and one test body picks the cone or cylinder routine and
 * checks the return value, t, the hit point and the part leaf. Throughout, t is measured from p0
 * in units of p1 - p0, and on a miss t and the part output must keep the values they had before
 * the call. Separate tests cover the sphere, the disc, and chains that hold a leaf of the wrong
 * kind.
 */
#include "query/curved_picking.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "spatial_scene.h"

namespace {

// Owner for a leaf chain: the deleter passes the first leaf to krDeleteAllLeaf, so a Chain going
// out of scope releases its chain through that one call, and two Chains must never hold the same
// leaf.
struct ChainDeleter {
    void operator()(KrLeaf* first) const { krDeleteAllLeaf(first); }
};
using Chain = std::unique_ptr<KrLeaf, ChainDeleter>;

// Selects the builder in makeSolid. ConeSideOnly differs from Cone only in the first argument to
// krNewConeLeaf (2 rather than 1). The ConeWithoutBottom row shows that such a chain has no bottom
// part to stop a rising line.
enum class Solid { Cone, ConeSideOnly, Cylinder };

// One table row holds the solid and its size, the position handed to placedAt, the segment p0→p1,
// and the expected return value (1 for a hit, 0 for a miss). It also holds the expected t, hit
// point and leafType of the part met, which are not read when want is 0.
struct SolidCase {
    std::string name;
    Solid solid;
    double radius, height;
    KrVec3 at;
    KrVec3 p0, p1;
    int want;
    double wantT;
    KrVec3 wantPoint;
    int wantLeafType;
};

// Lets googletest print a row as its name in failure messages instead of dumping the struct's
// bytes.
void PrintTo(const SolidCase& c, std::ostream* out) {
    *out << c.name;
}

Chain makeSolid(const SolidCase& c) {
    switch (c.solid) {
    case Solid::Cone:
        return Chain(krNewConeLeaf(1, c.radius, c.height));
    case Solid::ConeSideOnly:
        return Chain(krNewConeLeaf(2, c.radius, c.height));
    case Solid::Cylinder:
        return Chain(krNewCylinderLeaf(1, c.radius, c.radius, c.height));
    }
    // Reached only for a value outside the three enumerators; the nullptr then fails the ASSERT_NE
    // in the test body.
    return nullptr;
}

class ConeAndCylinder : public ::testing::TestWithParam<SolidCase> {};

TEST_P(ConeAndCylinder, FirstPartMetIsReported) {
    const SolidCase& c = GetParam();
    Chain chain = makeSolid(c);
    ASSERT_NE(chain, nullptr);
    const KrRotateTrans rt = placedAt(c.at);
    // The sentinels t = -1 and a null part let the miss branch prove that the routine wrote
    // nothing when it found no hit.
    double t = -1.0;
    KrLeaf* part = nullptr;
    KrVec3 point{};
    // Both cone kinds go to the cone routine; only Solid::Cylinder goes to the cylinder one.
    const int got =
        c.solid == Solid::Cylinder
            ? krIntersectLineAndCylinderLeaf(c.p0, c.p1, &t, chain.get(), rt, &part, &point)
            : krIntersectLineAndConeLeaf(c.p0, c.p1, &t, chain.get(), rt, &part, &point);
    ASSERT_EQ(got, c.want);
    if (c.want == 0) {
        EXPECT_EQ(t, -1.0);
        EXPECT_EQ(part, nullptr);
        return;
    }
    // When the segment starts inside a solid, the rows expect the first exit ahead of p0 if the
    // segment is tilted (direction (1, 0.1, 0) leaves the side at x = 1, so t = 1). A level
    // segment that starts inside instead gives t = 0, with p0 itself as the point.
    EXPECT_NEAR(t, c.wantT, 1e-9);
    expectPoint(point, c.wantPoint);
    ASSERT_NE(part, nullptr);
    // The part is the leaf of the chain that was met (top, bottom or side), so a level cylinder
    // segment lying in the plane y = -1 is reported as the bottom disc.
    EXPECT_EQ(part->leafType, c.wantLeafType);
}

// The rows show the solids centred on their position and spanning ±height/2 along y, with the
// cone's apex at the top. For a cylinder of height 2 the top is at y = 1; the segment
// (0,5,0)→(0,4,0) drops 1 per unit of t, so it meets the top at t = 4, and with height 4 the top
// is at y = 2 and t = 3. For a cone of radius 1 and height 2 the side radius is (1 - y)/2, so x =
// 0.9 meets it at y = -0.8, which gives t = 5 - (-0.8) = 5.8.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConeAndCylinder,
    ::testing::Values(SolidCase{"CylinderFallingDownTheAxisHitsTheTop",
                                Solid::Cylinder,
                                1,
                                2,
                                {0, 0, 0},
                                {0, 5, 0},
                                {0, 4, 0},
                                1,
                                4.0,
                                {0, 1, 0},
                                krCylinderTopLeaf},
                      SolidCase{"CylinderRisingUpTheAxisHitsTheBottom",
                                Solid::Cylinder,
                                1,
                                2,
                                {0, 0, 0},
                                {0, -5, 0},
                                {0, -4, 0},
                                1,
                                4.0,
                                {0, -1, 0},
                                krCylinderBottomLeaf},
                      SolidCase{"CylinderLevelLineHitsTheSide",
                                Solid::Cylinder,
                                1,
                                2,
                                {0, 0, 0},
                                {-5, 0, 0},
                                {-4, 0, 0},
                                1,
                                4.0,
                                {-1, 0, 0},
                                krCylinderSideLeaf},
                      SolidCase{"CylinderLevelLineFromInsideReportsItsStart",
                                Solid::Cylinder,
                                1,
                                2,
                                {0, 0, 0},
                                {0.2, 0.3, 0},
                                {1.2, 0.3, 0},
                                1,
                                0.0,
                                {0.2, 0.3, 0},
                                krCylinderSideLeaf},
                      SolidCase{"CylinderRisingFromInsideLeavesThroughTheSide",
                                Solid::Cylinder,
                                1,
                                2,
                                {0, 0, 0},
                                {0, 0, 0},
                                {1, 0.1, 0},
                                1,
                                1.0,
                                {1, 0.1, 0},
                                krCylinderSideLeaf},
                      SolidCase{"CylinderRisingFromInsideLeavesThroughTheTop",
                                Solid::Cylinder,
                                1,
                                2,
                                {0, 0, 0},
                                {0, 0, 0},
                                {0.1, 1, 0},
                                1,
                                1.0,
                                {0.1, 1, 0},
                                krCylinderTopLeaf},
                      SolidCase{"CylinderLineInTheBottomPlaneMeetsTheBottomDisc",
                                Solid::Cylinder,
                                1,
                                2,
                                {0, 0, 0},
                                {-5, -1, 0},
                                {-4, -1, 0},
                                1,
                                4.0,
                                {-1, -1, 0},
                                krCylinderBottomLeaf},
                      SolidCase{"CylinderHeightScalesTheFrame",
                                Solid::Cylinder,
                                1,
                                4,
                                {0, 0, 0},
                                {0, 5, 0},
                                {0, 4, 0},
                                1,
                                3.0,
                                {0, 2, 0},
                                krCylinderTopLeaf},
                      SolidCase{"CylinderPlacedByItsTransform",
                                Solid::Cylinder,
                                1,
                                2,
                                {10, 0, 0},
                                {10, 5, 0},
                                {10, 4, 0},
                                1,
                                4.0,
                                {10, 1, 0},
                                krCylinderTopLeaf},
                      SolidCase{"CylinderMissedBeside",
                                Solid::Cylinder,
                                1,
                                2,
                                {0, 0, 0},
                                {1.5, 5, 0},
                                {1.5, 4, 0},
                                0,
                                0,
                                {},
                                0},
                      SolidCase{"ConeFallingOntoItsApex",
                                Solid::Cone,
                                1,
                                2,
                                {0, 0, 0},
                                {0, 5, 0},
                                {0, 4, 0},
                                1,
                                4.0,
                                {0, 1, 0},
                                krConeSideLeaf},
                      SolidCase{"ConeFallingMeetsTheSideLowerDown",
                                Solid::Cone,
                                1,
                                2,
                                {0, 0, 0},
                                {0.9, 5, 0},
                                {0.9, 4, 0},
                                1,
                                5.8,
                                {0.9, -0.8, 0},
                                krConeSideLeaf},
                      SolidCase{"ConeFallingOutsideItsSideMisses",
                                Solid::Cone,
                                1,
                                2,
                                {0, 0, 0},
                                {1.5, 5, 0},
                                {1.5, 4, 0},
                                0,
                                0,
                                {},
                                0},
                      SolidCase{"ConeRisingFromBelowHitsTheBottom",
                                Solid::Cone,
                                1,
                                2,
                                {0, 0, 0},
                                {0.5, -5, 0},
                                {0.5, -4, 0},
                                1,
                                4.0,
                                {0.5, -1, 0},
                                krConeBottomLeaf},
                      SolidCase{"ConeWithoutBottomIsMetOnlyOnItsSideFromWithin",
                                Solid::ConeSideOnly,
                                1,
                                2,
                                {0, 0, 0},
                                {0.5, -5, 0},
                                {0.5, -4, 0},
                                1,
                                5.0,
                                {0.5, 0, 0},
                                krConeSideLeaf},
                      SolidCase{"ConeLevelLineHitsTheSide",
                                Solid::Cone,
                                2,
                                2,
                                {0, 0, 0},
                                {-5, 0, 0},
                                {-4, 0, 0},
                                1,
                                4.0,
                                {-1, 0, 0},
                                krConeSideLeaf},
                      SolidCase{"ZeroHeightAnswersNo",
                                Solid::Cone,
                                1,
                                0,
                                {0, 0, 0},
                                {0, 5, 0},
                                {0, 4, 0},
                                0,
                                0,
                                {},
                                0}),
    [](const auto& info) { return info.param.name; });

// With radius 2 at the origin, the segment (0,0,10)→(0,0,0) has length 10, so the surface at z = 2
// lies at t = (10 - 2)/10 = 0.8.
TEST(SphereLeaf, RadiusTwoIsMetAtPointEightOfTheLine) {
    Chain leaf(krNewSphereLeaf());
    reinterpret_cast<KrSphere*>(leaf.get())->radius = 2.0;
    const KrRotateTrans rt = placedAt({0, 0, 0});
    double t = -1.0;
    KrVec3 point{};
    ASSERT_EQ(krIntersectLineAndSphereLeaf({0, 0, 10}, {0, 0, 0}, &t, leaf.get(), rt, &point), 1);
    EXPECT_NEAR(t, 0.8, 1e-12);
    expectPoint(point, {0, 0, 2});

    // From inside: where it leaves.
    t = -1.0;
    // With the sphere moved to (0,0.5,0), a segment that starts inside at the origin and goes up
    // leaves at y = 0.5 + 2 = 2.5, so t = 2.5; from inside, the exit is what gets reported.
    ASSERT_EQ(krIntersectLineAndSphereLeaf({0, 0, 0}, {0, 1, 0}, &t, leaf.get(),
                                           placedAt({0, 0.5, 0}), &point),
              1);
    EXPECT_NEAR(t, 2.5, 1e-12);
    expectPoint(point, {0, 2.5, 0});

    // The routine reads the radius from the leaf on every call, so setting it to zero here makes
    // the next call answer no hit and leave t at its sentinel.
    reinterpret_cast<KrSphere*>(leaf.get())->radius = 0.0;
    t = -1.0;
    EXPECT_EQ(krIntersectLineAndSphereLeaf({0, 0, 10}, {0, 0, 0}, &t, leaf.get(), rt, &point), 0);
    EXPECT_EQ(t, -1.0);
}

TEST(Disc, WritesTheHitParameterAlsoWithoutAHitPoint) {
    double t = -1.0;
    // The last argument is the hit-point output and may be null, yet t is still written. The
    // segment falls 1 per unit of t from y = 3, so t = 2 puts the disc's plane at y = 1.
    EXPECT_EQ(krIntersectLineAndDisc({0.5, 3, 0}, {0.5, 2, 0}, &t, 1.0, 1.0, nullptr), 1);
    EXPECT_NEAR(t, 2.0, 1e-12);
    // A line in the disc's plane that passes by the rim.
    t = -1.0;
    // This segment stays in the plane y = 1 at z = 2, outside the rim, so the answer is no hit and
    // t keeps its sentinel.
    EXPECT_EQ(krIntersectLineAndDisc({-5, 1, 2}, {-4, 1, 2}, &t, 1.0, 1.0, nullptr), 0);
    EXPECT_EQ(t, -1.0);
}

// Written by recordFatal, which returns instead of ending the process, so a fatal report inside a
// picking routine comes back to the test.
int fatalStatus = 0;
void recordFatal(int status) {
    fatalStatus = status;
}

TEST(ConeLeaf, ChainHoldingAnotherKindIsAnErrorAndAMiss) {
    Chain chain(krNewConeLeaf(1, 1.0, 2.0));
    KrLeaf* sphere = krNewSphereLeaf();
    // Puts a sphere leaf as the third link of the cone chain, so the cone routine meets a leaf of
    // the wrong kind.
    chain->next->next = sphere;
    const KrFatalHandler previous = krSetFatalHandler(recordFatal);
    fatalStatus = 0;
    KrDiagnosticCapture capture;
    double t = -1.0;
    KrLeaf* part = nullptr;
    // With the returning handler in place, the routine prints its error, passes status 1 to the
    // handler and then answers 0.
    EXPECT_EQ(krIntersectLineAndConeLeaf({0, 5, 0}, {0, 4, 0}, &t, chain.get(), placedAt({0, 0, 0}),
                                         &part, nullptr),
              0);
    EXPECT_EQ(capture.take(), "KrError: krIntersectLineAndConeLeaf: wrong leaf type\n");
    EXPECT_EQ(fatalStatus, 1);
    // The sphere gets its own owner and is cut from the cone chain on the next line, so the two
    // Chains release different leaves and the sphere is not freed twice.
    Chain cylinder(sphere);
    chain->next->next = nullptr;
    // The cylinder routine likewise rejects a chain that starts with a sphere leaf, and t keeps
    // its sentinel.
    EXPECT_EQ(krIntersectLineAndCylinderLeaf({0, 5, 0}, {0, 4, 0}, &t, cylinder.get(),
                                             placedAt({0, 0, 0}), &part, nullptr),
              0);
    EXPECT_EQ(capture.take(), "KrError: krIntersectLineAndCylinderLeaf: wrong leaf type\n");
    EXPECT_EQ(t, -1.0);
    // Puts back the fatal handler that was in place before this test.
    krSetFatalHandler(previous);
}

} // namespace
