/*
 * Manages the Color, Coordinate, Normal and TextureCoordinate attribute nodes, each of which holds
 * a single list. A per-kind AttrNodeKind descriptor bundles the node's type tag, shape slot, world
 * list, warning formats, and the init, release and copy of its list. This turns the lifecycle,
 * attach and world functions into thin calls to shared helpers. Field access goes through
 * one-entry NodeField tables: a setter first refuses any foreign field kind, and the table entry
 * names the store function and the change hook. The change hook updates the objects listed as the
 * node's owners. Coordinate changes reach the owners' first leaf geometry, while Normal and
 * TextureCoordinate changes only produce warnings.
 */
#include "nodes/geometry_props.h"

#include "base/diagnostics.h"
#include "base/field_types.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "nodes/appearance.h"
#include "nodes/shape.h"
#include "scene/extension_records.h"
#include "scene/leaf.h"
#include "scene/object.h"
#include "scene/world.h"

#include <cstddef>

namespace {

// Warnings pass this result through %s, so a kind with no name prints "(null)" rather than handing
// a null pointer to the formatter.
const char* fieldKindText(int fieldKind) {
    const char* name = krGFVRMLFieldKind2Str(fieldKind);
    return name != nullptr ? name : "(null)";
}

// The same fallback applies to the VRML type names used in the owner-update warnings below.
const char* vrmlTypeText(int vrmlType) {
    const char* name = krVRMLType2Str(vrmlType);
    return name != nullptr ? name : "(null)";
}

// Each node holds one list; these give the kinds their init, release and copy.
template <typename Record, typename List, List Record::*member, void (*clearList)(List*),
          int (*copyList)(List*, const List*)>
struct OneList {
    // A value-initialised List starts the record with an empty list; release and copy then act on
    // the same member through the given list functions.
    static void init(Record* record) { record->*member = List{}; }
    static void release(Record* record) { clearList(&(record->*member)); }
    // Passes on whatever the list copy returns; Color wraps this in copyColorFields instead of
    // using it directly.
    static int copy(Record* dst, const Record* src) {
        return copyList(&(dst->*member), &(src->*member));
    }
};

using ColorList =
    OneList<KrMwColor, KrMFColor, &KrMwColor::color, krGFclearMFColor, krGFcopyMFColor>;
using CoordinateList =
    OneList<KrMwCoordinate, KrMFVec3f, &KrMwCoordinate::point, krGFclearMFVec3f, krGFcopyMFVec3f>;
using NormalList =
    OneList<KrMwNormal, KrMFVec3f, &KrMwNormal::vector, krGFclearMFVec3f, krGFcopyMFVec3f>;
using TextureCoordinateList =
    OneList<KrMwTextureCoordinate, KrMFVec2f, &KrMwTextureCoordinate::point, krGFclearMFVec2f,
            krGFcopyMFVec2f>;

// The Color's copy gives 0 whatever the list copy gave.
int copyColorFields(KrMwColor* dst, const KrMwColor* src) {
    ColorList::copy(dst, src);
    return 0;
}

} // namespace

// Fields in order: the node type tag, the object slot the node attaches through, and the world
// list holding nodes of this kind. Then come the add-failure and remove-without-world warning
// formats, followed by the init, release and copy of the list.
const AttrNodeKind<KrMwColor> kColorKind = {
    krGEColor,
    &KrObjSlots::pColor,
    &KrWorld::colorNodes,
    {"%s : fail to add a Color to world.",
     "%s : cannot remove the Color from no world."},
    ColorList::init,
    ColorList::release,
    copyColorFields,
};

// Unlike Color, Coordinate uses the list copy itself, so a failed copy's result is passed on.
const AttrNodeKind<KrMwCoordinate> kCoordinateKind = {
    krGECoordinate,
    &KrObjSlots::pCoordinate,
    &KrWorld::coordinateNodes,
    {"%s : fail to add a Coordinate to world.",
     "%s : cannot remove the Coordinate from no world."},
    CoordinateList::init,
    CoordinateList::release,
    CoordinateList::copy,
};

// Normal keeps its list in the vector member rather than point.
const AttrNodeKind<KrMwNormal> kNormalKind = {
    krGENormal,
    &KrObjSlots::pNormal,
    &KrWorld::normalNodes,
    {"%s : fail to add a Normal to world.",
     "%s : cannot remove the normal from no world."},
    NormalList::init,
    NormalList::release,
    NormalList::copy,
};

