// Object transforms: local and world transforms of scene objects.
#pragma once

struct KrObj;

// Marks the world transform of every descendant (not the object's own) as
// out of date; 0, or -3 for a child list with a hole.
int invalidateChildWRT(KrObj* obj);
