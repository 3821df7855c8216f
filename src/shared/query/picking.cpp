/*
 * Walks a world's object tree for the nearest object a pick line meets, and tests one shape
 * object's geometry by the type of its first leaf. krFindKrObj packs the line, the best hit
 * parameter and the caller's output pointers into a PickWalk and runs findInSubtree on each top
 * object. A subtree is pruned by its bounding cube, a Collision group by its own box or proxy, and
 * a Switch or LOD node by its shown child. Objects with leaves go through
 * krIntersectLineAndLeafObj, which passes the shared parameter to the leaf tests, and those
 * tighten it in place.
 */
#include "query/picking.h"

#include "base/diagnostics.h"
#include "base/node_types.h"
#include "host/hooks.h"
#include "nodes/shape.h"
#include "query/curved_picking.h"
#include "query/intersect.h"
#include "query/planar_picking.h"
#include "scene/extension.h"
#include "scene/extension_records.h"
#include "scene/leaf.h"
#include "scene/object.h"
#include "scene/transform.h"
#include "scene/world.h"

namespace {

// A point counts when it lies within half a unit of the line: in t along
// the axes the line moves on, in length along the others.
constexpr double kPointReach = 0.5;

// Open on both sides, so an offset of exactly 0.5 is out.
bool within(double v, double reach) {
    return -reach < v && v < reach;
}

// Whether the line meets point p; t receives its parameter.
bool lineMeetsPoint(const KrVec3& q0, const KrVec3& lineDir, const KrVec3& p, double current,
                    double& t) {
    // For each axis the line moves on, tk is the parameter at which the line reaches p's
    // coordinate. t ends as the value from the last such axis, and the other axes must agree with
    // it within reach. Example: q0 at the origin, direction (2, 0, 0), p (4, 0.3, 0): only x
    // moves, so t = 2, and y is off by 0.3, so p is met at t = 2.
    bool moving[3] = {false, false, false};
    double tk[3] = {0.0, 0.0, 0.0};
    bool anyMoving = false;
    for (int k = 0; k < 3; ++k) {
        if (krIsSmall(krAxis(lineDir, k)))
            continue;
        moving[k] = anyMoving = true;
        tk[k] = (krAxis(p, k) - krAxis(q0, k)) / krAxis(lineDir, k);
        t = tk[k];
    }
    // A line of no length has no parameter: p counts at t = 0 when it lies within reach of q0 on
    // every axis, with no check against current.
    if (!anyMoving) {
        t = 0.0;
        return within(p.x - q0.x, kPointReach) && within(p.y - q0.y, kPointReach) &&
               within(p.z - q0.z, kPointReach);
    }
    if (!krIsAhead(t) || !krBeatsHit(t, current))
        return false;
    for (int k = 0; k < 3; ++k) {
        // On a moving axis the gap is measured in parameter, so a longer p0-p1 span gives a
        // narrower reach in length. On a still axis the gap is plain distance.
        const double off = moving[k] ? tk[k] - t : krAxis(p, k) - krAxis(q0, k);
        if (!within(off, kPointReach))
            return false;
    }
    return true;
}

int intersectLineAndPointSetLeaf(const KrVec3& p0, const KrVec3& p1, double* hit, KrLeaf* leaf,
                                 const KrRotateTrans& rt, long* index, KrVec3* hitPoint) {
    const KrMFVec3f* points = reinterpret_cast<const KrPointSet*>(leaf)->points;
    KrVec3 q0{}, q1{};
    // No point list, or a frame that rt cannot undo, gives no hit.
    if (points == nullptr || points->array == nullptr || !krCarryLineIntoFrame(rt, p0, p1, q0, q1))
        return 0;
    KrVec3 lineDir{};
    krSubV3(q1, q0, lineDir);
    int found = 0;
    for (int32_t i = 0; i < points->count; ++i) {
        double t = 0.0;
        // *hit is read here and tightened on each accepted point, so hit must not be null and a
        // later point must beat an earlier one.
        if (!lineMeetsPoint(q0, lineDir, points->array[i], *hit, t))
            continue;
        *hit = t;
        *index = i;
        // Without a hit point the first accepted point ends the search; with one, the scan goes on
        // for the nearest.
        if (hitPoint == nullptr)
            return 1;
        *hitPoint = points->array[i];
        found = 1;
    }
    // The point is in the leaf's frame until here; rt carries it back to world coordinates.
    if (found)
        krMultTransRT1(rt, *hitPoint);
    return found;
}

// The walk's state: the nearest hit so far and where its details go.
struct PickWalk {
    const KrVec3& p0;
    const KrVec3& p1;
    // The best hit parameter so far, -1.0 for none; leaf tests tighten it in place.
    double value;
    KrObj* found;
    // The caller's outputs, any of which may be null; each nearer hit overwrites them.
    KrShape** shape;
    long* index;
    KrVec3* hitPoint;
};

// Whether the line meets the box nearer than the best hit so far; s gets
// the box's hit parameter and point its hit point.
bool meetsBoxNearer(const PickWalk& walk, const KrRotateTrans& rt, const KrVec3& min,
                    const KrVec3& max, double& s, KrVec3& point) {
    // The cube test starts from the best hit so far, so it reports only entries that may beat it.
    // The strict check afterwards turns away ties within epsilon, which krBeatsHit alone would let
    // through.
    s = walk.value;
    if (krIntersectLineAndCube(walk.p0, walk.p1, &s, rt, min, max, &point) == 0)
        return false;
    return walk.value == -1.0 || s < walk.value;
}

void findInSubtree(KrObj* obj, PickWalk& walk);

// A Collision group's box hides its children unless the line meets it; a
// proxy then stands for the group. True when the group is done with.
bool pickThroughCollisionGroup(KrObj* obj, PickWalk& walk) {
    const auto* record =
        static_cast<const KrExtCollision*>(krGetObjExtension(obj, krGEextCollision));
    if (record == nullptr)
        return false;
    const KrVec3& size = record->bboxSize;
    if (size.x >= 0.0 && size.y >= 0.0 && size.z >= 0.0) {
        const KrVec3& c = record->bboxCenter;
        // Example: center (0, 0, 0) and size (2, 4, 6) give min (-1, -2, -3) and max (1, 2, 3). A
        // negative size component skips the box check.
        const KrVec3 min{c.x - size.x / 2, c.y - size.y / 2, c.z - size.z / 2};
        const KrVec3 max{c.x + size.x / 2, c.y + size.y / 2, c.z + size.z / 2};
        double s = 0.0;
        KrVec3 point{};
        // A box that is missed, or met no nearer than the best hit, hides the whole group, proxy
        // and children alike.
        if (!meetsBoxNearer(walk, krGFgetWorldRT(obj), min, max, s, point))
            return true;
    }
    // With no proxy the group is handled as an ordinary object: its cube, then its children.
    if (record->proxy == nullptr)
        return false;
    // The proxy is searched in place of the children, which are not visited.
    findInSubtree(record->proxy, walk);
    return true;
}

void pickChildren(KrObj* obj, PickWalk& walk) {
    const int type = obj->head.vrmlType;
    if (type != krGESwitch && type != krGELOD) {
        KrChildList* cursor = obj->firstChild;
        while (KrObj* child = krTraverseKrObj(&cursor))
            findInSubtree(child, walk);
        return;
    }
    // Only the child the viewer shows can be picked.
    const int shown = krGetSwitchObjNo(obj);
    // On a VRML 1.0 node, a shown number of -3 searches every child.
    if (obj->head.vrmlVersion == krGEversionVRML10 && shown == -3) {
        KrChildList* cursor = obj->firstChild;
        while (KrObj* child = krTraverseKrObj(&cursor))
            findInSubtree(child, walk);
        return;
    }
    // -1 shows no child, so nothing below is searched.
    if (shown == -1)
        return;
    if (KrObj* child = krGetSwitchObjByNo(obj, shown))
        findInSubtree(child, walk);
}

void findInSubtree(KrObj* obj, PickWalk& walk) {
    // An object without the collision flag is never picked, and neither is anything below it.
    if (obj == nullptr || (obj->obj_flags & KR_OBJ_COLLISION) == 0)
        return;
    // The world's person object is skipped, together with everything it holds.
    if (obj->head.world != nullptr && obj == obj->head.world->person)
        return;
    // A group that the Collision record settles returns here; any other group goes on as an
    // ordinary object.
    if (obj->head.vrmlType == krGECollision && pickThroughCollisionGroup(obj, walk))
        return;
    KrVec3 min{}, max{};
    if (!krGetLocalCubeCorners(obj, min, max))
        return;
    double s = 0.0;
    KrVec3 cubePoint{};
    if (!meetsBoxNearer(walk, krGFgetWorldRT(obj), min, max, s, cubePoint))
        return;
    // An object with children is decided by them alone; its own leaves are not tested.
    if (obj->firstChild != nullptr) {
        pickChildren(obj, walk);
        return;
    }
    if (obj->firstLeaf != nullptr) {
        // The leaf test reads and tightens walk.value, so found changes only on a nearer hit.
        if (krIntersectLineAndLeafObj(&walk.p0, &walk.p1, &walk.value, obj, walk.shape, walk.index,
                                      walk.hitPoint) != 0)
            walk.found = obj;
        return;
    }
    // Extent without geometry: the cube itself is what is hit.
    walk.found = obj;
    // s comes from the cube test in meetsBoxNearer and has already beaten the best hit.
    walk.value = s;
    if (walk.shape != nullptr)
        *walk.shape = nullptr;
    if (walk.index != nullptr)
        *walk.index = 0;
    if (walk.hitPoint != nullptr)
        *walk.hitPoint = cubePoint;
}

} // namespace

