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

constexpr int kNoMemory = -5;
constexpr double kLineCreaseAngle = 0.5;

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

// --- Module state of one traversal ------------------------------------------------------

struct TraversalState {
    KrExtIndexedFaceSet* extension = nullptr; // made by the last leaf-making call
    int32_t version = 0;
    int32_t colorPosition = 0; // where the next line's colorIndex entries start
    int32_t colorLine = 0;     // the line those entries belong to
    bool colorIndexGiven = false;
};

TraversalState state;

VpIndexedLineSet* dataOf(VpNodeList* record) {
    return krPFindexedLineSetOf(record);
}

void setNextAfterSubtree(VpNodeList* record) {
    record->nextAfterSubtree =
        record->lastOfSubtree != nullptr ? record->lastOfSubtree->next : record->next;
}

void dropCurrentExtension() {
    krPFdeleteSharedVertexInfo(std::exchange(state.extension, nullptr));
}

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

int setDefaultMFInt32(KrMFInt32& list, int32_t value, const char* name) {
    if (krGFinitMFInt32(&list, 1) != 0) {
        krPFwarning("setDefaultMFInt32", "cannot allocate memory for %s.", name);
        return kNoMemory;
    }
    list.array[0] = value;
    return 0;
}

int initIndexedLineSet(VpIndexedLineSet& set, int version) {
    set = VpIndexedLineSet{};
    krPFinitMFIS(&set.isList);
    if (version == krGEversionMovingWorlds) {
        set.colorPerVertex = 1;
        if (int result = krPFsetSFEvent(&set.set_colorIndex, krGEmfInt32, "set_colorIndex", 0);
            result != 0)
            return result;
        if (int result = krPFsetSFEvent(&set.set_coordIndex, krGEmfInt32, "set_coordIndex", 0);
            result != 0) {
            clearRecord(set);
            return result;
        }
        return 0;
    }
    if (version != krGEversionVRML10)
        return -1;
    const std::pair<KrMFInt32*, std::pair<int32_t, const char*>> lists[] = {
        {&set.normalIndex, {-1, "normalIndex"}},
        {&set.materialIndex, {-1, "materialIndex"}},
        {&set.textureCoordIndex, {-1, "textureCoordIndex"}},
        {&set.coordIndex, {0, "coordIndex"}}};
    for (const auto& [list, value] : lists) {
        if (int result = setDefaultMFInt32(*list, value.first, value.second); result != 0) {
            clearRecord(set);
            return result;
        }
    }
    return 0;
}

// --- VRML 2.0 colour indices ----------------------------------------------------------------

// Without a colorIndex of its own a line set indexes its colours by vertex
// (the coordIndex) or by line (0, -1, 1, -1, ...); the materials follow it.
int setDefaultColorIndexForLines(VpNodeList* record, VpIndexedLineSet& set) {
    state.colorIndexGiven = set.colorIndex.count > 0;
    if (!state.colorIndexGiven) {
        if (set.colorPerVertex == 1) {
            if (int result = copyIndexList(set.colorIndex, set.coordIndex); result != 0)
                return result;
        } else if (const int lines = krPFgetNumLines(record); lines > 0) {
            if (krGFinitMFInt32(&set.colorIndex, 2 * lines) != 0)
                return kNoMemory;
            for (int l = 0; l < lines; ++l) {
                set.colorIndex.array[2 * l] = l;
                set.colorIndex.array[2 * l + 1] = -1;
            }
        }
    }
    return copyIndexList(set.materialIndex, set.colorIndex);
}

// This line's entries of colorIndex. Every line, valid or not, moves the
// cursor on, so a dropped line never shifts the colours of those after it.
int setColorIndexInKrLine(const VpIndexedLineSet& set, int line, KrLine* leaf) {
    const char* name = "setColorIndexInKrLine";
    if (leaf != nullptr)
        krGFclearMFInt32(&leaf->colorIndex);
    const KrMFInt32& list = set.colorIndex;
    if (list.count < 1)
        return 0;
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
        if (end >= list.count) {
            krPFwarning(name, "colorIndex is not enough.");
            return 0;
        }
        step = end - start + (list.array[end] == -1 ? 1 : 0);
    }
    if (leaf != nullptr && end > start) {
        if (krGFinitMFInt32(&leaf->colorIndex, end - start) != 0) {
            krPFwarning(name, "cannot allocate memory for colorIndex.");
            return kNoMemory;
        }
        std::copy(list.array + start, list.array + end, leaf->colorIndex.array);
        leaf->colorPerVertex = set.colorPerVertex;
    }
    state.colorPosition += step;
    ++state.colorLine;
    return 0;
}

