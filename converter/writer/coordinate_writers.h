// The coord and normal fields of a VRML 2.0 face or line set, made from what
// the VRML 1.0 Coordinate3 and Normal nodes left in the shape's face-set
// record and leaves. Each writes nothing when what it would write is at its
// default.
#pragma once

#include "base/mf_values.h"

struct KrLeaf;

// "coord Coordinate { point ... }" unless the list is exactly the one point
// (0, 0, 0); returns 0.
int krPF1to2dumpCoordinate(const KrMFVec3f* points);

// 1 when some face leaf of the chain from firstFace has a normal list other
// than exactly [(0, 0, 1)], else 0 (also for no leaf).
int krPF1to2dumpIsNormalIndexedFaceSet(const KrLeaf* firstFace);
// "normal Normal { vector ... }" with the normals of every face leaf, each
// leaf's whole list in chain order, unless the test above gives 0; 0, or -5
// when the joined list cannot be made.
int krPF1to2dumpNormalIndexedFaceSet(const KrLeaf* firstFace);
