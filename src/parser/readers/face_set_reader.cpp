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
#include "readers/indexed_set_table.h"
#include "readers/index_set_parts.h"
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

// --- Module state of one traversal ------------------------------------------------------

// Where the next face's entries start in a VRML 2.0 index list.
struct IndexCursor {
    int32_t position = 0;
};

struct TraversalState {
    KrExtIndexedFaceSet* extension = nullptr; // made by the last leaf-making call
    int32_t version = 0;
    double creaseAngle = 0.0;
    IndexCursor colorCursor;
    IndexCursor normalCursor;
    IndexCursor texCoordCursor;
};

TraversalState state;

VpIndexedFaceSet* dataOf(VpNodeList* record) {
    return krPFindexedFaceSetOf(record);
}

void setNextAfterSubtree(VpNodeList* record) {
    record->nextAfterSubtree =
        record->lastOfSubtree != nullptr ? record->lastOfSubtree->next : record->next;
}

// An extension the object never took.
void dropCurrentExtension() {
    krPFdeleteSharedVertexInfo(std::exchange(state.extension, nullptr));
}

int setOneEntry(KrMFInt32& list, int32_t value) {
    if (krGFinitMFInt32(&list, 1) != 0)
        return kNoMemory;
    list.array[0] = value;
    return 0;
}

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
    set = VpIndexedFaceSet{};
    krPFinitMFIS(&set.isList);
    if (version == krGEversionMovingWorlds) {
        set.ccw = set.colorPerVertex = set.convex = set.normalPerVertex = set.solid = 1;
        set.creaseAngle = 0.0;
        const std::pair<VpSFEvent*, const char*> events[] = {
            {&set.set_colorIndex, "set_colorIndex"},
            {&set.set_coordIndex, "set_coordIndex"},
            {&set.set_normalIndex, "set_normalIndex"},
            {&set.set_texCoordIndex, "set_texCoordIndex"}};
        for (const auto& [event, name] : events) {
            if (int result = krPFsetSFEvent(event, krGEmfInt32, name, 0); result != 0) {
                clearRecord(set);
                return result;
            }
        }
        return 0;
    }
    if (version != krGEversionVRML10)
        return -1;
    const std::pair<KrMFInt32*, std::pair<int32_t, const char*>> lists[] = {
        {&set.coordIndex, {0, "coordIndex"}},
        {&set.materialIndex, {-1, "materialIndex"}},
        {&set.normalIndex, {-1, "normalIndex"}},
        {&set.texCoordIndex, {-1, "textureCoordIndex"}}};
    for (const auto& [list, value] : lists) {
        if (setOneEntry(*list, value.first) != 0) {
            krPFwarning("initIndexedFaceSet", "cannot allocate memory for %s.", value.second);
            clearRecord(set);
            return kNoMemory;
        }
    }
    return 0;
}

// --- VRML 2.0 index lists ------------------------------------------------------------------

// A per-vertex list given as one run without separators is cut into equal
// runs, one per face, each closed with -1.
int remakeFieldIndex(VpNodeList* record, KrMFInt32& list, int& numFaces, const char* name) {
    if (list.count < 1)
        return 0;
    const std::span<const int32_t> entries(list.array, static_cast<std::size_t>(list.count));
    if (std::find(entries.begin(), entries.end(), -1) != entries.end())
        return reallocFieldIndex(&list, name);
    if (numFaces < 0)
        numFaces = krPFgetNumFaces(record);
    if (numFaces < 1 || list.count < numFaces) {
        krPFwarning("remakeFieldIndex", "%s number is bad.", name);
        return 0;
    }
    const int32_t per = list.count / numFaces;
    KrMFInt32 remade{};
    if (krGFinitMFInt32(&remade, list.count + numFaces) != 0) {
        krPFwarning("remakeFieldIndex", "fail to initial MFInt32 for %s.", name);
        return kNoMemory;
    }
    int32_t out = 0;
    for (int32_t in = 0; in < list.count && out < remade.count;) {
        for (int32_t k = 0; k < per && in < list.count && out < remade.count; ++k)
            remade.array[out++] = list.array[in++];
        if (out < remade.count)
            remade.array[out++] = -1;
    }
    remade.count = out;
    krGFclearMFInt32(&list);
    list = remade;
    return 0;
}

