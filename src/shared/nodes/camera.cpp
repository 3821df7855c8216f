/*
 * Creates camera and light leaves with their default values, keeps each world's camera table, and
 * reports where a camera sits and looks. The table holds a list of entries, each an id and a
 * camera object, with a lookup from camera to its list cell, plus a second list of the cameras
 * that carry a description. Registering a camera creates the table on demand together with a
 * default camera; binding moves an entry to the list head and makes it the world camera, unbinding
 * moves it to the end, and the bound camera is read off the head. The active camera is the
 * person's eye when one is registered, else the default camera. Viewport, clipping and mirror
 * calls are passed on to the renderer hooks.
 */
#include "nodes/camera.h"

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "base/rotate_trans.h"
#include "base/slist.h"
#include "host/hooks.h"
#include "host/startup.h"
#include "scene/extension.h"
#include "scene/object.h"
#include "scene/transform.h"
#include "scene/world.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

// The default camera is moved by this much along local z from the origin.
constexpr double kDefaultCameraDistance = 10.0;
constexpr double kQuarterTurn = 0.785398;

// A zero-filled leaf of the type, or null after the error when no memory is
// left (the error ends the process while the error flag is on).
template <typename Leaf> Leaf* newZeroLeaf(int leafType, const char* noMemory) {
    auto* leaf = static_cast<Leaf*>(krMalloc(sizeof(Leaf)));
    if (leaf == nullptr) {
        krError("%s", noMemory);
        return nullptr;
    }
    // Every field the caller does not set afterwards is zero.
    std::memset(static_cast<void*>(leaf), 0, sizeof(Leaf));
    leaf->head.leafType = leafType;
    return leaf;
}

// Shared by all three light kinds: switched on, full intensity, white.
void setLightDefaults(int32_t& on, double& intensity, KrSFColor& color) {
    on = 1;
    intensity = 1.0;
    color = {1.0, 1.0, 1.0};
}

// Null for a null object or one not in a world, so callers can treat "no table" as one case.
KrCameraTable* tableOf(const KrObj* obj) {
    if (obj == nullptr || obj->head.world == nullptr)
        return nullptr;
    return obj->head.world->krCamera;
}

tagSNode* findEntryCell(KrCameraTable* table, const KrObj* camera) {
    return table != nullptr ? table->entryOfCamera.find(camera) : nullptr;
}

KrCameraEntry* entryOf(tagSNode* cell) {
    return cell != nullptr ? static_cast<KrCameraEntry*>(cell->data) : nullptr;
}

// Has the void* signature that slDeleteList expects for releasing each cell's data.
void releaseEntry(void* entry) {
    krGFdeleteKrCameraEntry(static_cast<KrCameraEntry*>(entry));
}

// Only a PerspectiveCamera or Viewpoint whose first leaf is a perspective leaf with a non-empty
// description counts; krRegisterCamera uses this to fill the viewpoint list.
bool hasDescription(const KrObj* obj) {
    if (obj->head.vrmlType != krGEPerspectiveCamera && obj->head.vrmlType != krGEViewpoint)
        return false;
    const KrLeaf* leaf = obj->firstLeaf;
    if (leaf == nullptr || leaf->leafType != krPerspectiveCameraLeaf)
        return false;
    const char* description = reinterpret_cast<const KrPerspectiveCamera*>(leaf)->description;
    return description != nullptr && description[0] != '\0';
}

// Builds an object in the world with a perspective leaf, tags its comment slot, and sets an
// identity transform shifted to z = 10; on any failure the leaf is freed, the object deleted and
// null returned.
KrObj* makeDefaultCamera(KrWorld* world) {
    KrObj* camera = nullptr;
    if (krNewKrObj(world, &camera, 0) != 0 || camera == nullptr)
        return nullptr;
    camera->head.comment[1] = krStrdup("DEFALUT_CAMERA");
    KrLeaf* leaf = krNewPerspectiveCameraLeaf();
    if (camera->head.comment[1] == nullptr || leaf == nullptr) {
        krFree(leaf);
        krDeleteKrObj(camera);
        return nullptr;
    }
    camera->head.vrmlType = krGEPerspectiveCamera;
    KrRotateTrans rt;
    krRTIdentity(rt);
    rt.t.z = kDefaultCameraDistance;
    krGFsetLocalRT(camera, rt);
    krAddLeaf(camera, 0, leaf);
    return camera;
}

