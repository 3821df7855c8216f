/*
 * Runs each TimeSensor as a small state machine on its world's time-out queue. krGFaddTimeSensor,
 * an enabling write or a startTime write queues a one-shot first step at startTime; that step
 * sends isActive TRUE and queues the next step one cycle later. Each next step either queues
 * another or, when isThisInvocationLastOne holds, sends isActive FALSE and leaves the sensor idle.
 * Between steps, krGFinvokeTimeSensorForNonDiscrete sends fraction and time every frame. The
 * sensor's own values live in millisecond time records, and sensor->time, refreshed before each
 * write and step, is the "now" that all scheduling measures from.
 */
#include "nodes/time_sensor.h"

#include "base/diagnostics.h"
#include "base/field_types.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "base/slist.h"
#include "nodes/event_handler.h"
#include "nodes/routes.h"
#include "nodes/timeout.h"
#include "scene/names.h"
#include "scene/world.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace {

// The task type that makes the queue run a handler once and then delete it.
constexpr int kOneShot = 0;

// Fails through krAssertionFailed, naming this file and the line, when a precondition does not
// hold; REQUIRE passes the condition's text along.
void require(bool holds, const char* condition, int line) {
    if (!holds)
        krAssertionFailed(condition, "time_sensor", line);
}
#define REQUIRE(condition) require((condition), #condition, __LINE__)

// Time records compare as unsigned seconds, then milliseconds: as one count
// of milliseconds they cannot overflow.
uint64_t millisecondsOf(const KrTime& time) {
    // Example: {3, 250} gives 3 * 1000 + 250 = 3250. Both parts read as unsigned, so even the
    // largest record gives about 4.29e12, far below 2^64.
    return uint64_t{static_cast<uint32_t>(time.seconds)} * 1000u +
           static_cast<uint32_t>(time.milliseconds);
}

// Inverse of millisecondsOf: 3250 gives {3, 250}. Seconds past INT32_MAX come back as negative
// int32 values that keep their bits, so millisecondsOf reads them back unchanged.
KrTime timeOfMilliseconds(uint64_t total) {
    return {static_cast<int32_t>(static_cast<uint32_t>(total / 1000u)),
            static_cast<int32_t>(total % 1000u)};
}

double secondsOf(const KrTime& time) {
    KrSFTime seconds = 0.0;
    krGFconvKrTime2KrSFTime(&seconds, &time);
    return seconds;
}

// A delay fits the queue's 32-bit interval; a longer one waits as long as
// the queue can count.
uint32_t delayUntil(uint64_t from, uint64_t until) {
    // A past or present target gives 0, so the handler is due at the next wake-up. Example: from
    // 1000 until 4500 gives 3500; a gap of more than about 49.7 days is clamped to 4294967295 ms.
    if (until <= from)
        return 0;
    uint64_t delay = until - from;
    return delay > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                         : static_cast<uint32_t>(delay);
}

// The cast relies on head being the first member of KrTimeSensor.
KrTimeSensor* sensorOf(KrNode* node) {
    return reinterpret_cast<KrTimeSensor*>(node);
}

// "Now" for scheduling is sensor->time, not the clock. Callers refresh it with
// updateCurrentTimeAndFraction first, so a step's time, its fraction and its next due time all
// agree.
uint64_t nowOf(const KrTimeSensor* sensor) {
    KrTime now{};
    krGFconvKrSFTime2KrTime(&now, &sensor->time);
    return millisecondsOf(now);
}

// How updateCurrentTimeAndFraction sets fraction: Zero for the first step, One for a step at a
// cycle's end, and Keep for the position within the cycle.
enum class FractionMode { Zero = 0, One = 1, Keep = 2 };

