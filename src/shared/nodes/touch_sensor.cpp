/*
 * Drives TouchSensor nodes from a viewer's pointer. The three krGFfireTouchSensorWhen functions
 * step a five-state machine kept in each world's touchSensorInfo: 0 nothing under the pointer, 1
 * over a node with the button up, 2 pressed over the hit object, 3 pressed over another node, 4
 * pressed over nothing. On a transition they set the sensor's leaf fields and route isOver,
 * isActive, hitNode and touchTime events through send, whose template arguments choose which
 * fields go out. The sensor is looked up only when the pointer enters a node, so during a drag
 * every event, the release included, goes to the sensor that saw the press. The rest of the file
 * makes, clears and copies the leaf and maps its fields for generic get and set.
 */
#include "nodes/touch_sensor.h"

#include "base/diagnostics.h"
#include "base/field_types.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "host/startup.h"
#include "nodes/node_head.h"
#include "nodes/routes.h"
#include "scene/object.h"
#include "scene/world.h"

#include <cstddef>

namespace {

// Reports a failed condition through krAssertionFailed with this file's tag and the source line;
// the macro below passes the condition's text.
void require(bool holds, const char* condition, int line) {
    if (!holds)
        krAssertionFailed(condition, "touch_sensor", line);
}
#define REQUIRE(condition) require((condition), #condition, __LINE__)

// The object's first leaf, but only when it is a TouchSensor leaf; a null object, no leaf or
// another leaf type gives null, and every caller then skips the sensor.
KrTouchSensor* leafOf(KrObj* sensor) {
    if (sensor == nullptr || sensor->firstLeaf == nullptr ||
        sensor->firstLeaf->leafType != krTouchSensorLeaf)
        return nullptr;
    return reinterpret_cast<KrTouchSensor*>(sensor->firstLeaf);
}

// The enabled TouchSensor that senses the object: the search starts at its
// parent, and stops at the first sensor found even when that one is off.
KrObj* enabledSensorFor(KrObj* node) {
    // Starting at the parent scans the parent's children, that is the node's siblings, first and
    // then the children of each higher ancestor.
    KrObj* sensor = krGFsearchUpwardForGeometricSensor(node->parent, krGETouchSensor);
    KrTouchSensor* leaf = leafOf(sensor);
    // A disabled nearest sensor yields null rather than a farther enabled one; any value other
    // than 1, such as 2, also counts as off.
    return leaf != nullptr && leaf->enabled == 1 ? sensor : nullptr;
}

// --- What a transition sends ----------------------------------------------------------------

constexpr int kUnchanged = -1;

// One filler per row of sent events: isOver and isActive as given (or not
// sent), hitNode and touchTime when asked.
template <int IsOver, int IsActive, bool HitNode, bool TouchTime>
int fillTouchSensorEvent(KrNode* node, KrMwEvent* event) {
    auto* obj = reinterpret_cast<KrObj*>(node);
    KrTouchSensor* leaf = leafOf(obj);
    // Each field this instantiation leaves out, or that has no value to give, returns -1; a sent
    // field gets its value through krGFsetEventValue.
    switch (event->fieldKind) {
    case krGEfieldIsOver: {
        if (IsOver == kUnchanged)
            return -1;
        KrSFBool over = IsOver;
        return krGFsetEventValue(event, krGEsfBool, &over);
    }
    case krGEfieldIsActive: {
        if (IsActive == kUnchanged)
            return -1;
        KrSFBool active = IsActive;
        return krGFsetEventValue(event, krGEsfBool, &active);
    }
    case krGEfieldHitNode: {
        // hitNode goes out only when the world holds a hit object.
        if (!HitNode || node->world == nullptr ||
            node->world->touchSensorInfo.pRefHitNode == nullptr)
            return -1;
        return krGFsetEventValue(event, krGEsfNode, node->world->touchSensorInfo.pRefHitNode);
    }
    case krGEfieldTouchTime:
        if (!TouchTime || leaf == nullptr)
            return -1;
        // Reads the time that send stored in the leaf just before routing.
        return krGFsetEventValue(event, krGEsfTime, &leaf->touchTime);
    default:
        return -1;
    }
}

// Sends to the world's current sensor, when there is one; the leaf keeps
// what is sent whether or not a route carries it.
template <int IsOver, int IsActive, bool HitNode, bool TouchTime> void send(KrWorld* world) {
    // In states 2 to 4 this is still the sensor found before the press, because moves in those
    // states do not search again.
    KrObj* sensor = world->touchSensorInfo.sensor;
    KrTouchSensor* leaf = leafOf(sensor);
    if (leaf == nullptr)
        return;
    if (IsOver != kUnchanged)
        leaf->isOver = IsOver;
    if (IsActive != kUnchanged)
        leaf->isActive = IsActive;
    // Stored before the events are made because the filler reads touchTime from the leaf; for
    // example, 100 s and 250 ms give 100.25.
    if (TouchTime) {
        KrTime now{};
        krGetTimeOfDay(&now);
        leaf->touchTime = static_cast<uint32_t>(now.seconds) +
                          static_cast<uint32_t>(now.milliseconds) / 1000.0;
    }
    krGFcreateAndRouteEvents(&sensor->head, fillTouchSensorEvent<IsOver, IsActive, HitNode, TouchTime>);
}

void sendIsOver(KrWorld* world, bool over) {
    if (over)
        send<1, kUnchanged, false, false>(world);
    else
        send<0, kUnchanged, false, false>(world);
}

// Finds the sensor of the node under the pointer and greets it.
void enterNode(KrWorld* world, KrObj* node) {
    // May replace the current sensor with null when no enabled sensor covers the node, and
    // sendIsOver then sends nothing.
    world->touchSensorInfo.sensor = enabledSensorFor(node);
    sendIsOver(world, true);
}

void press(KrWorld* world) {
    KrTouchSensorInfo& info = world->touchSensorInfo;
    // The hit object becomes whatever the last move left under the pointer, replacing anything
    // krGFstoreTouchSensorInfo stored.
    info.pRefHitNode = info.nodeUnderCursor;
    // Sends isActive TRUE together with hitNode; isOver is not sent again.
    send<kUnchanged, 1, true, false>(world);
    info.state = 2;
}

void releaseOverHitNode(KrWorld* world) {
    KrTouchSensorInfo& info = world->touchSensorInfo;
    // Sends isActive FALSE with a fresh touchTime but no hitNode; the hit object is dropped only
    // after sending.
    send<kUnchanged, 0, false, true>(world);
    info.pRefHitNode = nullptr;
    info.state = 1;
}

// Logs the operation and the offending state. Both the press and release handlers send here any
// state outside the ones they handle.
int refuseState(const char* operation, int state) {
    krWarning("%s : invalid state transition. state = %d", operation, state);
    return -1;
}

// --- Fields ---------------------------------------------------------------------------------

void* touchLeafOf(KrNode* node) {
    // The base address for the field table's offsets; null for a node that is not a TouchSensor,
    // which the set and get entry points check first.
    return leafOf(reinterpret_cast<KrObj*>(node));
}

// Only enabled can be set; the outputs are marked FieldRule::Invalid for set. Every field is read
// from the leaf at its offset.
const NodeField kTouchSensorFields[] = {
    {.kind = krGEfieldEnabled, .dataType = krGEsfBool, .offset = offsetof(KrTouchSensor, enabled),
     .where = touchLeafOf},
    {.kind = krGEfieldIsActive, .dataType = krGEsfBool, .set = FieldRule::Invalid,
     .offset = offsetof(KrTouchSensor, isActive), .where = touchLeafOf},
    {.kind = krGEfieldIsOver, .dataType = krGEsfBool, .set = FieldRule::Invalid,
     .offset = offsetof(KrTouchSensor, isOver), .where = touchLeafOf},
    {.kind = krGEfieldTouchTime, .dataType = krGEsfTime, .set = FieldRule::Invalid,
     .offset = offsetof(KrTouchSensor, touchTime), .where = touchLeafOf},
    {.kind = krGEfieldHitNormal_changed, .dataType = krGEsfVec3f, .set = FieldRule::Invalid,
     .offset = offsetof(KrTouchSensor, hitNormal), .where = touchLeafOf},
    {.kind = krGEfieldHitPoint_changed, .dataType = krGEsfVec3f, .set = FieldRule::Invalid,
     .offset = offsetof(KrTouchSensor, hitPoint), .where = touchLeafOf},
    {.kind = krGEfieldHitTexCoord_changed, .dataType = krGEsfVec2f, .set = FieldRule::Invalid,
     .offset = offsetof(KrTouchSensor, hitTexCoord), .where = touchLeafOf},
};

const NodeFieldTable kTouchSensorTable = {"krGFsetTouchSensorField", "krGFgetTouchSensorField",
                                          kTouchSensorFields};

} // namespace

