/*
 * Builds and tears down PROTO declarations and their instances, and passes an instance's field
 * reads and writes on to the body nodes its entries are mapped to. Interface entries are
 * KrProtoField records kept in singly linked lists and matched by dictionary word pointer, so each
 * name lookup first registers the name as a global word. A declaration lives in a world made by
 * krGFnewKrWorldAsProto and listed on the main world, and krGFaddProto* then append its entries in
 * order. Instances keep their own entry lists; krGFaddMapping* points an entry at a body node and
 * pushes the entry's value through krGFsetProtoInstanceFieldOrEventInOut, which, like its get
 * counterpart, calls the node field functions on the mapped node under one shared depth counter.
 */
#include "nodes/proto.h"

#include "base/diagnostics.h"
#include "base/dictionary.h"
#include "base/field_types.h"
#include "base/memory.h"
#include "base/mf_values.h"
#include "base/node_types.h"
#include "base/slist.h"
#include "host/url_cache.h"
#include "scene/object_ids.h"
#include "scene/world.h"

namespace {

// Reports a failed precondition through krAssertionFailed with this file's tag and the caller's
// line; REQUIRE passes the condition's own text.
void require(bool holds, const char* condition, int line) {
    if (!holds)
        krAssertionFailed(condition, "proto", line);
}
#define REQUIRE(condition) require((condition), #condition, __LINE__)

constexpr int kMimeTypeVrml = 4;

// Forwarding goes from an instance to the nodes of its body, which may be
// instances themselves; the bound keeps a malformed mapping from recursing
// without end. One forwarding runs at a time, so one depth serves them all.
constexpr int kMaxForwardingDepth = 64;
int forwardingDepth = 0;

// Raises the depth on construction and lowers it on destruction, so every return path of a
// forwarding function, early ones included, restores the count; copying is deleted because a copy
// would lower it twice. The outermost forwarding sees depth 1, so tooDeep first holds for the 65th
// nested scope.
struct ForwardingScope {
    ForwardingScope() { ++forwardingDepth; }
    ~ForwardingScope() { --forwardingDepth; }
    ForwardingScope(const ForwardingScope&) = delete;
    ForwardingScope& operator=(const ForwardingScope&) = delete;
    bool tooDeep() const { return forwardingDepth > kMaxForwardingDepth; }
};

KrProtoField* entryOf(void* data) {
    return static_cast<KrProtoField*>(data);
}

// Element release for slDeleteList, so deleting an entry list also clears and frees each entry.
void releaseEntry(void* data) {
    krGFdeleteKrProtoField(entryOf(data));
}

// Compares word pointers, not text, so matching relies on registration giving one pointer per
// name. The first match in list order wins, so a later entry with the same word is never found.
KrProtoField* findByWord(tagSNode* list, const KrDictionaryEntry* word) {
    for (tagSNode* cell = list; cell != nullptr; cell = cell->next)
        if (entryOf(cell->data)->field.name == word)
            return entryOf(cell->data);
    return nullptr;
}

// Fields are searched before eventIns and eventOuts, so a field hides an event of the same name;
// null when no list has the word.
KrProtoField* findProtoInstanceEntry(KrProtoInstance* instance, const KrDictionaryEntry* word) {
    KrProtoField* entry = findByWord(instance->fields, word);
    if (entry == nullptr)
        entry = findByWord(instance->eventIns, word);
    if (entry == nullptr)
        entry = findByWord(instance->eventOuts, word);
    return entry;
}

// Registers the name only to get the word pointer findByWord compares; null on a failed
// registration or when the list has no such entry.
KrProtoField* lookupProtoField(tagSNode* list, const char* name) {
    REQUIRE(NULL != name);
    KrDictionaryEntry* word = krGFregisterGlobalWord(name);
    if (word == nullptr) {
        krWarning("lookupProtoField: fail to register the field name");
        return nullptr;
    }
    return findByWord(list, word);
}

// Appends a new copy of every entry of a list, in order.
int appendCopies(tagSNode** dst, tagSNode* src) {
    for (tagSNode* cell = src; cell != nullptr; cell = cell->next) {
        KrProtoField* copy = krGFnewCopyKrProtoField(entryOf(cell->data));
        if (copy == nullptr)
            return -1;
        // On failure the copies already appended stay in dst and only the copy that could not be
        // appended is deleted here; callers that delete dst on -1 release the rest.
        if (slAppend(dst, copy) == 0) {
            krGFdeleteKrProtoField(copy);
            return -1;
        }
    }
    return 0;
}

// Unregisters the mapped word and drops the node pointer, which is not owned; an entry left this
// way has no target and forwarding skips it.
void clearMapping(KrProtoField* entry) {
    entry->pRefMappedNode = nullptr;
    if (entry->mappedName != nullptr)
        krGFunregisterGlobalWord(entry->mappedName);
    entry->mappedName = nullptr;
    entry->mappedFieldKind = 0;
}

// The member pointer picks which of the declaration's three lists gets the new entry, appended
// last to keep declaration order; -1 with nothing added when the entry cannot be built or
// appended.
int addEntry(KrWorld* protoWorld, tagSNode* KrProto::*list, const char* name, int dataType,
             const void* value) {
    REQUIRE(NULL != protoWorld && NULL != protoWorld->m_pProto && NULL != name);
    KrProtoField* entry = krGFnewKrProtoField(name, dataType, value);
    if (entry == nullptr)
        return -1;
    if (slAppend(&(protoWorld->m_pProto->*list), entry) == 0) {
        krGFdeleteKrProtoField(entry);
        return -1;
    }
    return 0;
}

// operation names the public caller in warnings. The mapped name is registered before the old
// mapping is cleared, so a failed registration leaves the previous mapping in place; a null
// mappedName leaves the word null and only mappedFieldKind describes the target.
int addMapping(const char* operation, tagSNode* list, KrProtoInstance* instance, const char* name,
               KrNode* mappedNode, const char* mappedName, int mappedFieldKind) {
    REQUIRE(NULL != instance && NULL != name && NULL != mappedNode);
    KrProtoField* entry = lookupProtoField(list, name);
    if (entry == nullptr) {
        krWarning("%s: a proto field named '%s' not found.", operation, name);
        return -1;
    }
    KrDictionaryEntry* mappedWord = nullptr;
    if (mappedName != nullptr) {
        mappedWord = krGFregisterGlobalWord(mappedName);
        if (mappedWord == nullptr) {
            krWarning("%s: fail to register the mapped name.", operation);
            return -1;
        }
    }
    // Releases any earlier mapping and its word, so remapping an entry replaces the old target.
    clearMapping(entry);
    entry->pRefMappedNode = mappedNode;
    entry->mappedName = mappedWord;
    entry->mappedFieldKind = mappedFieldKind;
    // The entry's own value reaches the mapped node at once; its refusal is
    // the mapped node's business and does not undo the mapping.
    if (entry->field.value != nullptr)
        krGFsetProtoInstanceFieldOrEventInOut(&instance->head, entry->field.name,
                                              entry->field.dataType, entry->field.value);
    return 0;
}

// Script and PROTO-instance fields are named by their word with kind 1; a
// mapping that names them otherwise reaches nothing.
bool mappingReachesField(const KrProtoField* entry) {
    const int type = entry->pRefMappedNode->vrmlType;
    const bool named = type == krGEScript || type == krGEPROTO;
    // Any other node type takes whatever kind and word the mapping holds.
    if (named)
        return entry->mappedFieldKind == krGEfieldUserDefined && entry->mappedName != nullptr;
    return true;
}

// Calls the release only when both a body and a release are held; a borrowed body, whose release
// is null, is just dropped. Both pointers are null afterwards, so a second call does nothing.
void releaseBody(KrProto* proto) {
    if (proto->bodyNodeList != nullptr && proto->releaseBody != nullptr)
        proto->releaseBody(proto->bodyNodeList);
    proto->bodyNodeList = nullptr;
    proto->releaseBody = nullptr;
}

} // namespace