// Always refreshes time from the clock. fraction changes only once time has reached startTime and
// the interval is positive; otherwise it keeps its last value whatever the mode. Example: start
// 10.0, interval 2.0 and time 15.0 give cycles 2.5 and, under Keep, fraction 0.5.
void updateCurrentTimeAndFraction(KrTimeSensor* sensor, FractionMode mode) {
    KrTime now{};
    krGetTimeOfDay(&now);
    krGFconvKrTime2KrSFTime(&sensor->time, &now);
    const double start = secondsOf(sensor->startTimeRecord);
    const double interval = secondsOf(sensor->cycleIntervalRecord);
    if (sensor->time < start || interval <= 0.0)
        return;
    // In doubles: the number of whole cycles can exceed any integer type.
    const double cycles = (sensor->time - start) / interval;
    sensor->fraction = cycles - std::floor(cycles);
    if (mode == FractionMode::Zero)
        sensor->fraction = 0.0;
    else if (mode == FractionMode::One)
        sensor->fraction = 1.0;
}

// Decides whether the step now due ends the sensor. A stopTime later than startTime ends it once
// that time is reached. Otherwise a looping sensor never ends, and a non-looping one ends one
// cycle after startTime. Example: start 10000, interval 1000, loop off, stopTime 0: now 10999 is
// not last, but 11000 is.
bool isThisInvocationLastOne(const KrTimeSensor* sensor) {
    const uint64_t now = nowOf(sensor);
    const uint64_t start = millisecondsOf(sensor->startTimeRecord);
    const uint64_t stop = millisecondsOf(sensor->stopTimeRecord);
    if (stop > start && now >= stop)
        return true;
    if (sensor->loop != 0)
        return false;
    return now >= start + millisecondsOf(sensor->cycleIntervalRecord);
}

// Declared ahead because the registration helpers below hand these callbacks to the queue.
int krGFinvokeTimeSensorFirstTime(KrNode* object, KrEvent* event, const char* userData);
int krGFinvokeTimeSensorNextTime(KrNode* object, KrEvent* event, const char* userData);

// Due at startTime, measured from sensor->time, or at the next wake-up when startTime has already
// passed.
KrTimeOutHandlerList* registerHandlerForFirstInvocation(KrTimeSensor* sensor) {
    uint32_t delay = delayUntil(nowOf(sensor), millisecondsOf(sensor->startTimeRecord));
    return krAddNativeTimeOutHandler(&sensor->head, delay, krGFinvokeTimeSensorFirstTime, nullptr,
                                     kOneShot);
}

// Each step comes one cycle after the previous one, and never after stopTime.
KrTimeOutHandlerList* registerHandlerForNextInvocation(KrTimeSensor* sensor) {
    // Example: now 100000, interval 1000 and a stop of 100500 later than start cap next at 100500,
    // so the delay is 500. With stopTime not later than startTime there is no cap.
    const uint64_t now = nowOf(sensor);
    const uint64_t start = millisecondsOf(sensor->startTimeRecord);
    const uint64_t stop = millisecondsOf(sensor->stopTimeRecord);
    uint64_t next = now + millisecondsOf(sensor->cycleIntervalRecord);
    if (stop > start && next > stop)
        next = stop;
    return krAddNativeTimeOutHandler(&sensor->head, delayUntil(now, next),
                                     krGFinvokeTimeSensorNextTime, nullptr, kOneShot);
}

// The queue is reached through the node's world, so a sensor outside any world only forgets its
// handler. The pointer is cleared either way, so no later call tries to remove the same handler
// again.
void removeQueuedHandler(KrTimeSensor* sensor) {
    if (sensor->pRefHandler != nullptr && sensor->head.world != nullptr)
        krRemoveTimeOutHandler(&sensor->head, sensor->pRefHandler);
    sensor->pRefHandler = nullptr;
}

// --- What the sensor sends -------------------------------------------------------------------

enum class Activity { None, Starts, Ends };

