/*
 * Reads three nodes: SpinGroup (VRML 1.0 only), the WWWAnchor of VRML 1.0 that also serves as the
 * Anchor of VRML 2.0, and Kavo_BindSharedNode. SpinGroup and anchor records are traversed as
 * groups, and their trvRest slots then add an extension to the group's object: a KrSpinGroup, or a
 * KrWWWAnchor built from the url, description, map and, for 2.0, parameter. Kavo_BindSharedNode
 * builds no object of its own: it traverses its script, finds the object its transformNode stands
 * for, gives that object a new id and binds it to the script's node, looked up by DEF name.
 */
#include "readers/spin_anchor_shared_readers.h"

#include "base/field_types.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "host/links.h"
#include "keywords.h"
#include "node_list.h"
#include "parser_entry.h"
#include "parser_messages.h"
#include "readers/field_store.h"
#include "readers/grouping_readers.h"
#include "readers/reader_records.h"
#include "readers/reader_rows.h"
#include "scene/extension.h"
#include "scene/extension_records.h"
#include "scene/names.h"
#include "scene/object.h"
#include "scene/object_ids.h"
#include "base/diagnostics.h"
#include "traversal.h"
#include "writer_notices.h"

namespace {

// The writer's Live3D bit that tells it the input holds a spin group.
constexpr int kSpinGroupBit = 1;

// Both SpinGroup fields exist only in VRML 1.0.
constexpr VpFieldInfo kSpinGroupFields[] = {
    {kFieldVrml10, krGEsfRotation, krGEfieldRotation, "rotation"},
    {kFieldVrml10, krGEsfBool, krGEfieldLocal, "local"},
    {0, 0, 0, ""},
};

// The 2.0 Anchor fields share one table with the 1.0 name and map fields; name is stored in the
// same url slot.
constexpr VpFieldInfo kAnchorFields[] = {
    {kExposedField, krGEmfNode, krGEfieldChildren, "children"},
    {kExposedField, krGEsfString, krGEfieldDescription, "description"},
    {kExposedField, krGEmfString, krGEfieldParameter, "parameter"},
    {kExposedField, krGEmfString, krGEfieldUrl, "url"},
    {kField, krGEsfVec3f, krGEfieldBboxCenter, "bboxCenter"},
    {kField, krGEsfVec3f, krGEfieldBboxSize, "bboxSize"},
    {kEventIn, krGEmfNode, krGEfieldAddChildren, "addChildren"},
    {kEventIn, krGEmfNode, krGEfieldRemoveChildren, "removeChildren"},
    {kFieldVrml10, krGEmfString, krGEfieldName, "name"},
    {kFieldVrml10, krGEsfEnum, krGEfieldMap, "map"},
    {0, 0, 0, ""},
};

// Both fields hold one node each.
constexpr VpFieldInfo kBindSharedNodeFields[] = {
    {kExposedField, krGEsfNode, krGEfieldTransformNode, "transformNode"},
    {kExposedField, krGEsfNode, krGEfieldScriptNode, "scriptNode"},
    {0, 0, 0, ""},
};

// Besides the two node cells, this table also routes IS fields to isList.
constexpr FieldStore kBindSharedNodeStores[] = {
    KR_FIELD_STORE(VpKavo_BindSharedNode, krGEfieldTransformNode, NodeCell, transformNode),
    KR_FIELD_STORE(VpKavo_BindSharedNode, krGEfieldScriptNode, NodeCell, scriptNode),
    KR_FIELD_STORE(VpKavo_BindSharedNode, krGEfieldIS, Interface, isList),
};

// Moves a string list into the slot, freeing the slot's old strings.
void takeStrings(KrMFString& slot, void* value) {
    auto* list = static_cast<KrMFString*>(value);
    krGFclearMFString(&slot);
    slot = *list;
    *list = KrMFString{0, nullptr};
}

// Extension 10 of the Anchor's object, made in its trvRest slot so that the
// group traversals of both versions build it.
int attachAnchor(VpNodeList* record) {
    // Both the record's data and its object must exist, else -1.
    const auto* fields = static_cast<const VpWWWAnchor*>(record->nodeData);
    if (fields == nullptr || record->obj == nullptr)
        return -1;
    KrWWWAnchor anchor;
    krGFinitKrWWWAnchor(&anchor);
    // Only the first url is used; an empty list or a null first entry leaves the anchor unnamed.
    if (fields->url.count >= 1 && fields->url.array != nullptr && fields->url.array[0] != nullptr)
        if (int result =
                krGFsetNameKrWWWAnchor(&anchor, fields->url.array[0], krPFgetKrUrlHash());
            result != 0)
            return result;
    // Each setter runs only if every earlier one succeeded, so the first failure's code is the one
    // returned.
    int result = krGFsetDescriptionKrWWWAnchor(&anchor, fields->description);
    if (result == 0) {
        // An unknown map value is set as an empty string.
        const char* map = krPFmapType2Str(fields->map);
        result = krGFsetMapKrWWWAnchor(&anchor, map != nullptr ? map : "");
    }
    // Parameters are set only for VRML 2.0 records.
    if (result == 0 && record->version == krGEversionMovingWorlds)
        result = krGFsetParameterKrWWWAnchor(&anchor, &fields->parameter);
    if (result == 0)
        result = krGFsetKrWWWAnchorInKrObjExtension(record->obj, &anchor);
    // On any failure after the name, the local anchor is cleared before returning; on success it
    // has been handed to the object.
    if (result != 0)
        krGFclearKrWWWAnchor(&anchor);
    return result;
}

// Wraps attachAnchor for the trvRest slot of the anchor's row.
int traverseRestAnchor(VpNodeList* record) {
    return attachAnchor(record);
}

} // namespace

