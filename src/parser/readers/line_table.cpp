/*
 * Builds the per-line table behind an IndexedLineSet's leaves. Gathering reads the bindings,
 * coordinates, normals, materials and texture coordinates from the nodes in force in VRML 1.0, or
 * from the set's own color and coord fields in VRML 2.0. initLines then splits coordIndex at its
 * -1 separators into lines, each a run of firstVertex and numVertices in the shared vertices_
 * array. Last, the material, normal and texture-coordinate steps write indices into those lines
 * and vertices according to the gathered bindings. The free helpers that count lines and vertices
 * in coordIndex also serve the line set reader.
 */
#include "readers/line_table.h"

#include <algorithm>
#include <string>

#include "element_stack.h"
#include "node_list.h"
#include "parser_messages.h"
#include "readers/coordinate_readers.h"
#include "readers/face_set_reader.h"
#include "readers/index_set_parts.h"
#include "readers/line_set_reader.h"
#include "readers/material_readers.h"

namespace {

// Values of a VRML 1.0 MaterialBinding or NormalBinding node.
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

// The text goes in as a %s argument, so a % in it is printed rather than read as a format.
void warnAs(const char* operation, const char* text) {
    krPFwarning((std::string("VpLineTable::") + operation).c_str(), "%s", text);
}

// Node data of an SFNode field, following a USE to its DEF record; null when the field holds no
// node.
template <typename Record> const Record* nodeInField(const VpSFNode& field) {
    if (field.count < 1 || field.first == nullptr)
        return nullptr;
    const VpNodeList* record = field.first;
    if (record->kind == krPEnodeUSE && record->defRecord != nullptr)
        record = record->defRecord;
    return static_cast<const Record*>(record->nodeData);
}

// Entry i of a material list: the fallback for an empty list, the last entry
// when the list is shorter.
template <typename List, typename Value> Value entryOr(const List& list, int32_t i, Value fallback) {
    if (list.count < 1 || list.array == nullptr)
        return fallback;
    // With 2 diffuse colours, entry 4 takes diffuse colour 1.
    return list.array[std::min(i, list.count - 1)];
}

// One material per entry of the longest list; emissive, when given, stands
// in for the Material's emissive colours.
std::vector<VpLineTable::Material> materialsOf(const VpMaterial& material,
                                               const KrMFColor& emissive) {
    // At least 1, so a Material with every list empty still gives one entry of defaults. With 3
    // diffuse colours and 1 ambient colour, 3 entries come out, each with that same ambient
    // colour.
    const int32_t count = std::max({material.ambientColor.count, material.diffuseColor.count,
                                    material.specularColor.count, emissive.count,
                                    material.shininess.count, material.transparency.count, 1});
    std::vector<VpLineTable::Material> table(static_cast<std::size_t>(count));
    const VpLineTable::Material defaults;
    for (int32_t i = 0; i < count; ++i) {
        VpLineTable::Material& entry = table[static_cast<std::size_t>(i)];
        entry.ambient = entryOr(material.ambientColor, i, defaults.ambient);
        entry.diffuse = entryOr(material.diffuseColor, i, defaults.diffuse);
        entry.specular = entryOr(material.specularColor, i, defaults.specular);
        entry.emissive = entryOr(emissive, i, defaults.emissive);
        entry.shininess = entryOr(material.shininess, i, defaults.shininess);
        entry.transparency = entryOr(material.transparency, i, defaults.transparency);
    }
    return table;
}

// The VRML 1.0 bindings a line set can hold: 1, 4 (made 5 later), 5, 6 (made
// 7 later) or 7. A line set has no parts apart from its lines.
int32_t lineBinding(int32_t value, int32_t whenDefault, bool& valid) {
    // DEFAULT gives whenDefault, PER_PART becomes PER_FACE and PER_PART_INDEXED becomes
    // PER_FACE_INDEXED. An unknown value also gives whenDefault but clears valid, so the caller
    // warns.
    valid = true;
    switch (value) {
    case kDefault:
        return whenDefault;
    case kOverall:
    case kPerFace:
    case kPerFaceIndexed:
    case kPerVertex:
    case kPerVertexIndexed:
        return value;
    case kPerPart:
        return kPerFace;
    case kPerPartIndexed:
        return kPerFaceIndexed;
    default:
        valid = false;
        return whenDefault;
    }
}

} // namespace

