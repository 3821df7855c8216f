/*
 * Builds scene objects for Cone, Cylinder, Sphere, Cube and Box nodes and exports one reader row
 * for each. Each reader keeps a parser record that is filled through its field and store tables.
 * Traversal picks a road by file version: it builds the leaf chain from the record, makes the
 * object, applies the appearance or extensions in force, sets the transform, runs the node's rest
 * step and computes the bounding cube. New leaves stay in a LeafChain until every one has its
 * texture and material, so any failure frees them. Cube and Box register a shared eight-corner
 * list in their rest step and point their face leaves at it.
 */
#include "primitive_readers.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

#include "base/field_types.h"
#include "base/memory.h"
#include "base/node_types.h"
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
#include "scene/extension.h"
#include "scene/leaf.h"
#include "scene/object.h"
#include "traversal.h"
#include "value_readers.h"

namespace {

// Returned by outOfMemory, so every allocation failure in the leaf builders yields this one code.
constexpr int kNoMemory = -5;

// --- Records ----------------------------------------------------------------------------

// --- Fields -----------------------------------------------------------------------------

constexpr VpFieldInfo kEndRow = {0, 0, 0, ""};

// Each row gives kind, value type, field id and name; only the parts row is marked kFieldVrml10.
// The table ends at kEndRow, since krPFsearchFieldInfo gets it without a length.
constexpr VpFieldInfo kConeFields[] = {
    {kField, krGEsfFloat, krGEfieldBottomRadius, "bottomRadius"},
    {kField, krGEsfFloat, krGEfieldHeight, "height"},
    {kField, krGEsfBool, krGEfieldSide, "side"},
    {kField, krGEsfBool, krGEfieldBottom, "bottom"},
    {kFieldVrml10, krGEsfBitMask, krGEfieldParts, "parts"},
    kEndRow,
};
// Each row ties a field id to a VpCone member and a storage kind; the SFBool fields land as Int32
// flags in side and bottom. The IS row has no matching field row, and this table has no end row.
constexpr FieldStore kConeStores[] = {
    KR_FIELD_STORE(VpCone, krGEfieldBottomRadius, Float, bottomRadius),
    KR_FIELD_STORE(VpCone, krGEfieldHeight, Float, height),
    KR_FIELD_STORE(VpCone, krGEfieldSide, Int32, side),
    KR_FIELD_STORE(VpCone, krGEfieldBottom, Int32, bottom),
    KR_FIELD_STORE(VpCone, krGEfieldParts, BitMask, parts),
    KR_FIELD_STORE(VpCone, krGEfieldIS, Interface, isList),
};

// Same layout as the Cone rows, with top and radius added and parts again marked kFieldVrml10.
constexpr VpFieldInfo kCylinderFields[] = {
    {kField, krGEsfBool, krGEfieldBottom, "bottom"},
    {kField, krGEsfFloat, krGEfieldHeight, "height"},
    {kField, krGEsfFloat, krGEfieldRadius, "radius"},
    {kField, krGEsfBool, krGEfieldSide, "side"},
    {kField, krGEsfBool, krGEfieldTop, "top"},
    {kFieldVrml10, krGEsfBitMask, krGEfieldParts, "parts"},
    kEndRow,
};
// side, top and bottom hold 1 or 0 as Int32; in VRML 1.0 krPFtrvCylinder overwrites them from
// parts.
constexpr FieldStore kCylinderStores[] = {
    KR_FIELD_STORE(VpCylinder, krGEfieldBottom, Int32, bottom),
    KR_FIELD_STORE(VpCylinder, krGEfieldHeight, Float, height),
    KR_FIELD_STORE(VpCylinder, krGEfieldRadius, Float, radius),
    KR_FIELD_STORE(VpCylinder, krGEfieldSide, Int32, side),
    KR_FIELD_STORE(VpCylinder, krGEfieldTop, Int32, top),
    KR_FIELD_STORE(VpCylinder, krGEfieldParts, BitMask, parts),
    KR_FIELD_STORE(VpCylinder, krGEfieldIS, Interface, isList),
};

// Only a radius is readable; the store rows add the IS list.
constexpr VpFieldInfo kSphereFields[] = {
    {kField, krGEsfFloat, krGEfieldRadius, "radius"},
    kEndRow,
};
constexpr FieldStore kSphereStores[] = {
    KR_FIELD_STORE(VpSphere, krGEfieldRadius, Float, radius),
    KR_FIELD_STORE(VpSphere, krGEfieldIS, Interface, isList),
};

// Every Cube row is marked kFieldVrml10, and krPFtrvCube takes only the VRML 1.0 road.
constexpr VpFieldInfo kCubeFields[] = {
    {kFieldVrml10, krGEsfFloat, krGEfieldWidth, "width"},
    {kFieldVrml10, krGEsfFloat, krGEfieldHeight, "height"},
    {kFieldVrml10, krGEsfFloat, krGEfieldDepth, "depth"},
    kEndRow,
};
// No IS row here: VpCube has no isList, so newRecord and deleteRecord neither link nor clear one.
constexpr FieldStore kCubeStores[] = {
    KR_FIELD_STORE(VpCube, krGEfieldWidth, Float, width),
    KR_FIELD_STORE(VpCube, krGEfieldHeight, Float, height),
    KR_FIELD_STORE(VpCube, krGEfieldDepth, Float, depth),
};

// size is one SFVec3f; krPFtrvRestBox uses its x, y and z as the corner list's width, height and
// depth.
constexpr VpFieldInfo kBoxFields[] = {
    {kField, krGEsfVec3f, krGEfieldSize, "size"},
    kEndRow,
};
constexpr FieldStore kBoxStores[] = {
    KR_FIELD_STORE(VpBox, krGEfieldSize, Vec3, size),
    KR_FIELD_STORE(VpBox, krGEfieldIS, Interface, isList),
};

// --- Leaf chains -------------------------------------------------------------------------

// A chain under construction; whatever is still held when it goes out of
// scope is deleted, so every failure road frees the leaves made so far.
class LeafChain {
  public:
    LeafChain() = default;
    // Takes ownership of a chain that is already built, which may hold several linked leaves.
    explicit LeafChain(KrLeaf* first) : first_(first) {}
    LeafChain(const LeafChain&) = delete;
    LeafChain& operator=(const LeafChain&) = delete;
    // krDeleteLeaf returns the next leaf, which drives the walk; an empty or released chain
    // deletes nothing.
    ~LeafChain() {
        for (KrLeaf* leaf = first_; leaf != nullptr;)
            leaf = krDeleteLeaf(leaf);
    }

