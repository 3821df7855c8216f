/*
 * Writes an IndexedLineSet object as one VRML 2.0 Shape inside the Transform wrapper. The object's
 * line leaves are gathered in list order, and the vertices come from the IndexedFaceSet extension
 * of the leaf's owner. The first line's material and binding stand for the whole set. coordIndex,
 * color and colorIndex all number their entries in that same leaf order, so colour index k names
 * the k-th diffuse colour across all lines.
 */
#include "line_set_writer.h"

#include <string>
#include <vector>

#include "base/node_types.h"
#include "coordinate_writers.h"
#include "field_printing.h"
#include "material_writer.h"
#include "nodes/shape.h"
#include "output.h"
#include "scene/extension.h"
#include "scene/extension_records.h"
#include "scene/leaf.h"
#include "scene/object.h"
#include "writer.h"

namespace {

// Returned when the joined colour list cannot be allocated.
constexpr int kNoMemory = -5;
// Binding codes compared with the first line's materialBinding: any code other than these two is
// written as per vertex.
constexpr int kOverall = 1;
constexpr int kPerFaceIndexed = 5;

// Keeps only line leaves, in list order; the result is empty when there are none.
std::vector<KrLine*> lineLeaves(KrLeaf* first) {
    std::vector<KrLine*> lines;
    for (KrLeaf* leaf = first; leaf != nullptr; leaf = leaf->next)
        if (leaf->leafType == krLineLeaf)
            lines.push_back(reinterpret_cast<KrLine*>(leaf));
    return lines;
}

// One line per polyline: its indices, then -1 ("-1," but after the last).
void writeCoordIndex(const std::vector<KrLine*>& lines) {
    krPF1to2dump("coordIndex [");
    krPF1to2dumpIncIndent();
    std::string text;
    // Each polyline goes on its own output line, with text cleared for each one.
    for (std::size_t l = 0; l < lines.size(); ++l) {
        text.clear();
        const KrMFInt32& indices = lines[l]->indexedVertex;
        for (int k = 0; k < indices.count; ++k)
            text += std::to_string(long(indices.array[k])) + ", ";
        text += l + 1 < lines.size() ? "-1," : "-1";
        krPF1to2dump("%s", text.c_str());
    }
    krPF1to2dumpDecIndent();
    krPF1to2dump("]");
}

int diffuseCount(const KrLine& line) {
    return line.shape.material.get().diffuseColor.count;
}

// "color Color { ... }" with the diffuse colours of every line, in order.
int writeColors(const std::vector<KrLine*>& lines) {
    // When the total is 0 the list is never allocated, and the zero-initialised list is written as
    // it is.
    int total = 0;
    for (const KrLine* line : lines)
        total += diffuseCount(*line);
    KrMFColor joined{};
    // On allocation failure this returns -5 before anything of the Color node is written.
    if (total > 0 && krGFinitMFColor(&joined, total) != 0)
        return kNoMemory;
    // next runs on across lines: with 2 and 3 colours, the second line's colours land at 2..4.
    int next = 0;
    for (const KrLine* line : lines)
        for (int i = 0; i < diffuseCount(*line); ++i)
            joined.array[next++] = line->shape.material.get().diffuseColor.array[i];
    krPF1to2dump("color Color {");
    krPF1to2dumpIncIndent();
    krPF1to2dumpMFColor(&joined, "color");
    krPF1to2dumpDecIndent();
    krPF1to2dump("}");
    krGFclearMFColor(&joined);
    return 0;
}

// 0, 1, 2, ... one per colour written. Per line: four to a line without
// separators. Per vertex the list must line up with coordIndex: one line per
// polyline, each closed with -1.
void writeColorIndex(const std::vector<KrLine*>& lines, bool perVertex) {
    krPF1to2dump("colorIndex [");
    krPF1to2dumpIncIndent();
    std::string text;
    // next is not reset between polylines, so the indices follow the joined order of writeColors.
    long next = 0;
    if (perVertex) {
        for (std::size_t l = 0; l < lines.size(); ++l) {
            text.clear();
            for (int k = 0; k < diffuseCount(*lines[l]); ++k)
                text += std::to_string(next++) + ", ";
            text += l + 1 < lines.size() ? "-1," : "-1";
            krPF1to2dump("%s", text.c_str());
        }
    } else {
        long total = 0;
        for (const KrLine* line : lines)
            total += diffuseCount(*line);
        for (long i = 0; i < total; ++i) {
            text += std::to_string(i) + (i + 1 < total ? ", " : "");
            // With 6 colours this gives "0, 1, 2, 3, " on one output line and "4, 5" on the next.
            if ((i + 1) % 4 == 0 || i + 1 == total) {
                krPF1to2dump("%s", text.c_str());
                text.clear();
            }
        }
    }
    krPF1to2dumpDecIndent();
    krPF1to2dump("]");
}

} // namespace

int krPF1to2dumpIndexedLineSet(KrObj* object) {
    // An object that is not a leaf writes nothing and counts as success.
    if (krPF1to2dumpIsLeaf(object) == 0)
        return 0;
    KrLeaf* firstLeaf = object->firstLeaf;
    KrObj* owner = firstLeaf->owner != nullptr ? firstLeaf->owner : object;
    auto* lineSet =
        static_cast<KrExtIndexedFaceSet*>(krGetObjExtension(owner, krIndexedFaceSetNode));
    const std::vector<KrLine*> lines = lineLeaves(firstLeaf);
    // With no extension or no line leaf nothing is written, not even the Transform.
    if (lineSet == nullptr || lines.empty())
        return 0;
    KrLine& first = *lines.front();
    int transformState = 0;
    // transformState carries what krPF1to2dumpTransformNodeE needs to close this wrapper at the
    // end.
    if (int result = krPF1to2dumpTransformNodeS(object, &transformState); result != 0)
        return result;
    krPF1to2dump("Shape {");
    krPF1to2dumpIncIndent();
    krPF1to2dump("appearance Appearance {");
    krPF1to2dumpIncIndent();
    if (int result = writeLeafMaterial(first.shape.material, krGEIndexedLineSet); result != 0)
        return result;
    krPF1to2dumpDecIndent();
    krPF1to2dump("}");
    krPF1to2dumpGeometryNode(object->head.comment[1], "IndexedLineSet", 0);
    krPF1to2dumpIncIndent();
    krPF1to2dumpCoordinate(&lineSet->vertices);
    writeCoordIndex(lines);
    // Overall binding writes no colours. Per face indexed writes one index per polyline and
    // colorPerVertex FALSE. Any other binding writes per-vertex indices.
    if (first.materialBinding != kOverall) {
        if (int result = writeColors(lines); result != 0)
            return result;
        writeColorIndex(lines, first.materialBinding != kPerFaceIndexed);
        if (first.materialBinding == kPerFaceIndexed)
            krPF1to2dumpSFBool(0, "colorPerVertex");
    }
    krPF1to2dumpDecIndent();
    krPF1to2dump("}");
    krPF1to2dumpDecIndent();
    krPF1to2dump("}");
    return krPF1to2dumpTransformNodeE(&transformState);
}