// One filler per kind of step: the routes ask for the field kinds they carry
// and the filler answers the ones its step sends.
template <bool SendsCycleTime, Activity Sends> int fillTimeSensorEvent(KrNode* node,
                                                                       KrMwEvent* event) {
    // Kinds this step does not answer give -1. fraction and fraction_changed both read the
    // sensor's fraction. isActive is built from the template argument rather than read from the
    // sensor.
    KrTimeSensor* sensor = sensorOf(node);
    switch (event->fieldKind) {
    case krGEfieldCycleTime:
        if (!SendsCycleTime)
            return -1;
        return krGFsetEventValue(event, krGEsfTime, &sensor->cycleTime);
    case krGEfieldFraction:
    case krGEfieldFraction_changed:
        return krGFsetEventValue(event, krGEsfFloat, &sensor->fraction);
    case krGEfieldIsActive: {
        if (Sends == Activity::None)
            return -1;
        KrSFBool active = Sends == Activity::Starts ? 1 : 0;
        return krGFsetEventValue(event, krGEsfBool, &active);
    }
    case krGEfieldTime:
        return krGFsetEventValue(event, krGEsfTime, &sensor->time);
    default:
        return -1;
    }
}

// The sensor's own isActive and cycleTime change with the step, whether or
// not a route asks for them.
int routeStep(KrTimeSensor* sensor, KrEventCreator fill, Activity activity, bool newCycle) {
    // cycleTime becomes this step's time, so the filler sends the new value; the per-frame step
    // passes newCycle false and keeps the old one.
    if (newCycle)
        sensor->cycleTime = sensor->time;
    if (activity == Activity::Starts)
        sensor->isActive = 1;
    else if (activity == Activity::Ends)
        sensor->isActive = 0;
    // The fields are set before routing, so anything that reads the sensor during routing sees
    // this step's values.
    return krGFcreateAndRouteEvents(&sensor->head, fill);
}

// The one-shot callback at startTime: fraction is forced to 0, and cycleTime and isActive TRUE are
// sent. A sensor with a zero cycleInterval goes idle right after; any other sensor queues its next
// step. The state is set first so that the check after routing can notice a routed event that
// disabled the sensor or otherwise changed its state, in which case nothing more is queued.
int krGFinvokeTimeSensorFirstTime(KrNode* object, KrEvent* event, const char* /*userData*/) {
    REQUIRE(NULL != object && NULL != event);
    KrTimeSensor* sensor = sensorOf(object);
    REQUIRE(krGEtimeSensorWaitingForFirstInvocation == sensor->state);
    sensor->state = krGEtimeSensorFirstInvocation;
    updateCurrentTimeAndFraction(sensor, FractionMode::Zero);
    // The queue releases the handler after this call.
    sensor->pRefHandler = nullptr;
    if (routeStep(sensor, fillTimeSensorEvent<true, Activity::Starts>, Activity::Starts, true) !=
        0) {
        krWarning("%s : fail to create and route events.", "krGFinvokeTimeSensorFirstTime");
        return 0;
    }
    // Time is refreshed after routing because the next due time is measured from sensor->time.
    updateCurrentTimeAndFraction(sensor, FractionMode::Keep);
    if (sensor->state != krGEtimeSensorFirstInvocation)
        return 0; // a routed event changed the sensor
    if (millisecondsOf(sensor->cycleIntervalRecord) == 0) {
        sensor->state = krGEtimeSensorIdle;
        return 0;
    }
    sensor->pRefHandler = registerHandlerForNextInvocation(sensor);
    if (sensor->pRefHandler == nullptr) {
        krWarning("%s : fail to register a timeout handler.", "krGFinvokeTimeSensorFirstTime");
        return 0;
    }
    sensor->state = krGEtimeSensorWaitingForNextInvocation;
    return 0;
}

