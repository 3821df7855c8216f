/*
 * Tests whether a world point, or a viewer's position, lies inside a box by carrying it into the
 * box's own frame through the inverse of the box's world transform. It then checks the result
 * against the box corners with the shared tolerance. The object variants take the corners from the
 * object's bounding cube and the transform from its world placement, then defer to the
 * explicit-box versions. Each test first goes through krInvertTransform, so a transform that
 * cannot be inverted reports 0.
 */
#include "scene/box_containment.h"

#include <cmath>

#include "scene/bounding_cube.h"
#include "scene/transform.h"

bool krInvertTransform(const KrRotateTrans& rt, KrRotateTrans& inverse) {
    double determinant = 0.0;
    krGFRotateDeterminant(rt.m, determinant);
    // The inverse divides by the determinant: a flat transform would fill
    // every later test with infinities.
    if (determinant == 0.0 || !std::isfinite(determinant))
        return false;
    KrRotateTrans result{};
    krRTInverse(rt, result);
    // A finite determinant can still give an overflowing inverse, so every entry is checked before
    // inverse is written.
    for (const auto& row : result.m)
        for (double v : row)
            if (!std::isfinite(v))
                return false;
    inverse = result;
    return true;
}

bool krGetLocalCubeCorners(KrObj* obj, KrVec3& min, KrVec3& max) {
    // krGetBoundingCube is never called on null, and it may recompute stale cubes in the subtree.
    const boundingCube* cube = obj != nullptr ? krGetBoundingCube(obj) : nullptr;
    if (cube == nullptr)
        return false;
    min = {cube->local_min[0], cube->local_min[1], cube->local_min[2]};
    max = {cube->local_max[0], cube->local_max[1], cube->local_max[2]};
    return true;
}

int krIntersectPointAndCube(const KrVec3& point, const KrRotateTrans& rt, const KrVec3& min,
                            const KrVec3& max) {
    KrRotateTrans inverse{};
    if (!krInvertTransform(rt, inverse))
        return 0;
    KrVec3 local{};
    krMultTransRT(inverse, point, local);
    return krLiesWithinBox(local, min, max) ? 1 : 0;
}

int krIntersectPointAndBCube(const KrVec3& point, KrObj* obj) {
    KrVec3 min{}, max{};
    if (!krGetLocalCubeCorners(obj, min, max))
        return 0;
    return krIntersectPointAndCube(point, krGFgetWorldRT(obj), min, max);
}

int krIntersectViewpointAndCube(const KrRotateTrans& viewer, const KrRotateTrans& rt,
                                const KrVec3& min, const KrVec3& max, KrRotateTrans& out) {
    KrRotateTrans inverse{};
    if (!krInvertTransform(rt, inverse))
        return 0;
    KrVec3 position{};
    krMultTransRT(inverse, viewer.t, position);
    if (!krLiesWithinBox(position, min, max))
        return 0;
    // Turns the viewer's orientation into the box frame; the position was already carried there
    // above.
    krRotateMult(inverse.m, viewer.m, out.m);
    out.t = position;
    return 1;
}

int krIntersectViewpointAndBCube(const KrRotateTrans& viewer, KrObj* obj, KrRotateTrans& out) {
    KrVec3 min{}, max{};
    if (!krGetLocalCubeCorners(obj, min, max))
        return 0;
    return krIntersectViewpointAndCube(viewer, krGFgetWorldRT(obj), min, max, out);
}
