/*
 * Reads IndexedLineSet nodes of VRML 1.0 and 2.0 and turns each into line leaves. Field values
 * land in a VpIndexedLineSet through the kStores table. krPFtrvIndexedLineSet records the node's
 * version in a module-wide TraversalState and hands off to the per-version traversal.
 * krPFnewLeafIndexedLineSet reads that version, fills a VpLineTable step by step and makes a leaf
 * for each line the table holds valid. In VRML 2.0 a leaf's colour indices come from a cursor in
 * that shared state, which walks colorIndex one line at a time and gives nothing to a line that
 * arrives out of order.
 */
#include "readers/line_set_reader.h"

#include <algorithm>
#include <cassert>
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
#include "readers/face_set_reader.h"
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

// Result code for a failed allocation of an index, colour or uv list.
constexpr int kNoMemory = -5;
// Crease angle written into the extension of a line set; setInfoInVpShapeHintsMW gives the VRML
// 2.0 table the same 0.5.
constexpr double kLineCreaseAngle = 0.5;

// Fields a line set accepts, searched by krPFsrhIndexedLineSet and handed out by
// krPFgetFieldInfoIndexedLineSet. The kFieldVrml10 rows are the VRML 1.0 index lists, and the row
// with the empty name closes the table.
constexpr VpFieldInfo kFields[] = {
    {kExposedField, krGEsfNode, krGEfieldColor, "color"},
    {kExposedField, krGEsfNode, krGEfieldCoord, "coord"},
    {kField, krGEmfInt32, krGEfieldColorIndex, "colorIndex"},
    {kField, krGEsfBool, krGEfieldColorPerVertex, "colorPerVertex"},
    {kField, krGEmfInt32, krGEfieldCoordIndex, "coordIndex"},
    {kEventIn, krGEmfInt32, krGEfieldSet_colorIndex, "set_colorIndex"},
    {kEventIn, krGEmfInt32, krGEfieldSet_coordIndex, "set_coordIndex"},
    {kFieldVrml10, krGEmfInt32, krGEfieldMaterialIndex, "materialIndex"},
    {kFieldVrml10, krGEmfInt32, krGEfieldNormalIndex, "normalIndex"},
    {kFieldVrml10, krGEmfInt32, krGEfieldTextureCoordIndex, "textureCoordIndex"},
    {0, 0, 0, ""},
};

// Where each field's value goes in a VpIndexedLineSet and how it is stored; krPFsetIndexedLineSet
// looks the field up here. krGEfieldIS has no row in kFields but is stored here, into isList.
constexpr FieldStore kStores[] = {
    KR_FIELD_STORE(VpIndexedLineSet, krGEfieldColor, NodeCell, color),
    KR_FIELD_STORE(VpIndexedLineSet, krGEfieldCoord, NodeCell, coord),
    KR_FIELD_STORE(VpIndexedLineSet, krGEfieldColorPerVertex, Int32, colorPerVertex),
    KR_FIELD_STORE(VpIndexedLineSet, krGEfieldColorIndex, Indices, colorIndex),
    KR_FIELD_STORE(VpIndexedLineSet, krGEfieldCoordIndex, Indices, coordIndex),
    KR_FIELD_STORE(VpIndexedLineSet, krGEfieldNormalIndex, Indices, normalIndex),
    KR_FIELD_STORE(VpIndexedLineSet, krGEfieldMaterialIndex, Indices, materialIndex),
    KR_FIELD_STORE(VpIndexedLineSet, krGEfieldTextureCoordIndex, Indices, textureCoordIndex),
    // Nothing reads an eventIn's value here, so the list read for it goes.
    KR_FIELD_STORE(VpIndexedLineSet, krGEfieldSet_colorIndex, EventValue, set_colorIndex),
    KR_FIELD_STORE(VpIndexedLineSet, krGEfieldSet_coordIndex, EventValue, set_coordIndex),
    KR_FIELD_STORE(VpIndexedLineSet, krGEfieldIS, Interface, isList),
};

} // namespace

int krPFsetIndexedLineSet(VpNodeList* record, VpFieldList* field, void* value) {
    return storeFieldByTable(kStores, record, field, value);
}

int krPFsrhIndexedLineSet(VpFieldList* field) {
    return krPFsearchFieldInfo(kFields, field);
}

