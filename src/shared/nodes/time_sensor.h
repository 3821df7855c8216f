// The TimeSensor node: a node record of its world that becomes active at its
// startTime, steps through its cycles on the world's time-out queue, and
// sends its fraction and time every frame in between.
#pragma once

#include <cstdint>

#include "base/sf_values.h"
#include "host/startup.h"
#include "nodes/node_head.h"

struct KrWorld;
struct KrTimeOutHandlerList;

// Values of KrTimeSensor::state.
enum KrTimeSensorState : int32_t {
    krGEtimeSensorDisabled = 0,
    krGEtimeSensorWaitingForFirstInvocation = 1,
    krGEtimeSensorFirstInvocation = 2,
    krGEtimeSensorWaitingForNextInvocation = 3,
    krGEtimeSensorNextInvocation = 4,
    krGEtimeSensorIdle = 5,
};

// The time records are the sensor's own values of cycleInterval, startTime
// and stopTime; the doubles beside them are what a field read hands out.
struct KrTimeSensor {
    KrNode head;
    KrTimeOutHandlerList* pRefHandler; // the queued next step, or null
    int32_t state;
    KrTime cycleIntervalRecord;
    int32_t loop;
    KrTime stopTimeRecord;
    KrTime startTimeRecord;
    KrSFTime time;
    KrSFFloat fraction;
    KrSFTime cycleInterval;
    int32_t enabled;
    KrSFTime startTime;
    KrSFTime stopTime;
    KrSFTime cycleTime;
    int32_t isActive;
};

KrTimeSensor* krGFnewKrTimeSensor(const KrTime* startTime, const KrTime* stopTime,
                                  const KrTime* cycleInterval, int enabled, int loop);
int krGFinitKrTimeSensor(KrTimeSensor* sensor, const KrTime* startTime, const KrTime* stopTime,
                         const KrTime* cycleInterval, int enabled, int loop);
int krGFclearKrTimeSensor(KrTimeSensor* sensor);
int krGFdeleteKrTimeSensor(KrTimeSensor* sensor);
// The copy is not scheduled: a running source gives a stopped copy.
int krGFcopyKrTimeSensor(KrTimeSensor* dst, const KrTimeSensor* src);
KrTimeSensor* krGFnewCopyKrTimeSensor(const KrTimeSensor* src);

int krGFaddTimeSensor(KrWorld* world, KrTimeSensor* sensor);
int krGFremoveTimeSensor(KrTimeSensor* sensor);
// The per-frame step: fraction and time while waiting for the next step.
int krGFinvokeTimeSensorForNonDiscrete(KrTimeSensor* sensor);

int krGFsetTimeSensorField(KrNode* node, int fieldKind, int dataType, void* value);
int krGFgetTimeSensorField(KrNode* node, int fieldKind, int* pDataType, void** ppValue);

// seconds + milliseconds / 1000; and back, rounded to the nearest
// millisecond and clamped to what a time record holds.
int krGFconvKrTime2KrSFTime(KrSFTime* out, const KrTime* in);
int krGFconvKrSFTime2KrTime(KrTime* out, const KrSFTime* in);
// The time of day in seconds, as a time field holds it.
KrSFTime currentSFTime();
