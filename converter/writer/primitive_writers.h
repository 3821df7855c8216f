// The VRML 1.0 primitive shapes written as VRML 2.0 Shapes: Cube as a Box,
// Cone, Cylinder, Sphere, and AsciiText as a Text. Each reads the values the
// parser left in the object's leaves, writes only the fields that differ
// from their defaults, and returns 0 or the first failure of the Transform
// wrapper or the appearance. A shape flat in one size is written that thin
// (a flat Cone as the disc it is); one that draws nothing, or with a size
// that is no number, is left out with a warning.
#pragma once

struct KrObj;

int krPF1to2dumpAsciiText(KrObj* object);
int krPF1to2dumpCube(KrObj* object);
int krPF1to2dumpCone(KrObj* object);
int krPF1to2dumpCylinder(KrObj* object);
int krPF1to2dumpSphere(KrObj* object);