// --- Helpers shared with the reader ----------------------------------------------------

VpIndexedLineSet* krPFindexedLineSetOf(VpNodeList* record) {
    if (record == nullptr)
        return nullptr;
    // A USE record is followed to its DEF only when it has no data of its own; a null record gives
    // null.
    if (record->nodeData == nullptr && record->kind == krPEnodeUSE && record->defRecord != nullptr)
        record = record->defRecord;
    return static_cast<VpIndexedLineSet*>(record->nodeData);
}

int krPFgetNumLines(VpNodeList* record) {
    VpIndexedLineSet* set = krPFindexedLineSetOf(record);
    // A missing or empty coordIndex counts as no lines.
    if (set == nullptr || set->coordIndex.count < 1 || set->coordIndex.array == nullptr) {
        krPFwarning("krPFgetNumLines", "coordIndex has no data in IndexedLineSet.");
        return 0;
    }
    const std::span<const int32_t> entries(set->coordIndex.array,
                                           static_cast<std::size_t>(set->coordIndex.count));
    // Every -1 closes a line, so 0 1 -1 2 3 -1 has 2 lines. Without a closing -1, as in 0 1 -1 2
    // 3, the open tail counts as one more line, again 2, after reallocFieldIndex; if that fails
    // the count is 0.
    const auto separators = static_cast<int>(std::count(entries.begin(), entries.end(), -1));
    if (entries.back() == -1)
        return separators;
    // This can reallocate coordIndex, so callers read the array only after counting.
    if (reallocFieldIndex(&set->coordIndex, "coordIndex") != 0)
        return 0;
    return separators + 1;
}

int krPFgetNumVerticesInLine(VpNodeList* record, int position) {
    const VpIndexedLineSet* set = krPFindexedLineSetOf(record);
    if (set == nullptr || position < 0 || position >= set->coordIndex.count)
        return 0;
    int count = 0;
    // Counts from position up to the next -1 or the list's end; a position outside the list gives
    // 0.
    for (int i = position; i < set->coordIndex.count && set->coordIndex.array[i] != -1; ++i)
        ++count;
    return count;
}

// --- Table ------------------------------------------------------------------------------

std::span<VpLineTable::Vertex> VpLineTable::verticesOf(const Line& line) {
    // The span points into vertices_ and holds only while vertices_ isn't reallocated; initLines
    // reserves room for every coordIndex entry first.
    return {vertices_.data() + line.firstVertex, static_cast<std::size_t>(line.numVertices)};
}

std::span<const VpLineTable::Vertex> VpLineTable::verticesOf(const Line& line) const {
    return {vertices_.data() + line.firstVertex, static_cast<std::size_t>(line.numVertices)};
}

int VpLineTable::isValid(int line) const {
    // Lines out of range count as invalid, so callers need no bounds check.
    if (line < 0 || line >= numLines())
        return 0;
    return lines[static_cast<std::size_t>(line)].valid;
}

// --- Gathering, VRML 1.0 ------------------------------------------------------------------

int VpLineTable::setInfoInVpTravList10(VpNodeList*) {
    // All six steps run even when one fails, since the array is filled first, in order. Any
    // failure makes the whole gathering return -1.
    const int results[] = {setInfoInVpMaterialBinding10(), setInfoInVpNormalBinding10(),
                           setCoords10(),   setNormals10(),
                           setMaterials10(), setTexCoords10()};
    for (int result : results)
        if (result != 0)
            return -1;
    return 0;
}

