/*
 * Builds, clears, copies and frees the geometry leaves that hang under shapes, the font style
 * record and the Shape node. Each leaf kind is described by a LeafKind table: its leafType, its
 * allocation warning, an optional attribute-node head, and functions that set, free and copy the
 * kind's own fields. Generic templates handle the shape part first, then the node head, then the
 * kind part, and KR_LEAF_FAMILY turns each table into the public krGF functions. Deep copies
 * duplicate lists, while shallow copies share them. Faces keep index lists and computed normals in
 * lazily made parts, which are created only when a value needs one. Two dispatchers copy or delete
 * any leaf by its leafType.
 */
#include "nodes/shape.h"

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "nodes/geometry_props.h"
#include "nodes/sound.h"
#include "nodes/touch_sensor.h"
#include "scene/object.h"
#include "scene/world.h"

namespace {

// --- One family for every geometry leaf kind -------------------------------------------

// What a geometry leaf kind adds to the shape part. initFields sets the kind's
// defaults owning nothing; releaseFields frees what the kind part owns;
// copyFields deep-copies the kind part (0 or the first failing result).
template <typename Record> struct LeafKind {
    // Passed on to krGFinitKrShape for the leaf head whenever a leaf of this kind is set up.
    int leafType;
    // The public function name printed by the allocation warning in newLeaf.
    const char* newOperation;
    const char* noMemoryFormat; // "%s" is the new operation
    // The attribute-node head of the VRML 2.0 leaves, and its VRML type.
    KrMwAttrNode Record::*node;
    // Read only when node is set; the tables without a head give 0.
    int nodeType;
    void (*initFields)(Record*);
    void (*releaseFields)(Record*);
    int (*copyFields)(Record*, const Record*);
};

// Sets up the shape part with the kind's leafType, then the node head when there is one, then the
// kind defaults; returns -1 at the first of the first two that fails, before the kind defaults are
// set.
template <typename Record> int initLeaf(const LeafKind<Record>& kind, Record* leaf) {
    KR_RECORD_REQUIRE(leaf != nullptr);
    if (krGFinitKrShape(&leaf->shape, kind.leafType) != 0)
        return -1;
    if (kind.node != nullptr && krGFinitKrMwAttrNode(&(leaf->*kind.node), kind.nodeType) != 0)
        return -1;
    kind.initFields(leaf);
    return 0;
}

template <typename Record> int clearLeaf(const LeafKind<Record>& kind, Record* leaf) {
    KR_RECORD_REQUIRE(leaf != nullptr);
    // Releasing and then re-initialising puts the kind part back to its defaults, so no freed
    // pointer is left behind for a second clear or the delete that follows to free again.
    kind.releaseFields(leaf);
    kind.initFields(leaf);
    // The shape part is cleared before the node head; when it fails, -1 comes back and the head is
    // left as it was.
    if (krGFclearKrShape(&leaf->shape) != 0)
        return -1;
    if (kind.node != nullptr && krGFclearKrMwAttrNode(&(leaf->*kind.node)) != 0)
        return -1;
    return 0;
}

template <typename Record> int deleteLeaf(const LeafKind<Record>& kind, Record* leaf) {
    if (leaf == nullptr)
        return 0;
    // The result of clearing is returned, but the record is freed whatever that result is.
    const int result = clearLeaf(kind, leaf);
    // Clearing leaves the texture's matrix and repeat flags; the part that
    // holds them goes with the leaf.
    leaf->shape.texture.release();
    releaseLeafMaterial(leaf->shape.material);
    krFree(leaf);
    return result;
}

template <typename Record> Record* newLeaf(const LeafKind<Record>& kind) {
    // Raw memory with no constructor run; initLeaf gives the fields their first values.
    auto* leaf = static_cast<Record*>(krMalloc(sizeof(Record)));
    if (leaf == nullptr) {
        // Example: the ElevationGrid table prints "krGFnewKrMwElevationGrid : can not allocate
        // memory.".
        krWarning(kind.noMemoryFormat, kind.newOperation);
        return nullptr;
    }
    // A failed init is undone through deleteLeaf, so the caller gets either a set-up leaf or null.
    if (initLeaf(kind, leaf) != 0) {
        deleteLeaf(kind, leaf);
        return nullptr;
    }
    return leaf;
}

template <typename Record>
int copyLeaf(const LeafKind<Record>& kind, Record* dst, const Record* src) {
    KR_RECORD_REQUIRE(dst != nullptr && src != nullptr);
    // Order is shape part, node head, kind part. When a later step fails, dst is left partly
    // copied and the caller decides what to do with it; newCopyLeaf deletes it.
    if (krGFcopyKrShape(&dst->shape, &src->shape) != 0)
        return -1;
    if (kind.node != nullptr && krGFcopyKrMwAttrNode(&(dst->*kind.node), &(src->*kind.node)) != 0)
        return -1;
    // The kind's own result is passed through unchanged rather than mapped to -1; for example,
    // copyPointSet gives -5 when memory runs out.
    return kind.copyFields(dst, src);
}

template <typename Record> Record* newCopyLeaf(const LeafKind<Record>& kind, const Record* src) {
    KR_RECORD_REQUIRE(src != nullptr);
    // The copy starts from a freshly initialised leaf, so the deep copies write over defaults
    // rather than over another leaf's lists.
    Record* leaf = newLeaf(kind);
    if (leaf == nullptr)
        return nullptr;
    if (copyLeaf(kind, leaf, src) != 0) {
        deleteLeaf(kind, leaf);
        return nullptr;
    }
    return leaf;
}

// The kind part word for word, lists and strings shared; the shape part and
// the node head are the caller's. A kind part holding lazily made parts
// gives the copy parts of its own instead (a specialisation below).
template <typename Record>
void shallowCopyKindPart(const LeafKind<Record>& kind, Record* dst, const Record* src) {
    // The raw copy below overwrites the whole record, including the shape part and node head that
    // shallowCopyLeaf has just set up, so they are saved here and put back straight after.
    const KrShape shape = dst->shape;
    // For a kind without a node head, this stays unused.
    KrMwAttrNode node{};
    if (kind.node != nullptr)
        node = dst->*kind.node;
    *dst = *src;
    dst->shape = shape;
    if (kind.node != nullptr)
        dst->*kind.node = node;
}

// Shape part and node head by their own shallow copies, the kind part word
// for word: lists and strings end up shared.
template <typename Record>
int shallowCopyLeaf(const LeafKind<Record>& kind, Record* dst, const Record* src) {
    KR_RECORD_REQUIRE(dst != nullptr && src != nullptr);
    // A failure of either the shape part or the node head returns -1 before the kind part is
    // touched.
    if (krGFshallowCopyKrShape(&dst->shape, &src->shape) != 0)
        return -1;
    if (kind.node != nullptr &&
        krGFshallowCopyKrMwAttrNode(&(dst->*kind.node), &(src->*kind.node)) != 0)
        return -1;
    shallowCopyKindPart(kind, dst, src);
    return 0;
}

// A list copy that leaves an empty source alone, so no warning is printed
// for a list that simply is not given.
template <typename List>
int copyListIfGiven(List& dst, const List& src, int (*copy)(List*, const List*)) {
    // Example: a source count of 0 returns 0 at once, and dst keeps whatever list it had, defaults
    // included.
    if (src.count <= 0)
        return 0;
    return copy(&dst, &src);
}

// The first non-zero result of a sequence of copies, stopping there.
template <typename... Steps> int firstFailure(Steps... steps) {
    int result = 0;
    ((result == 0 ? (result = steps(), 0) : 0), ...);
    return result;
}

// --- Cone side, cylinder side, circle, sphere -------------------------------------------

void initConeSide(KrConeSide* leaf) {
    leaf->bottomRadius = 0.0;
    leaf->height = 0.0;
}
// releaseNothing is overloaded per record type; the function-pointer member of each table picks
// the matching overload.
void releaseNothing(KrConeSide*) {}
int copyConeSide(KrConeSide* dst, const KrConeSide* src) {
    dst->bottomRadius = src->bottomRadius;
    dst->height = src->height;
    return 0;
}
// No node head, so node is null and nodeType is 0; only the shape part and the two numbers are
// handled.
const LeafKind<KrConeSide> kConeSide = {
    krConeSideLeaf, "krGFnewKrConeSide", "%s: can not allocate memory.", nullptr, 0, initConeSide,
    releaseNothing, copyConeSide};

void initCylinderSide(KrCylinderSide* leaf) {
    leaf->topRadius = 0.0;
    leaf->bottomRadius = 0.0;
    leaf->height = 0.0;
}
void releaseNothing(KrCylinderSide*) {}
int copyCylinderSide(KrCylinderSide* dst, const KrCylinderSide* src) {
    dst->topRadius = src->topRadius;
    dst->bottomRadius = src->bottomRadius;
    dst->height = src->height;
    return 0;
}
const LeafKind<KrCylinderSide> kCylinderSide = {krCylinderSideLeaf,
                                                "krGFnewKrCylinderSide",
                                                "%s: can not allocate memory.",
                                                nullptr,
                                                0,
                                                initCylinderSide,
                                                releaseNothing,
                                                copyCylinderSide};

// One record for circles; the dispatchers below also use it for cone bottoms and for cylinder tops
// and bottoms.
void initCircle(KrCircle* leaf) {
    leaf->radius = 0.0;
    leaf->height = 0.0;
}
void releaseNothing(KrCircle*) {}
int copyCircle(KrCircle* dst, const KrCircle* src) {
    dst->radius = src->radius;
    dst->height = src->height;
    return 0;
}
const LeafKind<KrCircle> kCircle = {
    krCircleLeaf,   "krGFnewKrCircle", "%s: can not allocate memory.", nullptr, 0, initCircle,
    releaseNothing, copyCircle};

void initSphere(KrSphere* leaf) {
    leaf->radius = 0.0;
}
void releaseNothing(KrSphere*) {}
int copySphere(KrSphere* dst, const KrSphere* src) {
    dst->radius = src->radius;
    return 0;
}
const LeafKind<KrSphere> kSphere = {
    krSphereLeaf,   "krGFnewKrSphere", "%s: can not allocate memory.", nullptr, 0, initSphere,
    releaseNothing, copySphere};

// --- Face ----------------------------------------------------------------------------------

void initFace(KrFace* leaf) {
    // Faces start convex, with their lists empty, both lazy parts reset by init() and no face set
    // linked.
    leaf->materialBinding = 0;
    leaf->normal = {};
    leaf->normalBinding = 0;
    leaf->computedNormal.init();
    leaf->convex = 1;
    leaf->indices.init();
    leaf->indexedVertex = {};
    // faceSet is only linked: releaseFace never frees it, and copyFace copies the pointer.
    leaf->faceSet = nullptr;
    leaf->spare = 0;
}

// Frees the three index lists but leaves the flags and the part itself; callers then release the
// part or overwrite it.
void releaseIndexLists(KrFaceIndices& indices) {
    krGFclearMFInt32(&indices.texCoordIndex);
    krGFclearMFInt32(&indices.colorIndex);
    krGFclearMFInt32(&indices.normalIndex);
}

void releaseFace(KrFace* leaf) {
    krGFclearMFVec3f(&leaf->normal);
    // The lists live inside the lazy part, so they are freed before the part is released; an
    // unmade part has no lists to free.
    if (KrFaceIndices* indices = leaf->indices.made())
        releaseIndexLists(*indices);
    leaf->indices.release();
    leaf->computedNormal.release();
    krGFclearMFInt32(&leaf->indexedVertex);
}

// True when no list is held (count 0 and a null array) and both per-vertex flags are 0.
// krSetFaceIndices uses it so that a part is not made just to store nothing.
bool isInitial(const KrFaceIndices& indices) {
    auto empty = [](const KrMFInt32& list) { return list.count == 0 && list.array == nullptr; };
    return empty(indices.texCoordIndex) && empty(indices.colorIndex) &&
           empty(indices.normalIndex) && indices.colorPerVertex == 0 &&
           indices.normalPerVertex == 0;
}

void setIndexFlag(KrLazyPart<KrFaceIndices>& indices, int32_t KrFaceIndices::*flag,
                  int32_t value) {
    // A part is made only for a non-zero flag. Example: copying colorPerVertex 0 into a face with
    // no part leaves it unmade, while copying 1 makes one.
    if (indices.isMade() || value != 0)
        indices.edit().*flag = value;
}

// A list the source does not give is left as it is, so a face copied from
// one without index lists gets no part for them.
int copyIndexListIfGiven(KrLazyPart<KrFaceIndices>& dst, KrMFInt32 KrFaceIndices::*list,
                         const KrMFInt32& src) {
    if (src.count <= 0)
        return 0;
    // edit() makes dst's part on its first use.
    return krGFcopyMFInt32(&(dst.edit().*list), &src);
}

int copyFace(KrFace* dst, const KrFace* src) {
    dst->materialBinding = src->materialBinding;
    // Work done before a failing step stays done, so on any failure dst is left partly copied.
    const int normal = krGFcopyMFVec3f(&dst->normal, &src->normal);
    if (normal != 0)
        return normal;
    dst->normalBinding = src->normalBinding;
    dst->computedNormal.assign(src->computedNormal);
    dst->convex = src->convex;
    // The source's index values are read through get() whether or not its part was made; the
    // copies below decide whether dst gets a part.
    const KrFaceIndices& indices = src->indices.get();
    // The texture-coordinate, colour and normal index lists are copied in that order, then the
    // vertex indices; the first failure stops the rest and is returned unchanged.
    const int lists = firstFailure(
        [&] {
            return copyIndexListIfGiven(dst->indices, &KrFaceIndices::texCoordIndex,
                                        indices.texCoordIndex);
        },
        [&] {
            return copyIndexListIfGiven(dst->indices, &KrFaceIndices::colorIndex,
                                        indices.colorIndex);
        },
        [&] {
            return copyIndexListIfGiven(dst->indices, &KrFaceIndices::normalIndex,
                                        indices.normalIndex);
        },
        [&] { return copyListIfGiven(dst->indexedVertex, src->indexedVertex, krGFcopyMFInt32); });
    if (lists != 0)
        return lists;
    // The flags are copied only after all lists succeed, and they make a part only when non-zero.
    setIndexFlag(dst->indices, &KrFaceIndices::colorPerVertex, indices.colorPerVertex);
    setIndexFlag(dst->indices, &KrFaceIndices::normalPerVertex, indices.normalPerVertex);
    // The face set is shared, not duplicated.
    dst->faceSet = src->faceSet;
    dst->spare = src->spare;
    return 0;
}

// Each face frees its own parts, so the copy gets parts of its own; the
// index lists in them are shared like every other list.
template <>
void shallowCopyKindPart(const LeafKind<KrFace>&, KrFace* dst, const KrFace* src) {
    // dst's own shape part and lazy parts are saved before the raw copy and restored after it, so
    // that assign and edit below write into dst's parts, not into the source's.
    const KrShape shape = dst->shape;
    const KrLazyPart<KrFaceNormal> computedNormal = dst->computedNormal;
    const KrLazyPart<KrFaceIndices> indices = dst->indices;
    *dst = *src;
    dst->shape = shape;
    dst->computedNormal = computedNormal;
    dst->indices = indices;
    dst->computedNormal.assign(src->computedNormal);
    // Example: when the source has index lists, dst's part is made and filled with the same list
    // pointers. When the source has no part, dst releases any part it had, so both end up in the
    // same made state.
    if (src->indices.isMade())
        dst->indices.edit() = src->indices.get();
    else
        dst->indices.release();
}

const LeafKind<KrFace> kFace = {
    krFaceLeaf,  "krGFnewKrFace", "%s: can not allocate memory.", nullptr, 0, initFace,
    releaseFace, copyFace};

} // namespace

