/*
 * Reads the IndexedFaceSet node of both VRML 1.0 and VRML 2.0 (Moving Worlds) and turns it into
 * face leaves plus a shared-vertex extension. Field values go into the record through kStores.
 * krPFtrvIndexedFaceSet records the version in module state and hands off to the version's
 * traversal; the VRML 2.0 traversal first normalizes the index lists and pushes the child nodes
 * into element slots. krPFnewLeafIndexedFaceSet builds a VpFaceTable, makes one KrFace per
 * drawable face and puts the extension into the module state, from which the traversals pass it to
 * buildIndexedSetObject. For VRML 2.0, each face's slices of the color, normal and texture index
 * lists are cut by cursors in that state, reset whenever the table is gathered, so faces must be
 * made in order, one after another.
 */
#include "readers/face_set_reader.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <utility>

#include "base/field_types.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "element_stack.h"
#include "keywords.h"
#include "node_list.h"
#include "nodes/shape.h"
#include "nodes/shape_material.h"
#include "parser_entry.h"
#include "parser_messages.h"
#include "readers/appearance_readers.h"
#include "readers/coordinate_readers.h"
#include "readers/field_store.h"
#include "readers/index_set_parts.h"
#include "readers/indexed_set_table.h"
#include "readers/reader_records.h"
#include "readers/reader_rows.h"
#include "readers/texture_readers.h"
#include "scene/extension.h"
#include "scene/extension_records.h"
#include "scene/leaf.h"
#include "scene/object.h"
#include "shared_vertices.h"
#include "traversal.h"

namespace {

// Returned for every failed allocation here; callers pass it up unchanged.
constexpr int kNoMemory = -5;

// The VRML 2.0 fields and eventIns, plus two index fields that only VRML 1.0 files carry.
constexpr VpFieldInfo kFields[] = {
    {kExposedField, krGEsfNode, krGEfieldColor, "color"},
    {kExposedField, krGEsfNode, krGEfieldCoord, "coord"},
    {kExposedField, krGEsfNode, krGEfieldNormal, "normal"},
    {kExposedField, krGEsfNode, krGEfieldTexCoord, "texCoord"},
    {kField, krGEsfBool, krGEfieldCcw, "ccw"},
    {kField, krGEmfInt32, krGEfieldColorIndex, "colorIndex"},
    {kField, krGEsfBool, krGEfieldColorPerVertex, "colorPerVertex"},
    {kField, krGEsfBool, krGEfieldConvex, "convex"},
    {kField, krGEmfInt32, krGEfieldCoordIndex, "coordIndex"},
    {kField, krGEsfFloat, krGEfieldCreaseAngle, "creaseAngle"},
    {kField, krGEmfInt32, krGEfieldNormalIndex, "normalIndex"},
    {kField, krGEsfBool, krGEfieldNormalPerVertex, "normalPerVertex"},
    {kField, krGEsfBool, krGEfieldSolid, "solid"},
    {kField, krGEmfInt32, krGEfieldTexCoordIndex, "texCoordIndex"},
    {kEventIn, krGEmfInt32, krGEfieldSet_colorIndex, "set_colorIndex"},
    {kEventIn, krGEmfInt32, krGEfieldSet_coordIndex, "set_coordIndex"},
    {kEventIn, krGEmfInt32, krGEfieldSet_normalIndex, "set_normalIndex"},
    {kEventIn, krGEmfInt32, krGEfieldSet_texCoordIndex, "set_texCoordIndex"},
    {kFieldVrml10, krGEmfInt32, krGEfieldMaterialIndex, "materialIndex"},
    {kFieldVrml10, krGEmfInt32, krGEfieldTextureCoordIndex, "textureCoordIndex"},
    {0, 0, 0, ""},
};

// textureCoordIndex, the VRML 1.0 name, and texCoordIndex both land in the same texCoordIndex
// list.
constexpr FieldStore kStores[] = {
    KR_FIELD_STORE(VpIndexedFaceSet, krGEfieldColor, NodeCell, color),
    KR_FIELD_STORE(VpIndexedFaceSet, krGEfieldCoord, NodeCell, coord),
    KR_FIELD_STORE(VpIndexedFaceSet, krGEfieldNormal, NodeCell, normal),
    KR_FIELD_STORE(VpIndexedFaceSet, krGEfieldTexCoord, NodeCell, texCoord),
    KR_FIELD_STORE(VpIndexedFaceSet, krGEfieldCcw, Int32, ccw),
    KR_FIELD_STORE(VpIndexedFaceSet, krGEfieldColorPerVertex, Int32, colorPerVertex),
    KR_FIELD_STORE(VpIndexedFaceSet, krGEfieldConvex, Int32, convex),
    KR_FIELD_STORE(VpIndexedFaceSet, krGEfieldNormalPerVertex, Int32, normalPerVertex),
    KR_FIELD_STORE(VpIndexedFaceSet, krGEfieldSolid, Int32, solid),
    KR_FIELD_STORE(VpIndexedFaceSet, krGEfieldCreaseAngle, Float, creaseAngle),
    KR_FIELD_STORE(VpIndexedFaceSet, krGEfieldColorIndex, Indices, colorIndex),
    KR_FIELD_STORE(VpIndexedFaceSet, krGEfieldCoordIndex, Indices, coordIndex),
    KR_FIELD_STORE(VpIndexedFaceSet, krGEfieldNormalIndex, Indices, normalIndex),
    KR_FIELD_STORE(VpIndexedFaceSet, krGEfieldTexCoordIndex, Indices, texCoordIndex),
    KR_FIELD_STORE(VpIndexedFaceSet, krGEfieldTextureCoordIndex, Indices, texCoordIndex),
    KR_FIELD_STORE(VpIndexedFaceSet, krGEfieldMaterialIndex, Indices, materialIndex),
    // Nothing reads an eventIn's value here, so the list read for it goes.
    KR_FIELD_STORE(VpIndexedFaceSet, krGEfieldSet_colorIndex, EventValue, set_colorIndex),
    KR_FIELD_STORE(VpIndexedFaceSet, krGEfieldSet_coordIndex, EventValue, set_coordIndex),
    KR_FIELD_STORE(VpIndexedFaceSet, krGEfieldSet_normalIndex, EventValue, set_normalIndex),
    KR_FIELD_STORE(VpIndexedFaceSet, krGEfieldSet_texCoordIndex, EventValue, set_texCoordIndex),
    KR_FIELD_STORE(VpIndexedFaceSet, krGEfieldIS, Interface, isList),
};

} // namespace

