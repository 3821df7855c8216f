/*
 * Tests interpolator nodes by setting keys and key values, then sending a fraction through the
 * generic field-or-event setter and reading the result from pLastValue. The fixture creates the
 * global word dictionary for each test. In TearDown it deletes every node recorded in made before
 * deleting the dictionary and clearing the global. The scalar helper builds most scalar nodes,
 * while the other tests make orientation, coordinate and position interpolators directly and push
 * them onto made themselves.
 */
#include "nodes/interpolator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "base/dictionary.h"
#include "base/field_types.h"
#include "base/node_types.h"
#include "nodes/routes.h"

namespace {

class InterpolatorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        krResetFlags();
        pGlobalWordDictionary = krGFnewKrDictionary(0);
    }
    void TearDown() override {
        for (KrMwInterpolator* node : made)
            krGFdeleteKrMwInterpolator(node);
        krGFdeleteKrDictionary(pGlobalWordDictionary);
        pGlobalWordDictionary = nullptr;
    }

    // Records the node in made before setting any fields, so TearDown frees it even if an
    // expectation below fails. An empty vector leaves that field unset, which is how the tests
    // build nodes that lack keys or values.
    KrMwInterpolator* scalar(std::vector<double> keys, std::vector<double> values) {
        KrMwInterpolator* node = krGFnewKrMwInterpolator(krGEScalarInterpolator);
        made.push_back(node);
        // The lists point into the by-value vectors, which end when scalar returns.
        KrMFFloat keyList{static_cast<int32_t>(keys.size()), keys.data()};
        if (!keys.empty()) {
            EXPECT_EQ(krGFsetInterpolatorKeys(node, &keyList), 0);
        }
        KrMFFloat valueList{static_cast<int32_t>(values.size()), values.data()};
        if (!values.empty()) {
            EXPECT_EQ(krGFsetInterpolatorValues(node, krGEmfFloat, &valueList), 0);
        }
        return node;
    }

    // Sends the fraction in as an SFFloat event on the fraction field and returns the setter's
    // status, which is -1 in the cases below where no value can be produced.
    static int setFraction(KrMwInterpolator* node, double fraction) {
        return krGFsetInterpolatorFieldOrEventInOut(&node->head, krGEfieldFraction, krGEsfFloat,
                                                    &fraction);
    }

    std::vector<KrMwInterpolator*> made;
    KrDiagnosticCapture capture;
};

TEST_F(InterpolatorTest, ScalarValueFollowsTheKeyInterval) {
    struct Case {
        std::vector<double> keys;
        std::vector<double> values;
        double fraction;
        double expected;
    };
    // A fraction of 0.25 on keys 0..1 over values 10..20 gives 10 + 0.25 * 10 = 12.5. Fractions
    // outside the keys clamp to the end values, and a fraction equal to an inner key resolves to
    // the first value at that key.
    const Case cases[] = {
        {{0, 1}, {10, 20}, 0.25, 12.5},
        {{0, 1}, {10, 20}, -1, 10},      // before the first key
        {{0, 1}, {10, 20}, 2, 20},       // after the last key
        {{0, 0.5, 1}, {1, 2, 3}, 0.5, 2}, // the earlier interval wins
        {{0.5}, {7}, 0.9, 7},            // one key: its value
        {{0.5}, {7}, 0.1, 7},
        {{0, 0.5, 0.5, 1}, {1, 2, 5, 6}, 0.5, 2}, // equal keys: ratio 0
    };
    for (const Case& c : cases) {
        KrMwInterpolator* node = scalar(c.keys, c.values);
        // capture.text() is printed on failure to show the diagnostics.
        EXPECT_EQ(setFraction(node, c.fraction), 0) << c.fraction << capture.text();
        EXPECT_DOUBLE_EQ(node->pLastValue->sfFloat, c.expected) << c.fraction;
    }
}

