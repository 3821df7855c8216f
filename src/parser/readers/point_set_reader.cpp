/*
 * Reads the PointSet node and, in VRML 2.0 under a Shape's geometry, turns it into a shape object
 * with a point-set leaf. Traversal first walks the coord and color children, then makes the
 * object, applies the appearance, makes the leaf, and runs the rest step that attaches Appearance,
 * Coordinate and Color nodes. The leaf is filled from the Coordinate3, Color and Material in
 * force. A Color's values are also written into the Material's emissive colours before the
 * material is copied, so the leaf's material carries them. A VRML 1.0 PointSet is skipped with a
 * warning.
 */
#include "readers/point_set_reader.h"

#include <cassert>
#include <utility>

#include "base/field_types.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "element_stack.h"
#include "keywords.h"
#include "node_list.h"
#include "nodes/geometry_props.h"
#include "nodes/shape.h"
#include "parser_entry.h"
#include "parser_messages.h"
#include "readers/appearance_readers.h"
#include "readers/coordinate_readers.h"
#include "readers/field_store.h"
#include "readers/material_readers.h"
#include "readers/reader_records.h"
#include "readers/reader_rows.h"
#include "scene/leaf.h"
#include "scene/object.h"
#include "traversal.h"

namespace {

constexpr int kNoMemory = -5;

// The DEF state a Color node made for a point set carries.
constexpr int kNotShared = 0;
// Stored in the new Color node's carriedWord: a Color with later uses, or a USE resolved to its
// DEF.
constexpr int kDefinedAndUsed = 1;
constexpr int kUsed = 2;

constexpr VpFieldInfo kPointSetFields[] = {
    {kExposedField, krGEsfNode, krGEfieldColor, "color"},
    {kExposedField, krGEsfNode, krGEfieldCoord, "coord"},
    {kFieldVrml10, krGEsfInt32, krGEfieldStartIndex, "startIndex"},
    {kFieldVrml10, krGEsfInt32, krGEfieldNumPoints, "numPoints"},
    {0, 0, 0, ""},
};

constexpr FieldStore kPointSetStores[] = {
    KR_FIELD_STORE(VpPointSet, krGEfieldColor, NodeCell, color),
    KR_FIELD_STORE(VpPointSet, krGEfieldCoord, NodeCell, coord),
    KR_FIELD_STORE(VpPointSet, krGEfieldStartIndex, Int32, startIndex),
    KR_FIELD_STORE(VpPointSet, krGEfieldNumPoints, Int32, numPoints),
    KR_FIELD_STORE(VpPointSet, krGEfieldIS, Interface, isList),
};

// Traversal resumes after the subtree's last record, or at the next record when the node has no
// subtree.
void setNextAfterSubtree(VpNodeList* record) {
    record->nextAfterSubtree =
        record->lastOfSubtree != nullptr ? record->lastOfSubtree->next : record->next;
}

VpMaterial* materialInForce(const char* functionName) {
    VpNodeList* record = recordInForce(krPEelementMaterial);
    if (record == nullptr) {
        krPFwarning(functionName, "Material doesn't exists.");
        return nullptr;
    }
    if (record->nodeData == nullptr) {
        krPFwarning(functionName, "Material has no data.");
        return nullptr;
    }
    return static_cast<VpMaterial*>(record->nodeData);
}

// setEmissiveColorInMaterial: the Material in force glows in the points'
// colours, so that the leaf's copy of it carries them.
int setEmissiveColorInMaterial(const KrMFColor& colors) {
    // The copy is made before the old emissive list is released, so a failed copy leaves the
    // Material as it was.
    VpMaterial* material = materialInForce("setEmissiveColorInMaterial");
    if (material == nullptr)
        return -1;
    KrMFColor copy{};
    if (int result = krGFcopyMFColor(&copy, &colors); result != 0) {
        krPFwarning("setEmissiveColorInMaterial", "fail to copy MFColor for emissiveColor.");
        return result;
    }
    krGFclearMFColor(&material->emissiveColor);
    material->emissiveColor = copy;
    return 0;
}

// Replaces any Color node the leaf held. On failure the leaf keeps its earlier node and flags.
int giveColorNode(KrPointSet& leaf, const KrMFColor& colors, int defState) {
    KrMwColor* color = krGFnewKrMwColor(&colors);
    if (color == nullptr)
        return kNoMemory;
    color->head.head.vrmlVersion = krGEversionMovingWorlds;
    color->head.head.carriedWord = defState;
    krGFdeleteKrMwColor(leaf.color);
    leaf.color = color;
    leaf.colorGiven = 1;
    leaf.colorNodeGiven = 1;
    return 0;
}

// copyColorPointSet: without colours of its own a point set shows the
// emissive colours of the Material in force.
int copyColorPointSet(KrPointSet& leaf) {
    const VpMaterial* material = materialInForce("copyColorPointSet");
    if (material == nullptr)
        return -1;
    return giveColorNode(leaf, material->emissiveColor, kNotShared);
}

// setColorPointSet
int setColorPointSet(KrPointSet& leaf) {
    const auto* entry = static_cast<const VpNodeList*>(krPFgetDataInVpElement(krPEelementColor));
    if (entry == nullptr)
        return copyColorPointSet(leaf);
    // A Color with a later use is marked kDefinedAndUsed. A USE is followed to its DEF record,
    // whose data is read, and is marked kUsed.
    int defState = entry->lastUse != nullptr ? kDefinedAndUsed : kNotShared;
    if (entry->kind == krPEnodeUSE && entry->defRecord != nullptr) {
        entry = entry->defRecord;
        defState = kUsed;
    }
    const auto* colors = static_cast<const VpColor*>(entry->nodeData);
    if (colors == nullptr) {
        krPFwarning("setColorPointSet", "Color has no data.");
        return copyColorPointSet(leaf);
    }
    // This must precede krPFsetKrMaterial in fillPointSetLeaf; otherwise the leaf's material would
    // lack the points' colours.
    if (int result = setEmissiveColorInMaterial(colors->color); result != 0)
        return result;
    return giveColorNode(leaf, colors->color, defState);
}

int fillPointSetLeaf(KrPointSet& leaf) {
    // Without a Coordinate3 in force, the leaf's points stay as krNewPointSetLeaf made them.
    if (const auto* points = nodeDataInForce<VpCoordinate3>(krPEelementCoordinate3)) {
        leaf.points = krGFnewCopyMFVec3f(&points->point);
        if (leaf.points == nullptr)
            return kNoMemory;
    }
    if (int result = setColorPointSet(leaf); result != 0)
        return result;
    return krPFsetKrMaterial(&leaf.shape.material);
}

int attachOrReport(int (*attach)(KrObj*), KrObj* object, const char* nodeName) {
    const int result = attach(object);
    if (result != 0)
        krPFmessage(__LINE__, __FILE__, 0, kMsgCannotAttachToShape, nodeName);
    return result;
}

} // namespace