// The one-shot callback at each cycle's end: fraction is forced to 1 and cycleTime is sent,
// together with isActive FALSE when this is the last step. After routing, the time is refreshed
// and the last-step test is made again on it. A finished sensor goes idle; any other sensor queues
// its next step one cycle on.
int krGFinvokeTimeSensorNextTime(KrNode* object, KrEvent* event, const char* /*userData*/) {
    REQUIRE(NULL != object && NULL != event);
    KrTimeSensor* sensor = sensorOf(object);
    REQUIRE(krGEtimeSensorWaitingForNextInvocation == sensor->state);
    sensor->state = krGEtimeSensorNextInvocation;
    updateCurrentTimeAndFraction(sensor, FractionMode::One);
    sensor->pRefHandler = nullptr;
    // Example: start 10000, interval 1000, no loop and no stopTime: the step at about 11000 is the
    // last, so it sends isActive FALSE and the sensor goes idle.
    int routed = isThisInvocationLastOne(sensor)
                     ? routeStep(sensor, fillTimeSensorEvent<true, Activity::Ends>,
                                 Activity::Ends, true)
                     : routeStep(sensor, fillTimeSensorEvent<true, Activity::None>,
                                 Activity::None, true);
    if (routed != 0)
        krWarning("%s : fail to create and route events.", "krGFinvokeTimeSensorNextTime");
    updateCurrentTimeAndFraction(sensor, FractionMode::Keep);
    if (sensor->state != krGEtimeSensorNextInvocation)
        return 0;
    if (isThisInvocationLastOne(sensor)) {
        sensor->state = krGEtimeSensorIdle;
        return 0;
    }
    sensor->pRefHandler = registerHandlerForNextInvocation(sensor);
    if (sensor->pRefHandler == nullptr) {
        krWarning("%s : fail to register a timeout handler.", "krGFinvokeTimeSensorNextTime");
        return 0;
    }
    sensor->state = krGEtimeSensorWaitingForNextInvocation;
    return 0;
}

// --- Field setters -----------------------------------------------------------------------------

bool refuseInvalidState(const KrTimeSensor* sensor, const char* setter) {
    // States outside the range 0 to 5 are refused with a warning; every setter checks this first.
    if (sensor->state >= krGEtimeSensorDisabled && sensor->state <= krGEtimeSensorIdle)
        return false;
    krWarning("%s : invalid state (%d).", setter, sensor->state);
    return true;
}

// Only a change is accepted. TRUE on a disabled sensor queues its first step for startTime, or at
// once if that time has passed. FALSE on any other state drops the queued handler and disables the
// sensor. Repeating the current value gives -1, so writing TRUE twice gives 0 and then -1.
int setTimeSensorEnabled(KrNode* node, void* value) {
    KrTimeSensor* sensor = sensorOf(node);
    REQUIRE(NULL != sensor && NULL != value);
    if (refuseInvalidState(sensor, "setTimeSensorEnabled"))
        return -1;
    const KrSFBool enabled = *static_cast<KrSFBool*>(value);
    if (sensor->state == krGEtimeSensorDisabled) {
        if (enabled != 1)
            return -1;
        sensor->pRefHandler = registerHandlerForFirstInvocation(sensor);
        if (sensor->pRefHandler == nullptr)
            return -1;
        sensor->state = krGEtimeSensorWaitingForFirstInvocation;
        return 0;
    }
    if (enabled != 0)
        return -1;
    removeQueuedHandler(sensor);
    sensor->state = krGEtimeSensorDisabled;
    return 0;
}

// Only a sensor waiting for its next step is rescheduled: its handler is dropped and the next step
// is queued one new interval from now, not from the last step. In other states the value is only
// stored and takes effect at the next scheduling.
int setTimeSensorCycleInterval(KrNode* node, void* value) {
    KrTimeSensor* sensor = sensorOf(node);
    REQUIRE(NULL != sensor && NULL != value);
    if (refuseInvalidState(sensor, "setTimeSensorCycleInterval"))
        return -1;
    const bool waiting = sensor->state == krGEtimeSensorWaitingForNextInvocation;
    if (waiting)
        removeQueuedHandler(sensor);
    krGFconvKrSFTime2KrTime(&sensor->cycleIntervalRecord, static_cast<KrSFTime*>(value));
    if (!waiting)
        return 0;
    sensor->pRefHandler = registerHandlerForNextInvocation(sensor);
    return sensor->pRefHandler != nullptr ? 0 : -1;
}

