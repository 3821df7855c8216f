/*
 * Reads VRML 2.0 ElevationGrid and Extrusion nodes into records and, during traversal, turns a
 * grid into a scene object with one leaf. Each field table gives the parser the kind, type and id
 * of every field name. Each store table sends a parsed value to the record member with that id.
 * For a grid in a Shape's geometry, traversal makes the object, traverses the color, normal and
 * texCoord cells into their element slots, builds the leaf from the record and the texture and
 * material in force, and then runs the trvRest step, which attaches appearance, colour, normal and
 * texture coordinates. Extrusion traversal only reports the node and skips its subtree. The
 * dispatch rows at the end give the parser each node's functions in a fixed slot order.
 */
#include "readers/grid_extrusion_readers.h"

#include <cassert>
#include <cstdint>
#include <utility>

#include "base/field_types.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "element_stack.h"
#include "keywords.h"
#include "node_list.h"
#include "nodes/shape.h"
#include "parser_entry.h"
#include "parser_messages.h"
#include "readers/appearance_readers.h"
#include "readers/coordinate_readers.h"
#include "readers/field_store.h"
#include "readers/material_readers.h"
#include "readers/reader_records.h"
#include "readers/reader_rows.h"
#include "readers/texture_readers.h"
#include "scene/leaf.h"
#include "scene/object.h"
#include "traversal.h"

