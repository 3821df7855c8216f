/*
 * Computes and caches axis-aligned bounding boxes for the objects of the scene tree. Three
 * obj_flags bits track the cache: has-cube, local box valid and parent-space box valid. The local
 * box is the union of the children's parent-space boxes, or else it is derived from the kind of
 * the first leaf. The parent-space box is the local box carried through the object's local
 * transform. krGetBoundingCube rebuilds the stale part of a subtree from the bottom up, and the
 * invalidate functions clear the flags up the parent chain so that the next get recomputes.
 */
#include "scene/bounding_cube.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/diagnostics.h"
#include "nodes/proximity_sensor.h"
#include "nodes/shape.h"
#include "scene/extension_records.h"
#include "scene/leaf.h"
#include "scene/object.h"

namespace {

// When kHasCube is set, local_min/local_max and p_local_min/p_local_max hold a box. The two valid
// bits say which of the two boxes is current.
constexpr uint32_t kHasCube = KR_OBJ_HAS_BOUNDING_CUBE;
constexpr uint32_t kLocalValid = KR_OBJ_LOCAL_CUBE_VALID;
constexpr uint32_t kParentValid = KR_OBJ_PARENT_CUBE_VALID;

// Writes only the local box. The parent-space box is derived from it later by
// setParentBoundingCube.
void setCube(boundingCube& cube, double minX, double minY, double minZ, double maxX, double maxY,
             double maxZ) {
    cube.local_min[0] = minX;
    cube.local_min[1] = minY;
    cube.local_min[2] = minZ;
    cube.local_max[0] = maxX;
    cube.local_max[1] = maxY;
    cube.local_max[2] = maxZ;
}

// A box grown point by point; empty until the first point.
struct Extent {
    // The empty flag lets the first point set both corners. Starting from zeros would wrongly pull
    // the origin into every box.
    bool empty = true;
    KrSFVec3f min{};
    KrSFVec3f max{};