int krPFsetIndexedFaceSet(VpNodeList* record, VpFieldList* field, void* value) {
    // The store used depends on which kStores row matches the field id.
    return storeFieldByTable(kStores, record, field, value);
}

int krPFsrhIndexedFaceSet(VpFieldList* field) {
    return krPFsearchFieldInfo(kFields, field);
}

namespace {

// --- Module state of one traversal ------------------------------------------------------

// Where the next face's entries start in a VRML 2.0 index list.
struct IndexCursor {
    // Index of the first entry of the next face; it only moves forward during one leaf build.
    int32_t position = 0;
};

// One static instance for the whole program, shared by every face set traversed.
struct TraversalState {
    KrExtIndexedFaceSet* extension = nullptr; // made by the last leaf-making call
    // Set by krPFtrvIndexedFaceSet before any other code here reads it.
    int32_t version = 0;
    IndexCursor colorCursor;
    IndexCursor normalCursor;
    IndexCursor texCoordCursor;
};

// A function-local static, created on first use.
TraversalState& traversalState() {
    static TraversalState state;
    return state;
}

VpIndexedFaceSet* dataOf(VpNodeList* record) {
    return krPFindexedFaceSetOf(record);
}

// Releases every node, index list, event and IS entry. Used both on a failed init and on delete.
void clearRecord(VpIndexedFaceSet& set) {
    for (VpSFNode* node : {&set.color, &set.coord, &set.normal, &set.texCoord})
        krPFclearSFNode(node);
    for (KrMFInt32* list : {&set.colorIndex, &set.coordIndex, &set.normalIndex, &set.texCoordIndex,
                            &set.materialIndex})
        krGFclearMFInt32(list);
    for (VpSFEvent* event :
         {&set.set_colorIndex, &set.set_coordIndex, &set.set_normalIndex, &set.set_texCoordIndex})
        krPFclearSFEvent(event);
    krPFclearMFIS(&set.isList);
}

int initIndexedFaceSet(VpIndexedFaceSet& set, int version) {
    // Resetting first means a failed init only clears members that are empty or were just set.
    set = VpIndexedFaceSet{};
    krPFinitMFIS(&set.isList);
    // A version that is neither VRML 2.0 nor VRML 1.0 keeps -1, so the record is cleared and the
    // init fails.
    int result = -1;
    if (version == krGEversionMovingWorlds) {
        // VRML 2.0 defaults: all five Booleans on and a crease angle of 0.
        set.ccw = set.colorPerVertex = set.convex = set.normalPerVertex = set.solid = 1;
        set.creaseAngle = 0.0;
        const IndexEvent events[] = {{&set.set_colorIndex, "set_colorIndex"},
                                     {&set.set_coordIndex, "set_coordIndex"},
                                     {&set.set_normalIndex, "set_normalIndex"},
                                     {&set.set_texCoordIndex, "set_texCoordIndex"}};
        result = setIndexEvents(events);
    } else if (version == krGEversionVRML10) {
        // VRML 1.0 defaults; the texCoordIndex list is named textureCoordIndex in messages, as a
        // VRML 1.0 file names it.
        const DefaultIndexList lists[] = {{&set.coordIndex, 0, "coordIndex"},
                                          {&set.materialIndex, -1, "materialIndex"},
                                          {&set.normalIndex, -1, "normalIndex"},
                                          {&set.texCoordIndex, -1, "textureCoordIndex"}};
        result = setDefaultIndexLists(lists, "initIndexedFaceSet");
    }
    // Any failure clears what was set so far before returning the error.
    if (result != 0)
        clearRecord(set);
    return result;
}

} // namespace

