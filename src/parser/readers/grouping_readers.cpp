/*
 * Reads the VRML grouping nodes Group, Separator, TransformSeparator, Transform, Switch, LOD,
 * Billboard and Collision into records, and turns them into scene objects during traversal. A
 * record with an IS list is made through newInterfaceRecord. That function takes the node being
 * read off its isList while the fields are set up, then points it at the new record's list. VRML
 * 1.0 traversal goes through traverseGroup10 (object, extensions in force, children, trvRest,
 * bounding cube). VRML 2.0 traversal goes through traverseGroupMW or a node-specific path. Every
 * path ends in finishObject, which deletes the object on failure. The trvRest functions register
 * data on the object: a box, the chosen child, LOD ranges, billboard or collision data. Transforms
 * are composed into the transform of the current element level.
 */
#include "readers/grouping_readers.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <span>

#include "base/diagnostics.h"
#include "base/field_types.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "base/rotate_trans.h"
#include "element_stack.h"
#include "keywords.h"
#include "node_list.h"
#include "parser_entry.h"
#include "parser_messages.h"
#include "readers/extension_readers.h"
#include "readers/field_store.h"
#include "readers/reader_records.h"
#include "readers/reader_rows.h"
#include "readers/script_readers.h"
#include "readers/transform_readers.h"
#include "scene/extension.h"
#include "scene/object.h"
#include "scene/world.h"
#include "traversal.h"

