// Field access of the grouping, bindable and light nodes. Each node type is
// one table read by setFieldFromTable/getFieldFromTable; what a row does
// beyond storing its value is the function named in the row.

#include "nodes/object_fields.h"

#include "base/diagnostics.h"
#include "base/field_types.h"
#include "base/matrix_reduce.h"
#include "base/memory.h"
#include "base/mf_values.h"
#include "base/node_types.h"
#include "host/authoring.h"
#include "host/hooks.h"
#include "host/links.h"
#include "host/url_cache.h"
#include "nodes/bindables.h"
#include "nodes/camera.h"
#include "nodes/node_head.h"
#include "nodes/person.h"
#include "scene/attributes.h"
#include "scene/extension.h"
#include "scene/leaf.h"
#include "scene/object.h"
#include "scene/transform.h"
#include "scene/transform_builders.h"
#include "scene/world.h"

#include <cmath>
#include <cstddef>

namespace {

// Scene objects begin with their node head, so a node of these types is its
// object.
KrObj* objectOf(KrNode* node) {
    // Valid only for node types that are scene objects. canBecomeChild checks isNodeRecordType
    // before it casts a node it was handed, and each public setter or getter is reached only for
    // the node kind its table describes.
    return reinterpret_cast<KrObj*>(node);
}

// Used as a row's `where`, so leaf rows read at an offset into the object's first leaf. The light
// and fog entry points check that leaf's type first with refuseWithoutLeaf.
void* firstLeafOf(KrNode* node) {
    return objectOf(node)->firstLeaf;
}

// Reads the caller's untyped value pointer in the layout of the row's data type. The pointer
// carries no type of its own, so the row's dataType and this template argument must agree.
template <typename Value> Value& valueAs(void* value) {
    return *static_cast<Value*>(value);
}

// The getter hands out a pointer into the object that a caller may keep
// across later settings, so the object is given its placement part here even
// when it still holds the initial values.
void* placementOf(KrNode* node) {
    // Transform, viewpoint and light location rows give offsets into KrObjPlacement, which are
    // added to the block that edit() returns.
    return &objectOf(node)->placement.edit();
}

// --- Transform ----------------------------------------------------------------------

// Types of the node records that are never scene objects: none of them may
// become a child.
bool isNodeRecordType(int vrmlType) {
    // Lists the node kinds that are records rather than objects. A new non-object kind must be
    // added here, or addChildren would pass it to objectOf and read a record as a KrObj.
    switch (vrmlType) {
    case krGEAppearance:
    case krGEAudioClip:
    case krGEBackground:
    case krGEColor:
    case krGEColorInterpolator:
    case krGECoordinate:
    case krGECoordinateInterpolator:
    case krGEFontStyle:
    case krGEImageTexture:
    case krGEMaterial:
    case krGEMovieTexture:
    case krGENavigationInfo:
    case krGENormal:
    case krGENormalInterpolator:
    case krGEOrientationInterpolator:
    case krGEPixelTexture:
    case krGEPositionInterpolator:
    case krGEScalarInterpolator:
    case krGEScript:
    case krGETextureTransform:
    case krGETextureCoordinate:
    case krGETimeSensor:
    case krGEPROTO:
    case krGEEXTERNPROTO:
    case krGERouteStatement:
        return true;
    default:
        return false;
    }
}

// Walks the world's whole top-object list and compares pointers. An object with no world is never
// treated as top.
bool isTopObject(const KrObj* obj) {
    if (obj->head.world == nullptr)
        return false;
    for (krTopObjList* cell = obj->head.world->topObjects; cell != nullptr; cell = cell->next)
        if (cell->obj == obj)
            return true;
    return false;
}

// A child must be a free scene object: one that already has a place in a tree
// (a parent, or the world's top list) would be owned twice, and an ancestor
// would close a cycle.
bool canBecomeChild(KrObj* parent, KrNode* node) {
    // Null entries and node records are refused before objectOf, so the cast below only sees scene
    // objects.
    if (node == nullptr || isNodeRecordType(node->vrmlType))
        return false;
    KrObj* child = objectOf(node);
    // An object that already has a parent, or that sits in the world's top list, has an owner
    // already and is refused.
    if (child->parent != nullptr || isTopObject(child))
        return false;
    // Climbs from the new parent to the root. If the would-be child is met on the way, adding it
    // would close a loop. For example, adding A under its grandchild C visits C, B, then A, and
    // stops at A.
    for (KrObj* up = parent; up != nullptr; up = up->parent)
        if (up == child)
            return false;
    return true;
}

// addChildren first tears down the object's viewer part, then adds each accepted child. It
// rebuilds the part even when some entries were refused, so the viewer shows the tree as it now
// stands.
int addTransformChildren(KrNode* node, void* value) {
    KrObj* obj = objectOf(node);
    const auto& nodes = valueAs<KrMFNode>(value);
    // If destroying the viewer part fails, the function returns before any child is added, leaving
    // the tree as it was.
    if (int destroyed = krDestroyPartInViewer(obj); destroyed != 0)
        return destroyed;
    int result = 0;
    // A refused entry is skipped rather than ending the loop. With three nodes where the second
    // already has a parent, the first and third are added and the result is -1.
    for (int32_t i = 0; i < nodes.count; ++i) {
        if (!canBecomeChild(obj, nodes.array[i])) {
            krWarning("%s : cannot add a node that is not a free scene object.",
                      "krGFsetTransformField");
            result = -1;
            continue;
        }
        // A failing krAddChild records its own code in result. Whichever failure comes last in the
        // list decides the code returned.
        if (int added = krAddChild(obj, objectOf(nodes.array[i])); added != 0)
            result = added;
    }
    int constructed = krConstructPartInViewer(obj);
    // Errors from adding children take precedence over the rebuild. The rebuild's code is returned
    // only when every entry went in.
    return result != 0 ? result : constructed;
}

// The nodes stay children; only their viewer parts go.
int removeTransformChildren(KrNode* node, void* value) {
    (void)node;
    // Null entries are skipped, and krDestroyPartInViewer's result is not looked at. So this
    // returns 0 whatever happens.
    const auto& nodes = valueAs<KrMFNode>(value);
    for (int32_t i = 0; i < nodes.count; ++i)
        if (nodes.array[i] != nullptr)
            krDestroyPartInViewer(objectOf(nodes.array[i]));
    return 0;
}

// Each of these row setters passes the value on to the object's own setter instead of writing the
// placement bytes. A row's setValue takes the place of the table's plain store.
int setCenter(KrNode* node, void* value) {
    return krGFsetKrObjCenter(objectOf(node), valueAs<KrSFVec3f>(value));
}
int setRotation(KrNode* node, void* value) {
    return krGFsetKrObjRotation(objectOf(node), valueAs<KrSFRotation>(value));
}
int setScale(KrNode* node, void* value) {
    return krGFsetKrObjScale(objectOf(node), valueAs<KrSFVec3f>(value));
}
int setScaleOrientation(KrNode* node, void* value) {
    return krGFsetKrObjScaleOrientation(objectOf(node), valueAs<KrSFRotation>(value));
}
int setTranslation(KrNode* node, void* value) {
    return krGFsetKrObjTranslation(objectOf(node), valueAs<KrSFVec3f>(value));
}

// A transform row reads its value from the placement block. On setting, the old value is backed up
// for authoring first, and then setValue stores the new one.
constexpr NodeField transformRow(int kind, int dataType, std::size_t offset,
                                 int (*setValue)(KrNode*, void*)) {
    return {.kind = kind,
            .dataType = dataType,
            .offset = offset,
            .where = placementOf,
            .setValue = setValue,
            .backup = true};
}

// A row that is refused in both directions with the table's not-implemented text. Its dataType
// stays 0 because no value is ever read or written.
constexpr NodeField notImplemented(int kind) {
    return {.kind = kind, .set = FieldRule::NotImplemented, .get = FieldRule::NotImplemented};
}

// addChildren and removeChildren are set-only, with get Invalid. They have no offset or `where`
// because setValue does all the work. The bbox and children rows are known fields that are
// refused.
const NodeField kTransformFields[] = {
    {.kind = krGEfieldAddChildren,
     .dataType = krGEmfNode,
     .get = FieldRule::Invalid,
     .setValue = addTransformChildren},
    {.kind = krGEfieldRemoveChildren,
     .dataType = krGEmfNode,
     .get = FieldRule::Invalid,
     .setValue = removeTransformChildren},
    transformRow(krGEfieldCenter, krGEsfVec3f, offsetof(KrObjPlacement, center), setCenter),
    transformRow(krGEfieldRotation, krGEsfRotation, offsetof(KrObjPlacement, rotation),
                 setRotation),
    transformRow(krGEfieldScale, krGEsfVec3f, offsetof(KrObjPlacement, scale), setScale),
    transformRow(krGEfieldScaleOrientation, krGEsfRotation,
                 offsetof(KrObjPlacement, scaleOrientation), setScaleOrientation),
    transformRow(krGEfieldTranslation, krGEsfVec3f, offsetof(KrObjPlacement, translation),
                 setTranslation),
    notImplemented(krGEfieldBboxCenter),
    notImplemented(krGEfieldBboxSize),
    notImplemented(krGEfieldChildren),
};

// The getter words its refusal as the setter does.
const NodeFieldTable kTransformTable = {
    .setterName = "krGFsetTransformField",
    .getterName = "krGFgetTransformField",
    .fields = kTransformFields,
    .getNotImplemented = "%s : changing '%s' is not implemented yet.",
};

// --- Viewpoint ------------------------------------------------------------------------

KrPerspectiveCamera* cameraLeafOf(KrNode* node) {
    // The camera is only looked for as the first leaf; a different leaf type, or no leaf, gives
    // null. Both viewpoint entry points check this through refuseWithoutCameraLeaf, so row
    // functions may dereference the result.
    KrLeaf* leaf = objectOf(node)->firstLeaf;
    if (leaf == nullptr || leaf->leafType != krPerspectiveCameraLeaf)
        return nullptr;
    return reinterpret_cast<KrPerspectiveCamera*>(leaf);
}

// Adapts the camera pointer to the void* that a row's `where` must return.
void* cameraLeafPlace(KrNode* node) {
    return cameraLeafOf(node);
}

// Shared by bind and set_bind. Only exactly 1 binds; any other value unbinds. Afterwards the
// person is attached to whichever camera is now bound, and is moved onto it when this viewpoint's
// jump is 1.
int bindViewpoint(KrNode* node, void* value) {
    KrObj* obj = objectOf(node);
    if (valueAs<KrSFBool>(value) == 1)
        krGFbindCamera(obj);
    else
        krGFunbindCamera(obj);
    // Runs after either bind or unbind, so the person follows whatever camera the world now has
    // bound.
    krGFattachPersonToBoundCamera(node->world);
    if (cameraLeafOf(node)->jump == 1)
        krGFadjustPersonToBoundCamera(node->world);
    return 0;
}

// The copy is made before the old text is freed, so a failed copy leaves the old description
// untouched. A null value clears the description.
int setDescription(KrNode* node, void* value) {
    KrPerspectiveCamera* leaf = cameraLeafOf(node);
    char* copy = nullptr;
    if (value != nullptr) {
        copy = krStrdup(static_cast<const char*>(value));
        if (copy == nullptr) {
            krWarning("%s : fail to copy a description.", "krGFsetViewpointField");
            return -1;
        }
    }
    krFree(leaf->description);
    leaf->description = copy;
    return 0;
}

// bindTime and isBound are get-only. fieldOfView is stored straight into heightAngle with no
// further call. Orientation and position live in the object's placement and reuse the transform
// setters, not the camera leaf.
const NodeField kViewpointFields[] = {
    {.kind = krGEfieldBind, .dataType = krGEsfBool, .get = FieldRule::Invalid,
     .setValue = bindViewpoint},
    {.kind = krGEfieldSet_bind, .dataType = krGEsfBool, .get = FieldRule::Invalid,
     .setValue = bindViewpoint},
    {.kind = krGEfieldBindTime, .dataType = krGEsfTime, .set = FieldRule::Invalid,
     .offset = offsetof(KrPerspectiveCamera, bindTime), .where = cameraLeafPlace},
    {.kind = krGEfieldDescription, .dataType = krGEsfString,
     .offset = offsetof(KrPerspectiveCamera, description), .where = cameraLeafPlace,
     .setValue = setDescription},
    {.kind = krGEfieldFieldOfView, .dataType = krGEsfFloat,
     .offset = offsetof(KrPerspectiveCamera, heightAngle), .where = cameraLeafPlace},
    {.kind = krGEfieldIsBound, .dataType = krGEsfBool, .set = FieldRule::Invalid,
     .offset = offsetof(KrPerspectiveCamera, isBound), .where = cameraLeafPlace},
    {.kind = krGEfieldJump, .dataType = krGEsfBool,
     .offset = offsetof(KrPerspectiveCamera, jump), .where = cameraLeafPlace},
    {.kind = krGEfieldOrientation, .dataType = krGEsfRotation,
     .offset = offsetof(KrObjPlacement, rotation), .where = placementOf, .setValue = setRotation},
    {.kind = krGEfieldPosition, .dataType = krGEsfVec3f,
     .offset = offsetof(KrObjPlacement, translation), .where = placementOf,
     .setValue = setTranslation},
};

// No texts of its own, so refusals use the default not-implemented wording.
const NodeFieldTable kViewpointTable = {
    .setterName = "krGFsetViewpointField",
    .getterName = "krGFgetViewpointField",
    .fields = kViewpointFields,
};

// Warns and returns true when there is no camera leaf, so the caller can return -1 before any row
// runs.
bool refuseWithoutCameraLeaf(KrNode* node, const char* operation) {
    if (cameraLeafOf(node) != nullptr)
        return false;
    krWarning("%s : the node has no camera leaf.", operation);
    return true;
}

// --- Lights ---------------------------------------------------------------------------

enum LightAttribute : int { kLightOn = 0, kLightIntensity = 1, kLightColor = 2, kLightCutOff = 6 };

// Attribute is one of the LightAttribute codes. It is handed to krSetLightAttribute together with
// the raw value pointer, which is read in that attribute's layout.
template <int Attribute> int setLightAttribute(KrNode* node, void* value) {
    return krSetLightAttribute(objectOf(node), Attribute, value);
}

// The object's translation stands for the light's location.
int setLocation(KrNode* node, void* value) {
    // The current translation is backed up under the location field kind, so undoing a location
    // trial restores the location. Only then is the new translation set.
    KrSFVec3f location = krGFgetKrObjTranslation(objectOf(node));
    krAFbackupNodeField(node, krGEfieldLocation, krGEsfVec3f, &location);
    return setTranslation(node, value);
}

// A direction is kept as the rotation that turns (0, 0, -1) into it.
int setDirection(KrNode* node, void* value) {
    KrObj* obj = objectOf(node);
    const auto& direction = valueAs<KrSFVec3f>(value);
    // The components are widened to doubles for krPFsetKrRTForDirection. The rotation matrix it
    // fills is reduced to a KrSFRotation before being set on the object.
    const double vector[3] = {direction.x, direction.y, direction.z};
    KrRotateTrans rt{};
    krPFsetKrRTForDirection(vector, rt);
    KrSFRotation rotation{};
    krGFReduceRotate(rt.m, rotation);
    // The old rotation is backed up under the rotation field kind before it is overwritten. The
    // direction itself is not stored anywhere except as this rotation.
    KrSFRotation current = krGFgetKrObjRotation(obj);
    krAFbackupNodeField(node, krGEfieldRotation, krGEsfRotation, &current);
    return krGFsetKrObjRotation(obj, rotation);
}

// The leaf's scratch vector receives (0, 0, -1) turned by the object's
// rotation, so the getter can hand out a pointer as for any other field.
template <typename Leaf> void* computedDirection(KrNode* node) {
    // Serves as the direction row's `where`, so the direction is worked out again on every get
    // from the current rotation. The row's offset then points at leaf->direction in the pointer
    // returned.
    KrObj* obj = objectOf(node);
    auto* leaf = reinterpret_cast<Leaf*>(obj->firstLeaf);
    // With no rotation the result is (0, 0, -1); a half turn about the y axis gives (0, 0, 1). The
    // stored direction in the leaf is overwritten each time.
    KrRotateTrans local = krGFgetLocalRT(obj);
    KrVec3 direction{0.0, 0.0, -1.0};
    krMultTransRotate1(local.m, direction);
    leaf->direction[0] = direction.x;
    leaf->direction[1] = direction.y;
    leaf->direction[2] = direction.z;
    return leaf;
}

// A plain leaf row: on setting, the value is backed up and then stored at its offset in the first
// leaf. No setValue or changed hook runs, so nothing else is told of the change.
template <typename Leaf> constexpr NodeField lightLeafRow(int kind, int dataType,
                                                          std::size_t offset) {
    return {.kind = kind, .dataType = dataType, .offset = offset, .where = firstLeafOf,
            .backup = true};
}

// An attribute row is still read from the leaf on get. On set, after the backup,
// krSetLightAttribute replaces the table's store.
template <typename Leaf, int Attribute>
constexpr NodeField lightAttributeRow(int kind, int dataType, std::size_t offset) {
    return {.kind = kind, .dataType = dataType, .offset = offset, .where = firstLeafOf,
            .setValue = setLightAttribute<Attribute>, .backup = true};
}

// The rows all three lights share.
#define KR_COMMON_LIGHT_ROWS(Leaf)                                                                 \
    lightLeafRow<Leaf>(krGEfieldAmbientIntensity, krGEsfFloat, offsetof(Leaf, ambientIntensity)),  \
        lightAttributeRow<Leaf, kLightColor>(krGEfieldColor, krGEsfColor, offsetof(Leaf, color)),  \
        lightAttributeRow<Leaf, kLightIntensity>(krGEfieldIntensity, krGEsfFloat,                  \
                                                 offsetof(Leaf, intensity)),                       \
        lightAttributeRow<Leaf, kLightOn>(krGEfieldOn, krGEsfBool, offsetof(Leaf, on))

// The common rows plus a computed direction; this table has no location row.
const NodeField kDirectionalLightFields[] = {
    KR_COMMON_LIGHT_ROWS(KrDirectionalLight),
    {.kind = krGEfieldDirection, .dataType = krGEsfVec3f,
     .offset = offsetof(KrDirectionalLight, direction),
     .where = computedDirection<KrDirectionalLight>, .setValue = setDirection},
};

// location is the object's translation, reached through placementOf rather than the leaf.
// attenuation and radius are stored plainly.
const NodeField kPointLightFields[] = {
    KR_COMMON_LIGHT_ROWS(KrPointLight),
    lightLeafRow<KrPointLight>(krGEfieldAttenuation, krGEsfVec3f,
                               offsetof(KrPointLight, attenuation)),
    lightLeafRow<KrPointLight>(krGEfieldRadius, krGEsfFloat, offsetof(KrPointLight, radius)),
    {.kind = krGEfieldLocation, .dataType = krGEsfVec3f,
     .offset = offsetof(KrObjPlacement, translation), .where = placementOf,
     .setValue = setLocation},
};

// cutOffAngle goes through attribute 6, while beamWidth is stored plainly. direction and location
// work as for the directional and point lights.
const NodeField kSpotLightFields[] = {
    KR_COMMON_LIGHT_ROWS(KrSpotLight),
    lightLeafRow<KrSpotLight>(krGEfieldAttenuation, krGEsfVec3f,
                              offsetof(KrSpotLight, attenuation)),
    lightLeafRow<KrSpotLight>(krGEfieldRadius, krGEsfFloat, offsetof(KrSpotLight, radius)),
    lightLeafRow<KrSpotLight>(krGEfieldBeamWidth, krGEsfFloat, offsetof(KrSpotLight, beamWidth)),
    lightAttributeRow<KrSpotLight, kLightCutOff>(krGEfieldCutOffAngle, krGEsfFloat,
                                                 offsetof(KrSpotLight, cutOffAngle)),
    {.kind = krGEfieldDirection, .dataType = krGEsfVec3f,
     .offset = offsetof(KrSpotLight, direction), .where = computedDirection<KrSpotLight>,
     .setValue = setDirection},
    {.kind = krGEfieldLocation, .dataType = krGEsfVec3f,
     .offset = offsetof(KrObjPlacement, translation), .where = placementOf,
     .setValue = setLocation},
};

#undef KR_COMMON_LIGHT_ROWS

// Positional initializers fill the names and fields, and keep the default refusal texts.
const NodeFieldTable kDirectionalLightTable = {"krGFsetDirectionalLightField",
                                               "krGFgetDirectionalLightField",
                                               kDirectionalLightFields};
const NodeFieldTable kPointLightTable = {"krGFsetPointLightField", "krGFgetPointLightField",
                                         kPointLightFields};
const NodeFieldTable kSpotLightTable = {"krGFsetSpotLightField", "krGFgetSpotLightField",
                                        kSpotLightFields};

// A light's rows read its own leaf record: another leaf would be read in the
// wrong layout.
bool refuseWithoutLeaf(KrNode* node, int leafType, const char* operation) {
    // Comparing the first leaf's type to the kind expected keeps every row's offset within the
    // right record layout.
    KrLeaf* leaf = objectOf(node)->firstLeaf;
    if (leaf != nullptr && leaf->leafType == leafType)
        return false;
    krWarning("%s : the node has no leaf of its kind.", operation);
    return true;
}

// --- Fog ------------------------------------------------------------------------------

int setFogType(KrNode* node, void* value) {
    // Uses the same copy-then-free order as setDescription: a failed copy keeps the old fog type,
    // and a null value clears it.
    auto* fog = static_cast<KrFog*>(firstLeafOf(node));
    char* copy = nullptr;
    if (value != nullptr) {
        copy = krStrdup(static_cast<const char*>(value));
        if (copy == nullptr) {
            krWarning("%s : fail to copy a fog type.", "krGFsetFogField");
            return -1;
        }
    }
    krFree(fog->fogType);
    fog->fogType = copy;
    return 0;
}

// bind is refused for setting as not implemented and is invalid for getting; isBound is the other
// way round. color and visibilityRange are stored plainly with no hook.
const NodeField kFogFields[] = {
    {.kind = krGEfieldColor, .dataType = krGEsfColor, .offset = offsetof(KrFog, color),
     .where = firstLeafOf},
    {.kind = krGEfieldFogType, .dataType = krGEsfString, .offset = offsetof(KrFog, fogType),
     .where = firstLeafOf, .setValue = setFogType},
    {.kind = krGEfieldVisibilityRange, .dataType = krGEsfFloat,
     .offset = offsetof(KrFog, visibilityRange), .where = firstLeafOf},
    {.kind = krGEfieldBind, .set = FieldRule::NotImplemented, .get = FieldRule::Invalid},
    {.kind = krGEfieldIsBound, .set = FieldRule::Invalid, .get = FieldRule::NotImplemented},
};

const NodeFieldTable kFogTable = {"krGFsetFogField", "krGFgetFogField", kFogFields};

// --- Background -----------------------------------------------------------------------

KrBackground* backgroundOf(KrNode* node) {
    // Background nodes are records that begin with their head, so the cast works as objectOf does
    // for objects.
    return reinterpret_cast<KrBackground*>(node);
}

// The new list takes over the entries of the old one that it names again and
// loads the others; when one cannot be had, the old list stays as it was.
int setBackgroundTexture(KrWorld* world, KrMFUrlHash* list, const KrMFString& urls,
                         KrUrlHash* parent) {
    if (world == nullptr)
        krAssertionFailed("NULL != pWorld", "object_fields", __LINE__);
    // The replacement is built to one side and swapped in only at the end, so any failure returns
    // with the node's list unchanged.
    KrMFUrlHash replacement{};
    if (int made = krGFinitMFUrlHash(&replacement, urls.count); made != 0)
        return made;
    for (int32_t i = 0; i < urls.count; ++i) {
        // A null URL is compared and loaded as the empty string.
        const char* url = urls.array[i] != nullptr ? urls.array[i] : "";
        KrUrlHash* entry = nullptr;
        // An entry the old list already holds for the same URL text is reused, and the first match
        // wins. For old [a, b] and new [b, c], b is reused, c is loaded, and a goes when the old
        // list is cleared.
        for (int32_t j = 0; j < list->count && entry == nullptr; ++j)
            if (list->entries[j] != nullptr && krStreq(krGetUrl(list->entries[j]), url))
                entry = list->entries[j];
        if (entry == nullptr)
            entry = krWwwLoadFile(url, parent);
        if (entry == nullptr) {
            krWarning("setBackgroundTexture: krWwwLoadFile( ) failed.");
            krGFclearMFUrlHash(&replacement);
            return -1;
        }
        replacement.entries[i] = entry;
        // The replacement keeps its own copy of each entry's URL, freeing whatever init left in
        // that slot. A failed copy of a non-null URL discards the replacement and gives -5.
        char* text = krStrdup(krGetUrl(entry));
        if (text == nullptr && krGetUrl(entry) != nullptr) {
            krGFclearMFUrlHash(&replacement);
            return -5;
        }
        krFree(replacement.urls.array[i]);
        replacement.urls.array[i] = text;
    }
    // The old list is cleared only once every entry is in place, and then the replacement is moved
    // in by value.
    krGFclearMFUrlHash(list);
    *list = replacement;
    return 0;
}

// The member pointer picks which of the six lists to rebuild. New URLs are loaded relative to the
// background's declaringEntry.
template <KrMFUrlHash KrBackground::* List> int setBackgroundUrls(KrNode* node, void* value) {
    KrBackground* background = backgroundOf(node);
    return setBackgroundTexture(node->world, &(background->*List), valueAs<KrMFString>(value),
                                background->declaringEntry);
}

// The getter hands out the list's URL strings.
template <KrMFUrlHash KrBackground::* List>
constexpr NodeField urlRow(int kind, std::size_t listOffset) {
    // There is no `where`, so the offset is taken from the node record. It points at the list's
    // urls member, which the getter hands out as an MFString.
    return {.kind = kind,
            .dataType = krGEmfString,
            .offset = listOffset + offsetof(KrMFUrlHash, urls),
            .setValue = setBackgroundUrls<List>};
}

// Angles and colors are stored as given. bind is refused in both directions with a refusal text of
// its own.
const NodeField kBackgroundFields[] = {
    urlRow<&KrBackground::backUrl>(krGEfieldBackUrl, offsetof(KrBackground, backUrl)),
    urlRow<&KrBackground::bottomUrl>(krGEfieldBottomUrl, offsetof(KrBackground, bottomUrl)),
    urlRow<&KrBackground::frontUrl>(krGEfieldFrontUrl, offsetof(KrBackground, frontUrl)),
    urlRow<&KrBackground::leftUrl>(krGEfieldLeftUrl, offsetof(KrBackground, leftUrl)),
    urlRow<&KrBackground::rightUrl>(krGEfieldRightUrl, offsetof(KrBackground, rightUrl)),
    urlRow<&KrBackground::topUrl>(krGEfieldTopUrl, offsetof(KrBackground, topUrl)),
    {.kind = krGEfieldGroundAngle, .dataType = krGEmfFloat,
     .offset = offsetof(KrBackground, groundAngle)},
    {.kind = krGEfieldSkyAngle, .dataType = krGEmfFloat, .offset = offsetof(KrBackground, skyAngle)},
    {.kind = krGEfieldGroundColor, .dataType = krGEmfColor,
     .offset = offsetof(KrBackground, groundColor)},
    {.kind = krGEfieldSkyColor, .dataType = krGEmfColor, .offset = offsetof(KrBackground, skyColor)},
    {.kind = krGEfieldBind, .set = FieldRule::NotImplemented, .get = FieldRule::NotImplemented,
     .refusal = "%s :changing '%s' is not implemented yet."},
};

const NodeFieldTable kBackgroundTable = {"krGFsetBackgroundField", "krGFgetBackgroundField",
                                         kBackgroundFields};

// --- NavigationInfo -------------------------------------------------------------------

// Every NavigationInfo node reads and writes the world's own record.
void* worldNavigationInfo(KrNode* node) {
    // Asserts that there is a world, then returns the world's record, so every NavigationInfo node
    // of a world reads and writes one shared record.
    if (node->world == nullptr)
        krAssertionFailed("NULL != pNode->world", "object_fields", __LINE__);
    return &node->world->navigationInfo;
}

// A changed hook that runs after headlight is stored, so the person's light follows the new value.
int turnPersonLight(KrNode* node) {
    KrWorld* world = node->world;
    krTurnPersonLight(world->person, world->navigationInfo.headlight);
    return 0;
}

// The browser moves at the new speed; the stored speed stays the file's.
int setNavigationSpeed(KrNode* node, void* value) {
    (void)node;
    // Negative speeds are made positive, so -2 becomes 2. The row's setValue replaces storing, so
    // a later get still returns the speed stored before.
    krUFsetBrowserNavigationSpeed(std::fabs(valueAs<KrSFFloat>(value)));
    return 0;
}

// headlight is stored and then passed on through turnPersonLight. speed only reaches the browser.
// avatarSize, type and visibilityLimit are stored plainly.
const NodeField kNavigationInfoFields[] = {
    {.kind = krGEfieldAvatarSize, .dataType = krGEmfFloat,
     .offset = offsetof(KrNavigationInfo, avatarSize), .where = worldNavigationInfo},
    {.kind = krGEfieldHeadlight, .dataType = krGEsfBool,
     .offset = offsetof(KrNavigationInfo, headlight), .where = worldNavigationInfo,
     .changed = turnPersonLight},
    {.kind = krGEfieldSpeed, .dataType = krGEsfFloat, .offset = offsetof(KrNavigationInfo, speed),
     .where = worldNavigationInfo, .setValue = setNavigationSpeed},
    {.kind = krGEfieldType, .dataType = krGEmfString, .offset = offsetof(KrNavigationInfo, type),
     .where = worldNavigationInfo},
    {.kind = krGEfieldVisibilityLimit, .dataType = krGEsfFloat,
     .offset = offsetof(KrNavigationInfo, visibilityLimit), .where = worldNavigationInfo},
    notImplemented(krGEfieldBind),
};

const NodeFieldTable kNavigationInfoTable = {"krGFsetNavigationInfoField",
                                             "krGFgetNavigationInfoField", kNavigationInfoFields};

// --- Group, LOD, Switch -----------------------------------------------------------------

const NodeField kGroupFields[] = {
    notImplemented(krGEfieldAddChildren), notImplemented(krGEfieldBboxCenter),
    notImplemented(krGEfieldBboxSize),    notImplemented(krGEfieldChildren),
    notImplemented(krGEfieldRemoveChildren),
};
// Every Group field is refused in both directions with the default not-implemented texts.
const NodeFieldTable kGroupTable = {"krGFsetGroupField", "krGFgetGroupField", kGroupFields};

const NodeField kLODFields[] = {
    notImplemented(krGEfieldCenter),
    notImplemented(krGEfieldLevel),
    notImplemented(krGEfieldRange),
};
// Every LOD field is refused in the same way.
const NodeFieldTable kLODTable = {"krGFsetLODField", "krGFgetLODField", kLODFields};

// Hands the chosen index to krSwitchObj, which replaces storing it.
int switchChoice(KrNode* node, void* value) {
    return krSwitchObj(objectOf(node), valueAs<KrSFInt32>(value));
}

// The object's whichChild extension, which is null when the Switch has none. The getter checks for
// this before the table reads through it.
void* switchExtension(KrNode* node) {
    return krGetObjExtension(objectOf(node), krSwitchWhichChild);
}

// whichChoice has offset 0 into the extension, so a get hands out the extension pointer itself.
const NodeField kSwitchFields[] = {
    {.kind = krGEfieldWhichChoice, .dataType = krGEsfInt32, .where = switchExtension,
     .setValue = switchChoice},
    notImplemented(krGEfieldChoice),
};
const NodeFieldTable kSwitchTable = {"krGFsetSwitchField", "krGFgetSwitchField", kSwitchFields};

} // namespace

