#include "light_camera_writers.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/matrix_reduce.h"
#include "base/node_types.h"
#include "base/rotate_trans.h"
#include "scene/bounding_cube.h"
#include "scene/world.h"
#include "extension_blocks.h"
#include "field_printing.h"
#include "field_width.h"
#include "grouping_writers.h"
#include "nodes/camera.h"
#include "output.h"
#include "scene/leaf.h"
#include "scene/object.h"
#include "scene/transform.h"
#include "scene/transform_builders.h"
#include "writer.h"

namespace {

// What the output leaves out stands for the VRML 2.0 default of the field,
// so every test below is against the VRML 2.0 default: a VRML 1.0 light at
// 0 0 1 must still say so.
constexpr KrSFColor kWhite = {1, 1, 1};
constexpr KrSFVec3f kLightLocation = {0, 0, 0};
constexpr KrSFVec3f kLightDirection = {0, 0, -1};
constexpr KrSFVec3f kNoAttenuation = {1, 0, 0};
constexpr double kSpotCutOffAngle = 0.785398;
constexpr KrSFVec3f kViewpointPosition = {0, 0, 10};
constexpr KrSFRotation kNoRotation = {0, 0, 1, 0};
constexpr double kFieldOfView = 0.785398;
constexpr double kDefaultRadius = 100;
constexpr double kRadiusMargin = 1.01;
constexpr double kBoundlessRadius = 1e30;

// Below this a value taken out of a product of transforms is rounding noise
// of what was exactly 0, 1 or -1.
constexpr double kNoise = 1e-9;

const char* defNameOf(const KrObj* object) {
    return object->head.comment[1];
}

double withoutNoise(double value) {
    for (double exact : {0.0, 1.0, -1.0})
        if (std::fabs(value - exact) < kNoise)
            return exact;
    return value;
}

KrSFVec3f vectorOf(const double (&values)[3]) {
    return {values[0], values[1], values[2]};
}

// --- The transforms before the node ---------------------------------------------------

// The object's local transform without the placement the reader put in front
// of it: the transforms that were in force before the node.
KrRotateTrans transformBefore(const KrObj* object, const KrRotateTrans& placement) {
    KrRotateTrans undo;
    krRTInverse(placement, undo);
    KrRotateTrans before;
    krRTMult(krGFgetLocalRT(object), undo, before);
    for (auto& row : before.m)
        for (double& value : row)
            value = withoutNoise(value);
    before.t = {withoutNoise(before.t.x), withoutNoise(before.t.y), withoutNoise(before.t.z)};
    return before;
}

// What openTransformBefore gives, writing nothing, when the transforms in
// force reduce to a value that is no finite number.
constexpr int kTransformNotFinite = 1;

// Opens the Transform that stands for `before` when it moves anything.
int openTransformBefore(const KrRotateTrans& before, int* state) {
    // A scale along axes that a later rotation turned needs a scale
    // orientation; a transform that has none to fit is taken apart as ever.
    KrSFRotation orientation = kNoRotation;
    if (krGFInspectRTMatrix(before.m, orientation) != 1)
        fitScaleOrientation(before.m, orientation);
    KrSFVec3f translation, scale;
    KrSFRotation rotation;
    krGFRedTRSCO(before, {0, 0, 0}, orientation, translation, rotation, scale);
    if (withoutNoise(rotation.angle) == 0.0)
        rotation = kNoRotation;
    const double t[3] = {translation.x, translation.y, translation.z};
    const double r[4] = {rotation.x, rotation.y, rotation.z, rotation.angle};
    const double s[3] = {withoutNoise(scale.x), withoutNoise(scale.y), withoutNoise(scale.z)};
    const double o[4] = {orientation.x, orientation.y, orientation.z, orientation.angle};
    if (!allFinite(t) || !allFinite(r) || !allFinite(s) || !allFinite(o))
        return kTransformNotFinite;
    return openTransformWrapper(t, r, s, state, o);
}

KrRotateTrans directionPlacement(const double (&direction)[3]) {
    KrRotateTrans placement;
    krPFsetKrRTForDirection(direction, placement);
    return placement;
}

KrRotateTrans cameraPlacement(const double (&position)[3], const double (&orientation)[4]) {
    KrRotateTrans placement;
    krGFconvKrSFRotationToKrRotateTrans(
        KrSFRotation{orientation[0], orientation[1], orientation[2], orientation[3]}, placement);
    placement.t = vectorOf(position);
    return placement;
}

// --- Common steps ---------------------------------------------------------------------

int writeExtensionBlocks(KrObj* object) {
    for (auto write : {krPF1to2dumpAttributes, krPF1to2dumpEventHandler,
                       krPF1to2dumpPeriodicTask, krPF1to2dumpSporadicTask, krPF1to2dumpScript})
        if (int result = write(object, 0); result != 0)
            return result;
    return 0;
}

// The node line, the field lines writeFields gives and the closing brace; an
// empty node is one line.
template <typename WriteFields>
void writeNamedNode(const char* defName, const char* typeName, bool empty,
                    WriteFields writeFields) {
    krPF1to2dumpGroupingNode(defName, typeName, empty ? 1 : 0);
    if (empty)
        return;
    krPF1to2dumpIncIndent();
    writeFields();
    krPF1to2dumpDecIndent();
    krPF1to2dump("}");
}

template <typename WriteFields>
void writeNode(const KrObj* object, const char* typeName, bool empty, WriteFields writeFields) {
    writeNamedNode(defNameOf(object), typeName, empty, writeFields);
}

// The fields every light shares, tested and written in this order.
struct LightBasics {
    int32_t on;
    double intensity;
    KrSFColor color;

