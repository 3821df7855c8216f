// The geometry leaf records, the font style of text leaves, and the VRML 2.0
// Shape node record.
//
// Every shape leaf begins with KrShape; its kind's own part follows. A leaf
// owns the lists, strings, point copy and Color node of its kind part; the
// face-set record that face and line leaves point into belongs to the object
// (its extension 12) and is only borrowed.
#pragma once

#include <cstdint>

#include "base/mf_values.h"
#include "nodes/attr_node.h"
#include "nodes/shape_material.h"
#include "nodes/texture.h"
#include "scene/lazy_part.h"
#include "scene/leaf.h"

struct KrObj;
struct KrWorld;
struct KrNode;
struct KrMwColor;
struct KrExtIndexedFaceSet;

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
    // Made only for a leaf with a texture of its own; every other leaf reads
    // one shared texture (texture.h).
    KrLazyPart<KrTexture> texture;
    // Made only for a leaf a write gave a record of its own; every other leaf
    // reads the shared record of its values (shape_material.h).
    KrLeafMaterial material;
};

struct KrConeSide {
    KrShape shape;
    double bottomRadius;
    double height;
};

// The leaf type tells the role: 3 a cone's bottom, 5 a cylinder's bottom, 6 a
// cylinder's top, 7 a plain circle. height is that of the solid it closes.
struct KrCircle {
    KrShape shape;
    double radius;
    double height;
};

struct KrCylinderSide {
    KrShape shape;
    double topRadius;
    double bottomRadius;
    double height;
};

// The face's normal, kept once worked out: a Cube's faces are made with it,
// a pick computes it for the face it tests. Most faces never hold one.
struct KrFaceNormal {
    KrSFVec3f faceNormal = {0.0, 0.0, 0.0};
    int32_t faceNormalValid = 0; // 1 once faceNormal holds the face's normal
};

// A face's slices of a VRML 2.0 face set's colour, normal and texture index
// lists with their per-vertex flags; a VRML 1.0 face keeps them empty and 0.
struct KrFaceIndices {
    KrMFInt32 texCoordIndex = {};
    KrMFInt32 colorIndex = {};
    KrMFInt32 normalIndex = {};
    int32_t colorPerVertex = 0;
    int32_t normalPerVertex = 0;
};

// A face set makes one of these per face, so the words sit together and the
// parts few faces fill are made only at their first write: a large VRML 1.0
// world has hundreds of thousands of faces.
struct KrFace {
    KrShape shape;
    int32_t materialBinding; // binding code 0 to 7 from the parser's face table
    int32_t normalBinding;
    int32_t convex; // 1 for a convex face
    int32_t spare;
    KrMFVec3f normal;
    KrMFInt32 indexedVertex;      // per vertex, an index into faceSet->vertices
    KrExtIndexedFaceSet* faceSet; // borrowed: the object's shared vertex list
    // Without a part a face reads the initial values: no normal worked out,
    // empty index lists and both flags 0.
    KrLazyPart<KrFaceNormal> computedNormal;
    KrLazyPart<KrFaceIndices> indices;
};

// Gives the face the index lists and flags of `values`, which it owns from
// now on; the lists it held are released. A face without the part is given
// one only when a value differs from the initial one.
void krSetFaceIndices(KrFace* face, const KrFaceIndices& values);

struct KrLine {
    KrShape shape;
    int32_t materialBinding;
    int32_t normalBinding;
    int32_t colorPerVertex;
    KrMFVec3f normal;
    KrMFInt32 colorIndex;
    KrMFInt32 indexedVertex;      // per vertex, an index into faceSet->vertices
    KrExtIndexedFaceSet* faceSet; // borrowed
};

struct KrPointSet {
    KrShape shape;
    int32_t colorGiven; // 1 when the point set has colours
    KrMFVec3f colorValues;
    int32_t colorNodeGiven; // set together with colorGiven
    KrMFVec3f spareValues;
    KrMFVec3f* points; // own copy of the Coordinate's points, or null
    KrMwColor* color;  // own Color node with the points' colours, or null
};

struct KrSphere {
    KrShape shape;
    double radius;
};

enum KrFontFamily : int32_t { krFontSerif = 0, krFontSans = 1, krFontTypewriter = 2 };

struct KrFontStyle {
    double size;
    int32_t family; // KrFontFamily
    int32_t style;  // VRML 1.0 bits: NONE 1, BOLD 4, ITALIC 8
    int32_t horizontal;
    int32_t leftToRight;
    int32_t topToBottom;
    char* language; // own, or null
    KrMFString justify;
    double spacing;
};

