/*
 * Keeps the records behind ROUTE statements and events in flight. A KrMwEvent holds one value in
 * the slot of its data type, and the slot is found through a table of member offsets indexed by
 * type code. KrRoute and KrMFRoute carry the routes leaving a node. Setting an event value first
 * releases the old one; an SFNode value is only pointed at, while SFString text is owned. Route
 * names are dictionary words registered on init and unregistered on clear, and copying a route
 * shares them. Route arrays grow in powers of two, so an array's room follows from its count
 * alone.
 */
#include "nodes/routes.h"

#include "base/diagnostics.h"
#include "base/dictionary.h"
#include "base/field_types.h"
#include "base/memory.h"
#include "base/mf_values.h"

#include <bit>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <iterator>
#include <string>

namespace {

// Null records here are caller faults, not input: stop where they happen.
void requireArgument(bool holds, const char* what, int line) {
    // Reports the condition text and the caller's line through krAssertionFailed under the name
    // routes; a condition that holds costs one test.
    if (!holds)
        krAssertionFailed(what, "routes", line);
}
// The condition is stringified, so the report shows the exact expression, such as route !=
// nullptr, with the caller's line rather than this one.
#define REQUIRE(condition) requireArgument((condition), #condition, __LINE__)

// Where each data type's value lives in an event, by type code.
constexpr std::size_t kEventSlot[] = {
    0, // no value
    offsetof(KrMwEvent, sfBool),
    offsetof(KrMwEvent, mfBool),
    offsetof(KrMwEvent, sfColor),
    offsetof(KrMwEvent, mfColor),
    offsetof(KrMwEvent, sfFloat),
    offsetof(KrMwEvent, mfFloat),
    offsetof(KrMwEvent, sfInt32),
    offsetof(KrMwEvent, mfInt32),
    offsetof(KrMwEvent, sfNode),
    offsetof(KrMwEvent, mfNode),
    offsetof(KrMwEvent, sfRotation),
    offsetof(KrMwEvent, mfRotation),
    offsetof(KrMwEvent, sfString),
    offsetof(KrMwEvent, mfString),
    offsetof(KrMwEvent, sfTime),
    offsetof(KrMwEvent, mfTime),
    offsetof(KrMwEvent, sfVec2f),
    offsetof(KrMwEvent, mfVec2f),
    offsetof(KrMwEvent, sfVec3f),
    offsetof(KrMwEvent, mfVec3f),
    offsetof(KrMwEvent, sfImage),
    offsetof(KrMwEvent, sfEnum),
    offsetof(KrMwEvent, sfMatrix),
};
// The table as shown has 24 entries. Entry 0 is a placeholder for no value, so codes 1 to 23 each
// index their own offset. A new data type needs both a member in KrMwEvent and an entry here, in
// code order.
constexpr int kLastEventType = static_cast<int>(std::size(kEventSlot)) - 1;

// Guards the table lookups made in this file. 0 (no value) and codes past the table are refused,
// so eventSlot is never indexed out of range.
bool hasEventSlot(int dataType) {
    return dataType >= 1 && dataType <= kLastEventType;
}

// Adds the table's byte offset to the event's address, giving the address of that type's member as
// void* for the generic field routines.
void* eventSlot(KrMwEvent* event, int dataType) {
    return reinterpret_cast<char*>(event) + kEventSlot[dataType];
}

// A route array holds room for the next power of two of its count, so that a
// node given its routes one at a time copies them a logarithmic number of
// times; every array is made that way, so adding knows the room from the
// count alone.
std::size_t roomFor(int count) {
    // For example, count 5 gives room 8, count 4 gives 4, count 1 gives 1 and count 0 gives 1.
    return std::bit_ceil(static_cast<std::size_t>(count));
}

// Always allocates roomFor(count) records; krGFcopyAndAddRoute depends on this when it judges
// fullness from the count.
KrRoute* allocateRoutes(int count) {
    return static_cast<KrRoute*>(krMalloc(sizeof(KrRoute) * roomFor(count)));
}

} // namespace

// --- Events -------------------------------------------------------------------

KrMwEvent* krGFnewKrMwEvent() {
    auto* event = static_cast<KrMwEvent*>(krMalloc(sizeof(KrMwEvent)));
    if (event == nullptr) {
        krError("krGFnewKrMwEvent : can not allocate memory.");
        return nullptr;
    }
    // Initialised right after allocation, so dataType starts at 0 and a first set or clear sees no
    // value.
    krGFinitKrMwEvent(event);
    return event;
}

