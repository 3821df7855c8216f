// The face table: the working structure from which the IndexedFaceSet reader
// makes the face leaves of one face set. It gathers what applies to the set
// (VRML 1.0: from the element stack; VRML 2.0: from the record's own fields),
// splits coordIndex into faces and gives every face and vertex a material, a
// normal and a texture coordinate. It lives for one leaf-building call.
//
// Calling order: construct; setInfoInVpTravList (VRML 1.0) or setInfoForMW
// (VRML 2.0); initFaces; setMaterialsOfFacesOrVertices;
// setNormalsOfFacesOrVertices; setTexCoordsOfVertices. The first non-zero
// result ends the building. Every step is linear in the size of the set.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/mf_values.h"
#include "base/sf_values.h"

struct VpNodeList;
struct VpIndexedFaceSet;

class VpFaceTable {
  public:
    // The line table keeps its vertices; the face table works a face's out
    // when asked (verticesOf), so a large set holds none of them at once.
    // A vertex names its normal (one of the given normals, or its face's
    // computed one) rather than holding a copy.
    struct Vertex {
        int32_t coordIndex = -1; // into coords; -1 for an entry outside the list
        int32_t texCoordIndex = -1;
        int32_t materialIndex = -1;
        int32_t normalIndex = -1; // into normals; -1 for the face's computed normal
        int32_t normalSet = 0;
        int32_t position = -1; // where its entry stands in coordIndex
    };

    struct Face {
        int32_t firstVertex = 0; // vertices of the faces before it
        int32_t numVertices = 0;
        int32_t materialIndex = -1;
        int32_t normalSet = 0;
        int32_t valid = 1;
        int32_t position = 0; // where the face starts in coordIndex
        // The face's normal; with normals per vertex, the computed one that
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

    // Borrowed from parser records, which outlive the table.
    const KrMFVec3f* coords = nullptr;
    const KrMFVec3f* normals = nullptr;
    std::vector<Face> faces;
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

    int32_t numFaces() const { return static_cast<int32_t>(faces.size()); }
    int32_t numTexCoords() const { return static_cast<int32_t>(texCoords.size()); }
    int32_t numMaterials() const { return static_cast<int32_t>(materials.size()); }
    // The face's vertices in table order with what the steps so far gave
    // them; valid until the next call.
    std::span<const Vertex> verticesOf(const Face& face) const;
    // The normal of a vertex of the face whose normal is set.
    const KrSFVec3f& normalOf(const Face& face, const Vertex& vertex) const {
        return vertex.normalIndex >= 0 ? normals->array[vertex.normalIndex] : face.normal;
    }

    // Gathering; 0, or -1 when a step failed (all steps run).
    int setInfoInVpTravList(VpNodeList* record);
    int setInfoForMW(VpNodeList* record);

    int initFaces(VpNodeList* record);
    int setMaterialsOfFacesOrVertices(VpNodeList* record);
    int setNormalsOfFacesOrVertices(VpNodeList* record);
    int setTexCoordsOfVertices(VpNodeList* record);

    // 0 for a number outside the faces, else the face's valid flag.
    int isValid(int face) const;
    // ccw is 1 unless the faces were reversed; the others are copied.
    void getValuesForShapeHints(int32_t* ccw, int32_t* solidOut, int32_t* convexOut,
                                double* creaseAngleOut, int32_t* normalsGivenOut) const;
    // The unit normal of the face's first three vertices; 0, or -1.
    int _calcNormalOfFace(const Face& face, KrSFVec3f* normal) const;

  private:
    // How the steps give a vertex its material and normal: per vertex by
    // its place among all vertices, or by the entry of a list at its
    // position in coordIndex.
    enum class VertexRule { none, running, list };
    const VpIndexedFaceSet* set_ = nullptr;
    VertexRule materialRule_ = VertexRule::none;
    const KrMFInt32* materialList_ = nullptr;
    VertexRule normalRule_ = VertexRule::none;
    const KrMFInt32* normalList_ = nullptr;
    int32_t availableNormals_ = 0;
    bool texCoordsSet_ = false;
    mutable std::vector<Vertex> scratch_;
    // The face whose vertices scratch_ holds; a step that changes what the
    // vertices get forgets it.
    mutable const Face* scratchFace_ = nullptr;

    Vertex vertexOf(const Face& face, int32_t k) const;
    int32_t coordIndexAt(int32_t position) const;

    int _setInfoInVpMaterialBinding10();
    int _setInfoInVpNormalBinding10();
    int _setInfoInVpShapeHints10();
    int _setCoords10();
    int _setNormals10();
    int _setMaterials10();
    int _setTexCoords10();
    int _setInfoInVpMaterialBindingMW(const VpIndexedFaceSet& set);
    int _setInfoInVpNormalBindingMW(const VpIndexedFaceSet& set);
    int _setInfoInVpShapeHintsMW(const VpIndexedFaceSet& set);
    int _setCoordsMW(const VpIndexedFaceSet& set);
    int _setNormalsMW(const VpIndexedFaceSet& set);
    int _setMaterialsMW(const VpIndexedFaceSet& set);
    int _setTexCoordsMW(const VpIndexedFaceSet& set);
    int setMaterialsPerVertexIndexed(const VpIndexedFaceSet& set, bool useCoordIndex);
    int _initFace(Face& face, const KrMFInt32& coordIndex, int32_t position, int32_t count,
                  int32_t running);
    void _setDefaultTexCoord();
    void _setDefaultMaterial();
    // The computed normal, or (0, 0, 0) when it cannot be computed.
    KrSFVec3f _normalOrZero(const Face& face) const;
};

// The record's data, also through a USE record; null when there is none.
VpIndexedFaceSet* krPFindexedFaceSetOf(VpNodeList* record);
// Faces in coordIndex: the -1 entries, plus one for a last face that lacks
// its -1 (which is then appended). 0 for an empty coordIndex.
int krPFgetNumFaces(VpNodeList* record);
// Entries from the position up to the next -1 or the end.
int krPFgetNumVerticesInFace(VpNodeList* record, int position);
// True when an index list is empty or starts with -1, the VRML 1.0 default:
// the face set's coordIndex (per vertex) or the face number (per face) stands
// in for it.
bool krPFisDefaultIndexList(const KrMFInt32& list);