// --- Line leaves -----------------------------------------------------------------------------

int initKrMaterial(KrMaterial& material, int32_t count) {
    const struct {
        bool ok;
        const char* name;
    } lists[] = {
        {krGFinitMFColor(&material.ambientColor, count) == 0, "ambientColor"},
        {krGFinitMFColor(&material.diffuseColor, count) == 0, "diffuseColor"},
        {krGFinitMFColor(&material.specularColor, count) == 0, "specularColor"},
        {krGFinitMFColor(&material.emissiveColor, count) == 0, "emissiveColor"},
        {krGFinitMFFloat(&material.shininess, count) == 0, "shininess"},
        {krGFinitMFFloat(&material.transparency, count) == 0, "transparency"},
        {krGFinitMFFloat(&material.specularPower, count) == 0, "specularpower"},
    };
    for (const auto& list : lists) {
        if (!list.ok) {
            krGFclearKrMaterial(&material);
            krPFwarning("initKrMaterial", "cannot allocate memory for %s.", list.name);
            return kNoMemory;
        }
    }
    material.entryCount = count;
    return 0;
}

// Both versions take their line's materials from the table by its binding,
// so every line leaf carries its own material count.
int setKrMaterialForKrLine(const VpLineTable& table, const VpLineTable::Line& line,
                           KrMaterial& material) {
    krGFclearKrMaterial(&material);
    switch (table.materialBinding) {
    case 1:
    case 5: {
        if (int result = initKrMaterial(material, 1); result != 0)
            return result;
        const int32_t index = table.materialBinding == 5 ? line.materialIndex : 0;
        putMaterialEntry(material, 0, materialAtIndex(table.materials, index));
        return 0;
    }
    case 7: {
        const auto vertices = table.verticesOf(line);
        if (int result = initKrMaterial(material, static_cast<int32_t>(vertices.size())))
            return result;
        for (std::size_t k = 0; k < vertices.size(); ++k)
            putMaterialEntry(material, static_cast<int32_t>(k),
                             materialAtIndex(table.materials, vertices[k].materialIndex));
        return 0;
    }
    default:
        krPFwarning("setKrMaterialForKrLine", "unsupported material binding type.");
        return -1;
    }
}

int setKrNormalForKrLine(const VpLineTable& table, const VpLineTable::Line& line,
                         KrMFVec3f& normals) {
    krGFclearMFVec3f(&normals);
    const auto vertices = table.verticesOf(line);
    int count = 0;
    switch (table.normalBinding) {
    case 1:
    case 5:
        count = 1;
        break;
    case 7:
        count = static_cast<int>(vertices.size());
        break;
    default:
        krPFwarning("setKrNormalForKrLine", "unsupported normal binding type.");
        return -1;
    }
    if (krGFinitMFVec3f(&normals, count) != 0) {
        krPFwarning("setKrNormalForKrLine", "cannot allocate memory.");
        return kNoMemory;
    }
    if (table.normalBinding == 1)
        normals.array[0] = table.normals->array[0];
    else if (table.normalBinding == 5)
        normals.array[0] = line.normal;
    else
        for (int k = 0; k < count; ++k)
            normals.array[k] = table.normalOf(line, vertices[static_cast<std::size_t>(k)]);
    return 0;
}

int setKrTextureUVForKrLine(const VpLineTable& table, const VpLineTable::Line& line,
                            KrMFVec2f& uv) {
    const auto vertices = table.verticesOf(line);
    KrMFVec2f fresh{};
    if (krGFinitMFVec2f(&fresh, static_cast<int>(vertices.size())) != 0) {
        krPFwarning("setKrTextureUVForKrLine", "cannot allocate memory for uv.");
        return kNoMemory;
    }
    const int32_t last = table.numTexCoords() - 1;
    for (std::size_t k = 0; k < vertices.size(); ++k)
        fresh.array[k] = table.texCoords[static_cast<std::size_t>(
            std::clamp(vertices[k].texCoordIndex, 0, std::max(last, 0)))];
    krGFclearMFVec2f(&uv);
    uv = fresh;
    return 0;
}

int setVerticesInKrLine(const VpLineTable& table, const VpLineTable::Line& line,
                        KrMFInt32& indexed) {
    krGFclearMFInt32(&indexed);
    const auto vertices = table.verticesOf(line);
    if (krGFinitMFInt32(&indexed, static_cast<int>(vertices.size())) != 0) {
        krPFwarning("setVerticesInKrLine", "cannot allocate memory for indexedVertex.");
        return kNoMemory;
    }
    for (std::size_t k = 0; k < vertices.size(); ++k)
        indexed.array[k] = state.version == krGEversionMovingWorlds
                               ? vertices[k].coordIndex
                               : krPFcheckInCoordIndex(vertices[k].coordIndex);
    return 0;
}

