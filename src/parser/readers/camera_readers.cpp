/*
 * Reads the VRML 1.0 OrthographicCamera and PerspectiveCamera nodes and the VRML 2.0 Viewpoint
 * into records, then turns each record into a camera leaf. For each node kind, a dispatch row
 * lists its functions in the order the parser uses them. new makes a record with defaults, and set
 * stores each parsed field through a FieldStore table. trv makes the scene object, newLeaf copies
 * the record into a fresh leaf, setRT places the object by position and orientation, and trvRest
 * registers the camera. Perspective cameras and Viewpoints also start navigation of their world; a
 * Viewpoint owns its description string and three event slots besides.
 */
#include "readers/camera_readers.h"

#include <cstddef>

#include "base/field_types.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "base/rotate_trans.h"
#include "dispatch.h"
#include "host/hooks.h"
#include "node_list.h"
#include "nodes/camera.h"
#include "parser_messages.h"
#include "readers/field_store.h"
#include "readers/leaf_objects.h"
#include "readers/reader_records.h"
#include "readers/reader_rows.h"
#include "scene/leaf.h"
#include "scene/object.h"
#include "traversal.h"

namespace {

// Result returned when an allocation fails, both by the leaf makers and by the Viewpoint's event
// setup.
constexpr int kNoMemory = -5;

// A VRML 1.0 camera without position stands one unit in front of the
// origin, a Viewpoint ten units.
constexpr KrSFVec3f kCameraPosition = {0, 0, 1};
constexpr KrSFVec3f kViewpointPosition = {0, 0, 10};
// Axis +Z with angle 0, so a camera without orientation keeps its axes unturned.
constexpr KrSFRotation kNoRotation = {0, 0, 1, 0};
// Default heightAngle of a PerspectiveCamera and default fieldOfView of a Viewpoint.
constexpr double kQuarterTurn = 0.785398;

// Views the record's nodeData as the given record type; static_cast checks nothing, so the record
// must have been made by the matching krPFnew function.
template <typename Record> Record* dataOf(const VpNodeList* record) {
    return static_cast<Record*>(record->nodeData);
}

// --- Fields -----------------------------------------------------------------------------

constexpr VpFieldInfo kOrthographicCameraFields[] = {
    {kFieldVrml10, krGEsfVec3f, krGEfieldPosition, "position"},
    {kFieldVrml10, krGEsfRotation, krGEfieldOrientation, "orientation"},
    {kFieldVrml10, krGEsfFloat, krGEfieldFocalDistance, "focalDistance"},
    {kFieldVrml10, krGEsfFloat, krGEfieldHeight, "height"},
    {kFieldVrml10, krGEsfFloat, krGEfieldNearDistance, "nearDistance"},
    {kFieldVrml10, krGEsfFloat, krGEfieldFarDistance, "farDistance"},
    {0, 0, 0, ""},
};
// Maps each field id to the VpOrthographicCamera member its parsed value is written to, with the
// kind of value read; storeFieldByTable walks it in krPFsetOrthographicCamera.
constexpr FieldStore kOrthographicCameraStores[] = {
    KR_FIELD_STORE(VpOrthographicCamera, krGEfieldPosition, Vec3, position),
    KR_FIELD_STORE(VpOrthographicCamera, krGEfieldOrientation, Rotation, orientation),
    KR_FIELD_STORE(VpOrthographicCamera, krGEfieldFocalDistance, Float, focalDistance),
    KR_FIELD_STORE(VpOrthographicCamera, krGEfieldHeight, Float, height),
    KR_FIELD_STORE(VpOrthographicCamera, krGEfieldNearDistance, Float, nearDistance),
    KR_FIELD_STORE(VpOrthographicCamera, krGEfieldFarDistance, Float, farDistance),
};

// The six VRML 1.0 fields a PerspectiveCamera accepts; they match the orthographic camera's fields
// except that heightAngle takes the place of height.
constexpr VpFieldInfo kPerspectiveCameraFields[] = {
    {kFieldVrml10, krGEsfVec3f, krGEfieldPosition, "position"},
    {kFieldVrml10, krGEsfRotation, krGEfieldOrientation, "orientation"},
    {kFieldVrml10, krGEsfFloat, krGEfieldFocalDistance, "focalDistance"},
    {kFieldVrml10, krGEsfFloat, krGEfieldHeightAngle, "heightAngle"},
    {kFieldVrml10, krGEsfFloat, krGEfieldNearDistance, "nearDistance"},
    {kFieldVrml10, krGEsfFloat, krGEfieldFarDistance, "farDistance"},
    {0, 0, 0, ""},
};
// One store per field, with heightAngle written where the orthographic table writes height.
constexpr FieldStore kPerspectiveCameraStores[] = {
    KR_FIELD_STORE(VpPerspectiveCamera, krGEfieldPosition, Vec3, position),
    KR_FIELD_STORE(VpPerspectiveCamera, krGEfieldOrientation, Rotation, orientation),
    KR_FIELD_STORE(VpPerspectiveCamera, krGEfieldFocalDistance, Float, focalDistance),
    KR_FIELD_STORE(VpPerspectiveCamera, krGEfieldHeightAngle, Float, heightAngle),
    KR_FIELD_STORE(VpPerspectiveCamera, krGEfieldNearDistance, Float, nearDistance),
    KR_FIELD_STORE(VpPerspectiveCamera, krGEfieldFarDistance, Float, farDistance),
};

// VRML 2.0 Viewpoint fields: four exposed fields, a plain description field, the set_bind input
// and the two outputs bindTime and isBound.
constexpr VpFieldInfo kViewpointFields[] = {
    {kExposedField, krGEsfFloat, krGEfieldFieldOfView, "fieldOfView"},
    {kExposedField, krGEsfBool, krGEfieldJump, "jump"},
    {kExposedField, krGEsfRotation, krGEfieldOrientation, "orientation"},
    {kExposedField, krGEsfVec3f, krGEfieldPosition, "position"},
    {kField, krGEsfString, krGEfieldDescription, "description"},
    {kEventIn, krGEsfBool, krGEfieldSet_bind, "set_bind"},
    {kEventOut, krGEsfTime, krGEfieldBindTime, "bindTime"},
    {kEventOut, krGEsfBool, krGEfieldIsBound, "isBound"},
    {0, 0, 0, ""},
};
// The description is a string the record takes over; see krPFsetViewpoint.
constexpr FieldStore kViewpointStores[] = {
    KR_FIELD_STORE(VpViewpoint, krGEfieldFieldOfView, Float, fieldOfView),
    KR_FIELD_STORE(VpViewpoint, krGEfieldJump, Int32, jump),
    KR_FIELD_STORE(VpViewpoint, krGEfieldOrientation, Rotation, orientation),
    KR_FIELD_STORE(VpViewpoint, krGEfieldPosition, Vec3, position),
    KR_FIELD_STORE(VpViewpoint, krGEfieldSet_bind, Int32, setBind.value),
    KR_FIELD_STORE(VpViewpoint, krGEfieldBindTime, Float, bindTime.value),
    KR_FIELD_STORE(VpViewpoint, krGEfieldIsBound, Int32, isBound.value),
    KR_FIELD_STORE(VpViewpoint, krGEfieldIS, Interface, isList),
};

// --- Leaves, placement and registration ---------------------------------------------------

int leafOutOfMemory(const char* functionName, const char* message) {
    // The message is passed as the argument of "%s", so a percent sign in it is printed as written
    // and not read as a format.
    krPFwarning(functionName, "%s", message);
    return kNoMemory;
}

// Spreads a placement into the leaf's plain arrays: position as x, y, z, and orientation as axis
// x, y, z with the angle in element 3.
void copyPlacement(double (&position)[3], double (&orientation)[4], const KrSFVec3f& from,
                   const KrSFRotation& turn) {
    position[0] = from.x;
    position[1] = from.y;
    position[2] = from.z;
    orientation[0] = turn.x;
    orientation[1] = turn.y;
    orientation[2] = turn.z;
    orientation[3] = turn.angle;
}

// Turned by the orientation first, then moved to the position.
void placeCamera(VpNodeList* record, const KrSFVec3f& position, const KrSFRotation& orientation) {
    // The rotation is converted first and the translation is set afterwards, so the placement
    // holds both the orientation and the position when placeLeafObject applies it to the record's
    // object.
    KrRotateTrans placement;
    krPFsetKrRTForRotation(&orientation, &placement);
    placement.t = position;
    placeLeafObject(record, placement);
}

// Enters the record's object in the world's camera table as unbound; a nonzero result is warned
// about and passed back unchanged.
int registerCamera(const char* functionName, VpNodeList* record) {
    const int result = krRegisterCamera(record->obj, krUnboundCamera);
    if (result != 0)
        krPFwarning(functionName, "krRegisterCamera( ) failed.");
    return result;
}

// A camera a viewer can look through also starts the navigation of its world.
int registerPerspectiveCamera(const char* functionName, VpNodeList* record) {
    const int result = registerCamera(functionName, record);
    // Navigation starts even when registration failed, with a null world when the record has no
    // object.
    krNaviInit(0, record->obj != nullptr ? record->obj->head.world : nullptr);
    return result;
}

} // namespace