    void add(const KrSFVec3f& p) {
        if (empty) {
            min = max = p;
            empty = false;
            return;
        }
        min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
        max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
    }
    // Adding only the other box's two corners gives the same union as adding all of its points.
    void add(const Extent& other) {
        if (other.empty)
            return;
        add(other.min);
        add(other.max);
    }
    void storeIn(boundingCube& cube) const {
        setCube(cube, min.x, min.y, min.z, max.x, max.y, max.z);
    }
};

// --- One step per leaf kind: each writes the local cube and gives 1, or 0
// when it produced none. ---------------------------------------------------------------

int krSetAsciiTextBoundingCube(KrObj* obj) {
    if (obj->firstLeaf->leafType != krAsciiTextLeaf) {
        krWarning("krSetAsciiTextBoundingCube: KrAsciiText is linked to another type of a leaf\n");
        return 0;
    }
    const auto* text = reinterpret_cast<const KrAsciiText*>(obj->firstLeaf);
    // Only the lines are measured: the text has no width without its font.
    const double lines = text->string.count;
    // The box is the single point (0, y, 0). For example, 3 lines with spacing 1.5 and size 2 give
    // y = -(3-1)*1.5*2 = -6.
    const double y = -(lines - 1.0) * text->fontStyle.spacing * text->fontStyle.size;
    setCube(obj->boundingCube.edit(), -0.0, y, 0.0, 0.0, y, 0.0);
    return 1;
}

int krSetConeBoundingCube(KrObj* obj) {
    const KrConeSide* side = nullptr;
    const KrCircle* bottom = nullptr;
    // Any other leaf type in the chain aborts with 0, even after a side or bottom has been seen.
    for (KrLeaf* leaf = obj->firstLeaf; leaf != nullptr; leaf = leaf->next) {
        if (leaf->leafType == krConeSideLeaf) {
            side = reinterpret_cast<const KrConeSide*>(leaf);
        } else if (leaf->leafType == krConeBottomLeaf) {
            bottom = reinterpret_cast<const KrCircle*>(leaf);
        } else {
            krError("krSetConeBoundingCube: wrong leaf type");
            return 0;
        }
    }
    // The side gives the full box, so for radius 1 and height 4 the box is x and z from -1 to 1
    // and y from -2 to 2. A bottom alone gives a flat box at y = -h.
    if (side != nullptr) {
        const double r = side->bottomRadius, h = side->height / 2.0;
        setCube(obj->boundingCube.edit(), -r, -h, -r, r, h, r);
        return 1;
    }
    if (bottom == nullptr)
        return 0;
    const double r = bottom->radius, h = bottom->height / 2.0;
    setCube(obj->boundingCube.edit(), -r, -h, -r, r, -h, r);
    return 1;
}

int krSetCylinderBoundingCube(KrObj* obj) {
    const KrCylinderSide* side = nullptr;
    const KrCircle* bottom = nullptr;
    const KrCircle* top = nullptr;
    for (KrLeaf* leaf = obj->firstLeaf; leaf != nullptr; leaf = leaf->next) {
        if (leaf->leafType == krCylinderSideLeaf) {
            side = reinterpret_cast<const KrCylinderSide*>(leaf);
        } else if (leaf->leafType == krCylinderBottomLeaf) {
            bottom = reinterpret_cast<const KrCircle*>(leaf);
        } else if (leaf->leafType == krCylinderTopLeaf) {
            top = reinterpret_cast<const KrCircle*>(leaf);
        } else {
            krError("krSetCylinderBoundingCube: wrong leaf type");
            return 0;
        }
    }
    double r = 0.0, low = 0.0, high = 0.0;
    if (side != nullptr) {
        // The side box uses the wider of its two radii so that both ends fit inside.
        r = std::max(side->topRadius, side->bottomRadius);
        high = side->height / 2.0;
        low = -high;
    } else if (bottom != nullptr && top != nullptr) {
        r = std::max(bottom->radius, top->radius);
        high = bottom->height / 2.0;
        low = -high;
    } else if (top != nullptr) {
        r = top->radius;
        low = high = top->height / 2.0;
    } else if (bottom != nullptr) {
        r = bottom->radius;
        low = high = -bottom->height / 2.0;
    } else {
        return 0;
    }
    setCube(obj->boundingCube.edit(), -r, low, -r, r, high, r);
    return 1;
}

// The points of one face or line: its coordinate list read through its vertex
// indices. Indices outside the list and a missing list are skipped with a
// warning rather than read.
Extent indexedExtent(const char* operation, const KrMFInt32& indices,
                     const KrExtIndexedFaceSet* faceSet) {
    Extent extent;
    if (indices.count <= 0)
        return extent;
    if (faceSet == nullptr) {
        krWarning("%s: no coordinate list; %d vertices skipped.", operation, indices.count);
        return extent;
    }
    const KrMFVec3f& points = faceSet->vertices;
    int skipped = 0;
    for (int32_t i = 0; i < indices.count; ++i) {
        const int32_t index = indices.array[i];
        // The null-array test also covers a list whose count is positive but whose storage is
        // missing.
        if (index < 0 || index >= points.count || points.array == nullptr) {
            ++skipped;
            continue;
        }
        extent.add(points.array[index]);
    }
    if (skipped > 0)
        krWarning("%s: %d vertex indices outside the coordinate list skipped.", operation, skipped);
    return extent;
}

// The union over a chain of face (or line) leaves, which must not be mixed
// with other kinds; the leaves before a stranger still count.
template <typename Record>
int indexedChainBoundingCube(KrObj* obj, int leafType, const char* operation,
                             const char* strangerWarning, const char* emptyWarning) {
    Extent total;
    for (KrLeaf* leaf = obj->firstLeaf; leaf != nullptr; leaf = leaf->next) {
        // A leaf of another kind ends the walk with break, but the union of the leaves before it
        // is kept.
        if (leaf->leafType != leafType) {
            krWarning("%s", strangerWarning);
            break;
        }
        const auto* record = reinterpret_cast<const Record*>(leaf);
        // Each leaf is read through its own faceSet coordinate list, so leaves in one chain may
        // use different lists.
        total.add(indexedExtent(operation, record->indexedVertex, record->faceSet));
    }
    // When every leaf came out empty, the answer is 0 and the caller clears the has-cube flag.
    if (total.empty) {
        krWarning("%s", emptyWarning);
        return 0;
    }
    total.storeIn(obj->boundingCube.edit());
    return 1;
}

int krSetFaceBoundingCube(KrObj* obj) {
    return indexedChainBoundingCube<KrFace>(
        obj, krFaceLeaf, "krSetFaceBoundingCube",
        "krSetFaceBoundingCube: KrFace is linked to another type of a leaf\n",
        "krSetFaceBoundingCube: empty leaves.");
}

int krSetLineBoundingCube(KrObj* obj) {
    return indexedChainBoundingCube<KrLine>(
        obj, krLineLeaf, "krSetLineBoundingCube",
        "krSetLineBoundingCube: KrLine is linked to another type of a leaf",
        "krSetLineBoundingCube: empty leaves");
}

int krSetPointSetBoundingCube(KrObj* obj) {
    const auto* set = reinterpret_cast<const KrPointSet*>(obj->firstLeaf);
    if (set->points == nullptr || set->points->count <= 0 || set->points->array == nullptr) {
        krWarning("krSetPointSetBoundingCube: obj has 0 vertex");
        return 0;
    }
    Extent extent;
    for (int32_t i = 0; i < set->points->count; ++i)
        extent.add(set->points->array[i]);
    extent.storeIn(obj->boundingCube.edit());
    return 1;
}

int krSetSphereBoundingCube(KrObj* obj) {
    const double r = reinterpret_cast<const KrSphere*>(obj->firstLeaf)->radius;
    setCube(obj->boundingCube.edit(), -r, -r, -r, r, r, r);
    return 1;
}

// Heights are compared in single precision, as the grid is drawn. A height
// list shorter than the grid is read only as far as it goes.
int krSetElevationGridBoundingCube(KrObj* obj) {
    const auto* grid = reinterpret_cast<const KrMwElevationGrid*>(obj->firstLeaf);
    if (grid->height.count <= 0 || grid->height.array == nullptr)
        return 0;
    // The product is taken in int64_t so that large dimensions do not overflow int, and negative
    // dimensions count as 0. For example, a 3 by 4 grid with 10 heights gives wanted 12 and
    // available 10, so it warns and reads 10 heights.
    const int64_t wanted = int64_t{std::max(grid->xDimension, 0)} * std::max(grid->zDimension, 0);
    const int64_t available = std::min<int64_t>(wanted, grid->height.count);
    if (available < wanted)
        krWarning("krSetElevationGridBoundingCube: %d heights given for a grid of %lld.",
                  grid->height.count, static_cast<long long>(wanted));
    if (available <= 0)
        return 0;
    float lowest = static_cast<float>(grid->height.array[0]);
    float highest = lowest;
    for (int64_t i = 1; i < available; ++i) {
        const float h = static_cast<float>(grid->height.array[i]);
        lowest = std::min(lowest, h);
        highest = std::max(highest, h);
    }
    // x and z come from the dimensions even when the height list is short. For example, xDimension
    // 3 with xSpacing 2 spans x from 0 to 4.
    setCube(obj->boundingCube.edit(), 0.0, lowest, 0.0, (grid->xDimension - 1) * grid->xSpacing, highest,
            (grid->zDimension - 1) * grid->zSpacing);
    return 1;
}

// Always answers 0, so an extrusion object ends up without a cube.
int krSetExtrusionBoundingCube(KrObj*) {
    krWarning("krSetExtrusionBoundingCube(): not yet implemented");
    return 0;
}

// The cube of the object's first leaf, by its kind.
int setFirstLeafBoundingCube(KrObj* obj) {
    switch (obj->firstLeaf->leafType) {
    case krAsciiTextLeaf:
        return krSetAsciiTextBoundingCube(obj);
    case krConeSideLeaf:
    case krConeBottomLeaf:
        return krSetConeBoundingCube(obj);
    case krCylinderSideLeaf:
    case krCylinderBottomLeaf:
    case krCylinderTopLeaf:
        return krSetCylinderBoundingCube(obj);
    case krFaceLeaf:
        return krSetFaceBoundingCube(obj);
    case krLineLeaf:
        return krSetLineBoundingCube(obj);
    case krPointSetLeaf:
        return krSetPointSetBoundingCube(obj);
    case krSphereLeaf:
        return krSetSphereBoundingCube(obj);
    case krElevationGridLeaf:
        return krSetElevationGridBoundingCube(obj);
    case krExtrusionLeaf:
        return krSetExtrusionBoundingCube(obj);
    case krPointLightLeaf:
    case krSpotLightLeaf:
    case krDirectionalLightLeaf:
    case krFogLeaf:
    case krOrthographicCameraLeaf:
    case krPerspectiveCameraLeaf:
    case krTouchSensorLeaf:
    case krSoundLeaf:
    case krMwSoundLeaf:
        // No extent of their own: the cube keeps what it held.
        return 1;
    case krProximitySensorLeaf: {
        KrSFVec3f min{}, max{};
        krGetProximitySensorBox(reinterpret_cast<KrProximitySensor*>(obj->firstLeaf), &min, &max);
        setCube(obj->boundingCube.edit(), min.x, min.y, min.z, max.x, max.y, max.z);
        return 1;
    }
    default:
        // An unknown leaf type answers 0, and the object loses its cube.
        krWarning("_krSetLeafBoundingCube: unknwon leaf type: %d", obj->firstLeaf->leafType);
        return 0;
    }
}

// The union of the children's parent-space cubes; children without a cube
// do not count. The children are up to date when this runs.
void setChildrenBoundingCube(KrObj* obj) {
    // The flag is cleared first, so an object none of whose children has a cube ends up without
    // one and keeps no stale box.
    obj->obj_flags &= ~kHasCube;
    Extent extent;
    for (KrChildList* cell = obj->firstChild; cell != nullptr; cell = cell->next) {
        const KrObj* child = cell->obj;
        if (child == nullptr || (child->obj_flags & kHasCube) == 0)
            continue;
        const boundingCube& cube = child->boundingCube.get();
        // The child's p_local corners are its box already carried into this object's space, so the
        // union needs no further transform.
        extent.add(KrSFVec3f{cube.p_local_min[0], cube.p_local_min[1], cube.p_local_min[2]});
        extent.add(KrSFVec3f{cube.p_local_max[0], cube.p_local_max[1], cube.p_local_max[2]});
    }
    if (extent.empty)
        return;
    extent.storeIn(obj->boundingCube.edit());
    obj->obj_flags |= kHasCube;
}

// Children take precedence over leaves. An object with neither children nor leaves gets a point
// box at the origin that counts as a cube. The local-valid bit is set in every branch, so a leaf
// that produced no cube is not retried until it is invalidated.
void setLocalBoundingCube(KrObj* obj) {
    if (obj->firstChild != nullptr) {
        setChildrenBoundingCube(obj);
    } else if (obj->firstLeaf == nullptr) {
        setCube(obj->boundingCube.edit(), 0, 0, 0, 0, 0, 0);
        obj->obj_flags |= kHasCube;
    } else if (setFirstLeafBoundingCube(obj) != 0) {
        obj->obj_flags |= kHasCube;
    } else {
        obj->obj_flags &= ~kHasCube;
    }
    obj->obj_flags |= kLocalValid;
}

// The exact axis-aligned box around the local box carried by the local
// transform: each edge of the box adds its transformed length to the low or
// the high side of every parent axis.
void setParentBoundingCube(KrObj* obj) {
    // Starts from the transformed min corner, then adds each local edge, extent[i] times row i of
    // m, to the min side when it is negative and to the max side otherwise. For example, with
    // m[0][1]=1, m[1][0]=-1, the other entries 0 and no translation, local x 0..2 and y 0..1
    // become x -1..0 and y 0..2.
    boundingCube& cube = obj->boundingCube.edit();
    const KrRotateTrans& rt = obj->placement.get().localTransform;
    const double translation[3] = {rt.t.x, rt.t.y, rt.t.z};
    double extent[3];
    for (int i = 0; i < 3; ++i)
        extent[i] = cube.local_max[i] - cube.local_min[i];
    for (int j = 0; j < 3; ++j) {
        double value = translation[j];
        for (int i = 0; i < 3; ++i)
            value += cube.local_min[i] * rt.m[i][j];
        cube.p_local_min[j] = cube.p_local_max[j] = value;
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const double term = rt.m[i][j] * extent[i];
            if (term < 0)
                cube.p_local_min[j] += term;
            else
                cube.p_local_max[j] += term;
        }
    }
}