// Takes the values over: the lists they hold become the face's, freed later by releaseFace or by
// the next call here. A made part frees its own lists first. An unmade part is made only when the
// values differ from the initial state, so an all-empty call leaves the face without a part.
void krSetFaceIndices(KrFace* face, const KrFaceIndices& values) {
    KR_RECORD_REQUIRE(face != nullptr);
    if (KrFaceIndices* own = face->indices.made()) {
        releaseIndexLists(*own);
        *own = values;
    } else if (!isInitial(values)) {
        face->indices.edit() = values;
    }
}

namespace {

// --- Line ----------------------------------------------------------------------------------

void initLine(KrLine* leaf) {
    // Lines start with no per-vertex colour, all three lists empty and no face set linked.
    leaf->materialBinding = 0;
    leaf->normal = {};
    leaf->normalBinding = 0;
    leaf->colorIndex = {};
    leaf->colorPerVertex = 0;
    leaf->indexedVertex = {};
    leaf->faceSet = nullptr;
}

void releaseLine(KrLine* leaf) {
    krGFclearMFVec3f(&leaf->normal);
    krGFclearMFInt32(&leaf->colorIndex);
    krGFclearMFInt32(&leaf->indexedVertex);
}

// A copy keeps everything that draws the line: without its vertex indices and
// their coordinate list a copied line would have no vertices at all.
int copyLine(KrLine* dst, const KrLine* src) {
    dst->materialBinding = src->materialBinding;
    // The normal list is copied whether or not it has entries; the colour and vertex index lists
    // are copied only when given.
    const int result = firstFailure(
        [&] { return krGFcopyMFVec3f(&dst->normal, &src->normal); },
        [&] { return copyListIfGiven(dst->colorIndex, src->colorIndex, krGFcopyMFInt32); },
        [&] { return copyListIfGiven(dst->indexedVertex, src->indexedVertex, krGFcopyMFInt32); });
    if (result != 0)
        return result;
    dst->normalBinding = src->normalBinding;
    dst->colorPerVertex = src->colorPerVertex;
    // The face set is shared, not duplicated.
    dst->faceSet = src->faceSet;
    return 0;
}

const LeafKind<KrLine> kLine = {
    krLineLeaf,  "krGFnewKrLine", "%s: can not allocate memory.", nullptr, 0, initLine,
    releaseLine, copyLine};

// --- Point set -----------------------------------------------------------------------------

void initPointSet(KrPointSet* leaf) {
    leaf->colorGiven = 0;
    leaf->colorValues = {};
    leaf->colorNodeGiven = 0;
    leaf->spareValues = {};
    // points and color are owned pointers, null until they are set; releasePointSet deletes both.
    leaf->points = nullptr;
    leaf->color = nullptr;
}

void releasePointSet(KrPointSet* leaf) {
    krGFclearMFVec3f(&leaf->colorValues);
    krGFclearMFVec3f(&leaf->spareValues);
    krGFdeleteMFVec3f(leaf->points);
    // Deleting and nulling together keep a repeated clear from freeing the same list twice.
    leaf->points = nullptr;
    krGFdeleteKrMwColor(leaf->color);
    leaf->color = nullptr;
}

// A copy keeps its points and colours: a point set without them draws nothing.
int copyPointSet(KrPointSet* dst, const KrPointSet* src) {
    dst->colorGiven = src->colorGiven;
    dst->colorNodeGiven = src->colorNodeGiven;
    const int result = firstFailure(
        [&] { return copyListIfGiven(dst->colorValues, src->colorValues, krGFcopyMFVec3f); },
        [&] { return copyListIfGiven(dst->spareValues, src->spareValues, krGFcopyMFVec3f); });
    if (result != 0)
        return result;
    if (src->points != nullptr) {
        // A source that has a points list, even an empty one, gives dst one too. Example: source
        // points with count 0 give krGFnewMFVec3f(0) instead of a copy.
        dst->points = src->points->count > 0 ? krGFnewCopyMFVec3f(src->points) : krGFnewMFVec3f(0);
        if (dst->points == nullptr)
            return -5;
    }
    if (src->color != nullptr) {
        dst->color = krGFnewCopyKrMwColor(src->color);
        if (dst->color == nullptr)
            return -5;
    }
    return 0;
}

const LeafKind<KrPointSet> kPointSet = {
    krPointSetLeaf,  "krGFnewKrPointSet", "%s: can not allocate memory.", nullptr, 0, initPointSet,
    releasePointSet, copyPointSet};

// --- ElevationGrid -------------------------------------------------------------------------

void initElevationGrid(KrMwElevationGrid* leaf) {
    leaf->color = {};
    leaf->normal = {};
    leaf->texCoord = {};
    // Per-vertex colour and normals, ccw and solid start at 1; the dimensions, spacings and crease
    // angle start at 0.
    leaf->colorPerVertex = 1;
    leaf->normalPerVertex = 1;
    leaf->height = {};
    leaf->xDimension = 0;
    leaf->xSpacing = 0.0;
    leaf->zDimension = 0;
    leaf->zSpacing = 0.0;
    leaf->creaseAngle = 0.0;
    leaf->ccw = 1;
    leaf->solid = 1;
    leaf->spare = 0;
}

void releaseElevationGrid(KrMwElevationGrid* leaf) {
    krGFclearMFColor(&leaf->color);
    krGFclearMFVec3f(&leaf->normal);
    krGFclearMFVec2f(&leaf->texCoord);
    krGFclearMFFloat(&leaf->height);
}

int copyElevationGrid(KrMwElevationGrid* dst, const KrMwElevationGrid* src) {
    // All four lists are copied even when empty, unlike copyListIfGiven; the scalars follow only
    // once all four succeed.
    const int result = firstFailure([&] { return krGFcopyMFColor(&dst->color, &src->color); },
                                    [&] { return krGFcopyMFVec3f(&dst->normal, &src->normal); },
                                    [&] { return krGFcopyMFVec2f(&dst->texCoord, &src->texCoord); },
                                    [&] { return krGFcopyMFFloat(&dst->height, &src->height); });
    if (result != 0)
        return result;
    dst->colorPerVertex = src->colorPerVertex;
    dst->normalPerVertex = src->normalPerVertex;
    dst->xDimension = src->xDimension;
    dst->xSpacing = src->xSpacing;
    dst->zDimension = src->zDimension;
    dst->zSpacing = src->zSpacing;
    dst->creaseAngle = src->creaseAngle;
    dst->ccw = src->ccw;
    dst->solid = src->solid;
    dst->spare = src->spare;
    return 0;
}

// Like Extrusion, this table has a node head, whose VRML type krGEElevationGrid goes to
// krGFinitKrMwAttrNode.
const LeafKind<KrMwElevationGrid> kElevationGrid = {
    krElevationGridLeaf,      "krGFnewKrMwElevationGrid", "%s : can not allocate memory.",
    &KrMwElevationGrid::node, krGEElevationGrid,          initElevationGrid,
    releaseElevationGrid,     copyElevationGrid};

// --- Extrusion -----------------------------------------------------------------------------

void initExtrusion(KrMwExtrusion* leaf) {
    // Both caps, ccw, solid and convex start at 1; the four lists start empty.
    leaf->beginCap = 1;
    leaf->endCap = 1;
    leaf->crossSection = {};
    leaf->orientation = {};
    leaf->scale = {};
    leaf->spine = {};
    leaf->creaseAngle = 0.0;
    leaf->ccw = 1;
    leaf->solid = 1;
    leaf->convex = 1;
}

void releaseExtrusion(KrMwExtrusion* leaf) {
    krGFclearMFVec2f(&leaf->crossSection);
    krGFclearMFRotation(&leaf->orientation);
    krGFclearMFVec2f(&leaf->scale);
    krGFclearMFVec3f(&leaf->spine);
}

int copyExtrusion(KrMwExtrusion* dst, const KrMwExtrusion* src) {
    const int result =
        firstFailure([&] { return krGFcopyMFRotation(&dst->orientation, &src->orientation); },
                     [&] { return krGFcopyMFVec2f(&dst->crossSection, &src->crossSection); },
                     [&] { return krGFcopyMFVec2f(&dst->scale, &src->scale); },
                     [&] { return krGFcopyMFVec3f(&dst->spine, &src->spine); });
    if (result != 0)
        return result;
    dst->creaseAngle = src->creaseAngle;
    dst->beginCap = src->beginCap;
    dst->endCap = src->endCap;
    dst->ccw = src->ccw;
    dst->solid = src->solid;
    dst->convex = src->convex;
    return 0;
}

const LeafKind<KrMwExtrusion> kExtrusion = {
    krExtrusionLeaf,      "krGFnewKrMwExtrusion", "%s : can not allocate memory.",
    &KrMwExtrusion::node, krGEExtrusion,          initExtrusion,
    releaseExtrusion,     copyExtrusion};

// --- Shape node ----------------------------------------------------------------------------

void initShapeFields(KrMwShape*) {}
void releaseShapeFields(KrMwShape*) {}
int copyShapeFields(KrMwShape*, const KrMwShape*) {
    return 0;
}

// The node type, object slot pShape and world list shapeNodes used by the attribute-node helpers,
// the add and remove warning formats, and field hooks that do nothing.
const AttrNodeKind<KrMwShape> kShapeNode = {krGEShape,
                                            &KrObjSlots::pShape,
                                            &KrWorld::shapeNodes,
                                            {"%s : fail to add a Shape to world.",
                                             "%s : cannot remove the Shape from no world."},
                                            initShapeFields,
                                            releaseShapeFields,
                                            copyShapeFields};

} // namespace