const AttrNodeKind<KrMwTextureCoordinate> kTextureCoordinateKind = {
    krGETextureCoordinate,
    &KrObjSlots::pTextureCoordinate,
    &KrWorld::textureCoordinateNodes,
    {"%s : fail to add a TextureCoordinate to world.",
     "%s : cannot remove the TextureCoordinate from no world."},
    TextureCoordinateList::init,
    TextureCoordinateList::release,
    TextureCoordinateList::copy,
};

namespace {

// --- Owner updates -------------------------------------------------------------------------

int updateColorOwners(KrNode* node) {
    // Walks the node's owner list directly. Every owner must be an object, and only indexed face
    // sets and line sets are told to redo their colour material.
    auto* color = reinterpret_cast<KrMwColor*>(node);
    int result = 0;
    for (tagSNode* cell = color->head.owners; cell != nullptr; cell = cell->next) {
        auto* obj = static_cast<KrObj*>(cell->data);
        KR_RECORD_REQUIRE(obj != nullptr);
        switch (obj->head.vrmlType) {
        case krGEIndexedFaceSet:
            result = krGFnotifyIndexedFaceSetChangeColorMaterial(obj);
            break;
        case krGEIndexedLineSet:
            result = krGFnotifyIndexedLineSetChangeColorMaterial(obj);
            break;
        default:
            krWarning("%s : invalid VRML type for changing its Material. (%s)", "krGFsetColorField",
                      vrmlTypeText(obj->head.vrmlType));
        }
    }
    // The result is that of the last face or line set notified, because each notification
    // overwrites it. Owners that only warn leave it unchanged, so a node with no owners gives 0.
    return result;
}

// Clearing first makes the target hold exactly the new points; if the copy fails, the target is
// left empty.
int replacePoints(KrMFVec3f* target, const KrMFVec3f& points) {
    krGFclearMFVec3f(target);
    return krGFcopyMFVec3f(target, &points);
}

// The coordinate list an object's first leaf holds or refers to, or null when
// the leaf is missing or not of the object's geometry kind.
KrMFVec3f* firstLeafPoints(KrObj* obj, int leafType) {
    // Only the first leaf is consulted, and its type must match the leaf type expected for the
    // object's VRML type.
    KrLeaf* leaf = obj->firstLeaf;
    if (leaf == nullptr || leaf->leafType != leafType)
        return nullptr;
    KrExtIndexedFaceSet* faceSet = nullptr;
    // Face and line leaves reach their vertices through a face-set extension record. When that
    // record is absent they get null below, because only point-set leaves go on past the next
    // check.
    if (leafType == krFaceLeaf)
        faceSet = reinterpret_cast<KrFace*>(leaf)->faceSet;
    else if (leafType == krLineLeaf)
        faceSet = reinterpret_cast<KrLine*>(leaf)->faceSet;
    if (faceSet != nullptr)
        return &faceSet->vertices;
    if (leafType != krPointSetLeaf)
        return nullptr;
    // A point set read without points gets a copy of its own now.
    auto* pointSet = reinterpret_cast<KrPointSet*>(leaf);
    if (pointSet->points == nullptr)
        pointSet->points = krGFnewMFVec3f(0);
    return pointSet->points;
}

int updateCoordinateOwner(const KrMwCoordinate& coordinate, KrObj* obj) {
    // For example, an IndexedLineSet owner maps to krLineLeaf, so the vertices of its first leaf's
    // face set are replaced. Any VRML type other than these three warns and gives -1.
    int leafType = 0;
    switch (obj->head.vrmlType) {
    case krGEIndexedFaceSet:
        leafType = krFaceLeaf;
        break;
    case krGEIndexedLineSet:
        leafType = krLineLeaf;
        break;
    case krGEPointSet:
        leafType = krPointSetLeaf;
        break;
    default:
        krWarning("%s : invalid VRML type for changing its Coordinate. (%s)", "notifyCoordinate",
                  vrmlTypeText(obj->head.vrmlType));
        return -1;
    }
    KrMFVec3f* points = firstLeafPoints(obj, leafType);
    // A missing or mismatched leaf is not an error: that owner is skipped with 0.
    if (points == nullptr)
        return 0;
    return replacePoints(points, coordinate.point);
}

int notifyCoordinate(KrNode* node) {
    // Each owner receives its own copy of the coordinate's points; how the per-owner results
    // combine is decided by forEachOwner.
    auto* coordinate = reinterpret_cast<KrMwCoordinate*>(node);
    return forEachOwner(coordinate->head,
                        [&](KrObj* obj) { return updateCoordinateOwner(*coordinate, obj); });
}

// These hooks ignore the node record; they only warn and return 0, so a supported owner type never
// fails the update.
int warnNotImplemented(const char* operation, KrObj* obj) {
    KR_RECORD_REQUIRE(obj != nullptr);
    krWarning("%s : '%s' is not implemented yet.", operation, vrmlTypeText(obj->head.vrmlType));
    return 0;
}

// The unnamed record parameter keeps the signature that notifyFaceSetOrGrid expects for its
// per-type hooks.
int notifyNormalIndexedFaceSet(KrMwNormal*, KrObj* obj) {
    return warnNotImplemented("notifyNormalIndexedFaceSet", obj);
}
int notifyNormalElevationGrid(KrMwNormal*, KrObj* obj) {
    return warnNotImplemented("notifyNormalElevationGrid", obj);
}
int notifyTextureCoordinateIndexedFaceSet(KrMwTextureCoordinate*, KrObj* obj) {
    return warnNotImplemented("notifyTextureCoordinateIndexedFaceSet", obj);
}
int notifyTextureCoordinateElevationGrid(KrMwTextureCoordinate*, KrObj* obj) {
    return warnNotImplemented("notifyTextureCoordinateElevationGrid", obj);
}

// Normals and texture coordinates of the leaves do not follow yet: the face
// set and elevation grid updates only say so.
template <typename Record>
int notifyFaceSetOrGrid(KrNode* node, const char* operation, const char* nodeName,
                        int (*faceSet)(Record*, KrObj*), int (*grid)(Record*, KrObj*)) {
    // Only face sets and elevation grids are accepted owners. Any other VRML type warns, naming
    // the operation and the node, and yields -1 for that owner.
    auto* record = reinterpret_cast<Record*>(node);
    return forEachOwner(record->head, [&](KrObj* obj) {
        switch (obj->head.vrmlType) {
        case krGEIndexedFaceSet:
            return faceSet(record, obj);
        case krGEElevationGrid:
            return grid(record, obj);
        default:
            krWarning("%s : invalid VRML type for changing its %s. (%s)", operation, nodeName,
                      vrmlTypeText(obj->head.vrmlType));
            return -1;
        }
    });
}

// Normal and TextureCoordinate share this dispatch and differ only in the names used in warnings
// and in their per-type hooks.
int notifyNormal(KrNode* node) {
    return notifyFaceSetOrGrid<KrMwNormal>(node, "notifyNormal", "Normal",
                                           notifyNormalIndexedFaceSet, notifyNormalElevationGrid);
}

int notifyTextureCoordinate(KrNode* node) {
    return notifyFaceSetOrGrid<KrMwTextureCoordinate>(
        node, "notifyTextureCoordinate", "TextureCoordinate", notifyTextureCoordinateIndexedFaceSet,
        notifyTextureCoordinateElevationGrid);
}

// --- Field tables --------------------------------------------------------------------------

// The list is emptied first and the value copied in; a failed copy leaves it
// empty.
template <typename Record, typename List, List Record::*member, void (*clearList)(List*),
          int (*copyList)(List*, const List*)>
int replaceList(KrNode* node, void* value) {
    // The member pointer selects the list inside the record, so one template serves Coordinate,
    // Normal and TextureCoordinate.
    List& list = reinterpret_cast<Record*>(node)->*member;
    clearList(&list);
    return copyList(&list, static_cast<const List*>(value));
}

// An empty colour list keeps the old colours (the copy only warns).
int setColorValue(KrNode* node, void* value) {
    // Unlike replaceList, this does not clear the old list first, and it ignores the copy's
    // result, so it reports 0 in every case.
    krGFcopyMFColor(&reinterpret_cast<KrMwColor*>(node)->color, static_cast<KrMFColor*>(value));
    return 0;
}

// Each table has one entry: the field kind, the declared data type, the list's offset in the
// record, how to store a value, and which owner update follows. Of the four tables, only Color
// sets backup.
const NodeField kColorFields[] = {
    {.kind = krGEfieldColor,
     .dataType = krGEmfColor,
     .offset = offsetof(KrMwColor, color),
     .setValue = setColorValue,
     .changed = updateColorOwners,
     .backup = true},
};
// Coordinate stores by clearing and copying, and its change hook pushes the points into the
// owners' leaves.
const NodeField kCoordinateFields[] = {
    {.kind = krGEfieldPoint,
     .dataType = krGEmfVec3f,
     .offset = offsetof(KrMwCoordinate, point),
     .setValue = replaceList<KrMwCoordinate, KrMFVec3f, &KrMwCoordinate::point, krGFclearMFVec3f,
                             krGFcopyMFVec3f>,
     .changed = notifyCoordinate},
};
const NodeField kNormalFields[] = {
    {.kind = krGEfieldVector,
     .dataType = krGEmfVec3f,
     .offset = offsetof(KrMwNormal, vector),
     .setValue =
         replaceList<KrMwNormal, KrMFVec3f, &KrMwNormal::vector, krGFclearMFVec3f, krGFcopyMFVec3f>,
     .changed = notifyNormal},
};
// TextureCoordinate uses the same point field kind as Coordinate, but its list holds two-component
// vectors.
const NodeField kTextureCoordinateFields[] = {
    {.kind = krGEfieldPoint,
     .dataType = krGEmfVec2f,
     .offset = offsetof(KrMwTextureCoordinate, point),
     .setValue = replaceList<KrMwTextureCoordinate, KrMFVec2f, &KrMwTextureCoordinate::point,
                             krGFclearMFVec2f, krGFcopyMFVec2f>,
     .changed = notifyTextureCoordinate},
};

// Each table pairs its fields with the public setter and getter names, which are passed as the
// operation name in the refusal warnings.
const NodeFieldTable kColorTable = {"krGFsetColorField", "krGFgetColorField", kColorFields};
const NodeFieldTable kCoordinateTable = {"krGFsetCoordinateField", "krGFgetCoordinateField",
                                         kCoordinateFields};
const NodeFieldTable kNormalTable = {"krGFsetNormalField", "krGFgetNormalField", kNormalFields};
const NodeFieldTable kTextureCoordinateTable = {
    "krGFsetTextureCoordinateField", "krGFgetTextureCoordinateField", kTextureCoordinateFields};

// Each node has a single field; another kind is refused in the node's own
// words before the table is asked.
bool refuseOtherKind(const NodeFieldTable& table, int fieldKind, const char* format,
                     const char* operation) {
    // Only the first entry is checked, which is enough because every table here holds one field.
    // For example, asking a Normal for krGEfieldPoint warns with the operation name and that
    // kind's text, then returns true.
    if (fieldKind == table.fields[0].kind)
        return false;
    krWarning(format, operation, fieldKindText(fieldKind));
    return true;
}

int setListField(const NodeFieldTable& table, const char* refusal, KrNode* node, int fieldKind,
                 int dataType, void* value) {
    // Both node and value must be present before the kind is even checked.
    KR_RECORD_REQUIRE(node != nullptr && value != nullptr);
    if (refuseOtherKind(table, fieldKind, refusal, table.setterName))
        return -1;
    return setFieldFromTable(table, node, fieldKind, dataType, value);
}

int getListField(const NodeFieldTable& table, const char* refusal, KrNode* node, int fieldKind,
                 int* pDataType, void** ppValue) {
    KR_RECORD_REQUIRE(node != nullptr && pDataType != nullptr && ppValue != nullptr);
    // On refusal the out-parameters are zeroed, so callers do not see values left over from before
    // the call.
    if (refuseOtherKind(table, fieldKind, refusal, table.getterName)) {
        *pDataType = 0;
        *ppValue = nullptr;
        return -1;
    }
    return getFieldFromTable(table, node, fieldKind, pDataType, ppValue);
}

// Three wordings of the invalid-kind warning; each node's setter and getter pick one, and every
// wording takes the operation name and then the kind's text.
constexpr const char* kKindInParentheses = "%s : invalid field kind (%s)";
constexpr const char* kKindQuotedWithDot = "%s : invalid field kind. '%s'";
constexpr const char* kKindQuoted = "%s : invalid field kind '%s'";

} // namespace