    // Walks to the last next pointer, so each append costs the chain's length; any leaves linked
    // after the appended one come along.
    void append(KrLeaf* leaf) {
        KrLeaf** end = &first_;
        while (*end != nullptr)
            end = &(*end)->next;
        *end = leaf;
    }
    KrLeaf* first() const { return first_; }
    // Gives up ownership: the caller gets the first leaf, and the destructor then frees nothing.
    KrLeaf* release() { return std::exchange(first_, nullptr); }

  private:
    KrLeaf* first_ = nullptr;
};

// A plain pointer reinterpretation; the caller must know the leaf's real kind from the constructor
// that made it or from its leafType.
template <typename Leaf> Leaf* asLeaf(KrLeaf* leaf) {
    return reinterpret_cast<Leaf*>(leaf);
}

// Overwrites the leafType the constructor set, so one circle constructor serves the cone bottom
// and both cylinder caps; it returns null only when that constructor fails.
KrLeaf* newCircle(int leafType, double radius, double height) {
    KrLeaf* leaf = krNewCircleLeaf();
    if (leaf == nullptr)
        return nullptr;
    leaf->leafType = leafType;
    asLeaf<KrCircle>(leaf)->radius = radius;
    asLeaf<KrCircle>(leaf)->height = height;
    return leaf;
}

// What completing a leaf takes beyond its texture and material.
struct Completion {
    bool cornerTexture = false;   // four texture corners for a face
    bool materialBinding = false; // the binding code in force, for a Cube
};

// Picks the texture filler by file version; any other version gives -1, which stops completeLeaf
// before the material.
int fillTexture(int version, KrTexture* texture) {
    if (version == krGEversionMovingWorlds)
        return krPFsetKrImageTexture(texture);
    if (version == krGEversionVRML10)
        return krPFsetKrTexture(texture);
    return -1;
}

// Texture first, inside changeLeafTexture's callback, then material, then the optional binding.
// The first nonzero result is returned and the later steps are skipped. The binding step runs only
// on a krFaceLeaf and gives no result back.
int completeLeaf(int version, KrLeaf* leaf, Completion completion) {
    KrShape* shape = asLeaf<KrShape>(leaf);
    if (int result = changeLeafTexture(shape->texture,
                                       [&](KrTexture& texture) {
                                           if (int result = fillTexture(version, &texture))
                                               return result;
                                           if (!completion.cornerTexture)
                                               return 0;
                                           // Face leaves take four UV corners on top of the
                                           // texture filled above.
                                           return krPFset4PointUVInKrTexture(&texture);
                                       });
        result != 0)
        return result;
    if (int result = krPFsetKrMaterial(&shape->material); result != 0)
        return result;
    if (completion.materialBinding && leaf->leafType == krFaceLeaf)
        krPFsetKrMaterialBinding(&asLeaf<KrFace>(leaf)->materialBinding);
    return 0;
}

// Gives the completed chain to the record as its pending leaves; on a failed
// step the chain is dropped and nothing is pending.
int handOverChain(VpNodeList* record, LeafChain& chain, Completion completion = {}) {
    // Every leaf is completed before ownership moves. If the second of three fails, the record
    // gets nothing, and the caller's chain deletes all three when it goes out of scope.
    for (KrLeaf* leaf = chain.first(); leaf != nullptr; leaf = leaf->next)
        if (int result = completeLeaf(record->version, leaf, completion); result != 0)
            return result;
    // An empty chain, as from a Cone with side and bottom both 0, leaves null pending and still
    // returns 0.
    record->leaves = chain.release();
    return 0;
}

// Callers return this at once, so their LeafChain frees whatever was already built.
int outOfMemory(const char* functionName, const char* recordName) {
    krPFwarning(functionName, "cannot allocate memory for %s.", recordName);
    return kNoMemory;
}

// --- Corner list of a Cube or Box ---------------------------------------------------------

void fillCorners(KrSFVec3f* corners, double width, double height, double depth) {
    // Half-extents centre the box on the origin: width 2, height 4 and depth 6 give w 1, h 2, d 3
    // and a first corner of (-1, 2, 3).
    const double w = width / 2;
    const double h = height / 2;
    const double d = depth / 2;
    // The first four corners lie at z = +d and the last four at z = -d; corners must have room for
    // eight, which registerCorners sizes.
    const KrSFVec3f layout[8] = {{-w, h, d}, {-w, -h, d}, {w, -h, d},   {w, h, d},
                                 {w, h, -d}, {w, -h, -d}, {-w, -h, -d}, {-w, h, -d}};
    std::copy(std::begin(layout), std::end(layout), corners);
}

// Frees the vertex array and then the list itself; called only for a list that no object has
// taken.
void releaseCorners(KrExtIndexedFaceSet* corners) {
    krGFclearMFVec3f(&corners->vertices);
    krFree(corners);
}

// The face leaves learn where their corners are only once the object owns
// the list: a refused registration frees the list, and no leaf may be left
// pointing at it.
int registerCorners(const char* functionName, KrObj* object, double width, double height,
                    double depth) {
    // Zeroing the fresh list makes every member start empty before vertices gets its eight slots.
    auto* corners = static_cast<KrExtIndexedFaceSet*>(krMalloc(sizeof(KrExtIndexedFaceSet)));
    if (corners == nullptr)
        return outOfMemory(functionName, "KrExtIndexedFaceSet");
    *corners = KrExtIndexedFaceSet{};
    // Here the list holds no vertices yet, so freeing the struct alone releases it.
    if (int result = krGFinitMFVec3f(&corners->vertices, 8); result != 0) {
        krFree(corners);
        return result;
    }
    fillCorners(corners->vertices.array, width, height, depth);
    // A refused registration is warned about and reported as 0, so traversal goes on with an
    // object that has no corner list.
    if (krRegisterObjExtension(object, krIndexedFaceSetNode, corners) != 0) {
        krPFwarning(functionName, "krRegisterObjExtension( ) failed.");
        releaseCorners(corners);
        return 0;
    }
    // Only krFaceLeaf leaves take the pointer, and every such leaf of the object shares this one
    // list.
    for (KrLeaf* leaf = object->firstLeaf; leaf != nullptr; leaf = leaf->next)
        if (leaf->leafType == krFaceLeaf)
            asLeaf<KrFace>(leaf)->faceSet = corners;
    return 0;
}

// --- Traversal roads ----------------------------------------------------------------------

void setNextAfterSubtree(VpNodeList* record) {
    // Skips the children: the record after the last descendant, or the plain next record when
    // there is no descendant.
    record->nextAfterSubtree =
        record->lastOfSubtree != nullptr ? record->lastOfSubtree->next : record->next;
}

// The leaves first, then the object that takes them. A failed leaf builder
// leaves an object without leaves.
int makeObject(const char* functionName, VpNodeList* record) {
    // A failed leaf builder is only warned about; krPFnewKrObj still runs with whatever
    // record->leaves holds.
    if (krPFnewKrLeaf(record) != 0)
        krPFwarning(functionName, "krPFnewKrLeaf( ) failed.");
    if (int result = krPFnewKrObj(record); result != 0) {
        // The object was refused, so the pending leaves are deleted at scope end, and
        // record->leaves is cleared so it points at no freed leaf.
        LeafChain pending(record->leaves);
        record->leaves = nullptr;
        return result;
    }
    return 0;
}

using RestStep = int (*)(VpNodeList* record);

// Whatever the rest step refuses takes the object with it; a complete object
// gets its bounding cube.
int finishObject(const char* functionName, VpNodeList* record, RestStep rest) {
    // Transform and leaves go into the object before the rest step, which works on record->obj.
    krPFsetRTInKrObj(record);
    krPFaddKrLeaf(record);
    if (int result = rest(record); result != 0) {
        // On this road the subtree skip is not set and no bounding cube is computed.
        krPFdelKrObjForVpNodeList(functionName, record);
        return result;
    }
    // Only an object that passed its rest step gets a bounding cube, and its children are then
    // skipped.
    krPFsetBoundingCube(record);
    setNextAfterSubtree(record);
    return 0;
}

// A VRML 2.0 primitive is geometry of a Shape and nothing else.
int traverseInShape(const char* functionName, VpNodeList* record) {
    // A zero judgement means the record is not a Shape's geometry; its subtree is skipped and 0
    // returned, so no object is made and the traversal goes on.
    if (krPFjudgeTravNode(record, "Shape", "geometry") == 0) {
        setNextAfterSubtree(record);
        return 0;
    }
    if (int result = makeObject(functionName, record); result != 0)
        return result;
    // The appearance in force is applied once the object exists and before finishObject.
    applyKavoAppearanceInForce(record, functionName);
    return finishObject(functionName, record, krPFtrvRestMW);
}

int traverseVrml10(const char* functionName, VpNodeList* record) {
    if (int result = makeObject(functionName, record); result != 0)
        return result;
    // VRML 1.0 applies the extension nodes in force instead of an appearance, and it uses the 1.0
    // rest step.
    applyExtensionsInForce(record, functionName);
    return finishObject(functionName, record, krPFtrvRest10);
}

int traverseByVersion(const char* functionName, VpNodeList* record) {
    // Any version other than these two fails with -1 and builds nothing.
    switch (record->version) {
    case krGEversionMovingWorlds:
        return traverseInShape(functionName, record);
    case krGEversionVRML10:
        return traverseVrml10(functionName, record);
    default:
        return -1;
    }
}

// In VRML 1.0 the parts mask decides which parts exist.
int32_t hasPart(KrSFBitMask parts, VpPrimitivePart part) {
    // krPEpartsAll turns on every part. For example, parts = Sides|Bottom (10) gives Sides 10 & 3
    // = 2, so 1; Top 10 & 5 = 0, so 0.
    return (parts & (krPEpartsAll | part)) != 0 ? 1 : 0;
}

int attachAppearance(const char* functionName, VpNodeList* record) {
    // A missing object is warned about but counts as success, so the rest step passes.
    if (record->obj == nullptr) {
        krPFwarning(functionName, "No created to KrObj.");
        return 0;
    }
    // A failed attachment is reported through the parser message and its result returned, which
    // makes finishObject delete the object.
    if (int result = krPFattachAppearanceToShape(record->obj); result != 0) {
        krPFmessage(__LINE__, __FILE__, 0, kMsgCannotAttachToShape, "Appearance");
        return result;
    }
    return 0;
}

int attachAppearanceInVrml20(const char* functionName, VpNodeList* record) {
    // Outside MovingWorlds files this returns 0 without touching the object, so the Cone, Cylinder
    // and Sphere rest steps pass at once.
    if (record->version != krGEversionMovingWorlds)
        return 0;
    return attachAppearance(functionName, record);
}

// Assumes nodeData was made by the matching krPFnew function; no type check is made.
template <typename Record> Record* dataOf(VpNodeList* record) {
    return static_cast<Record*>(record->nodeData);
}

} // namespace

