// Readers of FontStyle (both versions) and ShapeHints (VRML 1.0), the two
// property nodes that only put their values in force: a text leaf takes the
// font style, a face set's table the shape hints.
#pragma once

#include <cstdint>

#include "base/mf_values.h"
#include "declarations.h"
#include "dispatch.h"

struct KrFontStyle;
struct VpNodeList;

// The defaults follow the version of the file being read.
struct VpFontStyle {
    int32_t family; // 0 SERIF, 1 SANS, 2 TYPEWRITER
    int32_t horizontal;
    KrMFString justify;
    char* language;
    int32_t leftToRight;
    double size;
    double spacing;
    int32_t style; // bits: NONE (PLAIN) 1, BOLD 4, ITALIC 8
    int32_t topToBottom;
    VpMFIS isList;
};

struct VpShapeHints {
    int32_t vertexOrdering; // 0 UNKNOWN_ORDERING, 1 CLOCKWISE, 2 COUNTERCLOCKWISE
    int32_t shapeType;      // 0 UNKNOWN_SHAPE_TYPE, 1 SOLID
    int32_t faceType;       // 0 UNKNOWN_FACE_TYPE, 1 CONVEX
    double creaseAngle;
};

void* krPFnewFontStyle();
void krPFdelFontStyle(void* data);
int krPFsetFontStyle(VpNodeList* record, VpFieldList* field, void* value);
// A VRML 1.0 file knows only size, family and style.
int krPFsrhFontStyle(VpFieldList* field);
int krPFtrvFontStyle(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoFontStyle();

void* krPFnewShapeHints();
void krPFdelShapeHints(void* data);
int krPFsetShapeHints(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhShapeHints(VpFieldList* field);
int krPFtrvShapeHints(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoShapeHints();

// Fills a text leaf's font style from the FontStyle in force (the leaf keeps
// its own defaults without one): size, family and style in both versions,
// the rest in VRML 2.0 (version code 1). 0, -1 for another version code, or
// -5 when a copy cannot be made.
int krPFsetKrFontStyle(KrFontStyle* style, int version);
