/*
 * Builds the table an indexed face or line set reader works from. It gathers bindings,
 * coordinates, normals, materials and texture coordinates, either from the VRML 1.0 elements in
 * force or from a VRML 2.0 set's fields, then splits coordIndex into parts at each -1. The calls
 * run gather, initParts, setMaterials, setNormals, setTexCoords; each step reads what the earlier
 * ones stored and may rewrite a binding into its indexed form. Vertices are not stored: vertexOf
 * works them out on demand from the part and the set's lists, and verticesOf caches one part at a
 * time. One IndexedSetKind per set type supplies the warning texts and the few rules in which
 * faces and lines differ.
 */
#include "readers/indexed_set_table.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "base/rotate_trans.h"
#include "element_stack.h"
#include "node_list.h"
#include "parser_messages.h"
#include "readers/coordinate_readers.h"
#include "readers/face_set_reader.h"
#include "readers/font_style_readers.h"
#include "readers/line_set_reader.h"
#include "readers/material_readers.h"

namespace {

// What a VRML 1.0 binding value becomes in a set, whose only parts are its
// faces or lines: PER_PART reads as PER_FACE. DEFAULT, the binding node's own
// default, is one material for the whole set (a set left without materials
// would draw nothing) and a normal per vertex.
struct BindingMap {
    // Entry i is the table binding that the binding node's value i maps to.
    std::array<int32_t, 8> byValue;
    // The binding used when a value falls outside the eight codes.
    int32_t whenInvalid;
};

// Value 0, which is also read when no binding node is in force, maps to OVERALL here and to
// PER_VERTEX_INDEXED in the normal map below.
constexpr BindingMap kMaterialBindings{
    {kBindingOverall, kBindingOverall, kBindingPerFace, kBindingPerFaceIndexed, kBindingPerFace,
     kBindingPerFaceIndexed, kBindingPerVertex, kBindingPerVertexIndexed},
    kBindingOverall};
constexpr BindingMap kNormalBindings{
    {kBindingPerVertexIndexed, kBindingOverall, kBindingPerFace, kBindingPerFaceIndexed,
     kBindingPerFace, kBindingPerFaceIndexed, kBindingPerVertex, kBindingPerVertexIndexed},
    kBindingPerVertexIndexed};

// The binding a value maps to; nullopt for a value outside the codes.
std::optional<int32_t> bindingOf(const BindingMap& map, int32_t value) {
    // The range check comes before indexing: 8 or -1 give nullopt, which the take functions warn
    // about.
    if (value < 0 || value >= static_cast<int32_t>(map.byValue.size()))
        return std::nullopt;
    return map.byValue[static_cast<std::size_t>(value)];
}

// The node data of the record in an SFNode field, through a USE record.
template <typename Record> const Record* nodeInField(const VpSFNode& field) {
    // An empty field gives null, and a USE record is followed to its DEF record, whose data is
    // cast to the Record the caller names.
    if (field.count < 1 || field.first == nullptr)
        return nullptr;
    const VpNodeList* record = field.first;
    if (record->kind == krPEnodeUSE && record->defRecord != nullptr)
        record = record->defRecord;
    return static_cast<const Record*>(record->nodeData);
}

const KrMFInt32& orEmpty(const KrMFInt32* list) {
    // A shared zero list stands in for absent index lists, so callers can read count 0 without
    // checking for null.
    static const KrMFInt32 kEmpty{};
    return list != nullptr ? *list : kEmpty;
}

// Entry i of a material list: the fallback for an empty list, the last entry
// when the list is shorter.
template <typename List, typename Value>
Value entryOr(const List& list, int32_t i, Value fallback) {
    // A list of 2 colours read at i = 4 gives entry 1; an empty list gives the fallback.
    if (list.count < 1 || list.array == nullptr)
        return fallback;
    return list.array[std::min(i, list.count - 1)];
}

// The two kinds side by side. A line has no surface: the normal it takes
// where none is given is (1, 1, 1), and a line of fewer than two vertices is
// dropped.
constexpr IndexedSetKind kFaceSet{
    .table = "VpFaceTable::",
    .materialBinding10 = "_setInfoInVpMaterialBinding10",
    .invalidMaterialBinding = "Invalid value of MaterialBinding.",
    .normalBinding10 = "_setInfoInVpNormalBinding10",
    .invalidNormalBinding = "Invalid value of NormalBinding.",
    .shapeHints10 = "_setInfoInVpShapeHints10",
    .coords10 = "_setCoords10",
    .coordsMW = "_setCoordsMW",
    .materials10 = "_setMaterials10",
    .materialsMW = "_setMaterialsMW",
    .materialWithoutData = "Material doesn't exists. Its used to default Material.",
    .initParts = "initFaces",
    .noParts = "no faces?",
    .fewVertices = "found a face with less than three vertices.",
    .initPart = "initFace",
    .materialsOfParts = "setMaterialsOfFacesOrVertices",
    .notEnoughColors = "not enough color info for all faces; a face without its entry takes "
                       "the first material.",
    .materialsPerVertexIndexed = "setMaterialsPerVertexIndexedInFace",
    .normalsOfParts = "setNormalsOfFacesOrVertices",
    .calcNormal = "_calcNormalOfFace",
    .fewPointsForNormal = "a face has less than three vertices.",
    .countParts = "krPFgetNumFaces",
    .noCoordIndex = "coordIndex has no data in IndexedFaceSet.",
    .fewestVertices = 3,
    .fewVerticesInvalid = false,
    .readsShapeHints10 = true,
    .colorStandsFor = ColorStandsFor::diffuse,
    .constantNormal = std::nullopt,
};

// Differs from the face kind by needing two vertices, dropping shorter lines, skipping ShapeHints,
// letting a Color stand for the emissive colour, and using a constant normal.
constexpr IndexedSetKind kLineSet{
    .table = "VpLineTable::",
    .materialBinding10 = "setInfoInVpMaterialBinding10",
    .invalidMaterialBinding = "Invalid MaterialBinding.",
    .normalBinding10 = "setInfoInVpNormalBinding10",
    .invalidNormalBinding = "Invalid NormalBinding.",
    .shapeHints10 = "setInfoInVpShapeHints",
    .coords10 = "setCoords",
    .coordsMW = "setCoordsMW",
    .materials10 = "setMaterials",
    .materialsMW = "setMaterialsMW",
    .materialWithoutData = "Material has no data. Its used to default Material.",
    .initParts = "initLines",
    .noParts = "no lines?",
    .fewVertices = "found a line with less than two vertices.",
    .initPart = "initLine",
    .materialsOfParts = "setMaterialsOfLinesOrVertices",
    .notEnoughColors = "not enough color info for all lines; a line without its entry takes "
                       "the first material.",
    .materialsPerVertexIndexed = "setMaterialsPerVertexIndexedInLine",
    .normalsOfParts = "setNormalsOfLinesOrVertices",
    .calcNormal = "calcNormalOfLine",
    .fewPointsForNormal = "a line has less than two vertices.",
    .countParts = "krPFgetNumLines",
    .noCoordIndex = "coordIndex has no data in IndexedLineSet.",
    .fewestVertices = 2,
    .fewVerticesInvalid = true,
    .readsShapeHints10 = false,
    .colorStandsFor = ColorStandsFor::emissive,
    .constantNormal = KrSFVec3f{1.0, 1.0, 1.0},
};

IndexedSetLists faceSetLists(VpNodeList* record) {
    VpIndexedFaceSet* set = krPFindexedFaceSetOf(record);
    // Without set data every list is null, which countIndexedParts treats as no coordIndex.
    if (set == nullptr)
        return {};
    return {&set->coordIndex, &set->materialIndex, &set->normalIndex, &set->texCoordIndex};
}

IndexedSetLists lineSetLists(VpNodeList* record) {
    VpIndexedLineSet* set = krPFindexedLineSetOf(record);
    if (set == nullptr)
        return {};
    // Same as faceSetLists, except that the line set's texture list is named textureCoordIndex.
    return {&set->coordIndex, &set->materialIndex, &set->normalIndex, &set->textureCoordIndex};
}

} // namespace

