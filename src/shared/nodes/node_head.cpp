/*
 * Manages the common head that every node record carries, and routes field access and events
 * between nodes. krGFinitKrNode, krGFclearKrNode and the two copy functions handle the head's
 * owned texts, routes and proto instance. Field sets and gets go through a table indexed by VRML
 * type to each type's handlers, many of which use setFieldFromTable and getFieldFromTable over a
 * per-type field table. Settings can be queued on a world and applied later by name. Events travel
 * along routes inside one shared cascade that stops cycles and repeat deliveries, and a single
 * shared enumeration walks a world's lists of Background, NavigationInfo, Script and TimeSensor
 * nodes.
 */
#include "nodes/node_head.h"

#include "base/diagnostics.h"
#include "base/dictionary.h"
#include "base/field_types.h"
#include "base/memory.h"
#include "base/mf_values.h"
#include "base/node_types.h"
#include "base/slist.h"
#include "host/authoring.h"
#include "nodes/appearance.h"
#include "nodes/geometry_fields.h"
#include "nodes/geometry_props.h"
#include "nodes/interpolator.h"
#include "nodes/movie_texture.h"
#include "nodes/object_fields.h"
#include "nodes/proto.h"
#include "nodes/script.h"
#include "nodes/sound.h"
#include "nodes/texture.h"
#include "nodes/time_sensor.h"
#include "nodes/touch_sensor.h"
#include "scene/scene_state.h"
#include "scene/world.h"

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Null records here are caller faults, not input: stop where they happen.
void requireArgument(bool holds, const char* what, int line) {
    if (!holds)
        krAssertionFailed(what, "node_head", line);
}
// The # operator passes the check's own source text, and __LINE__ passes the caller's line, so the
// failure report names the exact check that did not hold.
#define REQUIRE(condition) requireArgument((condition), #condition, __LINE__)

// printf must never see a null text.
const char* printable(const char* text) {
    return text != nullptr ? text : "(null)";
}

// Turns a field kind into its name for warning texts; a kind with no name prints as "(null)".
const char* fieldKindName(int kind) {
    return printable(krGFVRMLFieldKind2Str(kind));
}

// The enumeration state lives in the shared scene state, so only one walk exists at a time across
// all worlds; krGFclearKrNode and krGFclearFieldSettingQueue reset it when its node or world goes
// away.
NodeEnumeration& enumeration() {
    return sceneState().enumeration;
}

} // namespace

// --- Node head ----------------------------------------------------------------

int krGFinitKrNode(KrNode* node, int vrmlType, const char* typeName) {
    // Every member is reset first, and nothing it held is released, so call this only on a fresh
    // or cleared record. A null typeName leaves the name null and returns 0; a failed copy returns
    // -5 with the routes already initialized.
    REQUIRE(node != nullptr);
    *node = KrNode{};
    krGFinitKrMFRoute(&node->routes, 0);
    node->vrmlType = vrmlType;
    if (typeName == nullptr)
        return 0;
    node->typeName = krStrdup(typeName);
    if (node->typeName == nullptr) {
        krWarning("%s : fail to copy string.", "krGFinitKrNode");
        return -5;
    }
    return 0;
}

// Releases the type name, the routes, the four comment texts and the proto instance, then resets
// every member, so the record can be inited again.
int krGFclearKrNode(KrNode* node) {
    REQUIRE(node != nullptr);
    krFree(node->typeName);
    krGFclearKrMFRoute(&node->routes);
    for (char*& comment : node->comment)
        krFree(comment);
    krGFdeleteKrProtoInstance(node->pProtoInstance);
    // A node that goes away takes its kept values along and leaves the
    // authoring lists, so a later restore never writes into freed memory.
    krAFforgetNode(node);
    // A walk whose last node is this one would continue from freed memory on its next call, so it
    // is ended here.
    if (enumeration().last == node)
        enumeration() = NodeEnumeration{};
    *node = KrNode{};
    return 0;
}

// A destination that was shallow-copied from the source shares its texts;
// only a text of its own is released before the copy replaces it.
static void replaceOwnedText(char*& dstText, const char* srcText) {
    // Example: after a shallow copy both texts are the same pointer, so previous equals srcText
    // and is not freed while dst gets its own copy. If the copy fails, dstText becomes null and a
    // text of its own is still released.
    char* previous = dstText;
    dstText = krStrdup(srcText);
    if (previous != srcText) {
        krFree(previous);
    }
}