// Exported so that other readers take the same VRML 1.0 road as a Cube.
int traverseVrml10Primitive(const char* functionName, VpNodeList* record) {
    return traverseVrml10(functionName, record);
}

// No corner texture and no binding: the completion of a plain shape leaf.
int fillShapeLeafParts(int version, KrLeaf* leaf) {
    return completeLeaf(version, leaf, {});
}

// --- Cone ---------------------------------------------------------------------------------

void* krPFnewCone() {
    // In member order: bottomRadius 1, height 2, side and bottom on, parts all, empty IS list.
    return newRecord<VpCone>("krPFnewCone", "VpCone", {1.0, 2.0, 1, 1, krPEpartsAll, {}});
}

void krPFdelCone(void* data) {
    deleteRecord<VpCone>(data);
}

int krPFsetCone(VpNodeList* record, VpFieldList* field, void* value) {
    return storeFieldByTable(kConeStores, record, field, value);
}

int krPFsrhCone(VpFieldList* field) {
    return krPFsearchFieldInfo(kConeFields, field);
}

int krPFtrvCone(VpNodeList* record) {
    // In VRML 1.0 the parts mask replaces whatever side and bottom held; with the default
    // krPEpartsAll both become 1.
    if (record->version == krGEversionVRML10) {
        VpCone* cone = dataOf<VpCone>(record);
        cone->side = hasPart(cone->parts, krPEpartsSides);
        cone->bottom = hasPart(cone->parts, krPEpartsBottom);
    }
    return traverseByVersion("krPFtrvCone", record);
}