// Moves the camera's cell to the head or the end of the list.
void moveEntry(KrCameraTable* table, const KrObj* camera, bool toHead) {
    if (toHead)
        table->entryOfCamera.moveFirst(&table->list, camera);
    else
        table->entryOfCamera.moveLast(&table->list, camera);
}

// Binding state lives in the perspective leaf only; an orthographic leaf has
// no room for it, and a bound Switch has no leaf at all.
void markBinding(KrObj* camera, int bound) {
    if (camera->firstLeaf == nullptr || camera->firstLeaf->leafType != krPerspectiveCameraLeaf)
        return;
    auto* leaf = reinterpret_cast<KrPerspectiveCamera*>(camera->firstLeaf);
    KrTime now{};
    krGetTimeOfDay(&now);
    // Seconds and milliseconds are joined into one value, e.g. 12 s and 250 ms give 12.25.
    leaf->bindTime = now.seconds + now.milliseconds / 1000.0;
    leaf->isBound = bound;
}

// Only entries marked world or unbound may change, so the default camera and the person's eye are
// refused; binding puts the entry at the head, where krGFgetBoundCamera looks, and unbinding sends
// it to the end.
int changeBinding(const char* operation, KrObj* camera, bool bind) {
    KR_RECORD_REQUIRE(camera != nullptr && camera->head.world != nullptr);
    KrCameraTable* table = tableOf(camera);
    tagSNode* cell = findEntryCell(table, camera);
    KrCameraEntry* entry = entryOf(cell);
    if (entry == nullptr) {
        krWarning("%s : the camera is not registered in the camera table.", operation);
        return -1;
    }
    if (entry->id != krWorldCamera && entry->id != krUnboundCamera) {
        krWarning("%s : ID is invalid for making the camera active.", operation);
        return -1;
    }
    moveEntry(table, camera, bind);
    entry->id = bind ? krWorldCamera : krUnboundCamera;
    markBinding(camera, bind ? 1 : 0);
    return 0;
}

// Zero-based walk of the child list; e.g. index 2 of three children gives the third, and an index
// past the end gives null.
KrObj* childAt(KrObj* parent, int index) {
    int position = 0;
    for (KrChildList* cell = parent->firstChild; cell != nullptr; cell = cell->next, ++position)
        if (position == index)
            return cell->obj;
    return nullptr;
}

KrObj* firstVrml10Child(KrObj* parent) {
    for (KrChildList* cell = parent->firstChild; cell != nullptr; cell = cell->next)
        if (cell->obj != nullptr && cell->obj->head.vrmlVersion == krGEversionVRML10)
            return cell->obj;
    return nullptr;
}

// The child a bound Switch shows: 0 is its first child, -3 its first child
// read from a VRML 1.0 file; none for -1, another negative choice or a
// Switch without a choice.
KrObj* switchChoice(KrObj* switchObj) {
    if (switchObj->firstChild == nullptr)
        return nullptr;
    // The choice is stored as an object extension; a Switch without it shows nothing.
    const auto* choice =
        static_cast<const int32_t*>(krGetObjExtension(switchObj, krSwitchWhichChild));
    if (choice == nullptr)
        return nullptr;
    if (*choice == -3)
        return firstVrml10Child(switchObj);
    if (*choice < 0)
        return nullptr;
    return childAt(switchObj, *choice);
}

void copyVector(const KrVec3& from, double out[3]) {
    out[0] = from.x;
    out[1] = from.y;
    out[2] = from.z;
}

// A zero-length vector is left unchanged rather than divided by zero.
void normalise(double v[3]) {
    double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length == 0.0)
        return;
    for (int i = 0; i < 3; ++i)
        v[i] /= length;
}

