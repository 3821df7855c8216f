/*
 * Reads and writes the properties of objects, light leaves and camera leaves, each chosen by a
 * numeric id, with the value passed through an untyped pointer. Object ids 8 to 16 are mostly
 * single bits of obj_flags. Ids 12 and 14 go through visibility and solid queries and through
 * render hooks, and ids 3 to 6 are the type name and three comment strings. Light attributes are
 * found through a table of (leaf type, id) rows that give a field accessor, and camera attributes
 * through the first leaf's type and a switch. The light and camera setters call their render hook
 * first and change the record only when that hook returns 0.
 */
#include "scene/attributes.h"

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "host/hooks.h"
#include "nodes/bindables.h"
#include "nodes/camera.h"
#include "scene/leaf.h"
#include "scene/object.h"
#include "scene/transform.h"
#include "scene/world.h"

#include <cstdint>
#include <cstring>

namespace {

// Where the getters put a value that no record holds. Process-wide: a caller
// keeps the pointer it was given until its next call, whichever world the
// object belongs to.
struct AttributeAnswers {
    int32_t objectFlag = 0;
    int32_t lightFlag = 0;
    double cameraVector[3] = {0.0, 0.0, 0.0};
};

// A function-local static, built on the first call and shared by every world, so two getter calls
// in a row overwrite the same slots.
AttributeAnswers& attributeAnswers() {
    static AttributeAnswers answers;
    return answers;
}

// Both the object getter and the setter refuse any id above this before their switch, so
// objectFlagOf never sees a larger one.
constexpr unsigned kLastObjectAttribute = 16;

// The obj_flags bit behind object attributes 8 to 16 (0 where the attribute
// is not a plain bit).
uint32_t objectFlagOf(unsigned id) {
    // Ids 0 to 2, 7 and 12 to 14 that are not listed give 0, and both callers then answer -1. Ids
    // 7, 12 and 14 are handled before this function is reached.
    switch (id) {
    case 8:
        return KR_OBJ_HAS_BOUNDING_CUBE;
    case 9:
        return KR_OBJ_LOCAL_CUBE_VALID;
    case 10:
        return KR_OBJ_PARENT_CUBE_VALID;
    case 11:
        return KR_OBJ_WORLD_TRANSFORM_VALID;
    case 13:
        return KR_OBJ_GRASP;
    case 15:
        return KR_OBJ_COLLISION;
    case 16:
        return KR_OBJ_MOBILE;
    default:
        return 0;
    }
}

// Reads the first four bytes of the value as an int32_t and keeps only bit 0, so any nonzero odd
// value means on. For example, 3 gives 1 and 2 gives 0. memcpy copies the bytes without needing
// the pointer to be aligned for int32_t.
int32_t lowestBit(const void* value) {
    int32_t word = 0;
    std::memcpy(&word, value, sizeof word);
    return word & 1;
}

// Index 0 to 2 comes from ids 4 to 6. The string is copied before the old comment is freed, so a
// failed copy leaves the old comment in place and answers -1.
int setComment(KrObj* obj, int index, const void* value) {
    char* copy = krStrdup(static_cast<const char*>(value));
    if (copy == nullptr) {
        krError("krSetObjAttrbute:KrStrdup Failed.");
        return -1;
    }
    krFree(obj->head.comment[index]);
    obj->head.comment[index] = copy;
    return 0;
}

// --- Lights ------------------------------------------------------------------------------

enum class LightCell { Field, NotSupported, Absent };

struct LightPlace {
    LightCell cell;
    void* field;
};

// Turns a pointer to a data member into a plain function pointer that fits the constexpr table.
// The leaf is reinterpreted as Leaf, so each row's leafType has to name the same record type as
// its Leaf argument.
template <typename Leaf, auto Member> void* fieldOf(KrLeaf* leaf) {
    return &(reinterpret_cast<Leaf*>(leaf)->*Member);
}

// Where each light attribute lives; a row without a field is one the leaf
// names but does not support yet. Ids missing for a leaf type are absent.
struct LightRow {
    int leafType;
    int id;
    void* (*field)(KrLeaf*);
};

// Rows are searched in order on the pair (leaf type, id), and the first match decides. A null
// accessor marks an id that the leaf names but that has no stored field.
constexpr LightRow kLightRows[] = {
    {krPointLightLeaf, 0, fieldOf<KrPointLight, &KrPointLight::on>},
    {krPointLightLeaf, 1, fieldOf<KrPointLight, &KrPointLight::intensity>},
    {krPointLightLeaf, 2, fieldOf<KrPointLight, &KrPointLight::color>},
    {krPointLightLeaf, 3, nullptr},
    {krSpotLightLeaf, 0, fieldOf<KrSpotLight, &KrSpotLight::on>},
    {krSpotLightLeaf, 1, fieldOf<KrSpotLight, &KrSpotLight::intensity>},
    {krSpotLightLeaf, 2, fieldOf<KrSpotLight, &KrSpotLight::color>},
    {krSpotLightLeaf, 3, nullptr},
    {krSpotLightLeaf, 4, nullptr},
    {krSpotLightLeaf, 5, fieldOf<KrSpotLight, &KrSpotLight::dropOffRate>},
    {krSpotLightLeaf, 6, fieldOf<KrSpotLight, &KrSpotLight::cutOffAngle>},
    {krDirectionalLightLeaf, 0, fieldOf<KrDirectionalLight, &KrDirectionalLight::on>},
    {krDirectionalLightLeaf, 1, fieldOf<KrDirectionalLight, &KrDirectionalLight::intensity>},
    {krDirectionalLightLeaf, 2, fieldOf<KrDirectionalLight, &KrDirectionalLight::color>},
    {krDirectionalLightLeaf, 4, nullptr},
    {krFogLeaf, 2, fieldOf<KrFog, &KrFog::color>},
    {krFogLeaf, 7, nullptr},
    {krFogLeaf, 8, fieldOf<KrFog, &KrFog::visibilityRange>},
};

// For example, a spot light with id 4 gives NotSupported, a point light with id 5 gives Absent,
// and fog with id 2 gives the address of its color field.
LightPlace lightPlace(KrLeaf* leaf, int id) {
    for (const LightRow& row : kLightRows) {
        if (row.leafType != leaf->leafType || row.id != id)
            continue;
        if (row.field == nullptr)
            return {LightCell::NotSupported, nullptr};
        return {LightCell::Field, row.field(leaf)};
    }
    return {LightCell::Absent, nullptr};
}

// Relies on the light leaf types being numbered in one contiguous run from point light to fog.
bool isLightLeaf(const KrLeaf* leaf) {
    return leaf->leafType >= krPointLightLeaf && leaf->leafType <= krFogLeaf;
}

// The place of the attribute, or null after the warning ("%s" the operation).
void* findLightField(const char* operation, KrObj* obj, int id) {
    if (obj == nullptr || obj->firstLeaf == nullptr) {
        krWarning("%s : not a leaf object", operation);
        return nullptr;
    }
    if (!isLightLeaf(obj->firstLeaf)) {
        krWarning("%s : not a light object", operation);
        return nullptr;
    }
    LightPlace place = lightPlace(obj->firstLeaf, id);
    if (place.cell == LightCell::NotSupported)
        krWarning("%s : not supported yet", operation);
    else if (place.cell == LightCell::Absent)
        krWarning("%s : wrong attribute name", operation);
    // The field is null for NotSupported and Absent, so in both cases the caller gets null after
    // the warning.
    return place.field;
}

// --- Cameras -----------------------------------------------------------------------------

constexpr unsigned kLastCameraAttribute = 8;

// Relies on the camera leaf types forming one contiguous run from orthographic camera to
// viewpoint.
bool isCameraLeafType(int type) {
    return type >= krOrthographicCameraLeaf && type <= krViewPointLeaf;
}

// The camera leaf of the object, or null after the warning.
KrOrthographicCamera* findCameraLeaf(const char* operation, KrObj* obj, unsigned id) {
    if (obj == nullptr || obj->firstLeaf == nullptr) {
        krWarning("%s : not a leaf object", operation);
        return nullptr;
    }
    if (!isCameraLeafType(obj->firstLeaf->leafType)) {
        krWarning("%s : not a camera object", operation);
        return nullptr;
    }
    // The id bound is checked only after the type checks, so a wrong object is reported as such
    // even when the id is also bad.
    if (id > kLastCameraAttribute) {
        krWarning("%s : wrong attribute name", operation);
        return nullptr;
    }
    // Every camera kind in the range is viewed as KrOrthographicCamera. cameraDouble touches the
    // fields only for the orthographic and perspective kinds.
    return reinterpret_cast<KrOrthographicCamera*>(obj->firstLeaf);
}

// The double field of attributes 2, 3, 4, 7 and 8, or null: with a warning
// for a height of the other camera kind, silently otherwise.
double* cameraDouble(const char* operation, KrOrthographicCamera* leaf, unsigned id) {
    const int type = leaf->head.leafType;
    const bool fieldLeaf = type == krOrthographicCameraLeaf || type == krPerspectiveCameraLeaf;
    switch (id) {
    case 2:
        return fieldLeaf ? &leaf->focalDistance : nullptr;
    case 3:
    case 4:
        // Id 3 is the height of an orthographic camera and id 4 the height of a perspective one.
        // For example, id 3 on a perspective camera warns and answers null, while id 4 on it
        // returns its height.
        if (type != (id == 3 ? krOrthographicCameraLeaf : krPerspectiveCameraLeaf)) {
            krWarning("%s : wrong attribute name", operation);
            return nullptr;
        }
        return &leaf->height;
    case 7:
        return fieldLeaf ? &leaf->attribute7 : nullptr;
    case 8:
        return fieldLeaf ? &leaf->attribute8 : nullptr;
    default:
        return nullptr;
    }
}

// The background colour is the first sky colour of the object's world, so the world needs at least
// one sky colour entry.
KrSFColor* backgroundColor(const char* operation, KrObj* obj) {
    KrWorld* world = obj->head.world;
    if (world == nullptr) {
        krWarning("%s : cannot get a world", operation);
        return nullptr;
    }
    if (world->background.skyColor.count < 1) {
        krWarning("%s : cannot get a background color", operation);
        return nullptr;
    }
    return &world->background.skyColor.array[0];
}

// The entry becomes the first front image; an empty list gets it appended.
int setFrontImage(KrObj* obj, void* value) {
    KrWorld* world = obj->head.world;
    if (world == nullptr) {
        krWarning("%s : cannot get a world", "krSetCameraAttribute");
        return -1;
    }
    KrMFUrlHash& front = world->background.frontUrl;
    auto* entry = static_cast<KrUrlHash*>(value);
    if (front.count > 0) {
        front.entries[0] = entry;
        return 0;
    }
    auto* grown = static_cast<KrUrlHash**>(krRealloc(front.entries, sizeof(KrUrlHash*)));
    if (grown == nullptr)
        return -1;
    front.entries = grown;
    front.entries[0] = entry;
    front.count = 1;
    return 0;
}

// Starts from the object's current world rotate-trans and replaces only the translation, so the
// camera's rotation is kept.
int setCameraPosition(KrObj* obj, const double* position) {
    KrRotateTrans rt = krGFgetWorldRT(obj);
    rt.t = {position[0], position[1], position[2]};
    return krObjectRotateTrans(obj, rt, 1, 0);
}

} // namespace