// Transform needs no preconditions of its own; every check and refusal comes from the table.
int krGFsetTransformField(KrNode* node, int fieldKind, int dataType, void* value) {
    return setFieldFromTable(kTransformTable, node, fieldKind, dataType, value);
}
int krGFgetTransformField(KrNode* node, int fieldKind, int* pDataType, void** ppValue) {
    return getFieldFromTable(kTransformTable, node, fieldKind, pDataType, ppValue);
}

int krGFsetViewpointField(KrNode* node, int fieldKind, int dataType, void* value) {
    // Checked before the table so that bindViewpoint and setDescription can dereference the camera
    // leaf.
    if (refuseWithoutCameraLeaf(node, kViewpointTable.setterName))
        return -1;
    int result = setFieldFromTable(kViewpointTable, node, fieldKind, dataType, value);
    // bindViewpoint has already moved the person as needed, so bind and set_bind return here.
    if (fieldKind == krGEfieldBind || fieldKind == krGEfieldSet_bind)
        return result;
    // A jumping viewpoint carries the user along with every change while bound.
    KrObj* obj = objectOf(node);
    // Runs whatever the table returned, including for rows that were refused, but only while this
    // viewpoint is the bound camera and jump is 1.
    if (krGFgetBoundCamera(node->world) == obj && cameraLeafOf(node)->jump == 1)
        krGFadjustPersonToBoundCamera(node->world);
    return result;
}
int krGFgetViewpointField(KrNode* node, int fieldKind, int* pDataType, void** ppValue) {
    // On refusal the outputs are set to no type and null here. The light and fog getters set them
    // before their check instead.
    if (refuseWithoutCameraLeaf(node, kViewpointTable.getterName)) {
        *pDataType = krGEnoFieldType;
        *ppValue = nullptr;
        return -1;
    }
    return getFieldFromTable(kViewpointTable, node, fieldKind, pDataType, ppValue);
}

