// Picking of the curved primitives: spheres, and the side, bottom and top
// leaves of cones and cylinders. The line rules are those of query/intersect.h.
//
// Cones and cylinders are tested in a normalised frame: the leaf's frame with
// y divided by half the height, so the solid spans y = -1 (bottom) to y = +1
// (top) about the y axis. A zero height or radius answers 0.
#pragma once

#include "base/rotate_trans.h"

struct KrLeaf;

// The filled disc of radius r about the y axis in the plane y = h.
int krIntersectLineAndDisc(const KrVec3& q0, const KrVec3& q1, double* hit, double r, double h,
                           KrVec3* hitPoint);
// The side of a truncated cone in the normalised frame, radius rBottom at
// y = -1 and rTop at y = +1.
int krIntersectLineAndConeSide(const KrVec3& q0, const KrVec3& q1, double* hit, double rBottom,
                               double rTop, KrVec3* hitPoint);

// p0 and p1 are world points and rt places the leaf; the hit point comes back
// in the world and partHit names the leaf of the chain that was hit. A chain
// holding a leaf of another kind is reported through krError and answers 0.
int krIntersectLineAndConeLeaf(const KrVec3& p0, const KrVec3& p1, double* hit, KrLeaf* first,
                               const KrRotateTrans& rt, KrLeaf** partHit, KrVec3* hitPoint);
int krIntersectLineAndCylinderLeaf(const KrVec3& p0, const KrVec3& p1, double* hit, KrLeaf* first,
                                   const KrRotateTrans& rt, KrLeaf** partHit, KrVec3* hitPoint);
// The sphere about the leaf's origin; only this leaf is used.
int krIntersectLineAndSphereLeaf(const KrVec3& p0, const KrVec3& p1, double* hit, KrLeaf* leaf,
                                 const KrRotateTrans& rt, KrVec3* hitPoint);