// --- OrthographicCamera ----------------------------------------------------------------

void* krPFnewOrthographicCamera() {
    // A null result from allocRecord is returned as is, so the dispatcher sees the failed
    // allocation.
    auto* camera = allocRecord<VpOrthographicCamera>("krPFnewOrthographicCamera",
                                                     "VpOrthographicCamera");
    if (camera != nullptr)
        *camera = {kCameraPosition, kNoRotation, 5.0, 0.0, 0.0, 2.0};
    return camera;
}

void krPFdelOrthographicCamera(void* data) {
    deleteRecord<VpOrthographicCamera>(data);
}

// Finds the field's id in kOrthographicCameraStores and writes the parsed value into the matching
// record member.
int krPFsetOrthographicCamera(VpNodeList* record, VpFieldList* field, void* value) {
    return storeFieldByTable(kOrthographicCameraStores, record, field, value);
}

int krPFsrhOrthographicCamera(VpFieldList* field) {
    return krPFsearchFieldInfo(kOrthographicCameraFields, field);
}

// Makes the scene object under VRML 1.0 rules; the leaf itself comes later from
// krPFnewLeafOrthographicCamera.
int krPFtrvOrthographicCamera(VpNodeList* record) {
    return traverseLeafObject("krPFtrvOrthographicCamera", record, ObjectMaking::Vrml10);
}