namespace {

// Given up unchanged when a leaf cannot be allocated or a DEF name cannot be copied.
constexpr int kNoMemory = -5;

// --- ElevationGrid fields -------------------------------------------------------------------

constexpr VpFieldInfo kElevationGridFields[] = {
    {kExposedField, krGEsfNode, krGEfieldColor, "color"},
    {kExposedField, krGEsfNode, krGEfieldNormal, "normal"},
    {kExposedField, krGEsfNode, krGEfieldTexCoord, "texCoord"},
    {kField, krGEmfFloat, krGEfieldHeight, "height"},
    {kField, krGEsfBool, krGEfieldCcw, "ccw"},
    {kField, krGEsfBool, krGEfieldColorPerVertex, "colorPerVertex"},
    {kField, krGEsfFloat, krGEfieldCreaseAngle, "creaseAngle"},
    {kField, krGEsfBool, krGEfieldNormalPerVertex, "normalPerVertex"},
    {kField, krGEsfBool, krGEfieldSolid, "solid"},
    {kField, krGEsfInt32, krGEfieldXDimension, "xDimension"},
    {kField, krGEsfFloat, krGEfieldXSpacing, "xSpacing"},
    {kField, krGEsfInt32, krGEfieldZDimension, "zDimension"},
    {kField, krGEsfFloat, krGEfieldZSpacing, "zSpacing"},
    {kEventIn, krGEmfFloat, krGEfieldSet_height, "set_height"},
    {0, 0, 0, ""},
};

// set_height stores into the same height member as the height field, so an event value replaces
// the list the field gave. The IS row keeps the interface links in isList.
constexpr FieldStore kElevationGridStores[] = {
    KR_FIELD_STORE(VpElevationGrid, krGEfieldColor, NodeCell, color),
    KR_FIELD_STORE(VpElevationGrid, krGEfieldNormal, NodeCell, normal),
    KR_FIELD_STORE(VpElevationGrid, krGEfieldTexCoord, NodeCell, texCoord),
    KR_FIELD_STORE(VpElevationGrid, krGEfieldHeight, Floats, height),
    KR_FIELD_STORE(VpElevationGrid, krGEfieldCcw, Int32, ccw),
    KR_FIELD_STORE(VpElevationGrid, krGEfieldColorPerVertex, Int32, colorPerVertex),
    KR_FIELD_STORE(VpElevationGrid, krGEfieldCreaseAngle, Float, creaseAngle),
    KR_FIELD_STORE(VpElevationGrid, krGEfieldNormalPerVertex, Int32, normalPerVertex),
    KR_FIELD_STORE(VpElevationGrid, krGEfieldSolid, Int32, solid),
    KR_FIELD_STORE(VpElevationGrid, krGEfieldXDimension, Int32, xDimension),
    KR_FIELD_STORE(VpElevationGrid, krGEfieldXSpacing, Float, xSpacing),
    KR_FIELD_STORE(VpElevationGrid, krGEfieldZDimension, Int32, zDimension),
    KR_FIELD_STORE(VpElevationGrid, krGEfieldZSpacing, Float, zSpacing),
    KR_FIELD_STORE(VpElevationGrid, krGEfieldSet_height, EventValue, height),
    KR_FIELD_STORE(VpElevationGrid, krGEfieldIS, Interface, isList),
};

// --- Extrusion fields -----------------------------------------------------------------------

constexpr VpFieldInfo kExtrusionFields[] = {
    {kField, krGEsfBool, krGEfieldBeginCap, "beginCap"},
    {kField, krGEsfBool, krGEfieldCcw, "ccw"},
    {kField, krGEsfBool, krGEfieldConvex, "convex"},
    {kField, krGEsfFloat, krGEfieldCreaseAngle, "creaseAngle"},
    {kField, krGEmfVec2f, krGEfieldCrossSection, "crossSection"},
    {kField, krGEsfBool, krGEfieldEndCap, "endCap"},
    {kField, krGEmfRotation, krGEfieldOrientation, "orientation"},
    {kField, krGEmfVec2f, krGEfieldScale, "scale"},
    {kField, krGEsfBool, krGEfieldSolid, "solid"},
    {kField, krGEmfVec3f, krGEfieldSpine, "spine"},
    {kEventIn, krGEmfVec2f, krGEfieldSet_crossSection, "set_crossSection"},
    {kEventIn, krGEmfRotation, krGEfieldSet_orientation, "set_orientation"},
    {kEventIn, krGEmfVec2f, krGEfieldSet_scale, "set_scale"},
    {kEventIn, krGEmfVec3f, krGEfieldSet_spine, "set_spine"},
    {0, 0, 0, ""},
};

// There are no rows for the crossSection, orientation, scale and spine fields: krPFsetExtrusion
// takes those four before this table is consulted. The set_ events still store into the same four
// lists.
constexpr FieldStore kExtrusionStores[] = {
    KR_FIELD_STORE(VpExtrusion, krGEfieldBeginCap, Int32, beginCap),
    KR_FIELD_STORE(VpExtrusion, krGEfieldCcw, Int32, ccw),
    KR_FIELD_STORE(VpExtrusion, krGEfieldConvex, Int32, convex),
    KR_FIELD_STORE(VpExtrusion, krGEfieldCreaseAngle, Float, creaseAngle),
    KR_FIELD_STORE(VpExtrusion, krGEfieldEndCap, Int32, endCap),
    KR_FIELD_STORE(VpExtrusion, krGEfieldSolid, Int32, solid),
    KR_FIELD_STORE(VpExtrusion, krGEfieldSet_crossSection, EventValue, crossSection),
    KR_FIELD_STORE(VpExtrusion, krGEfieldSet_orientation, EventValue, orientation),
    KR_FIELD_STORE(VpExtrusion, krGEfieldSet_scale, EventValue, scale),
    KR_FIELD_STORE(VpExtrusion, krGEfieldSet_spine, EventValue, spine),
    KR_FIELD_STORE(VpExtrusion, krGEfieldIS, Interface, isList),
};

// The list read replaces, and releases, the one the record held.
template <typename List> int takeList(List& target, void* value, void (*clear)(List*)) {
    // The struct copy gives the record the count and array that were read, so the record takes
    // them over.
    auto* read = static_cast<List*>(value);
    // If the value read already holds the record's own array, clearing first would release the
    // array that is about to be kept.
    if (target.array != read->array)
        clear(&target);
    target = *read;
    return 0;
}

// Traversal goes on after the last node of this record's subtree. A record with no subtree goes on
// at its next node, so nothing under it is visited again.
void setNextAfterSubtree(VpNodeList* record) {
    record->nextAfterSubtree =
        record->lastOfSubtree != nullptr ? record->lastOfSubtree->next : record->next;
}

// The version decides which texture node in force fills the leaf: krPFsetKrImageTexture for VRML
// 2.0 and krPFsetKrTexture for VRML 1.0. Any other version code gives -1.
int fillTexture(int version, KrTexture* texture) {
    if (version == krGEversionMovingWorlds)
        return krPFsetKrImageTexture(texture);
    if (version == krGEversionVRML10)
        return krPFsetKrTexture(texture);
    return -1;
}

// Binds the record's version into the filler and gives it to changeLeafTexture for the leaf's
// texture part. The filler's result comes back unchanged.
int fillLeafTexture(int version, KrLazyPart<KrTexture>& texture) {
    return changeLeafTexture(texture,
                             [version](KrTexture& own) { return fillTexture(version, &own); });
}

// The leaf's node head: the record's DEF name and the parser's world.
int nameLeafNode(KrNode& head, const VpNodeList* record) {
    // The world is set before the name check, so an unnamed leaf still belongs to the parser's
    // world.
    head.world = krPFgetKrWorld();
    if (record->defName == nullptr)
        return 0;
    // Any name the head already held is freed before it is replaced, so a second call does not
    // leak it.
    krFree(head.comment[1]);
    head.comment[1] = krStrdup(record->defName);
    // When the copy fails the slot is left null and kNoMemory is returned; the world stays set.
    return head.comment[1] != nullptr ? 0 : kNoMemory;
}

// Gives the node data of the first node in an SFNode cell, or nullptr for an empty cell. A USE
// node is followed to its DEF record, so a shared Color or Normal gives the DEF's values.
template <typename Record> const Record* cellData(const VpSFNode& cell) {
    if (cell.count < 1 || cell.first == nullptr)
        return nullptr;
    const VpNodeList* node = cell.first;
    if (node->kind == krPEnodeUSE && node->defRecord != nullptr)
        node = node->defRecord;
    return static_cast<const Record*>(node->nodeData);
}

// A grid asks for xDimension * zDimension heights; a list that holds fewer
// would be read past its end by whoever draws the grid.
bool hasHeightsForDimensions(const VpElevationGrid& grid) {
    // The product is taken in 64 bits so that large dimensions cannot overflow. For example, 70000
    // by 70000 is 4.9e9, past the int32 range. A 3 by 4 grid needs 12 heights, so 11 values are
    // refused. A zero dimension passes with no heights at all.
    const int64_t wanted = int64_t{grid.xDimension} * int64_t{grid.zDimension};
    // A negative dimension is refused even when the product is small, for example -1 by 0.
    if (grid.xDimension >= 0 && grid.zDimension >= 0 && wanted <= int64_t{grid.height.count})
        return true;
    krPFwarning("krPFnewLeafElevationGrid",
                "xDimension %d by zDimension %d needs more than the %d height values.",
                grid.xDimension, grid.zDimension, grid.height.count);
    return false;
}

// Fills the leaf in a fixed order: name, texture, material, the optional lists, the heights, then
// the plain values. On a failure it returns at once and leaves a partly filled leaf, which the
// caller deletes.
int fillGridLeaf(KrMwElevationGrid& leaf, const VpNodeList* record, const VpElevationGrid& grid) {
    if (int result = nameLeafNode(leaf.node.head, record); result != 0)
        return result;
    if (int result = fillLeafTexture(record->version, leaf.shape.texture); result != 0)
        return result;
    if (int result = krPFsetKrMaterial(&leaf.shape.material); result != 0)
        return result;
    // A cell without data leaves the leaf's own colour, normal or texture-coordinate list as it
    // is.
    if (const auto* colors = cellData<VpColor>(grid.color))
        if (int result = krGFcopyMFColor(&leaf.color, &colors->color); result != 0)
            return result;
    if (const auto* normals = cellData<VpNormal>(grid.normal))
        if (int result = krGFcopyMFVec3f(&leaf.normal, &normals->vector); result != 0)
            return result;
    if (const auto* points = cellData<VpTextureCoordinate2>(grid.texCoord))
        if (int result = krGFcopyMFVec2f(&leaf.texCoord, &points->point); result != 0)
            return result;
    if (int result = krGFcopyMFFloat(&leaf.height, &grid.height); result != 0)
        return result;
    leaf.colorPerVertex = grid.colorPerVertex;
    leaf.normalPerVertex = grid.normalPerVertex;
    leaf.xDimension = grid.xDimension;
    leaf.xSpacing = grid.xSpacing;
    leaf.zDimension = grid.zDimension;
    leaf.zSpacing = grid.zSpacing;
    leaf.creaseAngle = grid.creaseAngle;
    leaf.ccw = grid.ccw;
    leaf.solid = grid.solid;
    return 0;
}

// Same order as the grid, but the four lists are always copied, because every Extrusion record
// holds them from its defaults.
int fillExtrusionLeaf(KrMwExtrusion& leaf, const VpNodeList* record, const VpExtrusion& shape) {
    if (int result = nameLeafNode(leaf.node.head, record); result != 0)
        return result;
    if (int result = fillLeafTexture(record->version, leaf.shape.texture); result != 0)
        return result;
    if (int result = krPFsetKrMaterial(&leaf.shape.material); result != 0)
        return result;
    if (int result = krGFcopyMFRotation(&leaf.orientation, &shape.orientation); result != 0)
        return result;
    if (int result = krGFcopyMFVec2f(&leaf.crossSection, &shape.crossSection); result != 0)
        return result;
    if (int result = krGFcopyMFVec2f(&leaf.scale, &shape.scale); result != 0)
        return result;
    if (int result = krGFcopyMFVec3f(&leaf.spine, &shape.spine); result != 0)
        return result;
    leaf.beginCap = shape.beginCap;
    leaf.endCap = shape.endCap;
    leaf.creaseAngle = shape.creaseAngle;
    leaf.ccw = shape.ccw;
    leaf.convex = shape.convex;
    leaf.solid = shape.solid;
    return 0;
}

// The report names the node kind that could not be attached. The result is returned, so the caller
// decides whether the failure stops the traversal.
int attachOrReport(int (*attach)(KrObj*), KrObj* object, const char* nodeName) {
    const int result = attach(object);
    if (result != 0)
        krPFmessage(__LINE__, __FILE__, 0, kMsgCannotAttachToShape, nodeName);
    return result;
}

// Releases the three node cells and the height list.
void clearGrid(VpElevationGrid& grid) {
    krPFclearSFNode(&grid.color);
    krPFclearSFNode(&grid.normal);
    krPFclearSFNode(&grid.texCoord);
    krGFclearMFFloat(&grid.height);
}

// Used both when the defaults cannot be made and when a record is deleted.
void clearExtrusion(VpExtrusion& shape) {
    krGFclearMFVec2f(&shape.crossSection);
    krGFclearMFRotation(&shape.orientation);
    krGFclearMFVec2f(&shape.scale);
    krGFclearMFVec3f(&shape.spine);
}

// The VRML 2.0 defaults of the lists: a unit square, no turn, no scaling, a
// spine of one unit up.
bool fillExtrusionDefaults(VpExtrusion& shape) {
    // The positional fields map to beginCap 1, ccw 1, convex 1, creaseAngle 0, crossSection empty,
    // endCap 1, orientation empty, scale empty, solid 1, spine empty and isList empty.
    shape = VpExtrusion{1, 1, 1, 0.0, {}, 1, {}, {}, 1, {}, {}};
    // On any failure all four lists are released, because the ones made before the failing list
    // already hold arrays.
    if (krGFinitMFVec2f(&shape.crossSection, 5) != 0 ||
        krGFinitMFRotation(&shape.orientation, 1) != 0 || krGFinitMFVec2f(&shape.scale, 1) != 0 ||
        krGFinitMFVec3f(&shape.spine, 2) != 0) {
        clearExtrusion(shape);
        return false;
    }
    // Five points, the last repeating the first, so the square's outline closes.
    const KrSFVec2f square[5] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}, {1, 1}};
    for (int i = 0; i < 5; ++i)
        shape.crossSection.array[i] = square[i];
    // A rotation of angle 0 about the z axis, which turns nothing.
    shape.orientation.array[0] = KrSFRotation{0, 0, 1, 0};
    shape.scale.array[0] = KrSFVec2f{1, 1};
    // The two spine points run from the origin to (0, 1, 0).
    shape.spine.array[0] = KrSFVec3f{0, 0, 0};
    shape.spine.array[1] = KrSFVec3f{0, 1, 0};
    return true;
}

} // namespace

