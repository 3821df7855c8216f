/*
 * Reads PROTO instances and expands each from the body its PROTO world stores. krPFsetUnNode sorts
 * an instance's entries into field and event lists, and its IS links into lists by kind.
 * krPFtrvUnNode finds the PROTO world by protoName under the main world and makes a
 * KrProtoInstance with copies of that world's interface. It walks the body with the instance
 * current in the read state and a fresh DEF-name table, hangs the instance on the first object or
 * node the body made, then pushes the instance's own field values into it. krPFaddMappingForProto,
 * reached for records with IS links, joins their fields to the current instance's entries. The
 * read state's protoInstance and protoInstanceDepth are shared by nested expansions and restored
 * each time a body walk ends.
 */
#include "proto_instances.h"

#include <cassert>
#include <cstring>

#include "attribute_bridge.h"
#include "base/dictionary.h"
#include "base/field_types.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "base/slist.h"
#include "dispatch.h"
#include "node_list.h"
#include "nodes/proto.h"
#include "parser_entry.h"
#include "parser_messages.h"
#include "read_state.h"
#include "readers/reader_records.h"
#include "readers/reader_rows.h"
#include "readers/script_readers.h"
#include "scene/names.h"
#include "scene/object.h"
#include "scene/world.h"
#include "traversal.h"
#include "value_readers.h"

