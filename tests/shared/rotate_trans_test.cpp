/*
 * Tests the affine transforms (a 3x3 linear part m plus a translation t, applied to row vectors)
 * and the bare 3x3 matrix helpers. Results from composing, inverting and mapping points are
 * checked against points traced by hand. The tests cover which argument of a product acts first,
 * the in-place and aliased forms, the exact order in which product entries are summed, point
 * arrays with empty counts, the 2D twins, and the vector helpers for cross, dot, normals,
 * normalizing and bounds.
 */
#include "base/rotate_trans.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Used where rounding can enter; results that must be exact are checked with EXPECT_EQ.
constexpr double kTolerance = 1e-12;

// An identity linear part with only the given translation.
KrRotateTrans translation(double x, double y, double z) {
    KrRotateTrans rt;
    krRTIdentity(rt);
    rt.t = {x, y, z};
    return rt;
}

KrRotateTrans quarterTurnAboutZ() {
    // Read as a row vector times m, (1,0,0) becomes (0,1,0), turning x toward y.
    KrRotateTrans rt = {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}, {0, 0, 0}};
    return rt;
}

// A transform with an arbitrary invertible linear part and a translation.
KrRotateTrans skewed() {
    // The determinant of this linear part is 25, as a later test checks.
    KrRotateTrans rt = {{{2, 1, 0}, {0, 3, 1}, {1, 0, 4}}, {5, -6, 7}};
    return rt;
}

// Maps a copy of p and returns it, leaving the caller's point as it was.
KrVec3 map(const KrRotateTrans& rt, KrVec3 p) {
    krMultTransRT1(rt, p);
    return p;
}

void expectNear(const KrVec3& actual, const KrVec3& expected) {
    EXPECT_NEAR(actual.x, expected.x, kTolerance);
    EXPECT_NEAR(actual.y, expected.y, kTolerance);
    EXPECT_NEAR(actual.z, expected.z, kTolerance);
}

void expectIdentity(const KrRotateTrans& rt) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(rt.m[i][j], i == j ? 1.0 : 0.0, kTolerance) << i << "," << j;
    expectNear(rt.t, {0, 0, 0});
}

TEST(RotateTrans, MultAppliesSecondArgumentFirst) {
    KrRotateTrans out;
    // The turn acts first, taking (1,0,0) to (0,1,0), and the translation then adds 1 to x, giving
    // (1,1,0).
    krRTMult(translation(1, 0, 0), quarterTurnAboutZ(), out);
    expectNear(map(out, {1, 0, 0}), {1, 1, 0});
}

TEST(RotateTrans, InPlaceMultOverwritesSecondArgumentInBothOrders) {
    const KrRotateTrans a = translation(1, 0, 0);

    KrRotateTrans later = quarterTurnAboutZ();
    // krRTMult1 leaves the turn acting first, as in krRTMult; krRTMult2 below puts a first:
    // (1,0,0) to (2,0,0), then the turn gives (0,2,0).
    krRTMult1(a, later); // rotate, then translate
    expectNear(map(later, {1, 0, 0}), {1, 1, 0});

    KrRotateTrans earlier = quarterTurnAboutZ();
    krRTMult2(a, earlier); // translate, then rotate
    expectNear(map(earlier, {1, 0, 0}), {0, 2, 0});

    // Both in-place forms write only their second argument.
    expectNear(a.t, {1, 0, 0});
}

TEST(RotateTrans, InverseUndoesTransformAndMayOverwriteItsSource) {
    const KrRotateTrans rt = skewed();
    KrRotateTrans inverse;
    krRTInverse(rt, inverse);
    KrRotateTrans both;
    // The inverse composed with rt has to give the identity within tolerance.
    krRTMult(inverse, rt, both);
    expectIdentity(both);

    KrRotateTrans inPlace = rt;
    krRTInverse1(inPlace);
    const KrVec3 p = {0.5, -2, 3};
    // The in-place inverse has to map rt's image of p back to p.
    expectNear(map(inPlace, map(rt, p)), p);
}

TEST(RotateTrans, MultMayWriteIntoAnInput) {
    KrRotateTrans expected;
    krRTMult(skewed(), quarterTurnAboutZ(), expected);
    KrRotateTrans aliased = quarterTurnAboutZ();
    // Writing into the second input still has to match the separately computed product exactly,
    // entry for entry.
    krRTMult(skewed(), aliased, aliased);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(aliased.m[i][j], expected.m[i][j]);
    expectNear(aliased.t, expected.t);
}