// --- SpinGroup -------------------------------------------------------------------------

void* krPFnewSpinGroup() {
    // The writer's bit is set before allocating, so a SpinGroup in the input is noted even if its
    // record cannot be made.
    krPF1to2dumpSetLive3D(kSpinGroupBit);
    auto* record = allocRecord<VpSpinGroup>("krPFnewSpinGroup", "VpSpinGroup");
    if (record != nullptr)
        *record = VpSpinGroup{{0, 0, 1, 0}, 1};
    return record;
}

// The record owns nothing besides itself.
void krPFdelSpinGroup(void* data) {
    krFree(data);
}

int krPFsetSpinGroup(VpNodeList* record, VpFieldList* field, void* value) {
    auto* fields = static_cast<VpSpinGroup*>(record->nodeData);
    if (fields == nullptr)
        return -1;
    // Only rotation and local are stored; any other field id gives -1.
    switch (field->fieldId) {
    case krGEfieldRotation:
        fields->rotation = *static_cast<const KrSFRotation*>(value);
        return 0;
    case krGEfieldLocal:
        fields->local = *static_cast<const int32_t*>(value);
        return 0;
    default:
        return -1;
    }
}

int krPFsrhSpinGroup(VpFieldList* field) {
    return krPFsearchFieldInfo(kSpinGroupFields, field);
}

int krPFtrvSpinGroup(VpNodeList* record) {
    // A SpinGroup read in any version but VRML 1.0 fails with -1.
    if (record->version != krGEversionVRML10)
        return -1;
    return krPFtraverseGroup10(record, "krPFtrvSpinGroup", "trvSpinGroup10");
}

// A record without data still gets the default spin; the extension is freed here only when its
// registration fails.
int krPFtrvRestSpinGroup(VpNodeList* record) {
    const auto* fields = static_cast<const VpSpinGroup*>(record->nodeData);
    auto* spin = allocRecord<KrSpinGroup>("krPFtrvRestSpinGroup", "KrSpinGroup");
    if (spin == nullptr)
        return -5;
    *spin = fields != nullptr ? KrSpinGroup{fields->rotation, fields->local}
                              : KrSpinGroup{{0, 0, 1, 0}, 1};
    if (int result = krRegisterObjExtension(record->obj, krSpinGroupNode, spin); result != 0) {
        krPFwarning("krPFtrvRestSpinGroup", "krRegisterObjExtension( ) failed.");
        krFree(spin);
        return result;
    }
    return 0;
}

