// The writer of SpinGroup, a VRML 1.0 extension group that spins its
// children: VRML 2.0 has no such node, so each becomes an
// OrientationInterpolator, the Transform it turns and a looping TimeSensor,
// tied by ROUTE lines written together at the end of the file.
#pragma once

#include "base/mf_values.h"

struct KrObj;

// Node names "__%s_%03d%03d__": a kind (TF, OI, TS), the spin group's number
// and a running number within it; "_1", "_2", ... behind it where the file
// itself holds that DEF name.
int krPF1to2dumpSpinGroup(KrObj* object);
// Whether the spin group is written spinning, as the three nodes above;
// one that does not spin is a plain Transform.
bool writesSpinningGroup(KrObj* object);
void krPF1to2dumpInitSpinGroup();
// Writes the collected ROUTE lines, after an empty line when there are any.
void krPF1to2dumpRouteSpinGroup();
void krPF1to2dumpFinishSpinGroup();
// 1 while the single primitive's translation stands on the spin group's
// Transform, so the primitive's own wrapper leaves it out.
int krPF1to2dumpGetBoolTransSGList();
void krPF1to2dumpSetBoolTransSGList(int flag);
int krPF1to2dumpTransformSpinGroupS(const KrObj* object, int* state);
int krPF1to2dumpTransformSpinGroupE(int* state);
// The 33 keys k/32 and the 33 rotations about the spin axis by k·π/8.
int setKeysForOrientationInterpolator(KrMFFloat* keys);
int setValuesForOrientationInterpolator(const KrSFRotation* spin, KrMFRotation* values);
