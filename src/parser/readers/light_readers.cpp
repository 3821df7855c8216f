/*
 * Readers for the three lights in VRML 1.0 and Moving Worlds files. Each light has a field table
 * that lists the fields it accepts and a store table that maps each field id to a record member
 * and the conversion it gets. The new slot fills the defaults. PointLight and SpotLight take their
 * default location from the version of the file being read. Traversal goes through
 * traverseLeafObject, which uses the light's newLeaf slot to copy the record into a light leaf and
 * its setRT slot to place the object from the direction, the location, or both.
 */
#include "readers/light_readers.h"

#include <cstddef>

#include "base/field_types.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "base/rotate_trans.h"
#include "dispatch.h"
#include "node_list.h"
#include "nodes/camera.h"
#include "parser_entry.h"
#include "parser_messages.h"
#include "readers/field_store.h"
#include "readers/leaf_objects.h"
#include "readers/reader_records.h"
#include "readers/reader_rows.h"
#include "scene/leaf.h"
#include "scene/object.h"
#include "scene/transform.h"
#include "traversal.h"
#include "value_readers.h"

namespace {

// Result of a failed leaf allocation.
constexpr int kNoMemory = -5;

// VRML 1.0 puts a light without location one unit in front of the origin.
constexpr KrSFVec3f kVrml10Location = {0, 0, 1};
// Default location of a Moving Worlds PointLight or SpotLight.
constexpr KrSFVec3f kOrigin = {0, 0, 0};
// Default direction of DirectionalLight and SpotLight.
constexpr KrSFVec3f kDownTheZAxis = {0, 0, -1};
// Default colour of every light.
constexpr KrSFColor kWhite = {1, 1, 1};
// Default attenuation of PointLight and SpotLight.
constexpr KrSFVec3f kNoAttenuation = {1, 0, 0};

// --- Records ------------------------------------------------------------------------

template <typename Record> Record* dataOf(const VpNodeList* record) {
    // An unchecked cast: the record's node data must be the type that the same reader's new slot
    // made.
    return static_cast<Record*>(record->nodeData);
}

// The location default follows the version of the file being read; null,
// after a warning, for a version that has none.
const KrSFVec3f* defaultLocation(const char* functionName) {
    // No record is passed, because the new slots take no arguments and run before the record's
    // data exists.
    const int version = krPFgetVersionInVpNodeList(nullptr);
    switch (version) {
    case krGEversionMovingWorlds:
        return &kOrigin;
    case krGEversionVRML10:
        return &kVrml10Location;
    default:
        // The caller then returns null, so a PointLight or SpotLight fails at creation in such a
        // file, while a DirectionalLight, which needs no location, does not.
        krPFwarning(functionName, "no default location for VRML version code %d.", version);
        return nullptr;
    }
}

// --- Fields -----------------------------------------------------------------------------

constexpr VpFieldInfo kDirectionalLightFields[] = {
    {kExposedField, krGEsfFloat, krGEfieldAmbientIntensity, "ambientIntensity"},
    {kExposedField, krGEsfColor, krGEfieldColor, "color"},
    {kExposedField, krGEsfVec3f, krGEfieldDirection, "direction"},
    {kExposedField, krGEsfFloat, krGEfieldIntensity, "intensity"},
    {kExposedField, krGEsfBool, krGEfieldOn, "on"},
    {0, 0, 0, ""},
};
// The intensities and the colour go through the Unit conversions, and on is stored as Int32
// although its field type is sfBool. The IS row has no entry in the field table; it puts interface
// entries into isList.
constexpr FieldStore kDirectionalLightStores[] = {
    KR_FIELD_STORE(VpDirectionalLight, krGEfieldAmbientIntensity, UnitFloat, ambientIntensity),
    KR_FIELD_STORE(VpDirectionalLight, krGEfieldColor, UnitColor, color),
    KR_FIELD_STORE(VpDirectionalLight, krGEfieldDirection, Vec3, direction),
    KR_FIELD_STORE(VpDirectionalLight, krGEfieldIntensity, UnitFloat, intensity),
    KR_FIELD_STORE(VpDirectionalLight, krGEfieldOn, Int32, on),
    KR_FIELD_STORE(VpDirectionalLight, krGEfieldIS, Interface, isList),
};

// The fields that follow a PointLight's own fields: attenuation, location and radius, next to the
// shared ones.
constexpr VpFieldInfo kPointLightFields[] = {
    {kExposedField, krGEsfFloat, krGEfieldAmbientIntensity, "ambientIntensity"},
    {kExposedField, krGEsfVec3f, krGEfieldAttenuation, "attenuation"},
    {kExposedField, krGEsfColor, krGEfieldColor, "color"},
    {kExposedField, krGEsfFloat, krGEfieldIntensity, "intensity"},
    {kExposedField, krGEsfVec3f, krGEfieldLocation, "location"},
    {kExposedField, krGEsfBool, krGEfieldOn, "on"},
    {kExposedField, krGEsfFloat, krGEfieldRadius, "radius"},
    {0, 0, 0, ""},
};
// Radius is stored as a plain Float, not through the UnitFloat conversion that the intensities
// get.
constexpr FieldStore kPointLightStores[] = {
    KR_FIELD_STORE(VpPointLight, krGEfieldAmbientIntensity, UnitFloat, ambientIntensity),
    KR_FIELD_STORE(VpPointLight, krGEfieldAttenuation, Vec3, attenuation),
    KR_FIELD_STORE(VpPointLight, krGEfieldColor, UnitColor, color),
    KR_FIELD_STORE(VpPointLight, krGEfieldIntensity, UnitFloat, intensity),
    KR_FIELD_STORE(VpPointLight, krGEfieldLocation, Vec3, location),
    KR_FIELD_STORE(VpPointLight, krGEfieldOn, Int32, on),
    KR_FIELD_STORE(VpPointLight, krGEfieldRadius, Float, radius),
    KR_FIELD_STORE(VpPointLight, krGEfieldIS, Interface, isList),
};

// dropOffRate is the only field here marked kFieldVrml10.
constexpr VpFieldInfo kSpotLightFields[] = {
    {kExposedField, krGEsfFloat, krGEfieldAmbientIntensity, "ambientIntensity"},
    {kExposedField, krGEsfVec3f, krGEfieldAttenuation, "attenuation"},
    {kExposedField, krGEsfFloat, krGEfieldBeamWidth, "beamWidth"},
    {kExposedField, krGEsfColor, krGEfieldColor, "color"},
    {kExposedField, krGEsfFloat, krGEfieldCutOffAngle, "cutOffAngle"},
    {kExposedField, krGEsfVec3f, krGEfieldDirection, "direction"},
    {kExposedField, krGEsfFloat, krGEfieldIntensity, "intensity"},
    {kExposedField, krGEsfVec3f, krGEfieldLocation, "location"},
    {kExposedField, krGEsfBool, krGEfieldOn, "on"},
    {kExposedField, krGEsfFloat, krGEfieldRadius, "radius"},
    {kFieldVrml10, krGEsfFloat, krGEfieldDropOffRate, "dropOffRate"},
    {0, 0, 0, ""},
};
// beamWidth, cutOffAngle and dropOffRate are stored as plain Floats.
constexpr FieldStore kSpotLightStores[] = {
    KR_FIELD_STORE(VpSpotLight, krGEfieldAmbientIntensity, UnitFloat, ambientIntensity),
    KR_FIELD_STORE(VpSpotLight, krGEfieldAttenuation, Vec3, attenuation),
    KR_FIELD_STORE(VpSpotLight, krGEfieldBeamWidth, Float, beamWidth),
    KR_FIELD_STORE(VpSpotLight, krGEfieldColor, UnitColor, color),
    KR_FIELD_STORE(VpSpotLight, krGEfieldCutOffAngle, Float, cutOffAngle),
    KR_FIELD_STORE(VpSpotLight, krGEfieldDirection, Vec3, direction),
    KR_FIELD_STORE(VpSpotLight, krGEfieldIntensity, UnitFloat, intensity),
    KR_FIELD_STORE(VpSpotLight, krGEfieldLocation, Vec3, location),
    KR_FIELD_STORE(VpSpotLight, krGEfieldOn, Int32, on),
    KR_FIELD_STORE(VpSpotLight, krGEfieldRadius, Float, radius),
    KR_FIELD_STORE(VpSpotLight, krGEfieldDropOffRate, Float, dropOffRate),
    KR_FIELD_STORE(VpSpotLight, krGEfieldIS, Interface, isList),
};

// --- Traversal --------------------------------------------------------------------------

void copyVector(double (&to)[3], const KrSFVec3f& from) {
    // Copies the three components into the double arrays that the leaves hold.
    to[0] = from.x;
    to[1] = from.y;
    to[2] = from.z;
}

// Warns with the leaf's name and returns kNoMemory; the caller leaves record->leaves as it was.
int leafOutOfMemory(const char* functionName, const char* leafName) {
    krPFwarning(functionName, "cannot allocate memory for %s.", leafName);
    return kNoMemory;
}

// The same for the three lights: an object of its own holding the light leaf,
// placed by the light's setRT slot.
int traverseLight(const char* functionName, VpNodeList* record) {
    // The record's version picks how the object is made; any other version returns -1 without a
    // warning.
    switch (record->version) {
    case krGEversionVRML10:
        return traverseLeafObject(functionName, record, ObjectMaking::Vrml10);
    case krGEversionMovingWorlds:
        return traverseLeafObject(functionName, record, ObjectMaking::Vrml2);
    default:
        return -1;
    }
}

} // namespace