// Deep-copies the head except its world. A null source text leaves the destination's text as it
// was, and a failure partway returns with the earlier members already replaced.
int krGFcopyKrNode(KrNode* dst, const KrNode* src) {
    REQUIRE(dst != nullptr && src != nullptr);
    dst->vrmlType = src->vrmlType;
    dst->vrmlVersion = src->vrmlVersion;
    dst->carriedWord = src->carriedWord;
    if (src->typeName != nullptr) {
        replaceOwnedText(dst->typeName, src->typeName);
        if (dst->typeName == nullptr) {
            krWarning("%s : fail to copy type name.", "krGFcopyKrNode");
            return -5;
        }
    }
    int routesCopied = krGFcopyKrMFRoute(&dst->routes, &src->routes);
    if (routesCopied != 0) {
        krWarning("krGFcopyKrNode : fail to copy routes.");
        return routesCopied;
    }
    // The head has four comment slots; each one that the source fills is copied.
    for (int i = 0; i < 4; ++i) {
        if (src->comment[i] == nullptr)
            continue;
        replaceOwnedText(dst->comment[i], src->comment[i]);
        if (dst->comment[i] == nullptr) {
            krWarning("%s : fail to copy string.", "krGFcopyKrNode");
            return -5;
        }
    }
    if (src->pProtoInstance != nullptr) {
        // The copy is made before the old instance is deleted, so a failed copy leaves the
        // destination's instance in place.
        KrProtoInstance* instance = krGFnewCopyKrProtoInstance(src->pProtoInstance);
        if (instance == nullptr) {
            krWarning("%s : fail to new copy KrProtoInstance.", "krGFcopyKrNode");
            return -5;
        }
        krGFdeleteKrProtoInstance(dst->pProtoInstance);
        dst->pProtoInstance = instance;
    }
    dst->authSource = src->authSource;
    dst->authUrlEntry = src->authUrlEntry;
    return 0;
}

// The destination then shares every text, comment and proto instance pointer with the source;
// replaceOwnedText relies on this when a deep copy follows.
int krGFshallowCopyKrNode(KrNode* dst, const KrNode* src) {
    REQUIRE(dst != nullptr && src != nullptr);
    // The destination's world is saved and put back, so the copy stays in its own world.
    KrWorld* world = dst->world;
    *dst = *src;
    krGFshallowCopyKrMFRoute(&dst->routes, &src->routes);
    dst->world = world;
    return 0;
}

// --- Dispatch by node type ------------------------------------------------------