// DEFAULT, which the binding node's own default gives, is one material for
// the whole set: a set left without materials would draw nothing.
int VpLineTable::setInfoInVpMaterialBinding10() {
    const auto* binding = nodeDataInForce<VpMaterialBinding>(krPEelementMaterialBinding);
    bool valid = true;
    // No MaterialBinding in force is OVERALL too; an unknown value warns and falls back to
    // OVERALL.
    materialBinding = binding != nullptr ? lineBinding(binding->value, kOverall, valid) : kOverall;
    if (!valid)
        warnAs("setInfoInVpMaterialBinding10", "Invalid MaterialBinding.");
    return 0;
}

int VpLineTable::setInfoInVpNormalBinding10() {
    const auto* binding = nodeDataInForce<VpNormalBinding>(krPEelementNormalBinding);
    bool valid = true;
    // Normals default to PER_VERTEX_INDEXED, with or without a NormalBinding node.
    normalBinding =
        binding != nullptr ? lineBinding(binding->value, kPerVertexIndexed, valid) : kPerVertexIndexed;
    if (!valid)
        warnAs("setInfoInVpNormalBinding10", "Invalid NormalBinding.");
    return 0;
}

int VpLineTable::setCoords10() {
    const auto* coordinate = nodeDataInForce<VpCoordinate3>(krPEelementCoordinate3);
    // Coordinates are the one required part: without them the gathering fails, and
    // krPFnewLeafIndexedLineSet makes no leaves.
    if (coordinate == nullptr) {
        krPFwarning("VpLineTable::setCoords", "Coordinate3 doesn't exists.");
        return -1;
    }
    if (coordinate->point.count <= 0) {
        krPFwarning("VpLineTable::setCoords", "Coordinate3 has no coordinates.");
        return -1;
    }
    // The table points at the node's list instead of copying it, so it reads the node's current
    // points.
    coords = &coordinate->point;
    return 0;
}

int VpLineTable::setNormals10() {
    const auto* normal = nodeDataInForce<VpNormal>(krPEelementNormal);
    // Normals are optional; without any, normals is left as it was and the normal step uses (1, 1,
    // 1).
    if (normal != nullptr && normal->vector.count > 0)
        normals = &normal->vector;
    return 0;
}

int VpLineTable::setMaterials10() {
    VpNodeList* inForce = recordInForce(krPEelementMaterial);
    const auto* material =
        inForce != nullptr ? static_cast<const VpMaterial*>(inForce->nodeData) : nullptr;
    // With no Material in force, one default material is used silently; a Material record without
    // data also warns.
    if (material == nullptr) {
        if (inForce != nullptr)
            krPFwarning("VpLineTable::setMaterials", "Material doesn't exists.");
        materials.assign(1, Material{});
        return 0;
    }
    materials = materialsOf(*material, material->emissiveColor);
    return 0;
}

int VpLineTable::setTexCoords10() {
    const auto* given = nodeDataInForce<VpTextureCoordinate2>(krPEelementTextureCoordinate2);
    if (given == nullptr || given->point.count < 1 || given->point.array == nullptr) {
        // Missing texture coordinates become a single (0, 0), so every vertex's clamped index has
        // an entry to read.
        texCoords.assign(1, KrSFVec2f{0, 0});
        return 0;
    }
    // Unlike the coordinates, the texture coordinates are copied into the table.
    texCoords.assign(given->point.array, given->point.array + given->point.count);
    return 0;
}

// --- Gathering, VRML 2.0 ------------------------------------------------------------------

int VpLineTable::setInfoInVpTravListMW(VpNodeList* record) {
    const VpIndexedLineSet* set = krPFindexedLineSetOf(record);
    // A record without line set data fails the gathering.
    if (set == nullptr)
        return -1;
    const int results[] = {setInfoInVpMaterialBindingMW(*set), setInfoInVpShapeHintsMW(),
                           setCoordsMW(*set), setMaterialsMW(*set)};
    for (int result : results)
        if (result != 0)
            return -1;
    return 0;
}

