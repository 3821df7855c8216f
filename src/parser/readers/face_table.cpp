/*
 * Builds the per-face data of an IndexedFaceSet, which the reader turns into leaves. A gathering
 * pass fills the bindings, shape hints, coordinates, normals, materials and texture coordinates:
 * setInfoInVpTravList reads the VRML 1.0 elements in force, and setInfoForMW reads the set's own
 * VRML 2.0 node fields. initFaces then splits coordIndex into Face entries and needs coords
 * already set to judge validity. The material, normal and texture setters run after it and either
 * fill Face fields or choose rules that vertexOf applies when a vertex is asked for. Coordinates,
 * normals and index lists are held as pointers into node records, so those records must outlive
 * the table.
 */
#include "readers/face_table.h"

#include <algorithm>
#include <string>

#include "base/rotate_trans.h"
#include "element_stack.h"
#include "node_list.h"
#include "parser_messages.h"
#include "readers/coordinate_readers.h"
#include "readers/face_set_reader.h"
#include "readers/font_style_readers.h"
#include "readers/index_set_parts.h"
#include "readers/material_readers.h"

namespace {

// Binding values as they appear in MaterialBinding and NormalBinding node data. The gathering
// steps reduce them to OVERALL, PER_FACE(_INDEXED) and PER_VERTEX(_INDEXED), because a face set
// has no parts.
enum Binding : int32_t {
    kDefault = 0,
    kOverall = 1,
    kPerPart = 2,
    kPerPartIndexed = 3,
    kPerFace = 4,
    kPerFaceIndexed = 5,
    kPerVertex = 6,
    kPerVertexIndexed = 7,
};

// Prefix for warning operation names, giving for example "VpFaceTable::_setCoordsMW".
constexpr const char* kTable = "VpFaceTable::";

// The node data of the record in an SFNode field, through a USE record.
template <typename Record> const Record* nodeInField(const VpSFNode& field) {
    // An empty field or one with no record counts as an absent node; only the first record is
    // used.
    if (field.count < 1 || field.first == nullptr)
        return nullptr;
    const VpNodeList* record = field.first;
    // A USE record carries no data of its own, so the DEF record it names supplies it.
    if (record->kind == krPEnodeUSE && record->defRecord != nullptr)
        record = record->defRecord;
    return static_cast<const Record*>(record->nodeData);
}

// Entry i of a material list: the default for an empty list, the last entry
// when the list is shorter.
template <typename List, typename Value>
Value entryOr(const List& list, int32_t i, Value fallback) {
    if (list.count < 1 || list.array == nullptr)
        return fallback;
    // A shorter list repeats its last entry: with 2 entries, i = 4 reads entry min(4, 1) = 1.
    return list.array[std::min(i, list.count - 1)];
}

// Diffuse is passed apart from the Material so that a VRML 2.0 Color node can replace it.
int32_t largestMaterialCount(const VpMaterial& material, const KrMFColor& diffuse) {
    return std::max({material.ambientColor.count, diffuse.count, material.specularColor.count,
                     material.emissiveColor.count, material.shininess.count,
                     material.transparency.count});
}

std::vector<VpFaceTable::Material> materialsOf(const VpMaterial& material,
                                               const KrMFColor& diffuse) {
    // At least one entry, so a Material whose lists are all empty still yields one entry of
    // defaults. With 3 ambient colours and 1 diffuse, count is 3 and entries 1 and 2 repeat
    // diffuse[0].
    const int32_t count = std::max(largestMaterialCount(material, diffuse), 1);
    std::vector<VpFaceTable::Material> table(static_cast<std::size_t>(count));
    const VpFaceTable::Material defaults;
    for (int32_t i = 0; i < count; ++i) {
        VpFaceTable::Material& entry = table[static_cast<std::size_t>(i)];
        entry.ambient = entryOr(material.ambientColor, i, defaults.ambient);
        entry.diffuse = entryOr(diffuse, i, defaults.diffuse);
        entry.specular = entryOr(material.specularColor, i, defaults.specular);
        entry.emissive = entryOr(material.emissiveColor, i, defaults.emissive);
        entry.shininess = entryOr(material.shininess, i, defaults.shininess);
        entry.transparency = entryOr(material.transparency, i, defaults.transparency);
    }
    return table;
}

void warnAs(const char* operation, const char* text) {
    // The text goes through "%s" so that it is never read as a format string.
    krPFwarning((std::string(kTable) + operation).c_str(), "%s", text);
}

} // namespace