// --- Shape part --------------------------------------------------------------------------

int krGFinitKrShape(KrShape* shape, int leafType) {
    KR_RECORD_REQUIRE(shape != nullptr);
    if (krGFinitKrLeaf(&shape->head, leafType) != 0)
        return -1;
    // Flags start at 0, and the texture and material parts are set up empty by their own helpers.
    shape->flags = 0;
    initLeafTexture(shape->texture);
    shape->material.init();
    return 0;
}

// The material goes the way a leaf's material goes when the leaf is deleted,
// DEF-name copy included, so that no path of deleting a leaf leaks it.
int krGFclearKrShape(KrShape* shape) {
    KR_RECORD_REQUIRE(shape != nullptr);
    if (krGFclearKrLeaf(&shape->head) != 0)
        return -1;
    shape->flags = 0;
    if (clearLeafTexture(shape->texture) != 0)
        return -1;
    return clearLeafMaterial(shape->material);
}

int krGFcopyKrShape(KrShape* dst, const KrShape* src) {
    KR_RECORD_REQUIRE(dst != nullptr && src != nullptr);
    // A head failure returns -1 before the flags, texture or material change.
    if (krGFcopyKrLeaf(&dst->head, &src->head) != 0)
        return -1;
    dst->flags = src->flags;
    const KrTexture& texture = src->texture.get();
    // changeLeafTexture hands the lambda dst's own texture part to copy into; a texture failure or
    // a material failure both give -1.
    if (changeLeafTexture(dst->texture,
                          [&](KrTexture& own) { return krGFcopyKrTexture(&own, &texture); }) != 0 ||
        copyLeafMaterial(dst->material, src->material.get()) != 0)
        return -1;
    return 0;
}