int VpLineTable::setInfoInVpMaterialBindingMW(const VpIndexedLineSet& set) {
    // With colours, the binding is per vertex or per line and always indexed, read through
    // materialIndex, which holds the copy of colorIndex. With no colours, one material covers the
    // whole set.
    const auto* color = nodeInField<VpColor>(set.color);
    if (color == nullptr || color->color.count < 1)
        materialBinding = kOverall;
    else
        materialBinding = set.colorPerVertex == 1 ? kPerVertexIndexed : kPerFaceIndexed;
    return 0;
}

int VpLineTable::setInfoInVpShapeHintsMW() {
    // Fixed values for lines; reversed 0 keeps vertices in file order in initLine and in the
    // per-vertex steps.
    reversed = 0;
    solid = 0;
    convex = 1;
    creaseAngle = 0.5;
    return 0;
}

int VpLineTable::setCoordsMW(const VpIndexedLineSet& set) {
    // VRML 2.0 takes the Coordinate node from the set's coord field, not from the element stack.
    const auto* coordinate = nodeInField<VpCoordinate3>(set.coord);
    if (coordinate == nullptr) {
        warnAs("setCoordsMW", "Coordinate doesn't exists.");
        return -1;
    }
    if (coordinate->point.count <= 0) {
        warnAs("setCoordsMW", "Coordinate has no coordinates.");
        return -1;
    }
    coords = &coordinate->point;
    return 0;
}

// A line is lit by nothing: the colours of a Color node stand in for the
// emissive colours of the table's copy of the Material, which other shapes
// may share and which therefore stays as it is.
int VpLineTable::setMaterialsMW(const VpIndexedLineSet& set) {
    const auto* color = nodeInField<VpColor>(set.color);
    const bool colored = color != nullptr && color->color.count > 0 && color->color.array;
    VpNodeList* inForce = recordInForce(krPEelementMaterial);
    const auto* material =
        inForce != nullptr ? static_cast<const VpMaterial*>(inForce->nodeData) : nullptr;
    if (material == nullptr) {
        warnAs("setMaterialsMW", inForce == nullptr
                                     ? "Material doesn't exists. Its used to default Material."
                                     : "Material has no data. Its used to default Material.");
        // Without a Material the defaults are used, still with the Color node's colours as
        // emissive.
        const VpMaterial none{};
        materials = materialsOf(none, colored ? color->color : none.emissiveColor);
        return 0;
    }
    // There are as many materials as colours when the colours outnumber the Material's lists.
    materials = materialsOf(*material, colored ? color->color : material->emissiveColor);
    return 0;
}

// --- Lines ------------------------------------------------------------------------------------

int VpLineTable::initLines(VpNodeList* record) {
    // Counted first because krPFgetNumLines may reallocate coordIndex, which is read only
    // afterwards.
    const int count = krPFgetNumLines(record);
    if (count < 1) {
        // Zero lines warns but succeeds, leaving lines and vertices as they were.
        warnAs("initLines", "no lines?");
        return 0;
    }
    const VpIndexedLineSet* set = krPFindexedLineSetOf(record);
    lines.assign(static_cast<std::size_t>(count), Line{});
    const KrMFInt32& coordIndex = set->coordIndex;
    vertices_.clear();
    vertices_.reserve(static_cast<std::size_t>(coordIndex.count));
    int32_t position = 0;
    for (Line& line : lines) {
        line.position = position;
        line.firstVertex = static_cast<int32_t>(vertices_.size());
        // A line whose position lies past the list's end gets no vertices and keeps its defaults.
        if (position >= coordIndex.count) {
            ++position;
            continue;
        }
        const int n = krPFgetNumVerticesInLine(record, position);
        if (n < 2) {
            krPFwarning("VpLineTable::initLines", "%d found a line with less than two vertices.",
                        n);
            line.valid = 0;
        }
        // A one-vertex line keeps its vertex in vertices_ though it is invalid; an empty line adds
        // none.
        if (n > 0)
            initLine(line, coordIndex, position, n);
        position += n + 1;
    }
    return 0;
}