// --- ElevationGrid --------------------------------------------------------------------------

void* krPFnewElevationGrid() {
    // Every other field starts at zero, so the dimensions and spacings are 0 until the file sets
    // them.
    VpElevationGrid defaults{};
    defaults.ccw = defaults.colorPerVertex = defaults.normalPerVertex = defaults.solid = 1;
    return newRecord("krPFnewElevationGrid", "VpElevationGrid", defaults);
}

void krPFdelElevationGrid(void* data) {
    // Null data skips the clearing but still goes to deleteRecord.
    if (auto* grid = static_cast<VpElevationGrid*>(data))
        clearGrid(*grid);
    deleteRecord<VpElevationGrid>(data);
}

int krPFsetElevationGrid(VpNodeList* record, VpFieldList* field, void* value) {
    return storeFieldByTable(kElevationGridStores, record, field, value);
}

int krPFsrhElevationGrid(VpFieldList* field) {
    return krPFsearchFieldInfo(kElevationGridFields, field);
}

int krPFtrvElevationGrid(VpNodeList* record) {
    assert(record != nullptr);
    const char* name = "krPFtrvElevationGrid";
    // VRML 1.0 has no ElevationGrid: like any node a VRML 1.0 reading cannot
    // build, it is reported and skipped rather than failing the whole file.
    if (record->version == krGEversionVRML10) {
        krPFconsoleMessage(name, kMsgUnsupportedNodeIgnored, record->line, "ElevationGrid");
        setNextAfterSubtree(record);
        return 0;
    }
    if (record->version != krGEversionMovingWorlds)
        return -1;
    // A grid outside a Shape's geometry field makes no object; its subtree is skipped and reading
    // goes on.
    if (krPFjudgeTravNode(record, "Shape", "geometry") == 0) {
        setNextAfterSubtree(record);
        return 0;
    }
    auto* grid = static_cast<VpElevationGrid*>(record->nodeData);
    if (grid == nullptr)
        return -1;
    // The object has to exist before the cells are traversed and the leaf is made.
    if (int result = krPFnewKrObj(record); result != 0)
        return result;
    PushedSlots pushed;
    // The color, normal and texCoord cells go, in that order, into the Color, Normal and
    // TextureCoordinate2 element slots. The first failure deletes the object and stops.
    for (const auto& [cell, slot] :
         {std::pair{&grid->color, krPEelementColor}, std::pair{&grid->normal, krPEelementNormal},
          std::pair{&grid->texCoord, krPEelementTextureCoordinate2}})
        if (int result = pushed.traverse(record, cell, slot); result != 0) {
            krPFdelKrObjForVpNodeList(name, record);
            return result;
        }
    // An object without its leaf belongs to nothing: it goes with the failure.
    if (int result = krPFnewKrLeaf(record); result != 0) {
        krPFwarning(name, "krPFnewKrLeaf( ) failed.");
        krPFdelKrObjForVpNodeList(name, record);
        return result;
    }
    // The grid's solid flag decides the back faces of the new leaf.
    krPFsetBackfaceInKrFace(krGEElevationGrid, record->leaves, grid->solid);
    applyKavoAppearanceInForce(record, name);
    krPFsetRTInKrObj(record);
    krPFaddKrLeaf(record);
    // This runs the trvRest step, krPFtrvRestElevationGrid, which attaches appearance and the
    // lists. If it fails, the object is deleted.
    if (int result = krPFtrvRestMW(record); result != 0) {
        krPFdelKrObjForVpNodeList(name, record);
        return result;
    }
    // The bounding cube is computed only after the leaf and the attachments are in place.
    krPFsetBoundingCube(record);
    setNextAfterSubtree(record);
    return 0;
}

