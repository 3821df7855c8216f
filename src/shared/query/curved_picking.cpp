/*
 * Line tests against discs, truncated-cone sides, and whole cones, cylinders and spheres. Each
 * leaf test reads its chain into SolidParts, carries the world line into the leaf's frame, and
 * scales y so the solid spans -1 to +1. It then tries the parts in an order set by the line's
 * vertical direction, and tryParts stops at the first hit, scaling the hit point back and carrying
 * it to the world. *hit carries the nearest line parameter found so far in and out, and -1 there
 * means no hit yet. Because every frame change here is affine, a parameter found in the local
 * frame needs no conversion.
 */
#include "query/curved_picking.h"

#include <cmath>
#include <optional>

#include "base/diagnostics.h"
#include "nodes/shape.h"
#include "query/intersect.h"
#include "scene/leaf.h"

namespace {

// Heights just past the solid's ends still count as on it.
constexpr double kEndLimit = 1.00001;
// kEndLimit and kEndInside are the tolerance just outside and just inside the end planes at y =
// ±1.
constexpr double kEndInside = 0.99999;

// The disc when the line lies in its plane: the rim crossing nearest ahead,
// or the start itself when it lies inside.
int intersectLevelLineAndDisc(const KrVec3& q0, const KrVec3& d, double* hit, double r, double h,
                              KrVec3* hitPoint) {
    // The start's squared distance from the y axis. Only x and z matter, since the disc lies in a
    // level plane.
    const double startSquared = q0.z * q0.z + q0.x * q0.x;
    const double a = d.z * d.z + d.x * d.x;
    // No motion in the plane: the line can only meet the disc by starting inside it, giving a hit
    // at 0.
    if (krIsSmall(a)) {
        if (!(startSquared < r * r + kKrSpatialEpsilon))
            return 0;
        *hit = 0.0;
        if (hitPoint != nullptr)
            *hitPoint = q0;
        return 1;
    }
    const double b = q0.z * d.z + q0.x * d.x;
    // The quadratic a t² + 2b t + (startSquared - r²) = 0 gives where the line crosses the rim
    // circle.
    const double disc = (2.0 * b) * (2.0 * b) - 4.0 * a * (startSquared - r * r);
    if (disc <= -kKrSpatialEpsilon)
        return 0;
    // A tangent line touches the rim at a single parameter.
    if (krIsSmall(disc)) {
        const double t = -2.0 * b / (2.0 * a);
        if (!krIsAhead(t) || !krBeatsHit(t, *hit))
            return 0;
        *hit = t;
        if (hitPoint != nullptr)
            *hitPoint = {q0.x + t * d.x, h, q0.z + t * d.z};
        return 1;
    }
    const double root = std::sqrt(disc);
    // Since a is positive, t1 is the smaller root, where the line enters the circle.
    const double t1 = (-2.0 * b - root) / (2.0 * a);
    // An entry no nearer than the current hit means the disc offers nothing better.
    if (*hit != -1.0 && t1 >= *hit + kKrSpatialEpsilon)
        return 0;
    if (krIsAhead(t1)) {
        *hit = t1;
        if (hitPoint != nullptr)
            *hitPoint = {q0.x + t1 * d.x, h, q0.z + t1 * d.z};
        return 1;
    }
    // The entry lies behind the start. If the exit is ahead, the start lies inside the disc and
    // the hit is at 0. For example, q0 = (0,h,0), d = (1,0,0) and r = 1 give t1 = -1 and t2 = 1,
    // so the answer is 0.
    const double t2 = (-2.0 * b + root) / (2.0 * a);
    if (!krIsAhead(t2))
        return 0;
    *hit = 0.0;
    if (hitPoint != nullptr)
        *hitPoint = q0;
    return 1;
}

} // namespace