// --- Helpers shared with the reader ----------------------------------------------------

VpIndexedFaceSet* krPFindexedFaceSetOf(VpNodeList* record) {
    if (record == nullptr)
        return nullptr;
    // The USE is followed only when the record has no node data of its own.
    if (record->nodeData == nullptr && record->kind == krPEnodeUSE && record->defRecord != nullptr)
        record = record->defRecord;
    return static_cast<VpIndexedFaceSet*>(record->nodeData);
}

int krPFgetNumFaces(VpNodeList* record) {
    VpIndexedFaceSet* set = krPFindexedFaceSetOf(record);
    if (set == nullptr || set->coordIndex.count < 1 || set->coordIndex.array == nullptr) {
        krPFwarning("krPFgetNumFaces", "coordIndex has no data in IndexedFaceSet.");
        return 0;
    }
    const std::span<const int32_t> entries(set->coordIndex.array,
                                           static_cast<std::size_t>(set->coordIndex.count));
    // Every -1 ends a face, so "-1, -1" counts an empty face between them.
    const auto separators = static_cast<int>(std::count(entries.begin(), entries.end(), -1));
    // [0,1,2,-1] has one separator and one face.
    if (entries.back() == -1)
        return separators;
    // [0,1,2,-1,2,3,0] has one separator but two faces: the list first gets a closing -1, so
    // counting also changes coordIndex, and 2 is returned. If that step fails, the result is 0
    // faces.
    if (reallocFieldIndex(&set->coordIndex, "coordIndex") != 0)
        return 0;
    return separators + 1;
}

int krPFgetNumVerticesInFace(VpNodeList* record, int position) {
    const VpIndexedFaceSet* set = krPFindexedFaceSetOf(record);
    // A missing set or a position outside coordIndex gives 0 vertices.
    if (set == nullptr || position < 0 || position >= set->coordIndex.count)
        return 0;
    int count = 0;
    // Counts up to the next -1 or the end of the list: position 4 in [0,1,2,-1,2,3,0,-1] gives 3.
    for (int i = position; i < set->coordIndex.count && set->coordIndex.array[i] != -1; ++i)
        ++count;
    return count;
}

bool krPFisDefaultIndexList(const KrMFInt32& list) {
    // An empty list, or one starting with -1, means "use the default indexing".
    return list.count < 1 || list.array == nullptr || list.array[0] == -1;
}

// --- Table ------------------------------------------------------------------------------

int32_t VpFaceTable::coordIndexAt(int32_t position) const {
    // The position must lie inside coordIndex; only the entry it holds is range-checked.
    const int32_t entry = set_->coordIndex.array[position];
    const int32_t points = coords != nullptr ? coords->count : 0;
    // An entry naming no point, or any entry when no coordinates are set, becomes -1.
    return entry >= 0 && entry < points ? entry : -1;
}