int krGetObjAttribute(KrObj* obj, unsigned id, void** out) {
    if (obj == nullptr || id > kLastObjectAttribute)
        return -1;
    switch (id) {
    case 3: {
        const char* name = krVRMLType2Str(obj->head.vrmlType);
        *out = const_cast<char*>(name != nullptr ? name : "");
        return 0;
    }
    case 4:
    case 5:
    case 6:
        *out = obj->head.comment[id - 3];
        return 0;
    case 7:
        // Id 7 answers success without writing to out, so the caller's pointer keeps whatever it
        // held before.
        return 0;
    case 12:
        attributeAnswers().objectFlag = krIsVisible(obj) != 0 ? 1 : 0;
        *out = &attributeAnswers().objectFlag;
        return 0;
    case 14:
        attributeAnswers().objectFlag = krIsSolid(obj) != 0 ? 1 : 0;
        *out = &attributeAnswers().objectFlag;
        return 0;
    default:
        break;
    }
    // For example, id 9 maps to KR_OBJ_LOCAL_CUBE_VALID and reads back as 0 or 1. Ids 0 to 2 map
    // to 0 and answer -1.
    const uint32_t flag = objectFlagOf(id);
    if (flag == 0)
        return -1;
    attributeAnswers().objectFlag = (obj->obj_flags & flag) != 0 ? 1 : 0;
    *out = &attributeAnswers().objectFlag;
    return 0;
}

