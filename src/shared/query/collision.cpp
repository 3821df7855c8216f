/*
 * Collision queries between scene objects and between an object and its world. Each public query
 * builds a Notification, clears the caller's collided flag through collidedFlag, and rejects null,
 * self and misused arguments. It then descends: collideTopObjAndTopObj tries A as a whole and then
 * A's children, and collideKrObjAndTree walks B's subtree, gating each node with
 * intersectBCubeAndKrObj. Only childless nodes reach evalCollisionObjs, which sets the shared flag
 * and raises events. Every loop stops at the first non-zero result or the first set flag, so at
 * most one collision is reported per query.
 */
#include "query/collision.h"

#include <cmath>

#include "base/diagnostics.h"
#include "base/node_types.h"
#include "host/startup.h"
#include "nodes/event_handler.h"
#include "query/intersect.h"
#include "query/planar_picking.h"
#include "scene/bounding_cube.h"
#include "scene/event_codes.h"
#include "scene/extension.h"
#include "scene/extension_records.h"
#include "scene/leaf.h"
#include "scene/object.h"
#include "scene/transform.h"
#include "scene/world.h"

namespace {

// Objects without the collision flag are not box-tested themselves, but collideKrObjAndTree still
// walks their children.
bool takesPart(const KrObj* obj) {
    return (obj->obj_flags & KR_OBJ_COLLISION) != 0;
}

// Looked at only in the final decision; a non-solid pair can still pass every box test.
bool isSolid(const KrObj* obj) {
    return (obj->obj_flags & KR_OBJ_SOLID) != 0;
}

// What one query passes down unchanged.
struct Notification {
    // Only the value 1 sends an event; any other value sends none.
    int notifyA;
    int notifyB;
    // Always points at a writable int, either the caller's or a local spare, so the loops can read
    // it without null checks.
    int* collided;
};

// Axis-aligned overlap of two top objects' cubes in their parents' frames.
bool overlapTopBCubes(KrObj* a, KrObj* b) {
    // A missing cube on either object answers false; cb is not fetched at all when ca is missing.
    const boundingCube* ca = krGetBoundingCube(a);
    const boundingCube* cb = ca != nullptr ? krGetBoundingCube(b) : nullptr;
    if (cb == nullptr)
        return false;
    for (int k = 0; k < 3; ++k) {
        // Overlap on each axis is widened by epsilon, so touching counts: ca max x = 2 and cb min
        // x = 2 gives 2 < 2 + eps, which counts as an overlap.
        if (!(cb->p_local_min[k] < ca->p_local_max[k] + kKrSpatialEpsilon &&
              cb->p_local_max[k] > ca->p_local_min[k] - kKrSpatialEpsilon))
            return false;
    }
    return true;
}

// A's twelve cube edges, as segments, against B's faces.
bool intersectBCubeAndFaceLeaves(KrObj* a, KrObj* b) {
    // Only a chain whose first leaf is a face leaf is tested; any other first leaf answers false.
    KrLeaf* faces = b->firstLeaf;
    KrVec3 min{}, max{};
    if (faces == nullptr || faces->leafType != krFaceLeaf || !krGetLocalCubeCorners(a, min, max))
        return false;
    const KrRotateTrans rtA = krGFgetWorldRT(a);
    const KrRotateTrans rtB = krGFgetWorldRT(b);
    KrVec3 corners[8];
    // The corners are carried into the world, and B's faces are placed there by rtB inside the
    // line test.
    for (int k = 0; k < 8; ++k)
        krMultTransRT(rtA, krBoxCorner(min, max, k), corners[k]);
    for (const auto& edge : kKrBoxEdges) {
        double value = 1.0; // only the segment between the corners counts
        KrLeaf* leafHit = nullptr;
        if (krIntersectLineAndFaceLeaf(corners[edge[0]], corners[edge[1]], &value, faces, rtB,
                                       &leafHit, nullptr) != 0)
            return true;
    }
    return false;
}

// A recursive test used for Collision proxies. A node with leaves is decided by its faces, a
// childless node without leaves counts as met by its box alone, and any other node is met when any
// child is. The collision flag of the nodes is not consulted here.
bool intersectBCubeAndKrObjTree(KrObj* a, KrObj* b) {
    if (krIntersectBCubeAndBCube(a, b) == 0)
        return false;
    if (b->firstLeaf != nullptr)
        return intersectBCubeAndFaceLeaves(a, b);
    if (b->firstChild == nullptr)
        return true;
    KrChildList* cursor = b->firstChild;
    while (KrObj* child = krTraverseKrObj(&cursor))
        if (intersectBCubeAndKrObjTree(a, child))
            return true;
    return false;
}

// A Collision group is met through its box (when it has one) and then
// through its proxy (when it has one).
bool intersectBCubeAndCollisionObj(KrObj* a, KrObj* b) {
    // The same flag rule as intersectBCubeAndKrObj, repeated so this function can be called on its
    // own.
    if (!takesPart(b))
        return false;
    // The record may be absent, in which case the group is judged by its own bounding cube.
    const auto* record = static_cast<const KrExtCollision*>(krGetObjExtension(b, krGEextCollision));
    bool boxMet = false;
    if (record != nullptr) {
        const KrVec3& size = record->bboxSize;
        // A negative size component means no box is set, while a zero size still counts. For
        // example, centre (0,0,0) with size (2,4,2) gives min (-1,-2,-1) and max (1,2,1).
        if (size.x >= 0.0 && size.y >= 0.0 && size.z >= 0.0) {
            KrVec3 minA{}, maxA{};
            if (!krGetLocalCubeCorners(a, minA, maxA))
                return false;
            const KrVec3& c = record->bboxCenter;
            const KrVec3 min{c.x - size.x / 2, c.y - size.y / 2, c.z - size.z / 2};
            const KrVec3 max{c.x + size.x / 2, c.y + size.y / 2, c.z + size.z / 2};
            // The box is given in B's own frame, so it is placed with B's world transform.
            if (krIntersectCubeAndCube(krGFgetWorldRT(a), minA, maxA, krGFgetWorldRT(b), min,
                                       max) == 0)
                return false;
            boxMet = true;
        }
        // A proxy overrides the fallback: once the box is met (or absent), the answer comes from
        // the proxy tree alone.
        if (record->proxy != nullptr)
            return intersectBCubeAndKrObjTree(a, record->proxy);
    }
    // Without a proxy, a met box decides; with neither a box nor a proxy, B's bounding cube
    // decides.
    return boxMet || krIntersectBCubeAndBCube(a, b) != 0;
}

// The first-level test of A against B alone.
bool intersectBCubeAndKrObj(KrObj* a, KrObj* b) {
    if (!takesPart(b))
        return false;
    if (b->head.vrmlType == krGECollision)
        return intersectBCubeAndCollisionObj(a, b);
    // For an ordinary object, the oriented world cubes are tested before any faces.
    if (krIntersectBCubeAndBCube(a, b) == 0)
        return false;
    // An object without leaves is met by its box alone; one with leaves also needs a face crossed
    // by A's cube edges.
    return b->firstLeaf == nullptr || intersectBCubeAndFaceLeaves(a, b);
}

// The handler's result is passed back unchanged; a non-zero value ends the whole query.
int raiseCollisionEvent(KrObj* target, KrObj* other) {
    KrEvent event{};
    event.type = COLLISION;
    krGetTimeOfDay(&event.time);
    event.target = target;
    event.other = other;
    return krCallEventHandler(target, &event);
}

// The final decision: both solid, then the events.
int evalCollisionObjs(KrObj* a, KrObj* b, const Notification& n) {
    *n.collided = 0;
    // The flag is cleared before this test, so a non-solid pair leaves it at 0 and the walk goes
    // on.
    if (!isSolid(a) || !isSolid(b))
        return 0;
    *n.collided = 1;
    // A is notified before B; a non-zero result from A's handler stops B's event from being sent.
    if (n.notifyA == 1) {
        if (const int r = raiseCollisionEvent(a, b); r != 0)
            return r;
    }
    if (n.notifyB == 1)
        return raiseCollisionEvent(b, a);
    return 0;
}

// Interior nodes only gate the descent. Only childless nodes are judged, so a box met by a parent
// with children is never itself a collision.
int collideKrObjAndTree(KrObj* a, KrObj* b, const Notification& n) {
    if (takesPart(b) && !intersectBCubeAndKrObj(a, b))
        return 0;
    // An object out of the game has no box to meet: it lets its children be
    // tried, but alone it must not collide wherever it is.
    if (b->firstChild == nullptr)
        return takesPart(b) ? evalCollisionObjs(a, b, n) : 0;
    // Children are tried in list order; the first collision or handler result ends the walk.
    KrChildList* cursor = b->firstChild;
    while (KrObj* child = krTraverseKrObj(&cursor)) {
        if (const int r = collideKrObjAndTree(a, child, n); r != 0)
            return r;
        // Stop once any descendant collided; later siblings are left untried.
        if (*n.collided != 0)
            return 0;
    }
    return 0;
}

// When A takes part, A's whole cube is tried against B first and acts as a gate for its children.
// When A does not take part, its children are tried directly.
int collideTopObjAndTopObj(KrObj* a, KrObj* b, const Notification& n) {
    if (takesPart(a)) {
        if (const int r = collideKrObjAndTree(a, b, n); r != 0)
            return r;
        // A as a whole meets nothing in B, so neither can its children.
        if (*n.collided == 0)
            return 0;
    }
    KrChildList* cursor = a->firstChild;
    while (KrObj* child = krTraverseKrObj(&cursor)) {
        // B is skipped if it appears among A's children, so an object is never tested against
        // itself.
        if (child == b)
            continue;
        if (const int r = collideKrObjAndTree(child, b, n); r != 0)
            return r;
        if (*n.collided != 0)
            return 0;
    }
    return 0;
}

// Follows parent links up to the root; obj must be non-null.
KrObj* topAncestor(KrObj* obj) {
    while (obj->parent != nullptr)
        obj = obj->parent;
    return obj;
}

// Where a caller passes no flag, the queries still need one to write.
int* collidedFlag(int* collided, int& spare) {
    // spare lives in the caller's frame, so the returned pointer is valid only for that call. The
    // flag is cleared here, before any argument check, so early returns still report 0.
    int* flag = collided != nullptr ? collided : &spare;
    *flag = 0;
    return flag;
}

} // namespace

