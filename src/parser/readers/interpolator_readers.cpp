/*
 * Reader slots for the six interpolator nodes, written once as templates over the key-value list
 * type and stamped out per node by a macro that also builds each dispatch row. The new slot makes
 * a value-initialized record with its two events. The set slot adopts the key and keyValue lists,
 * freeing whatever list was held before. The traversal slot makes a KrMwInterpolator in a fixed
 * order: keys, values, DEF name, then adding it to the world and mapping it for prototypes. The
 * delete slot frees everything the record holds, including lists that were never set.
 */
#include "readers/interpolator_readers.h"

#include <cassert>

#include "base/field_types.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "dispatch.h"
#include "node_list.h"
#include "nodes/interpolator.h"
#include "parser_entry.h"
#include "parser_messages.h"
#include "proto_instances.h"
#include "readers/reader_records.h"
#include "readers/reader_rows.h"
#include "traversal.h"
#include "value_readers.h"

namespace {

// Passed as the authoring code to krPFsetKrAuthInfoInKrNode for every interpolator node made here.
constexpr int kAuthoringFromArguments = 33;

// What tells the six readers apart.
struct InterpolatorKind {
    // Node type code handed to krGFnewKrMwInterpolator.
    int type;
    // Record type name passed to allocRecord for its allocation report.
    const char* recordName;
    // Function name under which a failed allocation of the record is reported.
    const char* newName;
    // Function name under which every traversal warning of this kind is reported.
    const char* trvName;
    // Type code handed to krGFsetInterpolatorValues together with keyValue.
    int valuesType;
    // Event type of value_changed, used when the event is set up and in the field table.
    int outputType;
};

// A string list owns its texts as well as its array, so it goes through krGFclearMFString. Any
// other list owns only its array; it is reset to its value-initialized state after the free so
// that a later clear or replace does not free the same array twice.
template <typename List> void clearList(List& list) {
    if constexpr (List::dataType == krGEmfString) {
        krGFclearMFString(&list);
    } else {
        krFree(list.array);
        list = List{};
    }
}

// On success the record holds both events and a linked IS list; on any event failure it returns
// null with nothing left allocated.
template <typename List> void* newInterpolatorRecord(const InterpolatorKind& kind) {
    using Record = VpInterpolator<List>;
    auto* record = allocRecord<Record>(kind.newName, kind.recordName);
    if (record == nullptr)
        return nullptr;
    *record = Record{};
    if (krPFsetSFEvent(&record->setFraction, krGEsfFloat, "set_fraction", 0) != 0 ||
        krPFsetSFEvent(&record->valueChanged, kind.outputType, "value_changed", 0) != 0) {
        // Both events are cleared even when only the second failed, so the first one's allocation
        // is not kept.
        krPFclearSFEvent(&record->setFraction);
        krPFclearSFEvent(&record->valueChanged);
        krFree(record);
        return nullptr;
    }
    linkIsList(&record->isList);
    return record;
}

// A null record is accepted and ignored, as for the other delete slots.
template <typename List> void deleteInterpolatorRecord(void* data) {
    auto* record = static_cast<VpInterpolator<List>*>(data);
    if (record == nullptr)
        return;
    krPFclearMFIS(&record->isList);
    krPFclearSFEvent(&record->setFraction);
    krPFclearSFEvent(&record->valueChanged);
    krGFclearMFFloat(&record->key);
    clearList(record->keyValue);
    krFree(record);
}

// A value handed to an event is accepted and released: nothing reads it.
void releaseHandedValue(int type, void* value) {
    krPFfreeFieldValue(type, krPFcopyFieldValue(type, value));
}

// Returns -1 for a record without data, an unknown field, or a key or keyValue of the wrong type.
// A matching list is adopted by copying its struct, so the record takes over the array it points
// at.
template <typename List>
int setInterpolatorRecord(VpNodeList* record, VpFieldList* field, void* value) {
    assert(record != nullptr && field != nullptr && value != nullptr);
    auto* data = static_cast<VpInterpolator<List>*>(record->nodeData);
    if (data == nullptr)
        return -1;
    switch (field->fieldId) {
    case krGEfieldIS:
        return krPFaddMFIS(&data->isList, field);
    case krGEfieldKey:
        if (field->type != krGEmfFloat)
            return -1;
        krGFclearMFFloat(&data->key);
        data->key = *static_cast<KrMFFloat*>(value);
        return 0;
    case krGEfieldKeyValue:
        // The list type's static dataType decides which keyValue type is taken, for example
        // krGEmfColor for KrMFColor; clearList depends on the same member.
        if (field->type != List::dataType)
            return -1;
        clearList(data->keyValue);
        data->keyValue = *static_cast<List*>(value);
        return 0;
    case krGEfieldValue_changed:
    case krGEfieldSet_fraction:
        releaseHandedValue(field->type, value);
        return 0;
    default:
        return -1;
    }
}

// Deletes the half-built node before returning. A non-zero result passes through unchanged, and 0
// becomes -1, so the caller always sees a failure.
int failTraversal(const InterpolatorKind& kind, KrMwInterpolator* node, const char* warning,
                  int result) {
    krPFwarning(kind.trvName, "%s", warning);
    krGFdeleteKrMwInterpolator(node);
    return result != 0 ? result : -1;
}

// Until krGFaddInterpolator succeeds, every failure deletes the node. After it, the node is in the
// world and a failed prototype mapping returns without deleting it.
template <typename List>
int traverseInterpolatorRecord(const InterpolatorKind& kind, VpNodeList* record) {
    assert(record != nullptr);
    auto* data = static_cast<VpInterpolator<List>*>(record->nodeData);
    if (data == nullptr)
        return -1;
    KrMwInterpolator* node = krGFnewKrMwInterpolator(kind.type);
    if (node == nullptr) {
        krPFwarning(kind.trvName, "cannot allocate memory for KrMwInterpolator.");
        return -5;
    }
    krPFsetKrAuthInfoInKrNode(&node->head, kAuthoringFromArguments, record->line,
                              krPFgetKrUrlHash());
    if (int result = krGFsetInterpolatorKeys(node, &data->key); result != 0)
        return failTraversal(kind, node, "cannot set Interpolator key.", result);
    if (int result = krGFsetInterpolatorValues(node, kind.valuesType, &data->keyValue);
        result != 0)
        return failTraversal(kind, node, "cannot set Interpolator keyValue.", result);
    // The DEF name is copied into comment slot 1 of the node head; the record keeps its own name.
    if (record->defName != nullptr) {
        node->head.comment[1] = krStrdup(record->defName);
        if (node->head.comment[1] == nullptr)
            return failTraversal(kind, node, "cannot allocate memory for DEF name.", -5);
    }
    if (int result = krGFaddInterpolator(krPFgetKrWorld(), node); result != 0)
        return failTraversal(kind, node, "cannot add Interpolator.", result);
    // Set only once the node is in the world, so mwNode never points at a node deleted by
    // failTraversal.
    record->mwNode = &node->head;
    if (int result = krPFaddMappingForProto(&node->head, record); result != 0) {
        krPFwarning(kind.trvName, "krPFaddMappingForProto( ) failed.");
        return result;
    }
    skipRecordSubtree(record);
    return 0;
}

// A variable template: one field table per pair of value and output types. Coordinate3Interpolator
// and NormalInterpolator pass the same pair and share one table. The rows run key, keyValue,
// set_fraction, value_changed and end with the all-zero row.
template <int ValuesType, int OutputType>
constexpr VpFieldInfo kFields[] = {
    {kExposedField, krGEmfFloat, krGEfieldKey, "key"},
    {kExposedField, ValuesType, krGEfieldKeyValue, "keyValue"},
    {kEventIn, krGEsfFloat, krGEfieldSet_fraction, "set_fraction"},
    {kEventOut, OutputType, krGEfieldValue_changed, "value_changed"},
    {0, 0, 0, ""},
};

} // namespace

