/*
 * Keeps each world's time-out queue, a singly linked list of handlers sorted by due time with the
 * earliest first. krAddTimeOutHandler makes handlers for script functions and
 * krAddNativeTimeOutHandler makes them for C callbacks; both are due at now plus their interval.
 * krWakeUpTask pops every handler due by the wake-up time and runs it, deleting one-shot handlers
 * and requeuing periodic ones, then gives each listed TimeSensor its per-frame step. A waiting
 * handler belongs to the queue; whoever unlinks it must delete it or insert it again.
 */
#include "nodes/timeout.h"

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/slist.h"
#include "host/hooks.h"
#include "host/startup.h"
#include "host/url_cache.h"
#include "nodes/event_handler.h"
#include "nodes/node_head.h"
#include "nodes/script.h"
#include "nodes/time_sensor.h"
#include "scene/event_codes.h"
#include "scene/object.h"
#include "scene/world.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Aliases for script-type values; task types 0 and 1 are the only ones a wake-up runs.
constexpr int kScriptNative = krScriptNative;
constexpr int kScriptInline = krScriptInline;
constexpr int kTaskOneShot = 0;
constexpr int kTaskPeriodic = 1;

// Process-wide: the host's frame loop sets them once for whichever world it
// wakes.
uint32_t timerValues[3] = {0, 0, 0};

// A due time in unsigned parts, as the handlers store it.
struct DueTime {
    uint32_t seconds;
    uint32_t milliseconds;
};

// Due times stop at the last time a 32-bit clock can show rather than wrap
// round to an early time that would make a handler due at once.
DueTime later(DueTime from, uint32_t interval) {
    // Example: {10, 900} plus 250 gives a total of 11150, so {11, 150}. The sum is done in 64
    // bits, so only the seconds can exceed what 32 bits hold.
    const uint64_t total =
        uint64_t{from.seconds} * 1000 + uint64_t{from.milliseconds} + uint64_t{interval};
    const uint64_t seconds = total / 1000;
    if (seconds > UINT32_MAX)
        return {UINT32_MAX, 999};
    return {static_cast<uint32_t>(seconds), static_cast<uint32_t>(total % 1000)};
}

DueTime now() {
    KrTime time{};
    krGetTimeOfDay(&time);
    return {static_cast<uint32_t>(time.seconds), static_cast<uint32_t>(time.milliseconds)};
}

DueTime dueOf(const KrTimeOutHandlerList* handler) {
    return {handler->dueSeconds, handler->dueMilliseconds};
}

void setDue(KrTimeOutHandlerList* handler, DueTime due) {
    handler->dueSeconds = due.seconds;
    handler->dueMilliseconds = due.milliseconds;
}

// Seconds decide first; milliseconds break ties.
bool isLater(DueTime a, DueTime b) {
    return a.seconds != b.seconds ? a.seconds > b.seconds : a.milliseconds > b.milliseconds;
}

bool isSame(DueTime a, DueTime b) {
    return a.seconds == b.seconds && a.milliseconds == b.milliseconds;
}

// Takes the handler out of the queue; false when it is not there.
bool unlink(KrWorld* world, KrTimeOutHandlerList* handler) {
    // Walks the links rather than the nodes, so the head and an inner handler are unlinked the
    // same way. The handler is not deleted.
    for (KrTimeOutHandlerList** link = &world->timeOuts; *link != nullptr; link = &(*link)->next) {
        if (*link == handler) {
            *link = handler->next;
            handler->next = nullptr;
            return true;
        }
    }
    return false;
}

// Removes and deletes every handler of the object. The link stays in place after a removal, so
// handlers of the same object that follow each other are all caught. A null world means there is
// nothing to do.
void deleteHandlersOf(KrWorld* world, const KrNode* object) {
    if (world == nullptr)
        return;
    KrTimeOutHandlerList** link = &world->timeOuts;
    while (*link != nullptr) {
        KrTimeOutHandlerList* handler = *link;
        if (handler->object != object) {
            link = &handler->next;
            continue;
        }
        *link = handler->next;
        handler->next = nullptr;
        krDeleteTimeOutHandler(handler);
    }
}

// Adapts an entry of the void* snapshot; the step's own result is dropped.
int invokeTimeSensorForNonDiscrete(void* sensor) {
    if (sensor == nullptr)
        krAssertionFailed("NULL != pSensor", "timeout", __LINE__);
    krGFinvokeTimeSensorForNonDiscrete(static_cast<KrTimeSensor*>(sensor));
    return 1;
}

} // namespace