int VpLineTable::initLine(Line& line, const KrMFInt32& coordIndex, int32_t position,
                          int32_t count) {
    line.numVertices = count;
    // Coordinate indices are checked against the number of gathered points, 0 when there are none;
    // the line's valid flag goes along.
    const int32_t points = coords != nullptr ? coords->count : 0;
    return appendIndexedVertices(vertices_, coordIndex, position, count, points, reversed,
                                 line.valid, "VpLineTable::initLine");
}

// --- Materials ----------------------------------------------------------------------------------

int VpLineTable::setMaterialsOfLinesOrVertices(VpNodeList* record) {
    const VpIndexedLineSet* set = krPFindexedLineSetOf(record);
    const KrMFInt32& indices = set->materialIndex;
    // Whether materialIndex is the default list decides below whether indices are read from it or
    // made.
    const bool useDefault = krPFisDefaultIndexList(indices);
    switch (materialBinding) {
    case kOverall:
        return 0;
    case kPerFace:
        // PER_FACE: line l gets material l, and the binding becomes PER_FACE_INDEXED for the
        // leaves.
        for (int32_t l = 0; l < numLines(); ++l)
            lines[static_cast<std::size_t>(l)].materialIndex = l;
        materialBinding = kPerFaceIndexed;
        return 0;
    case kPerFaceIndexed: {
        // The default list is read as PER_FACE.
        if (useDefault) {
            for (int32_t l = 0; l < numLines(); ++l)
                lines[static_cast<std::size_t>(l)].materialIndex = l;
            return 0;
        }
        // Line l takes materialIndex[l]; fewer entries than lines fails the step.
        const int32_t reach = std::min(numLines(), indices.count);
        for (int32_t l = 0; l < reach; ++l)
            lines[static_cast<std::size_t>(l)].materialIndex = indices.array[l];
        if (reach < numLines()) {
            warnAs("setMaterialsPerFaceIndexed", "not enough color info for all lines.");
            return -1;
        }
        return 0;
    }
    case kPerVertex: {
        // Materials follow the vertices in file order, separators not counted.
        int32_t running = 0;
        for (Line& line : lines) {
            const int32_t n = line.numVertices;
            int32_t k = 0;
            for (Vertex& vertex : verticesOf(line)) {
                vertex.materialIndex = reversed == 1 ? running + n - 1 - k : running + k;
                ++k;
            }
            running += n;
        }
        materialBinding = kPerVertexIndexed;
        return 0;
    }
    case kPerVertexIndexed: {
        // Each vertex takes the entry at its own coordIndex position, from materialIndex, or from
        // coordIndex itself when materialIndex is the default. A line at position 4 with 2
        // vertices needs at least 6 entries.
        const KrMFInt32& byIndex = useDefault ? set->coordIndex : indices;
        for (Line& line : lines) {
            if (line.numVertices == 0)
                continue;
            if (line.position + line.numVertices - 1 >= byIndex.count) {
                warnAs("setMaterialsPerVertexIndexedInLine", "run out of materialIndex.");
                return -1;
            }
            for (Vertex& vertex : verticesOf(line))
                vertex.materialIndex = byIndex.array[vertex.position];
        }
        return 0;
    }
    default:
        warnAs("setMaterialsOfLinesOrVertices", "non-supported material binding type.");
        return -1;
    }
}

// --- Normals ------------------------------------------------------------------------------------

