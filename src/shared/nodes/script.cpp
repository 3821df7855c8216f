/*
 * Builds and manages Script node records. Each KrMwScript starts with a scene node and keeps three
 * singly linked lists of KrMwScriptField members (fields, eventIns and eventOuts), each member
 * found by the address of its dictionary word. The add routines register the name and refuse one
 * already used in any of the three lists. Setting a field stores or copies a value, while setting
 * an eventOut wraps the value in an event and routes it from the script's node. Creating a script
 * records it as the scene state's last script until it is cleared. Scripts join a world's script
 * list, and script files are entered in the world's URL cache and evaluated only when a new entry
 * is made and its file is already local.
 */
#include "nodes/script.h"

#include "base/diagnostics.h"
#include "base/dictionary.h"
#include "base/field_types.h"
#include "base/memory.h"
#include "base/mf_values.h"
#include "base/node_types.h"
#include "base/slist.h"
#include "host/hooks.h"
#include "host/links.h"
#include "host/url_cache.h"
#include "host/url_names.h"
#include "nodes/routes.h"
#include "scene/scene_state.h"
#include "scene/world.h"

#include <cstring>

namespace {

void require(bool holds, const char* condition, int line) {
    if (!holds)
        krAssertionFailed(condition, "script", line);
}
// The condition is stringified, so the report carries the exact expression and the caller's line.
#define REQUIRE(condition) require((condition), #condition, __LINE__)

// krGFaddScriptField returns this for every refusal, not only for failed allocations.
constexpr int kNoMemory = -5;

// The node must be the head of a KrMwScript record for this cast to be meaningful.
KrMwScript* scriptOf(KrNode* node) {
    return reinterpret_cast<KrMwScript*>(node);
}

KrMwScriptField* memberOf(void* data) {
    return static_cast<KrMwScriptField*>(data);
}

void releaseMember(void* data) {
    krGFdeleteKrMwScriptField(memberOf(data));
}

// Words are compared by address, so a member is found only through the entry the dictionary
// returns for its name. The first match wins.
KrMwScriptField* findByWord(tagSNode* list, const KrDictionaryEntry* word) {
    for (tagSNode* cell = list; cell != nullptr; cell = cell->next)
        if (memberOf(cell->data)->name == word)
            return memberOf(cell->data);
    return nullptr;
}

// Because this check runs on every add, members added through krGFaddScriptField or addEvent never
// share a name across the three lists.
bool nameIsUsed(const KrMwScript* script, const KrDictionaryEntry* word) {
    return findByWord(script->fields, word) != nullptr ||
           findByWord(script->eventIns, word) != nullptr ||
           findByWord(script->eventOuts, word) != nullptr;
}

// A new value of the member's type: the node itself, an own text, or an own
// copy of the field value; null stays null.
bool copyValue(int dataType, const void* from, void** to) {
    *to = nullptr;
    // A null source gives a null value and counts as success.
    if (from == nullptr)
        return true;
    if (dataType == krGEsfNode) {
        *to = const_cast<void*>(from);
        return true;
    }
    // The result is false only when the duplicate or field copy could not be made.
    if (dataType == krGEsfString)
        *to = krStrdup(static_cast<const char*>(from));
    else
        *to = krGFnewCopyKrVRMLField(dataType, from);
    return *to != nullptr;
}

// An SFNode value is never freed, since the member only points at the node. The pointer is nulled
// in every case.
int releaseValue(int dataType, void*& value) {
    int result = 0;
    if (value != nullptr && dataType == krGEsfString)
        krFree(value);
    else if (value != nullptr && dataType != krGEsfNode)
        result = krGFdeleteKrVRMLField(dataType, value);
    value = nullptr;
    return result;
}

// Copies every member of a list, in order, onto the end of another.
int copyMembers(tagSNode** dst, tagSNode* src) {
    // Stops at the first failure; members copied before it stay appended to dst.
    for (tagSNode* cell = src; cell != nullptr; cell = cell->next) {
        KrMwScriptField* copy = krGFnewCopyKrMwScriptField(memberOf(cell->data));
        if (copy == nullptr)
            return -1;
        if (slAppend(dst, copy) == 0) {
            krGFdeleteKrMwScriptField(copy);
            return -1;
        }
    }
    return 0;
}

KrMwScriptField* lookupIn(const char* operation, tagSNode* list, const char* name) {
    // Registering is the way to get the entry for a text, so every lookup also registers the name.
    KrDictionaryEntry* word = krGFregisterGlobalWord(name);
    if (word == nullptr) {
        krWarning("%s : fail to register a field name.", operation);
        return nullptr;
    }
    KrMwScriptField* found = findByWord(list, word);
    return found;
}

int addEvent(const char* operation, KrMwScript* script, tagSNode** list, const char* name,
             int dataType) {
    REQUIRE(NULL != script && NULL != name);
    KrDictionaryEntry* word = krGFregisterGlobalWord(name);
    if (word == nullptr) {
        krWarning("%s : fail to register a field name.", operation);
        return -1;
    }
    // A clash with any field, eventIn or eventOut is refused with -1, while a failed member
    // allocation returns kNoMemory.
    const bool used = nameIsUsed(script, word);
    if (used)
        return -1;
    KrMwScriptField* member = krGFnewKrMwScriptField(name, dataType);
    if (member == nullptr)
        return kNoMemory;
    // slAppend returns 0 on failure; the member is then deleted, which gives back its word.
    if (slAppend(list, member) == 0) {
        krGFdeleteKrMwScriptField(member);
        return -1;
    }
    return 0;
}

// Element size of an MF list by its type, for one-element settings.
template <typename List> int setOneElement(List& list, const void* value, int index) {
    // Copies one element by value into an index the caller has already checked. No element is
    // released first.
    list.array[index] = *static_cast<const typename List::Element*>(value);
    return 0;
}

} // namespace