namespace {

// Passed as the authoring code of every instance head, together with the record's line and the url
// hash.
constexpr int kAuthoringFromArguments = 33;

// An instance whose body holds an instance of itself, directly or through
// others, would expand without end; the walk budget of the traversal bounds
// the number of records an expansion visits, this bounds its depth.
constexpr int kMaxInstanceDepth = 32;

// Only the end row, so an instance has no fixed field and every entry is one of its interface's.
const VpFieldInfo kNoFields[] = {{0, 0, 0, ""}};

// --- The record ------------------------------------------------------------------------

void* krPFnewUnNode() {
    return newRecord("krPFnewUnNode", "VpUnNode", VpUnNode{});
}

void krPFdelUnNode(void* data) {
    auto* record = static_cast<VpUnNode*>(data);
    // A null record is accepted and nothing is freed.
    if (record == nullptr)
        return;
    for (VpMFIS* list :
         {&record->eventInIS, &record->eventOutIS, &record->fieldIS, &record->exposedFieldIS})
        krPFclearMFIS(list);
    krPFclearMFEvent(&record->eventIns);
    krPFclearMFEvent(&record->eventOuts);
    krPFclearMFField(&record->fields);
    krPFclearMFField(&record->exposedFields);
    deleteRecord<VpUnNode>(record);
}

int krPFsetUnNode(VpNodeList* record, VpFieldList* field, void* value) {
    assert(record != nullptr && field != nullptr && value != nullptr);
    auto* data = static_cast<VpUnNode*>(record->nodeData);
    if (data == nullptr)
        return -1;
    // An IS link is kept twice: in isList, which holds all links, and in the list of its kind. A
    // kind without a list fails before either add.
    if (field->fieldId == krGEfieldIS) {
        VpMFIS* kindList = krPFisListOfKind(data, field->kind);
        if (kindList == nullptr)
            return -1;
        if (int result = krPFaddMFIS(&data->isList, field); result != 0)
            return result;
        return krPFaddMFIS(kindList, field);
    }
    // Ordinary entries go to the list of their kind; any other kind fails with -1.
    switch (field->kind) {
    case kExposedField:
        return krPFaddMFField(&data->exposedFields, field);
    case kField:
        return krPFaddMFField(&data->fields, field);
    case kEventOut:
    case kEventIn: {
        int result = krPFaddMFEvent(field->kind == kEventIn ? &data->eventIns : &data->eventOuts,
                                    field);
        // An event given a value in an instance keeps its name and type;
        // the value read is released.
        if (result == 0)
            krPFfreeFieldValue(field->type, krPFcopyFieldValue(field->type, value));
        return result;
    }
    default:
        return -1;
    }
}

int krPFsrhUnNode(VpFieldList* field) {
    return krPFsearchFieldInfo(kNoFields, field);
}

const VpFieldInfo* krPFgetFieldInfoUnNode() {
    return kNoFields;
}

// --- The instance traversal ----------------------------------------------------------------

void releaseInstance(KrProtoInstance* instance) {
    if (instance == nullptr)
        return;
    // The name is unregistered while the head is still valid, then the instance goes.
    krGFunregisterNodeName(&instance->head);
    krGFdeleteKrProtoInstance(instance);
}

KrProtoInstance* createKrProtoInstance(VpNodeList* record, int* result) {
    // Result codes: -1 when there is no world, -5 when allocation fails, otherwise the code
    // krGFregisterNodeName gave.
    KrWorld* world = krPFgetKrWorld();
    if (world == nullptr) {
        krPFwarning("createKrProtoInstance", "KrWorld is null.");
        *result = -1;
        return nullptr;
    }
    KrProtoInstance* instance = krGFnewKrProtoInstance();
    if (instance == nullptr) {
        krPFwarning("createKrProtoInstance", "krGFnewKrProtoInstance( ) failed.");
        *result = -5;
        return nullptr;
    }
    instance->head.world = world;
    krPFsetKrAuthInfoInKrNode(&instance->head, kAuthoringFromArguments, record->line,
                              krPFgetKrUrlHash());
    if (record->defName != nullptr) {
        // The DEF name sits in comment slot 1 of the head before krGFregisterNodeName runs.
        instance->head.comment[1] = krStrdup(record->defName);
        if (instance->head.comment[1] == nullptr) {
            krPFwarning("createKrProtoInstance", "cannot allocate memory for DEF name.");
            // Not registered yet, so deleting is enough here, without releaseInstance.
            krGFdeleteKrProtoInstance(instance);
            *result = -5;
            return nullptr;
        }
    }
    // Both 0 and -1 from registration let the instance go on; any other code ends it.
    if (int registered = krGFregisterNodeName(&instance->head);
        registered != 0 && registered != -1) {
        krPFwarning("createKrProtoInstance", "krGFregisterNodeName( ) failed.");
        krGFdeleteKrProtoInstance(instance);
        *result = registered;
        return nullptr;
    }
    *result = 0;
    return instance;
}

// Each copy goes to the front of the instance's list of its kind.
int newCopyProtoField(KrProtoInstance* instance, const KrProto& proto) {
    struct Copying {
        tagSNode* from;
        tagSNode** to;
        const char* failure;
    };
    // Fields, eventIns and eventOuts of the KrProto are copied into the matching instance lists.
    const Copying lists[] = {
        {proto.fields, &instance->fields, "fail to new copy for field."},
        {proto.eventIns, &instance->eventIns, "fail to new copy for eventIn."},
        {proto.eventOuts, &instance->eventOuts, "fail to new copy for eventOut."},
    };
    for (const Copying& list : lists) {
        for (tagSNode* cell = list.from; cell != nullptr; cell = cell->next) {
            KrProtoField* copy = krGFnewCopyKrProtoField(static_cast<KrProtoField*>(cell->data));
            // A null copy or an insert returning 0 stops the copying with -5; copies inserted
            // before stay on the instance. Because each goes to the front, PROTO fields a then b
            // end up as b, a ahead of anything already listed.
            if (copy == nullptr || slInsert(list.to, copy) == 0) {
                krGFdeleteKrProtoField(copy);
                krPFwarning("trvUnNodeMW", "%s", list.failure);
                return -5;
            }
        }
    }
    return 0;
}

// What the body made: its first scene object and its first VRML 2.0 node.
struct BodyResult {
    KrObj* root = nullptr;
    KrNode* node = nullptr;
};

// Walks the body once. Later scene objects are deleted; VRML 2.0 node
// records stay in their world, which owns them and whose routes may name
// them.
int walkBody(VpNodeList* first, BodyResult& made) {
    // Following nextAfterSubtree visits only the body's top-level records; krPFtrvNode takes care
    // of their children.
    for (VpNodeList* record = first; record != nullptr; record = record->nextAfterSubtree) {
        // The body is walked once per instance: what an earlier walk made
        // belongs to that instance.
        record->obj = nullptr;
        record->mwNode = nullptr;
        record->leaves = nullptr;
        // A top-level body record borrows the default parent for its traversal and gives it back,
        // so the stored body stays parentless for the next instance.
        if (record->parent == nullptr)
            record->parent = krPFdefaultParent();
        int result = krPFtrvNode(record);
        if (record->parent == krPFdefaultParent())
            record->parent = nullptr;
        // The first failure ends the walk; what made already holds is undone by failInstance.
        if (result != 0)
            return result;
        // For records making an object, a node, and another object: root is the first object, node
        // the second record's node, and the third object is deleted.
        if (record->obj != nullptr) {
            if (made.root == nullptr)
                made.root = record->obj;
            else
                krPFdelKrObjForItself("trvUnNodeMW", &record->obj);
        } else if (record->mwNode != nullptr && made.node == nullptr) {
            made.node = record->mwNode;
        }
    }
    return 0;
}

// The node takes the instance; one that already stands for an inner
// instance keeps it inside the new one.
void hangInstance(KrNode* node, KrProtoInstance* instance) {
    // The new instance goes in front; the one the node held before becomes its inner instance.
    instance->inner = node->pProtoInstance;
    node->pProtoInstance = instance;
}

int pushList(KrProtoInstance* instance, const VpMFField& list) {
    for (int i = 0; i < list.count; ++i) {
        const VpSFField& entry = list.fields[i];
        // Names are interned as global words, the key krGFsetProtoInstanceFieldOrEventInOut takes.
        KrDictionaryEntry* word = krGFregisterGlobalWord(entry.name);
        if (word == nullptr) {
            krPFmessage(__LINE__, __FILE__, 0, kMsgCannotRegisterProtoField, entry.name);
            return -1;
        }
        // The holder keeps the converted value alive until the set call returns.
        SceneValueHolder holder;
        void* value = sceneValueOf(entry.type, entry.value, holder);
        // A null value is skipped without a report, except for SFNode and SFString entries, which
        // are sent even when null.
        if (value == nullptr && entry.type != krGEsfNode && entry.type != krGEsfString)
            continue;
        int result = krGFsetProtoInstanceFieldOrEventInOut(&instance->head, word, entry.type, value);
        if (result != 0) {
            krPFmessage(__LINE__, __FILE__, 0, kMsgCannotInitProtoField, entry.name);
            return result;
        }
    }
    return 0;
}

// The instance's own values reach the body through its mappings. Events
// given in an instance carry no value to send.
int setInstanceValues(KrProtoInstance* instance, const VpUnNode& data) {
    // Fields go before exposed fields; the first failure stops both.
    if (int result = pushList(instance, data.fields); result != 0)
        return result;
    return pushList(instance, data.exposedFields);
}

// Sets the current instance and counts the nesting for the span of a body walk. The destructor
// restores both on every return path, so a failing walk leaves the read state as it found it.
struct CurrentInstanceScope {
    explicit CurrentInstanceScope(KrProtoInstance* instance) : saved(readState().protoInstance) {
        readState().protoInstance = instance;
        ++readState().protoInstanceDepth;
    }
    ~CurrentInstanceScope() {
        readState().protoInstance = saved;
        --readState().protoInstanceDepth;
    }
    CurrentInstanceScope(const CurrentInstanceScope&) = delete;
    CurrentInstanceScope& operator=(const CurrentInstanceScope&) = delete;
    KrProtoInstance* saved;
};

int traverseBody(KrProtoInstance* instance, const KrProto& proto, BodyResult& made) {
    const CurrentInstanceScope scope(instance);
    // If the push fails the scope still undoes the current instance and depth.
    if (int result = krGFpushNodeNameTable(); result != 0)
        return result;
    // Taken right after the push, so the table deleted below is the body's own.
    KrNodeNameTable* bodyNames = krGFgetCurrentNodeNameTable();
    int result = walkBody(proto.bodyNodeList, made);
    // The body's DEF names end with it: the table goes, and the one around
    // the instance is current again.
    krGFdeleteNodeNameTable(bodyNames);
    return result;
}

// Undoes a failed expansion. If the instance was hung on the root object or node, the holder gets
// the inner instance back before the instance is released. Before hangInstance neither pointer
// matches, and nothing is unhooked. The root object is deleted; a node stays in its world.
void failInstance(VpNodeList* record, KrProtoInstance* instance, BodyResult& made) {
    if (made.root != nullptr && made.root->head.pProtoInstance == instance) {
        made.root->head.pProtoInstance = instance->inner;
        instance->inner = nullptr;
    }
    if (made.node != nullptr && made.node->pProtoInstance == instance) {
        made.node->pProtoInstance = instance->inner;
        instance->inner = nullptr;
    }
    releaseInstance(instance);
    krPFdelKrObjForItself("trvUnNodeMW", &made.root);
    record->obj = nullptr;
    record->mwNode = nullptr;
    record->leaves = nullptr;
}

int trvUnNodeMW(VpNodeList* record) {
    auto* data = static_cast<VpUnNode*>(record->nodeData);
    if (data == nullptr) {
        krPFwarning("trvUnNodeMW", "'%s' has no data.",
                    record->protoName != nullptr ? record->protoName : "");
        return -1;
    }
    // Depth counts body walks in progress: a top-level instance sees 0 and one in its body sees 1,
    // so the instance that sees 32 is refused, and at most 32 levels expand.
    if (readState().protoInstanceDepth >= kMaxInstanceDepth) {
        krPFwarning("trvUnNodeMW", "line %lu: PROTO instances of '%s' nest too deep.",
                    record->line, record->protoName != nullptr ? record->protoName : "");
        return -1;
    }
    int result = 0;
    KrProtoInstance* instance = createKrProtoInstance(record, &result);
    if (instance == nullptr)
        return result;
    // Only the main world is searched; a nameless record or a missing main world finds nothing.
    KrWorld* protoWorld =
        record->protoName != nullptr && krPFgetMainKrWorld() != nullptr
            ? krGFfindKrWorldAsProto(krPFgetMainKrWorld(), record->protoName)
            : nullptr;
    if (protoWorld == nullptr || protoWorld->m_pProto == nullptr) {
        krPFwarning("trvUnNodeMW", "cannot found proto world.");
        releaseInstance(instance);
        return -1;
    }
    BodyResult made;
    // Interface copies come first, then the body; a failure in either goes to failInstance.
    result = newCopyProtoField(instance, *protoWorld->m_pProto);
    if (result == 0)
        result = traverseBody(instance, *protoWorld->m_pProto, made);
    if (result != 0) {
        failInstance(record, instance, made);
        return result;
    }
    // A scene object's head is preferred over a bare node as the holder.
    KrNode* holder = made.root != nullptr ? &made.root->head : made.node;
    if (holder == nullptr) {
        // Nothing of the body stands for the instance, so nothing can own it.
        releaseInstance(instance);
        record->obj = nullptr;
        record->mwNode = nullptr;
        return 0;
    }
    // The instance is hung before its values are pushed, so a failure while pushing them unhooks
    // it through failInstance.
    hangInstance(holder, instance);
    result = setInstanceValues(instance, *data);
    if (result != 0) {
        failInstance(record, instance, made);
        return result;
    }
    // The record then stands for the root object and for no node.
    if (made.root != nullptr) {
        record->obj = made.root;
        record->mwNode = nullptr;
        return 0;
    }
    // When a record is found for the node's VRML type, krPFsetKrMwNodeKr2Vp links it to made.node.
    if (VpNodeList* inForce = krPFgetVpNodeListForKrMwNode(made.node->vrmlType))
        krPFsetKrMwNodeKr2Vp(inForce, made.node);
    record->obj = nullptr;
    record->mwNode = made.node;
    return 0;
}

int krPFtrvUnNode(VpNodeList* record) {
    assert(record != nullptr);
    // Only Moving Worlds records expand; others fail with -1.
    if (record->version != krGEversionMovingWorlds)
        return -1;
    int result = trvUnNodeMW(record);
    if (result != 0)
        return result;
    // An instance inside another's body binds its own IS links to the outer
    // instance, through its own interface.
    KrNode* made = record->obj != nullptr ? &record->obj->head : record->mwNode;
    // readState().protoInstance is the outer instance again here, since the scope of this
    // expansion has ended.
    if (made != nullptr && made->pProtoInstance != nullptr && readState().protoInstance != nullptr)
        result = krPFaddMappingForProto(&made->pProtoInstance->head, record);
    // The subtree is skipped only when the expansion and its mapping both succeeded.
    if (result == 0)
        skipRecordSubtree(record);
    return result;
}

// --- IS links -------------------------------------------------------------------------------

// Which of the instance's lists holds the name: fields, then eventIns, then
// eventOuts.
enum class EntryList { None, Field, EventIn, EventOut };

EntryList findEntryList(KrProtoInstance* instance, const char* name) {
    // Words are interned, so pointers to entries are compared rather than strings. A name that
    // cannot be registered matches no list, and the first list holding it wins.
    KrDictionaryEntry* word = krGFregisterGlobalWord(name);
    if (word == nullptr)
        return EntryList::None;
    auto holds = [word](tagSNode* list) {
        for (tagSNode* cell = list; cell != nullptr; cell = cell->next)
            if (static_cast<KrProtoField*>(cell->data)->field.name == word)
                return true;
        return false;
    };
    if (holds(instance->fields))
        return EntryList::Field;
    if (holds(instance->eventIns))
        return EntryList::EventIn;
    if (holds(instance->eventOuts))
        return EntryList::EventOut;
    return EntryList::None;
}

// A field of the node's own: its kind, or kind 1 with the field's name for
// a field the node declares itself (a Script's, an instance's).
int fieldKindFor(const KrNode* node, const char* fieldName, const char** mappedName) {
    *mappedName = nullptr;
    // Script and PROTO nodes always map by name. For other nodes a kind krGFstr2VRMLFieldKind
    // knows is used with no name. 0 or krGEfieldUserDefined falls through to krGEfieldUserDefined
    // with the field's name, as it does for any name on a Script.
    if (node->vrmlType != krGEScript && node->vrmlType != krGEPROTO) {
        const int kind = krGFstr2VRMLFieldKind(fieldName);
        if (kind != 0 && kind != krGEfieldUserDefined)
            return kind;
    }
    *mappedName = fieldName;
    return krGEfieldUserDefined;
}

} // namespace