// What the steps would have stored in vertex k of the face, worked out from
// the face and the set's lists, which stay as they are while the table lives.
VpFaceTable::Vertex VpFaceTable::vertexOf(const Face& face, int32_t k) const {
    Vertex vertex;
    // With reversed order, k runs from the end of the face: in a 4-vertex face, k = 0 reads offset
    // 3.
    const int32_t offset = reversed == 1 ? face.numVertices - 1 - k : k;
    vertex.position = face.position + offset;
    vertex.coordIndex = coordIndexAt(vertex.position);
    // Vertex number counted across all faces with separators skipped; the second face of
    // [0,1,2,-1,2,3,0] starts at running 3.
    const int32_t running = face.firstVertex + offset;
    switch (materialRule_) {
    case VertexRule::running:
        vertex.materialIndex = running;
        break;
    // The list is read at the vertex's coordIndex position; setMaterialsPerVertexIndexed has
    // checked that every valid face fits inside it.
    case VertexRule::list:
        if (face.valid == 1)
            vertex.materialIndex = materialList_->array[vertex.position];
        break;
    case VertexRule::none:
        break;
    }
    // With the list rule, a position past normalList_ and an entry outside the given normals both
    // give -1, which marks a vertex that has no given normal.
    if (normalRule_ != VertexRule::none && face.valid == 1) {
        int32_t e = running;
        if (normalRule_ == VertexRule::list)
            e = vertex.position < normalList_->count ? normalList_->array[vertex.position] : -1;
        vertex.normalIndex = e >= 0 && e < availableNormals_ ? e : -1;
        vertex.normalSet = 1;
    }
    if (texCoordsSet_) {
        const KrMFInt32& indices = set_->texCoordIndex;
        const int32_t e = vertex.position < indices.count ? indices.array[vertex.position] : -1;
        // An index naming no texture coordinate falls back to 0, which always exists because the
        // default table holds one (0, 0) entry.
        vertex.texCoordIndex = e >= 0 && e < numTexCoords() ? e : 0;
    }
    return vertex;
}

// The returned span views scratch_ and changes when another face is asked for or a setter resets
// the cache.
std::span<const VpFaceTable::Vertex> VpFaceTable::verticesOf(const Face& face) const {
    // A leaf asks for the same face's vertices several times in a row.
    if (scratchFace_ == &face)
        return scratch_;
    // The cache is keyed by the Face's address, so any step that reassigns faces or changes a rule
    // must clear scratchFace_.
    scratchFace_ = &face;
    scratch_.clear();
    for (int32_t k = 0; k < face.numVertices; ++k)
        scratch_.push_back(vertexOf(face, k));
    return scratch_;
}

int VpFaceTable::isValid(int face) const {
    // A face number out of range counts as invalid.
    if (face < 0 || face >= numFaces())
        return 0;
    return faces[static_cast<std::size_t>(face)].valid;
}

void VpFaceTable::getValuesForShapeHints(int32_t* ccw, int32_t* solidOut, int32_t* convexOut,
                                         double* creaseAngleOut, int32_t* normalsGivenOut) const {
    *ccw = reversed != 1 ? 1 : 0;
    *solidOut = solid;
    *convexOut = convex;
    *creaseAngleOut = creaseAngle;
    *normalsGivenOut = normalsGiven;
}

// --- Gathering, VRML 1.0 ------------------------------------------------------------------

int VpFaceTable::setInfoInVpTravList(VpNodeList*) {
    // All seven steps run in list order even when one fails, and any failure fails the whole
    // gathering. Of the steps shown, only the coordinate step can fail.
    const int results[] = {_setInfoInVpMaterialBinding10(),
                           _setInfoInVpNormalBinding10(),
                           _setInfoInVpShapeHints10(),
                           _setCoords10(),
                           _setNormals10(),
                           _setMaterials10(),
                           _setTexCoords10()};
    for (int result : results)
        if (result != 0)
            return -1;
    return 0;
}

int VpFaceTable::_setInfoInVpMaterialBinding10() {
    // With no MaterialBinding in force, one material covers the whole set.
    const auto* binding = nodeDataInForce<VpMaterialBinding>(krPEelementMaterialBinding);
    if (binding == nullptr) {
        materialBinding = kOverall;
        return 0;
    }
    switch (binding->value) {
    // A face set has no parts: DEFAULT is one material for the whole set.
    case kDefault:
    case kOverall:
        materialBinding = kOverall;
        return 0;
    case kPerPart:
    case kPerFace:
        materialBinding = kPerFace;
        return 0;
    case kPerPartIndexed:
    case kPerFaceIndexed:
        materialBinding = kPerFaceIndexed;
        return 0;
    case kPerVertex:
    case kPerVertexIndexed:
        // The per-vertex values are kept as they are here; setMaterialsOfFacesOrVertices reduces
        // them later.
        materialBinding = binding->value;
        return 0;
    default:
        // An unknown binding warns but does not fail the gathering.
        warnAs("_setInfoInVpMaterialBinding10", "Invalid value of MaterialBinding.");
        materialBinding = kOverall;
        return 0;
    }
}

