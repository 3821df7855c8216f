// The seven VRML 2.0 sensor readers. A TimeSensor becomes a node of the
// world; ProximitySensor and TouchSensor become scene objects carrying a
// sensor leaf; CylinderSensor, PlaneSensor, SphereSensor and VisibilitySensor
// are read and checked completely but build nothing.
#pragma once

#include <cstdint>

#include "base/sf_values.h"
#include "declarations.h"

struct VpCylinderSensor {
    int32_t autoOffset;
    double diskAngle;
    int32_t enabled;
    double maxAngle;
    double minAngle;
    double offset;
    VpSFEvent events[3];
    VpMFIS isList;
};

struct VpPlaneSensor {
    int32_t autoOffset;
    int32_t enabled;
    KrSFVec2f maxPosition;
    KrSFVec2f minPosition;
    KrSFVec3f offset;
    VpSFEvent events[3];
    VpMFIS isList;
};

struct VpProximitySensor {
    KrSFVec3f center;
    KrSFVec3f size;
    int32_t enabled;
    VpSFEvent events[5];
    VpMFIS isList;
};

struct VpSphereSensor {
    int32_t autoOffset;
    int32_t enabled;
    KrSFRotation offset;
    VpSFEvent events[3];
    VpMFIS isList;
};

struct VpTimeSensor {
    double cycleInterval;
    int32_t enabled;
    int32_t loop;
    double startTime;
    double stopTime;
    VpSFEvent events[4];
    VpMFIS isList;
};

struct VpTouchSensor {
    int32_t enabled;
    VpSFEvent events[6];
    VpMFIS isList;
};

struct VpVisibilitySensor {
    KrSFVec3f center;
    int32_t enabled;
    KrSFVec3f size;
    VpSFEvent events[3];
    VpMFIS isList;
};

struct KrTime;

// A time of a file as the {seconds, milliseconds} pair of a TimeSensor:
// truncated to the millisecond, a negative or unreadable time is 0 and a
// time past what the pair holds is its last millisecond.
KrTime krPFtimeToKrTime(double seconds);