// A's cube goes straight against B's tree, with no top-level prefilter; A itself must take part.
int krIntersectKrObjAndKrObj(KrObj* a, KrObj* b, int notifyA, int notifyB, int* collided) {
    int spare = 0;
    const Notification n{notifyA, notifyB, collidedFlag(collided, spare)};
    if (a == nullptr || b == nullptr || a == b || !takesPart(a))
        return 0;
    return collideKrObjAndTree(a, b, n);
}

// A top object with a parent is a misuse: it warns and answers -1, after the flag has already been
// cleared.
int krIntersectKrObjAndKrTopObj(KrObj* a, KrObj* top, int notifyA, int notifyB, int* collided) {
    int spare = 0;
    const Notification n{notifyA, notifyB, collidedFlag(collided, spare)};
    if (a == nullptr || top == nullptr || a == top)
        return 0;
    if (top->parent != nullptr) {
        krWarning("sub object is specified as top_obj");
        return -1;
    }
    if (!takesPart(a))
        return 0;
    return collideKrObjAndTree(a, top, n);
}

// Both must be root objects, and the cheap axis-aligned overlap of the two top cubes rejects most
// pairs before any oriented test.
int krIntersectKrTopObjAndKrTopObj(KrObj* a, KrObj* b, int notifyA, int notifyB, int* collided) {
    int spare = 0;
    const Notification n{notifyA, notifyB, collidedFlag(collided, spare)};
    if (a == nullptr || b == nullptr || a == b)
        return 0;
    if (a->parent != nullptr) {
        krWarning("sub object is specified as me");
        return -1;
    }
    if (b->parent != nullptr) {
        krWarning("sub object is specified as you");
        return -1;
    }
    if (!overlapTopBCubes(a, b))
        return 0;
    return collideTopObjAndTopObj(a, b, n);
}