int krGFsetDirectionalLightField(KrNode* node, int fieldKind, int dataType, void* value) {
    if (refuseWithoutLeaf(node, krDirectionalLightLeaf, kDirectionalLightTable.setterName))
        return -1;
    return setFieldFromTable(kDirectionalLightTable, node, fieldKind, dataType, value);
}
// The outputs are cleared first, so a refusal still leaves the caller with defined values.
int krGFgetDirectionalLightField(KrNode* node, int fieldKind, int* pDataType, void** ppValue) {
    *pDataType = krGEnoFieldType;
    *ppValue = nullptr;
    if (refuseWithoutLeaf(node, krDirectionalLightLeaf, kDirectionalLightTable.getterName))
        return -1;
    return getFieldFromTable(kDirectionalLightTable, node, fieldKind, pDataType, ppValue);
}

int krGFsetPointLightField(KrNode* node, int fieldKind, int dataType, void* value) {
    if (refuseWithoutLeaf(node, krPointLightLeaf, kPointLightTable.setterName))
        return -1;
    return setFieldFromTable(kPointLightTable, node, fieldKind, dataType, value);
}
int krGFgetPointLightField(KrNode* node, int fieldKind, int* pDataType, void** ppValue) {
    *pDataType = krGEnoFieldType;
    *ppValue = nullptr;
    if (refuseWithoutLeaf(node, krPointLightLeaf, kPointLightTable.getterName))
        return -1;
    return getFieldFromTable(kPointLightTable, node, fieldKind, pDataType, ppValue);
}