int completeLine(VpNodeList* record, const VpLineTable& table, int l, KrLine* leaf) {
    const VpLineTable::Line& line = table.lines[static_cast<std::size_t>(l)];
    if (state.version == krGEversionMovingWorlds) {
        if (int result = setKrMaterialForKrLine(table, line, leaf->shape.material))
            return result;
        leaf->materialBinding = table.materialBinding;
        leaf->normalBinding = 0;
        if (int result = setVerticesInKrLine(table, line, leaf->indexedVertex))
            return result;
        return setColorIndexInKrLine(*dataOf(record), l, leaf);
    }
    setSetLeafTexture(false, &leaf->shape.texture);
    if (int result = setKrTextureUVForKrLine(table, line, leaf->shape.texture.texCoord))
        return result;
    if (int result = setKrMaterialForKrLine(table, line, leaf->shape.material))
        return result;
    leaf->materialBinding = table.materialBinding;
    if (int result = setKrNormalForKrLine(table, line, leaf->normal))
        return result;
    leaf->normalBinding = table.normalBinding;
    return setVerticesInKrLine(table, line, leaf->indexedVertex);
}

// The leaf of line l, or null for a line that makes none.
KrLeaf* createKrLine(VpNodeList* record, const VpLineTable& table, int l) {
    const bool vrml2 = state.version == krGEversionMovingWorlds;
    if (table.isValid(l) == 0) {
        if (vrml2)
            setColorIndexInKrLine(*dataOf(record), l, nullptr);
        return nullptr;
    }
    KrLeaf* leaf = krNewLineLeaf();
    if (leaf == nullptr) {
        krPFwarning("createKrLine", "cannot allocate memory for KrLine.");
        return nullptr;
    }
    if (completeLine(record, table, l, reinterpret_cast<KrLine*>(leaf)) != 0) {
        krDeleteLeaf(leaf);
        return nullptr;
    }
    return leaf;
}

const KrMFVec3f* coordinatePointsMW(const VpIndexedLineSet& set) {
    if (set.coord.count < 1 || set.coord.first == nullptr)
        return nullptr;
    const VpNodeList* node = set.coord.first;
    if (node->kind == krPEnodeUSE && node->defRecord != nullptr)
        node = node->defRecord;
    const auto* coordinate = static_cast<const VpCoordinate3*>(node->nodeData);
    return coordinate != nullptr ? &coordinate->point : nullptr;
}

// --- Traversals -------------------------------------------------------------------------------------

// Hands the extension the last leaf-making call made to the record's object.
int registerExtension(const char* name, VpNodeList* record) {
    KrExtIndexedFaceSet* extension = std::exchange(state.extension, nullptr);
    extension->creaseAngle = kLineCreaseAngle;
    if (int result = krRegisterObjExtension(record->obj, krIndexedFaceSetNode, extension);
        result != 0) {
        krPFwarning(name, "krRegisterObjExtension( ) failed.");
        krPFdelKrObjForVpNodeList(name, record);
        krPFdeleteSharedVertexInfo(extension);
        return result;
    }
    return 0;
}

int trvIndexedLineSet10(VpNodeList* record) {
    const char* name = "trvIndexedLineSet10";
    dropCurrentExtension();
    krPFinitHashTableForSubCoord3();
    if (const VpIndexedLineSet* set = dataOf(record))
        krPFreserveSharedVertices(static_cast<std::size_t>(std::max(set->coordIndex.count, 0)));
    if (krPFnewKrLeaf(record) != 0)
        krPFwarning(name, "krPFnewKrLeaf( ) failed.");
    krPFdestroyHashTableForSubCoord3();
    if (record->leaves == nullptr) {
        dropCurrentExtension();
        setNextAfterSubtree(record);
        return 0;
    }
    if (int result = krPFnewKrObj(record); result != 0) {
        deleteLeafChain(std::exchange(record->leaves, nullptr));
        dropCurrentExtension();
        return result;
    }
    applyExtensionsInForce(record, name);
    krPFsetRTInKrObj(record);
    krPFaddKrLeaf(record);
    if (int result = registerExtension(name, record); result != 0)
        return result;
    if (int result = krPFtrvRest10(record); result != 0) {
        krPFdelKrObjForVpNodeList(name, record);
        return result;
    }
    krPFsetBoundingCube(record);
    setNextAfterSubtree(record);
    return 0;
}

