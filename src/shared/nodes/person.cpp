/*
 * Manages the person, a subtree whose eye follows the bound camera and which carries a head light
 * and a fallback light. krInitPerson switches those lights from the navigation info, moves the
 * person under the bound camera, may place a start view that frames the world's bounding cube,
 * starts navigation once and then restores the body to a world placement. Lights are found by name
 * or, failing that, by their pre-order index among light objects, so which light is the head light
 * depends on subtree order. Moves keep the eye's world placement and copy view settings from the
 * bound camera.
 */
#include "nodes/person.h"

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "base/rotate_trans.h"
#include "host/hooks.h"
#include "nodes/camera.h"
#include "scene/attributes.h"
#include "scene/leaf.h"
#include "scene/names.h"
#include "scene/object.h"
#include "scene/transform.h"
#include "scene/world.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The n-th light object (from 0) of the subtree in pre-order: an object before
// its children, children in child-list order. The walk keeps its own stack.
KrObj* findLight(KrObj* root, int n) {
    // An empty subtree holds no light, so every n gets null.
    if (root == nullptr)
        return nullptr;
    int counter = 0;
    std::vector<KrObj*> pending{root};
    while (!pending.empty()) {
        KrObj* obj = pending.back();
        pending.pop_back();
        // Only light objects count: with n = 1 the walk skips the first light met and returns the
        // second.
        if (isKrCameraOrSwitch(obj) != 0) {
            if (counter == n)
                return obj;
            ++counter;
        }
        std::vector<KrObj*> children;
        for (KrChildList* cell = obj->firstChild; cell != nullptr; cell = cell->next)
            if (cell->obj != nullptr)
                children.push_back(cell->obj);
        // Children go on in reverse so the first child is popped next, which keeps the count in
        // pre-order.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return nullptr;
}

KrObj* headLight(KrObj* person) {
    // A light named _headLight anywhere below the person wins; otherwise the second light in
    // pre-order is taken, the first being left to defaultLight.
    if (KrObj* named = krGetRelativeObjByNameRecursive(person, "_headLight"))
        return named;
    return findLight(person, 1);
}

KrObj* defaultLight(KrObj* person) {
    if (KrObj* named = krGetRelativeObjByNameRecursive(person, "_defaultLight"))
        return named;
    return findLight(person, 0);
}

// The light with index 0 of the first top object that holds any light.
KrObj* firstWorldLight(KrWorld* world) {
    // Top objects are searched one by one in list order, so a light in an earlier top object wins
    // over any later one.
    for (krTopObjList* cell = world->topObjects; cell != nullptr; cell = cell->next)
        if (KrObj* light = findLight(cell->obj, 0))
            return light;
    return nullptr;
}

// The bound camera's view settings go to the eye when both are cameras of the
// same kind: the height of an orthographic view, the angle of a perspective
// one, and the two settings every camera has.
void copyCameraSettings(KrObj* bound, KrObj* eye) {
    if (bound == nullptr || eye == nullptr || bound->head.vrmlType != eye->head.vrmlType)
        return;
    std::vector<unsigned> ids;
    if (bound->head.vrmlType == krGEOrthographicCamera)
        ids.push_back(3);
    else if (bound->head.vrmlType == krGEPerspectiveCamera)
        ids.push_back(4);
    ids.push_back(7);
    ids.push_back(8);
    for (unsigned id : ids) {
        void* value = nullptr;
        // A setting that cannot be read, or reads as null, is skipped while the others are still
        // copied.
        if (krGetCameraAttribute(bound, id, &value) == 0 && value != nullptr)
            krSetCameraAttribute(eye, id, value);
    }
}

KrObj* defaultCamera(KrWorld* world) {
    // Null when the world has no camera structure, which callers treat as having no default
    // camera.
    return world->krCamera != nullptr ? world->krCamera->pDefaultCamera : nullptr;
}

// Places the start view so that the world's bounding cube fits the default
// camera's view window.
void setInitialPositionToSeeAllObjects(KrWorld* world) {
    const char* operation = "setInitialPositionToSeeAllObjects";
    KrObj* camera = defaultCamera(world);
    if (camera == nullptr)
        return;
    double window[4] = {0.0, 0.0, 0.0, 0.0};
    // A window without width or height would divide by zero below.
    if (krGetCameraViewWindow(camera, window) != 0 || window[2] == 0.0 || window[3] == 0.0) {
        krWarning("%s : cannot get a view window", operation);
        return;
    }
    const double width = window[2] * 2.0;
    const double height = window[3] * 2.0;
    const double* min = world->boundingMin;
    const double* max = world->boundingMax;
    // Taking the larger absolute bound keeps the view centred on x = 0, so an off-centre world
    // still fits on both sides.
    const double xExtent = std::max(std::fabs(min[0]), std::fabs(max[0]));
    const KrMFString& types = world->navigationInfo.type;
    bool walking = types.count == 0 || krStreq(types.array[0], "WALK");
    // In walk mode, and also when no type is given, the eye keeps the camera's world height and
    // the y extents are measured from it; otherwise they are measured from 0.
    const double eyeY = walking ? krGFgetWorldRT(camera).t.y : 0.0;
    const double yExtent = std::max(std::fabs(max[1] - eyeY), std::fabs(min[1] - eyeY));
    // The larger extent decides: with xExtent 5, yExtent 2 and width 2 the eye sits at max z + 5 *
    // 4 / 2, that is 10 beyond the cube's largest z.
    const double z = xExtent >= yExtent ? max[2] + xExtent * 4.0 / width
                                        : max[2] + yExtent * 4.0 / height;
    KrRotateTrans& view = world->viewTransform;
    // The whole view transform is replaced, so any earlier rotation is dropped for the identity.
    view = KrRotateTrans{{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}, {0.0, eyeY, z}};
}

} // namespace