int prepareIndexListsMW(VpNodeList* record, VpIndexedFaceSet& set) {
    int numFaces = -1;
    // Per-face lists hold one entry per face and stay as they are.
    if (set.colorPerVertex == 1)
        if (int result = remakeFieldIndex(record, set.colorIndex, numFaces, "colorIndex"))
            return result;
    if (set.normalPerVertex == 1)
        if (int result = remakeFieldIndex(record, set.normalIndex, numFaces, "normalIndex"))
            return result;
    if (int result = remakeFieldIndex(record, set.texCoordIndex, numFaces, "texCoordIndex"))
        return result;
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
            const int faces = krPFgetNumFaces(record);
            if (faces > 0) {
                if (krGFinitMFInt32(&set.colorIndex, faces) != 0)
                    return kNoMemory;
                for (int f = 0; f < faces; ++f)
                    set.colorIndex.array[f] = f;
            }
        }
    }
    return copyIndexList(set.materialIndex, set.colorIndex);
}

// This face's entries of a VRML 2.0 index list: one entry per face for a
// per-face list, the run up to the next -1 for a per-vertex one. Every face,
// valid or not, moves the cursor on, so a dropped face never shifts the
// entries of the faces after it.
int takeSlice(const KrMFInt32& list, int32_t perVertex, IndexCursor& cursor, KrMFInt32* slice,
              const char* name) {
    if (slice != nullptr)
        krGFclearMFInt32(slice);
    if (list.count < 1)
        return 0;
    int32_t start = cursor.position;
    int32_t end = start;
    if (perVertex != 1) {
        if (start >= list.count) {
            krPFwarning("_setIndexInKrFace", "%s is not enough.", name);
            return 0;
        }
        end = start + 1;
        cursor.position = end;
    } else {
        while (end < list.count && list.array[end] != -1)
            ++end;
        if (end >= list.count) {
            krPFwarning("_setIndexInKrFace", "%s is not enough.", name);
            cursor.position = list.count;
            return 0;
        }
        cursor.position = end + 1;
    }
    if (slice == nullptr || end == start)
        return 0;
    if (krGFinitMFInt32(slice, end - start) != 0) {
        krPFwarning("_setIndexInKrFace", "cannot allocate memory for %s.", name);
        return kNoMemory;
    }
    std::copy(list.array + start, list.array + end, slice->array);
    return 0;
}

int takeSlices(const VpIndexedFaceSet& set, KrFace* face) {
    KrMFInt32* colors = face != nullptr ? &face->colorIndex : nullptr;
    KrMFInt32* normals = face != nullptr ? &face->normalIndex : nullptr;
    KrMFInt32* texCoords = face != nullptr ? &face->texCoordIndex : nullptr;
    if (face != nullptr) {
        face->colorPerVertex = set.colorPerVertex;
        face->normalPerVertex = set.normalPerVertex;
    }
    if (int result =
            takeSlice(set.colorIndex, set.colorPerVertex, state.colorCursor, colors, "colorIndex"))
        return result;
    if (int result = takeSlice(set.normalIndex, set.normalPerVertex, state.normalCursor, normals,
                               "normalIndex"))
        return result;
    return takeSlice(set.texCoordIndex, 1, state.texCoordCursor, texCoords, "texCoordIndex");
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
    const std::span<const VpFaceTable::Vertex> vertices = table.verticesOf(face);
    KrMFVec2f fresh{};
    if (krGFinitMFVec2f(&fresh, static_cast<int>(vertices.size())) != 0) {
        krPFwarning("_setKrTextureUVForKrFace", "cannot allocate memory for uv.");
        return kNoMemory;
    }
    const bool byCoordIndex = krPFisDefaultIndexList(set.texCoordIndex);
    const int32_t last = table.numTexCoords() - 1;
    for (std::size_t k = 0; k < vertices.size(); ++k) {
        int32_t e =
            byCoordIndex ? std::min(vertices[k].coordIndex, last) : vertices[k].texCoordIndex;
        fresh.array[k] = table.texCoords[static_cast<std::size_t>(std::clamp(e, 0, last))];
    }
    krGFclearMFVec2f(&uv);
    uv = fresh;
    return 0;
}

