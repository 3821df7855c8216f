// Field access of the geometry nodes and Text, by field kind.
#pragma once

// Only pointers to KrNode appear below, so a forward declaration is enough and the full node
// definition need not be included.
struct KrNode;

// Each geometry node and Text has a setter that takes the field kind, the data type of the value
// and a pointer to that value, and returns an int.
int krGFsetIndexedFaceSetField(KrNode* node, int fieldKind, int dataType, void* value);
// Each getter reports the field's data type and a pointer to its value through the two
// out-parameters, and also returns an int.
int krGFgetIndexedFaceSetField(KrNode* node, int fieldKind, int* pDataType, void** ppValue);
int krGFsetIndexedLineSetField(KrNode* node, int fieldKind, int dataType, void* value);
int krGFgetIndexedLineSetField(KrNode* node, int fieldKind, int* pDataType, void** ppValue);
int krGFsetPointSetField(KrNode* node, int fieldKind, int dataType, void* value);
int krGFgetPointSetField(KrNode* node, int fieldKind, int* pDataType, void** ppValue);
int krGFsetElevationGridField(KrNode* node, int fieldKind, int dataType, void* value);
int krGFgetElevationGridField(KrNode* node, int fieldKind, int* pDataType, void** ppValue);
int krGFsetSphereField(KrNode* node, int fieldKind, int dataType, void* value);
int krGFgetSphereField(KrNode* node, int fieldKind, int* pDataType, void** ppValue);
int krGFsetBoxField(KrNode* node, int fieldKind, int dataType, void* value);
int krGFgetBoxField(KrNode* node, int fieldKind, int* pDataType, void** ppValue);
int krGFsetConeField(KrNode* node, int fieldKind, int dataType, void* value);
int krGFgetConeField(KrNode* node, int fieldKind, int* pDataType, void** ppValue);
int krGFsetCylinderField(KrNode* node, int fieldKind, int dataType, void* value);
int krGFgetCylinderField(KrNode* node, int fieldKind, int* pDataType, void** ppValue);
int krGFsetTextField(KrNode* node, int fieldKind, int dataType, void* value);
int krGFgetTextField(KrNode* node, int fieldKind, int* pDataType, void** ppValue);