// The cross product a × b; e.g. (0,1,0) × (0,0,1) gives (1,0,0).
void cross(const double a[3], const double b[3], double out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// -1 when the world has no active camera, otherwise whatever the query returns.
template <typename Query> int forActiveCamera(KrWorld* world, Query query) {
    KrObj* camera = krGetActiveCamera(world);
    if (camera == nullptr)
        return -1;
    return query(camera);
}

KrObj* currentPerson() {
    KrWorld* world = krGetCurrentWorld();
    return world != nullptr ? world->person : nullptr;
}

} // namespace

// The byte size of each light or camera leaf type; 0 for any other type.
std::size_t lightOrCameraLeafSize(int leafType) {
    switch (leafType) {
    case krPointLightLeaf:
        return sizeof(KrPointLight);
    case krSpotLightLeaf:
        return sizeof(KrSpotLight);
    case krDirectionalLightLeaf:
        return sizeof(KrDirectionalLight);
    case krOrthographicCameraLeaf:
        return sizeof(KrOrthographicCamera);
    case krPerspectiveCameraLeaf:
        return sizeof(KrPerspectiveCamera);
    default:
        return 0;
    }
}

// --- Leaves
// ----------------------------------------------------------------------------------

KrLeaf* krNewOrthographicCameraLeaf() {
    auto* leaf = newZeroLeaf<KrOrthographicCamera>(krOrthographicCameraLeaf,
                                                   "KrNewOrthographicCamera: KrMalloc failed\n");
    if (leaf == nullptr)
        return nullptr;
    // Orthographic defaults: focal distance 5, height 2, every other field zero.
    leaf->focalDistance = 5.0;
    leaf->height = 2.0;
    return &leaf->head;
}

KrLeaf* krNewPerspectiveCameraLeaf() {
    auto* leaf = newZeroLeaf<KrPerspectiveCamera>(krPerspectiveCameraLeaf,
                                                  "krNewPerspectiveCamera: krMalloc failed\n");
    if (leaf == nullptr)
        return nullptr;
    leaf->focalDistance = 5.0;
    leaf->heightAngle = kQuarterTurn;
    // The position and orientation get a 1 in their third slot, the rest staying zero from the
    // fill.
    leaf->position[2] = 1.0;
    leaf->orientation[2] = 1.0;
    leaf->jump = 1;
    return &leaf->head;
}

KrLeaf* krNewPointLightLeaf() {
    auto* leaf = newZeroLeaf<KrPointLight>(krPointLightLeaf, "krNewPointLight: krMalloc failed\n");
    if (leaf == nullptr)
        return nullptr;
    setLightDefaults(leaf->on, leaf->intensity, leaf->color);
    return &leaf->head;
}

KrLeaf* krNewSpotLightLeaf() {
    auto* leaf = newZeroLeaf<KrSpotLight>(krSpotLightLeaf, "krNewSpotLight: krMalloc failed\n");
    if (leaf == nullptr)
        return nullptr;
    setLightDefaults(leaf->on, leaf->intensity, leaf->color);
    leaf->cutOffAngle = kQuarterTurn;
    // Spot and directional lights shine along -z by default.
    leaf->direction[2] = -1.0;
    return &leaf->head;
}

KrLeaf* krNewDirectionalLightLeaf() {
    auto* leaf = newZeroLeaf<KrDirectionalLight>(krDirectionalLightLeaf,
                                                 "krNewDirectionalLight: krMalloc failed\n");
    if (leaf == nullptr)
        return nullptr;
    setLightDefaults(leaf->on, leaf->intensity, leaf->color);
    leaf->direction[2] = -1.0;
    return &leaf->head;
}

// --- Camera table
// ----------------------------------------------------------------------------

KrCameraEntry* krGFnewKrCameraEntry(int id, KrObj* camera) {
    // The entry only points at the camera; deleting the entry never deletes the camera.
    auto* entry = static_cast<KrCameraEntry*>(krMalloc(sizeof(KrCameraEntry)));
    if (entry == nullptr) {
        krError("%s : %s", "krGFnewKrCameraEntry()", "cannot allocate memory");
        return nullptr;
    }
    entry->id = id;
    entry->camera = camera;
    return entry;
}

int krGFdeleteKrCameraEntry(KrCameraEntry* entry) {
    if (entry == nullptr) {
        krWarning("%s : %s", "krGFdeleteKrCameraEntry()", "KrCameraEntry is null.");
        return -1;
    }
    krFree(entry);
    return 0;
}