// A's own tree is skipped so the object cannot collide with itself or its relatives. Each inner
// query re-clears the shared flag, which is safe because the loop stops as soon as the flag is
// set.
int krIntersectKrObjAndKrWorld(KrObj* a, int notifyA, int notifyB, int* collided) {
    int spare = 0;
    int* flag = collidedFlag(collided, spare);
    if (a == nullptr || a->head.world == nullptr)
        return 0;
    KrObj* own = topAncestor(a);
    krTopObjList* cursor = a->head.world->topObjects;
    while (KrObj* top = krTraverseTopObj(&cursor)) {
        if (top == own)
            continue;
        if (const int r = krIntersectKrObjAndKrTopObj(a, top, notifyA, notifyB, flag); r != 0)
            return r;
        if (*flag != 0)
            return 0;
    }
    return 0;
}

// An object with a parent falls back to the object-against-world query, which treats it as a
// whole.
int krIntersectKrTopObjAndKrWorld(KrObj* a, int notifyA, int notifyB, int* collided) {
    if (a != nullptr && a->parent != nullptr)
        return krIntersectKrObjAndKrWorld(a, notifyA, notifyB, collided);
    int spare = 0;
    const Notification n{notifyA, notifyB, collidedFlag(collided, spare)};
    if (a == nullptr || a->head.world == nullptr)
        return 0;
    krTopObjList* cursor = a->head.world->topObjects;
    while (KrObj* top = krTraverseTopObj(&cursor)) {
        // The cheap top-cube overlap is checked before the detailed descent for each other top
        // object.
        if (top == a || !overlapTopBCubes(a, top))
            continue;
        if (const int r = collideTopObjAndTopObj(a, top, n); r != 0)
            return r;
        if (*n.collided != 0)
            return 0;
    }
    return 0;
}

namespace {

// The cube centre is taken in the object's frame and then carried into the world. An object
// without a cube uses its local origin, so its world position is used instead.
KrVec3 worldCentre(KrObj* obj) {
    KrVec3 min{}, max{};
    KrVec3 centre{0.0, 0.0, 0.0};
    if (krGetLocalCubeCorners(obj, min, max))
        centre = {(min.x + max.x) * 0.5, (min.y + max.y) * 0.5, (min.z + max.z) * 0.5};
    KrVec3 world{};
    krMultTransRT(krGFgetWorldRT(obj), centre, world);
    return world;
}

} // namespace

// Euclidean distance between the two world centres; for example, centres (0,0,0) and (3,4,0) give
// 5.
double krCalcDistance(KrObj* a, KrObj* b) {
    const KrVec3 ca = worldCentre(a), cb = worldCentre(b);
    const double dx = ca.x - cb.x, dy = ca.y - cb.y, dz = ca.z - cb.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}