namespace {

// A periodic handler without a positive interval would be due again at once
// after every run, and a negative interval is no time at all.
bool acceptsInterval(int64_t milliseconds, int taskType) {
    // milliseconds is 64-bit so that both callers' ranges fit: a negative int from
    // krAddTimeOutHandler and the full uint32 range of the native variant. Example: a periodic
    // handler with 0 is refused, while a one-shot handler with 0 is due at once.
    if (milliseconds < 0 || milliseconds > UINT32_MAX ||
        (taskType == kTaskPeriodic && milliseconds == 0)) {
        krWarning("krAddTimeOutHandler: invalid interval %lld",
                  static_cast<long long>(milliseconds));
        return false;
    }
    return true;
}

// The handler is zero-filled, so any pointer not set later is null and krDeleteTimeOutHandler can
// free it. userData is copied; the caller keeps its own string.
KrTimeOutHandlerList* newHandler(const char* userData) {
    auto* handler = static_cast<KrTimeOutHandlerList*>(krMalloc(sizeof(KrTimeOutHandlerList)));
    if (handler == nullptr) {
        krError("krAddTimeOutHandler: can't allocate memory for KrTimeOutHandlerList");
        return nullptr;
    }
    *handler = KrTimeOutHandlerList{};
    if (userData != nullptr) {
        handler->userData = krStrdup(userData);
        if (handler->userData == nullptr) {
            krWarning("krAddTimeOutHandler : fail to copy user_data.");
            krFree(handler);
            return nullptr;
        }
    }
    return handler;
}

// Due at now plus the interval. The interval is kept for periodic rescheduling and for
// krRefreshTimeout. The object's world must be set, as both callers check.
void queue(KrTimeOutHandlerList* handler, KrNode* object, uint32_t milliseconds, int taskType) {
    handler->object = object;
    setDue(handler, later(now(), milliseconds));
    handler->interval = milliseconds;
    handler->taskType = taskType;
    krInsertTimeOut(object->world, handler);
}

} // namespace

// Checks the object, the interval and the script type, then registers the script file with the
// world. The handler owns the returned entry and releases it when deleted. Python and Tcl handlers
// also own a copy of function. Inline handlers get a warning but are still queued.
KrTimeOutHandlerList* krAddTimeOutHandler(KrObj* obj, const char* scriptUrl, int milliseconds,
                                          int scriptType, const char* function,
                                          const char* userData, int taskType) {
    if (obj == nullptr || obj->head.world == nullptr || !acceptsInterval(milliseconds, taskType))
        return nullptr;
    switch (scriptType) {
    case krScriptPython:
    case krScriptTcl:
    case krScriptNative:
    case krScriptInline:
        break;
    default:
        krWarning("krAddTimeOutHandler: unknown script type");
        return nullptr;
    }
    KrUrlHash* entry = krRegisterAndEvalScriptFile(obj->head.world, scriptUrl, scriptType);
    if (entry == nullptr) {
        krError("krAddTimeOutHandler: krRegisterAndEvalScriptFile error %s",
                scriptUrl != nullptr ? scriptUrl : "");
        return nullptr;
    }
    KrTimeOutHandlerList* handler = newHandler(userData);
    if (handler == nullptr)
        return nullptr;
    handler->scriptType = scriptType;
    handler->scriptEntry = entry;
    if (scriptType == krScriptPython || scriptType == krScriptTcl) {
        if (function != nullptr && (handler->function = krStrdup(function)) == nullptr) {
            krError("krAddTimeOutHandler: can't allocate memory for function");
            krDeleteTimeOutHandler(handler);
            return nullptr;
        }
    } else if (scriptType == krScriptInline) {
        krWarning("krAddTimeOutHandler: inline script type is not supported");
    }
    // A native handler named in a file has no callback: text never runs as code.
    queue(handler, &obj->head, static_cast<uint32_t>(milliseconds), taskType);
    return handler;
}

// Queues a C callback for the node. The result of a one-shot callback is ignored; for a periodic
// one, a nonzero result ends it. A task type other than one-shot or periodic is queued with no
// callback.
KrTimeOutHandlerList* krAddNativeTimeOutHandler(KrNode* object, uint32_t milliseconds,
                                                KrTimeOutCallback callback, const char* userData,
                                                int taskType) {
    if (object == nullptr || object->world == nullptr || callback == nullptr ||
        !acceptsInterval(milliseconds, taskType))
        return nullptr;
    KrTimeOutHandlerList* handler = newHandler(userData);
    if (handler == nullptr)
        return nullptr;
    handler->scriptType = kScriptNative;
    handler->callback = taskType == kTaskOneShot || taskType == kTaskPeriodic ? callback : nullptr;
    queue(handler, object, milliseconds, taskType);
    return handler;
}

