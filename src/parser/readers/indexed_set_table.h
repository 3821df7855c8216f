// The face and line tables: the working structure from which the
// IndexedFaceSet and IndexedLineSet readers make the leaves of one set. It
// gathers what applies to the set (VRML 1.0: from the element stack; VRML
// 2.0: from the record's own fields), splits coordIndex into parts (faces or
// lines) and gives every part and vertex a material, a normal and a texture
// coordinate. The two kinds of set share every step; where they differ, the
// difference is a value of their IndexedSetKind, not a second copy of a step.
//
// VpFaceTable and VpLineTable are thin faces over the one IndexedSetTable
// that keep their own names; a table lives for one leaf-building call.
// Calling order: construct; gather (VRML 1.0 or 2.0); split into parts;
// materials; normals; texture coordinates (a VRML 2.0 line set stops after
// the materials). The first non-zero result ends the building. Every step is
// linear in the size of the set.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/mf_values.h"
#include "base/sf_values.h"

struct VpNodeList;
struct VpSFNode;
struct VpMaterial;
struct VpIndexedFaceSet;
struct VpIndexedLineSet;

// Binding codes of the VRML 1.0 MaterialBinding and NormalBinding values;
// after the steps a part's leaf carries only OVERALL, PER_FACE_INDEXED or
// PER_VERTEX_INDEXED.
enum IndexedSetBinding : int32_t {
    kBindingDefault = 0,
    kBindingOverall = 1,
    kBindingPerPart = 2,
    kBindingPerPartIndexed = 3,
    kBindingPerFace = 4,
    kBindingPerFaceIndexed = 5,
    kBindingPerVertex = 6,
    kBindingPerVertexIndexed = 7,
};

// Which colours of the Material a VRML 2.0 Color node stands in for.
enum class ColorStandsFor { diffuse, emissive };

// What tells one kind of set from the other: the names and texts of its
// warnings (a name is completed by the table prefix) and the rules in which
// faces and lines part ways.
struct IndexedSetKind {
    const char* table; // "VpFaceTable::"
    const char* materialBinding10;
    const char* invalidMaterialBinding;
    const char* normalBinding10;
    const char* invalidNormalBinding;
    const char* shapeHints10;
    const char* coords10;
    const char* coordsMW;
    const char* materials10;
    const char* materialsMW;
    // The VRML 2.0 warning for a Material slot whose record holds no data.
    const char* materialWithoutData;
    const char* initParts;
    const char* noParts;
    const char* fewVertices; // "%d found a face with less than three vertices."
    const char* initPart;
    const char* materialsOfParts;
    const char* notEnoughColors;
    const char* materialsPerVertexIndexed;
    const char* normalsOfParts;
    const char* calcNormal;
    const char* fewPointsForNormal;
    // The function name and text of the warning for an empty coordIndex.
    const char* countParts;
    const char* noCoordIndex;
    int32_t fewestVertices;
    // A part of fewer vertices is dropped (a line) or only warned about (a face).
    bool fewVerticesInvalid;
    // A VRML 1.0 line set reads no ShapeHints.
    bool readsShapeHints10;
    ColorStandsFor colorStandsFor;
    // The normal a part without a given one takes; none: computed from the
    // points of its first three vertices.
    std::optional<KrSFVec3f> constantNormal;
};

// A set's index lists as the table reads them; coordIndex gains a trailing
// -1 when counted. Any list may be missing (a record without data).
struct IndexedSetLists {
    KrMFInt32* coordIndex = nullptr;
    const KrMFInt32* materialIndex = nullptr;
    const KrMFInt32* normalIndex = nullptr;
    const KrMFInt32* texCoordIndex = nullptr;
};

// A VRML 2.0 set's own fields as the table reads them. A field the kind does
// not have is null or false: its step is not run.
struct IndexedSetFields {
    const VpSFNode* color = nullptr;
    const VpSFNode* coord = nullptr;
    const VpSFNode* normal = nullptr;
    const VpSFNode* texCoord = nullptr;
    int32_t colorPerVertex = 1;
    bool hasNormalPerVertex = false;
    int32_t normalPerVertex = 1;
    bool hasShapeFields = false;
    int32_t ccw = 1;
    int32_t solid = 0;
    int32_t convex = 1;
    double creaseAngle = 0.5;
};