// Returns 1 only for directional, point and spot lights and 0 for null or any other object;
// findLight uses it as its light test.
int isKrCameraOrSwitch(const KrObj* obj) {
    if (obj == nullptr)
        return 0;
    int type = obj->head.vrmlType;
    return type == krGEDirectionalLight || type == krGEPointLight || type == krGESpotLight ? 1 : 0;
}

int krInitPerson(KrObj* person) {
    if (person == nullptr || person->head.world == nullptr)
        return -1;
    KrWorld* world = person->head.world;
    // Any headlight value other than exactly 1 counts as off.
    const bool headlightOn = world->navigationInfo.headlight == 1;
    KrObj* head = headLight(person);
    if (head != nullptr)
        krRenderSetObjectState(head, headlightOn ? 1 : 0);
    // The default light shines in a VRML 1.0 world only when the world brings
    // no light of its own.
    KrObj* first = world->topObjects != nullptr ? world->topObjects->obj : nullptr;
    // The version comes from the first top object alone; with no top object it is 0 and the
    // fallback light is left untouched.
    int version = first != nullptr ? first->head.vrmlVersion : 0;
    if (version == krGEversionVRML10 || version == krGEversionVRML11) {
        if (KrObj* fallback = defaultLight(person)) {
            KrObj* worldLight = firstWorldLight(world);
            // Finding only the fallback or head light itself means the world brings no light of
            // its own.
            bool noOwnLight = worldLight == nullptr || worldLight == fallback || worldLight == head;
            krRenderSetObjectState(fallback, !headlightOn && noOwnLight ? 1 : 0);
        }
    }
    krGFattachPersonToBoundCamera(world);
    KrObj* camera = defaultCamera(world);
    // The start view is framed only while the default camera is the bound one; any other bound
    // camera keeps its own placement.
    if (camera != nullptr && krGFgetBoundCamera(world) == camera)
        setInitialPositionToSeeAllObjects(world);
    // Navigation is set up only once; a later call keeps the existing state.
    if (world->navigationState == nullptr)
        krNaviInit(0, world);
    if (camera == nullptr)
        return krRestoreCameraWRT(person, &world->viewTransform);
    KrRotateTrans cameraPlace = krGFgetWorldRT(camera);
    // A default camera at exactly (0, 0, 10) in world space yields to the view transform computed
    // above; any other placement is restored as it is.
    if (cameraPlace.t.x == 0.0 && cameraPlace.t.y == 0.0 && cameraPlace.t.z == 10.0)
        return krRestoreCameraWRT(person, &world->viewTransform);
    return krRestoreCameraWRT(person, &cameraPlace);
}

int krTurnPersonLight(KrObj* person, int state) {
    // Returns -1 when there is no person or no head light, otherwise the result of setting the
    // light state.
    if (person == nullptr)
        return -1;
    KrObj* head = headLight(person);
    if (head == nullptr)
        return -1;
    return krRenderSetLightState(head, state);
}