int krGFshallowCopyKrShape(KrShape* dst, const KrShape* src) {
    KR_RECORD_REQUIRE(dst != nullptr && src != nullptr);
    // Same steps as the deep copy, but the texture and material are shallow-copied, so their
    // contents end up shared with src.
    if (krGFshallowCopyKrLeaf(&dst->head, &src->head) != 0)
        return -1;
    dst->flags = src->flags;
    const KrTexture& texture = src->texture.get();
    if (changeLeafTexture(
            dst->texture,
            [&](KrTexture& own) { return krGFshallowCopyKrTexture(&own, &texture); }) != 0 ||
        shallowCopyLeafMaterial(dst->material, src->material.get()) != 0)
        return -1;
    return 0;
}

// --- Leaf families: one-line wrappers ------------------------------------------------------

#define KR_LEAF_FAMILY(Record, kind)                                                               \
    Record* krGFnew##Record() {                                                                    \
        return newLeaf(kind);                                                                      \
    }                                                                                              \
    int krGFinit##Record(Record* leaf) {                                                           \
        return initLeaf(kind, leaf);                                                               \
    }                                                                                              \
    int krGFdelete##Record(Record* leaf) {                                                         \
        return deleteLeaf(kind, leaf);                                                             \
    }                                                                                              \
    int krGFclear##Record(Record* leaf) {                                                          \
        return clearLeaf(kind, leaf);                                                              \
    }                                                                                              \
    Record* krGFnewCopy##Record(const Record* src) {                                               \
        return newCopyLeaf(kind, src);                                                             \
    }                                                                                              \
    int krGFcopy##Record(Record* dst, const Record* src) {                                         \
        return copyLeaf(kind, dst, src);                                                           \
    }                                                                                              \
    int krGFshallowCopy##Record(Record* dst, const Record* src) {                                  \
        return shallowCopyLeaf(kind, dst, src);                                                    \
    }