    bool writesOn() const { return on != 1; }
    bool writesIntensity() const { return intensity != 1.0; }
    bool writesColor() const { return !krPF1to2dumpIsSFColor(&color, &kWhite); }
    bool atDefaults() const { return !writesOn() && !writesIntensity() && !writesColor(); }

    void write(int width) const {
        if (writesOn())
            krPF1to2dumpSFBool(on, krPF1to2dumpGetFieldName("on", width));
        if (writesIntensity())
            krPF1to2dumpSFFloat(intensity, krPF1to2dumpGetFieldName("intensity", width));
        if (writesColor())
            krPF1to2dumpSFColor(&color, krPF1to2dumpGetFieldName("color", width));
    }
};

template <typename Light> LightBasics basicsOf(const Light* light) {
    return {light->on, light->intensity, light->color};
}

// --- How far a light reaches -----------------------------------------------------------

// The box around every object of the world, in world coordinates, taken
// once per conversion: each light asks for it.
struct WorldExtent {
    const KrWorld* world = nullptr;
    // Shapes in inline files are not in the box: nothing here says how far
    // they lie.
    bool holdsInlines = false;
    bool hasBox = false;
    double min[3] = {0, 0, 0};
    double max[3] = {0, 0, 0};
};
WorldExtent& worldExtent() {
    static WorldExtent state;
    return state;
}

// Walked with a list of its own: a world may nest deeper than the stack
// would allow.
bool holdsInline(KrObj* top) {
    std::vector<KrObj*> waiting{top};
    while (!waiting.empty()) {
        KrObj* object = waiting.back();
        waiting.pop_back();
        if (object->head.vrmlType == krGEInline)
            return true;
        KrChildList* children = object->firstChild;
        while (KrObj* child = krTraverseKrObj(&children))
            waiting.push_back(child);
    }
    return false;
}

const WorldExtent& extentOf(const KrWorld* world) {
    WorldExtent& extent = worldExtent();
    if (extent.world == world)
        return extent;
    extent = WorldExtent{world};
    krTopObjList* cursor = world != nullptr ? world->topObjects : nullptr;
    while (KrObj* object = krTraverseTopObj(&cursor)) {
        if (object == world->person)
            continue;
        extent.holdsInlines = extent.holdsInlines || holdsInline(object);
        const boundingCube* box = krGetBoundingCube(object);
        if (box == nullptr)
            continue;
        for (int axis = 0; axis < 3; ++axis) {
            const bool first = !extent.hasBox;
            extent.min[axis] =
                first ? box->p_local_min[axis] : std::min(extent.min[axis], box->p_local_min[axis]);
            extent.max[axis] =
                first ? box->p_local_max[axis] : std::max(extent.max[axis], box->p_local_max[axis]);
        }
        extent.hasBox = true;
    }
    return extent;
}

// A VRML 1.0 point or spot light lights everything, a VRML 2.0 one only
// what lies within its radius, 100 unless written. The radius that reaches
// the farthest corner of the world, measured in the light's own units (its
// transforms may scale); 0 when the default reaches everything. What an
// inline file holds may lie anywhere, so a world with inlines gets a radius
// that no distance reaches.
double radiusReachingTheWorld(KrObj* object) {
    const WorldExtent& extent = extentOf(object->head.world);
    if (extent.holdsInlines)
        return kBoundlessRadius;
    if (!extent.hasBox)
        return 0;
    KrRotateTrans toLight;
    krRTInverse(krGFgetWorldRT(object), toLight);
    double farthest = 0;
    for (int corner = 0; corner < 8; ++corner) {
        const KrVec3 point{corner & 1 ? extent.max[0] : extent.min[0],
                           corner & 2 ? extent.max[1] : extent.min[1],
                           corner & 4 ? extent.max[2] : extent.min[2]};
        KrVec3 seen;
        krMultTransRT(toLight, point, seen);
        farthest = std::max(farthest, std::sqrt(seen.x * seen.x + seen.y * seen.y + seen.z * seen.z));
    }
    // A margin keeps the farthest corner inside once the value is printed
    // with six digits.
    const double radius = farthest * kRadiusMargin;
    return isWritableFloat(radius) && radius > kDefaultRadius ? radius : 0;
}

template <typename Light> const Light* firstLeafAs(const KrObj* object, int leafType) {
    const KrLeaf* leaf = object->firstLeaf;
    return leaf != nullptr && leaf->leafType == leafType ? reinterpret_cast<const Light*>(leaf)
                                                         : nullptr;
}

} // namespace