// --- DirectionalLight ------------------------------------------------------------------

void* krPFnewDirectionalLight() {
    // The initializer is positional and must follow the member order of VpDirectionalLight:
    // ambientIntensity 0, colour white, direction (0, 0, -1), intensity 1, on 1, and an empty IS
    // list. Reordering the struct would shift these values silently.
    return newRecord<VpDirectionalLight>("krPFnewDirectionalLight", "VpDirectionalLight",
                                         {0.0, kWhite, kDownTheZAxis, 1.0, 1, {}});
}

void krPFdelDirectionalLight(void* data) {
    deleteRecord<VpDirectionalLight>(data);
}

int krPFsetDirectionalLight(VpNodeList* record, VpFieldList* field, void* value) {
    return storeFieldByTable(kDirectionalLightStores, record, field, value);
}

int krPFsrhDirectionalLight(VpFieldList* field) {
    return krPFsearchFieldInfo(kDirectionalLightFields, field);
}

int krPFtrvDirectionalLight(VpNodeList* record) {
    return traverseLight("krPFtrvDirectionalLight", record);
}

// The reinterpret_cast relies on krNewDirectionalLightLeaf making a KrDirectionalLight.
// ambientIntensity is copied only for Moving Worlds. The leaf is attached to the record only after
// every value is copied.
int krPFnewLeafDirectionalLight(VpNodeList* record) {
    KrLeaf* leaf = krNewDirectionalLightLeaf();
    if (leaf == nullptr)
        return leafOutOfMemory("krPFnewLeafDirectionalLight", "KrDirectionalLight.");
    const auto* light = dataOf<VpDirectionalLight>(record);
    auto* values = reinterpret_cast<KrDirectionalLight*>(leaf);
    values->on = light->on;
    values->intensity = light->intensity;
    values->color = light->color;
    copyVector(values->direction, light->direction);
    if (record->version == krGEversionMovingWorlds)
        values->ambientIntensity = light->ambientIntensity;
    record->leaves = leaf;
    return 0;
}