int krGFsetSpotLightField(KrNode* node, int fieldKind, int dataType, void* value) {
    if (refuseWithoutLeaf(node, krSpotLightLeaf, kSpotLightTable.setterName))
        return -1;
    return setFieldFromTable(kSpotLightTable, node, fieldKind, dataType, value);
}
int krGFgetSpotLightField(KrNode* node, int fieldKind, int* pDataType, void** ppValue) {
    *pDataType = krGEnoFieldType;
    *ppValue = nullptr;
    if (refuseWithoutLeaf(node, krSpotLightLeaf, kSpotLightTable.getterName))
        return -1;
    return getFieldFromTable(kSpotLightTable, node, fieldKind, pDataType, ppValue);
}

int krGFsetFogField(KrNode* node, int fieldKind, int dataType, void* value) {
    if (refuseWithoutLeaf(node, krFogLeaf, kFogTable.setterName))
        return -1;
    return setFieldFromTable(kFogTable, node, fieldKind, dataType, value);
}
int krGFgetFogField(KrNode* node, int fieldKind, int* pDataType, void** ppValue) {
    *pDataType = krGEnoFieldType;
    *ppValue = nullptr;
    if (refuseWithoutLeaf(node, krFogLeaf, kFogTable.getterName))
        return -1;
    return getFieldFromTable(kFogTable, node, fieldKind, pDataType, ppValue);
}