// Returns at once when the parent-space box is current. The local box is rebuilt only when its own
// flag is clear, and the parent-space box only when a cube exists.
void refreshObject(KrObj* obj) {
    if ((obj->obj_flags & kParentValid) != 0)
        return;
    if ((obj->obj_flags & kLocalValid) == 0)
        setLocalBoundingCube(obj);
    if ((obj->obj_flags & kHasCube) != 0)
        setParentBoundingCube(obj);
    obj->obj_flags |= kParentValid;
}

// Gathers the stale part of the subtree breadth first and brings it up to
// date from the last gathered back, so every child is done before its parent;
// a deep tree cannot exhaust the call stack.
void refreshSubtree(KrObj* top) {
    // Indexing instead of iterators keeps the walk correct while push_back grows the vector. The
    // children of an object whose local box is still valid are not gathered, because that box does
    // not need them.
    std::vector<KrObj*> stale{top};
    for (std::size_t i = 0; i < stale.size(); ++i) {
        const KrObj* obj = stale[i];
        if ((obj->obj_flags & kLocalValid) != 0)
            continue;
        for (KrChildList* cell = obj->firstChild; cell != nullptr; cell = cell->next)
            if (cell->obj != nullptr && (cell->obj->obj_flags & kParentValid) == 0)
                stale.push_back(cell->obj);
    }
    // Breadth-first order always places a child after its parent, so walking the list in reverse
    // finishes every child first.
    for (auto it = stale.rbegin(); it != stale.rend(); ++it)
        refreshObject(*it);
}

} // namespace

