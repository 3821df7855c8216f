// The VRML 1.0 AmbientSound extension node becomes a Sound whose source is an
// AudioClip playing the same file; the sound reaches as far as half the
// diagonal of the cube the node gave.
#pragma once

struct KrObj;

// 0, or the first failure of the Transform wrapper or the extension blocks.
int krPF1to2dumpAmbientSound(KrObj* object);
