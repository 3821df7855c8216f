// Object transforms: local and world transforms of scene objects.
#pragma once

struct KrObj;

// Marks the world transform of every descendant (not the object's own) as
// out of date; 0, or -3 for a child list with a hole.
int invalidateChildWRT(KrObj* obj);

// Replaces the 3x3 part of the object's transform in the given frame (0 its
// own, 1 the world, 2 its parent's), or multiplies it in when multiply is set.
int krObjectRotate(KrObj* obj, const double matrix[3][3], int frame, int multiply);