// Each line defines seven public functions for one record (new, init, delete, clear, newCopy, copy
// and shallowCopy), each routed through that record's table. Example: krGFnewKrFace() calls
// newLeaf(kFace).
KR_LEAF_FAMILY(KrConeSide, kConeSide)
KR_LEAF_FAMILY(KrCylinderSide, kCylinderSide)
KR_LEAF_FAMILY(KrCircle, kCircle)
KR_LEAF_FAMILY(KrFace, kFace)
KR_LEAF_FAMILY(KrLine, kLine)
KR_LEAF_FAMILY(KrPointSet, kPointSet)
KR_LEAF_FAMILY(KrSphere, kSphere)
KR_LEAF_FAMILY(KrMwElevationGrid, kElevationGrid)
KR_LEAF_FAMILY(KrMwExtrusion, kExtrusion)

#undef KR_LEAF_FAMILY

// --- Font style ------------------------------------------------------------------------------

KrFontStyle* krGFnewKrFontStyle() {
    // __func__ supplies the operation name for the warning; init and clear go to newRecord with
    // it.
    return newRecord(__func__, kRecordNoMemory, krGFinitKrFontStyle, krGFclearKrFontStyle);
}

int krGFinitKrFontStyle(KrFontStyle* style) {
    KR_RECORD_REQUIRE(style != nullptr);
    style->size = 1.0;
    style->family = krFontSerif;
    style->style = 1;
    style->horizontal = 1;
    style->leftToRight = 1;
    style->topToBottom = 1;
    // language is an owned string, null when not set; justify is an owned list.
    style->language = nullptr;
    style->justify = {};
    style->spacing = 1.0;
    return 0;
}