namespace {

// --- Records ---------------------------------------------------------------------

constexpr KrSFVec3f kOrigin{0, 0, 0};
// A size of -1 on every axis is VRML's mark for a bounding box that was not given.
constexpr KrSFVec3f kNoBox{-1, -1, -1};
constexpr KrSFVec3f kUnitScale{1, 1, 1};
// Angle 0 about the z axis. composeAtOrigin also compares against it byte by byte.
constexpr KrSFRotation kNoRotation{0, 0, 1, 0};

// The record being read finds its IS links through its isList word, which
// must point into the node data that is being made for it.
VpNodeList* detachInterfaceLinks(VpMFIS* list) {
    // Returns the node being read, so that attachInterfaceLinks can later point it at the new
    // list. With no node being read, neither step touches anything.
    VpNodeList* reading = krPFgetCurrVpNodeList();
    if (reading != nullptr)
        reading->isList = nullptr;
    krPFinitMFIS(list);
    return reading;
}

void attachInterfaceLinks(VpNodeList* reading, VpMFIS* list) {
    if (reading != nullptr)
        reading->isList = list;
}

int makeEvent(VpSFEvent& event, int type, const char* name) {
    krPFinitSFEvent(&event);
    return krPFsetSFEvent(&event, type, name, 0);
}

// The parts every children-holding record shares.
template <typename Record> int initChildren(Record* record) {
    krPFinitMFNode(&record->children);
    record->bboxCenter = kOrigin;
    record->bboxSize = kNoBox;
    if (int result = makeEvent(record->addChildren, krGEmfNode, "addChildren"); result != 0)
        return result;
    if (int result = makeEvent(record->removeChildren, krGEmfNode, "removeChildren"); result != 0) {
        krPFclearSFEvent(&record->addChildren);
        return result;
    }
    return 0;
}

// Releases the children, both events and the IS list.
template <typename Record> void clearChildren(Record* record) {
    krPFclearMFNode(&record->children);
    krPFclearSFEvent(&record->addChildren);
    krPFclearSFEvent(&record->removeChildren);
    krPFclearMFIS(&record->isList);
}

// Makes a record with an IS list: `fill` sets the fields and gives 0 or a
// failure, after which everything it made must be released already.
template <typename Record, typename Fill>
void* newInterfaceRecord(const char* functionName, const char* recordName, Fill fill) {
    // After a failed fill, the record is freed without being attached, so the node being read
    // keeps a null isList.
    auto* record = allocRecord<Record>(functionName, recordName);
    if (record == nullptr)
        return nullptr;
    VpNodeList* reading = detachInterfaceLinks(&record->isList);
    if (fill(record) != 0) {
        krFree(record);
        return nullptr;
    }
    attachInterfaceLinks(reading, &record->isList);
    return record;
}

// --- Set by table ------------------------------------------------------------------

constexpr FieldStore kGroupStores[] = {
    KR_FIELD_STORE(VpGroup, krGEfieldChildren, Nodes, children),
    KR_FIELD_STORE(VpGroup, krGEfieldBboxCenter, Vec3, bboxCenter),
    KR_FIELD_STORE(VpGroup, krGEfieldBboxSize, Vec3, bboxSize),
    KR_FIELD_STORE(VpGroup, krGEfieldAddChildren, NodeEvent, addChildren),
    KR_FIELD_STORE(VpGroup, krGEfieldRemoveChildren, NodeEvent, removeChildren),
    KR_FIELD_STORE(VpGroup, krGEfieldIS, Interface, isList),
};

// scale goes through JudgedScale. scaleFactor, the VRML 1.0 field, is stored as a plain Vec3 and
// is judged only when the transform is composed.
constexpr FieldStore kTransformStores[] = {
    KR_FIELD_STORE(VpTransform, krGEfieldCenter, Vec3, center),
    KR_FIELD_STORE(VpTransform, krGEfieldChildren, Nodes, children),
    KR_FIELD_STORE(VpTransform, krGEfieldRotation, Rotation, rotation),
    KR_FIELD_STORE(VpTransform, krGEfieldScale, JudgedScale, scale),
    KR_FIELD_STORE(VpTransform, krGEfieldScaleOrientation, Rotation, scaleOrientation),
    KR_FIELD_STORE(VpTransform, krGEfieldTranslation, Vec3, translation),
    KR_FIELD_STORE(VpTransform, krGEfieldBboxCenter, Vec3, bboxCenter),
    KR_FIELD_STORE(VpTransform, krGEfieldBboxSize, Vec3, bboxSize),
    KR_FIELD_STORE(VpTransform, krGEfieldAddChildren, NodeEvent, addChildren),
    KR_FIELD_STORE(VpTransform, krGEfieldRemoveChildren, NodeEvent, removeChildren),
    KR_FIELD_STORE(VpTransform, krGEfieldScaleFactor, Vec3, scaleFactor),
    KR_FIELD_STORE(VpTransform, krGEfieldIS, Interface, isList),
};

// whichChoice and the VRML 1.0 whichChild both store into whichChoice, so whichever comes later in
// the file wins.
constexpr FieldStore kSwitchStores[] = {
    KR_FIELD_STORE(VpSwitch, krGEfieldChoice, Nodes, choice),
    KR_FIELD_STORE(VpSwitch, krGEfieldWhichChoice, Int32, whichChoice),
    KR_FIELD_STORE(VpSwitch, krGEfieldWhichChild, Int32, whichChoice),
    KR_FIELD_STORE(VpSwitch, krGEfieldIS, Interface, isList),
};

constexpr FieldStore kLODStores[] = {
    KR_FIELD_STORE(VpLOD, krGEfieldLevel, Nodes, level),
    KR_FIELD_STORE(VpLOD, krGEfieldCenter, Vec3, center),
    KR_FIELD_STORE(VpLOD, krGEfieldRange, Floats, range),
    KR_FIELD_STORE(VpLOD, krGEfieldIS, Interface, isList),
};

constexpr FieldStore kBillboardStores[] = {
    KR_FIELD_STORE(VpBillboard, krGEfieldAxisOfRotation, Vec3, axisOfRotation),
    KR_FIELD_STORE(VpBillboard, krGEfieldChildren, Nodes, children),
    KR_FIELD_STORE(VpBillboard, krGEfieldBboxCenter, Vec3, bboxCenter),
    KR_FIELD_STORE(VpBillboard, krGEfieldBboxSize, Vec3, bboxSize),
    KR_FIELD_STORE(VpBillboard, krGEfieldAddChildren, NodeEvent, addChildren),
    KR_FIELD_STORE(VpBillboard, krGEfieldRemoveChildren, NodeEvent, removeChildren),
    KR_FIELD_STORE(VpBillboard, krGEfieldIS, Interface, isList),
};

// The proxy is kept as a node cell; traverseProxy later gives it its own object.
constexpr FieldStore kCollisionStores[] = {
    KR_FIELD_STORE(VpCollision, krGEfieldChildren, Nodes, children),
    KR_FIELD_STORE(VpCollision, krGEfieldCollide, Int32, collide),
    KR_FIELD_STORE(VpCollision, krGEfieldBboxCenter, Vec3, bboxCenter),
    KR_FIELD_STORE(VpCollision, krGEfieldBboxSize, Vec3, bboxSize),
    KR_FIELD_STORE(VpCollision, krGEfieldProxy, NodeCell, proxy),
    KR_FIELD_STORE(VpCollision, krGEfieldAddChildren, NodeEvent, addChildren),
    KR_FIELD_STORE(VpCollision, krGEfieldRemoveChildren, NodeEvent, removeChildren),
    KR_FIELD_STORE(VpCollision, krGEfieldCollideTime, EventValue, collideTime),
    KR_FIELD_STORE(VpCollision, krGEfieldIS, Interface, isList),
};

// --- Field tables ----------------------------------------------------------------------

constexpr VpFieldInfo kGroupFields[] = {
    {kExposedField, krGEmfNode, krGEfieldChildren, "children"},
    {kField, krGEsfVec3f, krGEfieldBboxCenter, "bboxCenter"},
    {kField, krGEsfVec3f, krGEfieldBboxSize, "bboxSize"},
    {kEventIn, krGEmfNode, krGEfieldAddChildren, "addChildren"},
    {kEventIn, krGEmfNode, krGEfieldRemoveChildren, "removeChildren"},
    {0, 0, 0, ""},
};

constexpr VpFieldInfo kSeparatorFields[] = {
    {kFieldVrml10, krGEsfEnum, krGEfieldRenderCulling, "renderCulling"},
    {0, 0, 0, ""},
};

// Holds only the end marker, because TransformSeparator has no fields.
constexpr VpFieldInfo kTransformSeparatorFields[] = {
    {0, 0, 0, ""},
};

// scaleFactor is VRML 1.0's scale; composeTransform uses it in place of scale for any version
// other than VRML 2.0.
constexpr VpFieldInfo kTransformFields[] = {
    {kExposedField, krGEsfVec3f, krGEfieldCenter, "center"},
    {kExposedField, krGEmfNode, krGEfieldChildren, "children"},
    {kExposedField, krGEsfRotation, krGEfieldRotation, "rotation"},
    {kExposedField, krGEsfVec3f, krGEfieldScale, "scale"},
    {kExposedField, krGEsfRotation, krGEfieldScaleOrientation, "scaleOrientation"},
    {kExposedField, krGEsfVec3f, krGEfieldTranslation, "translation"},
    {kField, krGEsfVec3f, krGEfieldBboxCenter, "bboxCenter"},
    {kField, krGEsfVec3f, krGEfieldBboxSize, "bboxSize"},
    {kEventIn, krGEmfNode, krGEfieldAddChildren, "addChildren"},
    {kEventIn, krGEmfNode, krGEfieldRemoveChildren, "removeChildren"},
    {kFieldVrml10, krGEsfVec3f, krGEfieldScaleFactor, "scaleFactor"},
    {0, 0, 0, ""},
};

constexpr VpFieldInfo kSwitchFields[] = {
    {kExposedField, krGEmfNode, krGEfieldChoice, "choice"},
    {kExposedField, krGEsfInt32, krGEfieldWhichChoice, "whichChoice"},
    {kFieldVrml10, krGEsfInt32, krGEfieldWhichChild, "whichChild"},
    {0, 0, 0, ""},
};

constexpr VpFieldInfo kLODFields[] = {
    {kExposedField, krGEmfNode, krGEfieldLevel, "level"},
    {kField, krGEsfVec3f, krGEfieldCenter, "center"},
    {kField, krGEmfFloat, krGEfieldRange, "range"},
    {0, 0, 0, ""},
};

constexpr VpFieldInfo kBillboardFields[] = {
    {kExposedField, krGEsfVec3f, krGEfieldAxisOfRotation, "axisOfRotation"},
    {kExposedField, krGEmfNode, krGEfieldChildren, "children"},
    {kField, krGEsfVec3f, krGEfieldBboxCenter, "bboxCenter"},
    {kField, krGEsfVec3f, krGEfieldBboxSize, "bboxSize"},
    {kEventIn, krGEmfNode, krGEfieldAddChildren, "addChildren"},
    {kEventIn, krGEmfNode, krGEfieldRemoveChildren, "removeChildren"},
    {0, 0, 0, ""},
};

constexpr VpFieldInfo kCollisionFields[] = {
    {kExposedField, krGEmfNode, krGEfieldChildren, "children"},
    {kExposedField, krGEsfBool, krGEfieldCollide, "collide"},
    {kField, krGEsfVec3f, krGEfieldBboxCenter, "bboxCenter"},
    {kField, krGEsfVec3f, krGEfieldBboxSize, "bboxSize"},
    {kField, krGEsfNode, krGEfieldProxy, "proxy"},
    {kEventIn, krGEmfNode, krGEfieldAddChildren, "addChildren"},
    {kEventIn, krGEmfNode, krGEfieldRemoveChildren, "removeChildren"},
    {kEventOut, krGEsfTime, krGEfieldCollideTime, "collideTime"},
    {0, 0, 0, ""},
};

// --- Traversal helpers -------------------------------------------------------------------

template <typename Record> Record* dataOf(const VpNodeList* record) {
    // There is no null check: a record without node data gives nullptr, which the callers test.
    return static_cast<Record*>(record->nodeData);
}

// The node list a record's field holds; a record without node data has none.
template <typename Record> VpMFNode* nodesOf(const VpNodeList* record, VpMFNode Record::*field) {
    // Every record without data gets this one shared static list with count 0 and no array, so
    // callers must only read it.
    static VpMFNode none{0, nullptr};
    auto* data = static_cast<Record*>(record->nodeData);
    return data != nullptr ? &(data->*field) : &none;
}

KrRotateTrans* levelTransform(int slot) {
    return static_cast<KrRotateTrans*>(krPFgetDataInVpElement(slot));
}

// Deletes the object after a failure; computes its bounding cube otherwise.
int finishObject(const char* functionName, VpNodeList* record, int result) {
    // Results pass through unchanged, so the caller's error code survives the cleanup.
    if (result != 0) {
        krPFdelKrObjForVpNodeList(functionName, record);
        return result;
    }
    krPFsetBoundingCube(record);
    return 0;
}

// Transforms made inside a VRML 1.0 Group carry on to the nodes after it, but
// the Group's object is placed by what came before it: its children must be
// placed relative to it, or the writer (which writes the Group's transform
// and then each child's) would apply the level's transform twice. So the
// children start from an identity LocalRT, and what they compose is added to
// the level's own LocalRT once they are done. The world transform stays
// shared throughout.
int traverseGroupChildren10(VpNodeList* record) {
    // The new LocalRT level is where the children compose their transforms.
    if (int result = krPFaddKrRotateTrans(krPEelementLocalRT); result != 0)
        return result;
    // The children are traversed, and the level is still popped even if they fail, so the element
    // stack stays balanced.
    int result = krPFtrvStacking10(record);
    KrRotateTrans inside;
    krRTIdentity(inside);
    // If the level has no transform data, the identity set above is kept.
    if (const KrRotateTrans* composed = levelTransform(krPEelementLocalRT); composed != nullptr)
        inside = *composed;
    krPFpopVpElement(krPEelementLocalRT);
    // What the children composed is multiplied into the outer LocalRT only on success. For
    // example, a Translation of (1, 0, 0) inside the Group then also moves the nodes after the
    // Group.
    if (KrRotateTrans* outside = levelTransform(krPEelementLocalRT);
        result == 0 && outside != nullptr)
        krRTMult2(inside, *outside);
    return result;
}

// The traversal of a VRML 1.0 grouping node: object, extension nodes in
// force, children (the element stack is kept by the kind of group), the
// trvRest slot and the bounding cube.
int traverseGroup10(VpNodeList* record, const char* functionName, const char* handlerFunctionName) {
    if (int result = krPFnewKrObj(record); result != 0)
        return result;
    // The trvRest slots of the groups take no notice of the create event.
    applyExtensionsInForce(record, functionName, handlerFunctionName);
    // Only Group gets the LocalRT handling. Separators, Switch and the other VRML 1.0 groups hand
    // their children straight to krPFtrvStacking10.
    int result =
        record->type == krGEGroup ? traverseGroupChildren10(record) : krPFtrvStacking10(record);
    if (result == 0)
        result = krPFtrvRest10(record);
    return finishObject(functionName, record, result);
}

// The children of a VRML 2.0 grouping node, in a level of their own when the
// node keeps their state changes inside. The level is popped on every road,
// so that a failure deep in a file cannot leave the stack unbalanced.
int traverseChildrenMW(VpNodeList* record, VpMFNode* nodes, bool ownLevel) {
    // With ownLevel set, state changes made by the children stay inside a pushed level; otherwise
    // they stay in force after the node.
    if (ownLevel)
        if (int result = krPFaddStackVpElement(0); result != 0)
            return result;
    int result = krPFtrvStackingMFNodeMW(record, nodes);
    if (ownLevel)
        krPFpopStackVpElement();
    return result;
}

int traverseGroupMW(VpNodeList* record, VpMFNode* nodes, bool ownLevel, const char* functionName) {
    if (int result = krPFnewKrObj(record); result != 0)
        return result;
    // The object's transform is set from the level before any child is traversed.
    krPFsetRTInKrObj(record);
    int result = traverseChildrenMW(record, nodes, ownLevel);
    if (result == 0)
        result = krPFtrvRestMW(record);
    return finishObject(functionName, record, result);
}

// On refusal the data is freed here, so the caller must not touch it after a failure.
int registerExtension(const char* functionName, KrObj* object, KrObjExtensionID id, void* data,
                      const char* refusal = "krRegisterObjExtension( ) failed.") {
    if (int result = krRegisterObjExtension(object, id, data); result != 0) {
        krPFwarning(functionName, "%s", refusal);
        krFree(data);
        return result;
    }
    return 0;
}

// Adds the LOD's object to the world's LOD list. Without an object or a world it adds nothing and
// gives 0. If the add fails, the object is deleted.
int addToLODList(const char* functionName, VpNodeList* record) {
    KrWorld* world = krPFgetKrWorld();
    if (record->obj == nullptr || world == nullptr)
        return 0;
    if (int result = krAddKrObjToKrMFObj(&world->lodObjects, record->obj); result != 0) {
        krPFwarning(functionName, "krAddKrObjToMFObj( ) failed.");
        krPFdelKrObjForVpNodeList(functionName, record);
        return result;
    }
    return 0;
}

bool allFinite(std::initializer_list<double> values) {
    for (double value : values)
        if (!std::isfinite(value))
            return false;
    return true;
}

bool allFinite(const KrMatrix3& m) {
    for (const auto& row : m)
        for (double value : row)
            if (!std::isfinite(value))
                return false;
    return true;
}

// The comparison is exact, and -0.0 compares equal to 0.0, so a matrix whose zeros carry a minus
// sign still counts as no turn.
bool turnsNothing(const KrMatrix3& m) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (m[i][j] != (i == j ? 1.0 : 0.0))
                return false;
    return true;
}