void krPFsetRTDirectionalLight(VpNodeList* record) {
    KrRotateTrans placement;
    // Only the direction is used, since a DirectionalLight has no location.
    krPFsetKrRTForDirection(&dataOf<VpDirectionalLight>(record)->direction, &placement);
    placeLeafObject(record, placement);
}

const VpFieldInfo* krPFgetFieldInfoDirectionalLight() {
    return kDirectionalLightFields;
}

// --- PointLight ------------------------------------------------------------------------

void* krPFnewPointLight() {
    // Without a default location no record is made, and the null looks the same as a failed
    // allocation.
    const KrSFVec3f* location = defaultLocation("krPFnewPointLight");
    if (location == nullptr)
        return nullptr;
    // In member order: ambientIntensity 0, attenuation, white, intensity 1, the version's
    // location, on 1, radius 100, and an empty IS list.
    return newRecord<VpPointLight>("krPFnewPointLight", "VpPointLight",
                                   {0.0, kNoAttenuation, kWhite, 1.0, *location, 1, 100.0, {}});
}

void krPFdelPointLight(void* data) {
    deleteRecord<VpPointLight>(data);
}

int krPFsetPointLight(VpNodeList* record, VpFieldList* field, void* value) {
    return storeFieldByTable(kPointLightStores, record, field, value);
}

int krPFsrhPointLight(VpFieldList* field) {
    return krPFsearchFieldInfo(kPointLightFields, field);
}

int krPFtrvPointLight(VpNodeList* record) {
    return traverseLight("krPFtrvPointLight", record);
}

int krPFnewLeafPointLight(VpNodeList* record) {
    KrLeaf* leaf = krNewPointLightLeaf();
    if (leaf == nullptr)
        return leafOutOfMemory("krPFnewLeafPointLight", "KrPointLight.");
    // The leaf is attached before the version check, so a file of another version gets a leaf with
    // its own default values and a result of 0.
    record->leaves = leaf;
    const int version = record->version;
    if (version != krGEversionMovingWorlds && version != krGEversionVRML10)
        return 0;
    const auto* light = dataOf<VpPointLight>(record);
    auto* values = reinterpret_cast<KrPointLight*>(leaf);
    values->on = light->on;
    values->intensity = light->intensity;
    values->color = light->color;
    copyVector(values->location, light->location);
    // The field table takes attenuation in both versions; dropping it from a
    // VRML 1.0 light would lose what the file gave.
    copyVector(values->attenuation, light->attenuation);
    // ambientIntensity and radius are copied only for Moving Worlds.
    if (version == krGEversionMovingWorlds) {
        values->ambientIntensity = light->ambientIntensity;
        values->radius = light->radius;
    }
    return 0;
}