// --- Interface entries --------------------------------------------------------------------

KrProtoField* krGFnewKrProtoField(const char* name, int dataType, const void* value) {
    // A failed init is undone with krGFdeleteKrProtoField, which can clear the half-built record
    // because init zeroes it first.
    auto* entry = static_cast<KrProtoField*>(krMalloc(sizeof(KrProtoField)));
    if (entry == nullptr) {
        krWarning("krGFnewKrProtoField: can not allocate memory.");
        return nullptr;
    }
    if (krGFinitKrProtoField(entry, name, dataType, value) != 0) {
        krGFdeleteKrProtoField(entry);
        return nullptr;
    }
    return entry;
}

// Zeroes the record before anything can fail, so a later clear sees null mapping fields; with no
// value the entry has no default.
int krGFinitKrProtoField(KrProtoField* entry, const char* name, int dataType, const void* value) {
    REQUIRE(NULL != entry);
    *entry = KrProtoField{};
    if (krGFinitKrMwScriptField(&entry->field, name, dataType) != 0)
        return -1;
    if (value == nullptr)
        return 0;
    // A node value is stored as the given pointer without a copy, a string is duplicated and any
    // other type is deep-copied. A failed copy is only warned about: init still returns 0 and the
    // value stays null.
    if (dataType == krGEsfNode) {
        entry->field.value = const_cast<void*>(value);
    } else if (dataType == krGEsfString) {
        entry->field.value = krStrdup(static_cast<const char*>(value));
        if (entry->field.value == nullptr)
            krWarning("krGFinitKrProtoField : fail to copy string.");
    } else {
        entry->field.value = krGFnewCopyKrVRMLField(dataType, value);
        if (entry->field.value == nullptr)
            krWarning("krGFinitKrProtoField : fail to copy default value.");
    }
    return 0;
}

