/*
 * Keeps three things in step: each object's singly linked list of event handlers, the object's
 * eventMask (the union of its handlers' bits), and the world's per-type caches of objects that
 * take the five cached types. Adding copies the caller's texts into a fresh record and refuses a
 * handler equal to one already there. It then ORs the mask in, updates the caches, and pushes the
 * record at the head of the list. Removing clears bits and recomputes the object's mask from the
 * handlers left. Delivery climbs from the target to the first object with a matching handler and
 * copies those handlers before running them, so a running handler may change any list. Cached
 * delivery walks a snapshot of one cache.
 */
#include "nodes/event_handler.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "host/hooks.h"
#include "host/url_cache.h"
#include "nodes/script.h"
#include "scene/event_codes.h"
#include "scene/object.h"
#include "scene/scene_state.h"
#include "scene/world.h"

namespace {

// Allocation failures return this, so a caller can tell them from the plain -1 refusals.
constexpr int kNoMemory = -5;

// The cached event types, in the order of KrWorld::eventHandlerCaches.
constexpr std::array<uint32_t, KR_CACHED_EVENT_TYPES> kCachedTypes = {WORLD_IN, WORLD_OUT, FRAME,
                                                                      IDLE_WARNING, DISCONNECT};

// These three types run through the script evaluator by function name; native handlers call a
// pointer, and inline handlers only warn.
bool isScriptFunction(int scriptType) {
    return scriptType == krScriptPython || scriptType == krScriptTcl ||
           scriptType == krScriptJavaBytecode;
}

// Two nulls count as equal and a null never equals a text; otherwise the bytes decide.
bool sameText(const char* a, const char* b) {
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::strcmp(a, b) == 0;
}

// The items a handler is made of, as a caller gives them.
struct HandlerItems {
    int scriptType;
    uint32_t mask;
    const char* function;
    KrEventCallback callback;
    const char* userData;
    // Ownership passes to the record once krSetEventHandler stores it; krDeleteEventHandlerItself
    // releases it with the record.
    KrUrlHash* scriptEntry;
    const char* actionObject;
};

// `failed` only ever turns true, so several copies can be made and checked once; a null text gives
// null and leaves `failed` as it was.
char* copyOrNull(const char* text, bool& failed) {
    if (text == nullptr)
        return nullptr;
    char* copy = krStrdup(text);
    failed = failed || copy == nullptr;
    return copy;
}

// Nulling the fields makes a second release (addHandler's failure path releases after
// krSetEventHandler already has) pass nulls rather than freed pointers.
void releaseTexts(KrEventHandler* handler) {
    krFree(handler->function);
    krFree(handler->userData);
    krFree(handler->actionObject);
    handler->function = handler->userData = handler->actionObject = nullptr;
}

// krSetEventHandler: fills a zeroed record. A function given to a native
// handler by name stays text: only a typed callback can ever run.
int krSetEventHandler(KrEventHandler* handler, const HandlerItems& items) {
    handler->scriptType = items.scriptType;
    handler->eventMask = items.mask;
    // Stored before any check, so even on failure the record holds the entry and the caller's
    // delete releases it.
    handler->scriptEntry = items.scriptEntry;
    bool failed = false;
    handler->userData = copyOrNull(items.userData, failed);
    // An empty action object is stored as null, the same way krEventHandlerEq treats the items it
    // compares.
    if (items.actionObject != nullptr && items.actionObject[0] != '\0')
        handler->actionObject = copyOrNull(items.actionObject, failed);
    if (isScriptFunction(items.scriptType)) {
        handler->function = copyOrNull(items.function, failed);
    } else if (items.scriptType == krScriptNative) {
        handler->function = copyOrNull(items.function, failed);
        // Through krAddEventHandler this callback is null, so such a handler keeps only its
        // function's name and runHandler calls nothing.
        handler->callback = items.callback;
    } else if (items.scriptType == krScriptInline) {
        // Not a failure: unless a copy failed, the record is kept with no function.
        krWarning("krSetEventHandler: inline script type is not supported");
    } else {
        krWarning("krSetEventHandler: unknown script type");
        releaseTexts(handler);
        return -1;
    }
    // Checked after the type branch, so every copy made so far is released together.
    if (failed) {
        releaseTexts(handler);
        krWarning("krSetEventHandler: can't allocate memory");
        return kNoMemory;
    }
    return 0;
}

// Warns on inline or unknown types but frees all the same: the texts, the script entry, then the
// record.
void krDeleteEventHandlerItself(KrEventHandler* handler) {
    if (handler->scriptType == krScriptInline)
        krWarning("krDeleteEventHandler: inline script type is not supported");
    else if (!isScriptFunction(handler->scriptType) && handler->scriptType != krScriptNative)
        krWarning("krDeleteEventHandlerItself: unknown script type");
    releaseTexts(handler);
    if (handler->scriptEntry != nullptr)
        krDeleteUrlHash(handler->scriptEntry);
    krFree(handler);
}

int krEventHandlerEq(const KrEventHandler* handler, const HandlerItems& items) {
    // Returns 0 here only when all four tests differ. For example, two handlers with disjoint
    // masks but the same script type go on to the checks below, and may still count as equal.
    if ((handler->eventMask & items.mask) == 0 && handler->scriptType != items.scriptType &&
        handler->scriptEntry != items.scriptEntry && !sameText(handler->userData, items.userData))
        return 0;
    const char* action = items.actionObject != nullptr && items.actionObject[0] != '\0'
                             ? items.actionObject
                             : nullptr;
    if (!sameText(handler->actionObject, action))
        return 0;
    // The branch follows the items' type, not the stored handler's.
    if (isScriptFunction(items.scriptType))
        return sameText(handler->function, items.function) ? 1 : 0;
    if (items.scriptType == krScriptNative)
        return handler->callback == items.callback && sameText(handler->function, items.function)
                   ? 1
                   : 0;
    if (items.scriptType == krScriptInline) {
        krWarning("krEventHandlerEq: inline script type is not supported");
        return 0;
    }
    // An unknown type never compares equal, so it can never block an add or match a remove.
    krWarning("krEventHandlerEq: no such a script type %d", items.scriptType);
    return 0;
}

// An object no list holds, as every object is before its first handler,
// is not looked for: giving many objects handlers made reading quadratic.
bool isCached(const KrMFObj& cache, const KrObj* obj) {
    if (!mayBeInObjectList(obj))
        return false;
    // Only an object that may be in a list pays for this linear scan.
    for (int i = 0; i < cache.count; ++i)
        if (cache.obj[i] == obj)
            return true;
    return false;
}

// krCacheKrObjHasEventHandlerToWorld: an object is in the cache of a cached
// type exactly while one of its handlers takes that type. Only the types of
// `mask` are looked at.
int krCacheKrObjHasEventHandlerToWorld(KrObj* obj, uint32_t mask) {
    // With none of the five cached bits in `mask` the call returns before the world is needed, so
    // an object without a world can still take other event types.
    uint32_t cachedMask = 0;
    for (uint32_t type : kCachedTypes)
        cachedMask |= type;
    if ((mask & cachedMask) == 0)
        return 0;
    KrWorld* world = obj->head.world;
    if (world == nullptr) {
        krWarning("krCacheKrObjHasEventHandlerToWorld: NULL world");
        return -1;
    }
    for (std::size_t i = 0; i < kCachedTypes.size(); ++i) {
        const uint32_t type = kCachedTypes[i];
        if ((mask & type) == 0)
            continue;
        // Index i pairs kCachedTypes[i] with eventHandlerCaches[i]; the two orders must stay the
        // same.
        KrMFObj& cache = world->eventHandlerCaches[i];
        // Read from the object's mask, which callers set first: addHandler ORs it in,
        // removeHandler recomputes it.
        const bool wanted = (obj->eventMask & type) != 0;
        int result = 0;
        // Adds only when absent and removes only when present, so a repeated call changes nothing;
        // addHandler's rollback depends on this.
        if (wanted && !isCached(cache, obj))
            result = krAddKrObjToKrMFObj(&cache, obj);
        else if (!wanted && isCached(cache, obj))
            result = krRemoveKrObjFromKrMFObj(&cache, obj);
        // Stops at the first failing type; the types before it have already been changed.
        if (result != 0)
            return result;
    }
    return 0;
}

// The union of every handler's mask; 0 for an empty list.
uint32_t handlerMaskOf(const KrObj* obj) {
    uint32_t mask = 0;
    for (const KrEventHandler* handler = obj->eventHandlers; handler != nullptr;
         handler = handler->next)
        mask |= handler->eventMask;
    return mask;
}

int addHandler(KrObj* obj, const HandlerItems& items) {
    for (const KrEventHandler* handler = obj->eventHandlers; handler != nullptr;
         handler = handler->next)
        if (krEventHandlerEq(handler, items) != 0)
            return -1;
    auto* handler = static_cast<KrEventHandler*>(krMalloc(sizeof(KrEventHandler)));
    if (handler == nullptr) {
        // No record will own the entry the caller registered, so it is released here.
        if (items.scriptEntry != nullptr)
            krDeleteUrlHash(items.scriptEntry);
        krError("krAddEventHandler: can not allocate memory\n");
        return kNoMemory;
    }
    *handler = KrEventHandler{};
    if (krSetEventHandler(handler, items) != 0) {
        handler->scriptType = krScriptNative; // nothing more to warn about
        krDeleteEventHandlerItself(handler);
        return -1;
    }
    const uint32_t previousMask = obj->eventMask;
    obj->eventMask |= items.mask;
    // The cache reads obj->eventMask, so the OR comes first. On failure the old mask is restored
    // and the same call undoes the cache entries already added.
    if (krCacheKrObjHasEventHandlerToWorld(obj, items.mask) != 0) {
        obj->eventMask = previousMask;
        krCacheKrObjHasEventHandlerToWorld(obj, items.mask);
        krDeleteEventHandlerItself(handler);
        return -1;
    }
    // The handler joins the list only after every step has succeeded, newest first.
    handler->next = obj->eventHandlers;
    obj->eventHandlers = handler;
    return 0;
}

// Removing clears only the given bits of the handler (a bit it does not
// have stays unset), and the caches then follow what the object still takes.
int removeHandler(KrObj* obj, const HandlerItems& items) {
    KrEventHandler** link = &obj->eventHandlers;
    // The first handler equal to the items is the one changed.
    while (*link != nullptr && krEventHandlerEq(*link, items) == 0)
        link = &(*link)->next;
    KrEventHandler* handler = *link;
    if (handler == nullptr)
        return -1;
    handler->eventMask &= ~items.mask;
    if (handler->eventMask == 0) {
        *link = handler->next;
        krDeleteEventHandlerItself(handler);
    }
    // Recomputed from every remaining handler, because another one may still carry a cleared bit.
    // For example, A takes FRAME|WORLD_IN and B takes FRAME; removing FRAME from A leaves the
    // object's mask at FRAME|WORLD_IN.
    obj->eventMask = handlerMaskOf(obj);
    return krCacheKrObjHasEventHandlerToWorld(obj, items.mask);
}

// What one delivery runs: a copy of a handler, so that a handler may remove
// itself or others while it runs.
struct HandlerRun {
    int scriptType;
    std::string function;
    KrEventCallback callback;
    std::string userData;
};

int runHandler(const HandlerRun& run, KrObj* target, KrObj* holder, KrEvent* event) {
    if (isScriptFunction(run.scriptType)) {
        int resultWord = 0;
        // A mutable copy, as the evaluator takes a non-const pointer; its result word is not used.
        std::string userData = run.userData;
        if (krScriptEvalFunction(target->head.world, run.scriptType, 1, run.function.c_str(),
                                 holder, event, "", userData.data(), &resultWord) != 0)
            return -1;
    } else if (run.scriptType == krScriptNative) {
        // A native handler with no callback (one made by krAddEventHandler) runs nothing; the
        // callback's own result is ignored.
        if (run.callback != nullptr)
            run.callback(holder, event, run.userData.c_str());
    } else if (run.scriptType == krScriptInline) {
        krWarning("krCallEventHandler: inline script type is not supported");
    } else {
        krWarning("krCallEventHandler: unknown script type");
    }
    return 0;
}

} // namespace