int krPFnewLeafCone(VpNodeList* record) {
    const char* name = "krPFnewLeafCone";
    const VpCone* cone = dataOf<VpCone>(record);
    LeafChain chain;
    // Only the value 1 makes a part; the side leaf is built before the bottom, so the chain runs
    // side then bottom.
    if (cone->side == 1) {
        KrLeaf* side = krNewConeSideLeaf();
        if (side == nullptr)
            return outOfMemory(name, "KrConeSide");
        asLeaf<KrConeSide>(side)->bottomRadius = cone->bottomRadius;
        asLeaf<KrConeSide>(side)->height = cone->height;
        chain.append(side);
    }
    if (cone->bottom == 1) {
        KrLeaf* bottom = newCircle(krConeBottomLeaf, cone->bottomRadius, cone->height);
        // Returning here drops the chain, which deletes a side leaf already made.
        if (bottom == nullptr)
            return outOfMemory(name, "KrCircle");
        chain.append(bottom);
    }
    return handOverChain(record, chain);
}

int krPFtrvRestCone(VpNodeList* record) {
    return attachAppearanceInVrml20("krPFtrvRestCone", record);
}

const VpFieldInfo* krPFgetFieldInfoCone() {
    return kConeFields;
}

// --- Cylinder -----------------------------------------------------------------------------