namespace {

// Extrusion's row makes every field set fail with -1 and a warning.
int refuseExtrusion(KrNode*, int, int, void*) {
    krWarning("%s : Extrusion has no exposedField", "krGFsetNodeField");
    return -1;
}

// One row per handled VRML type; the rows only fill the dispatch table. The Script and PROTO rows
// fill the third and fourth slots, the by-name handlers, and leave the by-kind ones null.
struct DispatchRow {
    int vrmlType;
    NodeFieldOperations operations;
};

// Getting a Box, Cone, Cylinder or Sphere field is not dispatched: those
// getters answer other kinds than their setters take.
const DispatchRow kDispatchRows[] = {
    {krGEPerspectiveCamera, {krGFsetViewpointField, krGFgetViewpointField}},
    {krGEViewpoint, {krGFsetViewpointField, krGFgetViewpointField}},
    {krGEAudioClip, {krSFsetAudioClipField, krSFgetAudioClipField}},
    {krGEBackground, {krGFsetBackgroundField, krGFgetBackgroundField}},
    {krGEBox, {krGFsetBoxField, nullptr}},
    {krGEColor, {krGFsetColorField, krGFgetColorField}},
    {krGEColorInterpolator, {krGFsetInterpolatorFieldOrEventInOut, krGFgetInterpolatorField}},
    {krGECoordinateInterpolator, {krGFsetInterpolatorFieldOrEventInOut, krGFgetInterpolatorField}},
    {krGENormalInterpolator, {krGFsetInterpolatorFieldOrEventInOut, krGFgetInterpolatorField}},
    {krGEOrientationInterpolator, {krGFsetInterpolatorFieldOrEventInOut, krGFgetInterpolatorField}},
    {krGEPositionInterpolator, {krGFsetInterpolatorFieldOrEventInOut, krGFgetInterpolatorField}},
    {krGEScalarInterpolator, {krGFsetInterpolatorFieldOrEventInOut, krGFgetInterpolatorField}},
    {krGECone, {krGFsetConeField, nullptr}},
    {krGECoordinate, {krGFsetCoordinateField, krGFgetCoordinateField}},
    {krGECylinder, {krGFsetCylinderField, nullptr}},
    {krGEDirectionalLight, {krGFsetDirectionalLightField, krGFgetDirectionalLightField}},
    {krGEElevationGrid, {krGFsetElevationGridField, krGFgetElevationGridField}},
    {krGEExtrusion, {refuseExtrusion, nullptr}},
    {krGEFog, {krGFsetFogField, krGFgetFogField}},
    {krGEGroup, {krGFsetGroupField, krGFgetGroupField}},
    {krGEImageTexture, {krGFsetImageTextureField, krGFgetImageTextureField}},
    {krGEIndexedFaceSet, {krGFsetIndexedFaceSetField, krGFgetIndexedFaceSetField}},
    {krGEIndexedLineSet, {krGFsetIndexedLineSetField, krGFgetIndexedLineSetField}},
    {krGELOD, {krGFsetLODField, krGFgetLODField}},
    {krGEMaterial, {krGFsetMaterialField, krGFgetMaterialField}},
    {krGEMovieTexture, {krSFsetMovieTextureField, krSFgetMovieTextureField}},
    {krGENavigationInfo, {krGFsetNavigationInfoField, krGFgetNavigationInfoField}},
    {krGENormal, {krGFsetNormalField, krGFgetNormalField}},
    {krGEPointLight, {krGFsetPointLightField, krGFgetPointLightField}},
    {krGEPointSet, {krGFsetPointSetField, krGFgetPointSetField}},
    {krGEScript,
     {nullptr, nullptr, krGFsetScriptFieldOrEventInOut, krGFgetScriptFieldOrEventInOut}},
    {krGESound, {krSFsetMwSoundField, krSFgetMwSoundField}},
    {krGESphere, {krGFsetSphereField, nullptr}},
    {krGESpotLight, {krGFsetSpotLightField, krGFgetSpotLightField}},
    {krGESwitch, {krGFsetSwitchField, krGFgetSwitchField}},
    {krGEText, {krGFsetTextField, krGFgetTextField}},
    {krGETextureTransform, {krGFsetTextureTransformField, krGFgetTextureTransformField}},
    {krGETextureCoordinate, {krGFsetTextureCoordinateField, krGFgetTextureCoordinateField}},
    {krGETimeSensor, {krGFsetTimeSensorField, krGFgetTimeSensorField}},
    {krGETouchSensor, {krGFsetTouchSensorField, krGFgetTouchSensorField}},
    {krGETransform, {krGFsetTransformField, krGFgetTransformField}},
    {krGEPROTO,
     {nullptr, nullptr, krGFsetProtoInstanceFieldOrEventInOut,
      krGFgetProtoInstanceFieldOrEventInOut}},
};

// Types from 0 up to krGESpinGroup have a slot; a type without a row gets all-null operations and
// is refused.
constexpr int kNodeTypeCount = krGESpinGroup + 1;

using DispatchTable = std::array<NodeFieldOperations, kNodeTypeCount>;

DispatchTable& dispatchTable() {
    // Built once, on the first call, from the rows. replaceNodeFieldOperations edits this same
    // table, so a replacement holds for every later dispatch.
    static DispatchTable table = [] {
        DispatchTable built{};
        for (const DispatchRow& row : kDispatchRows)
            built[row.vrmlType] = row.operations;
        return built;
    }();
    return table;
}

// A type outside the table gets empty operations, which leads to a refusal instead of an
// out-of-range read.
NodeFieldOperations operationsFor(int vrmlType) {
    if (vrmlType < 0 || vrmlType >= kNodeTypeCount)
        return {};
    return dispatchTable()[vrmlType];
}

int refuseNodeType(const char* operation, int vrmlType) {
    krWarning("%s : non supported VRML type '%s'", operation, printable(krVRMLType2Str(vrmlType)));
    return -1;
}

bool fieldsAreNamed(int vrmlType) {
    return vrmlType == krGEScript || vrmlType == krGEPROTO;
}

} // namespace