int krGFsetBackgroundField(KrNode* node, int fieldKind, int dataType, void* value) {
    int result = setFieldFromTable(kBackgroundTable, node, fieldKind, dataType, value);
    // Any nonzero result is reported once more with a general warning, on top of whatever the
    // table or the row already said.
    if (result != 0)
        krWarning("krGFsetBackgroundField: EventIn failed");
    return result;
}
int krGFgetBackgroundField(KrNode* node, int fieldKind, int* pDataType, void** ppValue) {
    return getFieldFromTable(kBackgroundTable, node, fieldKind, pDataType, ppValue);
}

int krGFsetNavigationInfoField(KrNode* node, int fieldKind, int dataType, void* value) {
    return setFieldFromTable(kNavigationInfoTable, node, fieldKind, dataType, value);
}
int krGFgetNavigationInfoField(KrNode* node, int fieldKind, int* pDataType, void** ppValue) {
    return getFieldFromTable(kNavigationInfoTable, node, fieldKind, pDataType, ppValue);
}

int krGFsetGroupField(KrNode* node, int fieldKind, int dataType, void* value) {
    return setFieldFromTable(kGroupTable, node, fieldKind, dataType, value);
}
int krGFgetGroupField(KrNode* node, int fieldKind, int* pDataType, void** ppValue) {
    return getFieldFromTable(kGroupTable, node, fieldKind, pDataType, ppValue);
}