// --- Members ------------------------------------------------------------------------------

KrMwScriptField* krGFnewKrMwScriptField(const char* name, int dataType) {
    auto* field = static_cast<KrMwScriptField*>(krMalloc(sizeof(KrMwScriptField)));
    if (field == nullptr) {
        krWarning("krGFnewKrMwScriptField : cannot allocate memory.");
        return nullptr;
    }
    if (krGFinitKrMwScriptField(field, name, dataType) != 0) {
        krGFdeleteKrMwScriptField(field);
        return nullptr;
    }
    return field;
}

int krGFinitKrMwScriptField(KrMwScriptField* field, const char* name, int dataType) {
    REQUIRE(NULL != field);
    *field = KrMwScriptField{};
    if (name != nullptr) {
        // The member takes its own registration of the word, which its clear gives back.
        field->name = krGFregisterGlobalWord(name);
        if (field->name == nullptr) {
            krWarning("krGFinitKrMwScriptField : fail to register a field name.");
            return -1;
        }
    }
    field->dataType = dataType;
    // A new member owns its still-null value, so the first set of a value type makes fresh
    // storage.
    field->ownsValue = 1;
    return 0;
}

int krGFclearKrMwScriptField(KrMwScriptField* field) {
    REQUIRE(NULL != field);
    // If the word cannot be unregistered, nothing else is released and the value stays in place.
    if (field->name != nullptr && krGFunregisterGlobalWord(field->name) != 0) {
        krWarning("krGFclearKrMwScriptField : fail to unregister a field name.");
        return -1;
    }
    field->name = nullptr;
    int result = 0;
    // A shallow copy may hold a value it does not own; only an owned value is released.
    if (field->ownsValue != 0)
        result = releaseValue(field->dataType, field->value);
    field->value = nullptr;
    field->dataType = 0;
    return result;
}

int krGFdeleteKrMwScriptField(KrMwScriptField* field) {
    if (field == nullptr)
        return 0;
    int result = krGFclearKrMwScriptField(field);
    krFree(field);
    return result;
}

int krGFcopyKrMwScriptField(KrMwScriptField* dst, const KrMwScriptField* src) {
    REQUIRE(NULL != dst && NULL != src);
    // The destination holds its own reference to the word, so both records
    // can be cleared on their own.
    KrDictionaryEntry* name = nullptr;
    if (src->name != nullptr) {
        name = krGFregisterGlobalWord(src->name->word);
        if (name == nullptr)
            return -1;
    }
    // The value is copied before dst is touched, so a failure leaves dst as it was and gives back
    // the word just registered.
    void* value = nullptr;
    if (!copyValue(src->dataType, src->value, &value)) {
        if (name != nullptr)
            krGFunregisterGlobalWord(name);
        return -1;
    }
    // dst's earlier name and value are overwritten without release, so dst should be cleared or
    // zeroed beforehand, as krGFnewCopyKrMwScriptField does.
    dst->name = name;
    dst->dataType = src->dataType;
    dst->ownsValue = 1;
    dst->value = value;
    return 0;
}