// --- Color -------------------------------------------------------------------------------------

KrMwColor* krGFnewKrMwColor(const KrMFColor* colors) {
    // The initial colours are required, and a failed allocation warns and returns null.
    KR_RECORD_REQUIRE(colors != nullptr);
    auto* color = static_cast<KrMwColor*>(krMalloc(sizeof(KrMwColor)));
    if (color == nullptr) {
        krWarning(kNodeNoMemory, __func__);
        return nullptr;
    }
    // A failed init still clears the record before it is freed, so whatever init had set up is
    // released.
    if (krGFinitKrMwColor(color, colors) != 0) {
        krGFclearKrMwColor(color);
        krFree(color);
        return nullptr;
    }
    return color;
}
int krGFinitKrMwColor(KrMwColor* color, const KrMFColor* colors) {
    KR_RECORD_REQUIRE(color != nullptr && colors != nullptr);
    // The list is copied after the generic init and its outcome is not checked, so any successful
    // init leads to 0.
    if (initAttrNode(kColorKind, color) != 0)
        return -1;
    krGFcopyMFColor(&color->color, colors);
    return 0;
}
int krGFclearKrMwColor(KrMwColor* color) {
    return clearAttrNode(kColorKind, color);
}
int krGFdeleteKrMwColor(KrMwColor* color) {
    return deleteRecord(color, krGFclearKrMwColor);
}
int krGFcopyKrMwColor(KrMwColor* dst, const KrMwColor* src) {
    return copyAttrNode(kColorKind, dst, src);
}
KrMwColor* krGFnewCopyKrMwColor(const KrMwColor* src) {
    KR_RECORD_REQUIRE(src != nullptr);
    // The new node starts with src's colours, then the full copy runs over it. If that copy fails,
    // the half-built node is deleted and null is returned.
    KrMwColor* color = krGFnewKrMwColor(&src->color);
    if (color == nullptr)
        return nullptr;
    if (krGFcopyKrMwColor(color, src) != 0) {
        krGFdeleteKrMwColor(color);
        return nullptr;
    }
    return color;
}
int krGFshallowCopyKrMwColor(KrMwColor* dst, const KrMwColor* src) {
    return shallowCopyAttrNode(dst, src);
}
int krGFattachColorToShape(KrObj* obj, KrMwColor* color) {
    // An attachment failure is returned as it is. On success, face and line sets rebuild their
    // colour material, while other VRML types only warn, leaving the colour attached with result
    // 0.
    int attached = attachNodeToShape(kColorKind, obj, color);
    if (attached != 0)
        return attached;
    switch (obj->head.vrmlType) {
    case krGEIndexedFaceSet:
        return krGFnotifyIndexedFaceSetChangeColorMaterial(obj);
    case krGEIndexedLineSet:
        return krGFnotifyIndexedLineSetChangeColorMaterial(obj);
    default:
        krWarning("%s: %s is not supported.", __func__, vrmlTypeText(obj->head.vrmlType));
        return 0;
    }
}
int krGFdetachColorFromShape(KrObj* obj, KrMwColor* color) {
    return detachNodeFromShape(kColorKind, obj, color);
}
int krGFaddColorToWorld(KrWorld* world, KrMwColor* color) {
    return addNodeToWorld(kColorKind, __func__, world, color);
}
int krGFremoveColorFromWorld(KrMwColor* color) {
    return removeNodeFromWorld(kColorKind, __func__, color);
}