// --- Helpers shared with the readers -------------------------------------------------------

void* indexedSetDataOf(VpNodeList* record) {
    if (record == nullptr)
        return nullptr;
    // Only a USE record without data of its own is read through its DEF record.
    if (record->nodeData == nullptr && record->kind == krPEnodeUSE && record->defRecord != nullptr)
        record = record->defRecord;
    return record->nodeData;
}

int countIndexedParts(KrMFInt32* coordIndex, const IndexedSetKind& kind) {
    // An absent or empty coordIndex is warned about and counts no parts.
    if (coordIndex == nullptr || coordIndex->count < 1 || coordIndex->array == nullptr) {
        krPFwarning(kind.countParts, "%s", kind.noCoordIndex);
        return 0;
    }
    const std::span<const int32_t> entries(coordIndex->array,
                                           static_cast<std::size_t>(coordIndex->count));
    // Parts are counted by their -1 separators: [0 1 2 -1 2 3 4 -1] gives 2. Without a closing -1
    // the last part counts too, so [0 1 2 -1 2 3 4] gives 1 + 1 = 2, but only if reallocFieldIndex
    // succeeds; otherwise the count is 0.
    const auto separators = static_cast<int>(std::count(entries.begin(), entries.end(), -1));
    if (entries.back() == -1)
        return separators;
    if (reallocFieldIndex(coordIndex, "coordIndex") != 0)
        return 0;
    return separators + 1;
}