void* krPFnewPointSet() {
    VpPointSet defaults{};
    // VRML 1.0 records start with numPoints -1. Any version other than the two known ones gives no
    // record.
    switch (krPFgetVersionInVpNodeList(nullptr)) {
    case krGEversionVRML10:
        defaults.numPoints = -1;
        break;
    case krGEversionMovingWorlds:
        break;
    default:
        return nullptr;
    }
    return newRecord("krPFnewPointSet", "VpPointSet", defaults);
}

void krPFdelPointSet(void* data) {
    if (auto* points = static_cast<VpPointSet*>(data)) {
        krPFclearSFNode(&points->color);
        krPFclearSFNode(&points->coord);
    }
    deleteRecord<VpPointSet>(data);
}

int krPFsetPointSet(VpNodeList* record, VpFieldList* field, void* value) {
    return storeFieldByTable(kPointSetStores, record, field, value);
}

int krPFsrhPointSet(VpFieldList* field) {
    return krPFsearchFieldInfo(kPointSetFields, field);
}

int krPFtrvPointSet(VpNodeList* record) {
    assert(record != nullptr);
    const char* name = "krPFtrvPointSet";
    // The VRML 1.0 node is skipped with 0, so reading of the file goes on.
    switch (record->version) {
    case krGEversionVRML10:
        krPFwarning(name, "PointSet is not supported.");
        setNextAfterSubtree(record);
        return 0;
    case krGEversionMovingWorlds:
        break;
    default:
        return -1;
    }
    // A PointSet anywhere but a Shape's geometry field is skipped without building anything.
    if (krPFjudgeTravNode(record, "Shape", "geometry") == 0) {
        setNextAfterSubtree(record);
        return 0;
    }
    auto* points = static_cast<VpPointSet*>(record->nodeData);
    if (points == nullptr)
        return -1;
    PushedSlots pushed;
    // Coord is walked before color, and the first failure is returned.
    if (int result = pushed.traverse(record, &points->coord, krPEelementCoordinate3); result != 0)
        return result;
    if (int result = pushed.traverse(record, &points->color, krPEelementColor); result != 0)
        return result;
    if (int result = krPFnewKrObj(record); result != 0)
        return result;
    // The appearance is applied between making the object and making its leaf.
    applyKavoAppearanceInForce(record, name);
    // An object without its leaf belongs to nothing: it goes with the failure.
    if (int result = krPFnewKrLeaf(record); result != 0) {
        krPFwarning(name, "krPFnewKrLeaf( ) failed.");
        krPFdelKrObjForVpNodeList(name, record);
        return result;
    }
    krPFsetRTInKrObj(record);
    krPFaddKrLeaf(record);
    // A failing rest step also drops the object, as a failed leaf does.
    if (int result = krPFtrvRestMW(record); result != 0) {
        krPFdelKrObjForVpNodeList(name, record);
        return result;
    }
    // The bounding cube is computed only once leaf and attachments are in place.
    krPFsetBoundingCube(record);
    setNextAfterSubtree(record);
    return 0;
}