int krAddEventHandler(KrObj* obj, const char* scriptUrl, unsigned int eventMask, int scriptType,
                      const char* function, const char* userData, const char* actionObject) {
    if (obj == nullptr)
        return -1;
    if (userData == nullptr) {
        krWarning("krAddEventHandler: user_data = NULL");
        return -1;
    }
    // The script is registered and evaluated before the handler exists; addHandler then owns the
    // returned entry.
    KrUrlHash* entry = krRegisterAndEvalScriptFile(obj->head.world, scriptUrl, scriptType);
    if (entry == nullptr) {
        krWarning("krAddEventHandler: krRegisterAndEvalScriptFile error");
        return -1;
    }
    return addHandler(obj,
                      {scriptType, eventMask, function, nullptr, userData, entry, actionObject});
}

int krAddNativeEventHandler(KrObj* obj, unsigned int eventMask, KrEventCallback callback,
                            const char* userData, const char* actionObject) {
    if (obj == nullptr || callback == nullptr)
        return -1;
    if (userData == nullptr) {
        krWarning("krAddEventHandler: user_data = NULL");
        return -1;
    }
    return addHandler(
        obj, {krScriptNative, eventMask, nullptr, callback, userData, nullptr, actionObject});
}

int krRemoveEventHandler(KrObj* obj, const char* scriptUrl, unsigned int eventMask, int scriptType,
                         const char* function, const char* userData, const char* actionObject) {
    if (obj == nullptr)
        return -1;
    if (userData == nullptr) {
        krWarning("krRemoveEventHandler: user_data = NULL");
        return -1;
    }
    KrWorld* world = obj->head.world;
    if (world == nullptr) {
        krWarning("krRemoveEventHandler: world is NULL");
        return -1;
    }
    // Only looked up, never registered; a null or unknown url gives a null entry, which by itself
    // does not stop a match.
    KrUrlHash* entry =
        scriptUrl != nullptr ? krLookupUrlHashEntry(world->urlCache, scriptUrl) : nullptr;
    return removeHandler(obj,
                         {scriptType, eventMask, function, nullptr, userData, entry, actionObject});
}