int krPFnewLeafOrthographicCamera(VpNodeList* record) {
    // On a null leaf nothing is assigned and record->leaves stays as it was.
    auto* leaf = reinterpret_cast<KrOrthographicCamera*>(krNewOrthographicCameraLeaf());
    if (leaf == nullptr)
        return leafOutOfMemory("krPFnewLeafOrthographicCamera",
                               "cannot allocate memory for OrthographicCamera Leaf.");
    const auto* camera = dataOf<VpOrthographicCamera>(record);
    leaf->focalDistance = camera->focalDistance;
    leaf->height = camera->height;
    // The near and far distances are kept in the leaf's attribute7 and attribute8 members.
    leaf->attribute7 = camera->nearDistance;
    leaf->attribute8 = camera->farDistance;
    copyPlacement(leaf->position, leaf->orientation, camera->position, camera->orientation);
    // The record holds the leaf through its head; every camera value was copied before this, so
    // the leaf needs nothing more from the record's data.
    record->leaves = &leaf->head;
    return 0;
}

void krPFsetRTOrthographicCamera(VpNodeList* record) {
    const auto* camera = dataOf<VpOrthographicCamera>(record);
    placeCamera(record, camera->position, camera->orientation);
}

int krPFtrvRestOrthographicCamera(VpNodeList* record) {
    // Only registers: unlike the perspective camera and the Viewpoint, an orthographic camera does
    // not start navigation.
    return registerCamera("krPFtrvRestOrthographicCamera", record);
}

// The same static table krPFsrhOrthographicCamera searches.
const VpFieldInfo* krPFgetFieldInfoOrthographicCamera() {
    return kOrthographicCameraFields;
}

// --- PerspectiveCamera -----------------------------------------------------------------

void* krPFnewPerspectiveCamera() {
    auto* camera =
        allocRecord<VpPerspectiveCamera>("krPFnewPerspectiveCamera", "VpPerspectiveCamera");
    if (camera != nullptr)
        *camera = {kCameraPosition, kNoRotation, 5.0, 0.0, 0.0, kQuarterTurn};
    return camera;
}

void krPFdelPerspectiveCamera(void* data) {
    deleteRecord<VpPerspectiveCamera>(data);
}

int krPFsetPerspectiveCamera(VpNodeList* record, VpFieldList* field, void* value) {
    return storeFieldByTable(kPerspectiveCameraStores, record, field, value);
}

int krPFsrhPerspectiveCamera(VpFieldList* field) {
    return krPFsearchFieldInfo(kPerspectiveCameraFields, field);
}

int krPFtrvPerspectiveCamera(VpNodeList* record) {
    return traverseLeafObject("krPFtrvPerspectiveCamera", record, ObjectMaking::Vrml10);
}