// Read by isThisInvocationLastOne at the next step; nothing is requeued.
int setTimeSensorLoop(KrNode* node, void* value) {
    KrTimeSensor* sensor = sensorOf(node);
    REQUIRE(NULL != sensor && NULL != value);
    if (refuseInvalidState(sensor, "setTimeSensorLoop"))
        return -1;
    sensor->loop = *static_cast<KrSFBool*>(value);
    return 0;
}

// Only stored. A queued next step keeps its due time even when the new stopTime is earlier; the
// new value is applied at that step's last-step test and caps the next due time.
int setTimeSensorStopTime(KrNode* node, void* value) {
    KrTimeSensor* sensor = sensorOf(node);
    REQUIRE(NULL != sensor && NULL != value);
    if (refuseInvalidState(sensor, "setTimeSensorStopTime"))
        return -1;
    krGFconvKrSFTime2KrTime(&sensor->stopTimeRecord, static_cast<KrSFTime*>(value));
    return 0;
}

// A running sensor keeps its startTime; an idle one starts over from the new one.
int setTimeSensorStartTime(KrNode* node, void* value) {
    // Only a disabled or idle sensor accepts startTime; a waiting or stepping one gives -1. A
    // disabled sensor just stores the value for its next enabling. An idle sensor, which has no
    // handler, queues its first step at once.
    KrTimeSensor* sensor = sensorOf(node);
    REQUIRE(NULL != sensor && NULL != value);
    if (refuseInvalidState(sensor, "setTimeSensorStartTime"))
        return -1;
    if (sensor->state != krGEtimeSensorDisabled && sensor->state != krGEtimeSensorIdle)
        return -1;
    krGFconvKrSFTime2KrTime(&sensor->startTimeRecord, static_cast<KrSFTime*>(value));
    if (sensor->state == krGEtimeSensorDisabled)
        return 0;
    REQUIRE(NULL == sensor->pRefHandler);
    sensor->pRefHandler = registerHandlerForFirstInvocation(sensor);
    if (sensor->pRefHandler == nullptr)
        return -1;
    sensor->state = krGEtimeSensorWaitingForFirstInvocation;
    return 0;
}

// Writable fields carry a setValue. The eventOut fields cycleTime, isActive, time and
// fraction_changed are marked FieldRule::Invalid and have no setter. Reads use the offsets, so the
// doubles they point at must be refreshed first.
const NodeField kTimeSensorFields[] = {
    {.kind = krGEfieldCycleInterval, .dataType = krGEsfTime,
     .offset = offsetof(KrTimeSensor, cycleInterval), .setValue = setTimeSensorCycleInterval},
    {.kind = krGEfieldCycleTime, .dataType = krGEsfTime, .set = FieldRule::Invalid,
     .offset = offsetof(KrTimeSensor, cycleTime)},
    {.kind = krGEfieldEnabled, .dataType = krGEsfBool, .offset = offsetof(KrTimeSensor, enabled),
     .setValue = setTimeSensorEnabled},
    {.kind = krGEfieldIsActive, .dataType = krGEsfBool, .set = FieldRule::Invalid,
     .offset = offsetof(KrTimeSensor, isActive)},
    {.kind = krGEfieldLoop, .dataType = krGEsfBool, .offset = offsetof(KrTimeSensor, loop),
     .setValue = setTimeSensorLoop},
    {.kind = krGEfieldStartTime, .dataType = krGEsfTime,
     .offset = offsetof(KrTimeSensor, startTime), .setValue = setTimeSensorStartTime},
    {.kind = krGEfieldStopTime, .dataType = krGEsfTime, .offset = offsetof(KrTimeSensor, stopTime),
     .setValue = setTimeSensorStopTime},
    {.kind = krGEfieldTime, .dataType = krGEsfTime, .set = FieldRule::Invalid,
     .offset = offsetof(KrTimeSensor, time)},
    {.kind = krGEfieldFraction_changed, .dataType = krGEsfFloat, .set = FieldRule::Invalid,
     .offset = offsetof(KrTimeSensor, fraction)},
};

const NodeFieldTable kTimeSensorTable = {"krGFsetTimeSensorField", "krGFgetTimeSensorField",
                                         kTimeSensorFields};