int krGFclearKrFontStyle(KrFontStyle* style) {
    KR_RECORD_REQUIRE(style != nullptr);
    krFree(style->language);
    style->language = nullptr;
    krGFclearMFString(&style->justify);
    return 0;
}

int krGFdeleteKrFontStyle(KrFontStyle* style) {
    return deleteRecord(style, krGFclearKrFontStyle);
}

KrFontStyle* krGFnewCopyKrFontStyle(const KrFontStyle* src) {
    KR_RECORD_REQUIRE(src != nullptr);
    return newCopyRecord(src, krGFnewKrFontStyle, krGFcopyKrFontStyle, krGFdeleteKrFontStyle);
}

int krGFcopyKrFontStyle(KrFontStyle* dst, const KrFontStyle* src) {
    KR_RECORD_REQUIRE(dst != nullptr && src != nullptr);
    // A null source language leaves dst's own in place. Otherwise dst's old language is freed only
    // after the duplicate succeeds, so a failed duplicate changes nothing.
    if (src->language != nullptr) {
        char* language = krStrdup(src->language);
        if (language == nullptr) {
            krWarning("krGFcopyKrFontStyle: cannot allocate memory for language.");
            return -5;
        }
        krFree(dst->language);
        dst->language = language;
    }
    const int justify = krGFcopyMFString(&dst->justify, &src->justify);
    // On a justify failure, dst's language is freed and nulled, whichever language it held, and
    // the error is returned without copying the numbers.
    if (justify != 0) {
        krFree(dst->language);
        dst->language = nullptr;
        return justify;
    }
    // The numbers are copied only once both strings have succeeded.
    dst->size = src->size;
    dst->family = src->family;
    dst->style = src->style;
    dst->horizontal = src->horizontal;
    dst->leftToRight = src->leftToRight;
    dst->topToBottom = src->topToBottom;
    dst->spacing = src->spacing;
    return 0;
}