// Clears the mapping before the script part; the result is that of the script part.
int krGFclearKrProtoField(KrProtoField* entry) {
    REQUIRE(NULL != entry);
    clearMapping(entry);
    return krGFclearKrMwScriptField(&entry->field);
}

int krGFdeleteKrProtoField(KrProtoField* entry) {
    if (entry == nullptr)
        return 0;
    int result = krGFclearKrProtoField(entry);
    krFree(entry);
    return result;
}

// Name, type and value are deep-copied through krGFcopyKrMwScriptField, while the mapping is
// copied by pointer, so both records name the same mapped node and word. On -1 dst's mapping is
// unchanged.
int krGFcopyKrProtoField(KrProtoField* dst, const KrProtoField* src) {
    REQUIRE(NULL != dst && NULL != src);
    if (krGFcopyKrMwScriptField(&dst->field, &src->field) != 0)
        return -1;
    dst->pRefMappedNode = src->pRefMappedNode;
    dst->mappedName = src->mappedName;
    dst->mappedFieldKind = src->mappedFieldKind;
    return 0;
}

// Bitwise copy: dst shares src's value and mapped word, so only one of the two may be cleared or
// deleted.
int krGFshallowCopyKrProtoField(KrProtoField* dst, const KrProtoField* src) {
    REQUIRE(NULL != dst && NULL != src);
    *dst = *src;
    return 0;
}

KrProtoField* krGFnewCopyKrProtoField(const KrProtoField* src) {
    REQUIRE(NULL != src);
    auto* copy = static_cast<KrProtoField*>(krMalloc(sizeof(KrProtoField)));
    if (copy == nullptr) {
        krWarning("krGFnewCopyKrProtoField: can not allocate memory.");
        return nullptr;
    }
    *copy = KrProtoField{};
    // The zeroed copy holds no mapping if krGFcopyKrProtoField fails, so only the allocation is
    // freed.
    if (krGFcopyKrProtoField(copy, src) != 0) {
        krFree(copy);
        return nullptr;
    }
    return copy;
}