// Most Transforms have their center at the origin and no scale orientation:
// their centre and orientation steps (and the inverses of these) are then
// the identity up to the sign of its zeros. A product with such a step gives
// the other factor back, each entry plus +0 (so -0 becomes +0), as long as
// that factor is finite: an infinity times one of the zeros would make a NaN.
// So R then S, each from finite values, give the same bits as the whole
// chain of products, and only those two are worked out. False, with nothing
// written, where that does not hold.
bool composeAtOrigin(const VpTransform& fields, const KrSFVec3f& scale, KrRotateTrans& composed) {
    const KrSFVec3f& center = fields.center;
    // Any nonzero centre coordinate needs the full chain.
    if (center.x != 0.0 || center.y != 0.0 || center.z != 0.0)
        return false;
    // The exact default rotation skips the matrix. Any other value is accepted only if its matrix
    // is exactly the identity.
    if (std::memcmp(&fields.scaleOrientation, &kNoRotation, sizeof kNoRotation) != 0) {
        KrRotateTrans orientation;
        krPFsetKrRTForRotation(&fields.scaleOrientation, &orientation);
        if (!turnsNothing(orientation.m))
            return false;
    }
    const KrSFVec3f& move = fields.translation;
    // An infinite translation would meet the zeros of the identity steps in the full chain and
    // make NaN, so it is left to that chain.
    if (!allFinite({move.x, move.y, move.z}))
        return false;
    KrRotateTrans rotation;
    krPFsetKrRTForRotation(&fields.rotation, &rotation);
    if (!allFinite(rotation.m))
        return false;
    KrRotateTrans result;
    // Each entry is the scale factor of its row times the rotation entry. For example, scale (2,
    // 1, 1) with no rotation gives 2, 1 and 1 on the diagonal. The + 0.0 turns every -0 into +0,
    // as the chain of products would.
    const double factor[3] = {scale.x, scale.y, scale.z};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            result.m[i][j] = factor[i] * (rotation.m[i][j] + 0.0) + 0.0;
    // Finite factors can still overflow, for example a scale of 1e308 times a rotation entry above
    // 1, so the result is checked again.
    if (!allFinite(result.m))
        return false;
    result.t = {move.x + 0.0, move.y + 0.0, move.z + 0.0};
    composed = result;
    return true;
}