// Hands back the replaced operations so the caller can put them back; an out-of-range type changes
// nothing and returns empty operations.
NodeFieldOperations replaceNodeFieldOperations(int vrmlType, NodeFieldOperations operations) {
    if (vrmlType < 0 || vrmlType >= kNodeTypeCount)
        return {};
    NodeFieldOperations previous = dispatchTable()[vrmlType];
    dispatchTable()[vrmlType] = operations;
    return previous;
}

int krGFsetNodeField(KrNode* node, KrDictionaryEntry* nameEntry, int fieldKind, int dataType,
                     void* value) {
    REQUIRE(node != nullptr);
    // A by-name handler wins over a by-kind one. With neither, the call is refused with -1 and a
    // warning.
    NodeFieldOperations operations = operationsFor(node->vrmlType);
    if (operations.setNamed != nullptr)
        return operations.setNamed(node, nameEntry, dataType, value);
    if (operations.set != nullptr)
        return operations.set(node, fieldKind, dataType, value);
    return refuseNodeType("krGFsetNodeField", node->vrmlType);
}

int krGFgetNodeField(KrNode* node, KrDictionaryEntry* nameEntry, int fieldKind, int* pDataType,
                     void** ppValue) {
    REQUIRE(node != nullptr && ppValue != nullptr);
    NodeFieldOperations operations = operationsFor(node->vrmlType);
    // Script and PROTO getters take only a user-defined kind with a name word; any other call on
    // those types stops at the check.
    if (operations.getNamed != nullptr) {
        REQUIRE(fieldKind == krGEfieldUserDefined && nameEntry != nullptr);
        return operations.getNamed(node, nameEntry, pDataType, ppValue);
    }
    if (operations.get != nullptr)
        return operations.get(node, fieldKind, pDataType, ppValue);
    return refuseNodeType("krGFgetNodeField", node->vrmlType);
}

namespace {

// A field name becomes what krGFsetNodeField takes: the dictionary word of a
// declared field, or the kind of a built-in one. 0 when it names nothing.
int resolveFieldName(const char* operation, KrNode* node, const char* fieldName,
                     KrDictionaryEntry** nameEntry, int* fieldKind) {
    // Script and PROTO field names become global dictionary words with the user-defined kind. For
    // other types the name maps to a built-in kind; for example, a Transform's "translation" gives
    // its kind and a null word.
    if (fieldsAreNamed(node->vrmlType)) {
        *nameEntry = krGFregisterGlobalWord(fieldName);
        if (*nameEntry == nullptr) {
            krWarning("%s : fail to register field name.", operation);
            return -1;
        }
        *fieldKind = krGEfieldUserDefined;
        return 0;
    }
    *nameEntry = nullptr;
    *fieldKind = krGFstr2VRMLFieldKind(fieldName);
    if (*fieldKind == krGEfieldUndefined) {
        krWarning("%s : undefined field '%s'.", operation, fieldName);
        return -1;
    }
    return 0;
}

} // namespace

int krGFsetNodeFieldNamedWithString(KrNode* node, const char* fieldName, int dataType,
                                    void* value) {
    REQUIRE(node != nullptr && fieldName != nullptr);
    KrDictionaryEntry* nameEntry = nullptr;
    int fieldKind = 0;
    if (resolveFieldName("krGFsetNodeFieldNamedWithString", node, fieldName, &nameEntry,
                         &fieldKind) != 0)
        return -1;
    return krGFsetNodeField(node, nameEntry, fieldKind, dataType, value);
}

int krGFgetNodeFieldNamedWithString(KrNode* node, const char* fieldName, int* pDataType,
                                    void** ppValue) {
    REQUIRE(node != nullptr && fieldName != nullptr);
    KrDictionaryEntry* nameEntry = nullptr;
    int fieldKind = 0;
    if (resolveFieldName("krGFgetNodeFieldNamedWithString", node, fieldName, &nameEntry,
                         &fieldKind) != 0)
        return -1;
    return krGFgetNodeField(node, nameEntry, fieldKind, pDataType, ppValue);
}

// --- Field tables ---------------------------------------------------------------