int krGFshallowCopyKrFontStyle(KrFontStyle* dst, const KrFontStyle* src) {
    KR_RECORD_REQUIRE(dst != nullptr && src != nullptr);
    *dst = *src;
    return 0;
}

int krInitFontStyle(KrFontStyle* style, int version) {
    KR_RECORD_REQUIRE(style != nullptr);
    // An unknown version is warned about and treated as Moving Worlds.
    if (version != krGEversionVRML10 && version != krGEversionMovingWorlds) {
        krWarning("krInitFontStyle: Invalid version type.");
        version = krGEversionMovingWorlds;
    }
    krGFinitKrFontStyle(style);
    // Example: krGEversionVRML10 gives size 10.0, while Moving Worlds or an unknown version gives
    // 1.0.
    style->size = version == krGEversionVRML10 ? 10.0 : 1.0;
    return 0;
}

// Frees what the style owns and hands back the record itself, which stays allocated; null gives
// null.
KrFontStyle* krDeleteFontStyle(KrFontStyle* style) {
    if (style == nullptr)
        return nullptr;
    krFree(style->language);
    style->language = nullptr;
    krGFclearMFString(&style->justify);
    return style;
}

// --- Copy and delete by leaf type --------------------------------------------------------------

KrLeaf* krGFnewCopyKrLeafDescendant(KrLeaf* leaf) {
    KR_RECORD_REQUIRE(leaf != nullptr);
    // Chooses the copy function by leafType, and the returned leaf has the same type; an
    // unsupported type is warned about and gives null.
    switch (leaf->leafType) {
    case krConeSideLeaf:
        return reinterpret_cast<KrLeaf*>(
            krGFnewCopyKrConeSide(reinterpret_cast<KrConeSide*>(leaf)));
    // Cone bottoms and cylinder tops and bottoms share the KrCircle record, so they are copied as
    // circles.
    case krConeBottomLeaf:
    case krCylinderBottomLeaf:
    case krCylinderTopLeaf:
    case krCircleLeaf:
        return reinterpret_cast<KrLeaf*>(krGFnewCopyKrCircle(reinterpret_cast<KrCircle*>(leaf)));
    case krCylinderSideLeaf:
        return reinterpret_cast<KrLeaf*>(
            krGFnewCopyKrCylinderSide(reinterpret_cast<KrCylinderSide*>(leaf)));
    case krFaceLeaf:
        return reinterpret_cast<KrLeaf*>(krGFnewCopyKrFace(reinterpret_cast<KrFace*>(leaf)));
    case krLineLeaf:
        return reinterpret_cast<KrLeaf*>(krGFnewCopyKrLine(reinterpret_cast<KrLine*>(leaf)));
    case krPointSetLeaf:
        return reinterpret_cast<KrLeaf*>(
            krGFnewCopyKrPointSet(reinterpret_cast<KrPointSet*>(leaf)));
    case krSphereLeaf:
        return reinterpret_cast<KrLeaf*>(krGFnewCopyKrSphere(reinterpret_cast<KrSphere*>(leaf)));
    case krElevationGridLeaf:
        return reinterpret_cast<KrLeaf*>(
            krGFnewCopyKrMwElevationGrid(reinterpret_cast<KrMwElevationGrid*>(leaf)));
    case krExtrusionLeaf:
        return reinterpret_cast<KrLeaf*>(
            krGFnewCopyKrMwExtrusion(reinterpret_cast<KrMwExtrusion*>(leaf)));
    // Touch sensors and sounds are leaves too, copied by the functions of their own headers.
    case krTouchSensorLeaf:
        return reinterpret_cast<KrLeaf*>(
            krGFnewCopyKrTouchSensor(reinterpret_cast<KrTouchSensor*>(leaf)));
    case krMwSoundLeaf:
        return reinterpret_cast<KrLeaf*>(krGFnewCopyKrMwSound(reinterpret_cast<KrMwSound*>(leaf)));
    default:
        krWarning("%s : non supported type (%d).", "krGFnewCopyKrLeafDescendant", leaf->leafType);
        return nullptr;
    }
}

