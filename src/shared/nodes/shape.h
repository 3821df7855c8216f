// The Shape node and the geometry leaf records.
#pragma once

#include <cstdint>

#include "nodes/shape_material.h"
#include "nodes/texture.h"
#include "scene/leaf.h"

struct KrObj;
struct KrMwShape;

// Bits of KrShape::flags, set from a VRML 1.0 Attributes node.
enum KrShapeFlag : uint8_t {
    KR_SHAPE_BACKFACE = 0x80,
    KR_SHAPE_GOURAUD = 0x40,
    KR_SHAPE_DBLSIDE = 0x20,
};

// The part that begins every shape leaf (leaf types 1 to 13); the geometry
// kind's own part follows it.
struct KrShape {
    KrLeaf head;
    uint8_t flags;
    KrTexture texture;
    KrMaterial material;
};

int krGFdeleteKrMwShape(KrMwShape* shape);
int krGFdetachShapeFromOwner(KrObj* obj, KrMwShape* shape);

KrLeaf* krGFnewCopyKrLeafDescendant(KrLeaf* leaf);
int krGFdeleteKrLeafDescendant(KrLeaf* leaf);