int refuseSettingFieldKind(const char* operation, int fieldKind) {
    // Used when a node has no settable field of this kind; always -1.
    krWarning("%s : invalid field kind. '%s'", operation, fieldKindName(fieldKind));
    return -1;
}

int refuseGettingFieldKind(const char* operation, int fieldKind) {
    krWarning("%s : invalid field kind '%s'", operation, fieldKindName(fieldKind));
    return -1;
}

namespace {

// A linear search in which the first field with the kind wins, so a table that repeats a kind
// never reaches the later entries.
const NodeField* findField(const NodeFieldTable& table, int fieldKind) {
    for (const NodeField& field : table.fields)
        if (field.kind == fieldKind)
            return &field;
    return nullptr;
}

// The where hook gives the record that holds the field, when the field is not in the node itself;
// the offset counts from that base.
void* valuePlace(const NodeField& field, KrNode* node) {
    void* base = field.where != nullptr ? field.where(node) : node;
    REQUIRE(base != nullptr);
    return static_cast<char*>(base) + field.offset;
}

// Replaces the stored value with a copy of `value`; on failure the field keeps
// its old value.
int storeValue(const NodeFieldTable& table, const NodeField& field, KrNode* node, void* value) {
    // A node pointer is stored as is, with nothing copied or released. A string is copied, and a
    // null value clears the field. Image and string-list values are copied before the old value is
    // cleared, so a failed copy leaves the field as it was.
    void* place = valuePlace(field, node);
    switch (field.dataType) {
    case krGEsfNode:
        *static_cast<KrNode**>(place) = static_cast<KrNode*>(value);
        return 0;
    case krGEsfString: {
        char* copy = nullptr;
        if (value != nullptr) {
            copy = krStrdup(static_cast<const char*>(value));
            if (copy == nullptr) {
                krWarning("%s : fail to copy '%s'.", table.setterName, fieldKindName(field.kind));
                return -1;
            }
        }
        char*& stored = *static_cast<char**>(place);
        krFree(stored);
        stored = copy;
        return 0;
    }
    case krGEsfImage: {
        REQUIRE(value != nullptr);
        KrSFImage copy{};
        if (krGFcopySFImage(&copy, static_cast<const KrSFImage*>(value)) != 0)
            return -1;
        auto* stored = static_cast<KrSFImage*>(place);
        krGFclearSFImage(stored);
        *stored = copy;
        return 0;
    }
    case krGEmfString: {
        REQUIRE(value != nullptr);
        // A string list is replaced whole, an empty one included.
        KrMFString copy{};
        int copied = krGFcopyMFString(&copy, static_cast<const KrMFString*>(value));
        if (copied != 0)
            return copied;
        auto* stored = static_cast<KrMFString*>(place);
        krGFclearMFString(stored);
        *stored = copy;
        return 0;
    }
    default:
        REQUIRE(value != nullptr);
        return krGFcopyKrVRMLField(field.dataType, place, value);
    }
}

} // namespace

// Steps in order: find the field, refuse kinds that are unknown or marked Invalid, warn on
// NotImplemented, require the exact data type, back up the current value, store, then run the
// changed hook. The hook runs only after a store that succeeds, and its result becomes the result.
int setFieldFromTable(const NodeFieldTable& table, KrNode* node, int fieldKind, int dataType,
                      void* value) {
    REQUIRE(node != nullptr);
    const NodeField* field = findField(table, fieldKind);
    if (field == nullptr || field->set == FieldRule::Invalid)
        return refuseSettingFieldKind(table.setterName, fieldKind);
    if (field->set == FieldRule::NotImplemented) {
        // The field's own refusal text wins over the table's; both are formats that take the
        // setter's name and the kind's name.
        const char* text = field->refusal != nullptr ? field->refusal : table.setNotImplemented;
        krWarning(text, table.setterName, fieldKindName(fieldKind));
        return -1;
    }
    // A value of another type would be read in the wrong layout.
    if (dataType != field->dataType) {
        krWarning("%s : wrong data type for '%s'.", table.setterName, fieldKindName(fieldKind));
        return -1;
    }
    if (field->backup) {
        // A string field backs up the text pointer it holds; every other type backs up a pointer
        // to the stored value. The backup is taken before the store runs.
        void* current = valuePlace(*field, node);
        if (field->dataType == krGEsfString)
            current = *static_cast<char**>(current);
        krAFbackupNodeField(node, fieldKind, field->dataType, current);
    }
    // A setValue hook replaces the generic store entirely.
    int result = field->setValue != nullptr ? field->setValue(node, value)
                                            : storeValue(table, *field, node, value);
    if (result != 0 || field->changed == nullptr)
        return result;
    return field->changed(node);
}