KrObj* krFindKrObj(KrWorld* world, const KrVec3* p0, const KrVec3* p1, double* hit, KrShape** shape,
                   long* index, KrVec3* hitPoint) {
    // A null world or line end gives null, with no output touched.
    if (world == nullptr || p0 == nullptr || p1 == nullptr)
        return nullptr;
    PickWalk walk{*p0, *p1, hit != nullptr ? *hit : -1.0, nullptr, shape, index, hitPoint};
    krTopObjList* cursor = world->topObjects;
    while (KrObj* top = krTraverseTopObj(&cursor))
        findInSubtree(top, walk);
    // walk.value changes only on a hit, so when nothing is hit the caller's value comes back
    // unchanged.
    if (hit != nullptr)
        *hit = walk.value;
    return walk.found;
}

int krIntersectLineAndLeafObj(const KrVec3* p0, const KrVec3* p1, double* hit, KrObj* obj,
                              KrShape** shape, long* index, KrVec3* hitPoint) {
    KrLeaf* first = obj != nullptr ? obj->firstLeaf : nullptr;
    if (first == nullptr) {
        krWarning("krIntersectLineAndLeafObj: not a shape object");
        return 0;
    }
    // A local copy, so the caller's hit is written only after a leaf test succeeds.
    double value = hit != nullptr ? *hit : -1.0;
    // Tests that do not name a leaf leave leafHit at the first leaf, and shape then receives it.
    // indexHit stays 0 except for line and point set leaves.
    KrLeaf* leafHit = first;
    long indexHit = 0;
    const KrRotateTrans rt = krGFgetWorldRT(obj);
    int result = 0;
    switch (first->leafType) {
    case krAsciiTextLeaf:
        // Text is picked by its object's bounding cube.
        result = krIntersectLineAndBCube(*p0, *p1, &value, obj, hitPoint);
        break;
    case krConeSideLeaf:
    case krConeBottomLeaf:
        result = krIntersectLineAndConeLeaf(*p0, *p1, &value, first, rt, &leafHit, hitPoint);
        break;
    case krCylinderSideLeaf:
    case krCylinderBottomLeaf:
    case krCylinderTopLeaf:
        result = krIntersectLineAndCylinderLeaf(*p0, *p1, &value, first, rt, &leafHit, hitPoint);
        break;
    case krFaceLeaf:
        result = krIntersectLineAndFaceLeaf(*p0, *p1, &value, first, rt, &leafHit, hitPoint);
        break;
    case krLineLeaf:
        result =
            krIntersectLineAndLineLeaf(*p0, *p1, &value, first, rt, &leafHit, &indexHit, hitPoint);
        break;
    case krPointSetLeaf:
        result = intersectLineAndPointSetLeaf(*p0, *p1, &value, first, rt, &indexHit, hitPoint);
        break;
    case krSphereLeaf:
        result = krIntersectLineAndSphereLeaf(*p0, *p1, &value, first, rt, hitPoint);
        break;
    case krElevationGridLeaf:
        result = krIntersectLineAndElevationGridLeaf(*p0, *p1, &value, first, rt, hitPoint);
        break;
    // These leaf types are never hit here.
    case krExtrusionLeaf:
    case krPointLightLeaf:
    case krSpotLightLeaf:
    case krDirectionalLightLeaf:
    case krOrthographicCameraLeaf:
    case krPerspectiveCameraLeaf:
    case krProximitySensorLeaf:
    case krSoundLeaf:
        return 0;
    default:
        krWarning("krIntersectLineAndLeafObj: unknown leaf type");
        return 0;
    }
    if (result == 0)
        return 0;
    if (hit != nullptr)
        *hit = value > 0.0 ? value : 0.0;
    if (shape != nullptr)
        *shape = reinterpret_cast<KrShape*>(leafHit);
    if (index != nullptr)
        *index = indexHit;
    return 1;
}
