// Leaves: the contents of a scene object that are not child objects (a piece
// of geometry, a light, a camera, a sensor or a sound), kept as one chain per
// object. The records that follow the head belong to each kind's own module;
// the geometry records live in nodes/shape.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct KrObj;
struct KrTexture;

// The head of every leaf record.
struct KrLeaf {
    int32_t leafType;
    KrObj* owner; // the object whose chain holds the leaf
    KrLeaf* next; // next leaf of the same chain
    void* rendering;
};

// Leaf type codes. The code also fixes the record that follows the head.
enum KrLeafType : int32_t {
    krAsciiTextLeaf = 1,
    krConeSideLeaf = 2,
    krConeBottomLeaf = 3,
    krCylinderSideLeaf = 4,
    krCylinderBottomLeaf = 5,
    krCylinderTopLeaf = 6,
    krCircleLeaf = 7,
    krFaceLeaf = 8,
    krLineLeaf = 9,
    krPointSetLeaf = 10,
    krSphereLeaf = 11,
    krElevationGridLeaf = 12,
    krExtrusionLeaf = 13,
    krPointLightLeaf = 16,
    krSpotLightLeaf = 17,
    krDirectionalLightLeaf = 18,
    krFogLeaf = 19,
    krOrthographicCameraLeaf = 22,
    krPerspectiveCameraLeaf = 23,
    krViewPointLeaf = 24, // never made as a leaf
    krProximitySensorLeaf = 27,
    krTouchSensorLeaf = 28,
    krFirstOtherSensorLeaf = 29, // 29 to 32: geometric sensors not supported
    krLastOtherSensorLeaf = 32,
    krSoundLeaf = 35,   // VRML 1.0 sound
    krMwSoundLeaf = 36, // VRML 2.0 Sound node
};

// Byte size of the record of a leaf type made through krNewShape or by its
// kind's module; 0 with a warning for a type that has none.
std::size_t krLeafSizeof(int type);

// A zeroed shape leaf of the type with its texture and material set up; ends
// the process when no record can be had.
KrLeaf* krNewShape(int type);

// Geometry builders; each gives the new leaf (the first of its chain) or null.
KrLeaf* krNewAsciiTextLeaf(int version);
KrLeaf* krNewCircleLeaf();
KrLeaf* krNewConeSideLeaf();
KrLeaf* krNewCylinderSideLeaf();
KrLeaf* krNewSphereLeaf();
KrLeaf* krNewLineLeaf();
KrLeaf* krNewPointSetLeaf();
KrLeaf* krNewFaceLeaf();
KrLeaf* krNewCubeLeaf();
// parts: bit 2 the side, bit 8 the bottom; 1 (or any value with bit 1) both.
KrLeaf* krNewConeLeaf(int parts, double bottomRadius, double height);
// parts: bit 2 the side, bit 4 the top, bit 8 the bottom; bit 1 all three.
// The side holds a, b and c; the top radius a, the bottom radius b; both
// circles height c.
KrLeaf* krNewCylinderLeaf(int parts, double a, double b, double c);

// Appends the chain behind the object's last leaf; only slot 0 exists.
void krAddLeaf(KrObj* obj, int slot, KrLeaf* chain);
// Deletes one leaf and gives the leaf that followed it, so callers can loop.
KrLeaf* krDeleteLeaf(KrLeaf* leaf);
void krDeleteAllLeaf(KrLeaf* first);

int krIsShapeLeaf(const KrLeaf* leaf);
int krIsLightLeaf(const KrLeaf* leaf);
int krIsCameraLeaf(const KrLeaf* leaf);
int krIsShapeObj(const KrObj* obj);
int krIsLightObj(const KrObj* obj);
int krIsCameraObj(const KrObj* obj);

// The first leaf of the type in the object's chain, else in its descendants
// depth first; null when none.
KrLeaf* krGetFirstSpecifiedLeaf(KrObj* obj, int type);
// The leaf at position index of the object's chain, else of the first
// descendant (depth first) whose chain is long enough; null when none.
KrLeaf* krGetIndexedLeaf(KrObj* obj, int index);

// The head alone: copies take the type over and never the place in a chain.
int krGFinitKrLeaf(KrLeaf* leaf, int type);
int krGFclearKrLeaf(KrLeaf* leaf);
int krGFcopyKrLeaf(KrLeaf* dst, const KrLeaf* src);
int krGFshallowCopyKrLeaf(KrLeaf* dst, const KrLeaf* src);

// The texture of a new shape leaf, and its release when the leaf goes.
void krInitTexture(KrTexture* texture);
void krDeleteTexture(KrTexture* texture);

// Appends the debug-dump block of every leaf of the chain, first to last.
void appendLeafDump(std::string& text, const KrLeaf* first);