// The outputs are reset first, so any refusal leaves no type and a null value.
int getFieldFromTable(const NodeFieldTable& table, KrNode* node, int fieldKind, int* pDataType,
                      void** ppValue) {
    REQUIRE(node != nullptr && pDataType != nullptr && ppValue != nullptr);
    *pDataType = krGEnoFieldType;
    *ppValue = nullptr;
    const NodeField* field = findField(table, fieldKind);
    if (field == nullptr || field->get == FieldRule::Invalid)
        return refuseGettingFieldKind(table.getterName, fieldKind);
    if (field->get == FieldRule::NotImplemented) {
        krWarning(table.getNotImplemented, table.getterName, fieldKindName(fieldKind));
        return -1;
    }
    void* place = valuePlace(*field, node);
    *pDataType = field->dataType;
    // Node and string fields hand out the stored pointer itself; every other type hands out a
    // pointer into the node's storage, which a later set changes.
    if (field->dataType == krGEsfNode)
        *ppValue = *static_cast<KrNode**>(place);
    else if (field->dataType == krGEsfString)
        *ppValue = *static_cast<char**>(place);
    else
        *ppValue = place;
    return 0;
}

// --- Deferred settings ----------------------------------------------------------

KrQueuedSettingInfo* newKrQueuedSettingInfo(KrNode* node, const char* fieldName, int dataType,
                                            void* value) {
    // The record owns a copy of the field name, and a copy of the value except for a node pointer,
    // which is kept as is. A failed copy deletes the record and returns null.
    auto* record = static_cast<KrQueuedSettingInfo*>(krMalloc(sizeof(KrQueuedSettingInfo)));
    if (record == nullptr) {
        krWarning("%s : can not allocate memory.", "newKrQueuedSettingInfo");
        return nullptr;
    }
    record->node = node;
    record->dataType = dataType;
    record->fieldName = krStrdup(fieldName);
    if (record->fieldName == nullptr) {
        deleteKrQueuedSettingInfo(record);
        return nullptr;
    }
    if (dataType == krGEsfNode)
        record->value = value;
    else if (dataType == krGEsfString)
        record->value = krStrdup(static_cast<const char*>(value));
    else
        record->value = krGFnewCopyKrVRMLField(dataType, value);
    // A null node value is allowed; a null copy of any other type means the copy failed.
    if (record->value == nullptr && dataType != krGEsfNode) {
        deleteKrQueuedSettingInfo(record);
        return nullptr;
    }
    return record;
}

// A null record is allowed and gives 0. The node is never released, and the result is that of
// releasing a field value.
int deleteKrQueuedSettingInfo(KrQueuedSettingInfo* record) {
    if (record == nullptr)
        return 0;
    int result = 0;
    krFree(record->fieldName);
    if (record->value != nullptr && record->dataType != krGEsfNode) {
        if (record->dataType == krGEsfString)
            krFree(record->value);
        else
            result = krGFdeleteKrVRMLField(record->dataType, record->value);
    }
    krFree(record);
    return result;
}

int krGFqueueSettingNodeFieldNamedWithString(KrNode* node, const char* fieldName, int dataType,
                                             void* value) {
    // The node must belong to a world, because the setting waits on that world's queue.
    REQUIRE(node != nullptr && fieldName != nullptr && node->world != nullptr);
    KrQueuedSettingInfo* record = newKrQueuedSettingInfo(node, fieldName, dataType, value);
    if (record == nullptr)
        return -1;
    // slAppend gives 0 on failure; the record is released so nothing leaks.
    if (slAppend(&node->world->fieldSettingQueue, record) == 0) {
        deleteKrQueuedSettingInfo(record);
        return -1;
    }
    return 0;
}

