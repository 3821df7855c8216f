/*
 * Shared building blocks for line and box tests. A line runs p0 + t·(p1 - p0), and *hit carries
 * the nearest parameter so far in and out, with -1 meaning none yet. Each test first carries the
 * line into the frame of the shape, where boxes are axis-aligned and spheres are unit-sized, then
 * carries the hit point back with the same transform. Tests given no hitPoint stop at the first
 * accepted hit; tests given one keep trying so that nearer hits can replace it. Box against box
 * reuses the side tests on the twelve edges, with the hit started at 1.0 so that each edge acts as
 * a segment.
 */
#include "query/intersect.h"

#include <cmath>

#include "scene/bounding_cube.h"
#include "scene/object.h"
#include "scene/transform.h"
#include "scene/world.h"

KrVec3 krPointOnLine(const KrVec3& p0, const KrVec3& p1, double t) {
    // t = 0 gives p0, t = 1 gives p1, and t = 0.5 gives the midpoint.
    return {p0.x + t * (p1.x - p0.x), p0.y + t * (p1.y - p0.y), p0.z + t * (p1.z - p0.z)};
}

bool krCarryLineIntoFrame(const KrRotateTrans& rt, const KrVec3& p0, const KrVec3& p1, KrVec3& q0,
                          KrVec3& q1) {
    KrRotateTrans inverse{};
    // A transform without an inverse answers false. Both points go through the same affine map, so
    // line parameters stay valid.
    if (!krInvertTransform(rt, inverse))
        return false;
    krMultTransRT(inverse, p0, q0);
    krMultTransRT(inverse, p1, q1);
    return true;
}

KrVec3 krBoxCorner(const KrVec3& min, const KrVec3& max, int k) {
    // Bit 0 picks x, bit 1 picks y and bit 2 picks z. For example, k = 0 is min, k = 7 is max, and
    // k = 5 is (max.x, min.y, max.z).
    return {(k & 1) ? max.x : min.x, (k & 2) ? max.y : min.y, (k & 4) ? max.z : min.z};
}