KrMwScriptField* krGFnewCopyKrMwScriptField(const KrMwScriptField* src) {
    REQUIRE(NULL != src);
    auto* copy = static_cast<KrMwScriptField*>(krMalloc(sizeof(KrMwScriptField)));
    if (copy == nullptr) {
        krWarning("krGFnewCopyKrMwScriptField: can not allocate memory.");
        return nullptr;
    }
    *copy = KrMwScriptField{};
    if (krGFcopyKrMwScriptField(copy, src) != 0) {
        // Freed directly, because a failed copy never wrote to the zeroed record.
        krFree(copy);
        return nullptr;
    }
    return copy;
}

int krGFshallowCopyKrMwScriptField(KrMwScriptField* dst, const KrMwScriptField* src) {
    REQUIRE(NULL != dst && NULL != src);
    *dst = *src;
    return 0;
}

// --- Script records -------------------------------------------------------------------------

KrMwScript* krGFnewKrMwScript(const char* url, int scriptType, int mustEvaluate,
                              int directOutput) {
    // Reset first, so a failed creation leaves no earlier script recorded as the last one. It is
    // set only once the record is complete.
    sceneState().lastScript = nullptr;
    auto* script = static_cast<KrMwScript*>(krMalloc(sizeof(KrMwScript)));
    if (script == nullptr) {
        krWarning("krGFnewKrMwScript : cannot allocate memory.");
        return nullptr;
    }
    if (krGFinitKrMwScript(script, url, scriptType, mustEvaluate, directOutput) != 0) {
        krGFdeleteKrMwScript(script);
        return nullptr;
    }
    sceneState().lastScript = script;
    return script;
}

int krGFinitKrMwScript(KrMwScript* script, const char* url, int scriptType, int mustEvaluate,
                       int directOutput) {
    REQUIRE(NULL != script);
    *script = KrMwScript{};
    if (krGFinitKrNode(&script->head, krGEScript, nullptr) != 0)
        return -1;
    if (url != nullptr) {
        // The url text is owned by the record.
        script->url = krStrdup(url);
        if (script->url == nullptr)
            return -1;
    }
    script->scriptType = scriptType;
    script->mustEvaluate = mustEvaluate;
    script->directOutput = directOutput;
    return 0;
}

int krGFclearKrMwScript(KrMwScript* script) {
    REQUIRE(NULL != script);
    // The scene state's last script is dropped first, so it never points at a cleared record.
    if (KrMwScript*& lastScript = sceneState().lastScript; lastScript == script)
        lastScript = nullptr;
    // If the node clear fails, the url and members are left in place.
    if (krGFclearKrNode(&script->head) != 0)
        return -1;
    krFree(script->url);
    script->url = nullptr;
    script->urlEntry = nullptr;
    script->scriptType = krScriptJavaBytecode;
    script->mustEvaluate = 0;
    script->directOutput = 0;
    // Each member is deleted through releaseMember, which gives back its word and any owned value.
    slDeleteList(&script->fields, releaseMember);
    slDeleteList(&script->eventIns, releaseMember);
    slDeleteList(&script->eventOuts, releaseMember);
    return 0;
}

int krGFdeleteKrMwScript(KrMwScript* script) {
    if (script == nullptr)
        return 0;
    int result = krGFclearKrMwScript(script);
    krFree(script);
    return result;
}

KrMwScript* krGFnewCopyKrMwScript(const KrMwScript* src) {
    REQUIRE(NULL != src);
    // Made from src's settings, which also records the copy as the scene's last script. The full
    // copy then adds the head, url and members.
    KrMwScript* copy =
        krGFnewKrMwScript(src->url, src->scriptType, src->mustEvaluate, src->directOutput);
    if (copy == nullptr)
        return nullptr;
    if (krGFcopyKrMwScript(copy, src) != 0) {
        krGFdeleteKrMwScript(copy);
        return nullptr;
    }
    return copy;
}

int krGFcopyKrMwScript(KrMwScript* dst, const KrMwScript* src) {
    REQUIRE(NULL != dst && NULL != src);
    if (krGFcopyKrNode(&dst->head, &src->head) != 0)
        return -1;
    // The url is duplicated before dst's own url is freed, so a failed duplicate leaves dst's url
    // as it was.
    char* url = src->url != nullptr ? krStrdup(src->url) : nullptr;
    if (src->url != nullptr && url == nullptr)
        return -1;
    if (dst->url != src->url)
        krFree(dst->url);
    dst->url = url;
    // urlEntry and javaObject are shared with src, not duplicated.
    dst->urlEntry = src->urlEntry;
    dst->scriptType = src->scriptType;
    dst->mustEvaluate = src->mustEvaluate;
    dst->directOutput = src->directOutput;
    // Members are appended after any dst already holds. A failure part way leaves the members
    // copied so far in dst.
    if (copyMembers(&dst->fields, src->fields) != 0 ||
        copyMembers(&dst->eventIns, src->eventIns) != 0 ||
        copyMembers(&dst->eventOuts, src->eventOuts) != 0)
        return -1;
    dst->javaObject = src->javaObject;
    return 0;
}