// --- Leaf -------------------------------------------------------------------------------------

KrTouchSensor* krGFnewKrTouchSensor() {
    // Logs and returns null when allocation fails; otherwise returns a zeroed leaf initialised
    // with the TouchSensor leaf type.
    auto* sensor = static_cast<KrTouchSensor*>(krMalloc(sizeof(KrTouchSensor)));
    if (sensor == nullptr) {
        krError("krGFnewKrTouchSensor : can not allocate memory");
        return nullptr;
    }
    krGFinitKrTouchSensor(sensor);
    return sensor;
}

int krGFinitKrTouchSensor(KrTouchSensor* sensor) {
    REQUIRE(NULL != sensor);
    *sensor = KrTouchSensor{};
    return krGFinitKrLeaf(&sensor->head, krTouchSensorLeaf);
}

int krGFclearKrTouchSensor(KrTouchSensor* sensor) {
    REQUIRE(NULL != sensor);
    krGFclearKrLeaf(&sensor->head);
    // The head keeps the state krGFclearKrLeaf left it in, while every other field goes back to
    // zero.
    const KrLeaf head = sensor->head;
    *sensor = KrTouchSensor{};
    sensor->head = head;
    return 0;
}

int krGFdeleteKrTouchSensor(KrTouchSensor* sensor) {
    if (sensor == nullptr)
        return 0;
    // The block is freed only after a successful clear.
    if (krGFclearKrTouchSensor(sensor) != 0)
        return -1;
    krFree(sensor);
    return 0;
}