// A line set that makes no line is skipped, as a face set is: the rest of
// the file is still read.
int trvIndexedLineSetMW(VpNodeList* record) {
    const char* name = "trvIndexedLineSetMW";
    VpIndexedLineSet& set = *dataOf(record);
    if (int result = reallocFieldIndex(&set.coordIndex, "coordIndex"); result != 0)
        return result;
    if (set.colorIndex.count > 0)
        if (int result = reallocFieldIndex(&set.colorIndex, "colorIndex"); result != 0)
            return result;
    if (int result = setDefaultColorIndexForLines(record, set); result != 0)
        return result;
    PushedSlots pushed;
    const std::pair<VpSFNode*, int> nodes[] = {{&set.color, krPEelementColor},
                                               {&set.coord, krPEelementCoordinate3}};
    for (const auto& [node, slot] : nodes)
        if (int result = pushed.traverse(record, node, slot); result != 0)
            return result;
    dropCurrentExtension();
    if (krPFnewKrLeaf(record) != 0)
        krPFwarning(name, "krPFnewKrLeaf( ) failed.");
    if (record->leaves == nullptr) {
        dropCurrentExtension();
        setNextAfterSubtree(record);
        return 0;
    }
    if (int result = krPFnewKrObj(record); result != 0) {
        deleteLeafChain(std::exchange(record->leaves, nullptr));
        dropCurrentExtension();
        return result;
    }
    applyKavoAppearanceInForce(record, "func");
    krPFsetRTInKrObj(record);
    krPFaddKrLeaf(record);
    if (int result = registerExtension(name, record); result != 0)
        return result;
    if (krPFtrvRestMW(record) != 0)
        krPFdelKrObjForVpNodeList(name, record);
    krPFsetBoundingCube(record);
    setNextAfterSubtree(record);
    return 0;
}

const char* failureText(int step) {
    static constexpr const char* kTexts[] = {"state info is insufficient.", "line info is invalid.",
                                             "fails to set materials.", "fails to set normals.",
                                             "fails to set texture coords."};
    return kTexts[step];
}

} // namespace

void* krPFnewIndexedLineSet() {
    VpNodeList* reading = krPFgetCurrVpNodeList();
    if (reading != nullptr && (reading->type != krGEIndexedLineSet || reading->nodeData != nullptr))
        reading = nullptr;
    const int version = krPFgetVersionInVpNodeList(reading);
    if (version != krGEversionMovingWorlds && version != krGEversionVRML10)
        return nullptr;
    auto* set = allocRecord<VpIndexedLineSet>("krPFnewIndexedLineSet", "VpIndexedLineSet");
    if (set == nullptr)
        return nullptr;
    if (initIndexedLineSet(*set, version) != 0) {
        krFree(set);
        return nullptr;
    }
    if (reading != nullptr)
        reading->isList = &set->isList;
    return set;
}

void krPFdelIndexedLineSet(void* data) {
    auto* set = static_cast<VpIndexedLineSet*>(data);
    if (set == nullptr)
        return;
    clearRecord(*set);
    krFree(set);
}

int krPFsetIndexedLineSet(VpNodeList* record, VpFieldList* field, void* value) {
    assert(record != nullptr && field != nullptr && value != nullptr);
    auto* set = static_cast<VpIndexedLineSet*>(record->nodeData);
    if (set == nullptr)
        return -1;
    switch (field->fieldId) {
    case krGEfieldColor:
    case krGEfieldCoord: {
        VpSFNode* node = field->fieldId == krGEfieldColor ? &set->color : &set->coord;
        krPFclearSFNode(node);
        *node = *static_cast<VpSFNode*>(value);
        return 0;
    }
    case krGEfieldColorPerVertex:
        set->colorPerVertex = *static_cast<int32_t*>(value);
        return 0;
    case krGEfieldColorIndex:
    case krGEfieldCoordIndex:
    case krGEfieldNormalIndex:
    case krGEfieldMaterialIndex:
    case krGEfieldTextureCoordIndex: {
        if (field->type != krGEmfInt32)
            return -1;
        KrMFInt32* list = field->fieldId == krGEfieldColorIndex     ? &set->colorIndex
                          : field->fieldId == krGEfieldCoordIndex   ? &set->coordIndex
                          : field->fieldId == krGEfieldNormalIndex  ? &set->normalIndex
                          : field->fieldId == krGEfieldMaterialIndex ? &set->materialIndex
                                                                     : &set->textureCoordIndex;
        takeOverIndexList(*list, value);
        return 0;
    }
    case krGEfieldSet_colorIndex:
    case krGEfieldSet_coordIndex:
        // Nothing reads an eventIn's value here, so the list read for it goes.
        if (field->type == krGEmfInt32)
            krGFclearMFInt32(static_cast<KrMFInt32*>(value));
        return 0;
    case krGEfieldIS:
        return krPFaddMFIS(&set->isList, field);
    default:
        return -1;
    }
}