// --- WWWAnchor / Anchor ----------------------------------------------------------------------

void* krPFnewWWWAnchor() {
    // The record is zeroed, then bboxSize set to (-1,-1,-1) and both events named as MFNode
    // events.
    auto* record = allocRecord<VpWWWAnchor>("krPFnewWWWAnchor", "VpWWWAnchor");
    if (record == nullptr)
        return nullptr;
    *record = VpWWWAnchor{};
    krPFinitMFNode(&record->children);
    record->bboxSize = KrSFVec3f{-1, -1, -1};
    krPFinitSFEvent(&record->addChildren);
    krPFinitSFEvent(&record->removeChildren);
    // If either event cannot be set, both are cleared and the record freed, so no half-made record
    // is returned.
    if (krPFsetSFEvent(&record->addChildren, krGEmfNode, "addChildren", 0) != 0 ||
        krPFsetSFEvent(&record->removeChildren, krGEmfNode, "removeChildren", 0) != 0) {
        krPFclearSFEvent(&record->addChildren);
        krPFclearSFEvent(&record->removeChildren);
        krFree(record);
        return nullptr;
    }
    linkIsList(&record->isList);
    return record;
}

// Every owned member is released before the record itself, including the description string.
void krPFdelWWWAnchor(void* data) {
    auto* record = static_cast<VpWWWAnchor*>(data);
    if (record == nullptr)
        return;
    krPFclearMFIS(&record->isList);
    krPFclearSFEvent(&record->addChildren);
    krPFclearSFEvent(&record->removeChildren);
    krGFclearMFString(&record->parameter);
    krGFclearMFString(&record->url);
    krPFclearMFNode(&record->children);
    krFree(record->description);
    krFree(record);
}

int krPFsetWWWAnchor(VpNodeList* record, VpFieldList* field, void* value) {
    auto* fields = static_cast<VpWWWAnchor*>(record->nodeData);
    if (fields == nullptr)
        return -1;
    switch (field->fieldId) {
    case krGEfieldChildren:
        // The old children are cleared before the new list is taken over by copy.
        krPFclearMFNode(&fields->children);
        fields->children = *static_cast<VpMFNode*>(value);
        return 0;
    case krGEfieldDescription:
        // The description string is taken over and the old one freed.
        krFree(fields->description);
        fields->description = static_cast<char*>(value);
        return 0;
    case krGEfieldParameter:
        takeStrings(fields->parameter, value);
        return 0;
    case krGEfieldUrl:
    // The VRML 1.0 name goes to the url slot, so either version's link ends up in url.
    case krGEfieldName:
        takeStrings(fields->url, value);
        return 0;
    case krGEfieldBboxCenter:
        fields->bboxCenter = *static_cast<const KrSFVec3f*>(value);
        return 0;
    case krGEfieldBboxSize:
        fields->bboxSize = *static_cast<const KrSFVec3f*>(value);
        return 0;
    case krGEfieldAddChildren:
    case krGEfieldRemoveChildren:
        // The nodes stay in the parser-node list; only the list is ours.
        krPFclearMFNode(static_cast<VpMFNode*>(value));
        return 0;
    // The map name is converted to its value; an unknown name returns -1 and leaves the stored map
    // unchanged.
    case krGEfieldMap: {
        int map = 0;
        if (krPFstr2MapType(static_cast<const char*>(value), &map) != 0)
            return -1;
        fields->map = map;
        return 0;
    }
    case krGEfieldIS:
        // IS fields are appended to the record's list.
        return krPFaddMFIS(&fields->isList, field);
    default:
        return -1;
    }
}