// T C R SO S SO^-1 C^-1, applied from the right: a point is scaled about the
// center in the scale orientation's frame, rotated about the center, then
// translated. Zero scale components become the smallest scale first.
KrRotateTrans composeTransform(const VpTransform& fields, int version, KrSFVec3f& scale) {
    // VRML 2.0 takes scale; any other version takes scaleFactor.
    scale = version == krGEversionMovingWorlds ? fields.scale : fields.scaleFactor;
    krPFjudgeScale(&scale);
    KrRotateTrans composed;
    if (composeAtOrigin(fields, scale, composed))
        return composed;
    KrRotateTrans translation, center, rotation, orientation, scaling, orientationBack, centerBack;
    krPFsetKrRTForTranslation(&fields.translation, &translation);
    krPFsetKrRTForTranslation(&fields.center, &center);
    krPFsetKrRTForRotation(&fields.rotation, &rotation);
    krPFsetKrRTForRotation(&fields.scaleOrientation, &orientation);
    krPFsetKrRTMatForScale(&scale, &scaling);
    krRTInverse(orientation, orientationBack);
    krRTInverse(center, centerBack);
    krRTIdentity(composed);
    // composed starts as the identity, and each step is multiplied in, in list order.
    for (const KrRotateTrans* step :
         {&translation, &center, &rotation, &orientation, &scaling, &orientationBack, &centerBack})
        krRTMult2(*step, composed);
    return composed;
}

// Composes the transform into the current level, then passes on the judged scale, not the field as
// read.
void applyTransform(const VpTransform& fields, int version) {
    KrSFVec3f scale;
    composeIntoCurrentLevel(composeTransform(fields, version, scale));
    const double factor[3] = {scale.x, scale.y, scale.z};
    krPFsetScaleInTransform(factor);
}

} // namespace

// --- Service of the scene-object glue -------------------------------------------------------

int krPFsetScaleOrientationAndCenter(KrObj* object, const VpNodeList* record) {
    if (object == nullptr || record == nullptr)
        krAssertionFailed("NULL != pObj && NULL != pNL", "grouping_readers", __LINE__);
    // Only a VRML 2.0 Transform with data has a centre and scale orientation to place; anything
    // else returns 0 with the object unchanged.
    if (record->type != krGETransform || record->version != krGEversionMovingWorlds ||
        record->nodeData == nullptr)
        return 0;
    const auto* fields = dataOf<const VpTransform>(record);
    const double center[3] = {fields->center.x, fields->center.y, fields->center.z};
    // The scale orientation is passed as its axis x, y, z followed by its angle.
    const double orientation[4] = {fields->scaleOrientation.x, fields->scaleOrientation.y,
                                   fields->scaleOrientation.z, fields->scaleOrientation.angle};
    krSetObjPlacement(object, &KrObjPlacement::center, center);
    krSetObjPlacement(object, &KrObjPlacement::scaleOrientation, orientation);
    return 0;
}