// --- Lights ---------------------------------------------------------------------------

// VRML 2.0 lets a DirectionalLight light only the children of its own group,
// so a Transform of its own would leave it lighting nothing: the transforms
// before it, and those of the groups it is written outside of, turn its
// direction instead.
int writeTurnedDirectionalLight(KrObj* object, const KrRotateTrans& outer) {
    if (krPF1to2dumpIsLeaf(object) == 0)
        return 0;
    const auto* light = firstLeafAs<KrDirectionalLight>(object, krDirectionalLightLeaf);
    if (light == nullptr)
        return 0;
    KrRotateTrans before;
    krRTMult(outer, transformBefore(object, directionPlacement(light->direction)), before);
    KrSFVec3f direction;
    krMultTransRotate(before.m, vectorOf(light->direction), direction);
    direction = {withoutNoise(direction.x), withoutNoise(direction.y), withoutNoise(direction.z)};
    if (const double values[] = {direction.x, direction.y, direction.z}; !allFinite(values))
        return leaveOutNonFinite(object, "direction");
    if (int result = writeExtensionBlocks(object); result != 0)
        return result;
    const LightBasics basics = basicsOf(light);
    const bool writesDirection = !krPF1to2dumpIsSFVec3f(&direction, &kLightDirection);
    // A USE of the light is written as a copy turned for its own place: it
    // must not take the name from the light it copies.
    const char* name = object->head.carriedWord == kUseMark ? nullptr : defNameOf(object);
    const bool empty = basics.atDefaults() && !writesDirection;
    writeNamedNode(name, krVRMLType2Str(object->head.vrmlType), empty, [&] {
        const int width = widestWrittenName({{basics.writesOn(), "on"},
                                             {basics.writesIntensity(), "intensity"},
                                             {basics.writesColor(), "color"},
                                             {writesDirection, "direction"}});
        basics.write(width);
        if (writesDirection)
            krPF1to2dumpSFVec3f(&direction, krPF1to2dumpGetFieldName("direction", width));
    });
    return 0;
}

int krPF1to2dumpDirectionalLight(KrObj* object) {
    // A light inside a group that keeps no lights to itself stands beside
    // that group, where the group's own writing put it.
    if (passesLightsOn(object->parent))
        return 0;
    KrRotateTrans unmoved;
    krRTIdentity(unmoved);
    return writeTurnedDirectionalLight(object, unmoved);
}