// --- Coordinate --------------------------------------------------------------------------------

KrMwCoordinate* krGFnewKrMwCoordinate() {
    // Takes no initial points; the kind's init leaves the point list empty.
    return newRecord(__func__, kNodeNoMemory, krGFinitKrMwCoordinate, krGFclearKrMwCoordinate);
}
int krGFinitKrMwCoordinate(KrMwCoordinate* coordinate) {
    return initAttrNode(kCoordinateKind, coordinate);
}
int krGFclearKrMwCoordinate(KrMwCoordinate* coordinate) {
    return clearAttrNode(kCoordinateKind, coordinate);
}
int krGFdeleteKrMwCoordinate(KrMwCoordinate* coordinate) {
    return deleteRecord(coordinate, krGFclearKrMwCoordinate);
}
int krGFcopyKrMwCoordinate(KrMwCoordinate* dst, const KrMwCoordinate* src) {
    return copyAttrNode(kCoordinateKind, dst, src);
}
KrMwCoordinate* krGFnewCopyKrMwCoordinate(const KrMwCoordinate* src) {
    // The copy is made into a freshly created empty node, and the delete function is supplied for
    // the failure path.
    return newCopyRecord(src, krGFnewKrMwCoordinate, krGFcopyKrMwCoordinate,
                         krGFdeleteKrMwCoordinate);
}
int krGFshallowCopyKrMwCoordinate(KrMwCoordinate* dst, const KrMwCoordinate* src) {
    // Unlike the full copy, no kind descriptor is passed here, so the list copy function is not
    // involved.
    return shallowCopyAttrNode(dst, src);
}
int krGFattachCoordinateToShape(KrObj* obj, KrMwCoordinate* coordinate) {
    // Unlike Color, attaching a Coordinate sends no notification to the object.
    return attachNodeToShape(kCoordinateKind, obj, coordinate);
}
int krGFdetachCoordinateFromShape(KrObj* obj, KrMwCoordinate* coordinate) {
    return detachNodeFromShape(kCoordinateKind, obj, coordinate);
}
int krGFaddCoordinateToWorld(KrWorld* world, KrMwCoordinate* coordinate) {
    return addNodeToWorld(kCoordinateKind, __func__, world, coordinate);
}
int krGFremoveCoordinateFromWorld(KrMwCoordinate* coordinate) {
    return removeNodeFromWorld(kCoordinateKind, __func__, coordinate);
}