void krPFsetRTPointLight(VpNodeList* record) {
    KrRotateTrans placement;
    // A translation to the location only, since a PointLight has no direction.
    krPFsetKrRTForTranslation(&dataOf<VpPointLight>(record)->location, &placement);
    placeLeafObject(record, placement);
}

const VpFieldInfo* krPFgetFieldInfoPointLight() {
    return kPointLightFields;
}

// --- SpotLight -------------------------------------------------------------------------

void* krPFnewSpotLight() {
    const KrSFVec3f* location = defaultLocation("krPFnewSpotLight");
    if (location == nullptr)
        return nullptr;
    // In member order: ambientIntensity, attenuation, beamWidth, colour, cutOffAngle, direction,
    // intensity, location, on, radius, dropOffRate, and an empty IS list.
    return newRecord<VpSpotLight>("krPFnewSpotLight", "VpSpotLight",
                                  {0.0,
                                   kNoAttenuation,
                                   1.570796,
                                   kWhite,
                                   0.785398,
                                   kDownTheZAxis,
                                   1.0,
                                   *location,
                                   1,
                                   100.0,
                                   0.0,
                                   {}});
}

void krPFdelSpotLight(void* data) {
    deleteRecord<VpSpotLight>(data);
}

int krPFsetSpotLight(VpNodeList* record, VpFieldList* field, void* value) {
    return storeFieldByTable(kSpotLightStores, record, field, value);
}

int krPFsrhSpotLight(VpFieldList* field) {
    return krPFsearchFieldInfo(kSpotLightFields, field);
}

int krPFtrvSpotLight(VpNodeList* record) {
    return traverseLight("krPFtrvSpotLight", record);
}

// cutOffAngle and attenuation are copied for every version. ambientIntensity, radius and beamWidth
// are copied only for Moving Worlds, and dropOffRate only for VRML 1.0. Unlike the PointLight, an
// unknown version still gets the shared values copied.
int krPFnewLeafSpotLight(VpNodeList* record) {
    KrLeaf* leaf = krNewSpotLightLeaf();
    if (leaf == nullptr)
        return leafOutOfMemory("krPFnewLeafSpotLight", "KrSpotLight.");
    const auto* light = dataOf<VpSpotLight>(record);
    auto* values = reinterpret_cast<KrSpotLight*>(leaf);
    values->on = light->on;
    values->intensity = light->intensity;
    values->color = light->color;
    copyVector(values->direction, light->direction);
    copyVector(values->location, light->location);
    values->cutOffAngle = light->cutOffAngle;
    copyVector(values->attenuation, light->attenuation); // as for the PointLight
    if (record->version == krGEversionMovingWorlds) {
        values->ambientIntensity = light->ambientIntensity;
        values->radius = light->radius;
        values->beamWidth = light->beamWidth;
    } else if (record->version == krGEversionVRML10) {
        values->dropOffRate = light->dropOffRate;
    }
    record->leaves = leaf;
    return 0;
}

// Turned to its direction first, then moved to its location.
void krPFsetRTSpotLight(VpNodeList* record) {
    const auto* light = dataOf<VpSpotLight>(record);
    KrRotateTrans placement;
    krPFsetKrRTForDirection(&light->direction, &placement);
    // Written after krPFsetKrRTForDirection has filled the placement, so the location is the
    // translation that is kept.
    placement.t = light->location;
    placeLeafObject(record, placement);
}

const VpFieldInfo* krPFgetFieldInfoSpotLight() {
    return kSpotLightFields;
}

// --- Dispatch rows -------------------------------------------------------------------

const VpNodeReader krPFDirectionalLightReader = {
    krPFnewDirectionalLight,         krPFdelDirectionalLight,
    krPFsetDirectionalLight,         krPFsrhDirectionalLight,
    krPFtrvDirectionalLight,         krPFnewLeafDirectionalLight,
    krPFsetRTDirectionalLight,       nullptr,
    krPFgetFieldInfoDirectionalLight};

// Slot order is new, del, set, srh, trv, newLeaf, setRT, an empty eighth slot, then getFieldInfo.
// The newLeaf and setRT slots are the ones traverseLeafObject relies on.
const VpNodeReader krPFPointLightReader = {
    krPFnewPointLight,   krPFdelPointLight, krPFsetPointLight,
    krPFsrhPointLight,   krPFtrvPointLight, krPFnewLeafPointLight,
    krPFsetRTPointLight, nullptr,           krPFgetFieldInfoPointLight};

const VpNodeReader krPFSpotLightReader = {
    krPFnewSpotLight,   krPFdelSpotLight, krPFsetSpotLight,
    krPFsrhSpotLight,   krPFtrvSpotLight, krPFnewLeafSpotLight,
    krPFsetRTSpotLight, nullptr,          krPFgetFieldInfoSpotLight};