int krPFnewLeafPerspectiveCamera(VpNodeList* record) {
    // Built the same way as the orthographic leaf, with heightAngle copied in place of height.
    auto* leaf = reinterpret_cast<KrPerspectiveCamera*>(krNewPerspectiveCameraLeaf());
    if (leaf == nullptr)
        return leafOutOfMemory("krPFnewLeafPerspectiveCamera",
                               "cannot allocate memory for PerspectiveCamera Leaf.");
    const auto* camera = dataOf<VpPerspectiveCamera>(record);
    leaf->focalDistance = camera->focalDistance;
    leaf->heightAngle = camera->heightAngle;
    leaf->attribute7 = camera->nearDistance;
    leaf->attribute8 = camera->farDistance;
    copyPlacement(leaf->position, leaf->orientation, camera->position, camera->orientation);
    record->leaves = &leaf->head;
    return 0;
}

void krPFsetRTPerspectiveCamera(VpNodeList* record) {
    const auto* camera = dataOf<VpPerspectiveCamera>(record);
    placeCamera(record, camera->position, camera->orientation);
}

int krPFtrvRestPerspectiveCamera(VpNodeList* record) {
    // Registers the camera and then starts navigation of its world.
    return registerPerspectiveCamera("krPFtrvRestPerspectiveCamera", record);
}

const VpFieldInfo* krPFgetFieldInfoPerspectiveCamera() {
    return kPerspectiveCameraFields;
}

// --- Viewpoint -------------------------------------------------------------------------

namespace {

// Clears all three slots; makeViewpointEvents initialises every slot before setting any, so this
// holds after a partial setup as well as at deletion.
void clearViewpointEvents(VpViewpoint* viewpoint) {
    krPFclearSFEvent(&viewpoint->setBind.event);
    krPFclearSFEvent(&viewpoint->bindTime.event);
    krPFclearSFEvent(&viewpoint->isBound.event);
}

int makeViewpointEvents(VpViewpoint* viewpoint) {
    // Every slot is initialised before the first set, so a failure on the second or third set
    // still leaves each slot in a state clearViewpointEvents can take.
    krPFinitSFEvent(&viewpoint->setBind.event);
    krPFinitSFEvent(&viewpoint->bindTime.event);
    krPFinitSFEvent(&viewpoint->isBound.event);
    // The || stops at the first failing set; for example, if bindTime fails, isBound is never set,
    // yet all three slots are cleared below.
    if (krPFsetSFEvent(&viewpoint->setBind.event, krGEsfBool, "set_bind", 0) != 0 ||
        krPFsetSFEvent(&viewpoint->bindTime.event, krGEsfTime, "bindTime", 0) != 0 ||
        krPFsetSFEvent(&viewpoint->isBound.event, krGEsfBool, "isBound", 0) != 0) {
        clearViewpointEvents(viewpoint);
        return kNoMemory;
    }
    return 0;
}

} // namespace

// Makes a Viewpoint record in four steps: allocate, fill defaults, create the event slots, then
// link the IS list. Any failure returns null and leaves nothing allocated.
void* krPFnewViewpoint() {
    auto* viewpoint = allocRecord<VpViewpoint>("krPFnewViewpoint", "VpViewpoint");
    if (viewpoint == nullptr)
        return nullptr;
    *viewpoint = {kQuarterTurn, 1, kNoRotation, kViewpointPosition, nullptr, {}, {}, {}, {}};
    if (makeViewpointEvents(viewpoint) != 0) {
        // makeViewpointEvents has already cleared the events, so only the record's memory is freed
        // here.
        krFree(viewpoint);
        return nullptr;
    }
    // Linked only after every step that can fail, so a record that fails is never linked.
    linkIsList(&viewpoint->isList);
    return viewpoint;
}

// Frees the owned description and the event slots before the record itself; a null pointer is
// ignored.
void krPFdelViewpoint(void* data) {
    auto* viewpoint = static_cast<VpViewpoint*>(data);
    if (viewpoint == nullptr)
        return;
    if (viewpoint->description != nullptr)
        krFree(viewpoint->description);
    clearViewpointEvents(viewpoint);
    deleteRecord<VpViewpoint>(viewpoint);
}