// --- Group ------------------------------------------------------------------------------------

void* krPFnewGroup() {
    return newInterfaceRecord<VpGroup>("krPFnewGroup", "VpGroup",
                                       [](VpGroup* record) { return initChildren(record); });
}

void krPFdelGroup(void* data) {
    if (data == nullptr)
        return;
    clearChildren(static_cast<VpGroup*>(data));
    krFree(data);
}

int krPFsetGroup(VpNodeList* record, VpFieldList* field, void* value) {
    return storeFieldByTable(kGroupStores, record, field, value);
}

int krPFsrhGroup(VpFieldList* field) {
    return krPFsearchFieldInfo(kGroupFields, field);
}

int krPFtrvGroup(VpNodeList* record) {
    if (record->version == krGEversionVRML10)
        return traverseGroup10(record, "krPFtrvGroup", "trvGroup10");
    if (record->version != krGEversionMovingWorlds)
        return -1;
    // A VRML 2.0 Group traverses its children in the current level, without a level of its own.
    return traverseGroupMW(record, nodesOf(record, &VpGroup::children), false, "trvGroupMW");
}

namespace {

// What a VRML 2.0 Group or Transform keeps of its box.
int registerBox(const char* functionName, VpNodeList* record, const char* recordName,
                KrSFVec3f center, KrSFVec3f size) {
    // A VRML 1.0 record keeps no box and gives 0.
    if (record->version != krGEversionMovingWorlds)
        return 0;
    if (record->nodeData == nullptr) {
        krPFwarning(functionName, "has no %s.", recordName);
        return -1;
    }
    if (record->obj == nullptr) {
        krPFwarning(functionName, "has no KrObj.");
        return -1;
    }
    auto* box = allocRecord<KrExtTransform>(functionName, "KrExtTransform");
    // Allocation failure gives -5, like the other trvRest steps.
    if (box == nullptr)
        return -5;
    *box = KrExtTransform{center, size};
    return registerExtension(functionName, record->obj, krGEextTransform, box);
}

} // namespace

int krPFtrvRestGroup(VpNodeList* record) {
    const auto* fields = dataOf<const VpGroup>(record);
    return registerBox("krPFtrvRestGroup", record, "VpGroup",
                       fields != nullptr ? fields->bboxCenter : kOrigin,
                       fields != nullptr ? fields->bboxSize : kNoBox);
}

const VpFieldInfo* krPFgetFieldInfoGroup() {
    return kGroupFields;
}

// --- Separator and TransformSeparator -----------------------------------------------------------

void* krPFnewSeparator() {
    auto* record = allocRecord<VpSeparator>("krPFnewSeparator", "VpSeparator");
    if (record != nullptr)
        record->renderCulling = 2;
    return record;
}

void krPFdelSeparator(void* data) {
    krFree(data);
}

int krPFsetSeparator(VpNodeList* record, VpFieldList* field, void* value) {
    // renderCulling is the only field this set accepts; any other id gives -1.
    if (field->fieldId != krGEfieldRenderCulling)
        return -1;
    int culling = 0;
    // A string that names no culling type gives -1 and leaves the earlier value in place.
    if (krPFstr2CullingType(static_cast<const char*>(value), &culling) != 0)
        return -1;
    dataOf<VpSeparator>(record)->renderCulling = culling;
    return 0;
}

int krPFsrhSeparator(VpFieldList* field) {
    return krPFsearchFieldInfo(kSeparatorFields, field);
}

int krPFtrvSeparator(VpNodeList* record) {
    return traverseGroup10(record, "krPFtrvSeparator", "krPFtrvSeparator");
}

const VpFieldInfo* krPFgetFieldInfoSeparator() {
    return kSeparatorFields;
}

void* krPFnewTransformSeparator() {
    return allocRecord<VpTransformSeparator>("krPFnewTransformSeparator", "VpTransformSeparator");
}

void krPFdelTransformSeparator(void* data) {
    krFree(data);
}

// Every field is refused, because TransformSeparator has none.
int krPFsetTransformSeparator(VpNodeList*, VpFieldList*, void*) {
    krPFwarning("krPFsetTransformSeparator", "The field must not exist on TransformSeparator.");
    return -1;
}

int krPFsrhTransformSeparator(VpFieldList* field) {
    return krPFsearchFieldInfo(kTransformSeparatorFields, field);
}

int krPFtrvTransformSeparator(VpNodeList* record) {
    return traverseGroup10(record, "krPFtrvSeparator", "krPFtrvTransformSeparator");
}

const VpFieldInfo* krPFgetFieldInfoTransformSeparator() {
    return kTransformSeparatorFields;
}

// --- Transform -----------------------------------------------------------------------------------

void* krPFnewTransform() {
    // The defaults make the identity transform: no translation, centre or rotation, and unit scale
    // in both the VRML 2.0 and VRML 1.0 fields.
    return newInterfaceRecord<VpTransform>("krPFnewTransform", "VpTransform",
                                           [](VpTransform* record) {
                                               record->center = kOrigin;
                                               record->rotation = kNoRotation;
                                               record->scale = kUnitScale;
                                               record->scaleOrientation = kNoRotation;
                                               record->translation = kOrigin;
                                               record->scaleFactor = kUnitScale;
                                               return initChildren(record);
                                           });
}

void krPFdelTransform(void* data) {
    if (data == nullptr)
        return;
    clearChildren(static_cast<VpTransform*>(data));
    krFree(data);
}

int krPFsetTransform(VpNodeList* record, VpFieldList* field, void* value) {
    return storeFieldByTable(kTransformStores, record, field, value);
}

int krPFsrhTransform(VpFieldList* field) {
    return krPFsearchFieldInfo(kTransformFields, field);
}