namespace {

// --- Module state of one traversal ------------------------------------------------------

struct TraversalState {
    // Both traversals pass it to buildIndexedSetObject, and krPFnewLeafIndexedLineSet passes it to
    // giveLeaves.
    KrExtIndexedFaceSet* extension = nullptr; // made by the last leaf-making call
    // Set by krPFtrvIndexedLineSet from the record. krPFnewLeafIndexedLineSet, completeLine,
    // createKrLine and makeExtension choose their VRML 1.0 or 2.0 path by it, so a record's
    // traversal must run before its leaves are made.
    int32_t version = 0;
    // Reset to 0, together with colorLine, once the VRML 2.0 table has gathered its info, then
    // moved on by the step that setColorIndexInKrLine works out.
    int32_t colorPosition = 0; // where the next line's colorIndex entries start
    int32_t colorLine = 0;     // the line those entries belong to
    // Whether the file gave colorIndex. It is noted before setDefaultColorIndexForLines fills an
    // empty list, since afterwards the count alone can't tell; a given list is stepped by
    // different rules.
    bool colorIndexGiven = false;
};

// One instance for the whole module, so every line set shares it, and a set's state stays until
// the next one overwrites it.
TraversalState& traversalState() {
    static TraversalState state;
    return state;
}

// A USE record without data of its own reads its DEF record's data (see krPFindexedLineSetOf).
VpIndexedLineSet* dataOf(VpNodeList* record) {
    return krPFindexedLineSetOf(record);
}

// Frees every list, node, event and IS entry the record owns; used both on a failed init and on
// delete.
void clearRecord(VpIndexedLineSet& set) {
    krPFclearSFNode(&set.color);
    krPFclearSFNode(&set.coord);
    for (KrMFInt32* list : {&set.colorIndex, &set.coordIndex, &set.materialIndex, &set.normalIndex,
                            &set.textureCoordIndex})
        krGFclearMFInt32(list);
    krPFclearSFEvent(&set.set_colorIndex);
    krPFclearSFEvent(&set.set_coordIndex);
    krPFclearMFIS(&set.isList);
}

// Starts from a zeroed record, then sets the version's defaults. VRML 2.0 turns colorPerVertex on
// and registers the two index eventIns. VRML 1.0 gives the three optional index lists the default
// value -1 and coordIndex the value 0. Any other version leaves result at -1, so the record is
// cleared and the -1 returned.
int initIndexedLineSet(VpIndexedLineSet& set, int version) {
    set = VpIndexedLineSet{};
    krPFinitMFIS(&set.isList);
    int result = -1;
    if (version == krGEversionMovingWorlds) {
        set.colorPerVertex = 1;
        const IndexEvent events[] = {{&set.set_colorIndex, "set_colorIndex"},
                                     {&set.set_coordIndex, "set_coordIndex"}};
        result = setIndexEvents(events);
    } else if (version == krGEversionVRML10) {
        const DefaultIndexList lists[] = {{&set.normalIndex, -1, "normalIndex"},
                                          {&set.materialIndex, -1, "materialIndex"},
                                          {&set.textureCoordIndex, -1, "textureCoordIndex"},
                                          {&set.coordIndex, 0, "coordIndex"}};
        result = setDefaultIndexLists(lists, "setDefaultMFInt32");
    }
    if (result != 0)
        clearRecord(set);
    return result;
}

} // namespace

// Allocates a record of node type krGEIndexedLineSet and initialises it by initIndexedLineSet for
// the version being read.
void* krPFnewIndexedLineSet() {
    return newIndexedSetRecord<VpIndexedLineSet>(krGEIndexedLineSet, "krPFnewIndexedLineSet",
                                                 "VpIndexedLineSet", initIndexedLineSet);
}

// Frees the record's contents through clearRecord.
void krPFdelIndexedLineSet(void* data) {
    deleteIndexedSetRecord<VpIndexedLineSet>(data, clearRecord);
}