int krPF1to2dumpPointLight(KrObj* object) {
    if (krPF1to2dumpIsLeaf(object) == 0)
        return 0;
    const auto* light = firstLeafAs<KrPointLight>(object, krPointLightLeaf);
    if (light == nullptr)
        return 0;
    KrRotateTrans placement;
    krRTIdentity(placement);
    placement.t = vectorOf(light->location);
    int transformState = 0;
    if (int result = openTransformBefore(transformBefore(object, placement), &transformState);
        result != 0)
        return result == kTransformNotFinite ? leaveOutNonFinite(object, "transform") : result;
    if (int result = writeExtensionBlocks(object); result != 0)
        return result;
    const LightBasics basics = basicsOf(light);
    const KrSFVec3f location = vectorOf(light->location);
    const KrSFVec3f attenuation = vectorOf(light->attenuation);
    const bool writesLocation = !krPF1to2dumpIsSFVec3f(&location, &kLightLocation);
    const bool writesAttenuation = !krPF1to2dumpIsSFVec3f(&attenuation, &kNoAttenuation);
    const double radius = radiusReachingTheWorld(object);
    const bool writesRadius = radius != 0;
    writeNode(object, krVRMLType2Str(object->head.vrmlType),
              basics.atDefaults() && !writesLocation && !writesAttenuation && !writesRadius, [&] {
                  const int width = widestWrittenName({{basics.writesOn(), "on"},
                                                       {basics.writesIntensity(), "intensity"},
                                                       {basics.writesColor(), "color"},
                                                       {writesLocation, "location"},
                                                       {writesAttenuation, "attenuation"},
                                                       {writesRadius, "radius"}});
                  basics.write(width);
                  if (writesLocation)
                      krPF1to2dumpSFVec3f(&location, krPF1to2dumpGetFieldName("location", width));
                  if (writesAttenuation)
                      krPF1to2dumpSFVec3f(&attenuation,
                                          krPF1to2dumpGetFieldName("attenuation", width));
                  if (writesRadius)
                      krPF1to2dumpSFFloat(radius, krPF1to2dumpGetFieldName("radius", width));
              });
    return krPF1to2dumpTransformNodeE(&transformState);
}

int krPF1to2dumpSpotLight(KrObj* object) {
    if (krPF1to2dumpIsLeaf(object) == 0)
        return 0;
    const auto* light = firstLeafAs<KrSpotLight>(object, krSpotLightLeaf);
    if (light == nullptr)
        return 0;
    KrRotateTrans placement = directionPlacement(light->direction);
    placement.t = vectorOf(light->location);
    int transformState = 0;
    if (int result = openTransformBefore(transformBefore(object, placement), &transformState);
        result != 0)
        return result == kTransformNotFinite ? leaveOutNonFinite(object, "transform") : result;
    if (int result = writeExtensionBlocks(object); result != 0)
        return result;
    const LightBasics basics = basicsOf(light);
    const KrSFVec3f location = vectorOf(light->location);
    const KrSFVec3f direction = vectorOf(light->direction);
    const KrSFVec3f attenuation = vectorOf(light->attenuation);
    const bool writesLocation = !krPF1to2dumpIsSFVec3f(&location, &kLightLocation);
    const bool writesDirection = !krPF1to2dumpIsSFVec3f(&direction, &kLightDirection);
    const bool writesCutOff = light->cutOffAngle != kSpotCutOffAngle;
    const bool writesAttenuation = !krPF1to2dumpIsSFVec3f(&attenuation, &kNoAttenuation);
    const double radius = radiusReachingTheWorld(object);
    const bool writesRadius = radius != 0;
    // A dropOffRate has no VRML 2.0 field; it only keeps the node open.
    const bool empty = basics.atDefaults() && !writesLocation && !writesDirection &&
                       !writesCutOff && !writesAttenuation && !writesRadius &&
                       light->dropOffRate == 0.0;
    writeNode(object, krVRMLType2Str(object->head.vrmlType), empty, [&] {
        const int width = widestWrittenName({{basics.writesOn(), "on"},
                                             {basics.writesIntensity(), "intensity"},
                                             {basics.writesColor(), "color"},
                                             {writesLocation, "location"},
                                             {writesDirection, "direction"},
                                             {writesCutOff, "cutOffAngle"},
                                             {writesAttenuation, "attenuation"},
                                             {writesRadius, "radius"}});
        basics.write(width);
        if (writesLocation)
            krPF1to2dumpSFVec3f(&location, krPF1to2dumpGetFieldName("location", width));
        if (writesDirection)
            krPF1to2dumpSFVec3f(&direction, krPF1to2dumpGetFieldName("direction", width));
        if (writesCutOff)
            krPF1to2dumpSFFloat(light->cutOffAngle,
                                krPF1to2dumpGetFieldName("cutOffAngle", width));
        if (writesAttenuation)
            krPF1to2dumpSFVec3f(&attenuation, krPF1to2dumpGetFieldName("attenuation", width));
        if (writesRadius)
            krPF1to2dumpSFFloat(radius, krPF1to2dumpGetFieldName("radius", width));
    });
    return krPF1to2dumpTransformNodeE(&transformState);
}

