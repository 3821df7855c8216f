// The bounding cube cached in every scene object.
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

// The object's cube brought up to date, or null when it has none.
boundingCube* krGetBoundingCube(KrObj* obj);
// Computes and caches the object's cubes; 0 or negative.
int krSetBoundingCube(KrObj* obj);

// After the object moved: its parent-space cube is stale, and so is its parent's.
void krInvalidateBoundingCubeOnMove(KrObj* obj);