void* krPFnewCylinder() {
    // In member order: bottom 1, height 2, radius 1, side 1, top 1, parts all, empty IS list.
    return newRecord<VpCylinder>("krPFnewCylinder", "VpCylinder",
                                 {1, 2.0, 1.0, 1, 1, krPEpartsAll, {}});
}

void krPFdelCylinder(void* data) {
    deleteRecord<VpCylinder>(data);
}

int krPFsetCylinder(VpNodeList* record, VpFieldList* field, void* value) {
    return storeFieldByTable(kCylinderStores, record, field, value);
}

int krPFsrhCylinder(VpFieldList* field) {
    return krPFsearchFieldInfo(kCylinderFields, field);
}

int krPFtrvCylinder(VpNodeList* record) {
    // For example, parts = Sides|Top (6) gives side 1, top 1 and bottom 0, since 6 & 9 = 0.
    if (record->version == krGEversionVRML10) {
        VpCylinder* cylinder = dataOf<VpCylinder>(record);
        cylinder->side = hasPart(cylinder->parts, krPEpartsSides);
        cylinder->top = hasPart(cylinder->parts, krPEpartsTop);
        cylinder->bottom = hasPart(cylinder->parts, krPEpartsBottom);
    }
    return traverseByVersion("krPFtrvCylinder", record);
}