// The doubles a read hands out follow the time records and the state.
void refreshReadableFields(KrTimeSensor* sensor) {
    krGFconvKrTime2KrSFTime(&sensor->cycleInterval, &sensor->cycleIntervalRecord);
    krGFconvKrTime2KrSFTime(&sensor->startTime, &sensor->startTimeRecord);
    krGFconvKrTime2KrSFTime(&sensor->stopTime, &sensor->stopTimeRecord);
    // setTimeSensorEnabled never writes enabled; reads derive it from the state here.
    sensor->enabled = sensor->state != krGEtimeSensorDisabled ? 1 : 0;
}

// The values krGFclearKrTimeSensor leaves: an enabled, idle, non-looping sensor with a one-second
// interval, zero start and stop times, and nothing queued.
void setDefaults(KrTimeSensor* sensor) {
    sensor->pRefHandler = nullptr;
    sensor->state = krGEtimeSensorIdle;
    sensor->cycleIntervalRecord = {1, 0};
    sensor->cycleInterval = 1.0;
    sensor->loop = 0;
    sensor->startTimeRecord = sensor->stopTimeRecord = {0, 0};
    sensor->startTime = sensor->stopTime = 0.0;
    sensor->enabled = 1;
    sensor->time = sensor->fraction = sensor->cycleTime = 0.0;
    sensor->isActive = 0;
}

} // namespace

// Both parts are read as unsigned, matching millisecondsOf. Example: {2, 300} gives 2.3.
int krGFconvKrTime2KrSFTime(KrSFTime* out, const KrTime* in) {
    if (out == nullptr || in == nullptr) {
        krWarning("krGFconvKrTime2KrSFTime : null args.");
        return -1;
    }
    *out = static_cast<uint32_t>(in->seconds) + static_cast<uint32_t>(in->milliseconds) / 1000.0;
    return 0;
}

// Reads the clock once; with non-null arguments the conversion always sets the result.
KrSFTime currentSFTime() {
    KrTime now{};
    krGetTimeOfDay(&now);
    KrSFTime seconds = 0;
    krGFconvKrTime2KrSFTime(&seconds, &now);
    return seconds;
}

int krGFconvKrSFTime2KrTime(KrTime* out, const KrSFTime* in) {
    if (out == nullptr || in == nullptr) {
        krWarning("krGFconvKrSFTime2KrTime : null args.");
        return -1;
    }
    // Rounded, so 2.3 is {2, 300} and not {2, 299}; a negative or unreadable
    // time is 0 and a later one than a record holds is its last millisecond.
    constexpr double kLast = std::numeric_limits<uint32_t>::max() * 1000.0 + 999.0;
    // Example: 2.3 * 1000 may come out just under 2300 in doubles; rounding gives 2300.
    const double milliseconds = std::round(*in * 1000.0);
    // The negated test also catches NaN, which compares false with everything, so NaN gives {0,
    // 0}.
    if (!(milliseconds > 0.0))
        *out = {0, 0};
    else if (milliseconds >= kLast)
        *out = timeOfMilliseconds(static_cast<uint64_t>(kLast));
    else
        *out = timeOfMilliseconds(static_cast<uint64_t>(milliseconds));
    return 0;
}

// Allocates and initialises. A failed init frees the memory, so the caller gets null and owns
// nothing. The sensor is not scheduled until krGFaddTimeSensor.
KrTimeSensor* krGFnewKrTimeSensor(const KrTime* startTime, const KrTime* stopTime,
                                  const KrTime* cycleInterval, int enabled, int loop) {
    auto* sensor = static_cast<KrTimeSensor*>(krMalloc(sizeof(KrTimeSensor)));
    if (sensor == nullptr) {
        krWarning("krGFnewKrTimeSensor: can not allocate memory.");
        return nullptr;
    }
    if (krGFinitKrTimeSensor(sensor, startTime, stopTime, cycleInterval, enabled, loop) != 0) {
        krFree(sensor);
        return nullptr;
    }
    return sensor;
}

