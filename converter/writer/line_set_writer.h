// A VRML 1.0 IndexedLineSet as a VRML 2.0 Shape holding an IndexedLineSet:
// the line leaves the parser split it into are joined back into one
// Coordinate, one coordIndex with -1 after every polyline and, unless one
// material serves the whole set, one Color node of the lines' diffuse
// colours with its colorIndex. Returns 0, or the first failure of the
// Transform wrapper or of the colour step.
#pragma once

struct KrObj;

int krPF1to2dumpIndexedLineSet(KrObj* object);