int countVerticesAt(const KrMFInt32* coordIndex, int position) {
    // A position outside the list gives 0; otherwise entries are counted up to the next -1 or the
    // end.
    if (coordIndex == nullptr || position < 0 || position >= coordIndex->count)
        return 0;
    int count = 0;
    for (int i = position; i < coordIndex->count && coordIndex->array[i] != -1; ++i)
        ++count;
    return count;
}

bool krPFisDefaultIndexList(const KrMFInt32& list) {
    // An absent, empty or -1-led list counts as default, and callers then number by part or by
    // position instead.
    return list.count < 1 || list.array == nullptr || list.array[0] == -1;
}

// --- Table ------------------------------------------------------------------------------

void IndexedSetTable::warn(const char* operation, const char* text) const {
    // The operation is prefixed with the kind's table name, giving for example
    // VpFaceTable::initFace.
    krPFwarning((std::string(kind_.table) + operation).c_str(), "%s", text);
}

int32_t IndexedSetTable::coordIndexAt(int32_t position) const {
    const int32_t entry = lists_.coordIndex->array[position];
    const int32_t points = coords != nullptr ? coords->count : 0;
    // An entry outside the points becomes -1, for example 7 with 5 points, as does every entry
    // when no coordinates were taken.
    return entry >= 0 && entry < points ? entry : -1;
}

// What the steps give vertex k of the part, worked out from the part and the
// set's lists, which stay as they are while the table lives.
IndexedSetTable::Vertex IndexedSetTable::vertexOf(const Part& part, int32_t k) const {
    Vertex vertex;
    // With reversed order, vertex k reads from the part's end: in a 4-vertex part, k = 0 takes
    // offset 3.
    const int32_t offset = reversed == 1 ? part.numVertices - 1 - k : k;
    vertex.position = part.position + offset;
    vertex.coordIndex = coordIndexAt(vertex.position);
    // running numbers vertices in file order without the separators and serves the running rules.
    const int32_t running = part.firstVertex + offset;
    switch (materialRule_) {
    case VertexRule::running:
        vertex.materialIndex = running;
        break;
    case VertexRule::list:
        // Only drawn parts read the list; a position past its end leaves materialIndex at the
        // Vertex default.
        if (part.valid == 1 && vertex.position < materialList_->count)
            vertex.materialIndex = materialList_->array[vertex.position];
        break;
    case VertexRule::none:
        break;
    }
    // Normals need a rule and a valid part; an index outside the available given normals is stored
    // as -1.
    if (normalRule_ != VertexRule::none && part.valid == 1) {
        int32_t e = running;
        if (normalRule_ == VertexRule::list)
            e = vertex.position < normalList_->count ? normalList_->array[vertex.position] : -1;
        vertex.normalIndex = e >= 0 && e < availableNormals_ ? e : -1;
        vertex.normalSet = 1;
    }
    if (texCoordsSet_) {
        const KrMFInt32& indices = orEmpty(lists_.texCoordIndex);
        const int32_t e = vertex.position < indices.count ? indices.array[vertex.position] : -1;
        // An index outside texCoords falls back to 0, an entry that takeTexCoords always leaves in
        // place.
        vertex.texCoordIndex = e >= 0 && e < numTexCoords() ? e : 0;
    }
    return vertex;
}

std::span<const IndexedSetTable::Vertex> IndexedSetTable::verticesOf(const Part& part) const {
    // A leaf asks for the same part's vertices several times in a row.
    if (scratchPart_ == &part)
        return scratch_;
    // The cache is keyed by the part's address and dropped by initParts and every set step, since
    // these change what vertexOf gives.
    scratchPart_ = &part;
    scratch_.clear();
    // The returned span views scratch_, so it holds only until another part is asked for.
    for (int32_t k = 0; k < part.numVertices; ++k)
        scratch_.push_back(vertexOf(part, k));
    return scratch_;
}

int IndexedSetTable::isValid(int part) const {
    // A part outside the table counts as not valid.
    if (part < 0 || part >= numParts())
        return 0;
    return parts[static_cast<std::size_t>(part)].valid;
}

// --- Gathering ----------------------------------------------------------------------------

int IndexedSetTable::gatherFromElements() {
    // Bindings come first, then ShapeHints for the kinds that read them, since checkPart later
    // needs the order they set.
    takeMaterialBinding10();
    takeNormalBinding10();
    if (kind_.readsShapeHints10)
        takeShapeHints10();
    const auto* coordinate = nodeDataInForce<VpCoordinate3>(krPEelementCoordinate3);
    const int coordsResult = takeCoords(coordinate != nullptr ? &coordinate->point : nullptr,
                                        kind_.coords10, "Coordinate3");
    const auto* normal = nodeDataInForce<VpNormal>(krPEelementNormal);
    takeNormals(normal != nullptr ? &normal->vector : nullptr);
    const int materialsResult = takeMaterials10();
    const auto* given = nodeDataInForce<VpTextureCoordinate2>(krPEelementTextureCoordinate2);
    takeTexCoords(given != nullptr ? &given->point : nullptr);
    // Only missing coordinates fail the gather; takeMaterials10 always returns 0, and normals and
    // texture coordinates fall back without failing.
    return coordsResult != 0 || materialsResult != 0 ? -1 : 0;
}