int krSetCameraTableToWorld(KrWorld* world) {
    const char* operation = "krSetCameraTableToWorld()";
    if (world == nullptr) {
        krError("%s : %s", operation, "pointer to world is NULL");
        return -1;
    }
    // An existing table is deleted with a warning and replaced, not reused.
    if (world->krCamera != nullptr) {
        krWarning("%s : %s", operation, "camera table is already exists");
        krGFdeleteKrCameraTable(world->krCamera);
        world->krCamera = nullptr;
    }
    void* memory = krMalloc(sizeof(KrCameraTable));
    if (memory == nullptr) {
        krWarning("%s : %s", operation, "cannot allocate memory");
        return -5;
    }
    // Placement new runs the constructor on krMalloc memory so the table's lookup members are set
    // up; the matching delete runs the destructor before krFree.
    auto* table = new (memory) KrCameraTable;
    // The world holds the table before the default camera is created in that world.
    world->krCamera = table;
    table->pDefaultCamera = makeDefaultCamera(world);
    if (table->pDefaultCamera == nullptr) {
        table->~KrCameraTable();
        krFree(table);
        world->krCamera = nullptr;
        return -1;
    }
    // The world already holds the table, so registering the default camera appends to it and does
    // not build another table.
    return krRegisterCamera(table->pDefaultCamera, krDefaultCamera);
}

int krGFdeleteKrCameraTable(KrCameraTable* table) {
    if (table == nullptr)
        return 0;
    // Entries in the main list are freed; the viewpoint list frees only its cells, since the
    // cameras in it are not owned by the table.
    slDeleteList(&table->list, releaseEntry);
    slDeleteList(&table->viewpoints, nullptr);
    table->entryOfCamera.clear();
    table->viewpointCells.clear();
    KrObj* camera = table->pDefaultCamera;
    table->pDefaultCamera = nullptr;
    // The world lets go of the table first, so that deleting the camera does
    // not look for it in the table being freed.
    if (camera != nullptr) {
        if (camera->head.world != nullptr && camera->head.world->krCamera == table)
            camera->head.world->krCamera = nullptr;
        krDeleteKrObj(camera);
    }
    table->~KrCameraTable();
    krFree(table);
    return 0;
}

// Returns -1 for a camera without a world or one already registered, -5 when memory runs out, and
// a failed table build's own result; the viewpoint append can also give -5.
int krRegisterCamera(KrObj* camera, int id) {
    if (camera == nullptr || camera->head.world == nullptr) {
        krError("%s : %s", "krReginsterToCameraTable()", "NULL obj or pointer to world is NULL");
        return -1;
    }
    KrWorld* world = camera->head.world;
    if (world->krCamera == nullptr) {
        int made = krSetCameraTableToWorld(world);
        if (made != 0)
            return made;
    }
    KrCameraTable* table = world->krCamera;
    if (findEntryCell(table, camera) != nullptr)
        return -1;
    KrCameraEntry* entry = krGFnewKrCameraEntry(id, camera);
    if (entry == nullptr)
        return -5;
    // When the append fails the entry is freed here, since no list holds it.
    if (table->entryOfCamera.append(&table->list, entry) == 0) {
        krGFdeleteKrCameraEntry(entry);
        return -5;
    }
    if (hasDescription(camera) && table->viewpointCells.append(&table->viewpoints, camera) == 0)
        return -5;
    return 0;
}

// Silent when there is no table or the camera is not registered; the viewpoint list is cleaned
// either way.
void krUnregisterCamera(KrObj* obj) {
    KrCameraTable* table = tableOf(obj);
    if (table == nullptr)
        return;
    if (tagSNode* cell = findEntryCell(table, obj)) {
        KrCameraEntry* entry = entryOf(cell);
        table->entryOfCamera.remove(&table->list, obj);
        krGFdeleteKrCameraEntry(entry);
    }
    table->viewpointCells.remove(&table->viewpoints, obj);
}

int krGFbindCamera(KrObj* camera) {
    return changeBinding(__func__, camera, true);
}

int krGFunbindCamera(KrObj* camera) {
    return changeBinding(__func__, camera, false);
}