// Settings are applied in queue order by field name; a failure does not stop the pass but makes
// the result -1. Afterwards the whole queue is released, including settings queued during the
// pass.
int krGFprocessSettingNodeFieldNamedWithString(KrWorld* world) {
    REQUIRE(world != nullptr);
    int result = 0;
    // The head is read again at every step: a setting may queue another one,
    // which is applied in this same pass.
    for (tagSNode* cell = slIterator(world->fieldSettingQueue, nullptr); cell != nullptr;
         cell = slIterator(world->fieldSettingQueue, cell)) {
        auto* record = static_cast<KrQueuedSettingInfo*>(cell->data);
        if (krGFsetNodeFieldNamedWithString(record->node, record->fieldName, record->dataType,
                                            record->value) != 0)
            result = -1;
    }
    krGFclearFieldSettingQueue(world);
    return result;
}

namespace {
void releaseQueuedSetting(void* record) {
    deleteKrQueuedSettingInfo(static_cast<KrQueuedSettingInfo*>(record));
}
} // namespace

int krGFclearFieldSettingQueue(KrWorld* world) {
    REQUIRE(world != nullptr);
    slDeleteList(&world->fieldSettingQueue, releaseQueuedSetting);
    // A world's clear ends here: an enumeration of its lists must not outlive it.
    if (enumeration().world == world)
        enumeration() = NodeEnumeration{};
    return 0;
}

// --- Events -------------------------------------------------------------------------

namespace {

// A route is known by its source node and its place in that node's list.
struct RouteInCascade {
    // Two entries are the same route when both the sender pointer and the index match.
    const KrNode* sender;
    int index;
    bool operator==(const RouteInCascade&) const = default;
};

// The cascade that is being delivered: every route it has used, and the routes
// whose delivery is still under way (the path from the first sender down).
// Events are delivered one cascade at a time, whichever world sends them.
struct EventCascade {
    int depth = 0;
    std::vector<RouteInCascade> used;
    std::vector<RouteInCascade> underWay;
};
// File-scope state shared by every call and every world.
EventCascade cascade;

// Deep enough for any real scene; it keeps a long chain of routes in a file
// from exhausting the stack.
constexpr std::size_t kMaxRouteHops = 1000;

// Marks one entry into event delivery; the outermost one ends the cascade.
class CascadeScope {
  public:
    // Nested deliveries (processEvent, then routeEvent, then delivery, then processEvent again)
    // share one cascade; only when the outermost scope closes are both lists emptied, so each
    // route delivers at most once per outermost call.
    CascadeScope() { ++cascade.depth; }
    ~CascadeScope() {
        if (--cascade.depth > 0)
            return;
        cascade.used.clear();
        cascade.underWay.clear();
    }
    CascadeScope(const CascadeScope&) = delete;
    CascadeScope& operator=(const CascadeScope&) = delete;
};

bool contains(const std::vector<RouteInCascade>& routes, RouteInCascade route) {
    for (const RouteInCascade& held : routes)
        if (held == route)
            return true;
    return false;
}

const char* eventNameOf(const KrDictionaryEntry* word, int fieldKind) {
    if (word != nullptr)
        return printable(word->word);
    return fieldKindName(fieldKind);
}

// Sends the event along route `index` of `sender`, at most once per cascade.
int deliverAlongRoute(KrNode* sender, int index, KrMwEvent* event) {
    // The route is copied, so a change to the sender's route list during delivery does not alter
    // the event being sent.
    const KrRoute route = sender->routes.route[index];
    const RouteInCascade here{sender, index};
    // Example: A routes to B and B routes back to A. A's route 0 is under way when B's route leads
    // back into A, so delivering it again is refused with -1 and a warning. A route that has
    // already finished is skipped quietly with 0.
    if (contains(cascade.underWay, here)) {
        krWarning("krGFrouteEvent : route cycle, '%s' is not delivered again.",
                  eventNameOf(route.dstEventName, route.dstFieldKind));
        return -1;
    }
    if (contains(cascade.used, here))
        return 0;
    if (cascade.underWay.size() >= kMaxRouteHops) {
        krWarning("krGFrouteEvent : event cascade too deep, '%s' is not delivered.",
                  eventNameOf(route.dstEventName, route.dstFieldKind));
        return -1;
    }
    REQUIRE(route.pRefDstObj != nullptr);
    cascade.used.push_back(here);
    cascade.underWay.push_back(here);
    // The event takes the destination's name and kind, so the receiver sets its own field and then
    // forwards along routes whose source is that field.
    event->sender = sender;
    event->eventName = route.dstEventName;
    event->fieldKind = route.dstFieldKind;
    int result = krGFprocessEvent(route.pRefDstObj, event);
    // The route leaves the under-way path but stays in used until the cascade ends.
    cascade.underWay.pop_back();
    return result;
}

} // namespace