int VpFaceTable::_setInfoInVpNormalBinding10() {
    const auto* binding = nodeDataInForce<VpNormalBinding>(krPEelementNormalBinding);
    if (binding == nullptr) {
        // With no NormalBinding, or DEFAULT, normals are bound per vertex through an index list.
        normalBinding = kPerVertexIndexed;
        return 0;
    }
    switch (binding->value) {
    case kDefault:
    case kPerVertexIndexed:
        normalBinding = kPerVertexIndexed;
        return 0;
    case kOverall:
        normalBinding = kOverall;
        return 0;
    case kPerPart:
    case kPerFace:
        normalBinding = kPerFace;
        return 0;
    case kPerPartIndexed:
    case kPerFaceIndexed:
        normalBinding = kPerFaceIndexed;
        return 0;
    case kPerVertex:
        normalBinding = kPerVertex;
        return 0;
    default:
        warnAs("_setInfoInVpNormalBinding10", "Invalid value of NormalBinding.");
        normalBinding = kPerVertexIndexed;
        return 0;
    }
}

int VpFaceTable::_setInfoInVpShapeHints10() {
    const auto* hints = nodeDataInForce<VpShapeHints>(krPEelementShapeHints);
    if (hints == nullptr) {
        // Without ShapeHints, faces keep their file order and are not solid; they count as convex,
        // with a crease angle of 0.5.
        reversed = 0;
        solid = 0;
        convex = 1;
        creaseAngle = 0.5;
        return 0;
    }
    const char* operation = "_setInfoInVpShapeHints10";
    // Orderings 0 and 2 keep the file order. Ordering 1, and any invalid value, reverses it.
    switch (hints->vertexOrdering) {
    case 0:
    case 2:
        reversed = 0;
        break;
    case 1:
        reversed = 1;
        break;
    default:
        warnAs(operation, "Invalid vertexOrdering of ShapeHints.");
        reversed = 1;
    }
    switch (hints->shapeType) {
    case 0:
    case 1:
        // A shapeType of 0 or 1 is copied directly into solid.
        solid = hints->shapeType;
        break;
    default:
        warnAs(operation, "Invalid shapeType of ShapeHints.");
        solid = 0;
    }
    // Faces may be culled only when their ordering is known: a SOLID shape of
    // unknown ordering could otherwise lose its front faces.
    if (hints->vertexOrdering == 0)
        solid = 0;
    switch (hints->faceType) {
    case 0:
    case 1:
        // A faceType of 0 or 1 is copied directly into convex; an invalid value counts as convex.
        convex = hints->faceType;
        break;
    default:
        warnAs(operation, "Invalid faceType of ShapeHints.");
        convex = 1;
    }
    // The crease angle is copied without a range check.
    creaseAngle = hints->creaseAngle;
    return 0;
}

int VpFaceTable::_setCoords10() {
    const auto* coordinate = nodeDataInForce<VpCoordinate3>(krPEelementCoordinate3);
    if (coordinate == nullptr) {
        warnAs("_setCoords10", "Coordinate3 doesn't exists.");
        // A missing or empty Coordinate3 fails the whole gathering, because no face could be
        // valid.
        return -1;
    }
    if (coordinate->point.count <= 0) {
        warnAs("_setCoords10", "Coordinate3 has no coordinates.");
        return -1;
    }
    // Borrowed, not copied: the point list stays owned by the node record.
    coords = &coordinate->point;
    return 0;
}