// Looks only at the head of the list and accepts a world or default entry there; a camera object
// is returned as is, and a Switch gives the child it currently shows.
KrObj* krGFgetBoundCamera(KrWorld* world) {
    if (world == nullptr || world->krCamera == nullptr || world->krCamera->list == nullptr)
        return nullptr;
    KrCameraEntry* entry = entryOf(world->krCamera->list);
    if (entry == nullptr || (entry->id != krWorldCamera && entry->id != krDefaultCamera))
        return nullptr;
    KrObj* obj = entry->camera;
    if (krIsCameraObj(obj))
        return obj;
    if (obj != nullptr && obj->head.vrmlType == krGESwitch)
        return switchChoice(obj);
    return nullptr;
}

KrObj* krGFgetPersonEye(KrWorld* world) {
    if (world == nullptr || world->krCamera == nullptr)
        return nullptr;
    // Returns the first entry marked as the person's eye, scanning in list order.
    for (tagSNode* cell = world->krCamera->list; cell != nullptr; cell = cell->next)
        if (KrCameraEntry* entry = entryOf(cell);
            entry != nullptr && entry->id == krPersonEyeCamera)
            return entry->camera;
    return nullptr;
}

// The bound world camera is not consulted here: the person's eye wins, then the default camera.
KrObj* krGetActiveCamera(KrWorld* world) {
    if (KrObj* eye = krGFgetPersonEye(world))
        return eye;
    if (world == nullptr || world->krCamera == nullptr)
        return nullptr;
    return world->krCamera->pDefaultCamera;
}

int krGFbindFirstCamera(KrWorld* world, KrObj* personEye) {
    KR_RECORD_REQUIRE(world != nullptr && personEye != nullptr);
    KrCameraTable* table = world->krCamera;
    // The eye is marked before the loop, so its entry is no longer unbound and cannot be the one
    // bound below; an unregistered eye only warns.
    if (KrCameraEntry* eye = entryOf(findEntryCell(table, personEye)))
        eye->id = krPersonEyeCamera;
    else
        krWarning("%s : person's eye is not registered.", __func__);
    if (table == nullptr)
        return -1;
    // Binds the first unbound entry in list order and copies its world transform into the world's
    // view transform; -1 when none is found or binding fails.
    for (tagSNode* cell = table->list; cell != nullptr; cell = cell->next) {
        KrCameraEntry* entry = entryOf(cell);
        if (entry == nullptr || entry->id != krUnboundCamera)
            continue;
        KrObj* camera = entry->camera;
        if (krGFbindCamera(camera) != 0)
            return -1;
        world->viewTransform = krGFgetWorldRT(camera);
        return 0;
    }
    return -1;
}

// --- Position and direction
// --------------------------------------------------------------------

int krGetCameraPosition(KrObj* camera, double position[3]) {
    if (!krIsCameraObj(camera)) {
        krWarning("krGetCameraPosition: has no camera.");
        return -1;
    }
    // The position is the translation of the camera's world transform.
    copyVector(krGFgetWorldRT(camera).t, position);
    return 0;
}

int krGetCameraLookAt(KrObj* camera, double direction[3]) {
    if (!krIsCameraObj(camera)) {
        krWarning("krGetCameraLookAt: has no camera");
        return -1;
    }
    // The camera looks along its own -z, so the view direction is the negated third row; an
    // identity rotation gives (0,0,-1).
    const KrRotateTrans rt = krGFgetWorldRT(camera);
    for (int i = 0; i < 3; ++i)
        direction[i] = -rt.m[2][i];
    return 0;
}

int krGetCameraLookUp(KrObj* camera, double up[3]) {
    if (!krIsCameraObj(camera)) {
        krWarning("krGetCameraLookUp: has no camera");
        return -1;
    }
    // The second row is the camera's up axis; an identity rotation gives (0,1,0).
    const KrRotateTrans rt = krGFgetWorldRT(camera);
    for (int i = 0; i < 3; ++i)
        up[i] = rt.m[1][i];
    return 0;
}