// --- Declarations ---------------------------------------------------------------------------

KrProto* krGFnewKrProto(KrWorld* world, const char* name) {
    auto* proto = static_cast<KrProto*>(krMalloc(sizeof(KrProto)));
    if (proto == nullptr) {
        krWarning("krGFnewKrProto: can not allocate memory.");
        return nullptr;
    }
    if (krGFinitKrProto(proto, world, name) != 0) {
        krGFdeleteKrProto(proto);
        return nullptr;
    }
    return proto;
}

// world is stored without ownership and may be null; the name is registered as a word, which
// krGFclearKrProto unregisters.
int krGFinitKrProto(KrProto* proto, KrWorld* world, const char* name) {
    REQUIRE(NULL != proto && NULL != name);
    *proto = KrProto{};
    proto->world = world;
    proto->name = krGFregisterGlobalWord(name);
    if (proto->name == nullptr) {
        krWarning("krGFinitKrProto : fail to register its name.");
        return -1;
    }
    return 0;
}

// Unregisters the name, deletes the three entry lists with their entries and releases the body
// only if this declaration owns it; always 0.
int krGFclearKrProto(KrProto* proto) {
    REQUIRE(NULL != proto);
    proto->world = nullptr;
    if (proto->name != nullptr)
        krGFunregisterGlobalWord(proto->name);
    proto->name = nullptr;
    slDeleteList(&proto->fields, releaseEntry);
    slDeleteList(&proto->eventIns, releaseEntry);
    slDeleteList(&proto->eventOuts, releaseEntry);
    releaseBody(proto);
    return 0;
}

int krGFdeleteKrProto(KrProto* proto) {
    if (proto == nullptr)
        return 0;
    int result = krGFclearKrProto(proto);
    krFree(proto);
    return result;
}

// Entries are deep-copied and appended after any dst already has, and dst's name is left as it is.
// On -1 the lists may be partly filled, which krGFnewCopyKrProto undoes by deleting dst.
int krGFcopyKrProto(KrProto* dst, const KrProto* src) {
    REQUIRE(NULL != dst && NULL != src);
    dst->world = src->world;
    if (appendCopies(&dst->fields, src->fields) != 0 ||
        appendCopies(&dst->eventIns, src->eventIns) != 0 ||
        appendCopies(&dst->eventOuts, src->eventOuts) != 0)
        return -1;
    // One body, one owner: the copy only refers to it.
    releaseBody(dst);
    // releaseBody has left dst's release null, so clearing the copy drops this pointer without
    // releasing the records; the source must keep its body while the copy uses it.
    dst->bodyNodeList = src->bodyNodeList;
    return 0;
}

KrProto* krGFnewCopyKrProto(const KrProto* src) {
    REQUIRE(NULL != src);
    auto* copy = static_cast<KrProto*>(krMalloc(sizeof(KrProto)));
    if (copy == nullptr) {
        krWarning("krGFnewCopyKrProto: can not allocate memory.");
        return nullptr;
    }
    *copy = KrProto{};
    // dst is zeroed, so the copy appends to empty lists and has no body of its own to release.
    if (krGFcopyKrProto(copy, src) != 0) {
        krGFdeleteKrProto(copy);
        return nullptr;
    }
    return copy;
}

// Shares the lists, the body and its release with src and leaves the name alone; both then own the
// same records, so only one may be cleared.
int krGFshallowCopyKrProto(KrProto* dst, const KrProto* src) {
    REQUIRE(NULL != dst && NULL != src);
    dst->world = src->world;
    dst->fields = src->fields;
    dst->eventIns = src->eventIns;
    dst->eventOuts = src->eventOuts;
    dst->bodyNodeList = src->bodyNodeList;
    dst->releaseBody = src->releaseBody;
    return 0;
}