int initKrMaterial(KrMaterial& material, int32_t count) {
    const struct {
        bool ok;
        const char* name;
    } lists[] = {
        {krGFinitMFColor(&material.ambientColor, count) == 0, "ambient_color.colors"},
        {krGFinitMFColor(&material.diffuseColor, count) == 0, "diffuse_color.colors"},
        {krGFinitMFColor(&material.specularColor, count) == 0, "specular_color.colors"},
        {krGFinitMFColor(&material.emissiveColor, count) == 0, "emissive_color.colors"},
        {krGFinitMFFloat(&material.shininess, count) == 0, "shininess.scalars"},
        {krGFinitMFFloat(&material.transparency, count) == 0, "transparency.scalars"},
        {krGFinitMFFloat(&material.specularPower, count) == 0, "specularpower.scalars"},
    };
    for (const auto& list : lists) {
        if (!list.ok) {
            krPFwarning("_initKrMaterial", "cannot allocate memory for krMat.%s.", list.name);
            return kNoMemory;
        }
    }
    material.entryCount = count;
    return 0;
}

// One material for the whole face: the faces of equal materials share their
// one-entry lists (see shape_material.h).
int shareMaterialEntry(KrMaterial& material, const VpFaceTable::Material& from) {
    const int results[] = {
        krShareMaterialColors(&material.ambientColor, &from.ambient, 1),
        krShareMaterialColors(&material.diffuseColor, &from.diffuse, 1),
        krShareMaterialColors(&material.specularColor, &from.specular, 1),
        krShareMaterialColors(&material.emissiveColor, &from.emissive, 1),
        krShareMaterialFloats(&material.shininess, &from.shininess, 1),
        krShareMaterialFloats(&material.transparency, &from.transparency, 1),
        krShareMaterialFloats(&material.specularPower, &from.specularpower, 1),
    };
    static constexpr const char* kNames[] = {
        "ambient_color.colors", "diffuse_color.colors", "specular_color.colors",
        "emissive_color.colors", "shininess.scalars", "transparency.scalars",
        "specularpower.scalars"};
    for (int i = 0; i < 7; ++i) {
        if (results[i] != 0) {
            krPFwarning("_initKrMaterial", "cannot allocate memory for krMat.%s.", kNames[i]);
            return kNoMemory;
        }
    }
    material.entryCount = 1;
    return 0;
}

int setMaterial(const VpFaceTable& table, const VpFaceTable::Face& face, KrMaterial& material) {
    krGFclearKrMaterial(&material);
    switch (table.materialBinding) {
    case 1:
    case 5: {
        const int32_t index = table.materialBinding == 5 ? face.materialIndex : 0;
        return shareMaterialEntry(material, materialAtIndex(table.materials, index));
    }
    case 7: {
        const std::span<const VpFaceTable::Vertex> vertices = table.verticesOf(face);
        if (int result = initKrMaterial(material, static_cast<int32_t>(vertices.size())))
            return result;
        for (std::size_t k = 0; k < vertices.size(); ++k)
            putMaterialEntry(material, static_cast<int32_t>(k),
                             materialAtIndex(table.materials, vertices[k].materialIndex));
        return 0;
    }
    default:
        krPFwarning("_setKrMaterialForKrFace", "unsupported material binding type.");
        return 0;
    }
}

int setNormals(const VpFaceTable& table, const VpFaceTable::Face& face, KrMFVec3f& normals) {
    krGFclearMFVec3f(&normals);
    const std::span<const VpFaceTable::Vertex> vertices = table.verticesOf(face);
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
        krPFwarning("_setKrNormalForKrFace", "unsupported normal binding type.");
        return 0;
    }
    if (krGFinitMFVec3f(&normals, count) != 0) {
        krPFwarning("_setKrNormalForKrFace", "cannot allocate memory.");
        return kNoMemory;
    }
    if (table.normalBinding == 1)
        normals.array[0] = table.normals->array[0];
    else if (table.normalBinding == 5)
        normals.array[0] = face.normal;
    else
        for (int k = 0; k < count; ++k)
            normals.array[k] = table.normalOf(face, vertices[static_cast<std::size_t>(k)]);
    return 0;
}