int krIntersectLineAndDisc(const KrVec3& q0, const KrVec3& q1, double* hit, double r, double h,
                           KrVec3* hitPoint) {
    KrVec3 d{};
    krSubV3(q1, q0, d);
    // A line with no vertical motion only meets the disc if it already lies in the plane y = h.
    if (krIsSmall(d.y)) {
        if (!krIsSmall(q0.y - h))
            return 0;
        return intersectLevelLineAndDisc(q0, d, hit, r, h, hitPoint);
    }
    // The parameter where the line reaches the plane. For example, q0.y = -2, q1.y = 0 and h = -1
    // give t = 0.5.
    const double t = (h - q0.y) / d.y;
    if (!krIsAhead(t) || !krBeatsHit(t, *hit))
        return 0;
    const double x = q0.x + t * d.x, z = q0.z + t * d.z;
    // The crossing counts only inside the radius, widened by epsilon.
    if (!(x * x + z * z < r * r + kKrSpatialEpsilon))
        return 0;
    *hit = t;
    if (hitPoint != nullptr)
        *hitPoint = {x, h, z};
    return 1;
}

namespace {

// The line as a function of its height, and where the nearest hit so far lies.
struct SlopedLine {
    // True for a line moving down. A level line within epsilon also counts, but level lines are
    // handled before a SlopedLine is built.
    bool falling;
    // Set when the caller already holds a hit, that is, when *hit is not -1.
    bool valueSet;
    double start;   // q0.y
    double nearest; // the height of the nearest hit so far, when valueSet
};

// The checks a single root of the side's equation must pass.
bool passesCommonChecks(const SlopedLine& line, double y) {
    if (!(y < kEndLimit))
        return false;
    if (line.falling)
        return y < line.start + kKrSpatialEpsilon &&
               (!line.valueSet || y > line.nearest - kKrSpatialEpsilon);
    return y > line.start - kKrSpatialEpsilon &&
           (!line.valueSet || y < line.nearest + kKrSpatialEpsilon);
}

// Of two crossings, the first the line meets that lies on the side.
std::optional<double> chooseRoot(const SlopedLine& line, double a, double b, double disc) {
    // The roots are heights, not line parameters. Which root is higher depends on the sign of a.
    const double root = std::sqrt(disc);
    const double higher = a > 0.0 ? (-b + root) / (2.0 * a) : (-b - root) / (2.0 * a);
    const double lower = a > 0.0 ? (-b - root) / (2.0 * a) : (-b + root) / (2.0 * a);
    const double eps = kKrSpatialEpsilon;
    if (line.falling) {
        const double y1 = higher, y2 = lower;
        // A falling line meets the higher root first. If that root already lies below the bottom
        // or below the nearest hit, the lower one does too.
        if (y1 <= -kEndLimit || (line.valueSet && y1 <= line.nearest - eps))
            return std::nullopt;
        // The higher root is taken when it is under the top limit and not above the start;
        // otherwise the lower root must pass every check itself.
        if (y1 < kEndLimit && y1 < line.start + eps)
            return y1;
        if (y2 > -kEndLimit && y2 < kEndLimit && y2 < line.start + eps &&
            (!line.valueSet || y2 > line.nearest - eps))
            return y2;
        return std::nullopt;
    }
    // A rising line meets the lower root first, and the checks mirror the falling case.
    const double y1 = lower, y2 = higher;
    if (y1 >= kEndLimit || (line.valueSet && y1 >= line.nearest + eps))
        return std::nullopt;
    if (y1 > -kEndLimit && y1 > line.start - eps)
        return y1;
    if (y2 > -kEndLimit && y2 < kEndLimit && y2 > line.start - eps &&
        (!line.valueSet || y2 < line.nearest + eps))
        return y2;
    return std::nullopt;
}

} // namespace