void* krPFnewIndexedFaceSet() {
    // Shared helper: allocates the record and runs initIndexedFaceSet with the node's version.
    return newIndexedSetRecord<VpIndexedFaceSet>(krGEIndexedFaceSet, "krPFnewIndexedFaceSet",
                                                 "VpIndexedFaceSet", initIndexedFaceSet);
}

void krPFdelIndexedFaceSet(void* data) {
    // clearRecord releases the members before the helper frees the record.
    deleteIndexedSetRecord<VpIndexedFaceSet>(data, clearRecord);
}

namespace {

// --- VRML 2.0 index lists ------------------------------------------------------------------

// A per-vertex list given as one run without separators is cut into equal
// runs, one per face, each closed with -1.
int remakeFieldIndex(VpNodeList* record, KrMFInt32& list, int& numFaces, const char* name) {
    // An empty list is left as it is.
    if (list.count < 1)
        return 0;
    const std::span<const int32_t> entries(list.array, static_cast<std::size_t>(list.count));
    // A list that already holds a separator only has its closing -1 ensured.
    if (std::find(entries.begin(), entries.end(), -1) != entries.end())
        return reallocFieldIndex(&list, name);
    // numFaces is passed by reference from prepareIndexListsMW, so the faces are counted at most
    // once over all lists.
    if (numFaces < 0)
        numFaces = krPFgetNumFaces(record);
    // Fewer entries than faces cannot give every face a run, so the list is left unchanged after a
    // warning and 0 is returned.
    if (numFaces < 1 || list.count < numFaces) {
        krPFwarning("remakeFieldIndex", "%s number is bad.", name);
        return 0;
    }
    // For example 12 entries over 3 faces gives per = 4, and the result is
    // 0..3,-1,4..7,-1,8..11,-1: 15 entries, which is count + numFaces.
    const int32_t per = list.count / numFaces;
    KrMFInt32 remade{};
    if (krGFinitMFInt32(&remade, list.count + numFaces) != 0) {
        krPFwarning("remakeFieldIndex", "fail to initial MFInt32 for %s.", name);
        return kNoMemory;
    }
    int32_t out = 0;
    // Both loops check in and out, so writes never pass the size allocated for remade.
    for (int32_t in = 0; in < list.count && out < remade.count;) {
        for (int32_t k = 0; k < per && in < list.count && out < remade.count; ++k)
            remade.array[out++] = list.array[in++];
        if (out < remade.count)
            remade.array[out++] = -1;
    }
    // The count is set to what was actually written.
    remade.count = out;
    // The old array is freed and the new one takes its place.
    krGFclearMFInt32(&list);
    list = remade;
    return 0;
}

int prepareIndexListsMW(VpNodeList* record, VpIndexedFaceSet& set) {
    // -1 means the faces have not been counted yet.
    int numFaces = -1;
    // Per-face lists hold one entry per face and stay as they are.
    if (set.colorPerVertex == 1)
        if (int result = remakeFieldIndex(record, set.colorIndex, numFaces, "colorIndex"))
            return result;
    if (set.normalPerVertex == 1)
        if (int result = remakeFieldIndex(record, set.normalIndex, numFaces, "normalIndex"))
            return result;
    // texCoordIndex is always handled as per-vertex.
    if (int result = remakeFieldIndex(record, set.texCoordIndex, numFaces, "texCoordIndex"))
        return result;
    // Without a texCoordIndex, coordIndex is first made to end with -1 and then copied into it, so
    // texture runs match coordinate runs.
    if (set.texCoordIndex.count < 1) {
        if (int result = reallocFieldIndex(&set.coordIndex, "coordIndex"); result != 0)
            return result;
        if (int result = copyIndexList(set.texCoordIndex, set.coordIndex); result != 0)
            return result;
    }
    if (set.colorIndex.count < 1) {
        if (set.colorPerVertex == 1) {
            if (int result = reallocFieldIndex(&set.coordIndex, "coordIndex"); result != 0)
                return result;
            if (int result = copyIndexList(set.colorIndex, set.coordIndex); result != 0)
                return result;
        } else {
            // Per-face colors get an identity list: 3 faces give 0,1,2. With no faces, colorIndex
            // stays empty.
            const int faces = krPFgetNumFaces(record);
            if (faces > 0) {
                if (krGFinitMFInt32(&set.colorIndex, faces) != 0)
                    return kNoMemory;
                for (int f = 0; f < faces; ++f)
                    set.colorIndex.array[f] = f;
            }
        }
    }
    // materialIndex always ends up as a copy of colorIndex.
    return copyIndexList(set.materialIndex, set.colorIndex);
}

// This face's entries of a VRML 2.0 index list: one entry per face for a
// per-face list, the run up to the next -1 for a per-vertex one. Every face,
// valid or not, moves the cursor on, so a dropped face never shifts the
// entries of the faces after it.
int takeSlice(const KrMFInt32& list, int32_t perVertex, IndexCursor& cursor, KrMFInt32* slice,
              const char* name) {
    // Cleared first, so the caller gets either an empty slice or a fresh one.
    if (slice != nullptr)
        krGFclearMFInt32(slice);
    // An empty list gives an empty slice and leaves the cursor where it is.
    if (list.count < 1)
        return 0;
    int32_t start = cursor.position;
    int32_t end = start;
    if (perVertex != 1) {
        // Per-face: one entry each. Once past the end, every face warns and the cursor stays put.
        if (start >= list.count) {
            krPFwarning("_setIndexInKrFace", "%s is not enough.", name);
            return 0;
        }
        end = start + 1;
        cursor.position = end;
    } else {
        // Per-vertex: scans to the next -1. With 0,1,2,-1,3,4,-1 the first face takes 0..2 and the
        // cursor moves to 4; the next face takes 3,4 and the cursor moves to 7.
        while (end < list.count && list.array[end] != -1)
            ++end;
        // A run with no closing -1 warns and moves the cursor to the end, so later faces get
        // nothing from this list.
        if (end >= list.count) {
            krPFwarning("_setIndexInKrFace", "%s is not enough.", name);
            cursor.position = list.count;
            return 0;
        }
        cursor.position = end + 1;
    }
    // A null slice only moves the cursor. A -1 right at the cursor gives an empty slice.
    if (slice == nullptr || end == start)
        return 0;
    if (krGFinitMFInt32(slice, end - start) != 0) {
        krPFwarning("_setIndexInKrFace", "cannot allocate memory for %s.", name);
        return kNoMemory;
    }
    // The closing -1 is not copied.
    std::copy(list.array + start, list.array + end, slice->array);
    return 0;
}

// The face's slices go into its index part even when a slice fails, so that
// deleting the face frees those taken before.
int takeSlices(const VpIndexedFaceSet& set, KrFace* face) {
    TraversalState& state = traversalState();
    // The per-vertex flags go with the slices so the face knows how to read them.
    KrFaceIndices slices{.colorPerVertex = set.colorPerVertex,
                         .normalPerVertex = set.normalPerVertex};
    // When there is no face, every takeSlice gets a null slice and only moves its cursor.
    KrFaceIndices* out = face != nullptr ? &slices : nullptr;
    int result = takeSlice(set.colorIndex, set.colorPerVertex, state.colorCursor,
                           out != nullptr ? &out->colorIndex : nullptr, "colorIndex");
    // After the first failure the later lists are skipped, and their cursors do not move.
    if (result == 0)
        result = takeSlice(set.normalIndex, set.normalPerVertex, state.normalCursor,
                           out != nullptr ? &out->normalIndex : nullptr, "normalIndex");
    if (result == 0)
        result = takeSlice(set.texCoordIndex, 1, state.texCoordCursor,
                           out != nullptr ? &out->texCoordIndex : nullptr, "texCoordIndex");
    if (face != nullptr)
        krSetFaceIndices(face, slices);
    return result;
}

// --- Face leaves ---------------------------------------------------------------------------------

// One texture coordinate per vertex. Without given coordinates the face keeps
// the one default point, which tells the writer to leave the mapping to the
// browser's default, as VRML 1.0 did.
int setUV(const VpFaceTable& table, const VpFaceTable::Face& face, const VpIndexedFaceSet& set,
          KrMFVec2f& uv) {
    if (table.texCoordsGiven != 1) {
        krGFshareDefaultMFVec2f(&uv, 1);
        return 0;
    }
    // The number of coordinates matches the face's vertex count.
    const std::span<const VpFaceTable::Vertex> vertices = table.verticesOf(face);
    KrMFVec2f fresh{};
    if (krGFinitMFVec2f(&fresh, static_cast<int>(vertices.size())) != 0) {
        krPFwarning("_setKrTextureUVForKrFace", "cannot allocate memory for uv.");
        return kNoMemory;
    }
    // With the default texCoordIndex, coordinates are picked by coordIndex. For example, with 4
    // texture coordinates a coordIndex of 6 picks entry 3.
    const bool byCoordIndex = krPFisDefaultIndexList(set.texCoordIndex);
    const int32_t last = table.numTexCoords() - 1;
    for (std::size_t k = 0; k < vertices.size(); ++k) {
        int32_t e =
            byCoordIndex ? std::min(vertices[k].coordIndex, last) : vertices[k].texCoordIndex;
        // Clamping also sends a negative index to entry 0.
        fresh.array[k] = table.texCoords[static_cast<std::size_t>(std::clamp(e, 0, last))];
    }
    // The old uv is freed only after the new one is filled.
    krGFclearMFVec2f(&uv);
    uv = fresh;
    return 0;
}

int completeFace(VpNodeList* record, const VpFaceTable& table, const VpFaceTable::Face& face,
                 KrFace* leaf) {
    const VpIndexedFaceSet& set = *dataOf(record);
    const bool vrml2 = traversalState().version == krGEversionMovingWorlds;
    // The texture is changed through a callback. Its first error, from the texture setup or from
    // setUV, is returned.
    if (int result = changeLeafTexture(leaf->shape.texture,
                                       [&](KrTexture& texture) {
                                           if (int result = setSetLeafTexture(vrml2, &texture))
                                               return result;
                                           return setUV(table, face, set, texture.texCoord);
                                       });
        result != 0)
        return result;
    if (int result = fillLeafMaterial(table, face, leaf->shape.material, "_setKrMaterialForKrFace"))
        return result;
    // Bindings are copied from the table whether or not the file gave values.
    leaf->materialBinding = table.materialBinding;
    // Normals the file does not give are worked out for the face table only:
    // the writer leaves them to the browser, so a leaf keeps none of them.
    if (table.normalsGiven == 1)
        if (int result = fillLeafNormals(table, face, leaf->normal, "_setKrNormalForKrFace"))
            return result;
    leaf->normalBinding = table.normalBinding;
    // Any table value other than 1 becomes 0.
    leaf->convex = table.convex == 1 ? 1 : 0;
    // The last flag is true only for VRML 1.0.
    if (int result =
            fillLeafVertices(table, face, leaf->indexedVertex, !vrml2, "_setVerticesInKrFace"))
        return result;
    // Slices come last and only for VRML 2.0, after every other part of the leaf is set.
    return vrml2 ? takeSlices(set, leaf) : 0;
}

// The leaf of face f, or null for a face that makes none.
KrLeaf* createKrFace(VpNodeList* record, const VpFaceTable& table, int f) {
    const bool vrml2 = traversalState().version == krGEversionMovingWorlds;
    const VpFaceTable::Face& face = table.faces[static_cast<std::size_t>(f)];
    // A face without vertices has nothing to draw.
    if (table.isValid(f) == 0 || face.numVertices < 1) {
        if (vrml2)
            takeSlices(*dataOf(record), nullptr);
        return nullptr;
    }
    // completedLeaf runs completeFace on the new leaf and reports under the given names.
    return completedLeaf(krNewFaceLeaf(), "_createKrFace", "KrFace", [&](KrLeaf* leaf) {
        return completeFace(record, table, face, reinterpret_cast<KrFace*>(leaf));
    });
}

// The extension of the face set: its points, and for VRML 1.0 its shape
// hints; the leaves hold every face counterclockwise already, a CLOCKWISE
// face having been reversed when the table took its vertices.
KrExtIndexedFaceSet* makeExtension(VpNodeList* record, const VpFaceTable& table) {
    // Filled in by getValuesForShapeHints; only normalsGiven is used for VRML 2.0.
    int32_t ccw = 0;
    int32_t solid = 0;
    int32_t convex = 0;
    double creaseAngle = 0.0;
    int32_t normalsGiven = 0;
    table.getValuesForShapeHints(&ccw, &solid, &convex, &creaseAngle, &normalsGiven);
    const bool vrml2 = traversalState().version == krGEversionMovingWorlds;
    // VRML 2.0 takes its points from the coord node, VRML 1.0 from the table's coordinates. A null
    // result means no extension.
    KrExtIndexedFaceSet* extension =
        vrml2 ? krPFcreateSharedVertexInfoMW(coordinatePointsMW(dataOf(record)->coord))
              : krPFcreateSharedVertexInfo(table.coords);
    if (extension == nullptr)
        return nullptr;
    extension->normalsGiven = normalsGiven;
    if (vrml2) {
        // For VRML 2.0 only creaseAngle comes from the record; ccw, solid and convex stay as the
        // create call left them.
        extension->creaseAngle = dataOf(record)->creaseAngle;
        return extension;
    }
    extension->ccw = 1;
    extension->solid = solid;
    extension->convex = convex;
    extension->creaseAngle = creaseAngle;
    return extension;
}

// --- Traversals -----------------------------------------------------------------------------

int trvIndexedFaceSet10(VpNodeList* record) {
    const VpIndexedFaceSet* set = dataOf(record);
    // A missing record gives 0 coordIndex entries.
    return buildIndexedSetObject(record,
                                 {.caller = "trvIndexedFaceSet10",
                                  .extension = traversalState().extension,
                                  .coordIndexEntries = set != nullptr ? set->coordIndex.count : 0});
}

int trvIndexedFaceSetMW(VpNodeList* record) {
    VpIndexedFaceSet& set = *dataOf(record);
    // A solid of 1 is replaced by the solid value of the Appearance in force.
    if (set.solid == 1)
        set.solid = krPFgetSolidKrKavoAppearance();
    // Index lists are normalized before any child node is pushed.
    if (int result = prepareIndexListsMW(record, set); result != 0)
        return result;
    PushedSlots pushed;
    const std::pair<VpSFNode*, int> nodes[] = {{&set.coord, krPEelementCoordinate3},
                                               {&set.color, krPEelementColor},
                                               {&set.normal, krPEelementNormal},
                                               {&set.texCoord, krPEelementTextureCoordinate2}};
    // The first push that fails ends the traversal with its result.
    for (const auto& [node, slot] : nodes)
        if (int result = pushed.traverse(record, node, slot); result != 0)
            return result;
    return buildIndexedSetObject(
        record, {.caller = "trvIndexedFaceSetMW",
                 .extension = traversalState().extension,
                 .dressMW = [&set](VpNodeList* object) {
                     applyKavoAppearanceInForce(object, "\"trvIndexedFaceSetMW\"");
                     krPFsetBackfaceInKrFace(krGEIndexedFaceSet, object->leaves, set.solid);
                 }});
}

} // namespace