// Setting the body already held releases nothing and only replaces the release; a null release
// makes the body borrowed.
void krGFsetProtoBody(KrProto* proto, VpNodeList* body, KrProtoBodyRelease release) {
    REQUIRE(NULL != proto);
    if (proto->bodyNodeList != body)
        releaseBody(proto);
    proto->bodyNodeList = body;
    proto->releaseBody = release;
}

// Makes a world for a PROTO's body, gives it a declaration whose world is mainWorld and lists it
// on mainWorld for krGFfindKrWorldAsProto. entry, when given, becomes the new world's main URL
// entry. Null on any failure, with the new world deleted.
KrWorld* krGFnewKrWorldAsProto(KrWorld* mainWorld, const char* name, KrUrlHash* entry) {
    REQUIRE(NULL != mainWorld && NULL != name);
    KrWorld* world = nullptr;
    {
        // The keeper lives only for krNewWorld's call; the inner block ends it before anything
        // else runs.
        const KrIdCounterStackKeeper keeper;
        world = krNewWorld(nullptr);
    }
    if (world == nullptr) {
        krWarning("krGFnewKrWorldAsProto : fail to create a new world.");
        return nullptr;
    }
    // Skipped when no entry is given or the new world has no URL cache, leaving mainEntry as
    // krNewWorld set it.
    if (entry != nullptr && world->urlCache != nullptr) {
        // The declaring file's absolute URL is already absolute: it is
        // entered as it is, never resolved again.
        world->mainEntry = krNewUrlHashEntry(world->urlCache, krGetAbsUrl(entry),
                                             krGetLocalFileWithoutLoading(entry), kMimeTypeVrml,
                                             krUrlParentAbsolute());
    }
    world->m_pProto = krGFnewKrProto(mainWorld, name);
    if (world->m_pProto == nullptr) {
        krWarning("krGFnewKrWorldAsProto : fail to create new proto info.");
        krDeleteWorld(world);
        return nullptr;
    }
    if (slInsert(&mainWorld->protoWorlds, world) == 0) {
        krDeleteWorld(world);
        return nullptr;
    }
    return world;
}

// Matches the registered word against each listed world's declaration and returns the first in
// list order; worlds without one are passed over, and no match warns and returns null.
KrWorld* krGFfindKrWorldAsProto(KrWorld* mainWorld, const char* name) {
    REQUIRE(NULL != mainWorld && NULL != name);
    KrDictionaryEntry* word = krGFregisterGlobalWord(name);
    if (word == nullptr) {
        krWarning("findProtoWorld: fail to register the field name");
        return nullptr;
    }
    for (tagSNode* cell = mainWorld->protoWorlds; cell != nullptr; cell = cell->next) {
        auto* world = static_cast<KrWorld*>(cell->data);
        if (world != nullptr && world->m_pProto != nullptr && world->m_pProto->name == word)
            return world;
    }
    krWarning("krGFfindKrWorldAsProto: cannot find PROTO named %s", name);
    return nullptr;
}

// Fields carry a copy of their default value; the eventIns and eventOuts below are added with
// none.
int krGFaddProtoField(KrWorld* protoWorld, const char* name, int dataType, const void* value) {
    return addEntry(protoWorld, &KrProto::fields, name, dataType, value);
}

int krGFaddProtoEventIn(KrWorld* protoWorld, const char* name, int dataType) {
    return addEntry(protoWorld, &KrProto::eventIns, name, dataType, nullptr);
}

int krGFaddProtoEventOut(KrWorld* protoWorld, const char* name, int dataType) {
    return addEntry(protoWorld, &KrProto::eventOuts, name, dataType, nullptr);
}

// --- Instances ------------------------------------------------------------------------------

