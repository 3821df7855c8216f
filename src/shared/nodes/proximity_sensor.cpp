/*
 * Keeps a world's list of proximity sensor objects and, on each krGFinvokeProximitySensor pass,
 * tests the active camera against every enabled sensor's box, routing time, isActive, position and
 * orientation events on change. Each sensor leaf caches an axis-aligned box computed from center
 * and size at init, and krIntersectViewpointAndCube gives both containment and the camera's
 * transform relative to the sensor. Objects join the list once through krGFaddProximitySensor's
 * lazily built index and leave it through krGFremoveProximitySensor, which deletes them, or
 * krGFforgetProximitySensor, which does not.
 */
#include "nodes/proximity_sensor.h"

#include "base/diagnostics.h"
#include "base/field_types.h"
#include "base/matrix_reduce.h"
#include "base/memory.h"
#include "base/rotate_trans.h"
#include "base/slist.h"
#include "base/slist_index.h"
#include "host/startup.h"
#include "nodes/camera.h"
#include "nodes/node_head.h"
#include "nodes/routes.h"
#include "scene/box_containment.h"
#include "scene/object.h"
#include "scene/transform.h"
#include "scene/world.h"

#include <new>
#include <vector>

namespace {

void require(bool holds, const char* condition, int line) {
    if (!holds)
        krAssertionFailed(condition, "proximity_sensor", line);
}
#define REQUIRE(condition) require((condition), #condition, __LINE__)

// Reads the object's first leaf as a sensor; valid only when that leaf's type is
// krProximitySensorLeaf.
KrProximitySensor* leafOf(KrObj* obj) {
    return reinterpret_cast<KrProximitySensor*>(obj->firstLeaf);
}

// Seconds plus the millisecond part, e.g. seconds 100 and milliseconds 250 give 100.25.
double clockSeconds() {
    KrTime now{};
    krGetTimeOfDay(&now);
    return static_cast<uint32_t>(now.seconds) + static_cast<uint32_t>(now.milliseconds) / 1000.0;
}

// Event filler that reads the state senseCamera has already set: enterTime gets the clock only
// when the sensor is now active, exitTime only when it is not, and the other is refused with -1.
int fillActivity(KrNode* node, KrMwEvent* event) {
    const KrProximitySensor* sensor = leafOf(reinterpret_cast<KrObj*>(node));
    switch (event->fieldKind) {
    case krGEfieldEnterTime:
    case krGEfieldExitTime: {
        bool entering = sensor->isActive == 1;
        if ((event->fieldKind == krGEfieldEnterTime) != entering)
            return -1;
        KrSFTime now = clockSeconds();
        return krGFsetEventValue(event, krGEsfTime, &now);
    }
    case krGEfieldIsActive: {
        KrSFBool active = sensor->isActive == 1 ? 1 : 0;
        return krGFsetEventValue(event, krGEsfBool, &active);
    }
    default:
        return -1;
    }
}

int fillPosition(KrNode* node, KrMwEvent* event) {
    if (event->fieldKind != krGEfieldPosition && event->fieldKind != krGEfieldPosition_changed)
        return -1;
    KrProximitySensor* sensor = leafOf(reinterpret_cast<KrObj*>(node));
    return krGFsetEventValue(event, krGEsfVec3f, &sensor->position);
}

int fillOrientation(KrNode* node, KrMwEvent* event) {
    if (event->fieldKind != krGEfieldOrientation &&
        event->fieldKind != krGEfieldOrientation_changed)
        return -1;
    KrProximitySensor* sensor = leafOf(reinterpret_cast<KrObj*>(node));
    return krGFsetEventValue(event, krGEsfRotation, &sensor->orientation);
}

// Exact comparison: any change, however small, routes an event.
bool differs(const KrSFVec3f& a, const KrSFVec3f& b) {
    return a.x != b.x || a.y != b.y || a.z != b.z;
}

bool differs(const KrSFRotation& a, const KrSFRotation& b) {
    return a.x != b.x || a.y != b.y || a.z != b.z || a.angle != b.angle;
}

// One sensor's frame; 0, or the routing result that failed.
int senseCamera(KrObj* sensorObject, KrObj* camera) {
    // isActive is set before fillActivity runs so the right time event fires. On leaving, position
    // and orientation still route, carrying the last values seen inside. The first routing failure
    // returns at once, skipping later events but keeping the new isActive.
    KrProximitySensor* sensor = leafOf(sensorObject);
    REQUIRE(krProximitySensorLeaf == sensor->head.leafType);
    // A disabled sensor stays silent.
    if (sensor->enabled == 0)
        return 0;
    // The camera's transform relative to the sensor object, while inside.
    KrRotateTrans relative{};
    // relative is used only when this returns 1.
    const bool inside =
        krIntersectViewpointAndCube(krGFgetWorldRT(camera), krGFgetWorldRT(sensorObject),
                                    sensor->boxMin, sensor->boxMax, relative) == 1;
    const bool active = inside;
    const bool changed = (sensor->isActive == 1) != inside;
    if (changed) {
        sensor->isActive = inside ? 1 : 0;
        if (int routed = krGFcreateAndRouteEvents(&sensorObject->head, fillActivity); routed != 0)
            return routed;
    }
    if (changed || (active && differs(relative.t, sensor->position))) {
        if (active)
            sensor->position = relative.t;
        if (int routed = krGFcreateAndRouteEvents(&sensorObject->head, fillPosition); routed != 0)
            return routed;
    }
    // Reduces the relative rotation into orientation only while inside; outside it equals the
    // stored value and only a state change routes it.
    KrSFRotation orientation = sensor->orientation;
    if (active)
        krGFReduceRotate(relative.m, orientation);
    if (changed || (active && differs(orientation, sensor->orientation))) {
        if (active)
            sensor->orientation = orientation;
        if (int routed = krGFcreateAndRouteEvents(&sensorObject->head, fillOrientation);
            routed != 0)
            return routed;
    }
    return 0;
}

// Loops over a copy, so changes to the list made while events are routed do not disturb the
// iteration.
std::vector<KrObj*> sensorsOf(KrWorld* world) {
    std::vector<KrObj*> sensors;
    for (tagSNode* cell = world->proximitySensors; cell != nullptr; cell = cell->next)
        sensors.push_back(static_cast<KrObj*>(cell->data));
    return sensors;
}

// Center plus or minus half the size per axis: center (0,1,0) and size (2,2,4) give min (-1,0,-2)
// and max (1,2,2).
void computeBox(KrProximitySensor* sensor) {
    const KrSFVec3f& c = sensor->center;
    const KrSFVec3f& s = sensor->size;
    sensor->boxMin = {c.x - 0.5 * s.x, c.y - 0.5 * s.y, c.z - 0.5 * s.z};
    sensor->boxMax = {c.x + 0.5 * s.x, c.y + 0.5 * s.y, c.z + 0.5 * s.z};
}

// Each sensor object is listed once: adding it again keeps its first place.
bool listSensor(KrWorld* world, KrObj* sensorObject) {
    SListIndex*& index = world->proximitySensorIndex;
    // The index is made on first use, and a failed allocation refuses the add; an indexed sensor
    // counts as listed without a second append.
    if (index == nullptr)
        index = new (std::nothrow) SListIndex;
    if (index == nullptr)
        return false;
    return index->find(sensorObject) != nullptr ||
           index->append(&world->proximitySensors, sensorObject) != 0;
}

} // namespace

