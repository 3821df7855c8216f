// Minimal bodies of calls into modules that are not built yet. Each one moves
// out of here when its module lands.

#include "base/diagnostics.h"
#include "base/dictionary.h"
#include "nodes/appearance.h"
#include "nodes/geometry_fields.h"
#include "nodes/geometry_props.h"
#include "nodes/interpolator.h"
#include "nodes/node_head.h"
#include "nodes/object_fields.h"
#include "nodes/proto.h"
#include "nodes/script.h"
#include "nodes/sound.h"
#include "nodes/texture.h"
#include "nodes/time_sensor.h"
#include "nodes/touch_sensor.h"

// Field access by kind of a node kind not built yet: refuses every kind, as
// its table does for a kind it does not list.
#define PENDING_FIELD_ACCESS(setter, getter)                                                       \
    int setter(KrNode*, int fieldKind, int, void*) {                                               \
        return refuseSettingFieldKind(#setter, fieldKind);                                         \
    }                                                                                              \
    int getter(KrNode*, int fieldKind, int* pDataType, void** ppValue) {                           \
        *pDataType = 0;                                                                            \
        *ppValue = nullptr;                                                                        \
        return refuseGettingFieldKind(#getter, fieldKind);                                         \
    }

// Grouping, bindable and light nodes.
PENDING_FIELD_ACCESS(krGFsetTransformField, krGFgetTransformField)
PENDING_FIELD_ACCESS(krGFsetViewpointField, krGFgetViewpointField)
PENDING_FIELD_ACCESS(krGFsetDirectionalLightField, krGFgetDirectionalLightField)
PENDING_FIELD_ACCESS(krGFsetPointLightField, krGFgetPointLightField)
PENDING_FIELD_ACCESS(krGFsetSpotLightField, krGFgetSpotLightField)
PENDING_FIELD_ACCESS(krGFsetFogField, krGFgetFogField)
PENDING_FIELD_ACCESS(krGFsetBackgroundField, krGFgetBackgroundField)
PENDING_FIELD_ACCESS(krGFsetNavigationInfoField, krGFgetNavigationInfoField)
PENDING_FIELD_ACCESS(krGFsetGroupField, krGFgetGroupField)
PENDING_FIELD_ACCESS(krGFsetLODField, krGFgetLODField)
PENDING_FIELD_ACCESS(krGFsetSwitchField, krGFgetSwitchField)

// Geometry nodes and Text.
PENDING_FIELD_ACCESS(krGFsetIndexedFaceSetField, krGFgetIndexedFaceSetField)
PENDING_FIELD_ACCESS(krGFsetIndexedLineSetField, krGFgetIndexedLineSetField)
PENDING_FIELD_ACCESS(krGFsetPointSetField, krGFgetPointSetField)
PENDING_FIELD_ACCESS(krGFsetElevationGridField, krGFgetElevationGridField)
PENDING_FIELD_ACCESS(krGFsetSphereField, krGFgetSphereField)
PENDING_FIELD_ACCESS(krGFsetBoxField, krGFgetBoxField)
PENDING_FIELD_ACCESS(krGFsetConeField, krGFgetConeField)
PENDING_FIELD_ACCESS(krGFsetCylinderField, krGFgetCylinderField)
PENDING_FIELD_ACCESS(krGFsetTextField, krGFgetTextField)

// Node records.
PENDING_FIELD_ACCESS(krGFsetColorField, krGFgetColorField)
PENDING_FIELD_ACCESS(krGFsetCoordinateField, krGFgetCoordinateField)
PENDING_FIELD_ACCESS(krGFsetNormalField, krGFgetNormalField)
PENDING_FIELD_ACCESS(krGFsetTextureCoordinateField, krGFgetTextureCoordinateField)
PENDING_FIELD_ACCESS(krGFsetImageTextureField, krGFgetImageTextureField)
PENDING_FIELD_ACCESS(krGFsetTextureTransformField, krGFgetTextureTransformField)
PENDING_FIELD_ACCESS(krSFsetMovieTextureField, krSFgetMovieTextureField)
PENDING_FIELD_ACCESS(krGFsetMaterialField, krGFgetMaterialField)
PENDING_FIELD_ACCESS(krSFsetAudioClipField, krSFgetAudioClipField)
PENDING_FIELD_ACCESS(krSFsetMwSoundField, krSFgetMwSoundField)
PENDING_FIELD_ACCESS(krGFsetInterpolatorFieldOrEventInOut, krGFgetInterpolatorField)
PENDING_FIELD_ACCESS(krGFsetTimeSensorField, krGFgetTimeSensorField)
PENDING_FIELD_ACCESS(krGFsetTouchSensorField, krGFgetTouchSensorField)

// Script and PROTO-instance fields by dictionary word: no field is declared yet.
static int refuseNamedField(const char* operation, KrDictionaryEntry* nameEntry) {
    krWarning("%s : invalid field kind. '%s'", operation,
              nameEntry != nullptr && nameEntry->word != nullptr ? nameEntry->word : "(null)");
    return -1;
}
int krGFsetScriptFieldOrEventInOut(KrNode*, KrDictionaryEntry* nameEntry, int, void*) {
    return refuseNamedField("krGFsetScriptFieldOrEventInOut", nameEntry);
}
int krGFgetScriptFieldOrEventInOut(KrNode*, KrDictionaryEntry* nameEntry, int*, void**) {
    return refuseNamedField("krGFgetScriptFieldOrEventInOut", nameEntry);
}
int krGFsetProtoInstanceFieldOrEventInOut(KrNode*, KrDictionaryEntry* nameEntry, int, void*) {
    return refuseNamedField("krGFsetProtoInstanceFieldOrEventInOut", nameEntry);
}
int krGFgetProtoInstanceFieldOrEventInOut(KrNode*, KrDictionaryEntry* nameEntry, int*, void**) {
    return refuseNamedField("krGFgetProtoInstanceFieldOrEventInOut", nameEntry);
}

// PROTO instances: none can be made before their module lands, so there is
// nothing to delete or copy.
int krGFdeleteKrProtoInstance(KrProtoInstance*) {
    return 0;
}
KrProtoInstance* krGFnewCopyKrProtoInstance(const KrProtoInstance*) {
    return nullptr;
}

// Queued field settings: none can be queued before worlds land.
int krGFclearFieldSettingQueue(KrWorld*) {
    return 0;
}