namespace {

// One side of a box, its coordinates permuted so that c is the side's axis
// and h its value; a and b span its rectangle.
struct BoxSide {
    // Axis indices as read through krAxis, with 0 for x, 1 for y and 2 for z, matching the sides
    // table below.
    int a, b, c;
    double h;
};

KrVec3 sidePoint(const BoxSide& side, double a, double b, double c) {
    KrVec3 point{};
    krAxis(point, side.a) = a;
    krAxis(point, side.b) = b;
    krAxis(point, side.c) = c;
    return point;
}

// A line lying in the side's plane that starts outside the rectangle: the
// nearest of the rectangle's edge lines it crosses within the other range.
int intersectLineAndSideEdges(const KrVec3& q0, const KrVec3& q1, double* hit, const KrVec3& min,
                              const KrVec3& max, const BoxSide& side, KrVec3* hitPoint) {
    // The line's position and motion along the two axes of the rectangle.
    const double a0 = krAxis(q0, side.a), b0 = krAxis(q0, side.b);
    const double da = krAxis(q1, side.a) - a0, db = krAxis(q1, side.b) - b0;
    int found = 0;
    // Edges b = e first, then a = e; `across` is the axis the edge line cuts.
    for (int across : {side.b, side.a}) {
        const bool acrossB = across == side.b;
        const double d = acrossB ? db : da;
        if (krIsSmall(d))
            continue;
        const int along = acrossB ? side.a : side.b;
        for (double e : {krAxis(min, across), krAxis(max, across)}) {
            // The parameter where the line reaches the edge line at coordinate e.
            const double t = (e - (acrossB ? b0 : a0)) / d;
            if (!krIsAhead(t) || !krBeatsHit(t, *hit))
                continue;
            const double other = (acrossB ? a0 : b0) + t * (acrossB ? da : db);
            // The crossing must fall within the rectangle's range along the edge.
            if (!krLiesWithin(other, krAxis(min, along), krAxis(max, along)))
                continue;
            *hit = t;
            // With no point requested, the first edge met is enough. Otherwise the rest are still
            // tried, and krBeatsHit lets a nearer one replace it.
            if (hitPoint == nullptr)
                return 1;
            *hitPoint =
                acrossB ? sidePoint(side, other, e, side.h) : sidePoint(side, e, other, side.h);
            found = 1;
        }
    }
    return found;
}

int intersectLineAndCubeSide(const KrVec3& q0, const KrVec3& q1, double* hit, const KrVec3& min,
                             const KrVec3& max, const BoxSide& side, KrVec3* hitPoint) {
    const double c0 = krAxis(q0, side.c);
    const double d = krAxis(q1, side.c) - c0;
    const double minA = krAxis(min, side.a), maxA = krAxis(max, side.a);
    const double minB = krAxis(min, side.b), maxB = krAxis(max, side.b);
    // The line crosses the side's plane, so a single parameter decides.
    if (!krIsSmall(d)) {
        const double t = (side.h - c0) / d;
        if (!krIsAhead(t) || !krBeatsHit(t, *hit))
            return 0;
        const double a = krAxis(q0, side.a) + t * (krAxis(q1, side.a) - krAxis(q0, side.a));
        if (!krLiesWithin(a, minA, maxA))
            return 0;
        const double b = krAxis(q0, side.b) + t * (krAxis(q1, side.b) - krAxis(q0, side.b));
        if (!krLiesWithin(b, minB, maxB))
            return 0;
        *hit = t;
        if (hitPoint != nullptr)
            *hitPoint = sidePoint(side, a, b, side.h);
        return 1;
    }
    // A line parallel to the plane can only meet the side by lying in it.
    if (!krIsSmall(c0 - side.h))
        return 0;
    // A start inside the rectangle is a hit at 0; only a start outside it needs the edge
    // crossings.
    if (krLiesWithin(krAxis(q0, side.a), minA, maxA) &&
        krLiesWithin(krAxis(q0, side.b), minB, maxB)) {
        *hit = 0.0;
        if (hitPoint != nullptr)
            *hitPoint = q0;
        return 1;
    }
    return intersectLineAndSideEdges(q0, q1, hit, min, max, side, hitPoint);
}

} // namespace

int krIntersectLineAndCubeSides(const KrVec3& q0, const KrVec3& q1, double* hit, const KrVec3& min,
                                const KrVec3& max, KrVec3* hitPoint) {
    // The sides in order are z = min, z = max, x = min, x = max, y = min and y = max.
    const BoxSide sides[6] = {{0, 1, 2, min.z}, {0, 1, 2, max.z}, {1, 2, 0, min.x},
                              {1, 2, 0, max.x}, {2, 0, 1, min.y}, {2, 0, 1, max.y}};
    int found = 0;
    for (const BoxSide& side : sides) {
        if (intersectLineAndCubeSide(q0, q1, hit, min, max, side, hitPoint) == 0)
            continue;
        // With a point requested, all six sides are tried; each later side is accepted only
        // through krBeatsHit against the updated *hit.
        if (hitPoint == nullptr)
            return 1;
        found = 1;
    }
    return found;
}

int krIntersectLineAndCube(const KrVec3& p0, const KrVec3& p1, double* hit, const KrRotateTrans& rt,
                           const KrVec3& min, const KrVec3& max, KrVec3* hitPoint) {
    KrVec3 q0{}, q1{};
    if (!krCarryLineIntoFrame(rt, p0, p1, q0, q1))
        return 0;
    // A start inside the box is a hit at 0, and the world start p0 is returned as the point.
    if (krLiesWithinBox(q0, min, max)) {
        if (hit != nullptr)
            *hit = 0.0;
        if (hitPoint != nullptr)
            *hitPoint = p0;
        return 1;
    }
    // A null hit is treated as no hit yet, so a caller may ask only whether the line meets the
    // box.
    double value = hit != nullptr ? *hit : -1.0;
    KrVec3 point{};
    if (krIntersectLineAndCubeSides(q0, q1, &value, min, max, hitPoint ? &point : nullptr) == 0)
        return 0;
    if (hit != nullptr)
        *hit = value;
    if (hitPoint != nullptr)
        krMultTransRT(rt, point, *hitPoint);
    return 1;
}

