// The VRML 1.0 element stack: one level per open group, each level the local
// and world transforms and the current property record of every slot.
#pragma once

// Pushes a level; with inherit 1 a fresh level whose transforms are identity.
int krPFaddStackVpElement(int inherit);
int krPFpopStackVpElement();
