// Event handlers of VRML 1.0 objects: script functions or native callbacks
// that run when an event of a given type reaches an object, and the delivery
// that bubbles an event up the object tree to the nearest handler.
#pragma once

#include <cstdint>
#include <string>

#include "host/startup.h"

struct KrObj;
struct KrUrlHash;
struct KrWorld;

// Event types of KrEvent::type (one bit each); the full set is KrEventType.
inline constexpr uint32_t kKrEventTimeOut = 8192;

// The event record handed to event and time-out handlers; the fields after
// `other` are the host's.
struct KrEvent {
    uint32_t type;
    KrTime time;
    KrObj* target;
    KrObj* other; // the other object of a COLLISION event
};

// A native event callback: (object holding the handler, event, user data);
// its result is not used. Only the typed API below makes one: a function
// named in a file is text and never becomes code.
using KrEventCallback = int (*)(KrObj* object, KrEvent* event, const char* userData);

struct KrEventHandler {
    KrEventHandler* next;
    int32_t scriptType; // 0 Python, 1 Tcl, 2 Java byte code, 4 native, 5 inline
    uint32_t eventMask;
    char* userData;           // own copy; never null
    char* function;           // own copy of the function's name, or null
    KrEventCallback callback; // type 4 made through krAddNativeEventHandler; else null
    KrUrlHash* scriptEntry;
    char* actionObject; // own copy, or null for none or ""
};

// Puts a handler at the head of the object's list and ORs its mask into the
// object's; every absent text is passed as "". A script type 4 handler made
// here keeps its function's name as text only and never runs anything. 0, -1
// (no user data, a script that cannot be loaded, or an equal handler already
// there) or -5.
int krAddEventHandler(KrObj* obj, const char* scriptUrl, unsigned int eventMask, int scriptType,
                      const char* function, const char* userData, const char* actionObject);
// The same for a native callback (script type 4) of the host; no script file.
int krAddNativeEventHandler(KrObj* obj, unsigned int eventMask, KrEventCallback callback,
                            const char* userData, const char* actionObject);
// Takes the mask's bits away from the first matching handler, removing it
// when none are left; 0 or -1.
int krRemoveEventHandler(KrObj* obj, const char* scriptUrl, unsigned int eventMask, int scriptType,
                         const char* function, const char* userData, const char* actionObject);
int krRemoveNativeEventHandler(KrObj* obj, unsigned int eventMask, KrEventCallback callback,
                               const char* userData, const char* actionObject);
// Releases every handler of the object; its mask becomes 0 and it leaves the
// world's caches. 0.
int krRemoveAllEventHandlers(KrObj* obj);
// Delivers the event to the nearest object, from the target up, that handles
// its type; CREATE_NOTIFY and DELETE_NOTIFY stop at the target. 0, -1, or a
// failed copy's code.
int krCallEventHandler(KrObj* target, KrEvent* event);
// Delivers one of the five cached types (WORLD_IN, WORLD_OUT, FRAME,
// IDLE_WARNING, DISCONNECT) to every object of the world's cache of that
// type; 0 or the first non-zero result of krCallEventHandler.
int krCallCachedEventHandler(KrWorld* world, KrEvent* event);

// Appends the debug-dump lines of the object's handlers, in list order.
void appendEventHandlerDump(std::string& text, const KrObj* obj);
