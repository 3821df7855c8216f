// The line table: the working structure from which the IndexedLineSet reader
// makes the line leaves of one line set, on the plan of the face table. It
// gathers what applies to the set from the element stack (VRML 1.0) or from
// the record's own nodes (VRML 2.0), splits coordIndex into polylines and
// gives every line and vertex a material, a normal and a texture coordinate.
// It lives for one leaf-building call.
//
// Calling order: construct; setInfoInVpTravList10 or setInfoInVpTravListMW;
// initLines; setMaterialsOfLinesOrVertices; for VRML 1.0 also
// setNormalsOfLinesOrVertices and setTexCoordsOfVertices. The first non-zero
// result ends the building.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/mf_values.h"
#include "base/sf_values.h"
#include "readers/face_table.h"

struct VpNodeList;
struct VpIndexedLineSet;

class VpLineTable {
  public:
    using Vertex = VpFaceTable::Vertex;
    using Material = VpFaceTable::Material;

    struct Line {
        int32_t firstVertex = 0; // into the table's vertex store
        int32_t numVertices = 0;
        int32_t materialIndex = -1;
        KrSFVec3f normal{0, 0, 0};
        int32_t normalSet = 0;
        int32_t valid = 1;
        int32_t position = 0; // where the line starts in coordIndex
    };

    std::vector<Line> lines;
    std::vector<KrSFVec2f> texCoords;
    // Borrowed from parser records, which outlive the table.
    const KrMFVec3f* coords = nullptr;
    const KrMFVec3f* normals = nullptr;
    int32_t reversed = 0;
    int32_t solid = 0;
    int32_t convex = 1;
    double creaseAngle = 0.5;
    int32_t materialBinding = 0;
    int32_t normalBinding = 0;
    std::vector<Material> materials;

    int32_t numLines() const { return static_cast<int32_t>(lines.size()); }
    int32_t numTexCoords() const { return static_cast<int32_t>(texCoords.size()); }
    int32_t numMaterials() const { return static_cast<int32_t>(materials.size()); }
    std::span<Vertex> verticesOf(const Line& line);
    std::span<const Vertex> verticesOf(const Line& line) const;
    // The normal of a vertex of the line whose normal is set: a given one,
    // or the one the line stands in with.
    const KrSFVec3f& normalOf(const Line& line, const Vertex& vertex) const {
        return vertex.normalIndex >= 0 ? normals->array[vertex.normalIndex] : line.normal;
    }

    // Gathering; 0, or -1 when a step failed (all steps run).
    int setInfoInVpTravList10(VpNodeList* record);
    int setInfoInVpTravListMW(VpNodeList* record);

    int initLines(VpNodeList* record);
    int setMaterialsOfLinesOrVertices(VpNodeList* record);
    int setNormalsOfLinesOrVertices(VpNodeList* record);
    int setTexCoordsOfVertices(VpNodeList* record);

    // 0 for a number outside the lines, else the line's valid flag.
    int isValid(int line) const;

  private:
    std::vector<Vertex> vertices_;

    int setInfoInVpMaterialBinding10();
    int setInfoInVpNormalBinding10();
    int setCoords10();
    int setNormals10();
    int setMaterials10();
    int setTexCoords10();
    int setInfoInVpMaterialBindingMW(const VpIndexedLineSet& set);
    int setInfoInVpShapeHintsMW();
    int setCoordsMW(const VpIndexedLineSet& set);
    int setMaterialsMW(const VpIndexedLineSet& set);
    int initLine(Line& line, const KrMFInt32& coordIndex, int32_t position, int32_t count);
};

// The record's data, also through a USE record; null when there is none.
VpIndexedLineSet* krPFindexedLineSetOf(VpNodeList* record);
// Lines in coordIndex, counted as faces are (a trailing -1 is appended when
// missing); 0 with a warning for an empty coordIndex.
int krPFgetNumLines(VpNodeList* record);
// Entries from the position up to the next -1 or the end.
int krPFgetNumVerticesInLine(VpNodeList* record, int position);
