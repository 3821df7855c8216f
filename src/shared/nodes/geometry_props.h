// The Color, Coordinate, Normal and TextureCoordinate nodes.
#pragma once

struct KrObj;
struct KrMwColor;
struct KrMwCoordinate;
struct KrMwNormal;
struct KrMwTextureCoordinate;

int krGFdeleteKrMwColor(KrMwColor* color);
KrMwColor* krGFnewCopyKrMwColor(const KrMwColor* color);
int krGFdetachColorFromShape(KrObj* obj, KrMwColor* color);
int krGFdeleteKrMwCoordinate(KrMwCoordinate* coordinate);
int krGFdetachCoordinateFromShape(KrObj* obj, KrMwCoordinate* coordinate);
int krGFdeleteKrMwNormal(KrMwNormal* normal);
int krGFdetachNormalFromShape(KrObj* obj, KrMwNormal* normal);
int krGFdeleteKrMwTextureCoordinate(KrMwTextureCoordinate* coordinate);
int krGFdetachTextureCoordinateFromShape(KrObj* obj, KrMwTextureCoordinate* coordinate);

struct KrNode;

int krGFsetColorField(KrNode* node, int fieldKind, int dataType, void* value);
int krGFgetColorField(KrNode* node, int fieldKind, int* pDataType, void** ppValue);
int krGFsetCoordinateField(KrNode* node, int fieldKind, int dataType, void* value);
int krGFgetCoordinateField(KrNode* node, int fieldKind, int* pDataType, void** ppValue);
int krGFsetNormalField(KrNode* node, int fieldKind, int dataType, void* value);
int krGFgetNormalField(KrNode* node, int fieldKind, int* pDataType, void** ppValue);
int krGFsetTextureCoordinateField(KrNode* node, int fieldKind, int dataType, void* value);
int krGFgetTextureCoordinateField(KrNode* node, int fieldKind, int* pDataType, void** ppValue);