int krGFinitKrMwEvent(KrMwEvent* event) {
    REQUIRE(event != nullptr);
    *event = KrMwEvent{};
    return 0;
}

int krGFclearKrMwEvent(KrMwEvent* event) {
    REQUIRE(event != nullptr);
    // The sender is not owned and is only forgotten; the event name's registration is given back
    // before the pointer is dropped.
    event->sender = nullptr;
    if (event->eventName != nullptr)
        krGFunregisterGlobalWord(event->eventName);
    event->eventName = nullptr;
    event->fieldKind = 0;
    // Returns the result of releasing the value, so a failing field clear is still reported after
    // the header has been reset.
    return clearEventValue(event);
}

int krGFdeleteKrMwEvent(KrMwEvent* event) {
    if (event == nullptr)
        return 0;
    // Frees the record even when clearing fails, and passes that failure on.
    int result = krGFclearKrMwEvent(event);
    krFree(event);
    return result;
}

int clearEventValue(KrMwEvent* event) {
    REQUIRE(event != nullptr);
    int result = 0;
    switch (event->dataType) {
    case krGEnoFieldType:
        break;
    // The node is not owned by the event, so nothing is freed.
    case krGEsfNode:
        event->sfNode = nullptr;
        break;
    // The text is owned, since setting copies it with krStrdup.
    case krGEsfString:
        krFree(event->sfString);
        event->sfString = nullptr;
        break;
    default:
        if (!hasEventSlot(event->dataType))
            break; // never stored: setting refuses such types
        // Every other type is released by the shared field routine, given the address of its slot.
        result = krGFclearKrVRMLField(event->dataType, eventSlot(event, event->dataType));
        break;
    }
    // Reset on every branch, so a cleared event always reads as holding nothing, even when the
    // field clear failed.
    event->dataType = krGEnoFieldType;
    return result;
}

int krGFsetEventValue(KrMwEvent* event, int dataType, void* value) {
    REQUIRE(event != nullptr);
    // The old value goes first, so replacing a string or list does not keep the old one. If that
    // release fails, the new value is not stored.
    if (clearEventValue(event) != 0)
        return -1;
    if (!hasEventSlot(dataType)) {
        // An event only ever holds a type it has a slot for.
        krWarning("krGFclearKrMwScriptField : non supported field type.");
        return -1;
    }
    // The node pointer is stored as given, not copied.
    if (dataType == krGEsfNode) {
        event->sfNode = static_cast<KrNode*>(value);
        event->dataType = dataType;
        return 0;
    }
    if (dataType == krGEsfString) {
        // The text is duplicated, so the caller keeps its own value. On failure dataType stays 0.
        event->sfString = krStrdup(static_cast<const char*>(value));
        if (event->sfString == nullptr)
            return -1;
        event->dataType = dataType;
        return 0;
    }
    // dataType is set before copying, so a later clear goes through this type's release routine
    // whatever the copy returns.
    event->dataType = dataType;
    return krGFcopyKrVRMLField(dataType, eventSlot(event, dataType), value);
}

// Returns null with a warning when no value is held, because type 0 has no slot. For value types
// the result points into the event itself.
void* krGFgetEventValue(KrMwEvent* event) {
    REQUIRE(event != nullptr);
    if (!hasEventSlot(event->dataType)) {
        krWarning("krGFgetEventValue : unsupported data type.");
        return nullptr;
    }
    if (event->dataType == krGEsfNode)
        return event->sfNode;
    if (event->dataType == krGEsfString)
        return event->sfString;
    return eventSlot(event, event->dataType);
}

// --- Routes -----------------------------------------------------------------

KrRoute* krGFnewKrRoute(const char* srcEventName, int srcFieldKind, KrNode* dstNode,
                        const char* dstEventName, int dstFieldKind, int dataType) {
    auto* route = static_cast<KrRoute*>(krMalloc(sizeof(KrRoute)));
    if (route == nullptr) {
        krError("krGFnewKrRoute : can not allocate memory.");
        return nullptr;
    }
    // If registering either name fails, the half-built route is deleted; that clear unregisters
    // any name already registered.
    if (krGFinitKrRoute(route, srcEventName, srcFieldKind, dstNode, dstEventName, dstFieldKind,
                        dataType) != 0) {
        krGFdeleteKrRoute(route);
        return nullptr;
    }
    return route;
}