KrProximitySensor* krGFnewKrProximitySensor() {
    auto* sensor = static_cast<KrProximitySensor*>(krMalloc(sizeof(KrProximitySensor)));
    if (sensor == nullptr) {
        krWarning("%s : can not allocate memory.", "krGFnewKrProximitySensor");
        return nullptr;
    }
    *sensor = KrProximitySensor{};
    // Init REQUIREs this leaf type, so it is set right after zeroing.
    sensor->head.leafType = krProximitySensorLeaf;
    return sensor;
}

// center and size are arrays of three. The sensor starts inactive with zero position and
// orientation, and the box is computed only here, so later changes to center or size need another
// init.
int krGFinitKrProximitySensor(KrProximitySensor* sensor, const double center[3],
                              const double size[3], int enabled) {
    REQUIRE(NULL != sensor);
    REQUIRE(krProximitySensorLeaf == sensor->head.leafType);
    if (krGFinitKrLeaf(&sensor->head, krProximitySensorLeaf) != 0)
        return -1;
    sensor->center = {center[0], center[1], center[2]};
    sensor->size = {size[0], size[1], size[2]};
    sensor->enabled = enabled;
    sensor->isActive = 0;
    sensor->position = {};
    sensor->orientation = {};
    computeBox(sensor);
    return 0;
}

int krGFclearKrProximitySensor(KrProximitySensor* sensor) {
    const double zero[3] = {0.0, 0.0, 0.0};
    // Zero center and size disable the sensor and empty its box; only the leaf clear decides the
    // result.
    krGFinitKrProximitySensor(sensor, zero, zero, 0);
    return krGFclearKrLeaf(&sensor->head) == 0 ? 0 : -1;
}