// A line has no surface: every normal it computes is (1, 1, 1). A given
// normal wins where its index names one.
int VpLineTable::setNormalsOfLinesOrVertices(VpNodeList* record) {
    const VpIndexedLineSet* set = krPFindexedLineSetOf(record);
    const int32_t available = normals != nullptr ? normals->count : 0;
    const KrSFVec3f computed{1.0, 1.0, 1.0};
    auto given = [&](int32_t e, KrSFVec3f& out) {
        if (e < 0 || e >= available)
            return false;
        out = normals->array[e];
        return true;
    };
    // OVERALL with no normal to use falls back to per vertex indexed, which gives every vertex
    // index -1.
    if (normalBinding == kOverall && available == 0) {
        warnAs("setNormalsOfLinesOrVertices", "no normal is defined when normalBinding = OVERALL.");
        normalBinding = kPerVertexIndexed;
    }
    const KrMFInt32& normalIndex = set->normalIndex;
    const bool useDefault = krPFisDefaultIndexList(normalIndex);
    switch (normalBinding) {
    case kOverall:
        return 0;
    case kPerFace:
    case kPerFaceIndexed:
        // Only valid lines get a normal. Line l takes normal l, or normalIndex[l] when that list
        // is given, and an index outside the normals gives (1, 1, 1).
        for (int32_t l = 0; l < numLines(); ++l) {
            Line& line = lines[static_cast<std::size_t>(l)];
            if (line.valid != 1)
                continue;
            int32_t e = l;
            if (normalBinding == kPerFaceIndexed && !useDefault)
                e = l < normalIndex.count ? normalIndex.array[l] : -1;
            if (!given(e, line.normal))
                line.normal = computed;
            line.normalSet = 1;
        }
        normalBinding = kPerFaceIndexed;
        return 0;
    case kPerVertex:
    case kPerVertexIndexed: {
        // A valid line's own normal is the computed one, and each of its vertices gets an index
        // into normals, or -1 when no index in range is given. running counts the vertices of
        // every line, invalid ones included, as in the material step.
        int32_t running = 0;
        for (Line& line : lines) {
            const int32_t n = line.numVertices;
            if (line.valid == 1) {
                line.normal = computed;
                int32_t k = 0;
                for (Vertex& vertex : verticesOf(line)) {
                    int32_t e = -1;
                    // PER_VERTEX counts vertices in file order; the indexed form reads
                    // normalIndex, or coordIndex when normalIndex is the default, at the vertex's
                    // position.
                    if (normalBinding == kPerVertex)
                        e = reversed == 1 ? running + n - 1 - k : running + k;
                    else if (useDefault)
                        e = set->coordIndex.array[vertex.position];
                    else if (vertex.position < normalIndex.count)
                        e = normalIndex.array[vertex.position];
                    vertex.normalIndex = e >= 0 && e < available ? e : -1;
                    vertex.normalSet = 1;
                    ++k;
                }
            }
            running += n;
        }
        // Leaves see only the indexed forms.
        normalBinding = kPerVertexIndexed;
        return 0;
    }
    default:
        warnAs("setNormalsOfLinesOrVertices", "non-supported normal binding type.");
        return -1;
    }
}

// --- Texture coordinates -----------------------------------------------------------------------

// An index outside the list, the default -1 among them, takes coordinate 0.
int VpLineTable::setTexCoordsOfVertices(VpNodeList* record) {
    const VpIndexedLineSet* set = krPFindexedLineSetOf(record);
    const KrMFInt32& indices = set->textureCoordIndex;
    for (Line& line : lines) {
        for (Vertex& vertex : verticesOf(line)) {
            // For textureCoordIndex 2 -1 with 3 coordinates, the vertices at coordIndex positions
            // 0 and 1 take coordinates 2 and 0.
            int32_t e = vertex.position < indices.count ? indices.array[vertex.position] : -1;
            vertex.texCoordIndex = e >= 0 && e < numTexCoords() ? e : 0;
        }
    }
    return 0;
}
