// Interpolator nodes: the six VRML 2.0 interpolators share one record and one
// engine. A fraction that reaches set_fraction makes the node compute its
// value, keep it as its last value and send it out as value_changed along its
// routes before the call returns.
#pragma once

#include "base/mf_values.h"
#include "nodes/node_head.h"

struct KrWorld;

struct KrMwInterpolator {
    KrNode head;
    KrMFFloat keys;          // expected ascending; never sorted or checked
    KrVRMLField* values;     // owned, of the type's values data type; null until set
    KrVRMLField* pLastValue; // owned, of the type's output data type; always present
};

// The data types of an interpolator type's key values and of its output; 0
// after a warning for a type that is no interpolator.
int getValuesType(int vrmlType);
int getOutValueType(int vrmlType);

KrMwInterpolator* krGFnewKrMwInterpolator(int vrmlType);
int krGFinitKrMwInterpolator(KrMwInterpolator* interpolator, int vrmlType);
int krGFclearKrMwInterpolator(KrMwInterpolator* interpolator);
int krGFdeleteKrMwInterpolator(KrMwInterpolator* interpolator);
KrMwInterpolator* krGFnewCopyKrMwInterpolator(const KrMwInterpolator* src);
int krGFcopyKrMwInterpolator(KrMwInterpolator* dst, const KrMwInterpolator* src);
int krGFshallowCopyKrMwInterpolator(KrMwInterpolator* dst, const KrMwInterpolator* src);

int krGFsetInterpolatorKeys(KrMwInterpolator* interpolator, const KrMFFloat* keys);
int krGFsetInterpolatorValues(KrMwInterpolator* interpolator, int dataType, const void* value);

int krGFaddInterpolator(KrWorld* world, KrMwInterpolator* interpolator);
int krGFremoveInterpolator(KrMwInterpolator* interpolator);

// Computes the value for the fraction, keeps it and routes it; -1 after a
// warning when the keys and values give no value for it.
int sendOutValueEvent(KrMwInterpolator* interpolator, double fraction);

struct KrNode;

int krGFsetInterpolatorFieldOrEventInOut(KrNode* node, int fieldKind, int dataType, void* value);
int krGFgetInterpolatorField(KrNode* node, int fieldKind, int* pDataType, void** ppValue);