int krPFaddMappingForProto(KrNode* node, VpNodeList* record) {
    // A record without IS links needs no instance and returns 0 with no warning.
    if (node == nullptr || record == nullptr || record->isList == nullptr ||
        record->isList->count == 0)
        return 0;
    KrProtoInstance* instance = readState().protoInstance;
    if (instance == nullptr) {
        krPFwarning("krPFaddMappingForProto", "no PROTO instance.");
        return -1;
    }
    const VpMFIS& links = *record->isList;
    for (int i = 0; i < links.count; ++i) {
        const VpSFIS& link = links.links[i];
        // A link lacking either name is passed over; a link whose interface name is in no instance
        // list adds nothing.
        if (link.fieldName == nullptr || link.interfaceName == nullptr)
            continue;
        const char* mappedName = nullptr;
        const int kind = fieldKindFor(node, link.fieldName, &mappedName);
        switch (findEntryList(instance, link.interfaceName)) {
        case EntryList::Field:
            krGFaddMappingForProtoField(instance, link.interfaceName, node, mappedName, kind);
            break;
        case EntryList::EventIn:
            krGFaddMappingForProtoEventIn(instance, link.interfaceName, node, mappedName, kind);
            break;
        case EntryList::EventOut:
            krGFaddMappingForProtoEventOut(instance, link.interfaceName, node, mappedName, kind);
            break;
        case EntryList::None:
            break;
        }
    }
    // After the links, the record is linked to the node; a failure there is the function's result.
    if (int result = krPFsetKrMwNodeKr2Vp(record, node); result != 0) {
        krPFwarning("krPFaddMappingForProto", "krPFsetKrMwNodeKr2Vp( ) failed.");
        return result;
    }
    return 0;
}

KrProtoInstance* krPFgetCurrentProtoInstance() {
    return readState().protoInstance;
}

// The instance reader fills the same nine slots as the PROTO readers, leaving the sixth to eighth
// empty.
const VpNodeReader krPFUnNodeReader = {krPFnewUnNode, krPFdelUnNode, krPFsetUnNode,
                                       krPFsrhUnNode, krPFtrvUnNode, nullptr,
                                       nullptr,       nullptr,       krPFgetFieldInfoUnNode};