KrMwScript* krGFgetLastScript() {
    return sceneState().lastScript;
}

// --- Declarations -------------------------------------------------------------------------

int krGFaddScriptField(KrMwScript* script, const char* name, int dataType, void* value) {
    if (script == nullptr || name == nullptr)
        return kNoMemory;
    // Only SFNode and SFString members may start with a null value; every other type needs one.
    if (value == nullptr && dataType != krGEsfNode && dataType != krGEsfString)
        return kNoMemory;
    KrDictionaryEntry* word = krGFregisterGlobalWord(name);
    if (word == nullptr) {
        krWarning("krGFaddScriptField : fail to register a field name.");
        return kNoMemory;
    }
    const bool used = nameIsUsed(script, word);
    if (used)
        return kNoMemory;
    KrMwScriptField* member = krGFnewKrMwScriptField(name, dataType);
    if (member == nullptr)
        return kNoMemory;
    // The member is created with a null value and then takes its copy. A failure in either step
    // deletes the member and its word.
    if (!copyValue(dataType, value, &member->value) || slAppend(&script->fields, member) == 0) {
        krGFdeleteKrMwScriptField(member);
        return kNoMemory;
    }
    return 0;
}

int krGFaddScriptEventIn(KrMwScript* script, const char* name, int dataType) {
    return addEvent("krGFaddScriptEventIn", script, &script->eventIns, name, dataType);
}

int krGFaddScriptEventOut(KrMwScript* script, const char* name, int dataType) {
    return addEvent("krGFaddScriptEventOut", script, &script->eventOuts, name, dataType);
}

KrMwScriptField* krGFlookupScriptField(KrMwScript* script, const char* name) {
    REQUIRE(NULL != script && NULL != name);
    // Returns null when the name is not among the fields; eventIns and eventOuts are not searched.
    return lookupIn("krGFlookupScriptField", script->fields, name);
}

KrMwScriptField* krGFlookupScriptEventIn(KrMwScript* script, const char* name) {
    REQUIRE(NULL != script && NULL != name);
    return lookupIn("krGFlookupScriptEventIn", script->eventIns, name);
}

KrMwScriptField* krGFlookupScriptEventOut(KrMwScript* script, const char* name) {
    REQUIRE(NULL != script && NULL != name);
    return lookupIn("krGFlookupScriptEventOut", script->eventOuts, name);
}

KrMwScriptField* krGFlookupScriptFieldOrEventInOut(KrMwScript* script, const char* name) {
    REQUIRE(NULL != script && NULL != name);
    // Searches fields, then eventIns, then eventOuts, and returns the first member found.
    KrDictionaryEntry* word = krGFregisterGlobalWord(name);
    if (word == nullptr) {
        krWarning("krGFlookupScriptFieldOrEventInOut : fail to register a field name.");
        return nullptr;
    }
    KrMwScriptField* found = findByWord(script->fields, word);
    if (found == nullptr)
        found = findByWord(script->eventIns, word);
    if (found == nullptr)
        found = findByWord(script->eventOuts, word);
    return found;
}

// --- Setting and reading -------------------------------------------------------------------

int krGFsetScriptFieldOrEventInOut(KrNode* node, KrDictionaryEntry* nameEntry, int dataType,
                                   void* value) {
    REQUIRE(NULL != node);
    if (nameEntry == nullptr)
        return -1;
    KrMwScript* script = scriptOf(node);
    // A field takes any value of its own type, a null one included, through krGFsetScriptField.
    if (KrMwScriptField* field = findByWord(script->fields, nameEntry)) {
        if (dataType != field->dataType)
            return -1;
        return krGFsetScriptField(field, value);
    }
    // A name found among the eventIns is refused with -1.
    if (findByWord(script->eventIns, nameEntry) != nullptr)
        return -1;
    // An eventOut needs a matching type and a value, which is sent on as an event rather than
    // stored.
    if (KrMwScriptField* eventOut = findByWord(script->eventOuts, nameEntry)) {
        if (dataType != eventOut->dataType || value == nullptr)
            return -1;
        return krGFsetScriptEventOut(script, eventOut, value);
    }
    return -1;
}