int krPFtrvIndexedFaceSet(VpNodeList* record) {
    assert(record != nullptr);
    // Stored before either traversal runs, so the leaf maker and completeFace see the right
    // version.
    traversalState().version = record->version;
    return traverseIndexedSet(record, trvIndexedFaceSet10, trvIndexedFaceSetMW);
}

int reallocFieldIndex(KrMFInt32* list, const char* name) {
    assert(list != nullptr);
    // A list already ending in -1 is left alone. Otherwise it grows by one: 0,1,2 becomes
    // 0,1,2,-1, and an empty list becomes -1.
    if (list->count > 0 && list->array != nullptr && list->array[list->count - 1] == -1)
        return 0;
    KrMFInt32 grown{};
    if (krGFinitMFInt32(&grown, list->count + 1) != 0) {
        // On failure the list itself is cleared, so the caller sees an empty list together with
        // kNoMemory.
        krGFclearMFInt32(list);
        krPFwarning("reallocFieldIndex", "cannot allocate memory for %s.", name);
        return kNoMemory;
    }
    if (list->count > 0)
        std::copy(list->array, list->array + list->count, grown.array);
    grown.array[list->count] = -1;
    krGFclearMFInt32(list);
    *list = grown;
    return 0;
}

int krPFnewLeafIndexedFaceSet(VpNodeList* record) {
    TraversalState& state = traversalState();
    const char* name = "krPFnewLeafIndexedFaceSet";
    VpFaceTable table;
    const bool vrml2 = state.version == krGEversionMovingWorlds;
    // For VRML 2.0 the cursors are reset after gathering, so slicing starts at the head of each
    // list.
    auto gather = [&] {
        if (!vrml2)
            return table.setInfoInVpTravList(record);
        const int result = table.setInfoForMW(record);
        state.colorCursor = state.normalCursor = state.texCoordCursor = IndexCursor{};
        return result;
    };
    // The steps run in order, and the first failure stops them.
    if (int result = runTableSteps({gather, [&] { return table.initFaces(record); },
                                    [&] { return table.setMaterialsOfFacesOrVertices(record); },
                                    [&] { return table.setNormalsOfFacesOrVertices(record); },
                                    [&] { return table.setTexCoordsOfVertices(record); }},
                                   name, "face"))
        return result;
    // giveLeaves calls createKrFace for each face, skipping nulls, and stores the extension in
    // state.extension.
    return giveLeaves(
        record, table.numFaces(), [&](int f) { return createKrFace(record, table, f); },
        [&] { return makeExtension(record, table); }, state.extension, name, "face");
}