int krGFinitKrRoute(KrRoute* route, const char* srcEventName, int srcFieldKind, KrNode* dstNode,
                    const char* dstEventName, int dstFieldKind, int dataType) {
    REQUIRE(route != nullptr);
    *route = KrRoute{};
    route->srcFieldKind = srcFieldKind;
    // The destination node is only referred to; clearing or deleting the route never touches it.
    route->pRefDstObj = dstNode;
    route->dstFieldKind = dstFieldKind;
    route->dataType = dataType;
    // A null name is allowed and stays null, since built-in fields are named by kind alone.
    if (srcEventName != nullptr) {
        route->srcEventName = krGFregisterGlobalWord(srcEventName);
        if (route->srcEventName == nullptr) {
            krWarning("krGFinitKrRoute : fail to register the src event name.");
            return -1;
        }
    }
    if (dstEventName != nullptr) {
        route->dstEventName = krGFregisterGlobalWord(dstEventName);
        if (route->dstEventName == nullptr) {
            krWarning("krGFinitKrRoute : fail to register the dst event name.");
            return -1;
        }
    }
    return 0;
}

int krGFclearKrRoute(KrRoute* route) {
    REQUIRE(route != nullptr);
    // Words live as long as the dictionary; unregistering only keeps the books.
    if (route->srcEventName != nullptr)
        krGFunregisterGlobalWord(route->srcEventName);
    if (route->dstEventName != nullptr)
        krGFunregisterGlobalWord(route->dstEventName);
    *route = KrRoute{};
    return 0;
}

int krGFdeleteKrRoute(KrRoute* route) {
    if (route == nullptr)
        return 0;
    krGFclearKrRoute(route);
    krFree(route);
    return 0;
}

int krGFcopyKrRoute(KrRoute* dst, const KrRoute* src) {
    REQUIRE(dst != nullptr && src != nullptr);
    *dst = *src; // the words are shared, never registered twice
    return 0;
}

// Same as the full copy, since a route holds only words and a node it does not own.
int krGFshallowCopyKrRoute(KrRoute* dst, const KrRoute* src) {
    return krGFcopyKrRoute(dst, src);
}

KrRoute* krGFnewCopyKrRoute(const KrRoute* src) {
    REQUIRE(src != nullptr);
    // The new route shares the source's words.
    auto* route = static_cast<KrRoute*>(krMalloc(sizeof(KrRoute)));
    if (route == nullptr) {
        krWarning("krGFnewCopyKrRoute : can not allocate memory.");
        return nullptr;
    }
    krGFcopyKrRoute(route, src);
    return route;
}

// --- Route lists --------------------------------------------------------------

KrMFRoute* krGFnewKrMFRoute(int n) {
    auto* list = static_cast<KrMFRoute*>(krMalloc(sizeof(KrMFRoute)));
    if (list == nullptr) {
        krWarning("krGFnewKrMFRoute: can not allocate memory.");
        return nullptr;
    }
    if (krGFinitKrMFRoute(list, n) != 0) {
        krGFdeleteKrMFRoute(list);
        return nullptr;
    }
    return list;
}

int krGFinitKrMFRoute(KrMFRoute* list, int n) {
    // n routes are counted from the start, but their records are not initialised here; the caller
    // fills them. The array has room for roomFor(n), for example 4 when n is 3.
    REQUIRE(list != nullptr && n >= 0);
    *list = KrMFRoute{};
    if (n == 0)
        return 0;
    list->route = allocateRoutes(n);
    if (list->route == nullptr) {
        krWarning("krGFinitKrMFRoute : can not allocate memory for elements.");
        // -5 marks the allocation failure, and the list stays empty.
        return -5;
    }
    list->count = n;
    return 0;
}

int krGFclearKrMFRoute(KrMFRoute* list) {
    REQUIRE(list != nullptr);
    // Each route gives back its words before the array is freed.
    for (int i = 0; i < list->count; ++i)
        krGFclearKrRoute(&list->route[i]);
    krFree(list->route);
    *list = KrMFRoute{};
    return 0;
}