int krGFsetScriptField(KrMwScriptField* field, void* value) {
    REQUIRE(NULL != field);
    // The pointer is stored and ownsValue is left as it is, since releaseValue never frees nodes.
    if (field->dataType == krGEsfNode) {
        field->value = value;
        return 0;
    }
    if (field->dataType == krGEsfString) {
        char* text = nullptr;
        // The new text is duplicated before the old one is freed, and a null value stores null.
        // The field owns the text afterwards.
        if (value != nullptr) {
            text = krStrdup(static_cast<const char*>(value));
            if (text == nullptr)
                return -1;
        }
        if (field->ownsValue != 0)
            krFree(field->value);
        field->value = text;
        field->ownsValue = 1;
        return 0;
    }
    // Every other type needs a value.
    if (value == nullptr)
        return -1;
    // With no storage, or storage the field does not own, a fresh copy is made and owned, leaving
    // the other owner's value untouched. Otherwise the value is copied into the field's own
    // storage.
    if (field->value == nullptr || field->ownsValue == 0) {
        void* copy = nullptr;
        if (!copyValue(field->dataType, value, &copy))
            return -1;
        field->value = copy;
        field->ownsValue = 1;
        return 0;
    }
    return krGFcopyKrVRMLField(field->dataType, field->value, value);
}

int krGFsetScriptEventOut(KrMwScript* script, KrMwScriptField* eventOut, void* value) {
    REQUIRE(NULL != script && NULL != eventOut && NULL != value);
    // The event lives on the stack and holds its own copy of the value. It is cleared on every
    // path, so that copy is released after routing.
    KrMwEvent event;
    krGFinitKrMwEvent(&event);
    event.eventName = eventOut->name;
    event.fieldKind = krGEfieldUserDefined;
    int result = krGFsetEventValue(&event, eventOut->dataType, value) == 0 ? 0 : -1;
    // Routing happens only when the value was stored; either failure makes the result -1.
    if (result == 0 && krGFrouteEvent(&script->head, &event) != 0)
        result = -1;
    krGFclearKrMwEvent(&event);
    return result;
}

int krGFset1ScriptField(KrMwScriptField* field, void* value, int index) {
    // Handles only MF types, with a value and an index of at least 0. MFNode is accepted and left
    // unchanged, returning 0.
    if (field == nullptr || value == nullptr || krGFisMfType(field->dataType) == 0 || index < 0)
        return -1;
    if (field->dataType == krGEmfNode)
        return 0;
    auto* list = static_cast<KrVRMLField*>(field->value);
    if (list == nullptr)
        return -1;
    // Every MF list shares the count-and-array shape, so the count is read
    // through any member.
    if (index >= list->mfFloat.count)
        return -1;
    // With a count of 3, indices 0 to 2 reach here, while index 3 was refused above.
    switch (field->dataType) {
    case krGEmfString: {
        // The new text is duplicated before the old element is freed, so a failure leaves the
        // element as it was.
        char* text = krStrdup(static_cast<const char*>(value));
        if (text == nullptr)
            return -1;
        krFree(list->mfString.array[index]);
        list->mfString.array[index] = text;
        return 0;
    }
    case krGEmfBool:
        return setOneElement(list->mfBool, value, index);
    case krGEmfInt32:
        return setOneElement(list->mfInt32, value, index);
    case krGEmfFloat:
        return setOneElement(list->mfFloat, value, index);
    case krGEmfTime:
        return setOneElement(list->mfTime, value, index);
    case krGEmfVec2f:
        return setOneElement(list->mfVec2f, value, index);
    case krGEmfColor:
        return setOneElement(list->mfColor, value, index);
    case krGEmfVec3f:
        return setOneElement(list->mfVec3f, value, index);
    case krGEmfRotation:
        return setOneElement(list->mfRotation, value, index);
    default:
        return -1;
    }
}

int krGFgetScriptFieldOrEventInOut(KrNode* node, KrDictionaryEntry* nameEntry, int* pDataType,
                                   void** ppValue) {
    REQUIRE(NULL != node && NULL != ppValue);
    if (nameEntry == nullptr)
        return -1;
    KrMwScript* script = scriptOf(node);
    // Fields are searched before eventIns. eventOuts are not read here, so a name found only among
    // them gives -1.
    if (KrMwScriptField* field = findByWord(script->fields, nameEntry))
        return krGFgetScriptField(field, pDataType, ppValue);
    if (KrMwScriptField* eventIn = findByWord(script->eventIns, nameEntry))
        return krGFgetScriptEventIn(eventIn, pDataType, ppValue);
    return -1;
}