int IndexedSetTable::gatherFromFields(const IndexedSetFields& fields) {
    const auto* color = nodeInField<VpColor>(*fields.color);
    // Without colours the set takes one material; with colours, colorPerVertex picks per vertex or
    // per face, both in indexed form.
    if (color == nullptr || color->color.count < 1)
        materialBinding = kBindingOverall;
    else
        materialBinding =
            fields.colorPerVertex == 1 ? kBindingPerVertexIndexed : kBindingPerFaceIndexed;
    // Line sets have no normalPerVertex, so their normalBinding stays as it stands.
    if (fields.hasNormalPerVertex)
        normalBinding =
            fields.normalPerVertex == 1 ? kBindingPerVertexIndexed : kBindingPerFaceIndexed;
    if (fields.hasShapeFields) {
        // ccw other than 1 reverses the reading order of every part.
        reversed = fields.ccw != 1 ? 1 : 0;
        solid = fields.solid;
        convex = fields.convex;
        creaseAngle = fields.creaseAngle;
    }
    const auto* coordinate = nodeInField<VpCoordinate3>(*fields.coord);
    const int coordsResult = takeCoords(coordinate != nullptr ? &coordinate->point : nullptr,
                                        kind_.coordsMW, "Coordinate");
    // A null normal or texCoord field pointer leaves what the table already holds untouched.
    if (fields.normal != nullptr) {
        const auto* normal = nodeInField<VpNormal>(*fields.normal);
        takeNormals(normal != nullptr ? &normal->vector : nullptr);
    }
    const int materialsResult = takeMaterialsMW(*fields.color);
    if (fields.texCoord != nullptr) {
        const auto* given = nodeInField<VpTextureCoordinate2>(*fields.texCoord);
        takeTexCoords(given != nullptr ? &given->point : nullptr);
    }
    return coordsResult != 0 || materialsResult != 0 ? -1 : 0;
}

void IndexedSetTable::takeMaterialBinding10() {
    const auto* binding = nodeDataInForce<VpMaterialBinding>(krPEelementMaterialBinding);
    // With no binding node in force, value 0 is read.
    const auto mapped = bindingOf(kMaterialBindings, binding != nullptr ? binding->value : 0);
    if (!mapped)
        warn(kind_.materialBinding10, kind_.invalidMaterialBinding);
    // An unmapped value is warned about and takes whenInvalid.
    materialBinding = mapped.value_or(kMaterialBindings.whenInvalid);
}

void IndexedSetTable::takeNormalBinding10() {
    const auto* binding = nodeDataInForce<VpNormalBinding>(krPEelementNormalBinding);
    const auto mapped = bindingOf(kNormalBindings, binding != nullptr ? binding->value : 0);
    if (!mapped)
        warn(kind_.normalBinding10, kind_.invalidNormalBinding);
    normalBinding = mapped.value_or(kNormalBindings.whenInvalid);
}

void IndexedSetTable::takeShapeHints10() {
    const auto* hints = nodeDataInForce<VpShapeHints>(krPEelementShapeHints);
    if (hints == nullptr) {
        // Without ShapeHints: file order, not solid, convex, crease angle 0.5.
        reversed = 0;
        solid = 0;
        convex = 1;
        creaseAngle = 0.5;
        return;
    }
    const char* operation = kind_.shapeHints10;
    // Values 0 and 2 keep file order and 1 reverses it; any other value is warned about and
    // reverses.
    switch (hints->vertexOrdering) {
    case 0:
    case 2:
        reversed = 0;
        break;
    case 1:
        reversed = 1;
        break;
    default:
        warn(operation, "Invalid vertexOrdering of ShapeHints.");
        reversed = 1;
    }
    // shapeType 0 or 1 is stored as solid; any other value is warned about and gives 0.
    switch (hints->shapeType) {
    case 0:
    case 1:
        solid = hints->shapeType;
        break;
    default:
        warn(operation, "Invalid shapeType of ShapeHints.");
        solid = 0;
    }
    // Faces may be culled only when their ordering is known: a SOLID shape of
    // unknown ordering could otherwise lose its front faces.
    if (hints->vertexOrdering == 0)
        solid = 0;
    // faceType 0 or 1 is stored as convex; any other value is warned about and gives 1.
    switch (hints->faceType) {
    case 0:
    case 1:
        convex = hints->faceType;
        break;
    default:
        warn(operation, "Invalid faceType of ShapeHints.");
        convex = 1;
    }
    creaseAngle = hints->creaseAngle;
}

