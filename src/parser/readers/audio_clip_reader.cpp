/*
 * Reads AudioClip records: description and url are stored by hand, since each owns memory, and
 * every other field goes through the store table. Traversal of a VRML 2.0 record makes its world
 * node and puts the record in force; a VRML 1.0 record is only put in force.
 * krPFsetNewKrMwAudioClip then hands out the mwNode of the entry in force.
 */
#include "readers/audio_clip_reader.h"

#include <cassert>

#include "attribute_bridge.h"
#include "base/field_types.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "dispatch.h"
#include "element_stack.h"
#include "node_list.h"
#include "parser_messages.h"
#include "readers/field_store.h"
#include "readers/reader_records.h"
#include "readers/reader_rows.h"

namespace {

// The all-zero row closes the table; description and url have rows here but no store, as the
// setter handles them itself.
constexpr VpFieldInfo kAudioClipFields[] = {
    {kExposedField, krGEsfString, krGEfieldDescription, "description"},
    {kExposedField, krGEsfBool, krGEfieldLoop, "loop"},
    {kExposedField, krGEsfFloat, krGEfieldPitch, "pitch"},
    {kExposedField, krGEsfTime, krGEfieldStartTime, "startTime"},
    {kExposedField, krGEsfTime, krGEfieldStopTime, "stopTime"},
    {kExposedField, krGEmfString, krGEfieldUrl, "url"},
    {kEventOut, krGEsfTime, krGEfieldDuration_changed, "duration_changed"},
    {kEventOut, krGEsfBool, krGEfieldIsActive, "isActive"},
    {0, 0, 0, ""},
};
constexpr FieldStore kAudioClipStores[] = {
    KR_FIELD_STORE(VpAudioClip, krGEfieldLoop, Int32, loop),
    KR_FIELD_STORE(VpAudioClip, krGEfieldPitch, Float, pitch),
    KR_FIELD_STORE(VpAudioClip, krGEfieldStartTime, Float, startTime),
    KR_FIELD_STORE(VpAudioClip, krGEfieldStopTime, Float, stopTime),
    KR_FIELD_STORE(VpAudioClip, krGEfieldDuration_changed, EventValue, durationChanged),
    KR_FIELD_STORE(VpAudioClip, krGEfieldIsActive, EventValue, isActive),
    KR_FIELD_STORE(VpAudioClip, krGEfieldIS, Interface, isList),
};

} // namespace

void* krPFnewAudioClip() {
    // Every field starts zeroed except pitch, which starts at 1.0, and the IS list, which gets its
    // own init.
    VpAudioClip defaults{};
    defaults.pitch = 1.0;
    krPFinitMFIS(&defaults.isList);
    return newRecord("krPFnewAudioClip", "VpAudioClip", defaults);
}

void krPFdelAudioClip(void* data) {
    if (auto* clip = static_cast<VpAudioClip*>(data); clip != nullptr) {
        krFree(clip->description);
        krGFclearMFString(&clip->url);
    }
    deleteRecord<VpAudioClip>(data);
}

int krPFsetAudioClip(VpNodeList* record, VpFieldList* field, void* value) {
    assert(record != nullptr && field != nullptr);
    auto* clip = recordDataOf<VpAudioClip>(record);
    // A record without data refuses every field with -1.
    if (clip == nullptr)
        return -1;
    switch (field->fieldId) {
    case krGEfieldDescription: {
        auto* text = static_cast<char*>(value);
        // The old text is freed only when a different pointer arrives, so storing the same pointer
        // again keeps it alive.
        if (clip->description != text)
            krFree(clip->description);
        clip->description = text;
        return 0;
    }
    case krGEfieldUrl: {
        auto* read = static_cast<KrMFString*>(value);
        // Likewise the old strings are cleared only when the new value has a different array; the
        // struct is then copied in, so the record takes over the array read.
        if (clip->url.array != read->array)
            krGFclearMFString(&clip->url);
        clip->url = *read;
        return 0;
    }
    default:
        return storeFieldByTable(kAudioClipStores, record, field, value);
    }
}

int krPFsrhAudioClip(VpFieldList* field) {
    return krPFsearchFieldInfo(kAudioClipFields, field);
}

int krPFtrvAudioClip(VpNodeList* record) {
    assert(record != nullptr);
    switch (record->version) {
    case krGEversionMovingWorlds:
        if (const int result = krPFcreateKrMwNode(record); result != 0) {
            krPFwarning("krPFtrvAudioClip", "krPFcreateKrMwNode( ) failed.");
            return result;
        }
        return pushPropertyRecord(krPEelementAudioClip, record);
    // A VRML 1.0 clip goes in force without a world node; any other version fails with -1 and no
    // message.
    case krGEversionVRML10:
        return pushPropertyRecord(krPEelementAudioClip, record);
    default:
        return -1;
    }
}

const VpFieldInfo* krPFgetFieldInfoAudioClip() {
    return kAudioClipFields;
}

int krPFsetNewKrMwAudioClip(KrNode** node) {
    assert(node != nullptr && "ppKrMwNode != NULL");
    const auto* record =
        static_cast<const VpNodeList*>(krPFgetDataInVpElement(krPEelementAudioClip));
    *node = record != nullptr ? record->mwNode : nullptr;
    return 0;
}

const VpNodeReader krPFAudioClipReader = {
    krPFnewAudioClip, krPFdelAudioClip, krPFsetAudioClip,
    krPFsrhAudioClip, krPFtrvAudioClip, nullptr,
    nullptr,          nullptr,          krPFgetFieldInfoAudioClip};
