/*
 * Tests the helpers that turn angles, axis-angle rotations and transform fields into matrices and
 * back. Small helpers build reference matrices: aboutX, aboutY and aboutZ give single-axis turns,
 * product chains them, fromRotation reads the 3x3 part of a converted rotation, and compose builds
 * a whole transform from its fields. The builders are checked against these references.
 * krGFReduceRotate, krGFRedRotateScale and krGFRedTRSCO are checked by taking a matrix apart and
 * rebuilding it, and the inspectors and fitScaleOrientation by which matrices they accept.
 */
#include "base/matrix_reduce.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace {

// The absolute tolerance for vectors, rotations and round trips, unless a test passes its own.
constexpr double kTolerance = 1e-9;
constexpr double kPi = std::numbers::pi;

// Wraps the array so a matrix can be returned by value and written in braces.
struct Matrix {
    KrMatrix3 m;
};

// Passes second before first to krRotateMult, so the arguments here read in the reverse of that
// call's order.
Matrix product(const Matrix& first, const Matrix& second) {
    Matrix out;
    krRotateMult(second.m, first.m, out.m);
    return out;
}

// Row i is where axis i goes under a turn of a radians: aboutZ(pi/2) sends x to y, as the
// axis-angle test expects.
Matrix aboutX(double a) {
    return {{{1, 0, 0}, {0, std::cos(a), std::sin(a)}, {0, -std::sin(a), std::cos(a)}}};
}
Matrix aboutY(double a) {
    return {{{std::cos(a), 0, -std::sin(a)}, {0, 1, 0}, {std::sin(a), 0, std::cos(a)}}};
}
Matrix aboutZ(double a) {
    return {{{std::cos(a), std::sin(a), 0}, {-std::sin(a), std::cos(a), 0}, {0, 0, 1}}};
}

// Keeps only the 3x3 part of the converted rotation and drops the translation.
Matrix fromRotation(const KrSFRotation& rotation) {
    KrRotateTrans rt;
    krGFconvKrSFRotationToKrRotateTrans(rotation, rt);
    return {{{rt.m[0][0], rt.m[0][1], rt.m[0][2]},
             {rt.m[1][0], rt.m[1][1], rt.m[1][2]},
             {rt.m[2][0], rt.m[2][1], rt.m[2][2]}}};
}

void expectMatrixNear(const KrMatrix3& actual, const KrMatrix3& expected, double tolerance) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(actual[i][j], expected[i][j], tolerance) << "entry " << i << "," << j;
}

void expectRotationNear(const KrSFRotation& actual, const KrSFRotation& expected) {
    EXPECT_NEAR(actual.x, expected.x, kTolerance);
    EXPECT_NEAR(actual.y, expected.y, kTolerance);
    EXPECT_NEAR(actual.z, expected.z, kTolerance);
    EXPECT_NEAR(actual.angle, expected.angle, kTolerance);
}

void expectVectorNear(const KrSFVec3f& actual, const KrSFVec3f& expected) {
    EXPECT_NEAR(actual.x, expected.x, kTolerance);
    EXPECT_NEAR(actual.y, expected.y, kTolerance);
    EXPECT_NEAR(actual.z, expected.z, kTolerance);
}

TEST(RotationBuilders, AngleBuildersApplyElementaryRotationsInTheirOrder) {
    using Builder = void (*)(double, double, double, KrMatrix3&);
    struct Case {
        const char* name;
        Builder build;
        Matrix (*expected)(double, double, double);
    };
    // The XYZ and YXZ angle builders chain their turns in the order of their name, and the Euler
    // forms in the reverse order.
    const Case cases[] = {
        {"AngleXYZ", krAngleXYZ2Rotate,
         [](double x, double y, double z) {
             return product(product(aboutX(x), aboutY(y)), aboutZ(z));
         }},
        {"AngleYXZ", krAngleYXZ2Rotate,
         [](double x, double y, double z) {
             return product(product(aboutY(y), aboutX(x)), aboutZ(z));
         }},
        {"EulerXYZ", krEulerXYZ2Rotate,
         [](double x, double y, double z) {
             return product(product(aboutZ(z), aboutY(y)), aboutX(x));
         }},
        {"EulerYXZ", krEulerYXZ2Rotate,
         [](double x, double y, double z) {
             return product(product(aboutZ(z), aboutX(x)), aboutY(y));
         }},
    };
    const double angles[][3] = {{0.3, -1.1, 2.0}, {1.5, 0.2, -0.7}, {-2.5, 3.0, 0.4}};
    for (const Case& c : cases)
        for (const auto& a : angles) {
            SCOPED_TRACE(c.name);
            KrMatrix3 built;
            c.build(a[0], a[1], a[2], built);
            expectMatrixNear(built, c.expected(a[0], a[1], a[2]).m, 1e-12);
        }
}