int krGetActiveCameraPosition(KrWorld* world, double position[3]) {
    return forActiveCamera(world,
                           [&](KrObj* camera) { return krGetCameraPosition(camera, position); });
}
int krGetActiveCameraLookAt(KrWorld* world, double direction[3]) {
    return forActiveCamera(world,
                           [&](KrObj* camera) { return krGetCameraLookAt(camera, direction); });
}
int krGetActiveCameraLookUp(KrWorld* world, double up[3]) {
    return forActiveCamera(world, [&](KrObj* camera) { return krGetCameraLookUp(camera, up); });
}

int krSetCameraLookAt(KrObj* camera, const double direction[3]) {
    KR_RECORD_REQUIRE(camera != nullptr && direction != nullptr);
    // Builds an orthonormal basis with z opposite the view, x = helper × z and y = z × x;
    // direction (0,0,-1) gives z (0,0,1), x (1,0,0), y (0,1,0), the identity.
    double z[3] = {-direction[0], -direction[1], -direction[2]};
    normalise(z);
    // Looking along the y axis the usual helper axis is parallel to the view;
    // the z axis then stands in, so the rotation stays a rotation.
    const double yAxis[3] = {0, 1, 0};
    const double zAxis[3] = {0, 0, 1};
    // E.g. direction (0,-1,0) gives z (0,1,0); with the z axis as helper, x is (-1,0,0) and y is
    // (0,0,1).
    const bool alongY = std::fabs(z[0]) < 1e-12 && std::fabs(z[2]) < 1e-12;
    double x[3];
    cross(alongY ? zAxis : yAxis, z, x);
    normalise(x);
    double y[3];
    cross(z, x, y);
    normalise(y);
    // The translation from the current world transform is kept; only the rotation rows are
    // replaced.
    KrRotateTrans rt = krGFgetWorldRT(camera);
    for (int i = 0; i < 3; ++i) {
        rt.m[0][i] = x[i];
        rt.m[1][i] = y[i];
        rt.m[2][i] = z[i];
    }
    return krObjectRotateTrans(camera, rt, 1, 0);
}

// --- Viewer forwarders
// ---------------------------------------------------------------------------

int krSetCameraViewport(KrObj* camera, const double viewport[4]) {
    // These viewport, window and clipping calls hand the request to the matching renderer hook and
    // return its result.
    return krRenderSetCameraViewport(camera, viewport);
}
int krGetCameraViewport(KrObj* camera, double viewport[4]) {
    return krRenderGetCameraViewport(camera, viewport);
}
int krGetActiveCameraViewport(KrWorld* world, double viewport[4]) {
    return krRenderGetActiveCameraViewport(world, viewport);
}
int krGetCameraViewWindow(KrObj* camera, double window[4]) {
    return krRenderGetCameraViewWindow(camera, window);
}
int krGetActiveCameraViewWindow(KrWorld* world, double window[4]) {
    return krRenderGetActiveCameraViewWindow(world, window);
}
int krGetCameraNearClipping(KrObj* camera, double* distance) {
    return krRenderGetCameraNearClipping(camera, distance);
}
int krGetActiveCameraNearClipping(KrWorld* world, double* distance) {
    return krRenderGetActiveCameraNearClipping(world, distance);
}
int krGetCameraFarClipping(KrObj* camera, double* distance) {
    return krRenderGetCameraFarClipping(camera, distance);
}
int krGetActiveCameraFarClipping(KrWorld* world, double* distance) {
    return krRenderGetActiveCameraFarClipping(world, distance);
}

// -1 when there is no current world or person; the mirror distance is always set, and the person's
// shapes get state 1 only when show is 1.
int krGFsetMirrorCamera(int show, double distance) {
    KrObj* person = currentPerson();
    if (person == nullptr)
        return -1;
    krVFsetMirrorCameraDistance(distance);
    if (show == 1)
        krRenderSetShapeStateRecursively(person, 1);
    return 0;
}

// The distance set by krGFsetMirrorCamera is kept; show 1 puts the person's shapes back to state
// 0.
int krGFunsetMirrorCamera(int show) {
    KrObj* person = currentPerson();
    if (person == nullptr)
        return -1;
    if (show == 1)
        krRenderSetShapeStateRecursively(person, 0);
    return 0;
}