int krIntersectLineAndConeSide(const KrVec3& q0, const KrVec3& q1, double* hit, double rBottom,
                               double rTop, KrVec3* hitPoint) {
    // The radius at height y is hh·y + c0. Checking the ends: y = -1 gives rBottom and y = +1
    // gives rTop.
    const double hh = (rTop - rBottom) / 2.0;
    const double c0 = hh + rBottom;
    if (krIsSmall(q0.y - q1.y)) {
        // A level line meets the side where it crosses the circle of its height.
        if (q0.y <= -kEndLimit || q0.y >= kEndLimit)
            return 0;
        // For example, rBottom 1 and rTop 0 at y = 0 give a circle of radius 0.5. A start inside
        // that circle counts as a hit at 0.
        return krIntersectLineAndDisc(q0, q1, hit, hh * q0.y + c0, q0.y, hitPoint);
    }
    SlopedLine line{q1.y < q0.y + kKrSpatialEpsilon, *hit != -1.0, q0.y, 0.0};
    // A line moving away from the end plane it starts beyond can never reach the solid.
    if (line.falling ? !(q0.y > -kEndLimit) : !(q0.y < kEndLimit))
        return 0;
    const double dy = q1.y - q0.y;
    if (line.valueSet) {
        // The height of the held hit. If both it and the start lie beyond the same end, no part of
        // the side lies between them.
        line.nearest = q0.y + *hit * dy;
        if ((q0.y <= -kEndLimit && line.nearest <= -kEndLimit) ||
            (q0.y >= kEndLimit && line.nearest >= kEndLimit))
            return 0;
    }
    // x and z are written as linear functions of height: x = kx·y + x0, and likewise for z.
    const double kx = (q1.x - q0.x) / dy, x0 = q0.x - kx * q0.y;
    const double kz = (q1.z - q0.z) / dy, z0 = q0.z - kz * q0.y;
    // Substituting into x² + z² = (hh·y + c0)² gives a·y² + b·y + c = 0.
    const double a = kx * kx + kz * kz - hh * hh;
    const double b = 2.0 * (kx * x0 + kz * z0) - 2.0 * hh * c0;
    const double c = x0 * x0 + z0 * z0 - c0 * c0;

    double y = 0.0;
    // With a and b both zero the equation is constant, so c ≈ 0 means the line runs on the surface
    // and anything else means it never meets it.
    if (krIsSmall(a) && krIsSmall(b)) {
        if (!krIsSmall(c))
            return 0;
        // The line runs on the surface: its start, or the end plane it is past.
        if (line.falling)
            y = q0.y > kEndInside ? 1.0 : q0.y;
        else
            y = q0.y < -kEndInside ? -1.0 : q0.y;
    } else if (krIsSmall(a)) {
        // Only the linear term is left, giving a single crossing height.
        y = -c / b;
        if (!(y > -kEndLimit) || !passesCommonChecks(line, y))
            return 0;
    } else {
        const double disc = b * b - 4.0 * a * c;
        if (disc <= -kKrSpatialEpsilon)
            return 0;
        if (krIsSmall(disc)) {
            y = -b / (2.0 * a);
            if (!(y > -kEndLimit) || !passesCommonChecks(line, y))
                return 0;
        } else {
            const std::optional<double> chosen = chooseRoot(line, a, b, disc);
            if (!chosen)
                return 0;
            y = *chosen;
        }
    }
    *hit = (y - q0.y) / dy;
    if (hitPoint != nullptr)
        *hitPoint = {kx * y + x0, y, kz * y + z0};
    return 1;
}

