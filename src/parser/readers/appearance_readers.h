// Readers of the VRML 2.0 Appearance and Kavo_Appearance nodes, and the two
// steps every VRML 2.0 shape takes from them.
#pragma once

#include "declarations.h"
#include "value_readers.h"

struct KrObj;
struct VpNodeList;

// The node records held in the three fields; their world nodes are built
// before the Appearance's own.
struct VpAppearance {
    VpSFNode material;
    VpSFNode texture;
    VpSFNode textureTransform;
    VpMFIS isList;
};

// Attaches the Appearance in force and its parts to a shape object; 0 or
// the first failure.
int krPFattachAppearanceToShape(KrObj* object);
// Applies the Kavo_Appearance in force to the object the record made and
// takes it out of force; always 0.
int krPFsetKrKavoAppearance(VpNodeList* record);