TEST(RotationBuilders, AxisAngleTurnsCounterClockwise) {
    KrMatrix3 m;
    // A quarter turn about +z sends (1,0,0) to (0,1,0), so the turn is counterclockwise when seen
    // from +z.
    krAxisRot2Rotate({0, 0, 1}, kPi / 2, m);
    KrVec3 p = {1, 0, 0};
    krMultTransRotate1(m, p);
    EXPECT_NEAR(p.x, 0, kTolerance);
    EXPECT_NEAR(p.y, 1, kTolerance);
    EXPECT_NEAR(p.z, 0, kTolerance);
}

TEST(RotationConversion, MatchesAxisAngleBuilderForUnitAxes) {
    const KrSFRotation rotations[] = {
        {0, 0, 1, 0.7}, {0, 0, -1, 0.7},        {1, 0, 0, -2.0},
        {0, 1, 0, 3.0}, {0.48, 0.6, 0.64, 1.3}, {-0.6, 0, 0.8, 5.0},
        // An axis a hair off z: its (x, y) part is too short to be had from z.
        {1e-7, 0, -1, 1.5707963}, {0, -3e-9, 1, 2.0},
    };
    for (const KrSFRotation& r : rotations) {
        KrMatrix3 expected;
        krAxisRot2Rotate({r.x, r.y, r.z}, r.angle, expected);
        expectMatrixNear(fromRotation(r).m, expected, 1e-12);
    }
}

TEST(RotationConversion, NormalisesTheAxisAndTreatsAZeroAxisAsNoTurn) {
    // The axis (0,0,3) is three times (0,0,1), and (2.4,3,3.2) is five times (0.48,0.6,0.64), so
    // each pair must give the same matrix.
    expectMatrixNear(fromRotation({0, 0, 3, 0.7}).m, fromRotation({0, 0, 1, 0.7}).m, 1e-12);
    expectMatrixNear(fromRotation({2.4, 3, 3.2, 1.3}).m, fromRotation({0.48, 0.6, 0.64, 1.3}).m,
                     1e-12);
    // A zero axis gives the identity exactly, whatever the angle.
    expectMatrixNear(fromRotation({0, 0, 0, 1.0}).m, aboutZ(0).m, 0);

    KrRotateTrans rt;
    // The translation is preset to 5s to show that the conversion zeroes it.
    rt.t = {5, 5, 5};
    krGFconvKrSFRotationToKrRotateTrans({0, 1, 0, 1.0}, rt);
    EXPECT_EQ(rt.t.x, 0.0);
    EXPECT_EQ(rt.t.z, 0.0);
}