int krRemoveNativeEventHandler(KrObj* obj, unsigned int eventMask, KrEventCallback callback,
                               const char* userData, const char* actionObject) {
    if (obj == nullptr)
        return -1;
    if (userData == nullptr) {
        krWarning("krRemoveEventHandler: user_data = NULL");
        return -1;
    }
    if (obj->head.world == nullptr) {
        krWarning("krRemoveEventHandler: world is NULL");
        return -1;
    }
    // A null callback is not refused here; it compares equal only to a handler whose callback is
    // also null.
    return removeHandler(
        obj, {krScriptNative, eventMask, nullptr, callback, userData, nullptr, actionObject});
}

int krRemoveAllEventHandlers(KrObj* obj) {
    if (obj == nullptr)
        return 0;
    KrEventHandler* handler = obj->eventHandlers;
    // The list is detached first, so nothing reaches a half-freed list while the loop runs.
    obj->eventHandlers = nullptr;
    while (handler != nullptr) {
        KrEventHandler* next = handler->next;
        krDeleteEventHandlerItself(handler);
        handler = next;
    }
    // A cached object without handlers would hand a world-wide event on to
    // its parent, which may be cached itself and so would see it twice.
    const uint32_t previousMask = obj->eventMask;
    obj->eventMask = 0;
    if (obj->head.world != nullptr)
        krCacheKrObjHasEventHandlerToWorld(obj, previousMask);
    return 0;
}

