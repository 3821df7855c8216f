// The time-out queue of a world: pieces of work due at a given time, once or
// at a fixed interval, run by krWakeUpTask from a viewer's frame loop.
#pragma once

#include <cstdint>
#include <string>

struct KrObj;
struct KrNode;
struct KrWorld;
struct KrEvent;
struct KrUrlHash;

// A native callback: (object, event, user data); for a periodic handler 0
// means run again, anything else stop.
using KrTimeOutCallback = int (*)(KrNode* object, KrEvent* event, const char* userData);

struct KrTimeOutHandlerList {
    KrTimeOutHandlerList* next;
    KrNode* object;             // anything with a node head; its world's queue holds the handler
    int32_t scriptType;         // 0 Python, 1 Tcl, 2 Java byte code, 4 native, 5 inline
    char* userData;             // own copy, or null
    char* function;             // own copy of a script function's name (types 0 and 1)
    KrTimeOutCallback callback; // type 4
    uint32_t dueSeconds;
    uint32_t dueMilliseconds; // 0 to 999
    uint32_t interval;        // milliseconds
    int32_t taskType;         // 0 one-shot, 1 periodic
    KrUrlHash* scriptEntry;
};

int krDeleteTimeOutHandlerList(KrTimeOutHandlerList* first);

// Queues a handler for the object in its world's time-out queue; task type 0
// runs once, 1 periodically. A negative interval, and 0 for a periodic
// handler, is refused. A script type 4 handler made here has no callback and
// runs nothing. The new handler, or null on failure.
KrTimeOutHandlerList* krAddTimeOutHandler(KrObj* obj, const char* scriptUrl, int milliseconds,
                                          int scriptType, const char* function,
                                          const char* userData, int taskType);
// The same for a native callback (script type 4), for any node with a world;
// the one way a callback gets into the queue.
KrTimeOutHandlerList* krAddNativeTimeOutHandler(KrNode* object, uint32_t milliseconds,
                                                KrTimeOutCallback callback, const char* userData,
                                                int taskType);
void krDeleteTimeOutHandlerByObj(KrObj* obj);
// The same for a node record.
void krDeleteTimeOutHandlerByNode(KrNode* object);

// Inserts by due time: behind every entry due earlier and behind the head
// when due at the same time, in front of any other entry due at the same time.
void krInsertTimeOut(KrWorld* world, KrTimeOutHandlerList* handler);
// Unlinks and releases the handler when it is in the object's world's queue.
void krRemoveTimeOutHandler(KrNode* object, KrTimeOutHandlerList* handler);
void krDeleteTimeOutHandler(KrTimeOutHandlerList* handler);
// Runs every due handler, then the per-frame step of the running TimeSensors;
// 0, or -1 when a script function failed.
int krWakeUpTask(KrWorld* world);
// Makes every queued handler due one interval from now; -1 for a null world
// or an empty queue.
int krRefreshTimeout(KrWorld* world);
void krSetTimerValue(uint32_t first, uint32_t second, uint32_t third);
void krGetTimerValue(uint32_t* first, uint32_t* second, uint32_t* third);

// Appends the debug-dump lines of every queued handler that runs for the object.
void appendTimeOutDump(std::string& text, const KrObj* obj);