struct KrAsciiText {
    KrShape shape;
    KrFontStyle fontStyle;
    int32_t justification; // 0 LEFT, 1 CENTER, 2 RIGHT
    KrMFString string;
    double spacing;
    double maxExtent;
    KrMFFloat length; // VRML 2.0 length, or VRML 1.0 width
};

// The lists are copies of the values of the grid's Color, Normal and
// TextureCoordinate nodes.
struct KrMwElevationGrid {
    KrShape shape;
    KrMwAttrNode node; // VRML type 40: world and DEF name
    KrMFColor color;
    KrMFVec3f normal;
    KrMFVec2f texCoord;
    int32_t colorPerVertex;
    int32_t normalPerVertex;
    KrMFFloat height; // xDimension * zDimension heights, row by row
    int32_t xDimension;
    double xSpacing;
    int32_t zDimension;
    double zSpacing;
    double creaseAngle;
    int32_t ccw;
    int32_t solid;
    int32_t spare;
};

struct KrMwExtrusion {
    KrShape shape;
    KrMwAttrNode node; // VRML type 41
    int32_t beginCap;
    int32_t endCap;
    KrMFVec2f crossSection;
    KrMFRotation orientation;
    KrMFVec2f scale;
    KrMFVec3f spine;
    double creaseAngle;
    int32_t ccw;
    int32_t solid;
    int32_t convex;
};

// The VRML 2.0 Shape node: its geometry and appearance sit in the slots of
// the objects in its owner list.
struct KrMwShape {
    KrMwAttrNode head;
};

// --- The shape part ---------------------------------------------------------------
int krGFinitKrShape(KrShape* shape, int leafType);
int krGFclearKrShape(KrShape* shape);
int krGFcopyKrShape(KrShape* dst, const KrShape* src);
int krGFshallowCopyKrShape(KrShape* dst, const KrShape* src);

// --- Geometry leaf families ----------------------------------------------------------
// new: a leaf set up by init, or null. delete: clear and free (0 for null);
// it does not unlink the leaf from a chain. copy: into a freshly initialised
// leaf; the copy has no owner and no next leaf. shallowCopy shares lists.
KrConeSide* krGFnewKrConeSide();
int krGFinitKrConeSide(KrConeSide* leaf);
int krGFdeleteKrConeSide(KrConeSide* leaf);
int krGFclearKrConeSide(KrConeSide* leaf);
KrConeSide* krGFnewCopyKrConeSide(const KrConeSide* src);
int krGFcopyKrConeSide(KrConeSide* dst, const KrConeSide* src);
int krGFshallowCopyKrConeSide(KrConeSide* dst, const KrConeSide* src);

KrCylinderSide* krGFnewKrCylinderSide();
int krGFinitKrCylinderSide(KrCylinderSide* leaf);
int krGFdeleteKrCylinderSide(KrCylinderSide* leaf);
int krGFclearKrCylinderSide(KrCylinderSide* leaf);
KrCylinderSide* krGFnewCopyKrCylinderSide(const KrCylinderSide* src);
int krGFcopyKrCylinderSide(KrCylinderSide* dst, const KrCylinderSide* src);
int krGFshallowCopyKrCylinderSide(KrCylinderSide* dst, const KrCylinderSide* src);

KrCircle* krGFnewKrCircle();
int krGFinitKrCircle(KrCircle* leaf);
int krGFdeleteKrCircle(KrCircle* leaf);
int krGFclearKrCircle(KrCircle* leaf);
KrCircle* krGFnewCopyKrCircle(const KrCircle* src);
int krGFcopyKrCircle(KrCircle* dst, const KrCircle* src);
int krGFshallowCopyKrCircle(KrCircle* dst, const KrCircle* src);

KrFace* krGFnewKrFace();
int krGFinitKrFace(KrFace* leaf);
int krGFdeleteKrFace(KrFace* leaf);
int krGFclearKrFace(KrFace* leaf);
KrFace* krGFnewCopyKrFace(const KrFace* src);
int krGFcopyKrFace(KrFace* dst, const KrFace* src);
int krGFshallowCopyKrFace(KrFace* dst, const KrFace* src);

KrLine* krGFnewKrLine();
int krGFinitKrLine(KrLine* leaf);
int krGFdeleteKrLine(KrLine* leaf);
int krGFclearKrLine(KrLine* leaf);
KrLine* krGFnewCopyKrLine(const KrLine* src);
int krGFcopyKrLine(KrLine* dst, const KrLine* src);
int krGFshallowCopyKrLine(KrLine* dst, const KrLine* src);