int krPFnewLeafCylinder(VpNodeList* record) {
    const char* name = "krPFnewLeafCylinder";
    const VpCylinder* cylinder = dataOf<VpCylinder>(record);
    LeafChain chain;
    if (cylinder->side == 1) {
        KrLeaf* side = krNewCylinderSideLeaf();
        if (side == nullptr)
            return outOfMemory(name, "KrCylinderSide");
        // Both radii take the one radius value.
        asLeaf<KrCylinderSide>(side)->topRadius = cylinder->radius;
        asLeaf<KrCylinderSide>(side)->bottomRadius = cylinder->radius;
        asLeaf<KrCylinderSide>(side)->height = cylinder->height;
        chain.append(side);
    }
    // Caps come top first, then bottom; each wanted cap becomes a circle leaf of its type.
    const struct {
        int32_t wanted;
        int leafType;
    } caps[] = {{cylinder->top, krCylinderTopLeaf}, {cylinder->bottom, krCylinderBottomLeaf}};
    for (const auto& cap : caps) {
        if (cap.wanted != 1)
            continue;
        KrLeaf* circle = newCircle(cap.leafType, cylinder->radius, cylinder->height);
        // Returning here frees the side and any cap already in the chain.
        if (circle == nullptr)
            return outOfMemory(name, "KrCircle");
        chain.append(circle);
    }
    return handOverChain(record, chain);
}

int krPFtrvRestCylinder(VpNodeList* record) {
    return attachAppearanceInVrml20("krPFtrvRestCylinder", record);
}

const VpFieldInfo* krPFgetFieldInfoCylinder() {
    return kCylinderFields;
}

// --- Sphere -------------------------------------------------------------------------------

void* krPFnewSphere() {
    // Default radius 1 and an empty IS list.
    return newRecord<VpSphere>("krPFnewSphere", "VpSphere", {1.0, {}});
}

void krPFdelSphere(void* data) {
    deleteRecord<VpSphere>(data);
}

int krPFsetSphere(VpNodeList* record, VpFieldList* field, void* value) {
    return storeFieldByTable(kSphereStores, record, field, value);
}

int krPFsrhSphere(VpFieldList* field) {
    return krPFsearchFieldInfo(kSphereFields, field);
}

int krPFtrvSphere(VpNodeList* record) {
    return traverseByVersion("krPFtrvSphere", record);
}

int krPFnewLeafSphere(VpNodeList* record) {
    KrLeaf* sphere = krNewSphereLeaf();
    if (sphere == nullptr)
        return outOfMemory("krPFnewLeafSphere", "KrSphere");
    asLeaf<KrSphere>(sphere)->radius = dataOf<VpSphere>(record)->radius;
    // The chain takes the leaf at once, so a failure in handOverChain deletes it.
    LeafChain chain(sphere);
    return handOverChain(record, chain);
}

int krPFtrvRestSphere(VpNodeList* record) {
    return attachAppearanceInVrml20("krPFtrvRestSphere", record);
}

const VpFieldInfo* krPFgetFieldInfoSphere() {
    return kSphereFields;
}

// --- Cube ---------------------------------------------------------------------------------

void* krPFnewCube() {
    // Defaults are 2 by 2 by 2, and there is no IS list.
    return newRecord<VpCube>("krPFnewCube", "VpCube", {2.0, 2.0, 2.0});
}

void krPFdelCube(void* data) {
    deleteRecord<VpCube>(data);
}

int krPFsetCube(VpNodeList* record, VpFieldList* field, void* value) {
    return storeFieldByTable(kCubeStores, record, field, value);
}

int krPFsrhCube(VpFieldList* field) {
    return krPFsearchFieldInfo(kCubeFields, field);
}

int krPFtrvCube(VpNodeList* record) {
    // A Cube takes the VRML 1.0 road whatever the file version.
    return traverseVrml10("krPFtrvCube", record);
}