// Keeps the list sorted. The handler goes in front when the head is due later; otherwise the walk
// stops at the first entry due no earlier than it, so it is never placed after an entry due later.
// This is what lets krWakeUpTask stop at the first entry not yet due.
void krInsertTimeOut(KrWorld* world, KrTimeOutHandlerList* handler) {
    if (world == nullptr || handler == nullptr)
        return;
    DueTime due = dueOf(handler);
    KrTimeOutHandlerList* head = world->timeOuts;
    if (head == nullptr || isLater(dueOf(head), due)) {
        handler->next = head;
        world->timeOuts = handler;
        return;
    }
    KrTimeOutHandlerList* previous = head;
    while (previous->next != nullptr && !isLater(dueOf(previous->next), due) &&
           !isSame(dueOf(previous->next), due))
        previous = previous->next;
    handler->next = previous->next;
    previous->next = handler;
}

// Deletes the handler only when it is found in the object's world queue. A handler already
// unlinked, such as one krWakeUpTask is running, is left alone.
void krRemoveTimeOutHandler(KrNode* object, KrTimeOutHandlerList* handler) {
    if (object == nullptr || object->world == nullptr || handler == nullptr)
        return;
    if (unlink(object->world, handler))
        krDeleteTimeOutHandler(handler);
}

// Deletes every queued handler of the object in its world.
void krDeleteTimeOutHandlerByObj(KrObj* obj) {
    if (obj != nullptr)
        deleteHandlersOf(obj->head.world, &obj->head);
}

void krDeleteTimeOutHandlerByNode(KrNode* object) {
    if (object != nullptr)
        deleteHandlersOf(object->world, object);
}

// Frees the copied strings and releases the script entry; for script types 0 and 1 it also frees
// function. next is not followed, so the handler must already be out of any queue.
void krDeleteTimeOutHandler(KrTimeOutHandlerList* handler) {
    if (handler == nullptr) {
        krWarning("krDeleteTimeOutHandler:null specified");
        return;
    }
    krFree(handler->userData);
    switch (handler->scriptType) {
    case 0:
    case 1:
        krFree(handler->function);
        break;
    case kScriptNative:
        break;
    case kScriptInline:
        krWarning("krAddTimeOutHandler: inline script type is not supported");
        break;
    default:
        krWarning("krDeleteTimeOutHandler: unknown script type");
        break;
    }
    if (handler->scriptEntry != nullptr)
        krDeleteUrlHash(handler->scriptEntry);
    krFree(handler);
}

int krDeleteTimeOutHandlerList(KrTimeOutHandlerList* first) {
    while (first != nullptr) {
        // next is read before the handler is freed.
        KrTimeOutHandlerList* next = first->next;
        krDeleteTimeOutHandler(first);
        first = next;
    }
    return 0;
}