// The Appearance, Coordinate and TextureCoordinate must join the object; a
// Color or Normal that cannot is passed over.
int krPFtrvRestIndexedFaceSet(VpNodeList* record) {
    // The flag is true for the nodes that must join; Color and Normal are false.
    static constexpr SetNodeAttachment kSteps[] = {
        {krPFattachAppearanceToShape, "Appearance", true},
        {krPFattachCoordinateToShape, "Coordinate", true},
        {krPFattachColorToShape, "Color", false},
        {krPFattachNormalToShape, "Normal", false},
        {krPFattachTextureCoordinateToShape, "TextureCoordinate", true}};
    return attachSetNodes(record, "krPFtrvRestIndexedFaceSet", kSteps);
}

const VpFieldInfo* krPFgetFieldInfoIndexedFaceSet() {
    return kFields;
}

// The leaf maker fills the sixth slot and the rest traversal the eighth; the seventh stays null.
const VpNodeReader krPFIndexedFaceSetReader = {krPFnewIndexedFaceSet,
                                               krPFdelIndexedFaceSet,
                                               krPFsetIndexedFaceSet,
                                               krPFsrhIndexedFaceSet,
                                               krPFtrvIndexedFaceSet,
                                               krPFnewLeafIndexedFaceSet,
                                               nullptr,
                                               krPFtrvRestIndexedFaceSet,
                                               krPFgetFieldInfoIndexedFaceSet};