int IndexedSetTable::takeCoords(const KrMFVec3f* points, const char* operation,
                                const char* nodeName) {
    // A missing or empty point list fails with a warning naming the node, such as "Coordinate3 has
    // no coordinates.", and leaves coords as it was.
    if (points == nullptr) {
        warn(operation, (std::string(nodeName) + " doesn't exists.").c_str());
        return -1;
    }
    if (points->count <= 0) {
        warn(operation, (std::string(nodeName) + " has no coordinates.").c_str());
        return -1;
    }
    // Only the pointer is kept, so the point list is read again whenever coordinates are needed.
    coords = points;
    return 0;
}

void IndexedSetTable::takeNormals(const KrMFVec3f* vectors) {
    // normalsGiven is reset on each call, so a missing or empty list counts as no normals even
    // while normals keeps an older pointer.
    normalsGiven = 0;
    if (vectors != nullptr && vectors->count > 0) {
        normals = vectors;
        normalsGiven = 1;
    }
}

void IndexedSetTable::takeTexCoords(const KrMFVec2f* points) {
    if (points == nullptr || points->count < 1 || points->array == nullptr) {
        // Without texture coordinates a single (0, 0) entry stays, so index 0, the fallback of
        // vertexOf, always exists.
        texCoords.assign(1, KrSFVec2f{0, 0});
        texCoordsGiven = 0;
        return;
    }
    texCoords.assign(points->array, points->array + points->count);
    texCoordsGiven = 1;
}

// One material per entry of the longest list of the Material (none: the
// defaults); the colours of a Color node, when given, stand in for the
// kind's colours of the table's copy. The Material record itself may be
// shared by other shapes and stays as it is.
void IndexedSetTable::takeMaterials(const VpMaterial* material, const KrMFColor* colors) {
    // none stands in for a missing Material, so every list read below refers to an object.
    const VpMaterial none{};
    const VpMaterial& from = material != nullptr ? *material : none;
    const bool diffuseGiven = colors != nullptr && kind_.colorStandsFor == ColorStandsFor::diffuse;
    const bool emissiveGiven =
        colors != nullptr && kind_.colorStandsFor == ColorStandsFor::emissive;
    const KrMFColor& diffuse = diffuseGiven ? *colors : from.diffuseColor;
    const KrMFColor& emissive = emissiveGiven ? *colors : from.emissiveColor;
    // The count is that of the longest list and at least 1: 3 diffuse colours and 1 ambient give 3
    // materials, each taking that one ambient entry.
    const int32_t count =
        std::max({from.ambientColor.count, diffuse.count, from.specularColor.count, emissive.count,
                  from.shininess.count, from.transparency.count, 1});
    materials.assign(static_cast<std::size_t>(count), Material{});
    const Material defaults;
    // Each entry reads index i of every list through entryOr, so shorter lists repeat their last
    // value.
    for (int32_t i = 0; i < count; ++i) {
        Material& entry = materials[static_cast<std::size_t>(i)];
        entry.ambient = entryOr(from.ambientColor, i, defaults.ambient);
        entry.diffuse = entryOr(diffuse, i, defaults.diffuse);
        entry.specular = entryOr(from.specularColor, i, defaults.specular);
        entry.emissive = entryOr(emissive, i, defaults.emissive);
        entry.shininess = entryOr(from.shininess, i, defaults.shininess);
        entry.transparency = entryOr(from.transparency, i, defaults.transparency);
    }
}

int IndexedSetTable::takeMaterials10() {
    // A Material record in force without data is warned about and read as none.
    VpNodeList* inForce = recordInForce(krPEelementMaterial);
    const auto* material =
        inForce != nullptr ? static_cast<const VpMaterial*>(inForce->nodeData) : nullptr;
    if (inForce != nullptr && material == nullptr)
        warn(kind_.materials10, "Material doesn't exists.");
    takeMaterials(material, nullptr);
    return 0;
}

int IndexedSetTable::takeMaterialsMW(const VpSFNode& colorField) {
    const auto* color = nodeInField<VpColor>(colorField);
    // A Color node counts only when it has entries and an array.
    const bool colored = color != nullptr && color->color.count > 0 && color->color.array;
    VpNodeList* inForce = recordInForce(krPEelementMaterial);
    const auto* material =
        inForce != nullptr ? static_cast<const VpMaterial*>(inForce->nodeData) : nullptr;
    // Both a missing record and a record without data are warned about, the latter with the kind's
    // own text.
    if (material == nullptr)
        warn(kind_.materialsMW, inForce == nullptr
                                    ? "Material doesn't exists. Its used to default Material."
                                    : kind_.materialWithoutData);
    takeMaterials(material, colored ? &color->color : nullptr);
    return 0;
}