int VpFaceTable::_setNormals10() {
    // normalsGiven is the flag that the normal setter checks before reading normals.
    normalsGiven = 0;
    const auto* normal = nodeDataInForce<VpNormal>(krPEelementNormal);
    if (normal != nullptr && normal->vector.count > 0) {
        normals = &normal->vector;
        normalsGiven = 1;
    }
    return 0;
}

void VpFaceTable::_setDefaultMaterial() {
    // A single default-constructed Material.
    materials.assign(1, Material{});
}

int VpFaceTable::_setMaterials10() {
    // Reads the record rather than its data, so a record with no data can be told apart from an
    // absent one.
    VpNodeList* inForce = recordInForce(krPEelementMaterial);
    if (inForce == nullptr) {
        _setDefaultMaterial();
        return 0;
    }
    const auto* material = static_cast<const VpMaterial*>(inForce->nodeData);
    if (material == nullptr) {
        warnAs("_setMaterials10", "Material doesn't exists.");
        _setDefaultMaterial();
        return 0;
    }
    materials = materialsOf(*material, material->diffuseColor);
    return 0;
}

void VpFaceTable::_setDefaultTexCoord() {
    // One (0, 0) entry, so texture index 0 always names something.
    texCoords.assign(1, KrSFVec2f{0, 0});
    texCoordsGiven = 0;
}

int VpFaceTable::_setTexCoords10() {
    const auto* given = nodeDataInForce<VpTextureCoordinate2>(krPEelementTextureCoordinate2);
    if (given == nullptr || given->point.count < 1 || given->point.array == nullptr) {
        _setDefaultTexCoord();
        return 0;
    }
    // Copied, unlike coordinates and normals, which are borrowed.
    texCoords.assign(given->point.array, given->point.array + given->point.count);
    texCoordsGiven = 1;
    return 0;
}

// --- Gathering, VRML 2.0 ------------------------------------------------------------------

int VpFaceTable::setInfoForMW(VpNodeList* record) {
    const VpIndexedFaceSet* set = krPFindexedFaceSetOf(record);
    // A record with no face set data cannot be gathered.
    if (set == nullptr)
        return -1;
    const int results[] = {_setInfoInVpMaterialBindingMW(*set),
                           _setInfoInVpNormalBindingMW(*set),
                           _setInfoInVpShapeHintsMW(*set),
                           _setCoordsMW(*set),
                           _setNormalsMW(*set),
                           _setMaterialsMW(*set),
                           _setTexCoordsMW(*set)};
    for (int result : results)
        if (result != 0)
            return -1;
    return 0;
}

int VpFaceTable::_setInfoInVpMaterialBindingMW(const VpIndexedFaceSet& set) {
    const auto* color = nodeInField<VpColor>(set.color);
    // Only a Color with entries binds per face or per vertex; otherwise one material covers the
    // set.
    if (color == nullptr || color->color.count < 1)
        materialBinding = kOverall;
    else
        materialBinding = set.colorPerVertex == 1 ? kPerVertexIndexed : kPerFaceIndexed;
    return 0;
}

int VpFaceTable::_setInfoInVpNormalBindingMW(const VpIndexedFaceSet& set) {
    // Normals are always indexed in VRML 2.0; a default normalIndex is handled by the normal
    // setter.
    normalBinding = set.normalPerVertex == 1 ? kPerVertexIndexed : kPerFaceIndexed;
    return 0;
}

int VpFaceTable::_setInfoInVpShapeHintsMW(const VpIndexedFaceSet& set) {
    // Only ccw = 1 keeps the file order; any other value reverses it.
    reversed = set.ccw != 1 ? 1 : 0;
    solid = set.solid;
    convex = set.convex;
    creaseAngle = set.creaseAngle;
    return 0;
}

int VpFaceTable::_setCoordsMW(const VpIndexedFaceSet& set) {
    // The Coordinate node is read with the VpCoordinate3 layout.
    const auto* coordinate = nodeInField<VpCoordinate3>(set.coord);
    if (coordinate == nullptr) {
        warnAs("_setCoordsMW", "Coordinate doesn't exists.");
        return -1;
    }
    if (coordinate->point.count <= 0) {
        warnAs("_setCoordsMW", "Coordinate has no coordinates.");
        return -1;
    }
    coords = &coordinate->point;
    return 0;
}