// --- Normal ------------------------------------------------------------------------------------

KrMwNormal* krGFnewKrMwNormal() {
    return newRecord(__func__, kNodeNoMemory, krGFinitKrMwNormal, krGFclearKrMwNormal);
}
int krGFinitKrMwNormal(KrMwNormal* normal) {
    return initAttrNode(kNormalKind, normal);
}
int krGFclearKrMwNormal(KrMwNormal* normal) {
    return clearAttrNode(kNormalKind, normal);
}
int krGFdeleteKrMwNormal(KrMwNormal* normal) {
    return deleteRecord(normal, krGFclearKrMwNormal);
}
int krGFcopyKrMwNormal(KrMwNormal* dst, const KrMwNormal* src) {
    return copyAttrNode(kNormalKind, dst, src);
}
KrMwNormal* krGFnewCopyKrMwNormal(const KrMwNormal* src) {
    return newCopyRecord(src, krGFnewKrMwNormal, krGFcopyKrMwNormal, krGFdeleteKrMwNormal);
}
int krGFshallowCopyKrMwNormal(KrMwNormal* dst, const KrMwNormal* src) {
    return shallowCopyAttrNode(dst, src);
}
int krGFattachNormalToShape(KrObj* obj, KrMwNormal* normal) {
    // Attaching a Normal triggers no update of the object's geometry.
    return attachNodeToShape(kNormalKind, obj, normal);
}
int krGFdetachNormalFromShape(KrObj* obj, KrMwNormal* normal) {
    return detachNodeFromShape(kNormalKind, obj, normal);
}
int krGFaddNormalToWorld(KrWorld* world, KrMwNormal* normal) {
    return addNodeToWorld(kNormalKind, __func__, world, normal);
}
int krGFremoveNormalFromWorld(KrMwNormal* normal) {
    return removeNodeFromWorld(kNormalKind, __func__, normal);
}