// --- Parts --------------------------------------------------------------------------------

int IndexedSetTable::initParts(const IndexedSetLists& lists) {
    // The cached part address is dropped because parts is reassigned below.
    scratchPart_ = nullptr;
    lists_ = lists;
    const int count = countIndexedParts(lists.coordIndex, kind_);
    // No parts is warned about but returns 0 rather than failing.
    if (count < 1) {
        warn(kind_.initParts, kind_.noParts);
        return 0;
    }
    parts.assign(static_cast<std::size_t>(count), Part{});
    const KrMFInt32& coordIndex = *lists.coordIndex;
    const std::string caller = std::string(kind_.table) + kind_.initParts;
    int32_t position = 0;
    int32_t running = 0;
    for (Part& part : parts) {
        part.position = position;
        part.firstVertex = running;
        // A part counted past the end of coordIndex gets only its position, which still advances.
        if (position >= coordIndex.count) {
            ++position;
            continue;
        }
        const int n = countVerticesAt(&coordIndex, position);
        // Short parts are always warned about, but only kinds with fewVerticesInvalid drop them: a
        // 2-vertex face stays, a 1-vertex line is dropped.
        if (n < kind_.fewestVertices) {
            krPFwarning(caller.c_str(), "%d %s", n, kind_.fewVertices);
            if (kind_.fewVerticesInvalid)
                part.valid = 0;
        }
        if (n > 0)
            checkPart(part, position, n);
        running += n;
        // position also skips the part's -1, while running does not. In [0 1 2 -1 3 4 5], the
        // second part has position 4 and firstVertex 3.
        position += n + 1;
    }
    return 0;
}

// The part's vertices are worked out when asked; here only their entries
// are checked, each invalid one warned about as its vertex is met.
void IndexedSetTable::checkPart(Part& part, int32_t position, int32_t count) {
    part.numVertices = count;
    const int32_t points = coords != nullptr ? coords->count : 0;
    for (int32_t k = 0; k < count; ++k) {
        // Entries are checked in reading order. Each bad entry warns, and any one of them
        // invalidates the part, which is what lets later steps index coordinates of valid parts
        // without checks.
        const int32_t at = reversed == 1 ? position + count - 1 - k : position + k;
        const int32_t entry = lists_.coordIndex->array[at];
        if (entry < 0 || entry >= points) {
            warn(kind_.initPart, "Invalid coordIndex.");
            part.valid = 0;
        }
    }
}

// --- Materials ----------------------------------------------------------------------------

int IndexedSetTable::setMaterials() {
    // Material rules change what vertexOf gives, so the cached vertices are dropped.
    scratchPart_ = nullptr;
    switch (materialBinding) {
    case kBindingOverall:
        return 0;
    case kBindingPerFace:
        // PER_FACE numbers the parts 0, 1, 2 and is then the same as PER_FACE_INDEXED; the binding
        // is rewritten to say so for the fill steps.
        for (int32_t f = 0; f < numParts(); ++f)
            parts[static_cast<std::size_t>(f)].materialIndex = f;
        materialBinding = kBindingPerFaceIndexed;
        return 0;
    case kBindingPerFaceIndexed:
        return setMaterialsPerFaceIndexed();
    case kBindingPerVertex:
        // Materials follow the vertices in file order, separators not counted.
        materialRule_ = VertexRule::running;
        // Rewritten as indexed, since vertexOf now gives each vertex its own index.
        materialBinding = kBindingPerVertexIndexed;
        return 0;
    case kBindingPerVertexIndexed:
        return setMaterialsPerVertexIndexed();
    default:
        warn(kind_.materialsOfParts, "non-supported material binding type.");
        return -1;
    }
}

// A dropped part makes no leaf and needs no entry, and the parts after a
// dropped one keep theirs. A drawn part that a short list leaves without an
// entry still draws, with the first material, as VRML 1.0 browsers draw it;
// the set is warned about once.
int IndexedSetTable::setMaterialsPerFaceIndexed() {
    const KrMFInt32& indices = orEmpty(lists_.materialIndex);
    const bool useDefault = krPFisDefaultIndexList(indices);
    bool warned = false;
    for (int32_t f = 0; f < numParts(); ++f) {
        Part& part = parts[static_cast<std::size_t>(f)];
        // A default list numbers the parts, and otherwise entry f is read; a part past the list's
        // end keeps the materialIndex it had.
        if (useDefault) {
            part.materialIndex = f;
        } else if (f < indices.count) {
            part.materialIndex = indices.array[f];
        } else if (part.valid == 1 && !std::exchange(warned, true)) {
            warn("setMaterialsPerFaceIndexed", kind_.notEnoughColors);
        }
    }
    return 0;
}