// One reader per interpolator: its kind, its named slots and its row.
#define KR_INTERPOLATOR_READER(Node, RecordName, TypeCode, List, ValuesType, OutputType,         \
                               TrvName)                                                           \
    namespace {                                                                                   \
    constexpr InterpolatorKind k##Node = {TypeCode,          #RecordName,  "krPFnew" #Node,       \
                                          TrvName,           ValuesType,   OutputType};           \
    }                                                                                             \
    void* krPFnew##Node() { return newInterpolatorRecord<List>(k##Node); }                        \
    void krPFdel##Node(void* data) { deleteInterpolatorRecord<List>(data); }                      \
    int krPFset##Node(VpNodeList* record, VpFieldList* field, void* value) {                      \
        return setInterpolatorRecord<List>(record, field, value);                                 \
    }                                                                                             \
    const VpFieldInfo* krPFgetFieldInfo##Node() { return kFields<ValuesType, OutputType>; }       \
    int krPFsrh##Node(VpFieldList* field) {                                                       \
        return krPFsearchFieldInfo(krPFgetFieldInfo##Node(), field);                              \
    }                                                                                             \
    int krPFtrv##Node(VpNodeList* record) {                                                       \
        return traverseInterpolatorRecord<List>(k##Node, record);                                 \
    }                                                                                             \
    const VpNodeReader krPF##Node##Reader = {krPFnew##Node, krPFdel##Node,                        \
                                             krPFset##Node, krPFsrh##Node,                        \
                                             krPFtrv##Node, nullptr,                              \
                                             nullptr,       nullptr,                              \
                                             krPFgetFieldInfo##Node};

// Coordinate3Interpolator, NormalInterpolator and PositionInterpolator all use KrMFVec3f;
// PositionInterpolator alone sends an sfVec3f value_changed, and the other two send mfVec3f.
KR_INTERPOLATOR_READER(ColorInterpolator, VpColorInterpolator, krGEColorInterpolator, KrMFColor,
                       krGEmfColor, krGEsfColor, "krPFtrvColorInterpolator")
KR_INTERPOLATOR_READER(Coordinate3Interpolator, VpCoordinate3Interpolator,
                       krGECoordinateInterpolator, KrMFVec3f, krGEmfVec3f, krGEmfVec3f,
                       "krPFtrvCoordinate3Interpolator")
KR_INTERPOLATOR_READER(NormalInterpolator, VpNormalInterpolator, krGENormalInterpolator, KrMFVec3f,
                       krGEmfVec3f, krGEmfVec3f, "krPFtrvNormalnterpolator")
KR_INTERPOLATOR_READER(OrientationInterpolator, VpOrientationInterpolator,
                       krGEOrientationInterpolator, KrMFRotation, krGEmfRotation, krGEsfRotation,
                       "krPFtrvOrientationInterpolator")
KR_INTERPOLATOR_READER(PositionInterpolator, VpPositionInterpolator, krGEPositionInterpolator,
                       KrMFVec3f, krGEmfVec3f, krGEsfVec3f, "krPFtrvPositionInterpolator")
KR_INTERPOLATOR_READER(ScalarInterpolator, VpScalarInterpolator, krGEScalarInterpolator, KrMFFloat,
                       krGEmfFloat, krGEsfFloat, "krPFtrvScalarInterpolator")