// Gives -1 when the record has no data or too few heights, and kNoMemory when the leaf cannot be
// allocated. When filling fails the leaf is deleted, so no half-made leaf is left behind. On
// success the record's leaves point at the leaf's shape head.
int krPFnewLeafElevationGrid(VpNodeList* record) {
    const auto* grid = static_cast<const VpElevationGrid*>(record->nodeData);
    if (grid == nullptr || !hasHeightsForDimensions(*grid))
        return -1;
    KrMwElevationGrid* leaf = krGFnewKrMwElevationGrid();
    if (leaf == nullptr) {
        krPFwarning("krPFnewLeafElevationGrid", "cannot allocate memory for KrMwElevationGrid.");
        return kNoMemory;
    }
    if (int result = fillGridLeaf(*leaf, record, *grid); result != 0) {
        krGFdeleteKrMwElevationGrid(leaf);
        return result;
    }
    record->leaves = &leaf->shape.head;
    return 0;
}

// A record with no object gives 0. Only an appearance failure stops here: Color and Normal
// failures are reported and the steps go on, and the texture-coordinate result is what is
// returned.
int krPFtrvRestElevationGrid(VpNodeList* record) {
    KrObj* object = record->obj;
    if (object == nullptr)
        return 0;
    if (int result = attachOrReport(krPFattachAppearanceToShape, object, "Appearance"); result != 0)
        return result;
    attachOrReport(krPFattachColorToShape, object, "Color");
    attachOrReport(krPFattachNormalToShape, object, "Normal");
    return attachOrReport(krPFattachTextureCoordinateToShape, object, "TextureCoordinate");
}