int krGFgetScriptField(KrMwScriptField* field, int* pDataType, void** ppValue) {
    // Hands out the stored pointer itself, not a copy, so the member keeps ownership.
    REQUIRE(NULL != field && NULL != pDataType && NULL != ppValue);
    *pDataType = field->dataType;
    *ppValue = field->value;
    return 0;
}

int krGFgetScriptEventIn(KrMwScriptField* eventIn, int* pDataType, void** ppValue) {
    return krGFgetScriptField(eventIn, pDataType, ppValue);
}

// True for the ten MF types, MFNode included.
int krGFisMfType(int dataType) {
    switch (dataType) {
    case krGEmfBool:
    case krGEmfColor:
    case krGEmfFloat:
    case krGEmfInt32:
    case krGEmfNode:
    case krGEmfRotation:
    case krGEmfString:
    case krGEmfTime:
    case krGEmfVec2f:
    case krGEmfVec3f:
        return 1;
    default:
        return 0;
    }
}

int krGFmfType2sfType(int dataType) {
    // Each MF code follows its SF code, as the event slot table in the routes code shows, so
    // subtracting one gives the SF type: MFBool gives SFBool. Any non-MF type gives 0.
    return krGFisMfType(dataType) != 0 ? dataType - 1 : 0;
}

// --- World membership and script files -------------------------------------------------------

int krGFaddScript(KrWorld* world, KrMwScript* script) {
    REQUIRE(NULL != world && NULL != script);
    // The world is set before appending, so the listed script already names it; on failure it is
    // reset.
    script->head.world = world;
    // krAppendToWorldList reports success with a nonzero result, the reverse of the 0-on-success
    // results used here.
    if (krAppendToWorldList(world, &KrWorld::scriptNodes, script) != 0)
        return 0;
    krWarning("%s : fail to add a MwScript.", "krGFaddScript");
    script->head.world = nullptr;
    return -1;
}

int krGFremoveScript(KrMwScript* script) {
    REQUIRE(NULL != script && NULL != script->head.world);
    KrWorld* world = script->head.world;
    // Here 0 means the script was not listed, and the world pointer is then kept.
    if (krRemoveFromWorldList(world, &KrWorld::scriptNodes, script) == 0)
        return -1;
    script->head.world = nullptr;
    return 0;
}

KrUrlHash* krRegisterAndEvalScriptFile(KrWorld* world, const char* url, int scriptType) {
    if (world == nullptr || world->urlCache == nullptr)
        return nullptr;
    const bool noUrl = url == nullptr || url[0] == '\0';
    KrUrlHash* entry = nullptr;
    if (!noUrl) {
        // An entry already in the cache is returned as it is, without evaluating the file again.
        entry = krLookupUrlHashEntry(world->urlCache, url);
    } else if (world->mainEntry != nullptr) {
        // The resolver's own buffer: read, never freed.
        const char* own = krParseAnchor(krGetAbsUrl(world->mainEntry), "");
        // With no url, the lookup uses the text krParseAnchor derives from the world's own
        // absolute url.
        if (own != nullptr)
            entry = krLookupUrlHashEntry(world->urlCache, own);
    }
    if (entry != nullptr)
        return entry;
    // Resolved against the given world's own entry, whichever world is current.
    KrUrlHash* base = world->mainEntry != nullptr ? world->mainEntry : krUrlParentAbsolute();
    if (noUrl)
        return krNewUrlHashEntry(world->urlCache, "", "", 14, base);
    entry = krNewUrlHashEntry(world->urlCache, url, nullptr, 14, base);
    if (entry == nullptr)
        return nullptr;
    // A script file that is not here (yet) is not evaluated; the entry
    // stands for it all the same.
    const char* localFile = krGetLocalFileWithoutLoading(entry);
    if (localFile == nullptr || localFile[0] == '\0') {
        krWarning("Can not read script file. Maybe network is slow %s", krGetUrl(entry));
        return entry;
    }
    int evaluation = 0;
    // If evaluation fails, the new entry is deleted and null is returned instead of it.
    if (krScriptEvalFile(world, scriptType, localFile, &evaluation) != 0) {
        krWarning("Script file has error: %s", url);
        krDeleteUrlHash(entry);
        return nullptr;
    }
    return entry;
}