namespace {

// A VRML 2.0 Transform's object holds the composed transform as its local
// one; its children start again from the identity, relative to it.
int traverseTransformMW(VpNodeList* record) {
    // Pushes a level, composes the transform into it, and makes the object, which takes its
    // transform from that level.
    if (int result = krPFaddStackVpElement(0); result != 0)
        return result;
    if (const auto* fields = dataOf<const VpTransform>(record); fields != nullptr)
        applyTransform(*fields, record->version);
    // The level is popped on failure too, so the stack stays balanced.
    if (int result = krPFnewKrObj(record); result != 0) {
        krPFpopStackVpElement();
        return result;
    }
    // Resetting LocalRT to the identity places the children relative to the Transform's object,
    // not the world.
    if (KrRotateTrans* local = levelTransform(krPEelementLocalRT); local != nullptr)
        krRTIdentity(*local);
    int result = 0;
    if (auto* fields = dataOf<VpTransform>(record); fields != nullptr)
        result = krPFtrvStackingMFNodeMW(record, &fields->children);
    // The level is popped before trvRest, so the composed transform does not reach the nodes after
    // the Transform.
    krPFpopStackVpElement();
    if (result == 0)
        result = krPFtrvRestMW(record);
    return finishObject("trvTransformMW", record, result);
}

// The whole transform, scale included, stays in force at the level, so the
// objects after it take their scale from the transforms as well.
int traverseTransform10(VpNodeList* record) {
    // No object is made: the transform is composed into the current level, and the nodes after it
    // inherit it. The judged scale is not passed to krPFsetScaleInTransform here.
    if (const auto* fields = dataOf<const VpTransform>(record); fields != nullptr) {
        KrSFVec3f scale;
        composeIntoCurrentLevel(composeTransform(*fields, record->version, scale));
    }
    skipOwnSubtree(record);
    return 0;
}

} // namespace

int krPFtrvTransform(VpNodeList* record) {
    if (record->version == krGEversionVRML10)
        return traverseTransform10(record);
    if (record->version != krGEversionMovingWorlds)
        return -1;
    return traverseTransformMW(record);
}

int krPFtrvRestTransform(VpNodeList* record) {
    const auto* fields = dataOf<const VpTransform>(record);
    return registerBox("krPFtrvRestTransform", record, "VpTransform",
                       fields != nullptr ? fields->bboxCenter : kOrigin,
                       fields != nullptr ? fields->bboxSize : kNoBox);
}

const VpFieldInfo* krPFgetFieldInfoTransform() {
    return kTransformFields;
}

// --- Switch ------------------------------------------------------------------------------------

void* krPFnewSwitch() {
    // whichChoice -1 is the VRML default: no child is chosen.
    return newInterfaceRecord<VpSwitch>("krPFnewSwitch", "VpSwitch", [](VpSwitch* record) {
        krPFinitMFNode(&record->choice);
        record->whichChoice = -1;
        return 0;
    });
}

void krPFdelSwitch(void* data) {
    if (data == nullptr)
        return;
    auto* record = static_cast<VpSwitch*>(data);
    krPFclearMFNode(&record->choice);
    krPFclearMFIS(&record->isList);
    krFree(record);
}

int krPFsetSwitch(VpNodeList* record, VpFieldList* field, void* value) {
    return storeFieldByTable(kSwitchStores, record, field, value);
}

int krPFsrhSwitch(VpFieldList* field) {
    return krPFsearchFieldInfo(kSwitchFields, field);
}

int krPFtrvSwitch(VpNodeList* record) {
    if (record->version == krGEversionVRML10)
        return traverseGroup10(record, "trvSwitch10", "trvSwitch10");
    if (record->version != krGEversionMovingWorlds)
        return -1;
    // A VRML 2.0 Switch keeps its choices' state changes inside a level of its own.
    return traverseGroupMW(record, nodesOf(record, &VpSwitch::choice), true, "trvSwitchMW");
}

namespace {

// Allocates one int32_t with the chosen index and registers it on the object. The messages are
// parameters so that Switch and LOD can report differently. -5 when the allocation fails.
int registerWhichChild(const char* functionName, KrObj* object, int32_t choice,
                       const char* allocationFailure, const char* refusal) {
    auto* chosen = static_cast<int32_t*>(krMalloc(sizeof(int32_t)));
    if (chosen == nullptr) {
        krPFwarning(functionName, "%s", allocationFailure);
        return -5;
    }
    *chosen = choice;
    return registerExtension(functionName, object, krSwitchWhichChild, chosen, refusal);
}

} // namespace

int krPFtrvRestSwitch(VpNodeList* record) {
    const auto* fields = dataOf<const VpSwitch>(record);
    // A record without data registers -1.
    return registerWhichChild(
        "krPFtrvRestSwitch", record->obj, fields != nullptr ? fields->whichChoice : -1,
        "cannot allocate memory for whichChoice.", "krRegisterObjExtension( ) failed.");
}

const VpFieldInfo* krPFgetFieldInfoSwitch() {
    return kSwitchFields;
}

// --- LOD ---------------------------------------------------------------------------------------

void* krPFnewLOD() {
    return newInterfaceRecord<VpLOD>("krPFnewLOD", "VpLOD", [](VpLOD* record) {
        krPFinitMFNode(&record->level);
        record->center = kOrigin;
        // The range starts as an empty list with no array.
        record->range = KrMFFloat{0, nullptr};
        return 0;
    });
}

void krPFdelLOD(void* data) {
    if (data == nullptr)
        return;
    auto* record = static_cast<VpLOD*>(data);
    krPFclearMFNode(&record->level);
    krGFclearMFFloat(&record->range);
    krPFclearMFIS(&record->isList);
    krFree(record);
}

int krPFsetLOD(VpNodeList* record, VpFieldList* field, void* value) {
    return storeFieldByTable(kLODStores, record, field, value);
}

int krPFsrhLOD(VpFieldList* field) {
    return krPFsearchFieldInfo(kLODFields, field);
}