int krCallEventHandler(KrObj* target, KrEvent* event) {
    if (target == nullptr || event == nullptr)
        return -1;
    // Every handler up the chain sees the original target; the holder is passed to it separately.
    event->target = target;
    std::vector<HandlerRun> runs;
    KrObj* current = target;
    while (current != nullptr) {
        // The object's union mask screens out objects before their lists are walked.
        if ((current->eventMask & event->type) != 0) {
            for (const KrEventHandler* handler = current->eventHandlers; handler != nullptr;
                 handler = handler->next)
                if ((handler->eventMask & event->type) != 0)
                    runs.push_back(
                        {handler->scriptType, handler->function != nullptr ? handler->function : "",
                         handler->callback, handler->userData != nullptr ? handler->userData : ""});
        }
        // The first object with any matching handler takes the event; its ancestors never see it.
        // When no object matches, the loop ends with current null and nothing runs.
        if (!runs.empty())
            break;
        if ((event->type & (CREATE_NOTIFY | DELETE_NOTIFY)) != 0)
            return 0;
        current = current->parent;
    }
    // Each copy went in front of the ones before it: the oldest handler runs first.
    for (auto run = runs.rbegin(); run != runs.rend(); ++run)
        if (runHandler(*run, target, current, event) != 0)
            return -1;
    return 0;
}

int krCallCachedEventHandler(KrWorld* world, KrEvent* event) {
    // A missing world or event is not an error here: the call returns 0.
    if (world == nullptr || event == nullptr)
        return 0;
    for (std::size_t i = 0; i < kCachedTypes.size(); ++i) {
        // Only the matching cached type is delivered; any other type returns 0 and reaches no one.
        if (event->type != kCachedTypes[i])
            continue;
        KrMFObj& cache = world->eventHandlerCaches[i];
        // A handler may change the cache while it runs: walk what it held at
        // the start, skipping any object that has left it since.
        const std::vector<KrObj*> objects(cache.obj, cache.obj + cache.count);
        for (KrObj* obj : objects) {
            if (!isCached(cache, obj))
                continue;
            // A cached object holds a handler of this type, so delivery stops at the object itself
            // and never climbs to its parent.
            if (int result = krCallEventHandler(obj, event); result != 0)
                return result;
        }
        return 0;
    }
    return 0;
}

void appendEventHandlerDump(std::string& text, const KrObj* obj) {
    for (const KrEventHandler* handler = obj->eventHandlers; handler != nullptr;
         handler = handler->next) {
        // Only Tcl handlers show their function's name; every other type prints the same
        // placeholder line.
        if (handler->scriptType == krScriptTcl)
            text += "  function = (Tcl) " +
                    std::string(handler->function ? handler->function : "") + "\n";
        else
            text += "  script type = unsupported??\n";
        char mask[32];
        // The mask is printed in hex, so 8192 prints as 2000. The 32-byte buffer fits the
        // 15-character prefix, 8 hex digits and the newline.
        std::snprintf(mask, sizeof mask, "  event type = %x\n", handler->eventMask);
        text += mask;
        text += handler->userData != nullptr
                    ? "  user data = " + std::string(handler->userData) + "\n"
                    : "  user data = null\n";
    }
}