int krIntersectLineAndBCube(const KrVec3& p0, const KrVec3& p1, double* hit, KrObj* obj,
                            KrVec3* hitPoint) {
    KrVec3 min{}, max{};
    // An object without a cube answers 0.
    if (!krGetLocalCubeCorners(obj, min, max))
        return 0;
    return krIntersectLineAndCube(p0, p1, hit, krGFgetWorldRT(obj), min, max, hitPoint);
}

int krIntersectLineAndUnitSphere(const KrVec3& q0, const KrVec3& q1, double* hit,
                                 KrVec3* hitPoint) {
    KrVec3 d{};
    krSubV3(q1, q0, d);
    // The quadratic is |q0 + t·d|² = 1, written as a·t² + b·t + c = 0.
    const double a = krDotProduct(d, d);
    const double c = krDotProduct(q0, q0) - 1.0;
    // A line of zero length only counts when its start lies on the sphere, since c ≈ 0 means |q0|
    // = 1.
    if (krIsSmall(a)) {
        if (!krIsSmall(c))
            return 0;
        *hit = 0.0;
        if (hitPoint != nullptr)
            *hitPoint = q0;
        return 1;
    }
    const double b = 2.0 * krDotProduct(q0, d);
    const double disc = b * b - 4.0 * a * c;
    if (disc <= -kKrSpatialEpsilon)
        return 0;
    double t = 0.0;
    if (krIsSmall(disc)) {
        t = -b / (2.0 * a);
        if (!krIsAhead(t) || !krBeatsHit(t, *hit))
            return 0;
    } else {
        const double root = std::sqrt(disc);
        // For example, q0 = (-2,0,0) and q1 = (0,0,0) give a = 4, b = -8, c = 3 and a root of 4.
        // The entry is then 0.5, at (-1,0,0).
        const double entry = (-b - root) / (2.0 * a);
        // An entry no nearer than the held hit rules out both roots, since the exit lies farther
        // still.
        if (*hit != -1.0 && entry >= *hit + kKrSpatialEpsilon)
            return 0;
        if (krIsAhead(entry)) {
            t = entry;
        } else {
            // The start lies inside the sphere or beyond it: where it leaves.
            t = (-b + root) / (2.0 * a);
            if (!krIsAhead(t) || !krBeatsHit(t, *hit))
                return 0;
        }
    }
    *hit = t;
    if (hitPoint != nullptr)
        *hitPoint = krPointOnLine(q0, q1, t);
    return 1;
}

namespace {

// The line against a sphere given in the frame that rt places in the world.
int intersectLineAndPlacedSphere(const KrVec3& p0, const KrVec3& p1, double* hit,
                                 const KrRotateTrans& rt, const KrVec3& center, double radius,
                                 KrVec3* hitPoint) {
    // The radius must be positive and finite. A zero radius, as left when a sphere could not be
    // set, answers 0.
    if (!(radius > 0.0) || !std::isfinite(radius))
        return 0;
    KrVec3 q0{}, q1{};
    if (!krCarryLineIntoFrame(rt, p0, p1, q0, q1))
        return 0;
    // Subtracting the centre and dividing by the radius maps the sphere onto the unit sphere while
    // keeping t.
    for (KrVec3* q : {&q0, &q1})
        *q = {(q->x - center.x) / radius, (q->y - center.y) / radius, (q->z - center.z) / radius};
    double value = hit != nullptr ? *hit : -1.0;
    KrVec3 point{};
    if (krIntersectLineAndUnitSphere(q0, q1, &value, &point) == 0)
        return 0;
    if (hit != nullptr)
        *hit = value;
    if (hitPoint != nullptr) {
        // Undoes the scaling and the centre shift before placing the point in the world.
        const KrVec3 local{point.x * radius + center.x, point.y * radius + center.y,
                           point.z * radius + center.z};
        krMultTransRT(rt, local, *hitPoint);
    }
    return 1;
}

} // namespace