namespace {

int traverseLOD10(VpNodeList* record) {
    if (int result = krPFnewKrObj(record); result != 0)
        return result;
    int result = krPFtrvStacking10(record);
    if (result == 0)
        result = krPFtrvRest10(record);
    // The object joins the LOD list only after it is finished without a failure.
    if (int finished = finishObject("trvLOD10", record, result); finished != 0)
        return finished;
    return addToLODList("trvLOD10", record);
}

int traverseLODMW(VpNodeList* record) {
    if (int result = traverseGroupMW(record, nodesOf(record, &VpLOD::level), false, "trvLODMW");
        result != 0)
        return result;
    return addToLODList("trvLODMW", record);
}

// The ranges as an own list; an empty range gives count 0 and no array.
int copyRange(KrMFFloat& copy, const KrMFFloat& range) {
    // The copy starts empty, so an empty range needs no allocation and the copy stays count 0 with
    // no array.
    copy = KrMFFloat{0, nullptr};
    if (range.count < 1)
        return 0;
    if (krGFcopyMFFloat(&copy, &range) != 0) {
        krPFwarning("cpyRangeInKrLOD", "cannot allocate memory for KrScalar.");
        return -5;
    }
    return 0;
}

} // namespace

int krPFtrvLOD(VpNodeList* record) {
    if (record->version == krGEversionVRML10)
        return traverseLOD10(record);
    if (record->version != krGEversionMovingWorlds)
        return -1;
    return traverseLODMW(record);
}

// Registers the copied range and centre as LOD data, then a which-child of -1. A record without
// data gets an empty range and the origin.
int krPFtrvRestLOD(VpNodeList* record) {
    const auto* fields = dataOf<const VpLOD>(record);
    auto* lod = allocRecord<KrLOD>("newKrLOD", "KrLOD");
    if (lod == nullptr)
        return -5;
    *lod = KrLOD{KrMFFloat{0, nullptr}, kOrigin};
    if (fields != nullptr) {
        if (copyRange(lod->range, fields->range) != 0) {
            krFree(lod);
            return -5;
        }
        lod->center = fields->center;
    }
    // On refusal, the range copy and the LOD data are released before the warning.
    if (int result = krRegisterObjExtension(record->obj, krLODNode, lod); result != 0) {
        krGFclearMFFloat(&lod->range);
        krFree(lod);
        krPFwarning("krPFtrvRestLOD", "krRegisterObjExtension( ) failed.");
        return result;
    }
    // A LOD shows one level at a time like a Switch, chosen by distance.
    return registerWhichChild("krPFtrvRestLOD", record->obj, -1,
                              "Couldn't allocate memory for whichChild.",
                              "krRegisterObjExtension() WhichChild failed.");
}

const VpFieldInfo* krPFgetFieldInfoLOD() {
    return kLODFields;
}

// --- Billboard ------------------------------------------------------------------------------

void* krPFnewBillboard() {
    return newInterfaceRecord<VpBillboard>("krPFnewBillboard", "VpBillboard",
                                           [](VpBillboard* record) {
                                               // The default axis (0, 1, 0) turns the billboard
                                               // about the y axis.
                                               record->axisOfRotation = KrSFVec3f{0, 1, 0};
                                               return initChildren(record);
                                           });
}

void krPFdelBillboard(void* data) {
    if (data == nullptr)
        return;
    clearChildren(static_cast<VpBillboard*>(data));
    krFree(data);
}

int krPFsetBillboard(VpNodeList* record, VpFieldList* field, void* value) {
    return storeFieldByTable(kBillboardStores, record, field, value);
}

int krPFsrhBillboard(VpFieldList* field) {
    return krPFsearchFieldInfo(kBillboardFields, field);
}

int krPFtrvBillboard(VpNodeList* record) {
    // A Billboard keeps its children's state changes inside a level of its own.
    return traverseGroupMW(record, nodesOf(record, &VpBillboard::children), true,
                           "krPFtrvBillboard");
}

int krPFtrvRestBillboard(VpNodeList* record) {
    const auto* fields = dataOf<const VpBillboard>(record);
    auto* billboard = allocRecord<KrExtBillboard>("newKrExtBillboard", "KrExtBillboard");
    if (billboard == nullptr)
        return -5;
    *billboard = fields != nullptr
                     ? KrExtBillboard{fields->axisOfRotation, fields->bboxCenter, fields->bboxSize}
                     : KrExtBillboard{{0, 1, 0}, kOrigin, kNoBox};
    return registerExtension("krPFtrvRestBillboard", record->obj, krGEextBillboard, billboard);
}

const VpFieldInfo* krPFgetFieldInfoBillboard() {
    return kBillboardFields;
}

// --- Collision -------------------------------------------------------------------------------

void* krPFnewCollision() {
    return newInterfaceRecord<VpCollision>(
        "krPFnewCollision", "VpCollision", [](VpCollision* record) {
            // Collision starts on, as VRML's default collide value is TRUE.
            record->collide = 1;
            krPFinitSFNode(&record->proxy);
            // initChildren releases what it made when it fails, so only the collideTime failure
            // needs the two events released here.
            if (int result = initChildren(record); result != 0)
                return result;
            if (int result = makeEvent(record->collideTime, krGEsfTime, "collideTime");
                result != 0) {
                krPFclearSFEvent(&record->addChildren);
                krPFclearSFEvent(&record->removeChildren);
                return result;
            }
            return 0;
        });
}

void krPFdelCollision(void* data) {
    if (data == nullptr)
        return;
    auto* record = static_cast<VpCollision*>(data);
    clearChildren(record);
    krPFclearSFEvent(&record->collideTime);
    // Only a proxy made for an empty value is the record's own; a proxy read
    // from the file belongs to the parser-node list.
    krPFclearSFNode(&record->proxy);
    krFree(record);
}

int krPFsetCollision(VpNodeList* record, VpFieldList* field, void* value) {
    return storeFieldByTable(kCollisionStores, record, field, value);
}

int krPFsrhCollision(VpFieldList* field) {
    return krPFsearchFieldInfo(kCollisionFields, field);
}