int krSetObjAttribute(KrObj* obj, unsigned id, void* value) {
    if (obj == nullptr || id > kLastObjectAttribute)
        return -1;
    switch (id) {
    case 3:
        obj->head.vrmlType = krStr2VRMLType(static_cast<const char*>(value));
        return 0;
    case 4:
    case 5:
    case 6:
        return setComment(obj, static_cast<int>(id) - 3, value);
    case 7:
        return 0;
    case 12:
        // Ids 12 and 14 are passed to render hooks instead of being written to obj_flags here.
        krRenderSetObjectState(obj, lowestBit(value));
        return 0;
    case 14:
        krRenderSetObjectMode(obj, lowestBit(value));
        return 0;
    default:
        break;
    }
    const uint32_t flag = objectFlagOf(id);
    if (flag == 0)
        return -1;
    // Only bit 0 of the value is used, so the caller must pass at least four readable bytes.
    if (lowestBit(value) != 0)
        obj->obj_flags |= flag;
    else
        obj->obj_flags &= ~flag;
    return 0;
}

int krGetLightAttribute(KrObj* obj, int id, void** out) {
    void* field = findLightField(__func__, obj, id);
    if (field == nullptr)
        return -1;
    // The on field reads as 1 only when it holds exactly 1. Any other stored value reads back as
    // 0.
    if (id == 0) {
        attributeAnswers().lightFlag = *static_cast<int32_t*>(field) == 1 ? 1 : 0;
        *out = &attributeAnswers().lightFlag;
        return 0;
    }
    *out = field;
    return 0;
}