int krGFcopyKrTouchSensor(KrTouchSensor* dst, const KrTouchSensor* src) {
    if (dst == nullptr || src == nullptr)
        return -1;
    // The struct assignment below copies the head too; krGFcopyKrLeaf then copies the head again
    // from src.
    krGFclearKrTouchSensor(dst);
    *dst = *src;
    return krGFcopyKrLeaf(&dst->head, &src->head);
}

KrTouchSensor* krGFnewCopyKrTouchSensor(const KrTouchSensor* sensor) {
    if (sensor == nullptr)
        return nullptr;
    auto* copy = static_cast<KrTouchSensor*>(krMalloc(sizeof(KrTouchSensor)));
    if (copy == nullptr) {
        krError("krGFnewCopyKrTouchSensor : can not allocate memory");
        return nullptr;
    }
    // Initialised first so that the clear inside the copy works on a valid leaf; after a failed
    // copy the block is freed without a clear.
    krGFinitKrTouchSensor(copy);
    if (krGFcopyKrTouchSensor(copy, sensor) != 0) {
        krFree(copy);
        return nullptr;
    }
    return copy;
}

int krGFinitKrTouchSensorInfo(KrTouchSensorInfo* info) {
    if (info == nullptr)
        return -1;
    *info = KrTouchSensorInfo{};
    return 0;
}

int krGFclearKrTouchSensorInfo(KrTouchSensorInfo* info) {
    return krGFinitKrTouchSensorInfo(info);
}

// --- Pointer --------------------------------------------------------------------------------

KrObj* krGFsearchUpwardForGeometricSensor(KrObj* obj, int vrmlType) {
    // Only objects flagged as having a TouchSensor child are scanned. The first matching child of
    // the nearest such object wins.
    for (; obj != nullptr; obj = obj->parent) {
        if ((obj->obj_flags & KR_OBJ_HAS_TOUCH_SENSOR_CHILD) == 0)
            continue;
        for (KrChildList* cell = obj->firstChild; cell != nullptr; cell = cell->next)
            if (cell->obj != nullptr && cell->obj->head.vrmlType == vrmlType)
                return cell->obj;
    }
    return nullptr;
}

int krGFstoreTouchSensorInfo(KrObj* touched, KrLeaf* /*shape*/, const KrSFVec3f* /*point*/,
                             const KrSFVec3f* /*normal*/) {
    // Only the touched object is kept. Shape, point and normal are ignored, so the leaf's hit
    // fields are not updated here.
    if (touched == nullptr || touched->head.world == nullptr) {
        krWarning("storeTouchSensorInfo : touched object belongs to no world.");
        return -1;
    }
    touched->head.world->touchSensorInfo.pRefHitNode = touched;
    return 0;
}