// Only enabled == 1 gives an idle sensor; any other value gives a disabled one, while the enabled
// field keeps the value as given. Nothing is queued here. The records are copied and the doubles
// are derived from them.
int krGFinitKrTimeSensor(KrTimeSensor* sensor, const KrTime* startTime, const KrTime* stopTime,
                         const KrTime* cycleInterval, int enabled, int loop) {
    REQUIRE(NULL != sensor && NULL != startTime && NULL != stopTime && NULL != cycleInterval);
    if (krGFinitKrNode(&sensor->head, krGETimeSensor, nullptr) != 0)
        return -1;
    sensor->pRefHandler = nullptr;
    sensor->state = enabled == 1 ? krGEtimeSensorIdle : krGEtimeSensorDisabled;
    sensor->startTimeRecord = *startTime;
    sensor->stopTimeRecord = *stopTime;
    sensor->cycleIntervalRecord = *cycleInterval;
    sensor->loop = loop;
    krGFconvKrTime2KrSFTime(&sensor->startTime, startTime);
    krGFconvKrTime2KrSFTime(&sensor->stopTime, stopTime);
    krGFconvKrTime2KrSFTime(&sensor->cycleInterval, cycleInterval);
    sensor->enabled = enabled;
    sensor->time = sensor->fraction = sensor->cycleTime = 0.0;
    sensor->isActive = 0;
    return 0;
}

// The handler is removed before setDefaults clears pRefHandler; otherwise it would stay queued
// with a pointer to this sensor.
int krGFclearKrTimeSensor(KrTimeSensor* sensor) {
    REQUIRE(NULL != sensor);
    removeQueuedHandler(sensor);
    setDefaults(sensor);
    return krGFclearKrNode(&sensor->head) == 0 ? 0 : -1;
}

// A null sensor is accepted and gives 0; a failed clear keeps the memory.
int krGFdeleteKrTimeSensor(KrTimeSensor* sensor) {
    if (sensor == nullptr)
        return 0;
    if (krGFclearKrTimeSensor(sensor) != 0)
        return -1;
    krFree(sensor);
    return 0;
}

int krGFcopyKrTimeSensor(KrTimeSensor* dst, const KrTimeSensor* src) {
    if (dst == nullptr || src == nullptr) {
        krWarning("krGFcopyKrTimeSensor: null args.");
        return -1;
    }
    if (krGFcopyKrNode(&dst->head, &src->head) != 0)
        return -1;
    // Saves the head that krGFcopyKrNode produced, because the plain struct copy below overwrites
    // it with src's.
    const KrNode head = dst->head;
    *dst = *src;
    dst->head = head;
    dst->pRefHandler = nullptr;
    // Nothing is queued for the copy, so it cannot be waiting for a step nor
    // running one: an enabled copy starts idle.
    if (dst->state != krGEtimeSensorDisabled) {
        dst->state = krGEtimeSensorIdle;
        dst->isActive = 0;
    }
    return 0;
}

// krGFcopyKrTimeSensor needs an initialised destination, so the copy is first set up with zero
// times, enabled and not looping. On failure only the node head is cleared before the memory is
// freed.
KrTimeSensor* krGFnewCopyKrTimeSensor(const KrTimeSensor* src) {
    if (src == nullptr) {
        krWarning("krGFnewCopyKrTimeSensor: null args.");
        return nullptr;
    }
    auto* copy = static_cast<KrTimeSensor*>(krMalloc(sizeof(KrTimeSensor)));
    if (copy == nullptr) {
        krWarning("krGFnewCopyKrTimeSensor: can not allocate memory.");
        return nullptr;
    }
    const KrTime zero{0, 0};
    if (krGFinitKrTimeSensor(copy, &zero, &zero, &zero, 1, 0) != 0 ||
        krGFcopyKrTimeSensor(copy, src) != 0) {
        krGFclearKrNode(&copy->head);
        krFree(copy);
        return nullptr;
    }
    return copy;
}