namespace {

// The parts of one cone or cylinder, read from its chain.
struct SolidParts {
    KrLeaf* side = nullptr;
    KrLeaf* bottom = nullptr;
    KrLeaf* top = nullptr;
    double bottomRadius = 0.0;
    double topRadius = 0.0;
    double height = 0.0;
};

// Walks the chain through next. A later leaf overwrites the radius and height read from an earlier
// one. Any other leaf type fails the whole test. An empty chain leaves height at 0, which
// carryIntoSolidFrame rejects.
bool readConeChain(KrLeaf* first, SolidParts& parts) {
    for (KrLeaf* leaf = first; leaf != nullptr; leaf = leaf->next) {
        if (leaf->leafType == krConeSideLeaf) {
            const auto* side = reinterpret_cast<const KrConeSide*>(leaf);
            parts.side = leaf;
            parts.bottomRadius = side->bottomRadius;
            parts.height = side->height;
        } else if (leaf->leafType == krConeBottomLeaf) {
            const auto* circle = reinterpret_cast<const KrCircle*>(leaf);
            parts.bottom = leaf;
            parts.bottomRadius = circle->radius;
            parts.height = circle->height;
        } else {
            krError("krIntersectLineAndConeLeaf: wrong leaf type");
            return false;
        }
    }
    return true;
}

// Like readConeChain, but a top circle may also appear and the side carries both radii.
bool readCylinderChain(KrLeaf* first, SolidParts& parts) {
    for (KrLeaf* leaf = first; leaf != nullptr; leaf = leaf->next) {
        if (leaf->leafType == krCylinderSideLeaf) {
            const auto* side = reinterpret_cast<const KrCylinderSide*>(leaf);
            parts.side = leaf;
            parts.topRadius = side->topRadius;
            parts.bottomRadius = side->bottomRadius;
            parts.height = side->height;
        } else if (leaf->leafType == krCylinderBottomLeaf || leaf->leafType == krCylinderTopLeaf) {
            const auto* circle = reinterpret_cast<const KrCircle*>(leaf);
            const bool bottom = leaf->leafType == krCylinderBottomLeaf;
            (bottom ? parts.bottom : parts.top) = leaf;
            (bottom ? parts.bottomRadius : parts.topRadius) = circle->radius;
            parts.height = circle->height;
        } else {
            krError("krIntersectLineAndCylinderLeaf: wrong leaf type");
            return false;
        }
    }
    return true;
}

// One part to try: a disc at height h, or the side when isSide.
struct PartTest {
    KrLeaf* leaf;
    bool isSide;
    double h;
    double rBottom;
    double rTop;
};

// Tries the parts in order; the first hit ends the test.
int tryParts(const PartTest* tests, int count, const KrVec3& q0, const KrVec3& q1, double* hit,
             const SolidParts& parts, const KrRotateTrans& rt, KrLeaf** partHit, KrVec3* hitPoint) {
    // One scratch point is shared by all parts; it is only read after a part reports a hit.
    KrVec3 point{};
    for (int i = 0; i < count; ++i) {
        const PartTest& test = tests[i];
        if (test.leaf == nullptr)
            continue;
        const int result =
            test.isSide ? krIntersectLineAndConeSide(q0, q1, hit, test.rBottom, test.rTop, &point)
                        : krIntersectLineAndDisc(q0, q1, hit, test.rBottom, test.h, &point);
        if (result == 0)
            continue;
        if (partHit != nullptr)
            *partHit = test.leaf;
        if (hitPoint != nullptr) {
            // The hit is found in the normalised frame. Restoring y by half the height brings it
            // back into the leaf frame before rt carries it into the world.
            point.y *= parts.height / 2.0;
            krMultTransRT(rt, point, *hitPoint);
        }
        return 1;
    }
    return 0;
}

// p0 and p1 in the normalised frame of a solid of the height.
bool carryIntoSolidFrame(const KrRotateTrans& rt, double height, const KrVec3& p0, const KrVec3& p1,
                         KrVec3& q0, KrVec3& q1) {
    // A zero or non-finite height would make the division below meaningless, so it answers 0.
    if (!(height != 0.0) || !std::isfinite(height))
        return false;
    if (!krCarryLineIntoFrame(rt, p0, p1, q0, q1))
        return false;
    // For example, a height of 4 maps the local point y = 2 to y = 1, the top plane.
    q0.y /= height / 2.0;
    q1.y /= height / 2.0;
    return true;
}

} // namespace

