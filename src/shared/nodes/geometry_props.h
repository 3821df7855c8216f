// The Color, Coordinate, Normal and TextureCoordinate nodes: per-vertex data
// of geometry, passed on to the leaves of their owner objects when set.
#pragma once

#include "base/mf_values.h"
#include "nodes/attr_node.h"

// Declared only by name: the functions below use these through pointers, so their full types are
// not needed here.
struct KrObj;
struct KrWorld;
struct KrNode;

// Each of the four records pairs the shared attribute-node head with one list of per-vertex data.
// Only the element type and the field name differ between them.
struct KrMwColor {
    KrMwAttrNode head;
    KrMFColor color;
};

// The points are three-component positions, held in the same list type as Normal's vector.
struct KrMwCoordinate {
    KrMwAttrNode head;
    KrMFVec3f point;
};

// The list type is the same as Coordinate's point, so only the node type tells the two apart.
struct KrMwNormal {
    KrMwAttrNode head;
    KrMFVec3f vector;
};

// The points have two components, unlike the three-component lists of Coordinate and Normal.
struct KrMwTextureCoordinate {
    KrMwAttrNode head;
    KrMFVec2f point;
};

// There is one kind object per record type, declared extern so that every file including this
// header refers to the same object.
extern const AttrNodeKind<KrMwColor> kColorKind;
extern const AttrNodeKind<KrMwCoordinate> kCoordinateKind;
extern const AttrNodeKind<KrMwNormal> kNormalKind;
extern const AttrNodeKind<KrMwTextureCoordinate> kTextureCoordinateKind;

// --- Color: made from a colour list the caller gives (copied) -----------------------
KrMwColor* krGFnewKrMwColor(const KrMFColor* colors);
// Only Color is initialised from a caller's list. The init and new functions of the other three
// types take no data.
int krGFinitKrMwColor(KrMwColor* color, const KrMFColor* colors);
int krGFclearKrMwColor(KrMwColor* color);
int krGFdeleteKrMwColor(KrMwColor* color);
// copy and shallowCopy fill an existing dst, while newCopy builds its destination itself and
// returns it.
int krGFcopyKrMwColor(KrMwColor* dst, const KrMwColor* src);
KrMwColor* krGFnewCopyKrMwColor(const KrMwColor* color);
int krGFshallowCopyKrMwColor(KrMwColor* dst, const KrMwColor* src);
// Also re-derives the colours of an IndexedFaceSet or IndexedLineSet owner.
int krGFattachColorToShape(KrObj* obj, KrMwColor* color);
// Attach and detach take the owning object as well as the node. The world-removal functions below
// take only the node.
int krGFdetachColorFromShape(KrObj* obj, KrMwColor* color);
// Adding names the world explicitly. Removing takes only the node, so the world is not passed
// again.
int krGFaddColorToWorld(KrWorld* world, KrMwColor* color);
int krGFremoveColorFromWorld(KrMwColor* color);

// --- Coordinate -----------------------------------------------------------------------
KrMwCoordinate* krGFnewKrMwCoordinate();
int krGFinitKrMwCoordinate(KrMwCoordinate* coordinate);
int krGFclearKrMwCoordinate(KrMwCoordinate* coordinate);
int krGFdeleteKrMwCoordinate(KrMwCoordinate* coordinate);
int krGFcopyKrMwCoordinate(KrMwCoordinate* dst, const KrMwCoordinate* src);
KrMwCoordinate* krGFnewCopyKrMwCoordinate(const KrMwCoordinate* src);
int krGFshallowCopyKrMwCoordinate(KrMwCoordinate* dst, const KrMwCoordinate* src);
int krGFattachCoordinateToShape(KrObj* obj, KrMwCoordinate* coordinate);
int krGFdetachCoordinateFromShape(KrObj* obj, KrMwCoordinate* coordinate);
int krGFaddCoordinateToWorld(KrWorld* world, KrMwCoordinate* coordinate);
int krGFremoveCoordinateFromWorld(KrMwCoordinate* coordinate);

// --- Normal -----------------------------------------------------------------------------
KrMwNormal* krGFnewKrMwNormal();
int krGFinitKrMwNormal(KrMwNormal* normal);
int krGFclearKrMwNormal(KrMwNormal* normal);
int krGFdeleteKrMwNormal(KrMwNormal* normal);
int krGFcopyKrMwNormal(KrMwNormal* dst, const KrMwNormal* src);
KrMwNormal* krGFnewCopyKrMwNormal(const KrMwNormal* src);
int krGFshallowCopyKrMwNormal(KrMwNormal* dst, const KrMwNormal* src);
int krGFattachNormalToShape(KrObj* obj, KrMwNormal* normal);
int krGFdetachNormalFromShape(KrObj* obj, KrMwNormal* normal);
int krGFaddNormalToWorld(KrWorld* world, KrMwNormal* normal);
int krGFremoveNormalFromWorld(KrMwNormal* normal);

// --- TextureCoordinate ------------------------------------------------------------------
KrMwTextureCoordinate* krGFnewKrMwTextureCoordinate();
int krGFinitKrMwTextureCoordinate(KrMwTextureCoordinate* coordinate);
int krGFclearKrMwTextureCoordinate(KrMwTextureCoordinate* coordinate);
int krGFdeleteKrMwTextureCoordinate(KrMwTextureCoordinate* coordinate);
int krGFcopyKrMwTextureCoordinate(KrMwTextureCoordinate* dst, const KrMwTextureCoordinate* src);
KrMwTextureCoordinate* krGFnewCopyKrMwTextureCoordinate(const KrMwTextureCoordinate* src);
int krGFshallowCopyKrMwTextureCoordinate(KrMwTextureCoordinate* dst,
                                         const KrMwTextureCoordinate* src);
int krGFattachTextureCoordinateToShape(KrObj* obj, KrMwTextureCoordinate* coordinate);
int krGFdetachTextureCoordinateFromShape(KrObj* obj, KrMwTextureCoordinate* coordinate);
int krGFaddTextureCoordinateToWorld(KrWorld* world, KrMwTextureCoordinate* coordinate);
int krGFremoveTextureCoordinateFromWorld(KrMwTextureCoordinate* coordinate);

// --- Field access by kind ---------------------------------------------------------------
int krGFsetColorField(KrNode* node, int fieldKind, int dataType, void* value);
int krGFgetColorField(KrNode* node, int fieldKind, int* pDataType, void** ppValue);
int krGFsetCoordinateField(KrNode* node, int fieldKind, int dataType, void* value);
int krGFgetCoordinateField(KrNode* node, int fieldKind, int* pDataType, void** ppValue);
int krGFsetNormalField(KrNode* node, int fieldKind, int dataType, void* value);
int krGFgetNormalField(KrNode* node, int fieldKind, int* pDataType, void** ppValue);
int krGFsetTextureCoordinateField(KrNode* node, int fieldKind, int dataType, void* value);
int krGFgetTextureCoordinateField(KrNode* node, int fieldKind, int* pDataType, void** ppValue);
