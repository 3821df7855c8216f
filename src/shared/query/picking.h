// Picking: what a line from the viewer meets first in a world.
//
// The line, the hit parameter and its rule are those of query/intersect.h. A
// subtree costs one cube test unless its bounding cube (and a Collision
// group's box) is met nearer than the best hit so far.
#pragma once

#include "base/rotate_trans.h"

struct KrObj;
struct KrShape;
struct KrWorld;

// The nearest shape object the line meets among the world's top objects and
// their subtrees, or null. hit carries the hit parameter in and out (null:
// start from -1.0); shape receives the leaf hit (null for an object met by
// its bounding cube alone), index the segment of a line leaf or the point of
// a point set (else 0), hitPoint the world point. Any of the four may be
// null. With nothing hit, hit is given back unchanged.
KrObj* krFindKrObj(KrWorld* world, const KrVec3* p0, const KrVec3* p1, double* hit, KrShape** shape,
                   long* index, KrVec3* hitPoint);

// The geometry of one shape object, chosen by the type of its first leaf; 1 on
// a hit, else 0 with the outputs untouched. A negative hit parameter from a
// leaf test is reported as 0.0.
int krIntersectLineAndLeafObj(const KrVec3* p0, const KrVec3* p1, double* hit, KrObj* obj,
                              KrShape** shape, long* index, KrVec3* hitPoint);