int krGFsetLODField(KrNode* node, int fieldKind, int dataType, void* value) {
    return setFieldFromTable(kLODTable, node, fieldKind, dataType, value);
}
int krGFgetLODField(KrNode* node, int fieldKind, int* pDataType, void** ppValue) {
    return getFieldFromTable(kLODTable, node, fieldKind, pDataType, ppValue);
}

int krGFsetSwitchField(KrNode* node, int fieldKind, int dataType, void* value) {
    return setFieldFromTable(kSwitchTable, node, fieldKind, dataType, value);
}
// whichChoice is only known once the Switch has children and an active one.
int krGFgetSwitchField(KrNode* node, int fieldKind, int* pDataType, void** ppValue) {
    // These extra checks apply only to whichChoice with non-null arguments; every other case goes
    // straight to the table.
    if (node != nullptr && pDataType != nullptr && ppValue != nullptr &&
        fieldKind == krGEfieldWhichChoice) {
        *pDataType = krGEsfInt32;
        *ppValue = nullptr;
        // With no children the call gives -1, and the outputs are left as sfInt32 and null.
        if (objectOf(node)->firstChild == nullptr) {
            krWarning("%s : no child object", kSwitchTable.getterName);
            return -1;
        }
        if (switchExtension(node) == nullptr) {
            krWarning("%s : no active child.", kSwitchTable.getterName);
            return -1;
        }
    }
    // The table then reads the value at offset 0 of the extension, which the check above found to
    // be non-null for whichChoice.
    return getFieldFromTable(kSwitchTable, node, fieldKind, pDataType, ppValue);
}