TEST_F(InterpolatorTest, WithoutKeysOrValuesNothingIsSent) {
    // A missing key list, a missing value list, more keys than values and a NaN fraction each
    // produce -1, and at least one diagnostic names sendOutValueEvent.
    KrMwInterpolator* noKeys = scalar({}, {1, 2});
    EXPECT_EQ(setFraction(noKeys, 0.5), -1);
    KrMwInterpolator* noValues = scalar({0, 1}, {});
    EXPECT_EQ(setFraction(noValues, 0.5), -1);
    KrMwInterpolator* tooFewValues = scalar({0, 0.5, 1}, {1, 2});
    EXPECT_EQ(setFraction(tooFewValues, 0.9), -1);
    KrMwInterpolator* fine = scalar({0, 1}, {1, 2});
    EXPECT_EQ(setFraction(fine, std::nan("")), -1);
    EXPECT_NE(capture.text().find("sendOutValueEvent"), std::string::npos);
}

TEST_F(InterpolatorTest, ValueChangedTravelsAlongTheRoutes) {
    KrMwInterpolator* source = scalar({0, 1}, {10, 20});
    KrMwInterpolator* target = scalar({0, 100}, {0, 1000});
    KrRoute route;
    // Routes the source's value output into the target's set_fraction input as an SFFloat.
    ASSERT_EQ(krGFinitKrRoute(&route, nullptr, krGEfieldValue, &target->head, nullptr,
                              krGEfieldSet_fraction, krGEsfFloat),
              0);
    // The route is copied into the source's list, so the local route is cleared right after.
    ASSERT_EQ(krGFcopyAndAddRoute(&source->head.routes, &route), 0);
    krGFclearKrRoute(&route);
    // The source sends 15 at fraction 0.5, and the target, with keys 0..100 over values 0..1000,
    // turns 15 into 150.
    EXPECT_EQ(setFraction(source, 0.5), 0);
    // The ratio is kept in single precision.
    EXPECT_NEAR(target->pLastValue->sfFloat, 150.0, 1e-4);
}

TEST_F(InterpolatorTest, OrientationTakesTheShorterWay) {
    struct Case {
        KrSFRotation from;
        KrSFRotation to;
        KrSFRotation expected;
    };
    // In the first case, 6.2 about +y lies 2π - 6.2 ≈ 0.083 below zero, so halfway from 0.1 is
    // 0.05 + (6.2 - 2π) / 2 ≈ 0.008 rather than 3.15. In the second case, angle 1 about -y equals
    // -1 about +y, so halfway is 0.
    const Case cases[] = {
        // through 0 rather than the long way round
        {{0, 1, 0, 0.1}, {0, 1, 0, 6.2}, {0, 1, 0, 0.05 + (6.2 - 6.283185307179586) * 0.5}},
        // an opposite axis turns the other way
        {{0, 1, 0, 1}, {0, -1, 0, 1}, {0, 1, 0, 0}},
        // axes that give no direction: the start value
        {{0, 0, 0, 1}, {0, 0, 0, 2}, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        KrMwInterpolator* node = krGFnewKrMwInterpolator(krGEOrientationInterpolator);
        made.push_back(node);
        double keys[] = {0, 1};
        KrMFFloat keyList{2, keys};
        KrSFRotation values[] = {c.from, c.to};
        KrMFRotation valueList{2, values};
        ASSERT_EQ(krGFsetInterpolatorKeys(node, &keyList), 0);
        ASSERT_EQ(krGFsetInterpolatorValues(node, krGEmfRotation, &valueList), 0);
        EXPECT_EQ(setFraction(node, 0.5), 0);
        const KrSFRotation& got = node->pLastValue->sfRotation;
        EXPECT_NEAR(got.x, c.expected.x, 1e-9);
        EXPECT_NEAR(got.y, c.expected.y, 1e-9);
        EXPECT_NEAR(got.z, c.expected.z, 1e-9);
        // std::remainder folds the angle difference into [-π, π], so angles that differ by whole
        // turns match.
        const double angleError = std::remainder(got.angle - c.expected.angle, 6.283185307179586);
        EXPECT_NEAR(angleError, 0.0, 1e-9) << got.angle;
    }
}

TEST_F(InterpolatorTest, CoordinateInterpolatesOneBlockOfPointsPerKey) {
    KrMwInterpolator* node = krGFnewKrMwInterpolator(krGECoordinateInterpolator);
    made.push_back(node);
    double keys[] = {0, 1};
    KrMFFloat keyList{2, keys};
    // Six points for two keys give three points per key. At 0.5 the third point is halfway between
    // (2,2,2) and (12,2,2), which is (7,2,2).
    KrSFVec3f points[] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {10, 0, 0}, {11, 1, 1}, {12, 2, 2}};
    KrMFVec3f pointList{6, points};
    ASSERT_EQ(krGFsetInterpolatorKeys(node, &keyList), 0);
    ASSERT_EQ(krGFsetInterpolatorValues(node, krGEmfVec3f, &pointList), 0);
    EXPECT_EQ(setFraction(node, 0.5), 0);
    const KrMFVec3f& out = node->pLastValue->mfVec3f;
    ASSERT_EQ(out.count, 3);
    EXPECT_DOUBLE_EQ(out.array[2].x, 7.0);
    EXPECT_DOUBLE_EQ(out.array[2].y, 2.0);

    double threeKeys[] = {0, 0.5, 1};
    KrMFFloat moreKeys{3, threeKeys};
    KrMFVec3f twoPoints{2, points};
    // Three keys with two points give too few points per key, so the fraction is refused with -1.
    ASSERT_EQ(krGFsetInterpolatorKeys(node, &moreKeys), 0);
    ASSERT_EQ(krGFsetInterpolatorValues(node, krGEmfVec3f, &twoPoints), 0);
    EXPECT_EQ(setFraction(node, 0.25), -1);
    EXPECT_NE(capture.text().find("keys contains more entries than values."), std::string::npos);
}

