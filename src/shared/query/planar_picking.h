// Picking of planar geometry: the faces of face sets, the segments of line
// sets and the triangles of ElevationGrids, with the planar tests they share.
// The line rules are those of query/intersect.h.
//
// Malformed geometry never reads out of bounds: a face with fewer than three
// vertices, a vertex index outside its coordinate list, a leaf without a
// coordinate list or a grid whose height list is short is passed over (no
// hit). An accepted hit always lowers the hit parameter, also when no hit
// point is asked, so callers can rank hits either way.
#pragma once

#include <span>

#include "base/rotate_trans.h"

struct KrLeaf;

// Crossing-number test on x and y; a point on an edge counts as inside.
int krIsPointInPolygon2D(const KrVec3& point, std::span<const KrVec3> polygon);
// The same in the polygon's plane, projected along the largest component of
// its normal.
int krIsPointInPolygon(const KrVec3& point, std::span<const KrVec3> polygon, const KrVec3& normal);
// The half-line from q0 through q1 against the segment ab, on x and y.
int krIntersectLineAndSegment2D(const KrVec3& q0, const KrVec3& q1, double* hit, const KrVec3& a,
                                const KrVec3& b, KrVec3* hitPoint);
// The same projected along the largest component of the normal.
int krIntersectLineAndSegment(const KrVec3& q0, const KrVec3& q1, double* hit, const KrVec3& a,
                              const KrVec3& b, const KrVec3& normal, KrVec3* hitPoint);
// A line lying in the polygon's plane: its start when inside, else the
// nearest crossing of the border.
int krIntersectLineAndPolygonInPlane(const KrVec3& q0, const KrVec3& q1, double* hit,
                                     std::span<const KrVec3> polygon, const KrVec3& normal,
                                     KrVec3* hitPoint);

// The leaf tests take world points and rt, which places the leaf; the hit
// point comes back in the world. A chain that holds a leaf of another kind,
// or a face with a normal binding above 7, is reported through krError and
// answers 0. The face test caches each face's normal in its leaf.
int krIntersectLineAndFaceLeaf(const KrVec3& p0, const KrVec3& p1, double* hit, KrLeaf* first,
                               const KrRotateTrans& rt, KrLeaf** leafHit, KrVec3* hitPoint);
int krIntersectLineAndLineLeaf(const KrVec3& p0, const KrVec3& p1, double* hit, KrLeaf* first,
                               const KrRotateTrans& rt, KrLeaf** leafHit, long* segment,
                               KrVec3* hitPoint);
// Visits only the cells between the columns and rows of the line's two ends.
int krIntersectLineAndElevationGridLeaf(const KrVec3& p0, const KrVec3& p1, double* hit,
                                        KrLeaf* grid, const KrRotateTrans& rt, KrVec3* hitPoint);