KrProtoInstance* krGFnewKrProtoInstance() {
    auto* instance = static_cast<KrProtoInstance*>(krMalloc(sizeof(KrProtoInstance)));
    if (instance == nullptr) {
        krWarning("krGFnewKrProtoInstance: can not allocate memory.");
        return nullptr;
    }
    if (krGFinitKrProtoInstance(instance) != 0) {
        krGFdeleteKrProtoInstance(instance);
        return nullptr;
    }
    return instance;
}

int krGFinitKrProtoInstance(KrProtoInstance* instance) {
    REQUIRE(NULL != instance);
    *instance = KrProtoInstance{};
    return krGFinitKrNode(&instance->head, krGEPROTO, nullptr) == 0 ? 0 : -1;
}

// Keeps going after a failed head clear so the lists and the inner instance, deleted recursively,
// are still released; -1 if any step failed.
int krGFclearKrProtoInstance(KrProtoInstance* instance) {
    REQUIRE(NULL != instance);
    int result = krGFclearKrNode(&instance->head) == 0 ? 0 : -1;
    slDeleteList(&instance->fields, releaseEntry);
    slDeleteList(&instance->eventIns, releaseEntry);
    slDeleteList(&instance->eventOuts, releaseEntry);
    if (krGFdeleteKrProtoInstance(instance->inner) != 0)
        result = -1;
    instance->inner = nullptr;
    return result;
}

int krGFdeleteKrProtoInstance(KrProtoInstance* instance) {
    if (instance == nullptr)
        return 0;
    int result = krGFclearKrProtoInstance(instance);
    krFree(instance);
    return result;
}

// Entries append after dst's existing ones. The inner instance is copied in full before dst's old
// one is deleted, so a failed copy leaves dst's inner untouched; a source without one keeps dst's
// own.
int krGFcopyKrProtoInstance(KrProtoInstance* dst, const KrProtoInstance* src) {
    REQUIRE(NULL != dst && NULL != src);
    if (krGFcopyKrNode(&dst->head, &src->head) != 0)
        return -1;
    if (appendCopies(&dst->fields, src->fields) != 0 ||
        appendCopies(&dst->eventIns, src->eventIns) != 0 ||
        appendCopies(&dst->eventOuts, src->eventOuts) != 0)
        return -1;
    if (src->inner != nullptr) {
        KrProtoInstance* inner = krGFnewCopyKrProtoInstance(src->inner);
        if (inner == nullptr)
            return -1;
        krGFdeleteKrProtoInstance(dst->inner);
        dst->inner = inner;
    }
    return 0;
}

KrProtoInstance* krGFnewCopyKrProtoInstance(const KrProtoInstance* src) {
    REQUIRE(NULL != src);
    // Starts from an initialised instance so the head can receive krGFcopyKrNode; on failure the
    // whole copy is deleted, releasing anything appended.
    KrProtoInstance* copy = krGFnewKrProtoInstance();
    if (copy == nullptr) {
        krWarning("krGFnewCopyKrProtoInstance: can not allocate memory.");
        return nullptr;
    }
    if (krGFcopyKrProtoInstance(copy, src) != 0) {
        krGFdeleteKrProtoInstance(copy);
        return nullptr;
    }
    return copy;
}

// Shares lists and inner with src after a shallow head copy, so only one of the two may be
// cleared.
int krGFshallowCopyKrProtoInstance(KrProtoInstance* dst, const KrProtoInstance* src) {
    REQUIRE(NULL != dst && NULL != src);
    if (krGFshallowCopyKrNode(&dst->head, &src->head) != 0)
        return -1;
    dst->fields = src->fields;
    dst->eventIns = src->eventIns;
    dst->eventOuts = src->eventOuts;
    dst->inner = src->inner;
    return 0;
}

int krGFaddMappingForProtoField(KrProtoInstance* instance, const char* name, KrNode* mappedNode,
                                const char* mappedName, int mappedFieldKind) {
    REQUIRE(NULL != instance);
    // Searches only fields; the two functions below search only eventIns or only eventOuts.
    return addMapping("krGFaddMappingForProtoField", instance->fields, instance, name, mappedNode,
                      mappedName, mappedFieldKind);
}

