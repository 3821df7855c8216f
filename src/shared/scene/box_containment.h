// Whether a point, or a viewer's position, lies inside a box placed in the
// world: the test behind the ambient sound's box and the ProximitySensor, and
// the first step of the line tests of picking and collision.
//
// Every spatial query shares one tolerance: a value is small when it lies
// strictly within epsilon of 0, and a coordinate lies within [lo, hi] when it
// lies strictly between lo - epsilon and hi + epsilon. An object without a
// bounding cube holds nothing, and a transform that cannot be inverted
// places no box.
#pragma once

#include "base/rotate_trans.h"

struct KrObj;

inline constexpr double kKrSpatialEpsilon = 1e-5;

// -epsilon < v < epsilon, both strict.
inline bool krIsSmall(double v) {
    return -kKrSpatialEpsilon < v && v < kKrSpatialEpsilon;
}
// lo - epsilon < c < hi + epsilon, both strict.
inline bool krLiesWithin(double c, double lo, double hi) {
    return c > lo - kKrSpatialEpsilon && c < hi + kKrSpatialEpsilon;
}
// A point lies within a box when each of its coordinates does.
inline bool krLiesWithinBox(const KrVec3& p, const KrVec3& min, const KrVec3& max) {
    return krLiesWithin(p.x, min.x, max.x) && krLiesWithin(p.y, min.y, max.y) &&
           krLiesWithin(p.z, min.z, max.z);
}

// The inverse of rt; false when rt cannot be inverted (inverse untouched).
bool krInvertTransform(const KrRotateTrans& rt, KrRotateTrans& inverse);
// The object's local cube corners as vectors; false when it has no cube.
bool krGetLocalCubeCorners(KrObj* obj, KrVec3& min, KrVec3& max);

// Results are 1 for yes and 0 for no.
int krIntersectPointAndCube(const KrVec3& point, const KrRotateTrans& rt, const KrVec3& min,
                            const KrVec3& max);
int krIntersectPointAndBCube(const KrVec3& point, KrObj* obj);
// When inside, out receives the viewer's transform in the box's frame.
int krIntersectViewpointAndCube(const KrRotateTrans& viewer, const KrRotateTrans& rt,
                                const KrVec3& min, const KrVec3& max, KrRotateTrans& out);
int krIntersectViewpointAndBCube(const KrRotateTrans& viewer, KrObj* obj, KrRotateTrans& out);