// Each vertex of a part takes the entry at its position; as above, a vertex
// of a drawn part beyond the list's end takes the first material.
int IndexedSetTable::setMaterialsPerVertexIndexed() {
    const KrMFInt32& given = orEmpty(lists_.materialIndex);
    // A default materialIndex makes coordIndex itself the list, so each vertex takes the material
    // numbered like its point.
    const KrMFInt32& indices = krPFisDefaultIndexList(given) ? orEmpty(lists_.coordIndex) : given;
    if (indices.count < 1)
        return 0;
    // Warns once when any drawn part's last vertex lies past the list's end.
    const bool shortList = std::any_of(parts.begin(), parts.end(), [&](const Part& part) {
        return part.numVertices > 0 && part.valid == 1 &&
               part.position + part.numVertices - 1 >= indices.count;
    });
    if (shortList)
        warn(kind_.materialsPerVertexIndexed,
             "run out of materialIndex; a vertex without its entry takes the first material.");
    materialRule_ = VertexRule::list;
    // Points at the set's list or at the static empty one; vertexOf reads it later, so the set's
    // lists must not change while the table lives.
    materialList_ = &indices;
    return 0;
}

// --- Normals ------------------------------------------------------------------------------

int IndexedSetTable::calcNormalOfPart(const Part& part, KrSFVec3f* normal) const {
    // Needs three vertices and a valid part. Lines never get here, since computedNormal returns
    // their constant first.
    if (part.numVertices < 3 || part.valid != 1) {
        warn(kind_.calcNormal, kind_.fewPointsForNormal);
        return -1;
    }
    const KrSFVec3f* points = coords->array;
    auto pointOf = [&](int32_t k) -> const KrSFVec3f& {
        const int32_t offset = reversed == 1 ? part.numVertices - 1 - k : k;
        // A valid part has only in-range entries after checkPart, so coordIndexAt gives no -1
        // here.
        return points[coordIndexAt(part.position + offset)];
    };
    // The first three vertices in reading order, so reversed parts use their last three points in
    // reverse.
    krMakeNormal(pointOf(0), pointOf(1), pointOf(2), *normal);
    return 0;
}

// The normal a part takes where none is given: the kind's constant, or the
// computed one ((0, 0, 0) when it cannot be computed).
KrSFVec3f IndexedSetTable::computedNormal(const Part& part) const {
    if (kind_.constantNormal)
        return *kind_.constantNormal;
    KrSFVec3f normal{0, 0, 0};
    if (calcNormalOfPart(part, &normal) != 0)
        return KrSFVec3f{0, 0, 0};
    return normal;
}

// A given normal where its index names one, else the part's computed normal.
// Invalid parts make no leaves and get nothing.
int IndexedSetTable::setNormals() {
    scratchPart_ = nullptr;
    // Given normals count only when takeNormals accepted a non-empty list.
    const int32_t available = normalsGiven == 1 && normals != nullptr ? normals->count : 0;
    if (normalBinding == kBindingOverall && available == 0) {
        // Without a Normal there is nothing to bind: the parts get their own.
        warn(kind_.normalsOfParts, "no normal is defined when normalBinding = OVERALL.");
        normalBinding = kBindingPerVertexIndexed;
    }
    const KrMFInt32& normalIndex = orEmpty(lists_.normalIndex);
    const bool useDefault = krPFisDefaultIndexList(normalIndex);
    switch (normalBinding) {
    case kBindingOverall:
        return 0;
    case kBindingPerFace:
    case kBindingPerFaceIndexed:
        for (int32_t f = 0; f < numParts(); ++f) {
            Part& part = parts[static_cast<std::size_t>(f)];
            if (part.valid != 1)
                continue;
            // PER_FACE, or an indexed binding with a default list, uses the part number; otherwise
            // entry f is read, or -1 past the list's end.
            int32_t e = f;
            if (normalBinding == kBindingPerFaceIndexed && !useDefault)
                e = f < normalIndex.count ? normalIndex.array[f] : -1;
            // An index outside the given normals, such as 6 with 4 normals, falls back to the
            // computed normal.
            part.normal = e >= 0 && e < available ? normals->array[e] : computedNormal(part);
            part.normalSet = 1;
        }
        // Rewritten as indexed, since each valid part now holds its own normal.
        normalBinding = kBindingPerFaceIndexed;
        return 0;
    case kBindingPerVertex:
    case kBindingPerVertexIndexed:
        // A vertex without a given normal takes its part's computed one.
        for (Part& part : parts)
            if (part.valid == 1 && part.numVertices > 0)
                part.normal = computedNormal(part);
        // PER_VERTEX reads given normals by running vertex number; indexed reads them through
        // normalIndex, or through coordIndex itself when that list is default.
        normalRule_ = normalBinding == kBindingPerVertex ? VertexRule::running : VertexRule::list;
        normalList_ = normalBinding == kBindingPerVertex ? nullptr
                      : useDefault                       ? &orEmpty(lists_.coordIndex)
                                                         : &normalIndex;
        // vertexOf turns any index at or beyond this count into -1.
        availableNormals_ = available;
        normalBinding = kBindingPerVertexIndexed;
        return 0;
    default:
        warn(kind_.normalsOfParts, "non-supported normal binding type.");
        return -1;
    }
}