int krGFaddMappingForProtoEventIn(KrProtoInstance* instance, const char* name, KrNode* mappedNode,
                                  const char* mappedName, int mappedFieldKind) {
    REQUIRE(NULL != instance);
    return addMapping("krGFaddMappingForProtoEventIn", instance->eventIns, instance, name,
                      mappedNode, mappedName, mappedFieldKind);
}

int krGFaddMappingForProtoEventOut(KrProtoInstance* instance, const char* name,
                                   KrNode* mappedNode, const char* mappedName,
                                   int mappedFieldKind) {
    REQUIRE(NULL != instance);
    return addMapping("krGFaddMappingForProtoEventOut", instance->eventOuts, instance, name,
                      mappedNode, mappedName, mappedFieldKind);
}

KrProtoField* krGFlookupProtoInstanceFieldOrEventInOut(KrProtoInstance* instance,
                                                       const char* name) {
    REQUIRE(NULL != instance && NULL != name);
    KrDictionaryEntry* word = krGFregisterGlobalWord(name);
    if (word == nullptr) {
        krWarning("krGFlookupProtoInstanceFieldOrEventInOut: fail to register event name");
        return nullptr;
    }
    // Searches all three lists, fields first, unlike the mapping functions.
    return findProtoInstanceEntry(instance, word);
}

int krGFsetProtoInstanceFieldOrEventInOut(KrNode* node, KrDictionaryEntry* nameEntry, int dataType,
                                          void* value) {
    REQUIRE(NULL != node);
    if (nameEntry == nullptr)
        return -1;
    // Treats node as the instance's head, which works because head is KrProtoInstance's first
    // member; node must be a PROTO instance.
    auto* instance = reinterpret_cast<KrProtoInstance*>(node);
    KrProtoField* entry = findProtoInstanceEntry(instance, nameEntry);
    // A missing or unmapped entry is accepted quietly with 0 and nothing is forwarded.
    if (entry == nullptr || entry->pRefMappedNode == nullptr)
        return 0;
    if (dataType != entry->field.dataType) {
        krWarning("krGFsetProtoInstanceFieldOrEventInOut : '%s' takes another data type.",
                  nameEntry->word);
        return -1;
    }
    if (!mappingReachesField(entry))
        return -1;
    // The scope spans the nested call, so if krGFsetNodeField reaches this function again for a
    // nested instance the depth grows, and the 65th level is refused with -1.
    const ForwardingScope scope;
    if (scope.tooDeep()) {
        krWarning("krGFsetProtoInstanceFieldOrEventInOut : PROTO fields map too deep.");
        return -1;
    }
    return krGFsetNodeField(entry->pRefMappedNode, entry->mappedName, entry->mappedFieldKind,
                            dataType, value);
}

// Unlike setting, a missing or unmapped entry fails with -1, too deep a chain fails without a
// warning, and the data type comes back from the mapped node.
int krGFgetProtoInstanceFieldOrEventInOut(KrNode* node, KrDictionaryEntry* nameEntry,
                                          int* pDataType, void** ppValue) {
    REQUIRE(NULL != node && NULL != pDataType && NULL != ppValue);
    if (nameEntry == nullptr)
        return -1;
    auto* instance = reinterpret_cast<KrProtoInstance*>(node);
    KrProtoField* entry = findProtoInstanceEntry(instance, nameEntry);
    if (entry == nullptr || entry->pRefMappedNode == nullptr || !mappingReachesField(entry))
        return -1;
    const ForwardingScope scope;
    if (scope.tooDeep())
        return -1;
    return krGFgetNodeField(entry->pRefMappedNode, entry->mappedName, entry->mappedFieldKind,
                            pDataType, ppValue);
}
