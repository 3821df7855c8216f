// Point, line and box tests behind picking, collision, proximity and sound.
//
// Every spatial query shares these rules. A pick line stands for the
// half-line p0 + t*(p1 - p0) with t > -epsilon; there is no upper bound, so a
// hit beyond p1 counts. Hits are ranked by t: a hit-parameter pointer carries
// the nearest t found so far in and out, -1.0 meaning none yet, and a new hit
// at t is accepted only when the value is -1.0 or t < value + epsilon, so the
// nearest hit wins and of two within epsilon the later one tested. A null
// hit-parameter pointer counts as -1.0 and receives nothing; a hit point is
// written only when asked for, and public entry points give it in world
// coordinates.
//
// An object without a bounding cube is never hit. A transform that cannot be
// inverted and a sphere of radius 0 answer 0 rather than dividing by zero.
#pragma once

#include "base/rotate_trans.h"
// The tolerance, and the point and viewer tests, are the scene's own.
#include "scene/box_containment.h"

struct KrObj;
struct KrWorld;

// Whether a hit at t beats the nearest one so far.
inline bool krBeatsHit(double t, double current) {
    return current == -1.0 || t < current + kKrSpatialEpsilon;
}
// Whether a point of a half-line at t lies ahead of its start.
inline bool krIsAhead(double t) {
    return t > -kKrSpatialEpsilon;
}

// Component `axis` (0 x, 1 y, 2 z) of a vector.
inline double& krAxis(KrVec3& v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}
inline double krAxis(const KrVec3& v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}
// p0 + t*(p1 - p0).
KrVec3 krPointOnLine(const KrVec3& p0, const KrVec3& p1, double t);

// Carries p0 and p1 into the frame that rt places in the world; false when rt
// cannot be inverted.
bool krCarryLineIntoFrame(const KrRotateTrans& rt, const KrVec3& p0, const KrVec3& p1, KrVec3& q0,
                          KrVec3& q1);

// Corner k of a box takes max.x for bit 0, max.y for bit 1 and max.z for bit 2.
KrVec3 krBoxCorner(const KrVec3& min, const KrVec3& max, int k);
// The twelve edges of a box in the order they are tested: four along z, four
// along x, four along y.
inline constexpr int kKrBoxEdges[12][2] = {{0, 4}, {1, 5}, {2, 6}, {3, 7}, {0, 1}, {2, 3},
                                           {4, 5}, {6, 7}, {0, 2}, {4, 6}, {1, 3}, {5, 7}};

// Results are 1 for yes and 0 for no.
int krIntersectLineAndCube(const KrVec3& p0, const KrVec3& p1, double* hit, const KrRotateTrans& rt,
                           const KrVec3& min, const KrVec3& max, KrVec3* hitPoint);
int krIntersectLineAndBCube(const KrVec3& p0, const KrVec3& p1, double* hit, KrObj* obj,
                            KrVec3* hitPoint);
int krIntersectLineAndBSphere(const KrVec3& p0, const KrVec3& p1, double* hit, KrObj* obj,
                              double scale, KrVec3* hitPoint);
int krIntersectLineAndWorldBSphere(const KrVec3& p0, const KrVec3& p1, double* hit, KrWorld* world,
                                   double scale, KrVec3* hitPoint);

int krIntersectCubeAndCube(const KrRotateTrans& rtA, const KrVec3& minA, const KrVec3& maxA,
                           const KrRotateTrans& rtB, const KrVec3& minB, const KrVec3& maxB);
int krIntersectCubeAndBCube(const KrRotateTrans& rtA, const KrVec3& minA, const KrVec3& maxA,
                            KrObj* b);
int krIntersectBCubeAndBCube(KrObj* a, KrObj* b);

// For the other spatial queries. Both take the line in the shape's own frame
// and always a hit-parameter pointer; the hit point stays in that frame.
//
// The six sides of a box; without a hit point the first side hit ends it.
int krIntersectLineAndCubeSides(const KrVec3& q0, const KrVec3& q1, double* hit, const KrVec3& min,
                                const KrVec3& max, KrVec3* hitPoint);
// The sphere of radius 1 about the origin; a start inside reports the exit.
int krIntersectLineAndUnitSphere(const KrVec3& q0, const KrVec3& q1, double* hit, KrVec3* hitPoint);