boundingCube* krGetBoundingCube(KrObj* obj) {
    assert(obj != nullptr);
    if ((obj->obj_flags & kParentValid) == 0)
        refreshSubtree(obj);
    // Gives a pointer into the object itself, or null when the object has no cube. A call on an
    // object that is already current does no work.
    return (obj->obj_flags & kHasCube) != 0 ? &obj->boundingCube.edit() : nullptr;
}

boundingCube* krGetAllBoundingCube(KrObj* obj) {
    return obj != nullptr ? krGetBoundingCube(obj) : nullptr;
}

// Only forces the refresh, and always answers 0 whatever the outcome.
int krSetBoundingCube(KrObj* obj) {
    krGetBoundingCube(obj);
    return 0;
}

void krInvalidateBoundingCube(KrObj* obj) {
    // Clears the local flag, then stops if the parent-space flag was already clear. Otherwise it
    // clears that flag too and moves to the parent, whose union of children is now out of date. It
    // also stops at the first object whose local flag is already clear.
    while (obj != nullptr && (obj->obj_flags & kLocalValid) != 0) {
        obj->obj_flags &= ~kLocalValid;
        if ((obj->obj_flags & kParentValid) == 0)
            return;
        obj->obj_flags &= ~kParentValid;
        obj = obj->parent;
    }
}

