/*
 * Reads the seven VRML 2.0 sensor nodes through one table-driven template. Each sensor kind
 * bundles a field table for the parser, a table of exposedFields with their offsets in the record,
 * and a defaults record. newSensorRecord copies the defaults and creates one event record per
 * eventOut row, and setSensorRecord writes values by offset, while KR_SENSOR_READER stamps out the
 * per-node functions and the reader row. At traversal a TimeSensor becomes a scene node in the
 * world, Proximity and Touch sensors become leaf objects, and the other four are reported as
 * unsupported and skipped.
 */
#include "readers/sensor_readers.h"

#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <span>

#include "base/field_types.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "dispatch.h"
#include "host/startup.h"
#include "node_list.h"
#include "nodes/proximity_sensor.h"
#include "nodes/time_sensor.h"
#include "nodes/touch_sensor.h"
#include "parser_entry.h"
#include "parser_messages.h"
#include "proto_instances.h"
#include "readers/leaf_objects.h"
#include "readers/reader_records.h"
#include "readers/reader_rows.h"
#include "traversal.h"
#include "value_readers.h"

namespace {

// Passed with the record's line and the url hash to krPFsetKrAuthInfoInKrNode for each TimeSensor
// node.
constexpr int kAuthoringFromArguments = 33;

// Where an exposedField's value lives in its record.
struct StoredField {
    int id;
    int type;
    std::size_t offset;
};

// Gives the byte count copied for a stored value; SFFloat copies as many bytes as SFTime, a
// double. Any other type gives zero, so setSensorRecord refuses a stored row of that type.
std::size_t sizeOfType(int type) {
    switch (type) {
    case krGEsfBool:
        return sizeof(KrSFBool);
    case krGEsfFloat:
    case krGEsfTime:
        return sizeof(double);
    case krGEsfVec2f:
        return sizeof(KrSFVec2f);
    case krGEsfVec3f:
        return sizeof(KrSFVec3f);
    case krGEsfRotation:
        return sizeof(KrSFRotation);
    default:
        return 0;
    }
}

// recordName and newName go to allocRecord, and defaults is copied whole into each new record
// before its events are set.
template <typename Record> struct SensorKind {
    const char* recordName;
    const char* newName;
    std::span<const VpFieldInfo> table; // ends with an empty row
    std::span<const StoredField> stored;
    Record defaults;
};

// Clears every slot of the fixed event array, including any slot never set.
template <typename Record> void clearEvents(Record* record) {
    for (VpSFEvent& event : record->events)
        krPFclearSFEvent(&event);
}

// The record holds one event record per eventOut row, in table order.
template <typename Record> void* newSensorRecord(const SensorKind<Record>& kind) {
    auto* record = allocRecord<Record>(kind.newName, kind.recordName);
    if (record == nullptr)
        return nullptr;
    *record = kind.defaults;
    std::size_t next = 0;
    for (const VpFieldInfo& row : kind.table) {
        // The terminator row and all non-eventOut rows are skipped, so slot i holds the i-th
        // eventOut. For a TimeSensor, events[0] is cycleTime and events[3] is time.
        if (row.kind != kEventOut || row.type == 0)
            continue;
        // The event array must have room for every eventOut row of the kind's table.
        assert(next < std::size(record->events));
        // On failure the slots already set are cleared and the record is freed, so the caller gets
        // null.
        if (krPFsetSFEvent(&record->events[next++], row.type, row.name, 0) != 0) {
            clearEvents(record);
            krFree(record);
            return nullptr;
        }
    }
    // Prepares the single IS list to which setSensorRecord adds every link.
    linkIsList(&record->isList);
    return record;
}

// A null record is ignored; otherwise the IS list and the event records are freed, then the
// record.
template <typename Record> void deleteSensorRecord(void* data) {
    auto* record = static_cast<Record*>(data);
    if (record == nullptr)
        return;
    krPFclearMFIS(&record->isList);
    clearEvents(record);
    krFree(record);
}

// A field is tried against the stored table first, then against the eventOut rows, and an id in
// neither gives -1. A TimeSensor startTime of 5.5 read as SFTime puts eight bytes into the
// startTime member; the same id read as SFFloat gives -1. The value itself stays with the caller.
template <typename Record>
int setSensorRecord(const SensorKind<Record>& kind, VpNodeList* record, VpFieldList* field,
                    void* value) {
    assert(record != nullptr && field != nullptr && value != nullptr);
    auto* data = static_cast<Record*>(record->nodeData);
    if (data == nullptr)
        return -1;
    // Every IS link, whatever its kind, goes into the one isList.
    if (field->fieldId == krGEfieldIS)
        return krPFaddMFIS(&data->isList, field);
    for (const StoredField& stored : kind.stored) {
        if (stored.id != field->fieldId)
            continue;
        // The value reader read by the field's type; only a value of the
        // stored type fits the place.
        if (stored.type != field->type || sizeOfType(stored.type) == 0)
            return -1;
        std::memcpy(reinterpret_cast<char*>(data) + stored.offset, value,
                    sizeOfType(stored.type));
        return 0;
    }
    for (const VpFieldInfo& row : kind.table) {
        if (row.type != 0 && row.kind == kEventOut && row.id == field->fieldId) {
            // Accepted; nothing ever reads an eventOut's value.
            krPFfreeFieldValue(field->type, krPFcopyFieldValue(field->type, value));
            return 0;
        }
    }
    return -1;
}

// Reports the node by name and line, skips its subtree and returns 0, so the rest of the scene is
// still traversed.
int traverseUnsupportedSensor(const char* functionName, const char* nodeName,
                              VpNodeList* record) {
    krPFconsoleMessage(functionName, kMsgUnsupportedNodeIgnored, record->line, nodeName);
    skipRecordSubtree(record);
    return 0;
}

// --- Field tables ------------------------------------------------------------------------

constexpr VpFieldInfo kCylinderSensorFields[] = {
    {kExposedField, krGEsfBool, krGEfieldAutoOffset, "autoOffset"},
    {kExposedField, krGEsfFloat, krGEfieldDiskAngle, "diskAngle"},
    {kExposedField, krGEsfBool, krGEfieldEnabled, "enabled"},
    {kExposedField, krGEsfFloat, krGEfieldMaxAngle, "maxAngle"},
    {kExposedField, krGEsfFloat, krGEfieldMinAngle, "minAngle"},
    {kExposedField, krGEsfFloat, krGEfieldOffset, "offset"},
    {kEventOut, krGEsfBool, krGEfieldIsActive, "isActive"},
    {kEventOut, krGEsfRotation, krGEfieldRotation_changed, "rotation_changed"},
    {kEventOut, krGEsfVec3f, krGEfieldTrackPoint_changed, "trackPoint_changed"},
    {0, 0, 0, ""},
};
// In each table, the eventOut rows in their order fix the slots of the record's event array.
constexpr VpFieldInfo kPlaneSensorFields[] = {
    {kExposedField, krGEsfBool, krGEfieldAutoOffset, "autoOffset"},
    {kExposedField, krGEsfBool, krGEfieldEnabled, "enabled"},
    {kExposedField, krGEsfVec2f, krGEfieldMaxPosition, "maxPosition"},
    {kExposedField, krGEsfVec2f, krGEfieldMinPosition, "minPosition"},
    {kExposedField, krGEsfVec3f, krGEfieldOffset, "offset"},
    {kEventOut, krGEsfBool, krGEfieldIsActive, "isActive"},
    {kEventOut, krGEsfVec3f, krGEfieldTrackPoint_changed, "trackPoint_changed"},
    {kEventOut, krGEsfVec3f, krGEfieldTranslation_changed, "translation_changed"},
    {0, 0, 0, ""},
};
constexpr VpFieldInfo kProximitySensorFields[] = {
    {kExposedField, krGEsfVec3f, krGEfieldCenter, "center"},
    {kExposedField, krGEsfVec3f, krGEfieldSize, "size"},
    {kExposedField, krGEsfBool, krGEfieldEnabled, "enabled"},
    {kEventOut, krGEsfBool, krGEfieldIsActive, "isActive"},
    {kEventOut, krGEsfVec3f, krGEfieldPosition_changed, "position_changed"},
    {kEventOut, krGEsfRotation, krGEfieldOrientation_changed, "orientation_changed"},
    {kEventOut, krGEsfTime, krGEfieldEnterTime, "enterTime"},
    {kEventOut, krGEsfTime, krGEfieldExitTime, "exitTime"},
    {0, 0, 0, ""},
};
constexpr VpFieldInfo kSphereSensorFields[] = {
    {kExposedField, krGEsfBool, krGEfieldAutoOffset, "autoOffset"},
    {kExposedField, krGEsfBool, krGEfieldEnabled, "enabled"},
    {kExposedField, krGEsfRotation, krGEfieldOffset, "offset"},
    {kEventOut, krGEsfBool, krGEfieldIsActive, "isActive"},
    {kEventOut, krGEsfRotation, krGEfieldRotation_changed, "rotation_changed"},
    {kEventOut, krGEsfVec3f, krGEfieldTrackPoint_changed, "trackPoint_changed"},
    {0, 0, 0, ""},
};
constexpr VpFieldInfo kTimeSensorFields[] = {
    {kExposedField, krGEsfTime, krGEfieldCycleInterval, "cycleInterval"},
    {kExposedField, krGEsfBool, krGEfieldEnabled, "enabled"},
    {kExposedField, krGEsfBool, krGEfieldLoop, "loop"},
    {kExposedField, krGEsfTime, krGEfieldStartTime, "startTime"},
    {kExposedField, krGEsfTime, krGEfieldStopTime, "stopTime"},
    {kEventOut, krGEsfTime, krGEfieldCycleTime, "cycleTime"},
    {kEventOut, krGEsfFloat, krGEfieldFraction_changed, "fraction_changed"},
    {kEventOut, krGEsfBool, krGEfieldIsActive, "isActive"},
    {kEventOut, krGEsfTime, krGEfieldTime, "time"},
    {0, 0, 0, ""},
};
constexpr VpFieldInfo kTouchSensorFields[] = {
    {kExposedField, krGEsfBool, krGEfieldEnabled, "enabled"},
    {kEventOut, krGEsfVec3f, krGEfieldHitNormal_changed, "hitNormal_changed"},
    {kEventOut, krGEsfVec3f, krGEfieldHitPoint_changed, "hitPoint_changed"},
    {kEventOut, krGEsfVec2f, krGEfieldHitTexCoord_changed, "hitTexCoord_changed"},
    {kEventOut, krGEsfBool, krGEfieldIsActive, "isActive"},
    {kEventOut, krGEsfBool, krGEfieldIsOver, "isOver"},
    {kEventOut, krGEsfTime, krGEfieldTouchTime, "touchTime"},
    {0, 0, 0, ""},
};
constexpr VpFieldInfo kVisibilitySensorFields[] = {
    {kExposedField, krGEsfVec3f, krGEfieldCenter, "center"},
    {kExposedField, krGEsfBool, krGEfieldEnabled, "enabled"},
    {kExposedField, krGEsfVec3f, krGEfieldSize, "size"},
    {kEventOut, krGEsfTime, krGEfieldEnterTime, "enterTime"},
    {kEventOut, krGEsfTime, krGEfieldExitTime, "exitTime"},
    {kEventOut, krGEsfBool, krGEfieldIsActive, "isActive"},
    {0, 0, 0, ""},
};

// offsetof ties each row to the record layout, so a member moved in the record moves its offset
// too; offsetof needs a standard-layout record.
#define KR_STORED(Record, id, type, member)                                                        \
    StoredField {                                                                                  \
        id, type, offsetof(Record, member)                                                         \
    }

// Here the offset field is SFFloat, while it is SFVec3f for a PlaneSensor and SFRotation for a
// SphereSensor, so every kind needs its own stored table.
constexpr StoredField kCylinderSensorStored[] = {
    KR_STORED(VpCylinderSensor, krGEfieldAutoOffset, krGEsfBool, autoOffset),
    KR_STORED(VpCylinderSensor, krGEfieldDiskAngle, krGEsfFloat, diskAngle),
    KR_STORED(VpCylinderSensor, krGEfieldEnabled, krGEsfBool, enabled),
    KR_STORED(VpCylinderSensor, krGEfieldMaxAngle, krGEsfFloat, maxAngle),
    KR_STORED(VpCylinderSensor, krGEfieldMinAngle, krGEsfFloat, minAngle),
    KR_STORED(VpCylinderSensor, krGEfieldOffset, krGEsfFloat, offset),
};
constexpr StoredField kPlaneSensorStored[] = {
    KR_STORED(VpPlaneSensor, krGEfieldAutoOffset, krGEsfBool, autoOffset),
    KR_STORED(VpPlaneSensor, krGEfieldEnabled, krGEsfBool, enabled),
    KR_STORED(VpPlaneSensor, krGEfieldMaxPosition, krGEsfVec2f, maxPosition),
    KR_STORED(VpPlaneSensor, krGEfieldMinPosition, krGEsfVec2f, minPosition),
    KR_STORED(VpPlaneSensor, krGEfieldOffset, krGEsfVec3f, offset),
};
constexpr StoredField kProximitySensorStored[] = {
    KR_STORED(VpProximitySensor, krGEfieldCenter, krGEsfVec3f, center),
    KR_STORED(VpProximitySensor, krGEfieldSize, krGEsfVec3f, size),
    KR_STORED(VpProximitySensor, krGEfieldEnabled, krGEsfBool, enabled),
};
constexpr StoredField kSphereSensorStored[] = {
    KR_STORED(VpSphereSensor, krGEfieldAutoOffset, krGEsfBool, autoOffset),
    KR_STORED(VpSphereSensor, krGEfieldEnabled, krGEsfBool, enabled),
    KR_STORED(VpSphereSensor, krGEfieldOffset, krGEsfRotation, offset),
};
constexpr StoredField kTimeSensorStored[] = {
    KR_STORED(VpTimeSensor, krGEfieldCycleInterval, krGEsfTime, cycleInterval),
    KR_STORED(VpTimeSensor, krGEfieldEnabled, krGEsfBool, enabled),
    KR_STORED(VpTimeSensor, krGEfieldLoop, krGEsfBool, loop),
    KR_STORED(VpTimeSensor, krGEfieldStartTime, krGEsfTime, startTime),
    KR_STORED(VpTimeSensor, krGEfieldStopTime, krGEsfTime, stopTime),
};
constexpr StoredField kTouchSensorStored[] = {
    KR_STORED(VpTouchSensor, krGEfieldEnabled, krGEsfBool, enabled),
};
constexpr StoredField kVisibilitySensorStored[] = {
    KR_STORED(VpVisibilitySensor, krGEfieldCenter, krGEsfVec3f, center),
    KR_STORED(VpVisibilitySensor, krGEfieldEnabled, krGEsfBool, enabled),
    KR_STORED(VpVisibilitySensor, krGEfieldSize, krGEsfVec3f, size),
};

// The values follow the record's member order in aggregate initialization, and newSensorRecord
// copies them whole before it sets the event records.
const SensorKind<VpCylinderSensor> kCylinderSensor = {
    "VpCylinderSensor", "krPFnewCylinderSensor", kCylinderSensorFields, kCylinderSensorStored,
    VpCylinderSensor{1, 0.262, 1, -1.0, 0.0, 0.0, {}, {}}};
const SensorKind<VpPlaneSensor> kPlaneSensor = {
    "VpPlaneSensor", "krPFnewPlaneSensor", kPlaneSensorFields, kPlaneSensorStored,
    VpPlaneSensor{1, 1, {-1.0, -1.0}, {0.0, 0.0}, {0.0, 0.0, 0.0}, {}, {}}};
const SensorKind<VpProximitySensor> kProximitySensor = {
    "VpProximitySensor", "krPFnewProximitySensor", kProximitySensorFields,
    kProximitySensorStored, VpProximitySensor{{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, 1, {}, {}}};
const SensorKind<VpSphereSensor> kSphereSensor = {
    "VpSphereSensor", "krPFnewSphereSensor", kSphereSensorFields, kSphereSensorStored,
    VpSphereSensor{1, 1, {0.0, 1.0, 0.0, 0.0}, {}, {}}};
const SensorKind<VpTimeSensor> kTimeSensor = {"VpTimeSensor", "krPFnewTimeSensor",
                                              kTimeSensorFields, kTimeSensorStored,
                                              VpTimeSensor{1.0, 1, 0, 0.0, 0.0, {}, {}}};
const SensorKind<VpTouchSensor> kTouchSensor = {"VpTouchSensor", "krPFnewTouchSensor",
                                                kTouchSensorFields, kTouchSensorStored,
                                                VpTouchSensor{1, {}, {}}};
const SensorKind<VpVisibilitySensor> kVisibilitySensor = {
    "VpVisibilitySensor", "krPFnewVisibilitySensor", kVisibilitySensorFields,
    kVisibilitySensorStored, VpVisibilitySensor{{0.0, 0.0, 0.0}, 1, {0.0, 0.0, 0.0}, {}, {}}};

// --- Traversals that build something ---------------------------------------------------------

int krPFtrvTimeSensor(VpNodeList* record) {
    // A TimeSensor becomes a scene node built from its three converted times and two flags, added
    // to the world and mapped for PROTO instances. The subtree is skipped only on full success.
    assert(record != nullptr);
    const auto* data = static_cast<const VpTimeSensor*>(record->nodeData);
    if (data == nullptr)
        return -1;
    // A startTime of 2.5 becomes {2, 500}, and negative, zero or NaN times become {0, 0}.
    const KrTime start = krPFtimeToKrTime(data->startTime);
    const KrTime stop = krPFtimeToKrTime(data->stopTime);
    const KrTime cycle = krPFtimeToKrTime(data->cycleInterval);
    KrTimeSensor* node = krGFnewKrTimeSensor(&start, &stop, &cycle, data->enabled, data->loop);
    if (node == nullptr)
        return -5;
    krPFsetKrAuthInfoInKrNode(&node->head, kAuthoringFromArguments, record->line,
                              krPFgetKrUrlHash());
    // A failed copy of the DEF name deletes the node before it joins the world.
    if (record->defName != nullptr) {
        node->head.comment[1] = krStrdup(record->defName);
        if (node->head.comment[1] == nullptr) {
            krPFwarning("krPFtrvTimeSensor", "cannot allocate memory for DEF name.");
            krGFdeleteKrTimeSensor(node);
            return -5;
        }
    }
    // A node the world refuses is deleted here. Once the world has accepted it, a mapping failure
    // leaves it in the world with mwNode set.
    if (int result = krGFaddTimeSensor(krPFgetKrWorld(), node); result != 0) {
        krGFdeleteKrTimeSensor(node);
        return result;
    }
    record->mwNode = &node->head;
    if (int result = krPFaddMappingForProto(&node->head, record); result != 0) {
        krPFwarning("krPFtrvTimeSensor", "krPFaddMappingForProto( ) failed.");
        return result;
    }
    skipRecordSubtree(record);
    return 0;
}

// Leaf maker for the row: the record's center and size go to the leaf as double triples, together
// with the enabled flag. An init failure deletes the leaf, and record->leaves is set only on
// success.
int krPFnewLeafProximitySensor(VpNodeList* record) {
    const auto* data = static_cast<const VpProximitySensor*>(record->nodeData);
    if (data == nullptr)
        return -1;
    KrProximitySensor* leaf = krGFnewKrProximitySensor();
    if (leaf == nullptr)
        return -5;
    const double center[3] = {data->center.x, data->center.y, data->center.z};
    const double size[3] = {data->size.x, data->size.y, data->size.z};
    if (int result = krGFinitKrProximitySensor(leaf, center, size, data->enabled); result != 0) {
        krGFdeleteKrProximitySensor(leaf);
        return result;
    }
    record->leaves = &leaf->head;
    return 0;
}

// Adds the record's object, as it stands when this runs, to the world's proximity sensors.
int krPFtrvRestProximitySensor(VpNodeList* record) {
    return krGFaddProximitySensor(krPFgetKrWorld(), record->obj);
}

// Only the enabled flag is carried into the touch leaf.
int krPFnewLeafTouchSensor(VpNodeList* record) {
    const auto* data = static_cast<const VpTouchSensor*>(record->nodeData);
    if (data == nullptr)
        return -1;
    KrTouchSensor* leaf = krGFnewKrTouchSensor();
    if (leaf == nullptr)
        return -5;
    leaf->enabled = data->enabled;
    record->leaves = &leaf->head;
    return 0;
}

// Builds the object through traverseLeafObject in VRML 2.0 mode, passing this function's name.
int krPFtrvProximitySensor(VpNodeList* record) {
    return traverseLeafObject("krPFtrvProximitySensor", record, ObjectMaking::Vrml2);
}

int krPFtrvTouchSensor(VpNodeList* record) {
    return traverseLeafObject("krPFtrvTouchSensor", record, ObjectMaking::Vrml2);
}

// These four sensors are read and stored but build nothing; traversal reports them and goes on.
int krPFtrvCylinderSensor(VpNodeList* record) {
    return traverseUnsupportedSensor("krPFtrvCylinderSensor", "CylinderSensor", record);
}
int krPFtrvPlaneSensor(VpNodeList* record) {
    return traverseUnsupportedSensor("krPFtrvPlaneSensor", "PlaneSensor", record);
}
int krPFtrvSphereSensor(VpNodeList* record) {
    return traverseUnsupportedSensor("krPFtrvSphereSensor", "SphereSensor", record);
}
int krPFtrvVisibilitySensor(VpNodeList* record) {
    return traverseUnsupportedSensor("krPFtrvVisibilitySensor", "VisibilitySensor", record);
}

} // namespace

// A time that is not above zero, whether negative, zero or NaN, gives {0, 0}. From 4294967296
// seconds up, the result is the largest uint32_t second count, held in an int32_t field, with 999
// ms. Otherwise the whole seconds and floored milliseconds are kept, so 2.3456 gives {2, 345}.
KrTime krPFtimeToKrTime(double seconds) {
    constexpr double kLastSecond = std::numeric_limits<uint32_t>::max();
    if (!(seconds > 0.0))
        return KrTime{0, 0};
    if (seconds >= kLastSecond + 1.0)
        return KrTime{static_cast<int32_t>(std::numeric_limits<uint32_t>::max()), 999};
    const double whole = std::floor(seconds);
    // Flooring keeps the milliseconds below a full second, and the clamp holds them at 999 at
    // most.
    double milliseconds = std::floor((seconds - whole) * 1000.0);
    if (milliseconds > 999.0)
        milliseconds = 999.0;
    return KrTime{static_cast<int32_t>(static_cast<uint32_t>(whole)),
                  static_cast<int32_t>(milliseconds)};
}

// Each expansion needs k##Node, k##Node##Fields and krPFtrv##Node to be defined above. The five
// record functions go into an anonymous namespace, while the row itself is defined at namespace
// scope.
#define KR_SENSOR_READER(Node, NewLeaf, TrvRest)                                                   \
    namespace {                                                                                   \
    void* krPFnew##Node() { return newSensorRecord(k##Node); }                                     \
    void krPFdel##Node(void* data) { deleteSensorRecord<Vp##Node>(data); }                         \
    int krPFset##Node(VpNodeList* record, VpFieldList* field, void* value) {                      \
        return setSensorRecord(k##Node, record, field, value);                                     \
    }                                                                                             \
    const VpFieldInfo* krPFgetFieldInfo##Node() { return k##Node##Fields; }                        \
    int krPFsrh##Node(VpFieldList* field) {                                                        \
        return krPFsearchFieldInfo(k##Node##Fields, field);                                        \
    }                                                                                             \
    }                                                                                             \
    const VpNodeReader krPF##Node##Reader = {krPFnew##Node, krPFdel##Node, krPFset##Node,         \
                                             krPFsrh##Node, krPFtrv##Node, NewLeaf,               \
                                             nullptr,       TrvRest,       krPFgetFieldInfo##Node};

// Only the ProximitySensor row fills both the leaf maker and the rest traversal. The TouchSensor
// row has a leaf maker alone, and the other five rows leave both null.
KR_SENSOR_READER(CylinderSensor, nullptr, nullptr)
KR_SENSOR_READER(PlaneSensor, nullptr, nullptr)
KR_SENSOR_READER(ProximitySensor, krPFnewLeafProximitySensor, krPFtrvRestProximitySensor)
KR_SENSOR_READER(SphereSensor, nullptr, nullptr)
KR_SENSOR_READER(TimeSensor, nullptr, nullptr)
KR_SENSOR_READER(TouchSensor, krPFnewLeafTouchSensor, nullptr)
KR_SENSOR_READER(VisibilitySensor, nullptr, nullptr)
