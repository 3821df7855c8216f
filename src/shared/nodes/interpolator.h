// Interpolator nodes.
#pragma once

struct KrMwInterpolator;

int krGFdeleteKrMwInterpolator(KrMwInterpolator* interpolator);

struct KrNode;

int krGFsetInterpolatorFieldOrEventInOut(KrNode* node, int fieldKind, int dataType, void* value);
int krGFgetInterpolatorField(KrNode* node, int fieldKind, int* pDataType, void** ppValue);