const VpFieldInfo* krPFgetFieldInfoElevationGrid() {
    return kElevationGridFields;
}

// --- Extrusion ------------------------------------------------------------------------------

void* krPFnewExtrusion() {
    // The defaults are built locally first, because their lists need allocation that can fail
    // before any record exists.
    VpExtrusion defaults{};
    if (!fillExtrusionDefaults(defaults)) {
        krPFwarning("krPFnewExtrusion", "cannot allocate memory for %s.", "VpExtrusion");
        return nullptr;
    }
    void* record = newRecord("krPFnewExtrusion", "VpExtrusion", defaults);
    // When newRecord gives nothing, the lists made for the defaults are released here.
    if (record == nullptr)
        clearExtrusion(defaults);
    return record;
}

void krPFdelExtrusion(void* data) {
    if (auto* shape = static_cast<VpExtrusion*>(data))
        clearExtrusion(*shape);
    deleteRecord<VpExtrusion>(data);
}

int krPFsetExtrusion(VpNodeList* record, VpFieldList* field, void* value) {
    // A null record or a record without data gives -1, as does a null field.
    auto* shape = static_cast<VpExtrusion*>(record != nullptr ? record->nodeData : nullptr);
    if (shape == nullptr || field == nullptr)
        return -1;
    // The four list fields replace the record's list through takeList. Every other field id goes
    // by the store table.
    switch (field->fieldId) {
    case krGEfieldCrossSection:
        return takeList(shape->crossSection, value, krGFclearMFVec2f);
    case krGEfieldScale:
        return takeList(shape->scale, value, krGFclearMFVec2f);
    case krGEfieldOrientation:
        return takeList(shape->orientation, value, krGFclearMFRotation);
    case krGEfieldSpine:
        return takeList(shape->spine, value, krGFclearMFVec3f);
    default:
        return storeFieldByTable(kExtrusionStores, record, field, value);
    }
}

