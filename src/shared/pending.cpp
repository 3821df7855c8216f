// Minimal bodies of calls into modules that are not built yet. Each one moves
// out of here when its module lands.

#include "base/diagnostics.h"
#include "base/dictionary.h"
#include "nodes/appearance.h"
#include "nodes/geometry_props.h"
#include "nodes/interpolator.h"
#include "nodes/node_head.h"
#include "nodes/proto.h"
#include "nodes/script.h"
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

// Node records.
PENDING_FIELD_ACCESS(krGFsetInterpolatorFieldOrEventInOut, krGFgetInterpolatorField)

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

// --- Called by worlds and scene objects -------------------------------------
// Each body does what the converter needs of its module until that module
// lands: nothing, or the plain default of the record.

#include "base/node_types.h"
#include "host/url_cache.h"
#include "nodes/appearance.h"
#include "nodes/bindables.h"
#include "nodes/camera.h"
#include "nodes/event_handler.h"
#include "nodes/geometry_props.h"
#include "nodes/interpolator.h"
#include "nodes/proto.h"
#include "nodes/script.h"
#include "nodes/shape.h"
#include "nodes/texture.h"
#include "nodes/time_sensor.h"
#include "nodes/timeout.h"
#include "nodes/touch_sensor.h"
#include "scene/bounding_cube.h"
#include "scene/extension.h"
#include "scene/leaf.h"
#include "scene/names.h"
#include "scene/object.h"
#include "scene/transform.h"
#include "scene/world.h"

#include <cstdio>

#include "host/links.h"


// Node records: none can be made yet, so there is none to delete or detach.
int krGFdeleteKrProto(KrProto*) { return 0; }
int krGFdeleteKrMwScript(KrMwScript*) { return 0; }
int krGFdeleteKrMwInterpolator(KrMwInterpolator*) { return 0; }

// Authoring information: objects carry none yet.
int krSetKrAuthInfoInKrObjExtension(KrObj*, unsigned long, KrUrlHash*) { return 0; }

// Script files: the entry that stands for the file, found or made in the
// world's cache. Nothing is evaluated: the converter's script hook would do
// nothing with it.
KrUrlHash* krRegisterAndEvalScriptFile(KrWorld* world, const char* url, int) {
    if (world == nullptr || world->urlCache == nullptr)
        return nullptr;
    const bool named = url != nullptr && url[0] != '\0';
    if (named)
        if (KrUrlHash* found = krLookupUrlHashEntry(world->urlCache, url))
            return found;
    KrUrlHash* base = world->mainEntry != nullptr ? world->mainEntry : krUrlParentAbsolute();
    return krNewUrlHashEntry(world->urlCache, named ? url : "", named ? nullptr : "", 14, base);
}