int krIntersectLineAndBSphere(const KrVec3& p0, const KrVec3& p1, double* hit, KrObj* obj,
                              double scale, KrVec3* hitPoint) {
    double center[3] = {0.0, 0.0, 0.0};
    double radius = 0.0;
    // A zero result means the object has no bounding sphere to test.
    if (obj == nullptr || krSetBSphereCenterAndRadius(obj, center, &radius) == 0)
        return 0;
    // scale multiplies the radius; for example, 1.5 tests a sphere half as large again.
    return intersectLineAndPlacedSphere(p0, p1, hit, krGFgetWorldRT(obj),
                                        {center[0], center[1], center[2]}, radius * scale,
                                        hitPoint);
}

int krIntersectLineAndWorldBSphere(const KrVec3& p0, const KrVec3& p1, double* hit, KrWorld* world,
                                   double scale, KrVec3* hitPoint) {
    if (world == nullptr)
        return 0;
    double center[3] = {0.0, 0.0, 0.0};
    double radius = 0.0;
    // The result is not checked. If the radius is left at 0, the placed-sphere test answers 0.
    krSetWorldBSphereCenterAndRadius(world, center, &radius);
    KrRotateTrans identity{};
    // The world sphere is already in world coordinates, so it is placed by the identity.
    krRTIdentity(identity);
    return intersectLineAndPlacedSphere(p0, p1, hit, identity, {center[0], center[1], center[2]},
                                        radius * scale, hitPoint);
}

namespace {

// Whether box A, carried into B's frame by m, has a corner inside B or an
// edge crossing B's sides.
bool isCubeInCube(const KrRotateTrans& m, const KrVec3& minA, const KrVec3& maxA,
                  const KrVec3& minB, const KrVec3& maxB) {
    // A's corners are carried into B's frame, and any corner inside B ends the test at once.
    KrVec3 corners[8];
    for (int k = 0; k < 8; ++k) {
        krMultTransRT(m, krBoxCorner(minA, maxA, k), corners[k]);
        if (krLiesWithinBox(corners[k], minB, maxB))
            return true;
    }
    for (const auto& edge : kKrBoxEdges) {
        // Starting from 1.0 the hit rule keeps t below 1 + epsilon: a segment.
        double value = 1.0;
        if (krIntersectLineAndCubeSides(corners[edge[0]], corners[edge[1]], &value, minB, maxB,
                                        nullptr) != 0)
            return true;
    }
    return false;
}

} // namespace

// Both directions are needed. When B lies wholly inside A, no corner or edge of A touches B, but
// B's corners lie inside A.
int krIntersectCubeAndCube(const KrRotateTrans& rtA, const KrVec3& minA, const KrVec3& maxA,
                           const KrRotateTrans& rtB, const KrVec3& minB, const KrVec3& maxB) {
    KrRotateTrans inverseB{};
    // A transform without an inverse answers 0.
    if (!krInvertTransform(rtB, inverseB))
        return 0;
    KrRotateTrans aToB{};
    // aToB = inverse(rtB)·rtA carries A's local points into B's local frame.
    krRTMult(inverseB, rtA, aToB);
    if (isCubeInCube(aToB, minA, maxA, minB, maxB))
        return 1;
    KrRotateTrans bToA{};
    // The reverse map carries B's points into A's frame for the second pass.
    if (!krInvertTransform(aToB, bToA))
        return 0;
    return isCubeInCube(bToA, minB, maxB, minA, maxA) ? 1 : 0;
}

int krIntersectCubeAndBCube(const KrRotateTrans& rtA, const KrVec3& minA, const KrVec3& maxA,
                            KrObj* b) {
    KrVec3 minB{}, maxB{};
    // An object without a cube answers 0.
    if (!krGetLocalCubeCorners(b, minB, maxB))
        return 0;
    return krIntersectCubeAndCube(rtA, minA, maxA, krGFgetWorldRT(b), minB, maxB);
}

int krIntersectBCubeAndBCube(KrObj* a, KrObj* b) {
    KrVec3 minA{}, maxA{};
    // When A has no cube the answer is 0 and B is never looked at.
    if (!krGetLocalCubeCorners(a, minA, maxA))
        return 0;
    return krIntersectCubeAndBCube(krGFgetWorldRT(a), minA, maxA, b);
}
