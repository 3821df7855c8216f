// The shared-vertex table of one VRML 1.0 face-set or line-set traversal, and
// the face-set extension (object extension 12) it ends in.
//
// A VRML 1.0 IndexedFaceSet or IndexedLineSet indexes a Coordinate3 that many
// shapes may share. Its leaves refer instead to a compact vertex list of their
// own: every point the set uses, once, in the order the leaves first use it.
// How a reader uses this module:
//
//   krPFinitHashTableForSubCoord3();            // start of the traversal
//   for each vertex of each leaf:
//       leafIndex = krPFcheckInCoordIndex(coordIndexFromFile);   // 0, 1, 2, ...
//   KrExtIndexedFaceSet* ext = krPFcreateSharedVertexInfo(&coordinate3Points);
//   ... register ext as extension 12 of the object ...
//   krPFdestroyHashTableForSubCoord3();
//
// One table exists per process and serves one traversal at a time; a new init
// replaces whatever the previous traversal left. Every check-in costs one array
// (or, for an index far beyond the set's size, hash) lookup, so a set of n
// vertices costs O(n) however large it is.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/mf_values.h"

struct KrExtIndexedFaceSet;

// Starts an empty table: the next check-in gets shared index 0.
void krPFinitHashTableForSubCoord3();
// Forgets the table; check-ins after it fail until the next init.
void krPFdestroyHashTableForSubCoord3();
// Optional: room for this many distinct indices, so a large set never grows
// its tables piecemeal.
void krPFreserveSharedVertices(std::size_t expected);

// The shared index of an input index (as the file gives it): the one it got
// at its first check-in, else the next free one. -1 without a table.
int32_t krPFcheckInCoordIndex(int32_t index);
// Number of distinct indices checked in since the init.
int32_t krPFgetNumSharedVertices();

// A new extension whose vertices are points[o] for every checked-in input
// index o, in check-in order (an index outside the list gives the origin);
// creaseAngle 0.5, the flags 0. Null when nothing was checked in. The caller
// owns it until it is registered with an object.
KrExtIndexedFaceSet* krPFcreateSharedVertexInfo(const KrMFVec3f* points);
// A new extension holding a copy of all the points (VRML 2.0 sets keep the
// file's indices); creaseAngle 0.0, the flags 0; null when memory runs out.
KrExtIndexedFaceSet* krPFcreateSharedVertexInfoMW(const KrMFVec3f* points);
// Frees an extension that was never registered.
void krPFdeleteSharedVertexInfo(KrExtIndexedFaceSet* extension);