class IndexedSetTable {
  public:
    // A part's vertices are worked out when asked (verticesOf), so a large set
    // holds none of them at once. A vertex names its normal (one of the given
    // normals, or its part's computed one) rather than holding a copy.
    struct Vertex {
        int32_t coordIndex = -1; // into coords; -1 for an entry outside the list
        int32_t texCoordIndex = -1;
        int32_t materialIndex = -1;
        int32_t normalIndex = -1; // into normals; -1 for the part's computed normal
        int32_t normalSet = 0;
        int32_t position = -1; // where its entry stands in coordIndex
    };

    // One face or line.
    struct Part {
        int32_t firstVertex = 0; // vertices of the parts before it
        int32_t numVertices = 0;
        int32_t materialIndex = -1;
        int32_t normalSet = 0;
        int32_t valid = 1;
        int32_t position = 0; // where the part starts in coordIndex
        // The part's normal; with normals per vertex, the computed one that
        // stands in for a vertex without a given normal.
        KrSFVec3f normal{0, 0, 0};
    };

    struct Material {
        KrSFColor ambient{0.2, 0.2, 0.2};
        KrSFColor diffuse{0.8, 0.8, 0.8};
        KrSFColor specular{0, 0, 0};
        KrSFColor emissive{0, 0, 0};
        double shininess = 0.2;
        double transparency = 0.0;
        double specularpower = 0.0;
    };

    explicit IndexedSetTable(const IndexedSetKind& kind) : kind_(kind) {}
    IndexedSetTable(const IndexedSetTable&) = delete;
    IndexedSetTable& operator=(const IndexedSetTable&) = delete;

    // Borrowed from parser records, which outlive the table.
    const KrMFVec3f* coords = nullptr;
    const KrMFVec3f* normals = nullptr;
    std::vector<Part> parts;
    std::vector<KrSFVec2f> texCoords;
    // 0 when texCoords is the one default point because none were given.
    int32_t texCoordsGiven = 0;
    int32_t reversed = 0;
    int32_t solid = 0;
    int32_t convex = 1;
    double creaseAngle = 0.5;
    int32_t normalsGiven = 0;
    int32_t materialBinding = 0;
    int32_t normalBinding = 0;
    std::vector<Material> materials;

    int32_t numParts() const { return static_cast<int32_t>(parts.size()); }
    int32_t numTexCoords() const { return static_cast<int32_t>(texCoords.size()); }
    int32_t numMaterials() const { return static_cast<int32_t>(materials.size()); }
    // The part's vertices in table order with what the steps so far gave
    // them; valid until the next call.
    std::span<const Vertex> verticesOf(const Part& part) const;
    // The normal of a vertex of the part whose normal is set.
    const KrSFVec3f& normalOf(const Part& part, const Vertex& vertex) const {
        return vertex.normalIndex >= 0 ? normals->array[vertex.normalIndex] : part.normal;
    }
    // 0 for a number outside the parts, else the part's valid flag.
    int isValid(int part) const;

    // Gathering; 0, or -1 when a step failed (all steps run).
    int gatherFromElements();
    int gatherFromFields(const IndexedSetFields& fields);

    // The steps, in this order; 0 or -1.
    int initParts(const IndexedSetLists& lists);
    int setMaterials();
    int setNormals();
    int setTexCoords();

    // The unit normal of the part's first three vertices; 0, or -1.
    int calcNormalOfPart(const Part& part, KrSFVec3f* normal) const;

  private:
    // How a vertex gets its material and normal: per vertex by its place
    // among all vertices, or by the entry of a list at its position in
    // coordIndex.
    enum class VertexRule { none, running, list };

