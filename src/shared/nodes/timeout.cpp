#include "nodes/timeout.h"

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/slist.h"
#include "host/hooks.h"
#include "host/startup.h"
#include "host/url_cache.h"
#include "nodes/event_handler.h"
#include "nodes/node_head.h"
#include "nodes/time_sensor.h"
#include "scene/object.h"
#include "scene/world.h"

#include <vector>

namespace {

constexpr int kScriptNative = 4;
constexpr int kScriptInline = 5;
constexpr int kTaskOneShot = 0;
constexpr int kTaskPeriodic = 1;

uint32_t timerValues[3] = {0, 0, 0};

struct DueTime {
    uint32_t seconds;
    uint32_t milliseconds;
};

DueTime later(DueTime from, uint32_t interval) {
    uint32_t milliseconds = from.milliseconds + interval;
    if (milliseconds >= 1000)
        return {from.seconds + milliseconds / 1000, milliseconds % 1000};
    return {from.seconds, milliseconds};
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

bool isLater(DueTime a, DueTime b) {
    return a.seconds != b.seconds ? a.seconds > b.seconds : a.milliseconds > b.milliseconds;
}

bool isSame(DueTime a, DueTime b) {
    return a.seconds == b.seconds && a.milliseconds == b.milliseconds;
}

// Takes the handler out of the queue; false when it is not there.
bool unlink(KrWorld* world, KrTimeOutHandlerList* handler) {
    for (KrTimeOutHandlerList** link = &world->timeOuts; *link != nullptr;
         link = &(*link)->next) {
        if (*link == handler) {
            *link = handler->next;
            handler->next = nullptr;
            return true;
        }
    }
    return false;
}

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

int invokeTimeSensorForNonDiscrete(void* sensor) {
    if (sensor == nullptr)
        krAssertionFailed("NULL != pSensor", "timeout", __LINE__);
    krGFinvokeTimeSensorForNonDiscrete(static_cast<KrTimeSensor*>(sensor));
    return 1;
}

} // namespace

KrTimeOutHandlerList* krAddNativeTimeOutHandler(KrNode* object, uint32_t milliseconds,
                                                KrTimeOutCallback callback, const char* userData,
                                                int taskType) {
    if (object == nullptr || object->world == nullptr || callback == nullptr)
        return nullptr;
    auto* handler =
        static_cast<KrTimeOutHandlerList*>(krMalloc(sizeof(KrTimeOutHandlerList)));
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
    handler->object = object;
    handler->scriptType = kScriptNative;
    handler->callback = taskType == kTaskOneShot || taskType == kTaskPeriodic ? callback : nullptr;
    setDue(handler, later(now(), milliseconds));
    handler->interval = milliseconds;
    handler->taskType = taskType;
    krInsertTimeOut(object->world, handler);
    return handler;
}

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

void krRemoveTimeOutHandler(KrNode* object, KrTimeOutHandlerList* handler) {
    if (object == nullptr || object->world == nullptr || handler == nullptr)
        return;
    if (unlink(object->world, handler))
        krDeleteTimeOutHandler(handler);
}

void krDeleteTimeOutHandlerByObj(KrObj* obj) {
    if (obj != nullptr)
        deleteHandlersOf(obj->head.world, &obj->head);
}

void krDeleteTimeOutHandlerByNode(KrNode* object) {
    if (object != nullptr)
        deleteHandlersOf(object->world, object);
}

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
        KrTimeOutHandlerList* next = first->next;
        krDeleteTimeOutHandler(first);
        first = next;
    }
    return 0;
}

int krWakeUpTask(KrWorld* world) {
    if (world == nullptr)
        return 0;
    const DueTime wakeUp = now();
    KrEvent event{};
    event.type = kKrEventTimeOut;
    event.time = {static_cast<int32_t>(wakeUp.seconds), static_cast<int32_t>(wakeUp.milliseconds)};
    // A periodic handler with no interval would be due again at once for ever;
    // it waits for the next wake-up instead.
    std::vector<KrTimeOutHandlerList*> nextWakeUp;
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
            setDue(handler, later(dueOf(handler), handler->interval));
            KrWorld* home = handler->object != nullptr ? handler->object->world : nullptr;
            if (home == nullptr)
                krDeleteTimeOutHandler(handler);
            else if (handler->interval == 0)
                nextWakeUp.push_back(handler);
            else
                krInsertTimeOut(home, handler);
            continue;
        }
        if (handler->taskType != kTaskOneShot && handler->taskType != kTaskPeriodic)
            krWarning("krWakeUpTask: unknown task type for deleting");
        krDeleteTimeOutHandler(handler);
    }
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
    if (first != nullptr)
        *first = timerValues[0];
    if (second != nullptr)
        *second = timerValues[1];
    if (third != nullptr)
        *third = timerValues[2];
}