// Sets the receiver's field from the event. Only when that succeeds does the event travel on along
// the receiver's routes.
int krGFprocessEvent(KrNode* receiver, KrMwEvent* event) {
    REQUIRE(receiver != nullptr && event != nullptr);
    CascadeScope scope;
    void* value = krGFgetEventValue(event);
    int result =
        krGFsetNodeField(receiver, event->eventName, event->fieldKind, event->dataType, value);
    if (result != 0)
        return result;
    return krGFrouteEvent(receiver, event);
}

// Null arguments give -1 with no warning. Name, kind and type are saved before the loop because
// each delivery rewrites them in the event; every route is matched against these saved values.
int krGFrouteEvent(KrNode* sender, KrMwEvent* event) {
    if (sender == nullptr || event == nullptr)
        return -1;
    CascadeScope scope;
    event->sender = sender;
    const KrDictionaryEntry* name = event->eventName;
    const int fieldKind = event->fieldKind;
    const int dataType = event->dataType;
    int result = 0;
    // The list is read afresh at each step, never through a stale array.
    for (int i = 0; i < sender->routes.count; ++i) {
        const KrRoute& route = sender->routes.route[i];
        if (route.srcEventName != name || route.srcFieldKind != fieldKind ||
            route.dataType != dataType)
            continue;
        if (deliverAlongRoute(sender, i, event) != 0)
            result = -1;
    }
    return result;
}

// For each route the event gets that route's source name and kind, and the creator fills in the
// value; a non-zero answer skips that route. No data type is matched here. The event is cleared
// once at the end.
int krGFcreateAndRouteEvents(KrNode* sender, KrEventCreator create) {
    REQUIRE(sender != nullptr && create != nullptr);
    CascadeScope scope;
    KrMwEvent event;
    krGFinitKrMwEvent(&event);
    int result = 0;
    for (int i = 0; i < sender->routes.count; ++i) {
        event.sender = sender;
        event.eventName = sender->routes.route[i].srcEventName;
        event.fieldKind = sender->routes.route[i].srcFieldKind;
        if (create(sender, &event) != 0)
            continue;
        if (deliverAlongRoute(sender, i, &event) != 0)
            result = -1;
    }
    krGFclearKrMwEvent(&event);
    return result;
}

// --- Enumeration ----------------------------------------------------------------------

namespace {

// Only these four types keep a per-world list that can be enumerated; any other type gives null.
tagSNode** enumerableList(KrWorld* world, int vrmlType) {
    switch (vrmlType) {
    case krGEBackground:
        return &world->backgroundNodes;
    case krGENavigationInfo:
        return &world->navigationInfoNodes;
    case krGEScript:
        return &world->scriptNodes;
    case krGETimeSensor:
        return &world->timeSensorNodes;
    default:
        return nullptr;
    }
}

// Finds the node returned last and gives the cell after it.
tagSNode* cellAfter(tagSNode* list, const KrNode* node) {
    for (tagSNode* cell = list; cell != nullptr; cell = cell->next)
        if (cell->data == node)
            return cell->next;
    return nullptr; // the node left the list: the enumeration is over
}

} // namespace

// A call with a different world or type, or with no previous node, starts at the list head;
// otherwise it continues after the node returned last. Example: a list [a, b] gives a, b, then
// null, which resets the walk, so the next call gives a again. An empty list gives null and leaves
// the walk as it was.
KrNode* krGFenumerateNode(KrWorld* world, int vrmlType) {
    if (world == nullptr)
        return nullptr;
    tagSNode** list = enumerableList(world, vrmlType);
    if (list == nullptr || *list == nullptr)
        return nullptr;
    NodeEnumeration& walk = enumeration();
    const bool continuing =
        walk.world == world && walk.vrmlType == vrmlType && walk.last != nullptr;
    tagSNode* cell = continuing ? cellAfter(*list, walk.last) : *list;
    if (cell == nullptr) {
        walk = NodeEnumeration{};
        return nullptr;
    }
    walk = NodeEnumeration{world, vrmlType, static_cast<KrNode*>(cell->data)};
    return walk.last;
}