namespace {

// --- VRML 2.0 colour indices ----------------------------------------------------------------

// Without a colorIndex of its own a line set indexes its colours by vertex
// (the coordIndex) or by line (0, -1, 1, -1, ...); the materials follow it.
int setDefaultColorIndexForLines(VpNodeList* record, VpIndexedLineSet& set) {
    TraversalState& state = traversalState();
    // Noted before the list is filled below, because setColorIndexInKrLine steps a given list
    // differently from one made here.
    state.colorIndexGiven = set.colorIndex.count > 0;
    if (!state.colorIndexGiven) {
        if (set.colorPerVertex == 1) {
            // Per vertex: each vertex takes the colour its coordinate index names.
            if (int result = copyIndexList(set.colorIndex, set.coordIndex); result != 0)
                return result;
        } else if (const int lines = krPFgetNumLines(record); lines > 0) {
            // Per line: 3 lines make 0 -1 1 -1 2 -1, so each line's one entry is followed by a
            // separator and the cursor steps by 2. With no lines the list stays empty.
            if (krGFinitMFInt32(&set.colorIndex, 2 * lines) != 0)
                return kNoMemory;
            for (int l = 0; l < lines; ++l) {
                set.colorIndex.array[2 * l] = l;
                set.colorIndex.array[2 * l + 1] = -1;
            }
        }
    }
    // materialIndex copies the final colorIndex, so the table's indexed material binding picks the
    // Color node's colours, which setMaterialsMW puts in as emissive.
    return copyIndexList(set.materialIndex, set.colorIndex);
}

// This line's entries of colorIndex. Every line, valid or not, moves the
// cursor on, so a dropped line never shifts the colours of those after it.
int setColorIndexInKrLine(const VpIndexedLineSet& set, int line, KrLine* leaf) {
    TraversalState& state = traversalState();
    const char* name = "setColorIndexInKrLine";
    // The leaf's list is emptied first, so a line given no entries carries none.
    if (leaf != nullptr)
        krGFclearMFInt32(&leaf->colorIndex);
    const KrMFInt32& list = set.colorIndex;
    // With no colours at all the cursor is left alone.
    if (list.count < 1)
        return 0;
    // A line out of order gets no colours and leaves the cursor where it is.
    if (line != state.colorLine) {
        krPFwarning(name, "colorIndex order is bad.");
        return 0;
    }
    const int32_t start = state.colorPosition;
    int32_t end = start;
    int32_t step = 0;
    if (set.colorPerVertex != 1) {
        if (start >= list.count) {
            krPFwarning(name, "colorIndex is not enough.");
            return 0;
        }
        end = start + 1;
        step = state.colorIndexGiven && end < list.count && list.array[end] != -1 ? 1 : 2;
    } else {
        while (end < list.count && list.array[end] != -1 &&
               (!state.colorIndexGiven || end >= set.coordIndex.count ||
                set.coordIndex.array[end] != -1))
            ++end;
        // A run that reaches the end of the list without stopping gives the line no colours and
        // leaves the cursor where it is.
        if (end >= list.count) {
            krPFwarning(name, "colorIndex is not enough.");
            return 0;
        }
        step = end - start + (list.array[end] == -1 ? 1 : 0);
    }
    // Nothing is allocated for an empty run; colorPerVertex is copied only when entries were.
    if (leaf != nullptr && end > start) {
        if (krGFinitMFInt32(&leaf->colorIndex, end - start) != 0) {
            krPFwarning(name, "cannot allocate memory for colorIndex.");
            return kNoMemory;
        }
        std::copy(list.array + start, list.array + end, leaf->colorIndex.array);
        leaf->colorPerVertex = set.colorPerVertex;
    }
    // The cursor moves on even when leaf is null, so later lines stay aligned with their own
    // entries.
    state.colorPosition += step;
    ++state.colorLine;
    return 0;
}

// --- Line leaves -----------------------------------------------------------------------------

int setKrTextureUVForKrLine(const VpLineTable& table, const VpLineTable::Line& line,
                            KrMFVec2f& uv) {
    const auto vertices = table.verticesOf(line);
    KrMFVec2f fresh{};
    // One uv per vertex of the line, built in a fresh array so the leaf's old coordinates survive
    // a failed allocation.
    if (krGFinitMFVec2f(&fresh, static_cast<int>(vertices.size())) != 0) {
        krPFwarning("setKrTextureUVForKrLine", "cannot allocate memory for uv.");
        return kNoMemory;
    }
    // Each vertex's texCoordIndex is clamped into the list. setTexCoords10 always leaves at least
    // one coordinate, so index 0 exists.
    const int32_t last = table.numTexCoords() - 1;
    for (std::size_t k = 0; k < vertices.size(); ++k)
        fresh.array[k] = table.texCoords[static_cast<std::size_t>(
            std::clamp(vertices[k].texCoordIndex, 0, std::max(last, 0)))];
    // The old list is freed only once the new one is complete.
    krGFclearMFVec2f(&uv);
    uv = fresh;
    return 0;
}

int completeLine(VpNodeList* record, const VpLineTable& table, int l, KrLine* leaf) {
    const VpLineTable::Line& line = table.lines[static_cast<std::size_t>(l)];
    const bool vrml2 = traversalState().version == krGEversionMovingWorlds;
    // VRML 1.0 only: the leaf's texture gets one uv per vertex from the table.
    if (!vrml2) {
        if (int result = changeLeafTexture(leaf->shape.texture, [&](KrTexture& texture) {
                setSetLeafTexture(false, &texture);
                return setKrTextureUVForKrLine(table, line, texture.texCoord);
            }))
            return result;
    }
    if (int result = fillLeafMaterial(table, line, leaf->shape.material, "setKrMaterialForKrLine"))
        return result;
    // By now setMaterialsOfLinesOrVertices has turned PER_FACE and PER_VERTEX into their indexed
    // forms.
    leaf->materialBinding = table.materialBinding;
    // A VRML 2.0 line set has no normals.
    if (!vrml2)
        if (int result = fillLeafNormals(table, line, leaf->normal, "setKrNormalForKrLine"))
            return result;
    // The normal binding is copied in both versions.
    leaf->normalBinding = table.normalBinding;
    if (int result =
            fillLeafVertices(table, line, leaf->indexedVertex, !vrml2, "setVerticesInKrLine"))
        return result;
    // In VRML 2.0 the line's colorIndex entries are taken last, which also moves the shared cursor
    // on to the next line.
    return vrml2 ? setColorIndexInKrLine(*dataOf(record), l, leaf) : 0;
}

// The leaf of line l, or null for a line that makes none.
KrLeaf* createKrLine(VpNodeList* record, const VpLineTable& table, int l) {
    const bool vrml2 = traversalState().version == krGEversionMovingWorlds;
    // An invalid line makes no leaf. In VRML 2.0 its colorIndex entries are still skipped, by a
    // call with no leaf, so the next valid line reads its own.
    if (table.isValid(l) == 0) {
        if (vrml2)
            setColorIndexInKrLine(*dataOf(record), l, nullptr);
        return nullptr;
    }
    // completedLeaf gets a new line leaf and the callback that fills it from line l of the table.
    return completedLeaf(krNewLineLeaf(), "createKrLine", "KrLine", [&](KrLeaf* leaf) {
        return completeLine(record, table, l, reinterpret_cast<KrLine*>(leaf));
    });
}

// --- Traversals
// -------------------------------------------------------------------------------------

int trvIndexedLineSet10(VpNodeList* record) {
    // VRML 1.0 takes its coordinates and the rest from the nodes in force. Only the coordIndex
    // length, 0 for a record without data, and the last extension go to the object builder.
    const VpIndexedLineSet* set = dataOf(record);
    return buildIndexedSetObject(record,
                                 {.caller = "trvIndexedLineSet10",
                                  .extension = traversalState().extension,
                                  .coordIndexEntries = set != nullptr ? set->coordIndex.count : 0});
}

int trvIndexedLineSetMW(VpNodeList* record) {
    VpIndexedLineSet& set = *dataOf(record);
    // coordIndex, and colorIndex when given, go through reallocFieldIndex before the default
    // colour indices are made from them.
    if (int result = reallocFieldIndex(&set.coordIndex, "coordIndex"); result != 0)
        return result;
    if (set.colorIndex.count > 0)
        if (int result = reallocFieldIndex(&set.colorIndex, "colorIndex"); result != 0)
            return result;
    // This also fills materialIndex, which the table's material step reads.
    if (int result = setDefaultColorIndexForLines(record, set); result != 0)
        return result;
    // The Color and Coordinate fields are traversed into their element slots before the object is
    // built; pushed lasts until the function returns.
    PushedSlots pushed;
    const std::pair<VpSFNode*, int> nodes[] = {{&set.color, krPEelementColor},
                                               {&set.coord, krPEelementCoordinate3}};
    for (const auto& [node, slot] : nodes)
        if (int result = pushed.traverse(record, node, slot); result != 0)
            return result;
    // The object is dressed with the Appearance in force.
    return buildIndexedSetObject(record, {.caller = "trvIndexedLineSetMW",
                                          .extension = traversalState().extension,
                                          .dressMW = [](VpNodeList* object) {
                                              applyKavoAppearanceInForce(object, "func");
                                          }});
}

// A line set's extension holds its points only: a line has no shape hints.
KrExtIndexedFaceSet* makeExtension(VpNodeList* record, const VpLineTable& table) {
    // VRML 2.0 takes the points of the coord field's node; VRML 1.0 takes the table's coordinates
    // from the Coordinate3 in force.
    KrExtIndexedFaceSet* extension =
        traversalState().version == krGEversionMovingWorlds
            ? krPFcreateSharedVertexInfoMW(coordinatePointsMW(dataOf(record)->coord))
            : krPFcreateSharedVertexInfo(table.coords);
    // A failed creation is returned as null, untouched.
    if (extension != nullptr)
        extension->creaseAngle = kLineCreaseAngle;
    return extension;
}

} // namespace