int krPFnewLeafCube(VpNodeList* record) {
    // The chain takes whatever krNewCubeLeaf returns as its first leaf, together with any leaves
    // linked after it.
    KrLeaf* faces = krNewCubeLeaf();
    if (faces == nullptr)
        return outOfMemory("krPFnewLeafCube", "KrFace");
    LeafChain chain(faces);
    // Faces need four texture corners, and a Cube also takes the material binding in force.
    return handOverChain(record, chain, {.cornerTexture = true, .materialBinding = true});
}

int krPFtrvRestCube(VpNodeList* record) {
    // The corners come after the object owns its face leaves, so registerCorners finds them
    // through object->firstLeaf.
    const VpCube* cube = dataOf<VpCube>(record);
    return registerCorners("krPFtrvRestCube", record->obj, cube->width, cube->height, cube->depth);
}

const VpFieldInfo* krPFgetFieldInfoCube() {
    return kCubeFields;
}

// --- Box ----------------------------------------------------------------------------------

void* krPFnewBox() {
    // Default size 2 by 2 by 2 and an empty IS list.
    return newRecord<VpBox>("krPFnewBox", "VpBox", {{2.0, 2.0, 2.0}, {}});
}

void krPFdelBox(void* data) {
    deleteRecord<VpBox>(data);
}

int krPFsetBox(VpNodeList* record, VpFieldList* field, void* value) {
    return storeFieldByTable(kBoxStores, record, field, value);
}

int krPFsrhBox(VpFieldList* field) {
    return krPFsearchFieldInfo(kBoxFields, field);
}

int krPFtrvBox(VpNodeList* record) {
    // A Box takes only the Shape road, whatever the file version.
    return traverseInShape("krPFtrvBox", record);
}

int krPFnewLeafBox(VpNodeList* record) {
    KrLeaf* faces = krNewCubeLeaf();
    if (faces == nullptr)
        return outOfMemory("krPFnewLeafBox", "KrFace");
    LeafChain chain(faces);
    // Like the Cube, but without the material binding.
    return handOverChain(record, chain, {.cornerTexture = true});
}

int krPFtrvRestBox(VpNodeList* record) {
    const char* name = "krPFtrvRestBox";
    const KrSFVec3f& size = dataOf<VpBox>(record)->size;
    // A nonzero corner result skips the appearance; a refused registration returns 0, and the
    // appearance is still attached.
    if (int result = registerCorners(name, record->obj, size.x, size.y, size.z); result != 0)
        return result;
    return attachAppearance(name, record);
}

const VpFieldInfo* krPFgetFieldInfoBox() {
    return kBoxFields;
}

// --- Dispatch rows ------------------------------------------------------------------------

const VpNodeReader krPFConeReader = {krPFnewCone, krPFdelCone,     krPFsetCone,
                                     krPFsrhCone, krPFtrvCone,     krPFnewLeafCone,
                                     nullptr,     krPFtrvRestCone, krPFgetFieldInfoCone};
// Each row lists new, delete, set, search, traverse, new-leaf, an empty seventh slot, rest and
// field-info, in that order; all five readers leave the seventh slot null.
const VpNodeReader krPFCylinderReader = {
    krPFnewCylinder, krPFdelCylinder,     krPFsetCylinder,
    krPFsrhCylinder, krPFtrvCylinder,     krPFnewLeafCylinder,
    nullptr,         krPFtrvRestCylinder, krPFgetFieldInfoCylinder};
const VpNodeReader krPFSphereReader = {krPFnewSphere, krPFdelSphere,     krPFsetSphere,
                                       krPFsrhSphere, krPFtrvSphere,     krPFnewLeafSphere,
                                       nullptr,       krPFtrvRestSphere, krPFgetFieldInfoSphere};
const VpNodeReader krPFCubeReader = {krPFnewCube, krPFdelCube,     krPFsetCube,
                                     krPFsrhCube, krPFtrvCube,     krPFnewLeafCube,
                                     nullptr,     krPFtrvRestCube, krPFgetFieldInfoCube};
const VpNodeReader krPFBoxReader = {krPFnewBox, krPFdelBox,     krPFsetBox,
                                    krPFsrhBox, krPFtrvBox,     krPFnewLeafBox,
                                    nullptr,    krPFtrvRestBox, krPFgetFieldInfoBox};