namespace {

// The proxy's object is made with no group object on the record, so that it
// is handed back instead of joining the children: it belongs to the
// Collision object without being one of its children.
int traverseProxy(VpNodeList* record, VpSFNode& proxy) {
    // An empty proxy makes no object and gives 0.
    if (proxy.count < 1 || proxy.first == nullptr)
        return 0;
    KrObj* collision = record->obj;
    // With no group object on the record, the stacking gives back the proxy's new object in
    // record->obj instead of adding it to a group.
    record->obj = nullptr;
    int result = krPFtrvStackingSFNodeMW(record, &proxy);
    KrObj* proxyObject = record->obj;
    // The Collision's own object is restored before any failure is handled.
    record->obj = collision;
    if (result != 0) {
        krPFdelKrObjForItself("krPFtrvCollision", &proxyObject);
        return result;
    }
    if (proxyObject != nullptr) {
        // The proxy node keeps its object, so krPFtrvRestCollision can find it; the Collision
        // becomes its parent without listing it as a child.
        proxyObject->parent = collision;
        proxy.first->obj = proxyObject;
    }
    return 0;
}

} // namespace

int krPFtrvCollision(VpNodeList* record) {
    if (int result = krPFnewKrObj(record); result != 0)
        return result;
    auto* fields = dataOf<VpCollision>(record);
    // Only collide equal to 1 sets the flag; any other value, or a record without data, clears it.
    if (fields != nullptr && fields->collide == 1)
        record->obj->obj_flags |= KR_OBJ_COLLISION;
    else
        record->obj->obj_flags &= ~uint32_t{KR_OBJ_COLLISION};
    krPFsetRTInKrObj(record);
    // A failed push still goes through finishObject, which deletes the object.
    if (int result = krPFaddStackVpElement(0); result != 0)
        return finishObject("krPFtrvCollision", record, result);
    int result = 0;
    // The children are traversed first; the proxy is traversed only after they succeed.
    if (fields != nullptr) {
        result = krPFtrvStackingMFNodeMW(record, &fields->children);
        if (result == 0)
            result = traverseProxy(record, fields->proxy);
    }
    // Popped on every road, like traverseChildrenMW.
    krPFpopStackVpElement();
    if (result == 0)
        result = krPFtrvRestMW(record);
    return finishObject("krPFtrvCollision", record, result);
}

int krPFtrvRestCollision(VpNodeList* record) {
    const auto* fields = dataOf<const VpCollision>(record);
    auto* collision = allocRecord<KrExtCollision>("krPFtrvRestCollision", "KrExtCollision");
    if (collision == nullptr)
        return -5;
    *collision = KrExtCollision{kOrigin, kNoBox, nullptr};
    if (fields != nullptr) {
        collision->bboxCenter = fields->bboxCenter;
        collision->bboxSize = fields->bboxSize;
        // The proxy's object is the one traverseProxy stored on the proxy node; it stays nullptr
        // when there is no proxy.
        if (fields->proxy.first != nullptr)
            collision->proxy = fields->proxy.first->obj;
    }
    return registerExtension("krPFtrvRestCollision", record->obj, krGEextCollision, collision);
}

const VpFieldInfo* krPFgetFieldInfoCollision() {
    return kCollisionFields;
}

// --- Dispatch rows ------------------------------------------------------------------------------

const VpNodeReader krPFSeparatorReader = {
    krPFnewSeparator, krPFdelSeparator, krPFsetSeparator,
    krPFsrhSeparator, krPFtrvSeparator, nullptr,
    nullptr,          nullptr,          krPFgetFieldInfoSeparator};
// The VRML 1.0-only separators have no new-leaf, seventh or trvRest slot.
const VpNodeReader krPFTransformSeparatorReader = {krPFnewTransformSeparator,
                                                   krPFdelTransformSeparator,
                                                   krPFsetTransformSeparator,
                                                   krPFsrhTransformSeparator,
                                                   krPFtrvTransformSeparator,
                                                   nullptr,
                                                   nullptr,
                                                   nullptr,
                                                   krPFgetFieldInfoTransformSeparator};
const VpNodeReader krPFBillboardReader = {
    krPFnewBillboard, krPFdelBillboard,     krPFsetBillboard,
    krPFsrhBillboard, krPFtrvBillboard,     nullptr,
    nullptr,          krPFtrvRestBillboard, krPFgetFieldInfoBillboard};
const VpNodeReader krPFCollisionReader = {
    krPFnewCollision, krPFdelCollision,     krPFsetCollision,
    krPFsrhCollision, krPFtrvCollision,     nullptr,
    nullptr,          krPFtrvRestCollision, krPFgetFieldInfoCollision};
const VpNodeReader krPFGroupReader = {krPFnewGroup, krPFdelGroup,     krPFsetGroup,
                                      krPFsrhGroup, krPFtrvGroup,     nullptr,
                                      nullptr,      krPFtrvRestGroup, krPFgetFieldInfoGroup};
const VpNodeReader krPFLODReader = {krPFnewLOD, krPFdelLOD,     krPFsetLOD,
                                    krPFsrhLOD, krPFtrvLOD,     nullptr,
                                    nullptr,    krPFtrvRestLOD, krPFgetFieldInfoLOD};
const VpNodeReader krPFSwitchReader = {krPFnewSwitch, krPFdelSwitch,     krPFsetSwitch,
                                       krPFsrhSwitch, krPFtrvSwitch,     nullptr,
                                       nullptr,       krPFtrvRestSwitch, krPFgetFieldInfoSwitch};
const VpNodeReader krPFTransformReader = {
    krPFnewTransform, krPFdelTransform,     krPFsetTransform,
    krPFsrhTransform, krPFtrvTransform,     nullptr,
    nullptr,          krPFtrvRestTransform, krPFgetFieldInfoTransform};

// Lets other readers traverse their VRML 1.0 groups the same way as Group and Separator.
int krPFtraverseGroup10(VpNodeList* record, const char* functionName,
                        const char* handlerFunctionName) {
    return traverseGroup10(record, functionName, handlerFunctionName);
}

// Unlike krPFtrvGroup, this exported path always gives the children a level of their own.
int krPFtraverseGroupMW(VpNodeList* record, VpMFNode* children, const char* functionName) {
    return traverseGroupMW(record, children, true, functionName);
}
