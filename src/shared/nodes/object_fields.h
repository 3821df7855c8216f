// Field access of the grouping, bindable and light nodes, by field kind.
#pragma once

// Only declared here, so callers handle nodes through pointers and never need the node's layout.
struct KrNode;

// Each node kind has a setter and getter pair: the setter takes the field kind, a data type and a
// pointer to the value, and the getter hands back the type and value pointer through its two
// out-parameters.
int krGFsetTransformField(KrNode* node, int fieldKind, int dataType, void* value);
int krGFgetTransformField(KrNode* node, int fieldKind, int* pDataType, void** ppValue);
int krGFsetViewpointField(KrNode* node, int fieldKind, int dataType, void* value);
int krGFgetViewpointField(KrNode* node, int fieldKind, int* pDataType, void** ppValue);
int krGFsetDirectionalLightField(KrNode* node, int fieldKind, int dataType, void* value);
int krGFgetDirectionalLightField(KrNode* node, int fieldKind, int* pDataType, void** ppValue);
int krGFsetPointLightField(KrNode* node, int fieldKind, int dataType, void* value);
int krGFgetPointLightField(KrNode* node, int fieldKind, int* pDataType, void** ppValue);
int krGFsetSpotLightField(KrNode* node, int fieldKind, int dataType, void* value);
int krGFgetSpotLightField(KrNode* node, int fieldKind, int* pDataType, void** ppValue);
int krGFsetFogField(KrNode* node, int fieldKind, int dataType, void* value);
int krGFgetFogField(KrNode* node, int fieldKind, int* pDataType, void** ppValue);
int krGFsetBackgroundField(KrNode* node, int fieldKind, int dataType, void* value);
int krGFgetBackgroundField(KrNode* node, int fieldKind, int* pDataType, void** ppValue);
int krGFsetNavigationInfoField(KrNode* node, int fieldKind, int dataType, void* value);
int krGFgetNavigationInfoField(KrNode* node, int fieldKind, int* pDataType, void** ppValue);
// Every pair has the same int result and parameter shapes, so callers can pick a pair by node kind
// and use one calling code for all of them.
int krGFsetGroupField(KrNode* node, int fieldKind, int dataType, void* value);
int krGFgetGroupField(KrNode* node, int fieldKind, int* pDataType, void** ppValue);
int krGFsetLODField(KrNode* node, int fieldKind, int dataType, void* value);
int krGFgetLODField(KrNode* node, int fieldKind, int* pDataType, void** ppValue);
int krGFsetSwitchField(KrNode* node, int fieldKind, int dataType, void* value);
int krGFgetSwitchField(KrNode* node, int fieldKind, int* pDataType, void** ppValue);