// --- Texture coordinates ------------------------------------------------------------------

int IndexedSetTable::setTexCoords() {
    scratchPart_ = nullptr;
    // Each vertex takes the entry at its position, or 0 when that names no
    // texture coordinate.
    texCoordsSet_ = true;
    return 0;
}

// --- The face table ---------------------------------------------------------------------

VpIndexedFaceSet* krPFindexedFaceSetOf(VpNodeList* record) {
    // Goes through indexedSetDataOf, so a USE record gives its DEF record's set.
    return static_cast<VpIndexedFaceSet*>(indexedSetDataOf(record));
}

int krPFgetNumFaces(VpNodeList* record) {
    return countIndexedParts(faceSetLists(record).coordIndex, kFaceSet);
}

int krPFgetNumVerticesInFace(VpNodeList* record, int position) {
    return countVerticesAt(faceSetLists(record).coordIndex, position);
}

VpFaceTable::VpFaceTable() : IndexedSetTable(kFaceSet) {}

// The record is not read: VRML 1.0 data comes from the elements in force.
int VpFaceTable::setInfoInVpTravList(VpNodeList*) {
    return gatherFromElements();
}

int VpFaceTable::setInfoForMW(VpNodeList* record) {
    const VpIndexedFaceSet* set = krPFindexedFaceSetOf(record);
    if (set == nullptr)
        return -1;
    // A face set fills every field, including normals, texture coordinates and the shape fields.
    return gatherFromFields({.color = &set->color,
                             .coord = &set->coord,
                             .normal = &set->normal,
                             .texCoord = &set->texCoord,
                             .colorPerVertex = set->colorPerVertex,
                             .hasNormalPerVertex = true,
                             .normalPerVertex = set->normalPerVertex,
                             .hasShapeFields = true,
                             .ccw = set->ccw,
                             .solid = set->solid,
                             .convex = set->convex,
                             .creaseAngle = set->creaseAngle});
}

int VpFaceTable::initFaces(VpNodeList* record) {
    return initParts(faceSetLists(record));
}

int VpFaceTable::setMaterialsOfFacesOrVertices(VpNodeList*) {
    return setMaterials();
}

int VpFaceTable::setNormalsOfFacesOrVertices(VpNodeList*) {
    return setNormals();
}

int VpFaceTable::setTexCoordsOfVertices(VpNodeList*) {
    return setTexCoords();
}

// reversed is turned back into ccw: reversed 0 gives ccw 1.
void VpFaceTable::getValuesForShapeHints(int32_t* ccw, int32_t* solidOut, int32_t* convexOut,
                                         double* creaseAngleOut, int32_t* normalsGivenOut) const {
    *ccw = reversed != 1 ? 1 : 0;
    *solidOut = solid;
    *convexOut = convex;
    *creaseAngleOut = creaseAngle;
    *normalsGivenOut = normalsGiven;
}

// --- The line table ---------------------------------------------------------------------

VpIndexedLineSet* krPFindexedLineSetOf(VpNodeList* record) {
    return static_cast<VpIndexedLineSet*>(indexedSetDataOf(record));
}

int krPFgetNumLines(VpNodeList* record) {
    return countIndexedParts(lineSetLists(record).coordIndex, kLineSet);
}

int krPFgetNumVerticesInLine(VpNodeList* record, int position) {
    return countVerticesAt(lineSetLists(record).coordIndex, position);
}

VpLineTable::VpLineTable() : IndexedSetTable(kLineSet) {}

int VpLineTable::setInfoInVpTravList10(VpNodeList*) {
    return gatherFromElements();
}

// A VRML 2.0 line set has no normals, texture coordinates or shape fields:
// it keeps the table's defaults.
int VpLineTable::setInfoInVpTravListMW(VpNodeList* record) {
    const VpIndexedLineSet* set = krPFindexedLineSetOf(record);
    if (set == nullptr)
        return -1;
    return gatherFromFields(
        {.color = &set->color, .coord = &set->coord, .colorPerVertex = set->colorPerVertex});
}

int VpLineTable::initLines(VpNodeList* record) {
    return initParts(lineSetLists(record));
}

int VpLineTable::setMaterialsOfLinesOrVertices(VpNodeList*) {
    return setMaterials();
}

int VpLineTable::setNormalsOfLinesOrVertices(VpNodeList*) {
    return setNormals();
}

int VpLineTable::setTexCoordsOfVertices(VpNodeList*) {
    return setTexCoords();
}