int krPFsrhWWWAnchor(VpFieldList* field) {
    return krPFsearchFieldInfo(kAnchorFields, field);
}

// VRML 1.0 records go through the 1.0 group traversal and 2.0 records through the 2.0 one over
// their children; any other version returns -1, as does a record without data.
int krPFtrvWWWAnchor(VpNodeList* record) {
    auto* fields = static_cast<VpWWWAnchor*>(record->nodeData);
    if (record->version == krGEversionVRML10) {
        if (fields == nullptr) {
            krPFwarning("trvWWWAnchor10", "WWWAnchor has no data.");
            return -1;
        }
        return krPFtraverseGroup10(record, "trvWWWAnchor10", "trvWWWAnchor10");
    }
    if (record->version != krGEversionMovingWorlds)
        return -1;
    if (fields == nullptr) {
        krPFwarning("trvWWWAnchorMW", "Anchor has no data.");
        return -1;
    }
    return krPFtraverseGroupMW(record, &fields->children, "trvWWWAnchorMW");
}

const VpFieldInfo* krPFgetFieldInfoWWWAnchor() {
    return kAnchorFields;
}

// --- Kavo_BindSharedNode ------------------------------------------------------------------

void* krPFnewKavo_BindSharedNode() {
    // Both node cells start empty and the IS list is linked to the record.
    auto* record =
        allocRecord<VpKavo_BindSharedNode>("krPFnewKavo_BindSharedNode", "VpKavo_BindSharedNode");
    if (record == nullptr)
        return nullptr;
    krPFinitSFNode(&record->transformNode);
    krPFinitSFNode(&record->scriptNode);
    linkIsList(&record->isList);
    return record;
}

void krPFdelKavo_BindSharedNode(void* data) {
    auto* record = static_cast<VpKavo_BindSharedNode*>(data);
    if (record == nullptr)
        return;
    // The IS list and both node cells are cleared before the record is freed.
    krPFclearMFIS(&record->isList);
    krPFclearSFNode(&record->transformNode);
    krPFclearSFNode(&record->scriptNode);
    krFree(record);
}

int krPFsetKavo_BindSharedNode(VpNodeList* record, VpFieldList* field, void* value) {
    // Fields are stored by the table.
    return storeFieldByTable(kBindSharedNodeStores, record, field, value);
}

int krPFsrhKavo_BindSharedNode(VpFieldList* field) {
    return krPFsearchFieldInfo(kBindSharedNodeFields, field);
}

namespace {

// The DEF name of the script: a USE names its definition's.
const char* scriptDefName(VpNodeList* script) {
    // A USE record carries no DEF name of its own, so the definition's is used when it has one.
    if (krPFisUseVpNodeList(script) && script->defRecord != nullptr)
        return script->defRecord->defName;
    return script->defName;
}

// The object the shared node stands for; the transformNode's object joins
// the parent's object when there is one, else it becomes this record's own
// (a top object).
int findTarget(VpNodeList* record, VpSFNode& transform, KrObj** target) {
    *target = nullptr;
    // An empty transformNode gives no target and no error.
    VpNodeList* node = transform.first;
    if (node == nullptr)
        return 0;
    // A USE is not traversed again; its target is the object its definition already built, or none
    // if that record is missing.
    if (krPFisUseVpNodeList(node)) {
        if (node->defRecord != nullptr)
            *target = node->defRecord->obj;
        return 0;
    }
    if (record->parent != nullptr && record->parent != krPFdefaultParent()) {
        // The parent's object is borrowed only for the call, so the transformNode's object joins
        // the parent's children, and the target is the node's own object.
        record->obj = record->parent->obj;
        const int result = krPFtrvStackingSFNodeMW(record, &transform);
        record->obj = nullptr;
        if (result != 0)
            return result;
        *target = node->obj;
        return 0;
    }
    // With no real parent the transformNode's object becomes this record's, and a failure deletes
    // it.
    if (int result = krPFtrvStackingSFNodeMW(record, &transform); result != 0) {
        krPFdelKrObjForVpNodeList("krPFtrvKavo_BindSharedNode", record);
        return result;
    }
    *target = record->obj;
    return 0;
}

// The walk resumes after the last record of the subtree, or after this record when it has none.
void setNextAfterOwnSubtree(VpNodeList* record) {
    record->nextAfterSubtree =
        record->lastOfSubtree != nullptr ? record->lastOfSubtree->next : record->next;
}

} // namespace

