// The bounding cube cached in every scene object: computed when asked for,
// kept until the object's leaves, children or place change.
#pragma once

// Cube corners in the object's own coordinates and, carried by its local
// transform, in its parent's coordinates.
struct boundingCube {
    double local_min[3];
    double local_max[3];
    double p_local_min[3];
    double p_local_max[3];
};

struct KrObj;

// The object's cube brought up to date, or null when it has none. Only the
// stale objects of the subtree are recomputed.
boundingCube* krGetBoundingCube(KrObj* obj);
// Null for a null object, else krGetBoundingCube.
boundingCube* krGetAllBoundingCube(KrObj* obj);
// Fills the cache (the parser calls it once an object is built); 0, also for
// an object that has no cube.
int krSetBoundingCube(KrObj* obj);

// The object's cubes are stale, and so are those of its ancestors that were
// computed from it.
void krInvalidateBoundingCube(KrObj* obj);
// After the object moved: its parent-space cube is stale, and so is its parent's.
void krInvalidateBoundingCubeOnMove(KrObj* obj);
// After the object's leaves changed.
void krSetLeafBoundingCube(KrObj* obj);

// The sphere around the object's own cube, in its own coordinates: 1, or 0
// when it has no cube (center and radius untouched).
int krSetBSphereCenterAndRadius(KrObj* obj, double center[3], double* radius);