int krPFsetViewpoint(VpNodeList* record, VpFieldList* field, void* value) {
    // Every field except description goes through the store table, and so does a description on a
    // record that has no data.
    if (field->fieldId != krGEfieldDescription || record->nodeData == nullptr)
        return storeFieldByTable(kViewpointStores, record, field, value);
    auto* viewpoint = dataOf<VpViewpoint>(record);
    // The record takes over the parsed string. Any previous string is freed first, so a
    // description given twice keeps only the second.
    if (viewpoint->description != nullptr)
        krFree(viewpoint->description);
    // The pointer is kept, not copied; the next description or krPFdelViewpoint frees it.
    viewpoint->description = static_cast<char*>(value);
    return 0;
}

int krPFsrhViewpoint(VpFieldList* field) {
    return krPFsearchFieldInfo(kViewpointFields, field);
}

// Makes the scene object under VRML 2.0 rules and as a PerspectiveCamera, so a Viewpoint becomes
// the same kind of object as a VRML 1.0 PerspectiveCamera.
int krPFtrvViewpoint(VpNodeList* record) {
    return traverseLeafObject("krPFtrvViewpoint", record, ObjectMaking::Vrml2,
                              krGEPerspectiveCamera, "func");
}

int krPFnewLeafViewpoint(VpNodeList* record) {
    auto* leaf = reinterpret_cast<KrPerspectiveCamera*>(krNewPerspectiveCameraLeaf());
    if (leaf == nullptr)
        return leafOutOfMemory("krPFnewLeafViewpoint",
                               "cannot allocate memory for KrPerspectiveCamera.");
    const auto* viewpoint = dataOf<VpViewpoint>(record);
    // fieldOfView is stored as the leaf's heightAngle. Position and orientation are not copied
    // into this leaf; they reach the object through krPFsetRTViewpoint.
    leaf->heightAngle = viewpoint->fieldOfView;
    leaf->jump = viewpoint->jump;
    if (viewpoint->description != nullptr) {
        // The leaf gets its own copy, so its string stays valid after krPFdelViewpoint frees the
        // record's.
        leaf->description = krStrdup(viewpoint->description);
        if (leaf->description == nullptr) {
            // When the copy fails, the half-made leaf is deleted and record->leaves is left unset.
            krDeleteLeaf(&leaf->head);
            return leafOutOfMemory("krPFnewLeafViewpoint",
                                   "cannot allocate memory for description.");
        }
    }
    record->leaves = &leaf->head;
    return 0;
}

// Places the object by the Viewpoint's position and orientation, as the VRML 1.0 cameras do.
void krPFsetRTViewpoint(VpNodeList* record) {
    const auto* viewpoint = dataOf<VpViewpoint>(record);
    placeCamera(record, viewpoint->position, viewpoint->orientation);
}

int krPFtrvRestViewpoint(VpNodeList* record) {
    // Registers like a perspective camera, and so also starts navigation.
    return registerPerspectiveCamera("krPFtrvRestViewpoint", record);
}

const VpFieldInfo* krPFgetFieldInfoViewpoint() {
    return kViewpointFields;
}

// --- Dispatch rows -------------------------------------------------------------------

const VpNodeReader krPFOrthographicCameraReader = {
    krPFnewOrthographicCamera,     krPFdelOrthographicCamera,     krPFsetOrthographicCamera,
    krPFsrhOrthographicCamera,     krPFtrvOrthographicCamera,     krPFnewLeafOrthographicCamera,
    krPFsetRTOrthographicCamera,   krPFtrvRestOrthographicCamera,
    krPFgetFieldInfoOrthographicCamera};

// The rows are positional, so the functions must stay in the order of VpNodeReader's members: new,
// del, set, srh, trv, newLeaf, setRT, trvRest, getFieldInfo.
const VpNodeReader krPFPerspectiveCameraReader = {
    krPFnewPerspectiveCamera,   krPFdelPerspectiveCamera,   krPFsetPerspectiveCamera,
    krPFsrhPerspectiveCamera,   krPFtrvPerspectiveCamera,   krPFnewLeafPerspectiveCamera,
    krPFsetRTPerspectiveCamera, krPFtrvRestPerspectiveCamera,
    krPFgetFieldInfoPerspectiveCamera};

// All nine entries are filled, since a Viewpoint makes a leaf, is placed and is registered like
// the VRML 1.0 cameras.
const VpNodeReader krPFViewpointReader = {
    krPFnewViewpoint,   krPFdelViewpoint,   krPFsetViewpoint,     krPFsrhViewpoint,
    krPFtrvViewpoint,   krPFnewLeafViewpoint, krPFsetRTViewpoint, krPFtrvRestViewpoint,
    krPFgetFieldInfoViewpoint};