int krWakeUpTask(KrWorld* world) {
    if (world == nullptr)
        return 0;
    // Every handler run in this call sees the same wake-up time as event.time.
    const DueTime wakeUp = now();
    KrEvent event{};
    event.type = kKrEventTimeOut;
    event.time = {static_cast<int32_t>(wakeUp.seconds), static_cast<int32_t>(wakeUp.milliseconds)};
    // A periodic handler that is still due after its run runs again now, as
    // often as its interval fits between its due time and the wake-up; its
    // interval is never 0, so each run moves it on. Only a due time that can
    // move no further (at the clock's last second) waits for the next wake-up.
    std::vector<KrTimeOutHandlerList*> nextWakeUp;
    // The head is popped before it runs, so a callback that adds or removes handlers sees a queue
    // without it. This is why a one-shot callback's own pointer is no longer in the queue.
    while (world->timeOuts != nullptr && !isLater(dueOf(world->timeOuts), wakeUp)) {
        KrTimeOutHandlerList* handler = world->timeOuts;
        world->timeOuts = handler->next;
        handler->next = nullptr;
        int resultWord = 0;
        switch (handler->scriptType) {
        case 0:
        case 1:
        case 2: {
            KrObj* target = reinterpret_cast<KrObj*>(handler->object);
            // A failed script call deletes its handler, puts the deferred handlers back and
            // returns -1. Handlers that are still due stay queued for the next wake-up, and the
            // sensors get no step.
            if (krScriptEvalFunction(world, handler->scriptType, 1, handler->function, target,
                                     &event, "", handler->userData, &resultWord) != 0) {
                krDeleteTimeOutHandler(handler);
                for (KrTimeOutHandlerList* waiting : nextWakeUp)
                    krInsertTimeOut(world, waiting);
                return -1;
            }
            break;
        }
        case kScriptNative:
            // Of the native handlers, only a periodic one keeps the callback's result; a nonzero
            // result ends it below.
            if (handler->taskType == kTaskOneShot || handler->taskType == kTaskPeriodic) {
                int result = handler->callback != nullptr
                                 ? handler->callback(handler->object, &event, handler->userData)
                                 : 0;
                if (handler->taskType == kTaskPeriodic)
                    resultWord = result;
            } else if (handler->taskType == kScriptInline) {
                krWarning("krAddTimeOutHandler: inline script type is not supported");
            } else {
                krWarning("krWakeUpTask: unknown task type for executing");
                krDeleteTimeOutHandler(handler);
                continue;
            }
            break;
        default:
            krWarning("krWakeUpTask: unknown script type");
            krDeleteTimeOutHandler(handler);
            continue;
        }
        if (handler->taskType == kTaskPeriodic && resultWord == 0) {
            const DueTime ran = dueOf(handler);
            // Example: interval 100, due 10.000 and a wake-up at 10.350 run the handler at due
            // times 10.0, 10.1, 10.2 and 10.3 in this call; the next due time, 10.4, waits. Due
            // times advance from the old due time, not from now, so a late wake-up does not shift
            // the schedule.
            setDue(handler, later(ran, handler->interval));
            // The handler is requeued in its object's current world, which may differ from this
            // one; an object with no world drops it. A handler requeued here that is still due
            // runs again in this loop.
            KrWorld* home = handler->object != nullptr ? handler->object->world : nullptr;
            if (home == nullptr)
                krDeleteTimeOutHandler(handler);
            else if (home == world && !isLater(dueOf(handler), ran))
                nextWakeUp.push_back(handler);
            else
                krInsertTimeOut(home, handler);
            continue;
        }
        if (handler->taskType != kTaskOneShot && handler->taskType != kTaskPeriodic)
            krWarning("krWakeUpTask: unknown task type for deleting");
        krDeleteTimeOutHandler(handler);
    }
    // Deferred handlers go back only now, so none of them runs twice in one call.
    for (KrTimeOutHandlerList* waiting : nextWakeUp)
        krInsertTimeOut(world, waiting);
    if (timerValues[2] < 1000) {
        // A routed event may add or remove sensors: walk a snapshot.
        std::vector<void*> sensors;
        for (tagSNode* cell = world->timeSensorNodes; cell != nullptr; cell = cell->next)
            sensors.push_back(cell->data);
        for (void* sensor : sensors)
            invokeTimeSensorForNonDiscrete(sensor);
    }
    return 0;
}

// Sets each handler's due time to now plus its interval, reading the clock once per handler. An
// empty queue or a null world gives -1.
int krRefreshTimeout(KrWorld* world) {
    if (world == nullptr || world->timeOuts == nullptr)
        return -1;
    for (KrTimeOutHandlerList* handler = world->timeOuts; handler != nullptr;
         handler = handler->next)
        setDue(handler, later(now(), handler->interval));
    return 0;
}

void krSetTimerValue(uint32_t first, uint32_t second, uint32_t third) {
    timerValues[0] = first;
    timerValues[1] = second;
    timerValues[2] = third;
}

void krGetTimerValue(uint32_t* first, uint32_t* second, uint32_t* third) {
    // Null outputs are skipped.
    if (first != nullptr)
        *first = timerValues[0];
    if (second != nullptr)
        *second = timerValues[1];
    if (third != nullptr)
        *third = timerValues[2];
}

// Appends to text a description of each of the object's queued handlers; only a Tcl handler's
// function is shown. Each formatted line goes through the 96-byte buffer, and snprintf truncates
// anything longer.
void appendTimeOutDump(std::string& text, const KrObj* obj) {
    const KrWorld* world = obj != nullptr ? obj->head.world : nullptr;
    if (world == nullptr)
        return;
    char line[96];
    for (const KrTimeOutHandlerList* handler = world->timeOuts; handler != nullptr;
         handler = handler->next) {
        if (handler->object != &obj->head)
            continue;
        if (handler->scriptType == krScriptTcl)
            text += "  function = (Tcl) " +
                    std::string(handler->function != nullptr ? handler->function : "") + "\n";
        else
            text += "  script type = unsupported??\n";
        text += handler->userData != nullptr
                    ? "  user data = " + std::string(handler->userData) + "\n"
                    : std::string("  user data = null\n");
        std::snprintf(line, sizeof line, "  expire = %d sec %d milli_sec\n",
                      static_cast<int>(handler->dueSeconds),
                      static_cast<int>(handler->dueMilliseconds));
        text += line;
        std::snprintf(line, sizeof line, "  cycle = %d\n", static_cast<int>(handler->interval));
        text += line;
        text += handler->taskType == kTaskOneShot    ? "  task type = sporadic\n"
                : handler->taskType == kTaskPeriodic ? "  task type = periodic\n"
                                                     : "  task type = undefined\n";
    }
}