int krGFfireTouchSensorWhenMoved(KrObj* node, KrWorld* world) {
    REQUIRE(NULL != world);
    KrTouchSensorInfo& info = world->touchSensorInfo;
    // For example: over A (state 1), press (2), drag onto B (isOver FALSE, 3), move off everything
    // (4), back onto A (isOver TRUE, 2), release (isActive FALSE and touchTime, 1).
    switch (info.state) {
    case 0:
        if (node == nullptr)
            return 0;
        enterNode(world, node);
        info.nodeUnderCursor = node;
        info.state = 1;
        return 0;
    case 1:
        // Staying on the same node sends nothing.
        if (node == info.nodeUnderCursor)
            return 0;
        // The old sensor hears isOver FALSE before enterNode replaces it.
        sendIsOver(world, false);
        if (node == nullptr) {
            info.sensor = nullptr;
            info.nodeUnderCursor = nullptr;
            info.state = 0;
            return 0;
        }
        enterNode(world, node);
        info.nodeUnderCursor = node;
        return 0;
    case 2:
        // Moving within the hit object sends only hitNode again.
        if (node == info.pRefHitNode) {
            send<kUnchanged, kUnchanged, true, false>(world);
            return 0;
        }
        // After leaving the hit object, the pressed sensor hears isOver FALSE but stays current
        // and active.
        info.nodeUnderCursor = node;
        sendIsOver(world, false);
        info.state = node == nullptr ? 4 : 3;
        return 0;
    case 3:
        info.nodeUnderCursor = node;
        // Back on the hit object: isOver TRUE and hitNode are sent, and the state returns to 2.
        // Any other node changes only the state.
        if (node == info.pRefHitNode) {
            send<1, kUnchanged, true, false>(world);
            info.state = 2;
            return 0;
        }
        info.state = node == nullptr ? 4 : 3;
        return 0;
    case 4:
        // A move onto nothing while already over nothing returns -1 and changes nothing.
        if (node == nullptr)
            return -1;
        info.nodeUnderCursor = node;
        if (node == info.pRefHitNode) {
            sendIsOver(world, true);
            info.state = 2;
            return 0;
        }
        info.state = 3;
        return 0;
    default:
        return refuseState("krGFfireTouchSensorWhenMoved", info.state);
    }
}

int krGFfireTouchSensorWhenPressed(KrObj* /*node*/, KrWorld* world) {
    REQUIRE(NULL != world);
    KrTouchSensorInfo& info = world->touchSensorInfo;
    switch (info.state) {
    // A press with nothing under the pointer is ignored; in states 3 and 4 a press is refused with
    // -1.
    case 0:
        return 0;
    case 1:
        press(world);
        return 0;
    case 2:
        // A second press without a release: the first one ends here.
        releaseOverHitNode(world);
        press(world);
        return 0;
    default:
        return refuseState("krGFfireTouchSensorWhenPressed", info.state);
    }
}

int krGFfireTouchSensorWhenReleased(KrObj* /*node*/, KrWorld* world) {
    REQUIRE(NULL != world);
    KrTouchSensorInfo& info = world->touchSensorInfo;
    switch (info.state) {
    case 0:
    case 1:
        return 0;
    case 2:
        releaseOverHitNode(world);
        return 0;
    // Released over another node: the pressed sensor hears isActive FALSE, without a touchTime,
    // and then the node under the pointer is entered afresh, so its own sensor is found and hears
    // isOver TRUE.
    case 3:
        send<kUnchanged, 0, false, false>(world);
        enterNode(world, info.nodeUnderCursor);
        info.state = 1;
        return 0;
    // Released over nothing: the pressed sensor hears isActive FALSE, and the state returns to 0
    // with no sensor and no hit object.
    case 4:
        send<kUnchanged, 0, false, false>(world);
        info.sensor = nullptr;
        info.pRefHitNode = nullptr;
        info.state = 0;
        return 0;
    default:
        return refuseState("krGFfireTouchSensorWhenReleased", info.state);
    }
}

int krGFsetTouchSensorField(KrNode* node, int fieldKind, int dataType, void* value) {
    // Returns -1 rather than asserting for a non-TouchSensor node or a missing value, unlike the
    // getter below.
    if (node == nullptr || touchLeafOf(node) == nullptr || value == nullptr)
        return -1;
    return setFieldFromTable(kTouchSensorTable, node, fieldKind, dataType, value);
}

int krGFgetTouchSensorField(KrNode* node, int fieldKind, int* pDataType, void** ppValue) {
    REQUIRE(NULL != node && NULL != touchLeafOf(node));
    return getFieldFromTable(kTouchSensorTable, node, fieldKind, pDataType, ppValue);
}