int krSetLightAttribute(KrObj* obj, int id, void* value) {
    // The render hook runs before the leaf is checked at all. When it refuses, nothing in the
    // record changes. When it accepts an id the table rejects, the answer is still -1.
    if (krRenderSetLightAttribute(obj, static_cast<unsigned>(id), value) != 0)
        return -1;
    void* field = findLightField(__func__, obj, id);
    if (field == nullptr)
        return -1;
    switch (id) {
    case 0:
        // The on word is copied raw and not reduced to 0 or 1, which is why the getter compares it
        // with 1.
        std::memcpy(field, value, sizeof(int32_t));
        return 0;
    case 2:
        std::memcpy(field, value, sizeof(KrSFColor));
        return 0;
    case 5:
        // The drop-off rate is stored even though the warning says it is not supported.
        std::memcpy(field, value, sizeof(double));
        krWarning("%s : not supported yet", __func__);
        return 0;
    default:
        // Intensity (id 1), cut-off angle (id 6) and visibility range (id 8) are each copied as
        // one double.
        std::memcpy(field, value, sizeof(double));
        return 0;
    }
}

int krGetCameraAttribute(KrObj* obj, unsigned id, void** out) {
    const char* operation = __func__;
    KrOrthographicCamera* leaf = findCameraLeaf(operation, obj, id);
    if (leaf == nullptr)
        return -1;
    switch (id) {
    case 0:
        // Ids 0 and 1 are computed into the shared three-double buffer, so the result is valid
        // only until the next camera query.
        if (krGetCameraPosition(obj, attributeAnswers().cameraVector) != 0) {
            krWarning("%s : cannot get camera position", operation);
            return -1;
        }
        *out = attributeAnswers().cameraVector;
        return 0;
    case 1:
        if (krGetCameraLookAt(obj, attributeAnswers().cameraVector) != 0) {
            krWarning("%s : cannot get camera look at", operation);
            return -1;
        }
        *out = attributeAnswers().cameraVector;
        return 0;
    case 5: {
        KrSFColor* color = backgroundColor(operation, obj);
        if (color == nullptr)
            return -1;
        *out = color;
        return 0;
    }
    // Id 6, the front image, can be set but never read.
    case 6:
        krWarning("%s : wrong attribute name", operation);
        return -1;
    default: {
        double* field = cameraDouble(operation, leaf, id);
        if (field == nullptr)
            return -1;
        *out = field;
        return 0;
    }
    }
}

int krSetCameraAttribute(KrObj* obj, unsigned id, void* value) {
    const char* operation = __func__;
    if (krRenderSetCameraAttribute(obj, id, value) != 0)
        return -1;
    KrOrthographicCamera* leaf = findCameraLeaf(operation, obj, id);
    if (leaf == nullptr)
        return -1;
    switch (id) {
    case 0:
        return setCameraPosition(obj, static_cast<const double*>(value));
    case 1:
        return krSetCameraLookAt(obj, static_cast<const double*>(value));
    case 2:
        // Focal distance (id 2) can be read through cameraDouble but is refused here before any
        // write.
        krWarning("%s : not supported yet", operation);
        return -1;
    case 5: {
        KrSFColor* color = backgroundColor(operation, obj);
        if (color == nullptr)
            return -1;
        std::memcpy(color, value, sizeof(KrSFColor));
        return 0;
    }
    case 6:
        return setFrontImage(obj, value);
    default: {
        double* field = cameraDouble(operation, leaf, id);
        if (field == nullptr)
            return -1;
        // Heights (ids 3 and 4) and attributes 7 and 8 are each written as one double, under the
        // same kind checks as the getter.
        std::memcpy(field, value, sizeof(double));
        return 0;
    }
    }
}