int VpFaceTable::_setNormalsMW(const VpIndexedFaceSet& set) {
    normalsGiven = 0;
    const auto* normal = nodeInField<VpNormal>(set.normal);
    if (normal != nullptr && normal->vector.count > 0) {
        normals = &normal->vector;
        normalsGiven = 1;
    }
    return 0;
}

// The colours of a Color node stand in for the diffuse colours of a copy of
// the Material: the Material record itself may be shared by other shapes.
int VpFaceTable::_setMaterialsMW(const VpIndexedFaceSet& set) {
    const auto* color = nodeInField<VpColor>(set.color);
    const bool colored = color != nullptr && color->color.count > 0 && color->color.array;
    VpNodeList* inForce = recordInForce(krPEelementMaterial);
    const auto* material =
        inForce != nullptr ? static_cast<const VpMaterial*>(inForce->nodeData) : nullptr;
    // Without a Material, a Color node still gives per-entry diffuse colours.
    if (material == nullptr) {
        warnAs("_setMaterialsMW", "Material doesn't exists. Its used to default Material.");
        if (!colored) {
            _setDefaultMaterial();
            return 0;
        }
        const VpMaterial none{};
        // A value-initialized Material supplies the other properties.
        materials = materialsOf(none, color->color);
        return 0;
    }
    // With 1 diffuse colour in the Material and 3 colours in the Color node, 3 entries result.
    // Each takes its diffuse colour from Color and repeats the Material's single values for the
    // other properties.
    materials = materialsOf(*material, colored ? color->color : material->diffuseColor);
    return 0;
}

int VpFaceTable::_setTexCoordsMW(const VpIndexedFaceSet& set) {
    const auto* given = nodeInField<VpTextureCoordinate2>(set.texCoord);
    if (given == nullptr || given->point.count < 1 || given->point.array == nullptr) {
        _setDefaultTexCoord();
        return 0;
    }
    texCoords.assign(given->point.array, given->point.array + given->point.count);
    texCoordsGiven = 1;
    return 0;
}

// --- Faces ------------------------------------------------------------------------------------

int VpFaceTable::initFaces(VpNodeList* record) {
    // faces is about to be reassigned, so a cached Face address could point at a new face.
    scratchFace_ = nullptr;
    // Counting may append a closing -1 to coordIndex, so it has to happen before coordIndex is
    // read below.
    const int count = krPFgetNumFaces(record);
    if (count < 1) {
        warnAs("initFaces", "no faces?");
        return 0;
    }
    const VpIndexedFaceSet* set = krPFindexedFaceSetOf(record);
    set_ = set;
    faces.assign(static_cast<std::size_t>(count), Face{});
    const KrMFInt32& coordIndex = set->coordIndex;
    int32_t position = 0;
    int32_t running = 0;
    for (Face& face : faces) {
        face.position = position;
        face.firstVertex = running;
        // A face beyond the end of the list keeps its defaults, and its position advances as it
        // would for an empty face.
        if (position >= coordIndex.count) {
            ++position;
            continue;
        }
        const int n = krPFgetNumVerticesInFace(record, position);
        if (n < 3)
            krPFwarning("VpFaceTable::initFaces", "%d found a face with less than three vertices.",
                        n);
        if (n > 0)
            _initFace(face, coordIndex, position, n, running);
        // In [0,1,2,-1,2,3,0,-1], face 0 has position 0 and firstVertex 0, and face 1 has position
        // 4 and firstVertex 3.
        running += n;
        position += n + 1;
    }
    return 0;
}