// --- TextureCoordinate -------------------------------------------------------------------------

KrMwTextureCoordinate* krGFnewKrMwTextureCoordinate() {
    return newRecord(__func__, kNodeNoMemory, krGFinitKrMwTextureCoordinate,
                     krGFclearKrMwTextureCoordinate);
}
int krGFinitKrMwTextureCoordinate(KrMwTextureCoordinate* coordinate) {
    return initAttrNode(kTextureCoordinateKind, coordinate);
}
int krGFclearKrMwTextureCoordinate(KrMwTextureCoordinate* coordinate) {
    return clearAttrNode(kTextureCoordinateKind, coordinate);
}
int krGFdeleteKrMwTextureCoordinate(KrMwTextureCoordinate* coordinate) {
    return deleteRecord(coordinate, krGFclearKrMwTextureCoordinate);
}
int krGFcopyKrMwTextureCoordinate(KrMwTextureCoordinate* dst, const KrMwTextureCoordinate* src) {
    return copyAttrNode(kTextureCoordinateKind, dst, src);
}
KrMwTextureCoordinate* krGFnewCopyKrMwTextureCoordinate(const KrMwTextureCoordinate* src) {
    return newCopyRecord(src, krGFnewKrMwTextureCoordinate, krGFcopyKrMwTextureCoordinate,
                         krGFdeleteKrMwTextureCoordinate);
}
int krGFshallowCopyKrMwTextureCoordinate(KrMwTextureCoordinate* dst,
                                         const KrMwTextureCoordinate* src) {
    return shallowCopyAttrNode(dst, src);
}
int krGFattachTextureCoordinateToShape(KrObj* obj, KrMwTextureCoordinate* coordinate) {
    // Attaching a TextureCoordinate likewise sends no notification to the object.
    return attachNodeToShape(kTextureCoordinateKind, obj, coordinate);
}
int krGFdetachTextureCoordinateFromShape(KrObj* obj, KrMwTextureCoordinate* coordinate) {
    return detachNodeFromShape(kTextureCoordinateKind, obj, coordinate);
}
int krGFaddTextureCoordinateToWorld(KrWorld* world, KrMwTextureCoordinate* coordinate) {
    return addNodeToWorld(kTextureCoordinateKind, __func__, world, coordinate);
}
int krGFremoveTextureCoordinateFromWorld(KrMwTextureCoordinate* coordinate) {
    return removeNodeFromWorld(kTextureCoordinateKind, __func__, coordinate);
}

