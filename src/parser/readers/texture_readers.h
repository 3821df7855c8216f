// Readers of the texture nodes, and the filling of a shape leaf's texture
// from the textures in force.
#pragma once

#include <cstdint>

#include "base/mf_values.h"
#include "base/sf_values.h"
#include "declarations.h"
#include "dispatch.h"

struct KrObj;
struct KrTexture;
struct VpNodeList;

// The image is the record's own; a file is named by the first filename.
struct VpTexture2 {
    KrMFString filename;
    KrSFImage image;
    int32_t wrapS; // 0 REPEAT, 1 CLAMP
    int32_t wrapT;
};

struct VpTransparentTexture2 {
    char* filename;
    char* maskFilename;
    KrSFImage image;
    KrSFImage maskImage;
    int32_t wrapS;
    int32_t wrapT;
};

// Texture2Transform (VRML 1.0) and TextureTransform (VRML 2.0); scaleFactor
// is the VRML 1.0 name of the scale.
struct VpTexture2Transform {
    KrSFVec2f center;
    double rotation;
    KrSFVec2f scale;
    KrSFVec2f translation;
    KrSFVec2f scaleFactor;
    VpMFIS isList;
};

struct VpImageTexture {
    KrMFString url;
    int32_t repeatS;
    int32_t repeatT;
    VpMFIS isList;
};

// Read so that a file holding one converts; never put in force.
struct VpPixelTexture {
    KrSFImage image;
    int32_t repeatS;
    int32_t repeatT;
    VpMFIS isList;
};

void* krPFnewTexture2();
void krPFdelTexture2(void* data);
int krPFsetTexture2(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhTexture2(VpFieldList* field);
int krPFtrvTexture2(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoTexture2();

void* krPFnewTransparentTexture2();
void krPFdelTransparentTexture2(void* data);
int krPFsetTransparentTexture2(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhTransparentTexture2(VpFieldList* field);
int krPFtrvTransparentTexture2(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoTransparentTexture2();

void* krPFnewTexture2Transform();
void krPFdelTexture2Transform(void* data);
int krPFsetTexture2Transform(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhTexture2Transform(VpFieldList* field);
int krPFtrvTexture2Transform(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoTexture2Transform();

void* krPFnewImageTexture();
void krPFdelImageTexture(void* data);
int krPFsetImageTexture(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhImageTexture(VpFieldList* field);
int krPFtrvImageTexture(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoImageTexture();

void* krPFnewPixelTexture();
void krPFdelPixelTexture(void* data);
int krPFsetPixelTexture(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhPixelTexture(VpFieldList* field);
// Reports the node as unsupported (message 204) and skips it; 0.
int krPFtrvPixelTexture(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoPixelTexture();

// The texture's 2D transform from the Texture2Transform or TextureTransform
// in force; a VRML 1.0 one also leaves its values for the writer. Without
// one the transform stays as it is.
void krPFsetuvRTInKrTexture(KrTexture* texture);
// VRML 1.0 shape leaf: transform, coordinates, then the Texture2 (or the
// TransparentTexture2) in force; 0, -1 (no image entry, or both texture
// kinds in force) or -5.
int krPFsetKrTexture(KrTexture* texture);
// VRML 2.0 shape leaf: transform, coordinates and the ImageTexture in force;
// 0, -1 or -5.
int krPFsetKrImageTexture(KrTexture* texture);
// As krPFsetKrImageTexture (vrml2) or krPFsetKrTexture for the leaf of a face
// or line set, whose texture coordinates the caller sets from its set's
// table: the coordinates in force are left alone, not copied into the leaf.
int setSetLeafTexture(bool vrml2, KrTexture* texture);
// The image and mask files of the TransparentTexture2 in force; always 0.
int krPFsetKrTransparentTexture(KrTexture* texture);
// 1 when a TransparentTexture2 is in force.
int krPFchkKrTransparentTexture();
int krPFsetKrPixelTexture();

// Attach the VRML 2.0 node in force to the shape object; 0 when none is.
int krPFattachImageTextureToShape(KrObj* shape);
int krPFattachTextureTransformToShape(KrObj* shape);
