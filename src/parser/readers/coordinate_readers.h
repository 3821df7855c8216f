// Readers of the coordinate, normal, colour and texture-coordinate nodes,
// and the texture-coordinate helpers of the shape readers.
//
// VRML 1.0: the record only becomes the current entry of its element slot,
// where the face, line and point readers find it. VRML 2.0: the record also
// becomes a world node that the geometry's trvRest attaches to its shape.
#pragma once

#include "base/mf_values.h"
#include "declarations.h"
#include "dispatch.h"

struct KrObj;
struct KrTexture;
struct VpFieldList;
struct VpNodeList;

// Each record holds one list and the IS links of a PROTO body.
struct VpCoordinate3 {
    KrMFVec3f point;
    VpMFIS isList;
};

struct VpNormal {
    KrMFVec3f vector;
    VpMFIS isList;
};

struct VpColor {
    KrMFColor color;
    VpMFIS isList;
};

struct VpTextureCoordinate2 {
    KrMFVec2f point;
    VpMFIS isList;
};

// --- Family slots (Coordinate3 / Coordinate) ----------------------------------
void* krPFnewCoordinate3();
void krPFdelCoordinate3(void* data);
int krPFsetCoordinate3(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhCoordinate3(VpFieldList* field);
int krPFtrvCoordinate3(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoCoordinate3();

// --- Normal -----------------------------------------------------------------------
void* krPFnewNormal();
void krPFdelNormal(void* data);
int krPFsetNormal(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhNormal(VpFieldList* field);
int krPFtrvNormal(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoNormal();

// --- Color ------------------------------------------------------------------------
void* krPFnewColor();
void krPFdelColor(void* data);
int krPFsetColor(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhColor(VpFieldList* field);
int krPFtrvColor(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoColor();

// --- TextureCoordinate2 / TextureCoordinate ----------------------------------------
void* krPFnewTextureCoordinate2();
void krPFdelTextureCoordinate2(void* data);
int krPFsetTextureCoordinate2(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhTextureCoordinate2(VpFieldList* field);
int krPFtrvTextureCoordinate2(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoTextureCoordinate2();

// Attach the VRML 2.0 node in force on the slot to the shape object; 0 when
// none is in force, else the scene model's result (a node that could not be
// attached is deleted).
int krPFattachCoordinateToShape(KrObj* shape);
int krPFattachNormalToShape(KrObj* shape);
int krPFattachColorToShape(KrObj* shape);
int krPFattachTextureCoordinateToShape(KrObj* shape);

// The texture's coordinates become a copy of the TextureCoordinate2 in force,
// or the one point (0, 0) without one; 0 or -5.
int krPFsetUVInKrTexture(KrTexture* texture);
// Widens a texture's single default point (0, 0) to the four corners of the
// texture; any other list stays; 0, or -5.
int krPFset4PointUVInKrTexture(KrTexture* texture);