int krGFdeleteKrProximitySensor(KrProximitySensor* sensor) {
    if (sensor == nullptr)
        return 0;
    REQUIRE(krProximitySensorLeaf == sensor->head.leafType);
    // A failed clear returns -1 and leaves the sensor allocated.
    if (krGFclearKrProximitySensor(sensor) != 0)
        return -1;
    krFree(sensor);
    return 0;
}

int krGFcopyKrProximitySensor(KrProximitySensor* dst, const KrProximitySensor* src) {
    REQUIRE(NULL != dst && NULL != src);
    REQUIRE(krProximitySensorLeaf == dst->head.leafType &&
            krProximitySensorLeaf == src->head.leafType);
    // dst's head is kept across the bitwise copy so krGFcopyKrLeaf, not the assignment, copies the
    // leaf part.
    const KrLeaf head = dst->head;
    *dst = *src;
    dst->head = head;
    return krGFcopyKrLeaf(&dst->head, &src->head) == 0 ? 0 : -1;
}

KrProximitySensor* krGFnewCopyKrProximitySensor(const KrProximitySensor* src) {
    REQUIRE(NULL != src && krProximitySensorLeaf == src->head.leafType);
    auto* copy = static_cast<KrProximitySensor*>(krMalloc(sizeof(KrProximitySensor)));
    if (copy == nullptr) {
        krWarning("krGFnewCopyKrProximitySensor: can not allocate memory.");
        return nullptr;
    }
    *copy = KrProximitySensor{};
    copy->head.leafType = krProximitySensorLeaf;
    if (krGFcopyKrProximitySensor(copy, src) != 0) {
        krFree(copy);
        return nullptr;
    }
    return copy;
}

// An object already listed is accepted without a second entry; a null world fails with -1.
int krGFaddProximitySensor(KrWorld* world, KrObj* sensorObject) {
    REQUIRE(NULL != sensorObject);
    REQUIRE(NULL != sensorObject->firstLeaf);
    REQUIRE(krProximitySensorLeaf == sensorObject->firstLeaf->leafType);
    if (world == nullptr || !listSensor(world, sensorObject)) {
        krWarning("%s: can not add ProximitySensor to slist", "krGFaddProximitySensor");
        return -1;
    }
    return 0;
}

// Uses the object's own world; only a successful removal deletes the object, otherwise -1 and it
// is left alone.
int krGFremoveProximitySensor(KrObj* sensorObject) {
    KrWorld* world = sensorObject != nullptr ? sensorObject->head.world : nullptr;
    if (world == nullptr || world->proximitySensorIndex == nullptr ||
        !world->proximitySensorIndex->remove(&world->proximitySensors, sensorObject)) {
        krWarning("%s: inconsistent slist", "krGFremoveProximitySensor");
        return -1;
    }
    krDeleteKrObj(sensorObject);
    return 0;
}

// Leaves the object alive and stays silent when it was not listed.
void krGFforgetProximitySensor(KrWorld* world, const KrObj* obj) {
    if (world != nullptr && world->proximitySensorIndex != nullptr)
        world->proximitySensorIndex->remove(&world->proximitySensors, obj);
}

// The camera is fetched per sensor, so each sees the one active at its turn; the first failing
// sensor ends the pass with its result.
int krGFinvokeProximitySensor(KrWorld* world) {
    REQUIRE(NULL != world);
    for (KrObj* sensorObject : sensorsOf(world)) {
        KrObj* camera = krGetActiveCamera(world);
        require(camera != nullptr, "pViewPointObj", __LINE__);
        if (int routed = senseCamera(sensorObject, camera); routed != 0) {
            krWarning("%s : fail to create and route events.", "krGFinvokeProximitySensor");
            return routed;
        }
    }
    return 0;
}

// Every active sensor, enabled or not, is marked inactive and fillActivity supplies isActive false
// and exitTime; position and orientation are not sent.
int krGFgenerateWorldOutToPxsnsr(KrWorld* world) {
    REQUIRE(NULL != world);
    for (KrObj* sensorObject : sensorsOf(world)) {
        KrProximitySensor* sensor = leafOf(sensorObject);
        if (sensor->isActive != 1)
            continue;
        sensor->isActive = 0;
        if (int routed = krGFcreateAndRouteEvents(&sensorObject->head, fillActivity); routed != 0) {
            krWarning("%s : fail to create and route events.", "krGFgenerateWorldOutToPxsnsr");
            return routed;
        }
    }
    return 0;
}

// Returns the box cached at the last init.
void krGetProximitySensorBox(const KrProximitySensor* sensor, KrSFVec3f* min, KrSFVec3f* max) {
    *min = sensor->boxMin;
    *max = sensor->boxMax;
}