int krPFnewLeafPointSet(VpNodeList* record) {
    KrLeaf* leaf = krNewPointSetLeaf();
    if (leaf == nullptr) {
        krPFwarning("krPFnewLeafPointSet", "cannot allocate memory for KrPointSet.");
        return kNoMemory;
    }
    // On failure the leaf is deleted and the record gets no leaf; it is stored only when filling
    // succeeds.
    if (int result = fillPointSetLeaf(*reinterpret_cast<KrPointSet*>(leaf)); result != 0) {
        krDeleteLeaf(leaf);
        return result;
    }
    record->leaves = leaf;
    return 0;
}

int krPFtrvRestPointSet(VpNodeList* record) {
    // Only VRML 2.0 records attach nodes. A missing object is warned about but still returns 0.
    if (record->version != krGEversionMovingWorlds)
        return 0;
    if (record->obj == nullptr) {
        krPFwarning("krPFtrvRestPointSet", "No created to KrObj.");
        return 0;
    }
    // Attaches Appearance, then Coordinate, then Color; the first failure stops the rest.
    if (int result = attachOrReport(krPFattachAppearanceToShape, record->obj, "Appearance");
        result != 0)
        return result;
    if (int result = attachOrReport(krPFattachCoordinateToShape, record->obj, "Coordinate");
        result != 0)
        return result;
    return attachOrReport(krPFattachColorToShape, record->obj, "Color");
}

const VpFieldInfo* krPFgetFieldInfoPointSet() {
    return kPointSetFields;
}

// PointSet fills the leaf slot and the rest slot, which the movie readers leave null.
const VpNodeReader krPFPointSetReader = {
    krPFnewPointSet, krPFdelPointSet,     krPFsetPointSet,
    krPFsrhPointSet, krPFtrvPointSet,     krPFnewLeafPointSet,
    nullptr,         krPFtrvRestPointSet, krPFgetFieldInfoPointSet};