// Every entry of a product is summed from +0 in the order of k, and callers
// rely on the bits that gives: a product with the identity turns -0 into +0,
// and an infinity meets the identity's zeros and leaves NaNs beside it.
TEST(RotateTrans, ProductsSumFromPositiveZeroInOrder) {
    KrRotateTrans identity;
    krRTIdentity(identity);
    // Negative zeros sit in the linear part and in the translation.
    const KrRotateTrans signedZeros = {{{-0.0, 1, 0}, {-1, -0.0, 0}, {0, 0, 1}}, {-0.0, 2, -0.0}};
    for (bool identityFirst : {true, false}) {
        KrRotateTrans out;
        if (identityFirst)
            krRTMult(signedZeros, identity, out);
        else
            krRTMult(identity, signedZeros, out);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                // -0 == +0 compares true, so EXPECT_EQ accepts either sign; the signbit check
                // below then demands +0.
                EXPECT_EQ(out.m[i][j], signedZeros.m[i][j]) << i << "," << j;
                EXPECT_FALSE(std::signbit(out.m[i][j]) && out.m[i][j] == 0) << i << "," << j;
            }
        // The translation's -0.0 entries come out as +0 in both orders as well.
        EXPECT_FALSE(std::signbit(out.t.x));
        EXPECT_FALSE(std::signbit(out.t.z));
    }

    KrRotateTrans infinite = identity;
    infinite.m[0][0] = INFINITY;
    KrMatrix3 product;
    // Entry [1][0] sums 0*inf + 1*0 + 0*0, and 0*inf is NaN; entry [0][0] sums 1*inf + 0 + 0 =
    // inf.
    krRotateMult(infinite.m, identity.m, product); // identity*infinite
    EXPECT_EQ(product[0][0], INFINITY);
    EXPECT_TRUE(std::isnan(product[1][0]));
    EXPECT_TRUE(std::isnan(product[2][0]));
    EXPECT_EQ(product[0][1], 0.0);

    // Summed the other way round, 1 + -1e16 would lose the 1.
    const KrMatrix3 row = {{1e16, -1e16, 1}, {0, 0, 0}, {0, 0, 0}};
    const KrMatrix3 ones = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
    // Entry [0][0] sums from +0 in order k = 0, 1, 2: 1e16, then 0 after adding -1e16, then 1.
    krRotateMult(ones, row, product); // row*ones
    EXPECT_EQ(product[0][0], 1.0);
}

TEST(RotateMatrix, MultComputesSecondTimesFirst) {
    const KrMatrix3 scale = {{1, 0, 0}, {0, 2, 0}, {0, 0, 3}};
    const KrMatrix3 unit = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const KrMatrix3 swapFirstRows = {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}};
    KrMatrix3 out;

    // unit*scale gives scale back, so its diagonal 2 and 3 survive.
    krRotateMult(scale, unit, out);
    EXPECT_EQ(out[1][1], 2.0);
    EXPECT_EQ(out[2][2], 3.0);

    krRotateMult(scale, swapFirstRows, out); // b*a swaps the rows of a
    const KrMatrix3 swapped = {{0, 2, 0}, {1, 0, 0}, {0, 0, 3}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(out[i][j], swapped[i][j]) << i << "," << j;
}

TEST(RotateMatrix, InverseDeterminantAndTranspose) {
    const KrMatrix3 m = {{2, 1, 0}, {0, 3, 1}, {1, 0, 4}};
    double det = 0;
    // Expanded along the first row: 2*(3*4 - 1*0) - 1*(0*4 - 1*1) + 0 = 24 + 1 = 25.
    krGFRotateDeterminant(m, det);
    EXPECT_DOUBLE_EQ(det, 25.0);

    KrMatrix3 inverse;
    krRotateInverse(m, inverse);
    KrMatrix3 product;
    // This computes inverse*m, which also has to give the identity.
    krRotateMult(m, inverse, product);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(product[i][j], i == j ? 1.0 : 0.0, kTolerance);

    KrMatrix3 transposed;
    // transposed[0][2] is m[2][0] = 1 and transposed[2][0] is m[0][2] = 0.
    krRotateTransverse(m, transposed);
    EXPECT_EQ(transposed[0][2], 1.0);
    EXPECT_EQ(transposed[2][0], 0.0);
}

TEST(RotateMatrix, RowVectorTimesMatrix) {
    const KrMatrix3 m = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    KrVec3 v = {1, 0, -1};
    // v*m is row 0 minus row 2: (1-7, 2-8, 3-9) = (-6,-6,-6).
    krMultTransRotate1(m, v);
    expectNear(v, {-6, -6, -6});
}