int setVertices(const VpFaceTable& table, const VpFaceTable::Face& face, KrMFInt32& indexed) {
    krGFclearMFInt32(&indexed);
    const std::span<const VpFaceTable::Vertex> vertices = table.verticesOf(face);
    if (krGFinitMFInt32(&indexed, static_cast<int>(vertices.size())) != 0) {
        krPFwarning("_setVerticesInKrFace", "cannot allocate memory for indexedVertex.");
        return kNoMemory;
    }
    for (std::size_t k = 0; k < vertices.size(); ++k)
        indexed.array[k] = state.version == krGEversionMovingWorlds
                               ? vertices[k].coordIndex
                               : krPFcheckInCoordIndex(vertices[k].coordIndex);
    return 0;
}

int completeFace(VpNodeList* record, const VpFaceTable& table, const VpFaceTable::Face& face,
                 KrFace* leaf) {
    const VpIndexedFaceSet& set = *dataOf(record);
    const bool vrml2 = state.version == krGEversionMovingWorlds;
    if (int result = setSetLeafTexture(vrml2, &leaf->shape.texture); result != 0)
        return result;
    if (int result = setUV(table, face, set, leaf->shape.texture.texCoord); result != 0)
        return result;
    if (int result = setMaterial(table, face, leaf->shape.material); result != 0)
        return result;
    leaf->materialBinding = table.materialBinding;
    // Normals the file does not give are worked out for the face table only:
    // the writer leaves them to the browser, so a leaf keeps none of them.
    if (table.normalsGiven == 1)
        if (int result = setNormals(table, face, leaf->normal); result != 0)
            return result;
    leaf->normalBinding = table.normalBinding;
    leaf->convex = table.convex == 1 ? 1 : 0;
    if (int result = setVertices(table, face, leaf->indexedVertex); result != 0)
        return result;
    if (state.version == krGEversionMovingWorlds) {
        state.creaseAngle = set.creaseAngle;
        return takeSlices(set, leaf);
    }
    state.creaseAngle = table.creaseAngle;
    return 0;
}

// The leaf of face f, or null for a face that makes none.
KrLeaf* createKrFace(VpNodeList* record, const VpFaceTable& table, int f) {
    const bool vrml2 = state.version == krGEversionMovingWorlds;
    const VpFaceTable::Face& face = table.faces[static_cast<std::size_t>(f)];
    // A face without vertices has nothing to draw.
    if (table.isValid(f) == 0 || face.numVertices < 1) {
        if (vrml2)
            takeSlices(*dataOf(record), nullptr);
        return nullptr;
    }
    KrLeaf* leaf = krNewFaceLeaf();
    if (leaf == nullptr) {
        krPFwarning("_createKrFace", "cannot allocate memory for KrFace.");
        return nullptr;
    }
    if (completeFace(record, table, face, reinterpret_cast<KrFace*>(leaf)) != 0) {
        krDeleteLeaf(leaf);
        return nullptr;
    }
    return leaf;
}

const KrMFVec3f* coordinatePointsMW(const VpIndexedFaceSet& set) {
    if (set.coord.count < 1 || set.coord.first == nullptr)
        return nullptr;
    const VpNodeList* node = set.coord.first;
    if (node->kind == krPEnodeUSE && node->defRecord != nullptr)
        node = node->defRecord;
    const auto* coordinate = static_cast<const VpCoordinate3*>(node->nodeData);
    return coordinate != nullptr ? &coordinate->point : nullptr;
}

