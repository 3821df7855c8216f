// ImageTexture, TextureTransform and MovieTexture nodes and texture movies.
#pragma once

struct KrObj;
struct KrMwImageTexture;
struct KrMwTextureTransform;
struct KrMwMovieTexture;

int krGFdeleteKrMwImageTexture(KrMwImageTexture* texture);
int krGFdetachImageTextureFromShape(KrObj* obj, KrMwImageTexture* texture);
int krGFdeleteKrMwTextureTransform(KrMwTextureTransform* transform);
int krGFdetachTextureTransformFromShape(KrObj* obj, KrMwTextureTransform* transform);
int krGFdetachMovieTextureFromShape(KrObj* obj, KrMwMovieTexture* movie);

int krPauseTextureMovie(KrObj* obj);
int krSetupTextureMovie(KrObj* obj);

struct KrNode;

int krGFsetImageTextureField(KrNode* node, int fieldKind, int dataType, void* value);
int krGFgetImageTextureField(KrNode* node, int fieldKind, int* pDataType, void** ppValue);
int krGFsetTextureTransformField(KrNode* node, int fieldKind, int dataType, void* value);
int krGFgetTextureTransformField(KrNode* node, int fieldKind, int* pDataType, void** ppValue);

int krSFsetMovieTextureField(KrNode* node, int fieldKind, int dataType, void* value);
int krSFgetMovieTextureField(KrNode* node, int fieldKind, int* pDataType, void** ppValue);