int krPFtrvKavo_BindSharedNode(VpNodeList* record) {
    auto* fields = static_cast<VpKavo_BindSharedNode*>(record->nodeData);
    if (fields == nullptr) {
        // A record without data still moves the walk past its subtree.
        setNextAfterOwnSubtree(record);
        return 0;
    }
    const char* scriptName = nullptr;
    if (VpNodeList* script = fields->scriptNode.first; script != nullptr) {
        scriptName = scriptDefName(script);
        // A USE script is not traversed; its definition's name is still taken above.
        if (!krPFisUseVpNodeList(script))
            if (int result = krPFtrvStackingSFNodeMW(record, &fields->scriptNode); result != 0) {
                krPFdelKrObjForVpNodeList("krPFtrvKavo_BindSharedNode", record);
                return result;
            }
    }
    KrObj* target = nullptr;
    // A failed traversal returns at once, before any id is made.
    if (int result = findTarget(record, fields->transformNode, &target); result != 0)
        return result;
    // A missing target only warns: no id is made and the traversal still succeeds.
    if (target == nullptr) {
        krPFverboseWarning("krPFtrvKavo_BindSharedNode",
                           "Syntax error: Line %lu: 'transformNode' field is not specified or the "
                           "field value is invalid in Kavo_BindSharedNode node.",
                           record->line);
    } else {
        // Each bound object gets a new id; failing to make or assign it returns -1.
        KrId id = krGetInvalidId();
        if (krNewKBSNId(&id) != 0) {
            krError("krPFtrvKavo_BindSharedNode: krNewKBSNId failed.");
            return -1;
        }
        if (krObjAssignId(target, id) != 0) {
            krError("krPFtrvKavo_BindSharedNode: krObjAssignId failed.");
            return -1;
        }
        // The script is found again by its DEF name among the registered nodes.
        if (scriptName != nullptr)
            target->slots.edit().boundSharedNode = krGFlookupNodeName(scriptName);
    }
    setNextAfterOwnSubtree(record);
    return 0;
}

const VpFieldInfo* krPFgetFieldInfoKavo_BindSharedNode() {
    return kBindSharedNodeFields;
}

// The shared node has no leaf or trvRest slot: all its work happens in traversal.
const VpNodeReader krPFKavo_BindSharedNodeReader = {krPFnewKavo_BindSharedNode,
                                                    krPFdelKavo_BindSharedNode,
                                                    krPFsetKavo_BindSharedNode,
                                                    krPFsrhKavo_BindSharedNode,
                                                    krPFtrvKavo_BindSharedNode,
                                                    nullptr,
                                                    nullptr,
                                                    nullptr,
                                                    krPFgetFieldInfoKavo_BindSharedNode};
// SpinGroup has no field-table getter, only its trvRest extension slot.
const VpNodeReader krPFSpinGroupReader = {
    krPFnewSpinGroup, krPFdelSpinGroup, krPFsetSpinGroup,     krPFsrhSpinGroup, krPFtrvSpinGroup,
    nullptr,          nullptr,          krPFtrvRestSpinGroup, nullptr};
// The anchor's extension is made in trvRest, after either version's group traversal.
const VpNodeReader krPFWWWAnchorReader = {
    krPFnewWWWAnchor, krPFdelWWWAnchor, krPFsetWWWAnchor,   krPFsrhWWWAnchor,         krPFtrvWWWAnchor,
    nullptr,          nullptr,          traverseRestAnchor, krPFgetFieldInfoWWWAnchor};
