/*
 * Reads and traverses PROTO and EXTERNPROTO declarations for the reader tables at the end. The set
 * routes sort each interface entry read into the record's event or field lists, and IS entries
 * into isList. krPFtrvProto then makes a PROTO world under the main world and gives it the
 * declared fields with their values and the events. It moves the body records that follow the
 * record into that world. A built-in name, a record that already made a world, or a missing world
 * leads to a plain skip of the subtree, and an EXTERNPROTO only keeps its url list and value-less
 * interface.
 */
#include "proto_declarations.h"

#include <cassert>
#include <cstring>

#include "base/field_types.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "dispatch.h"
#include "element_stack.h"
#include "node_list.h"
#include "nodes/proto.h"
#include "parser_entry.h"
#include "parser_messages.h"
#include "readers/reader_records.h"
#include "readers/reader_rows.h"
#include "readers/script_readers.h"
#include "scene/world.h"
#include "traversal.h"
#include "value_readers.h"

namespace {

// PROTO names of node types the parser reads itself.
constexpr const char* kBuiltInNames[] = {"Kavo_BindSharedNode", "Kavo_Appearance"};

// A null name matches no entry, so a nameless PROTO is never taken as built-in.
bool isBuiltInName(const char* name) {
    for (const char* builtIn : kBuiltInNames)
        if (name != nullptr && std::strcmp(name, builtIn) == 0)
            return true;
    return false;
}

// Works on any record type with these four members, so VpProto and VpExternProto share it.
template <typename Record> void clearInterface(Record* record) {
    krPFclearMFEvent(&record->eventIns);
    krPFclearMFEvent(&record->eventOuts);
    krPFclearMFField(&record->fields);
    krPFclearMFField(&record->exposedFields);
}

// A declaration goes to the list of its kind. A declaration without value
// (an event, any EXTERNPROTO entry) keeps none.
template <typename Record> int declare(Record* record, VpFieldList* field, bool withValue) {
    // The kind picks the list; a kind outside the four returns -1, which the set route passes back
    // as the failure of that entry.
    switch (field->kind) {
    case kExposedField:
    case kField: {
        // The value is nulled on the field record itself before it is added, so the list entry
        // keeps no value.
        if (!withValue)
            field->value = nullptr;
        VpMFField* list = field->kind == kField ? &record->fields : &record->exposedFields;
        return krPFaddMFField(list, field);
    }
    case kEventOut:
        return krPFaddMFEvent(&record->eventOuts, field);
    case kEventIn:
        return krPFaddMFEvent(&record->eventIns, field);
    default:
        return -1;
    }
}

// Only the end row: neither PROTO nor an instance has a fixed field, so every entry is an
// interface declaration.
const VpFieldInfo kNoFields[] = {{0, 0, 0, ""}};
// EXTERNPROTO's single fixed field: url as an MFString, which krPFsetExternProto recognises by
// field id, kind 0 and type.
const VpFieldInfo kExternProtoFields[] = {
    {0, krGEmfString, krGEfieldUrl, "url"},
    {0, 0, 0, ""},
};

// --- PROTO ------------------------------------------------------------------------------

void* krPFnewProto() {
    return newRecord("krPFnewProto", "VpProto", VpProto{});
}

void krPFdelProto(void* data) {
    auto* record = static_cast<VpProto*>(data);
    // A null record is accepted and nothing is freed.
    if (record == nullptr)
        return;
    clearInterface(record);
    deleteRecord<VpProto>(record);
}

int krPFsetProto(VpNodeList* record, VpFieldList* field, void* value) {
    assert(record != nullptr && field != nullptr && value != nullptr);
    (void)value; // the declarations copy the field record's own value
    auto* data = static_cast<VpProto*>(record->nodeData);
    // Interface entries are accepted only from Moving Worlds records with data; anything else
    // fails the entry with -1.
    if (data == nullptr || record->version != krGEversionMovingWorlds)
        return -1;
    // IS links go to isList and never into the interface lists.
    if (field->fieldId == krGEfieldIS)
        return krPFaddMFIS(&data->isList, field);
    return declare(data, field, true);
}

int krPFsrhProto(VpFieldList* field) {
    return krPFsearchFieldInfo(kNoFields, field);
}

const VpFieldInfo* krPFgetFieldInfoProto() {
    return kNoFields;
}

// Hands the interface to the PROTO world; -1 at the first entry it refuses.
int declareInterface(KrWorld* protoWorld, const VpProto& proto) {
    // Exposed fields go first, then fields. A node-typed entry passes a null value, since node
    // values travel with the body. The holder keeps the converted value alive until
    // krGFaddProtoField returns.
    for (const VpMFField* list : {&proto.exposedFields, &proto.fields}) {
        for (int i = 0; i < list->count; ++i) {
            const VpSFField& entry = list->fields[i];
            SceneValueHolder holder;
            void* value = entry.type == krGEmfNode ? nullptr
                                                   : sceneValueOf(entry.type, entry.value, holder);
            // A refusal stops at once; entries already added stay in the PROTO world.
            if (krGFaddProtoField(protoWorld, entry.name, entry.type, value) != 0)
                return -1;
        }
    }
    // Events carry a name and type only, no value.
    for (int i = 0; i < proto.eventIns.count; ++i)
        if (krGFaddProtoEventIn(protoWorld, proto.eventIns.events[i].name,
                                proto.eventIns.events[i].type) != 0)
            return -1;
    for (int i = 0; i < proto.eventOuts.count; ++i)
        if (krGFaddProtoEventOut(protoWorld, proto.eventOuts.events[i].name,
                                 proto.eventOuts.events[i].type) != 0)
            return -1;
    return 0;
}

// The interface's node values and the body follow the record up to its last
// subtree record; they go to the PROTO world, which frees them with itself.
void detachBody(VpNodeList* record, KrWorld* protoWorld) {
    VpNodeList* last = record->lastOfSubtree;
    // Only a record whose subtree reaches past itself has a body. The range runs from record->next
    // to lastOfSubtree, and krPFdelVpNodeListChain is the deleter the PROTO world uses for it.
    if (last != nullptr && last != record && record->next != nullptr) {
        VpNodeList* first = record->next;
        krPFdetachVpNodeList(first, last);
        krGFsetProtoBody(protoWorld->m_pProto, first, krPFdelVpNodeListChain);
    }
    // Cleared on every path, so the record no longer spans records that now belong to the PROTO
    // world.
    record->lastOfSubtree = nullptr;
}

KrWorld* mainWorld() {
    KrWorld* world = krPFgetMainKrWorld();
    // Falls back to the current world when no main world is set.
    return world != nullptr ? world : krPFgetKrWorld();
}

int krPFtrvProto(VpNodeList* record) {
    assert(record != nullptr);
    auto* data = static_cast<VpProto*>(record->nodeData);
    if (record->version != krGEversionMovingWorlds || data == nullptr)
        return -1;
    // Each skip returns 0, so the surrounding walk goes on after this record's subtree.
    // declaredWorld being set means this record was traversed before, inside another instance's
    // body.
    if (isBuiltInName(record->protoName) || data->declaredWorld != nullptr ||
        mainWorld() == nullptr) {
        skipRecordSubtree(record);
        return 0;
    }
    // The stack element is pushed for the whole declaration; every exit below pops it once.
    if (int result = krPFaddStackVpElement(1); result != 0)
        return result;
    // The PROTO world is named after protoName and hangs under the main world, where trvUnNodeMW
    // later finds it by that name.
    KrWorld* protoWorld = krGFnewKrWorldAsProto(mainWorld(), record->protoName, krPFgetKrUrlHash());
    if (protoWorld == nullptr) {
        krPFmessage(__LINE__, __FILE__, 0, kMsgCannotCreateProtoWorld);
        krPFpopStackVpElement();
        return -1;
    }
    // Stored before the interface is declared, so any later traversal of this record skips it,
    // whether declaring succeeds or not.
    data->declaredWorld = protoWorld;
    if (declareInterface(protoWorld, *data) != 0) {
        krPFmessage(__LINE__, __FILE__, 0, kMsgCannotAddProtoField);
        // On a refused entry the body is skipped and left in place rather than detached.
        skipRecordSubtree(record);
        return krPFpopStackVpElement();
    }
    detachBody(record, protoWorld);
    // Read after the detach, record->next is the first record past the body, so the walk resumes
    // there.
    record->nextAfterSubtree = record->next;
    return krPFpopStackVpElement();
}

// --- EXTERNPROTO ----------------------------------------------------------------------------

void* krPFnewExternProto() {
    return newRecord("krPFnewExternProto", "VpExternProto", VpExternProto{});
}

void krPFdelExternProto(void* data) {
    auto* record = static_cast<VpExternProto*>(data);
    if (record == nullptr)
        return;
    clearInterface(record);
    krGFclearMFString(&record->url);
    deleteRecord<VpExternProto>(record);
}

int krPFsetExternProto(VpNodeList* record, VpFieldList* field, void* value) {
    assert(record != nullptr && field != nullptr && value != nullptr);
    // Unlike krPFsetProto, a url or IS entry is taken from a record of any version; only interface
    // declarations need Moving Worlds.
    auto* data = static_cast<VpExternProto*>(record->nodeData);
    if (data == nullptr)
        return -1;
    if (field->fieldId == krGEfieldIS)
        return krPFaddMFIS(&data->isList, field);
    // The url list follows the interface and is read as a field of its own;
    // a declaration named url is an interface entry like any other.
    if (field->fieldId == krGEfieldUrl && field->kind == 0 && field->type == krGEmfString) {
        // A second url field replaces the first: the old strings are freed and the new list is
        // copied over by value.
        krGFclearMFString(&data->url);
        data->url = *static_cast<KrMFString*>(value);
        return 0;
    }
    if (record->version != krGEversionMovingWorlds)
        return -1;
    return declare(data, field, false);
}

int krPFsrhExternProto(VpFieldList* field) {
    return krPFsearchFieldInfo(kExternProtoFields, field);
}

const VpFieldInfo* krPFgetFieldInfoExternProto() {
    return kExternProtoFields;
}

int krPFtrvExternProto(VpNodeList* record) {
    assert(record != nullptr);
    // Moving Worlds and VRML 2.0 records are skipped whole; any other version fails with -1.
    if (record->version != krGEversionMovingWorlds && record->version != krGEversionVRML20)
        return -1;
    skipRecordSubtree(record);
    return 0;
}

} // namespace

// Both readers fill the same nine slots, leaving the sixth to eighth empty.
const VpNodeReader krPFPROTOReader = {krPFnewProto, krPFdelProto, krPFsetProto,
                                      krPFsrhProto, krPFtrvProto, nullptr,
                                      nullptr,      nullptr,      krPFgetFieldInfoProto};

const VpNodeReader krPFEXTERNPROTOReader = {
    krPFnewExternProto, krPFdelExternProto, krPFsetExternProto,
    krPFsrhExternProto, krPFtrvExternProto, nullptr,
    nullptr,            nullptr,            krPFgetFieldInfoExternProto};