// The face's vertices are worked out when asked; here only their entries
// are checked, each invalid one warned about as its vertex is met.
int VpFaceTable::_initFace(Face& face, const KrMFInt32& coordIndex, int32_t position,
                           int32_t count, int32_t) {
    // Entries are checked in the same order vertexOf reads them. initFaces ignores the result;
    // face.valid carries it instead.
    face.numVertices = count;
    const int32_t points = coords != nullptr ? coords->count : 0;
    int result = 0;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t at = reversed == 1 ? position + count - 1 - k : position + k;
        const int32_t entry = coordIndex.array[at];
        if (entry < 0 || entry >= points) {
            krPFwarning("VpFaceTable::initFace", "Invalid coordIndex.");
            face.valid = 0;
            result = -1;
        }
    }
    return result;
}

// --- Materials ----------------------------------------------------------------------------------

int VpFaceTable::setMaterialsOfFacesOrVertices(VpNodeList* record) {
    // The material rule may change, so cached vertices are dropped.
    scratchFace_ = nullptr;
    const VpIndexedFaceSet* set = krPFindexedFaceSetOf(record);
    const KrMFInt32& indices = set->materialIndex;
    const bool useDefault = krPFisDefaultIndexList(indices);
    switch (materialBinding) {
    case kOverall:
        return 0;
    case kPerFace:
        // Face f takes material f, and the binding then reads as indexed for the later steps.
        for (int32_t f = 0; f < numFaces(); ++f)
            faces[static_cast<std::size_t>(f)].materialIndex = f;
        materialBinding = kPerFaceIndexed;
        return 0;
    case kPerFaceIndexed: {
        // A default materialIndex also numbers the faces in order.
        if (useDefault) {
            for (int32_t f = 0; f < numFaces(); ++f)
                faces[static_cast<std::size_t>(f)].materialIndex = f;
            return 0;
        }
        // Invalid faces make no leaves, so only a valid face lacks an index.
        for (int32_t f = 0; f < numFaces(); ++f) {
            Face& face = faces[static_cast<std::size_t>(f)];
            // Entries beyond the list are tolerated only for invalid faces.
            if (f < indices.count) {
                face.materialIndex = indices.array[f];
            } else if (face.valid == 1) {
                warnAs("setMaterialsPerFaceIndexed", "not enough color info for all faces.");
                return -1;
            }
        }
        return 0;
    }
    case kPerVertex:
        // Materials follow the vertices in file order, separators not counted.
        materialRule_ = VertexRule::running;
        materialBinding = kPerVertexIndexed;
        return 0;
    case kPerVertexIndexed:
        // A default materialIndex makes coordIndex serve as the per-vertex material list.
        return setMaterialsPerVertexIndexed(*set, useDefault);
    default:
        warnAs("setMaterialsOfFacesOrVertices", "non-supported material binding type.");
        return -1;
    }
}

int VpFaceTable::setMaterialsPerVertexIndexed(const VpIndexedFaceSet& set, bool useCoordIndex) {
    const KrMFInt32& indices = useCoordIndex ? set.coordIndex : set.materialIndex;
    // An empty list leaves the material rule unchanged.
    if (indices.count < 1)
        return 0;
    for (Face& face : faces) {
        if (face.numVertices == 0 || face.valid != 1)
            continue;
        // A face at position 4 with 3 vertices needs at least 7 entries in the list.
        const int32_t last = face.position + face.numVertices - 1;
        if (last >= indices.count) {
            warnAs("setMaterialsPerVertexIndexedInFace", "run out of materialIndex.");
            return -1;
        }
    }
    // Each vertex of a valid face takes the entry at its position.
    materialRule_ = VertexRule::list;
    materialList_ = &indices;
    return 0;
}

// --- Normals ------------------------------------------------------------------------------------

int VpFaceTable::_calcNormalOfFace(const Face& face, KrSFVec3f* normal) const {
    // Invalid faces are refused along with short ones, so every coordIndexAt below names a real
    // point.
    if (face.numVertices < 3 || face.valid != 1) {
        krPFwarning("VpFaceTable::_calcNormalOfFace", "a face has less than three vertices.");
        return -1;
    }
    const KrSFVec3f* points = coords->array;
    // Uses the same reversed order as vertexOf, so the normal follows the winding of the leaf.
    auto pointOf = [&](int32_t k) -> const KrSFVec3f& {
        const int32_t offset = reversed == 1 ? face.numVertices - 1 - k : k;
        return points[coordIndexAt(face.position + offset)];
    };
    // Only the first three vertices, in leaf order, decide the face normal.
    krMakeNormal(pointOf(0), pointOf(1), pointOf(2), *normal);
    return 0;
}