int krIntersectLineAndConeLeaf(const KrVec3& p0, const KrVec3& p1, double* hit, KrLeaf* first,
                               const KrRotateTrans& rt, KrLeaf** partHit, KrVec3* hitPoint) {
    SolidParts parts;
    if (!readConeChain(first, parts))
        return 0;
    KrVec3 q0{}, q1{};
    if (!carryIntoSolidFrame(rt, parts.height, p0, p1, q0, q1))
        return 0;
    const double r = parts.bottomRadius;
    // A cone has no top part: the bottom disc lies at y = -1 and the side narrows to radius 0 at
    // the apex, y = +1.
    const PartTest bottom{parts.bottom, false, -1.0, r, r};
    const PartTest side{parts.side, true, 0.0, r, 0.0};
    const PartTest none{nullptr, false, 0.0, 0.0, 0.0};
    PartTest order[2] = {none, none};
    // A rising line meets the bottom before the side; a falling line meets the side first.
    if (q1.y >= q0.y + kKrSpatialEpsilon) {
        order[0] = bottom;
        order[1] = side;
    } else if (q1.y > q0.y - kKrSpatialEpsilon) {
        // A level line can only hit the bottom when it lies in its plane, and can only hit the
        // side at a height between the ends.
        if (krIsSmall(q0.y + 1.0))
            order[0] = bottom;
        if (!(q0.y < -kEndInside || q0.y >= kEndLimit))
            order[1] = side;
    } else {
        order[0] = side;
        order[1] = bottom;
    }
    return tryParts(order, 2, q0, q1, hit, parts, rt, partHit, hitPoint);
}

int krIntersectLineAndCylinderLeaf(const KrVec3& p0, const KrVec3& p1, double* hit, KrLeaf* first,
                                   const KrRotateTrans& rt, KrLeaf** partHit, KrVec3* hitPoint) {
    SolidParts parts;
    if (!readCylinderChain(first, parts))
        return 0;
    KrVec3 q0{}, q1{};
    if (!carryIntoSolidFrame(rt, parts.height, p0, p1, q0, q1))
        return 0;
    const PartTest bottom{parts.bottom, false, -1.0, parts.bottomRadius, parts.bottomRadius};
    const PartTest side{parts.side, true, 0.0, parts.bottomRadius, parts.topRadius};
    const PartTest top{parts.top, false, 1.0, parts.topRadius, parts.topRadius};
    const PartTest none{nullptr, false, 0.0, 0.0, 0.0};
    PartTest order[3] = {none, none, none};
    // Rising lines go bottom, side, top; falling lines go top, side, bottom. A level line tries
    // only the parts whose height it lies at.
    if (q1.y >= q0.y + kKrSpatialEpsilon) {
        order[0] = bottom;
        order[1] = side;
        order[2] = top;
    } else if (q1.y > q0.y - kKrSpatialEpsilon) {
        if (krIsSmall(q0.y + 1.0))
            order[0] = bottom;
        if (q0.y >= -kEndInside && q0.y <= kEndInside)
            order[1] = side;
        if (krIsSmall(q0.y - 1.0))
            order[2] = top;
    } else {
        order[0] = top;
        order[1] = side;
        order[2] = bottom;
    }
    return tryParts(order, 3, q0, q1, hit, parts, rt, partHit, hitPoint);
}

int krIntersectLineAndSphereLeaf(const KrVec3& p0, const KrVec3& p1, double* hit, KrLeaf* leaf,
                                 const KrRotateTrans& rt, KrVec3* hitPoint) {
    if (leaf == nullptr)
        return 0;
    // Only this leaf's radius is read; its next link is not followed.
    const double r = reinterpret_cast<const KrSphere*>(leaf)->radius;
    if (!(r != 0.0) || !std::isfinite(r))
        return 0;
    KrVec3 q0{}, q1{};
    if (!krCarryLineIntoFrame(rt, p0, p1, q0, q1))
        return 0;
    // Dividing every axis by r turns the sphere into the unit sphere without changing the line
    // parameter.
    for (KrVec3* q : {&q0, &q1})
        *q = {q->x / r, q->y / r, q->z / r};
    KrVec3 point{};
    if (krIntersectLineAndUnitSphere(q0, q1, hit, &point) == 0)
        return 0;
    if (hitPoint != nullptr) {
        // Multiplying by r undoes the scaling before the point is carried into the world.
        const KrVec3 local{point.x * r, point.y * r, point.z * r};
        krMultTransRT(rt, local, *hitPoint);
    }
    return 1;
}