TEST(ReduceRotate, RecoversAxisAndAngle) {
    struct Case {
        const char* name;
        Matrix matrix;
        int result;
        KrSFRotation expected;
    };
    // -1 about y comes back as 2pi - 1 about +y; the traces of the three cosine cases are
    // 3.0000015, 3.00001 and -3, and only the first is accepted, as no turn.
    const Case cases[] = {
        {"identity", aboutZ(0), 0, {0, 0, 1, 0}},
        {"plus one about y", aboutY(1.0), 0, {0, 1, 0, 1.0}},
        {"minus one about y", aboutY(-1.0), 0, {0, 1, 0, 2 * kPi - 1.0}},
        {"half turn about x", aboutX(kPi), 0, {1, 0, 0, kPi}},
        {"cosine just above 1", {{{1.0000015, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, 0, {0, 0, 1, 0}},
        {"cosine too far above 1", {{{1.00001, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, -1, {0, 0, 1, 0}},
        {"cosine far below -1", {{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}, -1, {0, 0, 1, 0}},
        {"not a number", {{{NAN, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, -1, {0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 9s show that the rotation is written even when the reduction fails, and it then
        // reads (0,0,1,0).
        KrSFRotation rotation = {9, 9, 9, 9};
        EXPECT_EQ(krGFReduceRotate(c.matrix.m, rotation), c.result);
        expectRotationNear(rotation, c.expected);
    }
}

TEST(ReduceRotate, WorkedExampleGivesAngleNearFivePointTwoEight) {
    KrMatrix3 m;
    // A turn of -1 about y comes back as 2pi - 1, about 5.28319, and that rotation rebuilds the
    // same matrix.
    krAxisRot2Rotate({0, 1, 0}, -1.0, m);
    KrSFRotation rotation;
    ASSERT_EQ(krGFReduceRotate(m, rotation), 0);
    EXPECT_NEAR(rotation.angle, 5.28319, 1e-5);
    expectMatrixNear(fromRotation(rotation).m, m, kTolerance);
}

TEST(ReduceRotate, LeavesTheCallersMatrixAlone) {
    const Matrix original = aboutY(0.4);
    Matrix m = original;
    KrSFRotation rotation;
    // The matrix is compared exactly afterwards, so any change made in place would fail the test.
    krGFReduceRotate(m.m, rotation);
    expectMatrixNear(m.m, original.m, 0);
}

TEST(ReduceRotate, RoundTripsRandomRotations) {
    // A fixed seed keeps the 2000 cases the same on every run; the axes need not be unit length,
    // and the angles span -2pi to 2pi.
    std::mt19937 random(20261212);
    std::uniform_real_distribution<double> coordinate(-1.0, 1.0);
    std::uniform_real_distribution<double> angle(-2 * kPi, 2 * kPi);
    for (int i = 0; i < 2000; ++i) {
        const KrSFRotation input = {coordinate(random), coordinate(random), coordinate(random),
                                    angle(random)};
        const Matrix m = fromRotation(input);
        KrSFRotation reduced;
        ASSERT_EQ(krGFReduceRotate(m.m, reduced), 0) << i;
        // Whatever the input, reduced angles lie in [0, 2pi] and reduced axes have unit length.
        EXPECT_GE(reduced.angle, 0.0);
        EXPECT_LT(reduced.angle, 2 * kPi + 1e-12);
        EXPECT_NEAR(std::hypot(reduced.x, reduced.y, reduced.z), 1.0, 1e-12);
        expectMatrixNear(fromRotation(reduced).m, m.m, 1e-7);
    }
}

TEST(RedRotateScale, SplitsScaleAndMirrorImages) {
    struct Case {
        const char* name;
        KrSFVec3f diagonal;
        KrSFVec3f scale;
        KrSFRotation rotation;
    };
    // diag(2,-3,4) gives scale (-2,3,4) and a half turn about z: diag(-2,3,4) times the half turn
    // diag(-1,-1,1) is diag(2,-3,4), so the mirror moves to x.
    const Case cases[] = {
        {"positive", {2, 3, 4}, {2, 3, 4}, {0, 0, 1, 0}},
        {"mirror in x", {-2, 3, 4}, {-2, 3, 4}, {0, 0, 1, 0}},
        {"mirror in y", {2, -3, 4}, {-2, 3, 4}, {0, 0, 1, kPi}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KrMatrix3 m;
        krScaleXYZ2Rotate(c.diagonal.x, c.diagonal.y, c.diagonal.z, m);
        KrSFRotation rotation;
        KrSFVec3f scale;
        krGFRedRotateScale(m, rotation, scale);
        expectVectorNear(scale, c.scale);
        expectRotationNear(rotation, c.rotation);
    }
}

// The whole effect of a transform's fields: the translation by -center, the
// inverse scale orientation, the scale, the scale orientation, the rotation,
// the translation by center and the translation.
KrRotateTrans compose(const KrSFVec3f& translation, const KrSFRotation& rotation,
                      const KrSFVec3f& scale, const KrSFRotation& scaleOrientation,
                      const KrSFVec3f& center) {
    // Starts as a pure translation by -center; krRTMult1 then applies each step below in turn.
    KrRotateTrans rt;
    krRTIdentity(rt);
    rt.t = {-center.x, -center.y, -center.z};
    KrRotateTrans orientation;
    krGFconvKrSFRotationToKrRotateTrans(scaleOrientation, orientation);
    KrRotateTrans inverseOrientation;
    krRTInverse(orientation, inverseOrientation);
    KrRotateTrans step;
    krRTIdentity(step);
    krScaleXYZ2Rotate(scale.x, scale.y, scale.z, step.m);
    KrRotateTrans turn;
    krGFconvKrSFRotationToKrRotateTrans(rotation, turn);
    KrRotateTrans shift;
    krRTIdentity(shift);
    // Center and translation are added into one shift, since both are plain translations applied
    // last.
    shift.t = {center.x + translation.x, center.y + translation.y, center.z + translation.z};
    for (const KrRotateTrans* next : {&inverseOrientation, &step, &orientation, &turn, &shift})
        krRTMult1(*next, rt);
    return rt;
}

TEST(RedTRSCO, RecoversTheFieldsOfAComposedTransform) {
    struct Case {
        KrSFVec3f translation;
        KrSFRotation rotation;
        KrSFVec3f scale;
        KrSFRotation scaleOrientation;
        KrSFVec3f center;
    };
    const Case cases[] = {
        {{1, 2, 3}, {0, 0, 1, 0.5}, {2, 1, 1}, {0, 0, 1, 0.3}, {1, 0, 0}},
        {{-4, 0.5, 9}, {0, 1, 0, 2.0}, {1.5, 2.5, 0.5}, {0, 0, 1, 0}, {0, 3, -1}},
        {{0, 0, 0}, {0.6, 0, 0.8, 1.2}, {3, 1, 2}, {1, 0, 0, 0.7}, {2, 2, 2}},
    };
    for (const Case& c : cases) {
        const KrRotateTrans rt =
            compose(c.translation, c.rotation, c.scale, c.scaleOrientation, c.center);
        // Fields are recovered only after the inspector accepts the matrix with the given scale
        // orientation.
        ASSERT_EQ(krGFInspectRTMatrix(rt.m, c.scaleOrientation), 1);
        KrSFVec3f translation;
        KrSFRotation rotation;
        KrSFVec3f scale;
        krGFRedTRSCO(rt, c.center, c.scaleOrientation, translation, rotation, scale);
        expectVectorNear(translation, c.translation);
        expectRotationNear(rotation, c.rotation);
        expectVectorNear(scale, c.scale);
    }
}

TEST(Inspect, DiagonalTolerance) {
    struct Case {
        const char* name;
        KrMatrix3 m;
        int diagonal;
        int positive;
    };
    // Off-diagonal entries of 0.002 and exactly 0.001 fail while 0.0005 passes; the positive check
    // also needs each diagonal entry to be above zero.
    const Case cases[] = {
        {"all off-diagonal -5", {{1, -5, -5}, {-5, 1, -5}, {-5, -5, 1}}, 0, 0},
        {"one entry 0.002", {{1, 0, 0}, {0, 1, 0.002}, {0, 0, 1}}, 0, 0},
        {"one entry exactly 0.001", {{1, 0, 0}, {0, 1, 0}, {-0.001, 0, 1}}, 0, 0},
        {"all within 0.0005",
         {{1, 0.0005, -0.0005}, {-0.0005, 2, 0.0005}, {0.0005, -0.0005, 3}},
         1,
         1},
        {"zero on the diagonal", {{1, 0, 0}, {0, 0, 0}, {0, 0, 1}}, 1, 0},
        {"negative on the diagonal", {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(krGFInspectDiagonalMatrix(c.m), c.diagonal);
        EXPECT_EQ(krGFInspectPositiveDiagonalMatrix(c.m), c.positive);
    }
}

TEST(Inspect, ScaleOrientationAndDecomposability) {
    const Matrix turned = aboutZ(0.8);
    // A pure turn is accepted; a shear and a flattened matrix are not.
    EXPECT_EQ(krGFInspectScaleOrientation(turned.m), 1);
    const KrMatrix3 sheared = {{1, 1, 0}, {0, 1, 0}, {0, 0, 1}};
    EXPECT_EQ(krGFInspectScaleOrientation(sheared), 0);
    const KrMatrix3 flat = {{1, 0, 0}, {0, 0, 0}, {0, 0, 1}};
    EXPECT_EQ(krGFInspectScaleOrientation(flat), 0);

    // A scale along axes turned by 0.3 about z decomposes with that
    // orientation and not without it.
    const KrRotateTrans rt = compose({0, 0, 0}, {0, 0, 1, 0}, {3, 1, 1}, {0, 0, 1, 0.3}, {0, 0, 0});
    EXPECT_EQ(krGFInspectRTMatrix(rt.m, {0, 0, 1, 0.3}), 1);
    EXPECT_EQ(krGFInspectRTMatrix(rt.m, {0, 0, 1, 0}), 0);
}

// A scale along the axes followed by a rotation, or a shear, is no scale and
// rotation of one transform without a scale orientation; with the one found
// the transform's fields give the matrix back exactly.
struct MatrixCase {
    const char* name;
    Matrix m;
};

TEST(FitScaleOrientation, TakesApartEveryInvertibleMatrix) {
    // A scale of 2 along x followed by a turn of -1.1 about y, which the case below turns again
    // about z.
    const Matrix scaleThenTurn = product({{{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, aboutY(-1.1));
    const MatrixCase cases[] = {
        {"scale then turn", product(aboutZ(0.785), {{{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}})},
        {"turn, scale, turn", product(aboutZ(0.6), scaleThenTurn)},
        {"shear", {{{1, 0, 0}, {0.8, 1, 0}, {0, 0, 1}}}},
        {"three unequal scales turned",
         product(aboutY(2.5), product({{{0.5, 0, 0}, {0, 3, 0}, {0, 0, 7}}}, aboutX(-0.4)))},
        {"mirror image", product(aboutZ(0.5), {{{-1, 0, 0}, {0, 2, 0}, {0, 0, 1}}})},
    };
    for (const MatrixCase& c : cases) {
        SCOPED_TRACE(c.name);
        // None of the cases decomposes with the zero turn, so each one needs a scale orientation.
        ASSERT_EQ(krGFInspectRTMatrix(c.m.m, {0, 0, 1, 0}), 0);
        KrSFRotation orientation{0, 0, 1, 0};
        // The fitted orientation makes the matrix decomposable and is at most a half turn.
        ASSERT_EQ(fitScaleOrientation(c.m.m, orientation), 0);
        EXPECT_EQ(krGFInspectRTMatrix(c.m.m, orientation), 1);
        EXPECT_LE(orientation.angle, kPi);
        KrRotateTrans rt;
        krRTIdentity(rt);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                rt.m[i][j] = c.m.m[i][j];
        KrSFVec3f translation, scale;
        KrSFRotation rotation;
        // Taking the matrix apart with the found orientation and composing the fields again must
        // give the matrix back.
        krGFRedTRSCO(rt, {0, 0, 0}, orientation, translation, rotation, scale);
        const KrRotateTrans back = compose(translation, rotation, scale, orientation, {0, 0, 0});
        expectMatrixNear(back.m, c.m.m, kTolerance);
    }
}

// The smallest orientation that does: a scale along axes turned about z by
// 0.785 is oriented by that turn back, not by one of the turns a quarter
// turn away that would do as well.
TEST(FitScaleOrientation, PicksTheLeastTurn) {
    const Matrix m = product(aboutZ(0.785), {{{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
    KrSFRotation orientation{0, 0, 1, 0};
    ASSERT_EQ(fitScaleOrientation(m.m, orientation), 0);
    // The result is 0.785 about -z, which undoes the turn about z.
    expectRotationNear(orientation, {0, 0, -1, 0.785});
}

TEST(FitScaleOrientation, RefusesWhatNoTransformIs) {
    const MatrixCase cases[] = {
        {"flat", {{{1, 0, 0}, {0, 0, 0}, {0, 0, 1}}}},
        {"flat and turned", product(aboutZ(0.3), {{{1, 0, 0}, {0, 1, 0}, {0, 0, 0}}})},
        {"not a number", {{{1, 0, 0}, {0, std::nan(""), 0}, {0, 0, 1}}}},
        {"infinite", {{{1, HUGE_VAL, 0}, {0, 1, 0}, {0, 0, 1}}}},
    };
    for (const MatrixCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A refusal must leave the caller's orientation exactly as it was.
        KrSFRotation orientation{1, 0, 0, 0.25};
        EXPECT_EQ(fitScaleOrientation(c.m.m, orientation), -1);
        expectRotationNear(orientation, {1, 0, 0, 0.25});
    }
}

} // namespace