// --- Cameras --------------------------------------------------------------------------

namespace {

struct CameraView {
    KrSFVec3f position;
    KrSFRotation orientation;
    bool perspective;
    double heightAngle;
};

bool isCameraLeaf(const KrLeaf* leaf) {
    return leaf->leafType == krOrthographicCameraLeaf || leaf->leafType == krPerspectiveCameraLeaf;
}

// Both camera leaves begin alike; only the perspective one has a field of view.
CameraView viewOf(const KrLeaf* leaf) {
    const auto* camera = reinterpret_cast<const KrOrthographicCamera*>(leaf);
    CameraView view{vectorOf(camera->position),
                    {camera->orientation[0], camera->orientation[1], camera->orientation[2],
                     camera->orientation[3]},
                    leaf->leafType == krPerspectiveCameraLeaf,
                    kFieldOfView};
    if (view.perspective)
        view.heightAngle = reinterpret_cast<const KrPerspectiveCamera*>(leaf)->heightAngle;
    return view;
}

void writeViewpoint(const KrObj* object, const CameraView& view) {
    const bool writesPosition = !krPF1to2dumpIsSFVec3f(&view.position, &kViewpointPosition);
    const bool writesOrientation = !krPF1to2dumpIsSFRotation(&view.orientation, &kNoRotation);
    const bool writesFieldOfView = view.perspective && view.heightAngle != kFieldOfView;
    // The node is never written in its one-line form.
    writeNode(object, "Viewpoint", false, [&] {
        const int width = widestWrittenName({{writesPosition, "position"},
                                             {writesOrientation, "orientation"},
                                             {writesFieldOfView, "fieldOfView"}});
        if (writesPosition)
            krPF1to2dumpSFVec3f(&view.position, krPF1to2dumpGetFieldName("position", width));
        if (writesOrientation)
            krPF1to2dumpSFRotation(&view.orientation,
                                   krPF1to2dumpGetFieldName("orientation", width));
        if (writesFieldOfView)
            krPF1to2dumpSFFloat(view.heightAngle, krPF1to2dumpGetFieldName("fieldOfView", width));
    });
}

// One Viewpoint per camera leaf of the chain, inside the transforms that
// were in force before the camera; without a camera leaf only the extension
// blocks.
int writeCamera(KrObj* object) {
    const KrLeaf* first = object->firstLeaf;
    while (first != nullptr && !isCameraLeaf(first))
        first = first->next;
    int transformState = 0;
    if (first != nullptr) {
        const auto* camera = reinterpret_cast<const KrOrthographicCamera*>(first);
        const KrRotateTrans placement = cameraPlacement(camera->position, camera->orientation);
        if (int result = openTransformBefore(transformBefore(object, placement), &transformState);
            result != 0)
            return result == kTransformNotFinite ? leaveOutNonFinite(object, "transform") : result;
    }
    if (int result = writeExtensionBlocks(object); result != 0)
        return result;
    for (const KrLeaf* leaf = first; leaf != nullptr; leaf = leaf->next)
        if (isCameraLeaf(leaf))
            writeViewpoint(object, viewOf(leaf));
    return krPF1to2dumpTransformNodeE(&transformState);
}

} // namespace

void forgetWorldExtent() {
    worldExtent() = WorldExtent{};
}

int krPF1to2dumpOrthographicCamera(KrObj* object) {
    return writeCamera(object);
}

int krPF1to2dumpPerspectiveCamera(KrObj* object) {
    return writeCamera(object);
}