int krPFsrhExtrusion(VpFieldList* field) {
    return krPFsearchFieldInfo(kExtrusionFields, field);
}

int krPFtrvExtrusion(VpNodeList* record) {
    assert(record != nullptr);
    // The subtree is skipped whatever the version, and returning 0 lets the rest of the file be
    // read.
    krPFconsoleMessage("krPFtrvExtrusion", kMsgUnsupportedNodeIgnored, record->line, "Extrusion");
    setNextAfterSubtree(record);
    return 0;
}

// Same steps as the grid leaf, without the height check: -1 without data, kNoMemory when
// allocation fails, and the leaf deleted when filling fails.
int krPFnewLeafExtrusion(VpNodeList* record) {
    const auto* shape = static_cast<const VpExtrusion*>(record->nodeData);
    if (shape == nullptr)
        return -1;
    KrMwExtrusion* leaf = krGFnewKrMwExtrusion();
    if (leaf == nullptr) {
        krPFwarning("krPFnewLeafExtrusion", "cannot allocate memory for KrMwExtrusion.");
        return kNoMemory;
    }
    if (int result = fillExtrusionLeaf(*leaf, record, *shape); result != 0) {
        krGFdeleteKrMwExtrusion(leaf);
        return result;
    }
    record->leaves = &leaf->shape.head;
    return 0;
}

// Only appearance is attached for an Extrusion. A record with no object gives 0.
int krPFtrvRestExtrusion(VpNodeList* record) {
    if (record->obj == nullptr)
        return 0;
    return attachOrReport(krPFattachAppearanceToShape, record->obj, "Appearance");
}

const VpFieldInfo* krPFgetFieldInfoExtrusion() {
    return kExtrusionFields;
}

// --- Dispatch rows --------------------------------------------------------------------------

const VpNodeReader krPFElevationGridReader = {krPFnewElevationGrid,
                                              krPFdelElevationGrid,
                                              krPFsetElevationGrid,
                                              krPFsrhElevationGrid,
                                              krPFtrvElevationGrid,
                                              krPFnewLeafElevationGrid,
                                              nullptr,
                                              krPFtrvRestElevationGrid,
                                              krPFgetFieldInfoElevationGrid};

// Same slot order as the grid's row: new, del, set, srh, trv, new leaf, an empty slot, trvRest and
// field info.
const VpNodeReader krPFExtrusionReader = {
    krPFnewExtrusion, krPFdelExtrusion,     krPFsetExtrusion,
    krPFsrhExtrusion, krPFtrvExtrusion,     krPFnewLeafExtrusion,
    nullptr,          krPFtrvRestExtrusion, krPFgetFieldInfoExtrusion};