TEST_F(InterpolatorTest, FieldSettersRefuseWhatDoesNotFit) {
    KrMwInterpolator* node = krGFnewKrMwInterpolator(krGEPositionInterpolator);
    made.push_back(node);
    KrSFVec3f points[] = {{1, 2, 3}};
    KrMFVec3f pointList{1, points};
    // keyValue before any key values were set
    EXPECT_EQ(krGFsetInterpolatorFieldOrEventInOut(&node->head, krGEfieldKeyValue, krGEmfVec3f,
                                                   &pointList),
              -1);
    double values[] = {1};
    KrMFFloat wrongType{1, values};
    // A position interpolator's values must be MFVec3f, so MFFloat is refused with a warning.
    EXPECT_EQ(krGFsetInterpolatorValues(node, krGEmfFloat, &wrongType), -1);
    EXPECT_NE(capture.text().find("given type does not match"), std::string::npos);
    int type = 0;
    void* value = nullptr;
    // A position interpolator's value_changed reports type SFVec3f; translation is not one of its
    // fields, so asking for it gives -1.
    EXPECT_EQ(krGFgetInterpolatorField(&node->head, krGEfieldValue_changed, &type, &value), 0);
    EXPECT_EQ(type, krGEsfVec3f);
    EXPECT_EQ(krGFgetInterpolatorField(&node->head, krGEfieldTranslation, &type, &value), -1);
}

TEST_F(InterpolatorTest, CopyHasValuesOfItsOwn) {
    KrMwInterpolator* source = scalar({0, 1}, {10, 20});
    KrMwInterpolator* copy = krGFnewCopyKrMwInterpolator(source);
    ASSERT_NE(copy, nullptr);
    made.push_back(copy);
    // The copy owns separate key and value arrays.
    EXPECT_NE(copy->values, source->values);
    EXPECT_NE(copy->keys.array, source->keys.array);
    EXPECT_EQ(setFraction(copy, 0.5), 0);
    EXPECT_DOUBLE_EQ(copy->pLastValue->sfFloat, 15.0);
    // The event sent to the copy leaves the source's last value at its initial 0.
    EXPECT_DOUBLE_EQ(source->pLastValue->sfFloat, 0.0);
}

} // namespace