KrSFVec3f VpFaceTable::_normalOrZero(const Face& face) const {
    KrSFVec3f normal{0, 0, 0};
    if (_calcNormalOfFace(face, &normal) != 0)
        return KrSFVec3f{0, 0, 0};
    return normal;
}

// A given normal where its index names one, else the face's computed normal.
// Invalid faces make no leaves and get nothing.
int VpFaceTable::setNormalsOfFacesOrVertices(VpNodeList* record) {
    scratchFace_ = nullptr;
    const VpIndexedFaceSet* set = krPFindexedFaceSetOf(record);
    // Given normals count only when the gathering found some.
    const int32_t available = normalsGiven == 1 && normals != nullptr ? normals->count : 0;
    auto given = [&](int32_t e, KrSFVec3f& out) {
        // An index naming no given normal lets the caller fall back to the computed normal.
        if (e < 0 || e >= available)
            return false;
        out = normals->array[e];
        return true;
    };
    if (normalBinding == kOverall && available == 0) {
        // Without a Normal there is nothing to bind: the faces get their own.
        warnAs("setNormalsOfFacesOrVertices", "no normal is defined when normalBinding = OVERALL.");
        // Falls through to the per-vertex case below, which computes a normal for each face.
        normalBinding = kPerVertexIndexed;
    }
    const KrMFInt32& normalIndex = set->normalIndex;
    const bool useDefault = krPFisDefaultIndexList(normalIndex);
    switch (normalBinding) {
    case kOverall:
        return 0;
    case kPerFace:
    case kPerFaceIndexed:
        for (int32_t f = 0; f < numFaces(); ++f) {
            Face& face = faces[static_cast<std::size_t>(f)];
            if (face.valid != 1)
                continue;
            // PER_FACE, or an indexed binding with a default normalIndex, uses normal f. Otherwise
            // normalIndex[f] is used, and -1 past its end makes the face take its computed normal.
            int32_t e = f;
            if (normalBinding == kPerFaceIndexed && !useDefault)
                e = f < normalIndex.count ? normalIndex.array[f] : -1;
            if (!given(e, face.normal))
                face.normal = _normalOrZero(face);
            face.normalSet = 1;
        }
        // Later steps see one per-face binding.
        normalBinding = kPerFaceIndexed;
        return 0;
    case kPerVertex:
    case kPerVertexIndexed:
        // A vertex without a given normal takes its face's computed one.
        for (Face& face : faces)
            if (face.valid == 1 && face.numVertices > 0)
                face.normal = _normalOrZero(face);
        // A running rule counts vertices across faces. The list rule reads at each vertex's
        // coordIndex position.
        normalRule_ = normalBinding == kPerVertex ? VertexRule::running : VertexRule::list;
        // A default normalIndex makes coordIndex serve as the per-vertex normal list.
        normalList_ = normalBinding == kPerVertex ? nullptr
                      : useDefault                ? &set->coordIndex
                                                  : &normalIndex;
        // vertexOf range-checks vertex normal indices against this count.
        availableNormals_ = available;
        normalBinding = kPerVertexIndexed;
        return 0;
    default:
        warnAs("setNormalsOfFacesOrVertices", "non-supported normal binding type.");
        return -1;
    }
}

// --- Texture coordinates -----------------------------------------------------------------------

int VpFaceTable::setTexCoordsOfVertices(VpNodeList*) {
    // Turning texture coordinates on changes what vertexOf returns, so cached vertices are
    // dropped.
    scratchFace_ = nullptr;
    // Each vertex takes the entry at its position, or 0 when that names no
    // texture coordinate.
    texCoordsSet_ = true;
    return 0;
}