    const IndexedSetKind& kind_;
    IndexedSetLists lists_;
    VertexRule materialRule_ = VertexRule::none;
    const KrMFInt32* materialList_ = nullptr;
    VertexRule normalRule_ = VertexRule::none;
    const KrMFInt32* normalList_ = nullptr;
    int32_t availableNormals_ = 0;
    bool texCoordsSet_ = false;
    mutable std::vector<Vertex> scratch_;
    // The part whose vertices scratch_ holds; a step that changes what the
    // vertices get forgets it.
    mutable const Part* scratchPart_ = nullptr;

    void warn(const char* operation, const char* text) const;
    Vertex vertexOf(const Part& part, int32_t k) const;
    int32_t coordIndexAt(int32_t position) const;
    void checkPart(Part& part, int32_t position, int32_t count);
    int setMaterialsPerFaceIndexed();
    int setMaterialsPerVertexIndexed();
    KrSFVec3f computedNormal(const Part& part) const;

    void takeMaterialBinding10();
    void takeNormalBinding10();
    void takeShapeHints10();
    int takeCoords(const KrMFVec3f* points, const char* operation, const char* nodeName);
    void takeNormals(const KrMFVec3f* vectors);
    void takeTexCoords(const KrMFVec2f* points);
    void takeMaterials(const VpMaterial* material, const KrMFColor* colors);
    int takeMaterials10();
    int takeMaterialsMW(const VpSFNode& color);
};

// The record's data, also through a USE record; null when there is none.
void* indexedSetDataOf(VpNodeList* record);
// Parts in coordIndex: the -1 entries, plus one for a last part that lacks
// its -1 (which is then appended). 0 with the kind's warning for a missing
// or empty coordIndex.
int countIndexedParts(KrMFInt32* coordIndex, const IndexedSetKind& kind);
// Entries from the position up to the next -1 or the end.
int countVerticesAt(const KrMFInt32* coordIndex, int position);
// True when an index list is empty or starts with -1, the VRML 1.0 default:
// the set's coordIndex (per vertex) or the part number (per part) stands in
// for it.
bool krPFisDefaultIndexList(const KrMFInt32& list);

// --- The face table ---------------------------------------------------------------------

class VpFaceTable : public IndexedSetTable {
  public:
    using Face = Part;
    VpFaceTable();

    std::vector<Face>& faces = parts;
    int32_t numFaces() const { return numParts(); }

    int setInfoInVpTravList(VpNodeList* record);
    int setInfoForMW(VpNodeList* record);
    int initFaces(VpNodeList* record);
    int setMaterialsOfFacesOrVertices(VpNodeList* record);
    int setNormalsOfFacesOrVertices(VpNodeList* record);
    int setTexCoordsOfVertices(VpNodeList* record);

    // ccw is 1 unless the faces were reversed; the others are copied.
    void getValuesForShapeHints(int32_t* ccw, int32_t* solidOut, int32_t* convexOut,
                                double* creaseAngleOut, int32_t* normalsGivenOut) const;
    int _calcNormalOfFace(const Face& face, KrSFVec3f* normal) const {
        return calcNormalOfPart(face, normal);
    }
};

VpIndexedFaceSet* krPFindexedFaceSetOf(VpNodeList* record);
// Counted as countIndexedParts does.
int krPFgetNumFaces(VpNodeList* record);
int krPFgetNumVerticesInFace(VpNodeList* record, int position);

// --- The line table ---------------------------------------------------------------------

// Its parts are polylines; a VRML 2.0 line set runs only the gathering, the
// lines and the materials.
class VpLineTable : public IndexedSetTable {
  public:
    using Line = Part;
    VpLineTable();

    std::vector<Line>& lines = parts;
    int32_t numLines() const { return numParts(); }

    int setInfoInVpTravList10(VpNodeList* record);
    int setInfoInVpTravListMW(VpNodeList* record);
    int initLines(VpNodeList* record);
    int setMaterialsOfLinesOrVertices(VpNodeList* record);
    int setNormalsOfLinesOrVertices(VpNodeList* record);
    int setTexCoordsOfVertices(VpNodeList* record);
};

VpIndexedLineSet* krPFindexedLineSetOf(VpNodeList* record);
int krPFgetNumLines(VpNodeList* record);
int krPFgetNumVerticesInLine(VpNodeList* record, int position);