KrExtIndexedFaceSet* makeExtension(VpNodeList* record, const VpFaceTable& table) {
    int32_t ccw = 0;
    int32_t solid = 0;
    int32_t convex = 0;
    double creaseAngle = 0.0;
    int32_t normalsGiven = 0;
    table.getValuesForShapeHints(&ccw, &solid, &convex, &creaseAngle, &normalsGiven);
    if (state.version == krGEversionMovingWorlds) {
        KrExtIndexedFaceSet* extension =
            krPFcreateSharedVertexInfoMW(coordinatePointsMW(*dataOf(record)));
        if (extension != nullptr)
            extension->normalsGiven = normalsGiven;
        return extension;
    }
    KrExtIndexedFaceSet* extension = krPFcreateSharedVertexInfo(table.coords);
    if (extension == nullptr)
        return nullptr;
    // The leaves hold every face counterclockwise already: a CLOCKWISE face
    // was reversed when the table took its vertices.
    extension->ccw = 1;
    extension->solid = solid;
    extension->convex = convex;
    extension->creaseAngle = creaseAngle;
    extension->normalsGiven = normalsGiven;
    return extension;
}

const char* failureText(int step) {
    static constexpr const char* kTexts[] = {"state info is insufficient.", "face info is invalid.",
                                             "fails to set materials.", "fails to set normals.",
                                             "fails to set texture coords."};
    return kTexts[step];
}

// --- Traversals
// -------------------------------------------------------------------------------------

int trvIndexedFaceSet10(VpNodeList* record) {
    const char* name = "trvIndexedFaceSet10";
    dropCurrentExtension();
    krPFinitHashTableForSubCoord3();
    // A set uses at most all the points, and at most one per coordIndex entry.
    const VpIndexedFaceSet* set = dataOf(record);
    const auto* points = nodeDataInForce<VpCoordinate3>(krPEelementCoordinate3);
    if (set != nullptr && points != nullptr)
        krPFreserveSharedVertices(static_cast<std::size_t>(
            std::max(std::min(set->coordIndex.count, points->point.count), 0)));
    if (krPFnewKrLeaf(record) != 0)
        krPFwarning(name, "krPFnewKrLeaf( ) failed.");
    if (record->leaves == nullptr) {
        krPFdestroyHashTableForSubCoord3();
        dropCurrentExtension();
        setNextAfterSubtree(record);
        return 0;
    }
    if (int result = krPFnewKrObj(record); result != 0) {
        deleteLeafChain(std::exchange(record->leaves, nullptr));
        krPFdestroyHashTableForSubCoord3();
        dropCurrentExtension();
        return result;
    }
    krPFdestroyHashTableForSubCoord3();
    applyExtensionsInForce(record, name);
    krPFsetRTInKrObj(record);
    krPFaddKrLeaf(record);
    KrExtIndexedFaceSet* extension = std::exchange(state.extension, nullptr);
    extension->creaseAngle = state.creaseAngle;
    if (int result = krRegisterObjExtension(record->obj, krIndexedFaceSetNode, extension);
        result != 0) {
        krPFwarning(name, "krRegisterObjExtension( ) failed.");
        krPFdelKrObjForVpNodeList(name, record);
        krPFdeleteSharedVertexInfo(extension);
        return result;
    }
    if (int result = krPFtrvRest10(record); result != 0) {
        krPFdelKrObjForVpNodeList(name, record);
        return result;
    }
    krPFsetBoundingCube(record);
    setNextAfterSubtree(record);
    return 0;
}

int trvIndexedFaceSetMW(VpNodeList* record) {
    const char* name = "trvIndexedFaceSetMW";
    VpIndexedFaceSet& set = *dataOf(record);
    if (set.solid == 1)
        set.solid = krPFgetSolidKrKavoAppearance();
    if (int result = prepareIndexListsMW(record, set); result != 0)
        return result;
    PushedSlots pushed;
    const std::pair<VpSFNode*, int> nodes[] = {{&set.coord, krPEelementCoordinate3},
                                               {&set.color, krPEelementColor},
                                               {&set.normal, krPEelementNormal},
                                               {&set.texCoord, krPEelementTextureCoordinate2}};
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
    applyKavoAppearanceInForce(record, "\"trvIndexedFaceSetMW\"");
    krPFsetBackfaceInKrFace(krGEIndexedFaceSet, record->leaves, set.solid);
    krPFsetRTInKrObj(record);
    krPFaddKrLeaf(record);
    KrExtIndexedFaceSet* extension = std::exchange(state.extension, nullptr);
    extension->creaseAngle = state.creaseAngle;
    if (int result = krRegisterObjExtension(record->obj, krIndexedFaceSetNode, extension);
        result != 0) {
        krPFwarning(name, "krRegisterObjExtension( ) failed.");
        krPFdelKrObjForVpNodeList(name, record);
        krPFdeleteSharedVertexInfo(extension);
        return result;
    }
    if (krPFtrvRestMW(record) != 0)
        krPFdelKrObjForVpNodeList(name, record);
    krPFsetBoundingCube(record);
    setNextAfterSubtree(record);
    return 0;
}

} // namespace