KrPointSet* krGFnewKrPointSet();
int krGFinitKrPointSet(KrPointSet* leaf);
int krGFdeleteKrPointSet(KrPointSet* leaf);
int krGFclearKrPointSet(KrPointSet* leaf);
KrPointSet* krGFnewCopyKrPointSet(const KrPointSet* src);
int krGFcopyKrPointSet(KrPointSet* dst, const KrPointSet* src);
int krGFshallowCopyKrPointSet(KrPointSet* dst, const KrPointSet* src);

KrSphere* krGFnewKrSphere();
int krGFinitKrSphere(KrSphere* leaf);
int krGFdeleteKrSphere(KrSphere* leaf);
int krGFclearKrSphere(KrSphere* leaf);
KrSphere* krGFnewCopyKrSphere(const KrSphere* src);
int krGFcopyKrSphere(KrSphere* dst, const KrSphere* src);
int krGFshallowCopyKrSphere(KrSphere* dst, const KrSphere* src);

KrMwElevationGrid* krGFnewKrMwElevationGrid();
int krGFinitKrMwElevationGrid(KrMwElevationGrid* leaf);
int krGFdeleteKrMwElevationGrid(KrMwElevationGrid* leaf);
int krGFclearKrMwElevationGrid(KrMwElevationGrid* leaf);
KrMwElevationGrid* krGFnewCopyKrMwElevationGrid(const KrMwElevationGrid* src);
int krGFcopyKrMwElevationGrid(KrMwElevationGrid* dst, const KrMwElevationGrid* src);
int krGFshallowCopyKrMwElevationGrid(KrMwElevationGrid* dst, const KrMwElevationGrid* src);

KrMwExtrusion* krGFnewKrMwExtrusion();
int krGFinitKrMwExtrusion(KrMwExtrusion* leaf);
int krGFdeleteKrMwExtrusion(KrMwExtrusion* leaf);
int krGFclearKrMwExtrusion(KrMwExtrusion* leaf);
KrMwExtrusion* krGFnewCopyKrMwExtrusion(const KrMwExtrusion* src);
int krGFcopyKrMwExtrusion(KrMwExtrusion* dst, const KrMwExtrusion* src);
int krGFshallowCopyKrMwExtrusion(KrMwExtrusion* dst, const KrMwExtrusion* src);

// --- Font style ---------------------------------------------------------------------
KrFontStyle* krGFnewKrFontStyle();
int krGFinitKrFontStyle(KrFontStyle* style);
int krGFdeleteKrFontStyle(KrFontStyle* style);
int krGFclearKrFontStyle(KrFontStyle* style);
KrFontStyle* krGFnewCopyKrFontStyle(const KrFontStyle* src);
int krGFcopyKrFontStyle(KrFontStyle* dst, const KrFontStyle* src);
int krGFshallowCopyKrFontStyle(KrFontStyle* dst, const KrFontStyle* src);
// The defaults, with size 10.0 for a VRML 1.0 file (version 2) and 1.0 else.
int krInitFontStyle(KrFontStyle* style, int version);
// Releases the language and the justify list; the record stays.
KrFontStyle* krDeleteFontStyle(KrFontStyle* style);

// --- Copy and delete by leaf type ---------------------------------------------------
KrLeaf* krGFnewCopyKrLeafDescendant(KrLeaf* leaf);
int krGFdeleteKrLeafDescendant(KrLeaf* leaf);

// --- Shape node -----------------------------------------------------------------------
KrMwShape* krGFnewKrMwShape();
int krGFinitKrMwShape(KrMwShape* shape);
int krGFdeleteKrMwShape(KrMwShape* shape);
int krGFclearKrMwShape(KrMwShape* shape);
KrMwShape* krGFnewCopyKrMwShape(const KrMwShape* src);
int krGFcopyKrMwShape(KrMwShape* dst, const KrMwShape* src);
int krGFshallowCopyKrMwShape(KrMwShape* dst, const KrMwShape* src);
int krGFattachShapeToOwner(KrObj* obj, KrMwShape* shape);
int krGFdetachShapeFromOwner(KrObj* obj, KrMwShape* shape);
int krGFaddShapeToWorld(KrWorld* world, KrMwShape* shape);
int krGFremoveShapeFromWorld(KrMwShape* shape);
// A Shape node has no field that can be set by kind: 0, nothing changes.
int krGFsetShapeField(KrMwShape* shape, int fieldKind, int dataType, void* value);