TEST(RotateTrans, MapsArraysOfPointsAndIgnoresEmptyCounts) {
    const KrRotateTrans rt = translation(1, 2, 3);
    const KrVec3 in[2] = {{0, 0, 0}, {1, 1, 1}};
    KrVec3 out[2] = {{9, 9, 9}, {9, 9, 9}};

    // Counts of 0 and below write nothing, so out keeps its 9s.
    krMultTransRTN(0, rt, in, out);
    krMultTransRTN(-4, rt, in, out);
    expectNear(out[0], {9, 9, 9});

    // Each point gains the translation (1,2,3).
    krMultTransRTN(2, rt, in, out);
    expectNear(out[0], {1, 2, 3});
    expectNear(out[1], {2, 3, 4});
}

TEST(RotateTrans2D, TwinsFollowTheSameConventions) {
    const KrRotateTrans2D turn = {{{0, 1}, {-1, 0}}, {0, 0}};
    const KrRotateTrans2D shift = {{{1, 0}, {0, 1}}, {1, 0}};
    KrRotateTrans2D both;
    // As in 3D, the second argument acts first: (1,0) turns to (0,1), then the shift gives (1,1).
    krRTMult2D(shift, turn, both);
    KrVec2 p = {1, 0};
    krMultTransRT2D1(both, p);
    EXPECT_NEAR(p.x, 1, kTolerance);
    EXPECT_NEAR(p.y, 1, kTolerance);

    KrRotateTrans2D inverse = {{{2, 1}, {1, 3}}, {4, -1}};
    const KrRotateTrans2D original = inverse;
    // The linear part has determinant 2*3 - 1*1 = 5, so it can be inverted in place.
    krRTInverse2D1(inverse);
    KrRotateTrans2D identity;
    krRTMult2D(inverse, original, identity);
    EXPECT_NEAR(identity.m[0][0], 1, kTolerance);
    EXPECT_NEAR(identity.m[0][1], 0, kTolerance);
    EXPECT_NEAR(identity.m[1][0], 0, kTolerance);
    EXPECT_NEAR(identity.m[1][1], 1, kTolerance);
    EXPECT_NEAR(identity.t.x, 0, kTolerance);
    EXPECT_NEAR(identity.t.y, 0, kTolerance);
}

TEST(Vectors, CrossDotAndNormal) {
    KrVec3 cross;
    // x cross y gives z.
    krCrossProduct({1, 0, 0}, {0, 1, 0}, cross);
    expectNear(cross, {0, 0, 1});
    // 4 - 10 + 18 = 12; krTransMult gives the same value for these vectors.
    EXPECT_EQ(krDotProduct({1, 2, 3}, {4, -5, 6}), 12.0);
    EXPECT_EQ(krTransMult({1, 2, 3}, {4, -5, 6}), 12.0);

    KrVec3 normal;
    // The normal comes out at unit length: edges (2,0,0) and (0,3,0) give (0,0,6), scaled to
    // (0,0,1).
    krMakeNormal({0, 0, 0}, {2, 0, 0}, {0, 3, 0}, normal);
    expectNear(normal, {0, 0, 1});
    // Three points on one line span no plane and give the zero vector.
    krMakeNormal({1, 1, 1}, {2, 2, 2}, {3, 3, 3}, normal);
    expectNear(normal, {0, 0, 0});
}

TEST(Vectors, Normalize) {
    struct Case {
        KrVec3 in;
        KrVec3 expected;
    };
    // A zero vector comes back as zero; (3,0,4) has length 5, hence (0.6,0,0.8).
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{3, 0, 4}, {0.6, 0, 0.8}},
        {{0, -2, 0}, {0, -1, 0}},
        {{1e-300, 0, 0}, {0, 0, 0}}, // the squared length underflows to 0
    };
    for (const Case& c : cases) {
        KrVec3 out;
        krNormalize(c.in, out);
        expectNear(out, c.expected);
    }
}

TEST(Vectors, Bounds) {
    const KrVec3 vertices[] = {{1, 5, -2}, {3, -1, 0}};
    KrVec3 max;
    KrVec3 min;
    // Max and min are taken per component over all vertices.
    krMinMaxVertex(vertices, 2, max, min);
    expectNear(max, {3, 5, 0});
    expectNear(min, {1, -1, -2});

    KrVec3 only;
    // With a count of 1, the single vertex is the result.
    krMaxVertex(vertices, 1, only);
    expectNear(only, {1, 5, -2});
    krMinVertex(vertices, 2, only);
    expectNear(only, {1, -1, -2});

    // Nothing to read: the outputs keep what they held.
    KrVec3 untouched = {7, 7, 7};
    krMinVertex(vertices, 0, untouched);
    // A count of -1 reads nothing, like 0, even with max and min written to the same vector.
    krMinMaxVertex(vertices, -1, untouched, untouched);
    expectNear(untouched, {7, 7, 7});
}

} // namespace