// A move changes only the object's parent-space box, so its local box stays valid. The parent's
// local union is what must be recomputed.
void krInvalidateBoundingCubeOnMove(KrObj* obj) {
    assert(obj != nullptr);
    if ((obj->obj_flags & kParentValid) == 0)
        return;
    obj->obj_flags &= ~kParentValid;
    if (obj->parent != nullptr)
        krInvalidateBoundingCube(obj->parent);
}

void krSetLeafBoundingCube(KrObj* obj) {
    // A change to a leaf is handled as a plain invalidation, and the new box is computed on the
    // next get.
    krInvalidateBoundingCube(obj);
}

int krSetBSphereCenterAndRadius(KrObj* obj, double center[3], double* radius) {
    const boundingCube* cube = krGetBoundingCube(obj);
    if (cube == nullptr)
        return 0;
    double squared = 0.0;
    for (int i = 0; i < 3; ++i) {
        // Uses the local box. For example, a box from 0 to 2 on every axis gives centre (1, 1, 1)
        // and radius sqrt(3), about 1.732. With no cube, the answer is 0 and the outputs are left
        // untouched.
        center[i] = (cube->local_min[i] + cube->local_max[i]) * 0.5;
        const double d = cube->local_max[i] - center[i];
        squared += d * d;
    }
    *radius = std::sqrt(squared);
    return 1;
}