int krPFtrvIndexedLineSet(VpNodeList* record) {
    assert(record != nullptr);
    // The version is kept for krPFnewLeafIndexedLineSet and the helpers it calls, which are given
    // only the record.
    traversalState().version = record->version;
    return traverseIndexedSet(record, trvIndexedLineSet10, trvIndexedLineSetMW);
}

// A VRML 2.0 line set has no normals or texture coordinates: its table
// stops after the materials.
int krPFnewLeafIndexedLineSet(VpNodeList* record) {
    TraversalState& state = traversalState();
    const char* name = "krPFnewLeafIndexedLineSet";
    VpLineTable table;
    int result = 0;
    // Steps are listed in dependency order: initLine checks indices against the gathered
    // coordinates, and the material step writes into the lines and vertices that initLines makes.
    if (state.version == krGEversionMovingWorlds) {
        result = runTableSteps({[&] {
                                    const int gathered = table.setInfoInVpTravListMW(record);
                                    state.colorPosition = state.colorLine = 0;
                                    return gathered;
                                },
                                [&] { return table.initLines(record); },
                                [&] { return table.setMaterialsOfLinesOrVertices(record); }},
                               name, "line");
    } else if (state.version == krGEversionVRML10) {
        result = runTableSteps({[&] { return table.setInfoInVpTravList10(record); },
                                [&] { return table.initLines(record); },
                                [&] { return table.setMaterialsOfLinesOrVertices(record); },
                                [&] { return table.setNormalsOfLinesOrVertices(record); },
                                [&] { return table.setTexCoordsOfVertices(record); }},
                               name, "line");
    } else {
        // A record of neither version gets no leaves.
        return -1;
    }
    if (result != 0)
        return result;
    // One leaf per line from createKrLine, null for an invalid line. makeExtension makes the
    // extension, and state.extension is passed along with it.
    return giveLeaves(
        record, table.numLines(), [&](int l) { return createKrLine(record, table, l); },
        [&] { return makeExtension(record, table); }, state.extension, name, "line");
}

int krPFtrvRestIndexedLineSet(VpNodeList* record) {
    static constexpr SetNodeAttachment kSteps[] = {
        {krPFattachAppearanceToShape, "Appearance", true},
        {krPFattachCoordinateToShape, "Coordinate", true},
        {krPFattachColorToShape, "Color", true}};
    // Attaches the set's Appearance, Coordinate and Color nodes to its shape, in that order.
    return attachSetNodes(record, "krPFtrvRestIndexedLineSet", kSteps);
}

const VpFieldInfo* krPFgetFieldInfoIndexedLineSet() {
    return kFields;
}

// Entry points of the reader, in the slot order VpNodeReader declares; the seventh slot is left
// null.
const VpNodeReader krPFIndexedLineSetReader = {krPFnewIndexedLineSet,
                                               krPFdelIndexedLineSet,
                                               krPFsetIndexedLineSet,
                                               krPFsrhIndexedLineSet,
                                               krPFtrvIndexedLineSet,
                                               krPFnewLeafIndexedLineSet,
                                               nullptr,
                                               krPFtrvRestIndexedLineSet,
                                               krPFgetFieldInfoIndexedLineSet};