int krIsPersonLightON(KrObj* person) {
    if (person == nullptr)
        return 0;
    KrObj* head = headLight(person);
    if (head == nullptr || head->firstLeaf == nullptr)
        return 0;
    // Only the first leaf is read; its on flag is taken by leaf kind, and any other kind reports
    // off.
    KrLeaf* leaf = head->firstLeaf;
    switch (leaf->leafType) {
    case krPointLightLeaf:
        return reinterpret_cast<KrPointLight*>(leaf)->on;
    case krSpotLightLeaf:
        return reinterpret_cast<KrSpotLight*>(leaf)->on;
    case krDirectionalLightLeaf:
        return reinterpret_cast<KrDirectionalLight*>(leaf)->on;
    default:
        return 0;
    }
}

KrObj* krGFgetBodyForNavi(KrWorld* world) {
    if (world == nullptr || world->krCamera == nullptr ||
        world->krCamera->pDefaultCamera == nullptr) {
        // A person is enough without a default camera; lacking both, the assertion reports the
        // failure.
        if (world != nullptr && world->person != nullptr)
            return world->person;
        krAssertionFailed(
            "NULL != pWorld && NULL != pWorld->krCamera && NULL != pWorld->krCamera->pDefaultCamera",
            "person", __LINE__);
    }
    // The person is preferred; the default camera moves only in a world without a person.
    return world->person != nullptr ? world->person : world->krCamera->pDefaultCamera;
}

int krGFattachPersonToBoundCamera(KrWorld* world) {
    if (world == nullptr)
        krAssertionFailed("NULL != pWorld", "person", __LINE__);
    KrObj* person = world->person;
    KrObj* eye = krGFgetPersonEye(world);
    KrObj* bound = krGFgetBoundCamera(world);
    // Without a person (the converter) or a camera to follow there is nothing
    // to move.
    if (person == nullptr || eye == nullptr || bound == nullptr)
        return -1;
    // The eye's world placement must be read before the cut, since moving the person changes it.
    KrRotateTrans eyePlace = krGFgetWorldRT(eye);
    if (krCutKrObj(person) != 0)
        return -1;
    // The person becomes a sibling of the bound camera, or a top object named PERSON when the
    // bound camera has no parent.
    int placed = bound->parent != nullptr ? krAddChild(bound->parent, person)
                                          : krMakeItTopObj(person, "PERSON");
    if (placed != 0)
        return -1;
    // The body goes back to where the eye was, so the view does not jump.
    krRestoreCameraWRT(krGFgetBodyForNavi(world), &eyePlace);
    krConstructPartInViewer(person);
    copyCameraSettings(bound, eye);
    return 0;
}

int krGFadjustPersonToBoundCamera(KrWorld* world) {
    if (world == nullptr)
        krAssertionFailed("NULL != pWorld", "person", __LINE__);
    KrObj* bound = krGFgetBoundCamera(world);
    if (bound == nullptr || world->person == nullptr)
        return -1;
    // The person takes the bound camera's world placement directly; the copy that follows does not
    // affect the return value.
    KrRotateTrans boundPlace = krGFgetWorldRT(bound);
    int result = krRestoreCameraWRT(world->person, &boundPlace);
    copyCameraSettings(bound, krGFgetPersonEye(world));
    return result;
}

int krGFresetPersonEyeTilt(KrWorld* world) {
    if (world == nullptr)
        krAssertionFailed("NULL != pWorld", "person", __LINE__);
    KrObj* eye = krGFgetPersonEye(world);
    if (eye == nullptr) {
        krWarning("%s : fail to get the person eye.", "krGFresetPersonEyeTilt");
        return -1;
    }
    KrRotateTrans eyePlace = krGFgetWorldRT(eye);
    // The eye's z axis is flattened onto the horizontal plane: (0, 0.6, 0.8) becomes (0, 0, 0.8)
    // and then (0, 0, 1) after normalising.
    KrVec3 z{eyePlace.m[2][0], 0.0, eyePlace.m[2][2]};
    double length = std::sqrt(z.x * z.x + z.z * z.z);
    // A nearly vertical eye gives a length at or below 1e-7 and is left unnormalised rather than
    // divided by almost zero.
    if (length > 0.0000001) {
        z.x /= length;
        z.z /= length;
    }
    const KrVec3 y{0.0, 1.0, 0.0};
    KrVec3 x{};
    krCrossProduct(y, z, x);
    // The level rotation keeps y straight up and the eye's position, with x taken from the cross
    // product of y and z.
    KrRotateTrans level{{{x.x, x.y, x.z}, {y.x, y.y, y.z}, {z.x, z.y, z.z}}, eyePlace.t};
    // The level placement goes to the person, not the eye, and 0 is returned even when there is no
    // person to move.
    if (world->person != nullptr)
        krRestoreCameraWRT(world->person, &level);
    return 0;
}