int krPFsrhIndexedLineSet(VpFieldList* field) {
    return krPFsearchFieldInfo(kFields, field);
}

int krPFtrvIndexedLineSet(VpNodeList* record) {
    assert(record != nullptr);
    state.version = record->version;
    switch (record->version) {
    case krGEversionVRML10:
        return trvIndexedLineSet10(record);
    case krGEversionMovingWorlds:
        if (krPFjudgeTravNode(record, "Shape", "geometry") == 0) {
            setNextAfterSubtree(record);
            return 0;
        }
        return trvIndexedLineSetMW(record);
    default:
        return -1;
    }
}

int krPFnewLeafIndexedLineSet(VpNodeList* record) {
    const char* name = "krPFnewLeafIndexedLineSet";
    VpLineTable table;
    int results[5] = {};
    const bool vrml2 = state.version == krGEversionMovingWorlds;
    if (vrml2) {
        results[0] = table.setInfoInVpTravListMW(record);
        state.colorPosition = state.colorLine = 0;
    } else if (state.version == krGEversionVRML10) {
        results[0] = table.setInfoInVpTravList10(record);
    } else {
        return -1;
    }
    const int steps = vrml2 ? 3 : 5;
    for (int step = 0; step < steps; ++step) {
        if (step == 1)
            results[1] = table.initLines(record);
        else if (step == 2)
            results[2] = table.setMaterialsOfLinesOrVertices(record);
        else if (step == 3)
            results[3] = table.setNormalsOfLinesOrVertices(record);
        else if (step == 4)
            results[4] = table.setTexCoordsOfVertices(record);
        if (results[step] != 0) {
            krPFwarning(name, "%s", failureText(step));
            return results[step];
        }
    }
    KrLeaf* first = nullptr;
    KrLeaf** end = &first;
    for (int l = 0; l < table.numLines(); ++l) {
        if (KrLeaf* leaf = createKrLine(record, table, l)) {
            *end = leaf;
            end = &leaf->next;
        }
    }
    record->leaves = nullptr;
    if (first == nullptr) {
        krPFwarning(name, "no line generated.");
        return 0;
    }
    KrExtIndexedFaceSet* extension =
        vrml2 ? krPFcreateSharedVertexInfoMW(coordinatePointsMW(*dataOf(record)))
              : krPFcreateSharedVertexInfo(table.coords);
    if (extension == nullptr) {
        // The leaves made so far would point at nothing: they go.
        krPFwarning(name, "fail to shared vertex.");
        deleteLeafChain(first);
        return -1;
    }
    dropCurrentExtension();
    state.extension = extension;
    for (KrLeaf* leaf = first; leaf != nullptr; leaf = leaf->next)
        reinterpret_cast<KrLine*>(leaf)->faceSet = extension;
    record->leaves = first;
    return 0;
}

int krPFtrvRestIndexedLineSet(VpNodeList* record) {
    if (record->version != krGEversionMovingWorlds)
        return 0;
    if (record->obj == nullptr) {
        krPFwarning("krPFtrvRestIndexedLineSet", "No created to KrObj.");
        return 0;
    }
    const struct {
        int (*attach)(KrObj*);
        const char* what;
    } steps[] = {{krPFattachAppearanceToShape, "Appearance"},
                 {krPFattachCoordinateToShape, "Coordinate"},
                 {krPFattachColorToShape, "Color"}};
    for (const auto& step : steps) {
        if (int result = step.attach(record->obj); result != 0) {
            krPFmessage(__LINE__, __FILE__, 0, kMsgCannotAttachToShape, step.what);
            return result;
        }
    }
    return 0;
}

const VpFieldInfo* krPFgetFieldInfoIndexedLineSet() {
    return kFields;
}

const VpNodeReader krPFIndexedLineSetReader = {
    krPFnewIndexedLineSet, krPFdelIndexedLineSet,     krPFsetIndexedLineSet,
    krPFsrhIndexedLineSet, krPFtrvIndexedLineSet,     krPFnewLeafIndexedLineSet,
    nullptr,               krPFtrvRestIndexedLineSet, krPFgetFieldInfoIndexedLineSet};