// The world is set first because the handler queue is reached through it, and the time is
// refreshed so the first step's delay is measured from now. A disabled sensor, or one whose run is
// already over (for example loop off, startTime 0 and a one-second interval), is listed but not
// queued, and the call returns 0. Any failure undoes both the listing and the world.
int krGFaddTimeSensor(KrWorld* world, KrTimeSensor* sensor) {
    REQUIRE(NULL != world && NULL != sensor);
    sensor->head.world = world;
    bool listed = krAppendToWorldList(world, &KrWorld::timeSensorNodes, sensor) != 0;
    // Only -5 from name registration counts as a failure here; other results let the add go on.
    bool ok = listed && krGFregisterNodeName(&sensor->head) != -5;
    if (ok) {
        updateCurrentTimeAndFraction(sensor, FractionMode::Zero);
        if (sensor->state == krGEtimeSensorDisabled || isThisInvocationLastOne(sensor))
            return 0;
        sensor->pRefHandler = registerHandlerForFirstInvocation(sensor);
        ok = sensor->pRefHandler != nullptr;
    }
    if (ok) {
        sensor->state = krGEtimeSensorWaitingForFirstInvocation;
        return 0;
    }
    krWarning("%s : fail to add a TimeSensor.", "krGFaddTimeSensor");
    sensor->head.world = nullptr;
    if (listed)
        krRemoveFromWorldList(world, &KrWorld::timeSensorNodes, sensor);
    return -1;
}

int krGFremoveTimeSensor(KrTimeSensor* sensor) {
    // The handler goes first, while head.world still leads to the queue. If the sensor is not in
    // the world's list, the call returns -1 and the world stays set.
    REQUIRE(NULL != sensor && NULL != sensor->head.world);
    removeQueuedHandler(sensor);
    KrWorld* world = sensor->head.world;
    if (krRemoveFromWorldList(world, &KrWorld::timeSensorNodes, sensor) == 0)
        return -1;
    sensor->head.world = nullptr;
    return 0;
}

// Called every frame by krWakeUpTask for each listed sensor; only a sensor waiting for its next
// step takes part. The state is NextInvocation while it routes, so the setters treat it as
// mid-step: startTime is refused and cycleInterval does not requeue. A step that would be the last
// sends nothing, leaving the ending to the queued one-shot step. cycleTime is neither sent nor
// changed.
int krGFinvokeTimeSensorForNonDiscrete(KrTimeSensor* sensor) {
    REQUIRE(NULL != sensor);
    if (sensor->state != krGEtimeSensorWaitingForNextInvocation)
        return 0;
    sensor->state = krGEtimeSensorNextInvocation;
    updateCurrentTimeAndFraction(sensor, FractionMode::Keep);
    int result = 0;
    if (!isThisInvocationLastOne(sensor)) {
        result = routeStep(sensor, fillTimeSensorEvent<false, Activity::None>, Activity::None,
                           false);
        if (result != 0)
            krWarning("%s : fail to create and route events.",
                      "krGFinvokeTimeSensorForNonDiscrete");
    }
    // A routed event may have stopped the sensor; only a step still running
    // goes back to waiting.
    if (sensor->state == krGEtimeSensorNextInvocation)
        sensor->state = krGEtimeSensorWaitingForNextInvocation;
    return result;
}

int krGFsetTimeSensorField(KrNode* node, int fieldKind, int dataType, void* value) {
    REQUIRE(NULL != node);
    // Time is refreshed first because the setters measure due times from sensor->time.
    updateCurrentTimeAndFraction(sensorOf(node), FractionMode::Keep);
    return setFieldFromTable(kTimeSensorTable, node, fieldKind, dataType, value);
}

int krGFgetTimeSensorField(KrNode* node, int fieldKind, int* pDataType, void** ppValue) {
    REQUIRE(NULL != node);
    // The doubles are refreshed from the records and the state just before the table hands out a
    // pointer to them.
    refreshReadableFields(sensorOf(node));
    return getFieldFromTable(kTimeSensorTable, node, fieldKind, pDataType, ppValue);
}