// --- Field access by kind ------------------------------------------------------------------

int krGFsetColorField(KrNode* node, int fieldKind, int dataType, void* value) {
    // Both node and value are required even when the kind is going to be refused.
    KR_RECORD_REQUIRE(node != nullptr && value != nullptr);
    // Nothing is stored for another kind, yet the owners are brought up to
    // date all the same and give the result.
    if (refuseOtherKind(kColorTable, fieldKind, kKindInParentheses, kColorTable.setterName))
        return updateColorOwners(node);
    // Stored through the Color table, where setColorValue copies the list and updateColorOwners is
    // the change hook.
    return setFieldFromTable(kColorTable, node, fieldKind, dataType, value);
}
int krGFgetColorField(KrNode* node, int fieldKind, int* pDataType, void** ppValue) {
    // Color's getter reports a foreign kind with the plain quoted wording, whereas its setter uses
    // the parenthesised one.
    return getListField(kColorTable, kKindQuoted, node, fieldKind, pDataType, ppValue);
}
int krGFsetCoordinateField(KrNode* node, int fieldKind, int dataType, void* value) {
    // Coordinate's setter and getter word the refusal differently, while Normal and
    // TextureCoordinate use the dotted form for both.
    return setListField(kCoordinateTable, kKindInParentheses, node, fieldKind, dataType, value);
}
int krGFgetCoordinateField(KrNode* node, int fieldKind, int* pDataType, void** ppValue) {
    return getListField(kCoordinateTable, kKindQuotedWithDot, node, fieldKind, pDataType, ppValue);
}
int krGFsetNormalField(KrNode* node, int fieldKind, int dataType, void* value) {
    return setListField(kNormalTable, kKindQuotedWithDot, node, fieldKind, dataType, value);
}
int krGFgetNormalField(KrNode* node, int fieldKind, int* pDataType, void** ppValue) {
    return getListField(kNormalTable, kKindQuotedWithDot, node, fieldKind, pDataType, ppValue);
}
int krGFsetTextureCoordinateField(KrNode* node, int fieldKind, int dataType, void* value) {
    return setListField(kTextureCoordinateTable, kKindQuotedWithDot, node, fieldKind, dataType,
                        value);
}
int krGFgetTextureCoordinateField(KrNode* node, int fieldKind, int* pDataType, void** ppValue) {
    return getListField(kTextureCoordinateTable, kKindQuotedWithDot, node, fieldKind, pDataType,
                        ppValue);
}
