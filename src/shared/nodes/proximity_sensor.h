// The ProximitySensor: a scene object whose first leaf (type 27) holds a box;
// once per frame the world's sensors tell whether the active camera is in
// their box and where it is.
#pragma once

#include <cstdint>

#include "base/sf_values.h"
#include "scene/leaf.h"

struct KrObj;
struct KrWorld;

struct KrProximitySensor {
    KrLeaf head;
    KrSFVec3f center;
    KrSFVec3f size;
    int32_t enabled;
    int32_t isActive;         // 1 while the camera is inside
    KrSFVec3f position;       // the camera in the sensor object's coordinates, last sent
    KrSFRotation orientation; // the camera's turn relative to the sensor object, last sent
    KrSFVec3f boxMin;         // center - size / 2, computed once
    KrSFVec3f boxMax;
};

KrProximitySensor* krGFnewKrProximitySensor();
int krGFinitKrProximitySensor(KrProximitySensor* sensor, const double center[3],
                              const double size[3], int enabled);
int krGFclearKrProximitySensor(KrProximitySensor* sensor);
int krGFdeleteKrProximitySensor(KrProximitySensor* sensor);
int krGFcopyKrProximitySensor(KrProximitySensor* dst, const KrProximitySensor* src);
KrProximitySensor* krGFnewCopyKrProximitySensor(const KrProximitySensor* src);

// Appends the sensor object to the world's list; 0, or -1.
int krGFaddProximitySensor(KrWorld* world, KrObj* sensorObject);
// Takes the object out of its world's list and deletes it; -1 when not listed.
int krGFremoveProximitySensor(KrObj* sensorObject);
// Takes the object out of the world's list, if it is there; for an object
// that goes away, in one step whatever the list holds.
void krGFforgetProximitySensor(KrWorld* world, const KrObj* obj);
// The per-frame step of every sensor of the world; 0, or the failing routing result.
int krGFinvokeProximitySensor(KrWorld* world);
// Every active sensor sends its exit; 0, or the failing routing result.
int krGFgenerateWorldOutToPxsnsr(KrWorld* world);

// The sensor's box in its object's coordinates, as computed when it was set up.
void krGetProximitySensorBox(const KrProximitySensor* sensor, KrSFVec3f* min, KrSFVec3f* max);