int krGFdeleteKrMFRoute(KrMFRoute* list) {
    if (list == nullptr)
        return 0;
    krGFclearKrMFRoute(list);
    krFree(list);
    return 0;
}

int krGFcopyKrMFRoute(KrMFRoute* dst, const KrMFRoute* src) {
    REQUIRE(dst != nullptr && src != nullptr);
    // An empty source copies nothing and returns 0, with dst as it was.
    if (src->count <= 0 || src->route == nullptr)
        return 0;
    // Room follows the same power-of-two rule, so later adds to dst can work out its room from the
    // count.
    KrRoute* copies = allocateRoutes(src->count);
    if (copies == nullptr) {
        krWarning("krGFcopyKrMFRoute : can not allocate memory for elements.");
        *dst = KrMFRoute{};
        return -1;
    }
    for (int i = 0; i < src->count; ++i)
        krGFcopyKrRoute(&copies[i], &src->route[i]);
    dst->route = copies;
    dst->count = src->count;
    return 0;
}

// dst and src then share one array and one count.
int krGFshallowCopyKrMFRoute(KrMFRoute* dst, const KrMFRoute* src) {
    REQUIRE(dst != nullptr && src != nullptr);
    dst->count = src->count;
    dst->route = src->route;
    return 0;
}

KrMFRoute* krGFnewCopyKrMFRoute(const KrMFRoute* src) {
    REQUIRE(src != nullptr);
    auto* list = static_cast<KrMFRoute*>(krMalloc(sizeof(KrMFRoute)));
    if (list == nullptr) {
        krWarning("krGFnewCopyKrMFRoute: can not allocate memory.");
        return nullptr;
    }
    if (krGFcopyKrMFRoute(list, src) != 0) {
        krGFdeleteKrMFRoute(list);
        return nullptr;
    }
    return list;
}

int krGFcopyAndAddRoute(KrMFRoute* list, const KrRoute* route) {
    REQUIRE(list != nullptr && route != nullptr);
    // Room is always at least roomFor(count), so the array is treated as full when no array exists
    // or when the count is already a power of two. For example, count 3 still has a fourth slot
    // free; count 4 does not.
    const bool full = list->route == nullptr || roomFor(list->count) == std::size_t(list->count);
    if (full) {
        // Growing to roomFor(count + 1) doubles the room: 4 records become room for 8, so the next
        // three adds need no allocation. The INT_MAX / 2 bound keeps count + 1 and its room within
        // int.
        KrRoute* grown = list->count < INT_MAX / 2 ? allocateRoutes(list->count + 1) : nullptr;
        if (grown == nullptr) {
            krWarning("krGFcopyAndAddRoute : fail to allocate memory.");
            return -1;
        }
        // Records are moved bit for bit, so their words keep their single registration.
        for (int i = 0; i < list->count; ++i)
            grown[i] = list->route[i];
        krFree(list->route);
        list->route = grown;
    }
    // The appended record shares the given route's words.
    krGFcopyKrRoute(&list->route[list->count], route);
    list->count += 1;
    return 0;
}

int krGFremoveAtKrRoute(KrMFRoute* list, int index) {
    if (list == nullptr) {
        krWarning("krGFremoveAtKrRoute: null args.");
        return -1;
    }
    if (index < 0) {
        krWarning("krGFremoveAtKrRoute : rmIndex < 0");
        return -1;
    }
    if (index >= list->count) {
        krWarning("krGFremoveAtKrRoute : rmIndex Over");
        return -1;
    }
    // The removed route gives back its words before the later routes shift down one place. For
    // example, removing index 0 of 3 moves routes 1 and 2 to places 0 and 1.
    krGFclearKrRoute(&list->route[index]);
    for (int i = index; i + 1 < list->count; ++i)
        list->route[i] = list->route[i + 1];
    // The array keeps its room when the count drops. Real room therefore only exceeds
    // roomFor(count), and the fullness test in krGFcopyAndAddRoute can reallocate early but never
    // writes past the end.
    list->count -= 1;
    // The vacated last record is zeroed, so no word pointer is left beyond the count.
    list->route[list->count] = KrRoute{};
    if (list->count == 0) {
        // An empty list holds no array, so the next clear or copy sees it as empty.
        krFree(list->route);
        list->route = nullptr;
    }
    return 0;
}
