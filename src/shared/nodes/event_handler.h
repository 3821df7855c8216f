// Event handlers of VRML 1.0 objects.
#pragma once

#include <cstdint>
#include <string>

#include "host/startup.h"

struct KrObj;
struct KrEventHandler;

// Event types of KrEvent::type (one bit each).
inline constexpr uint32_t kKrEventTimeOut = 8192;

// The event record handed to event and time-out handlers; the fields after
// `other` are the host's.
struct KrEvent {
    uint32_t type;
    KrTime time;
    KrObj* target;
    KrObj* other; // the other object of a COLLISION event
};

int krRemoveAllEventHandlers(KrObj* obj);

// Delivers the event to the target's handlers, or its nearest ancestor's that
// takes the type; 0, or the first failure or non-zero handler result.
int krCallEventHandler(KrObj* target, KrEvent* event);

// Puts a handler at the head of the object's list and ORs its mask into the
// object's; every absent text is passed as "". 0, -1 (no user data, a script
// that cannot be loaded, or an equal handler already there) or -5.
int krAddEventHandler(KrObj* obj, const char* scriptUrl, unsigned int eventMask, int scriptType,
                      const char* function, const char* userData, const char* actionObject);

// Appends the debug-dump lines of the object's handlers, in list order.
void appendEventHandlerDump(std::string& text, const KrObj* obj);