int reallocFieldIndex(KrMFInt32* list, const char* name) {
    assert(list != nullptr);
    if (list->count > 0 && list->array != nullptr && list->array[list->count - 1] == -1)
        return 0;
    KrMFInt32 grown{};
    if (krGFinitMFInt32(&grown, list->count + 1) != 0) {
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

void* krPFnewIndexedFaceSet() {
    VpNodeList* reading = krPFgetCurrVpNodeList();
    if (reading != nullptr && (reading->type != krGEIndexedFaceSet || reading->nodeData != nullptr))
        reading = nullptr;
    const int version = krPFgetVersionInVpNodeList(reading);
    if (version != krGEversionMovingWorlds && version != krGEversionVRML10)
        return nullptr;
    auto* set = allocRecord<VpIndexedFaceSet>("krPFnewIndexedFaceSet", "VpIndexedFaceSet");
    if (set == nullptr)
        return nullptr;
    if (initIndexedFaceSet(*set, version) != 0) {
        krFree(set);
        return nullptr;
    }
    if (reading != nullptr)
        reading->isList = &set->isList;
    return set;
}

void krPFdelIndexedFaceSet(void* data) {
    auto* set = static_cast<VpIndexedFaceSet*>(data);
    if (set == nullptr)
        return;
    clearRecord(*set);
    krFree(set);
}

int krPFsetIndexedFaceSet(VpNodeList* record, VpFieldList* field, void* value) {
    assert(record != nullptr && field != nullptr && value != nullptr);
    auto* set = static_cast<VpIndexedFaceSet*>(record->nodeData);
    if (set == nullptr)
        return -1;
    switch (field->fieldId) {
    case krGEfieldColor:
    case krGEfieldCoord:
    case krGEfieldNormal:
    case krGEfieldTexCoord: {
        VpSFNode* node = field->fieldId == krGEfieldColor    ? &set->color
                         : field->fieldId == krGEfieldCoord  ? &set->coord
                         : field->fieldId == krGEfieldNormal ? &set->normal
                                                             : &set->texCoord;
        krPFclearSFNode(node);
        *node = *static_cast<VpSFNode*>(value);
        return 0;
    }
    case krGEfieldCcw:
        set->ccw = *static_cast<int32_t*>(value);
        return 0;
    case krGEfieldColorPerVertex:
        set->colorPerVertex = *static_cast<int32_t*>(value);
        return 0;
    case krGEfieldConvex:
        set->convex = *static_cast<int32_t*>(value);
        return 0;
    case krGEfieldNormalPerVertex:
        set->normalPerVertex = *static_cast<int32_t*>(value);
        return 0;
    case krGEfieldSolid:
        set->solid = *static_cast<int32_t*>(value);
        return 0;
    case krGEfieldCreaseAngle:
        set->creaseAngle = *static_cast<double*>(value);
        return 0;
    case krGEfieldColorIndex:
    case krGEfieldCoordIndex:
    case krGEfieldNormalIndex:
    case krGEfieldTexCoordIndex:
    case krGEfieldTextureCoordIndex:
    case krGEfieldMaterialIndex: {
        if (field->type != krGEmfInt32)
            return -1;
        KrMFInt32* list = field->fieldId == krGEfieldColorIndex      ? &set->colorIndex
                          : field->fieldId == krGEfieldCoordIndex    ? &set->coordIndex
                          : field->fieldId == krGEfieldNormalIndex   ? &set->normalIndex
                          : field->fieldId == krGEfieldMaterialIndex ? &set->materialIndex
                                                                     : &set->texCoordIndex;
        takeOverIndexList(*list, value);
        return 0;
    }
    case krGEfieldSet_colorIndex:
    case krGEfieldSet_coordIndex:
    case krGEfieldSet_normalIndex:
    case krGEfieldSet_texCoordIndex:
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

int krPFsrhIndexedFaceSet(VpFieldList* field) {
    return krPFsearchFieldInfo(kFields, field);
}

int krPFtrvIndexedFaceSet(VpNodeList* record) {
    assert(record != nullptr);
    state.version = record->version;
    switch (record->version) {
    case krGEversionVRML10:
        return trvIndexedFaceSet10(record);
    case krGEversionMovingWorlds:
        if (krPFjudgeTravNode(record, "Shape", "geometry") == 0) {
            setNextAfterSubtree(record);
            return 0;
        }
        return trvIndexedFaceSetMW(record);
    default:
        return -1;
    }
}

int krPFnewLeafIndexedFaceSet(VpNodeList* record) {
    const char* name = "krPFnewLeafIndexedFaceSet";
    VpFaceTable table;
    int results[5] = {};
    if (state.version == krGEversionMovingWorlds) {
        results[0] = table.setInfoForMW(record);
        state.colorCursor = state.normalCursor = state.texCoordCursor = IndexCursor{};
    } else {
        results[0] = table.setInfoInVpTravList(record);
    }
    for (int step = 0; step < 5; ++step) {
        if (step == 1)
            results[1] = table.initFaces(record);
        else if (step == 2)
            results[2] = table.setMaterialsOfFacesOrVertices(record);
        else if (step == 3)
            results[3] = table.setNormalsOfFacesOrVertices(record);
        else if (step == 4)
            results[4] = table.setTexCoordsOfVertices(record);
        if (results[step] != 0) {
            krPFwarning(name, "%s", failureText(step));
            return results[step];
        }
    }
    KrLeaf* first = nullptr;
    KrLeaf** end = &first;
    for (int f = 0; f < table.numFaces(); ++f) {
        if (KrLeaf* leaf = createKrFace(record, table, f)) {
            *end = leaf;
            end = &leaf->next;
        }
    }
    if (first == nullptr) {
        krPFwarning(name, "no face generated.");
        record->leaves = nullptr;
        return 0;
    }
    KrExtIndexedFaceSet* extension = makeExtension(record, table);
    if (extension == nullptr) {
        deleteLeafChain(first);
        record->leaves = nullptr;
        return kNoMemory;
    }
    dropCurrentExtension();
    state.extension = extension;
    for (KrLeaf* leaf = first; leaf != nullptr; leaf = leaf->next)
        reinterpret_cast<KrFace*>(leaf)->faceSet = extension;
    record->leaves = first;
    return 0;
}

int krPFtrvRestIndexedFaceSet(VpNodeList* record) {
    if (record->version != krGEversionMovingWorlds)
        return 0;
    if (record->obj == nullptr) {
        krPFwarning("krPFtrvRestIndexedFaceSet", "No created to KrObj.");
        return 0;
    }
    const struct {
        int (*attach)(KrObj*);
        const char* what;
        bool ends;
    } steps[] = {{krPFattachAppearanceToShape, "Appearance", true},
                 {krPFattachCoordinateToShape, "Coordinate", true},
                 {krPFattachColorToShape, "Color", false},
                 {krPFattachNormalToShape, "Normal", false},
                 {krPFattachTextureCoordinateToShape, "TextureCoordinate", true}};
    int result = 0;
    for (const auto& step : steps) {
        result = step.attach(record->obj);
        if (result == 0)
            continue;
        krPFmessage(__LINE__, __FILE__, 0, kMsgCannotAttachToShape, step.what);
        if (step.ends)
            return result;
    }
    return result;
}

const VpFieldInfo* krPFgetFieldInfoIndexedFaceSet() {
    return kFields;
}

const VpNodeReader krPFIndexedFaceSetReader = {krPFnewIndexedFaceSet,
                                               krPFdelIndexedFaceSet,
                                               krPFsetIndexedFaceSet,
                                               krPFsrhIndexedFaceSet,
                                               krPFtrvIndexedFaceSet,
                                               krPFnewLeafIndexedFaceSet,
                                               nullptr,
                                               krPFtrvRestIndexedFaceSet,
                                               krPFgetFieldInfoIndexedFaceSet};
