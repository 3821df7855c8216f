// The Appearance and Material nodes.
#pragma once

struct KrObj;
struct KrMwAppearance;
struct KrMwMaterial;

int krGFdeleteKrMwAppearance(KrMwAppearance* appearance);
int krGFdetachAppearanceFromShape(KrObj* obj, KrMwAppearance* appearance);
int krGFdeleteKrMwMaterial(KrMwMaterial* material);
int krGFdetachMaterialFromShape(KrObj* obj, KrMwMaterial* material);

struct KrNode;

int krGFsetMaterialField(KrNode* node, int fieldKind, int dataType, void* value);
int krGFgetMaterialField(KrNode* node, int fieldKind, int* pDataType, void** ppValue);