int krGFdeleteKrLeafDescendant(KrLeaf* leaf) {
    if (leaf == nullptr)
        return 0;
    // Same dispatch as the copy. Null gives 0, and an unsupported type gives a warning and -1 with
    // nothing freed.
    switch (leaf->leafType) {
    case krConeSideLeaf:
        return krGFdeleteKrConeSide(reinterpret_cast<KrConeSide*>(leaf));
    case krConeBottomLeaf:
    case krCylinderBottomLeaf:
    case krCylinderTopLeaf:
    case krCircleLeaf:
        return krGFdeleteKrCircle(reinterpret_cast<KrCircle*>(leaf));
    case krCylinderSideLeaf:
        return krGFdeleteKrCylinderSide(reinterpret_cast<KrCylinderSide*>(leaf));
    case krFaceLeaf:
        return krGFdeleteKrFace(reinterpret_cast<KrFace*>(leaf));
    case krLineLeaf:
        return krGFdeleteKrLine(reinterpret_cast<KrLine*>(leaf));
    case krPointSetLeaf:
        return krGFdeleteKrPointSet(reinterpret_cast<KrPointSet*>(leaf));
    case krSphereLeaf:
        return krGFdeleteKrSphere(reinterpret_cast<KrSphere*>(leaf));
    case krElevationGridLeaf:
        return krGFdeleteKrMwElevationGrid(reinterpret_cast<KrMwElevationGrid*>(leaf));
    case krExtrusionLeaf:
        return krGFdeleteKrMwExtrusion(reinterpret_cast<KrMwExtrusion*>(leaf));
    case krTouchSensorLeaf:
        return krGFdeleteKrTouchSensor(reinterpret_cast<KrTouchSensor*>(leaf));
    case krMwSoundLeaf:
        return krGFdeleteKrMwSound(reinterpret_cast<KrMwSound*>(leaf));
    default:
        krWarning("%s : non supported type (%d).", "krGFdeleteKrLeafDescendant", leaf->leafType);
        return -1;
    }
}

// --- Shape node -----------------------------------------------------------------------------

KrMwShape* krGFnewKrMwShape() {
    // Uses the node allocation message, where the leaves use their tables' formats.
    return newRecord(__func__, kNodeNoMemory, krGFinitKrMwShape, krGFclearKrMwShape);
}
int krGFinitKrMwShape(KrMwShape* shape) {
    return initAttrNode(kShapeNode, shape);
}
int krGFdeleteKrMwShape(KrMwShape* shape) {
    return deleteRecord(shape, krGFclearKrMwShape);
}
int krGFclearKrMwShape(KrMwShape* shape) {
    return clearAttrNode(kShapeNode, shape);
}
KrMwShape* krGFnewCopyKrMwShape(const KrMwShape* src) {
    return newCopyRecord(src, krGFnewKrMwShape, krGFcopyKrMwShape, krGFdeleteKrMwShape);
}
int krGFcopyKrMwShape(KrMwShape* dst, const KrMwShape* src) {
    return copyAttrNode(kShapeNode, dst, src);
}
int krGFshallowCopyKrMwShape(KrMwShape* dst, const KrMwShape* src) {
    // Takes no kind table, unlike the other Shape node wrappers.
    return shallowCopyAttrNode(dst, src);
}
// Attach and detach pass kShapeNode, whose object slot is KrObjSlots::pShape.
int krGFattachShapeToOwner(KrObj* obj, KrMwShape* shape) {
    return attachNodeToShape(kShapeNode, obj, shape);
}
int krGFdetachShapeFromOwner(KrObj* obj, KrMwShape* shape) {
    return detachNodeFromShape(kShapeNode, obj, shape);
}
// __func__ names the operation in the table's add and remove warnings.
int krGFaddShapeToWorld(KrWorld* world, KrMwShape* shape) {
    return addNodeToWorld(kShapeNode, __func__, world, shape);
}
int krGFremoveShapeFromWorld(KrMwShape* shape) {
    return removeNodeFromWorld(kShapeNode, __func__, shape);
}

int krGFsetShapeField(KrMwShape* shape, int, int, void* value) {
    KR_RECORD_REQUIRE(shape != nullptr && value != nullptr);
    return 0;
}
