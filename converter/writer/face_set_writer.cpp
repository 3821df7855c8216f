/*
 * Writes one VRML 1.0 indexed face set as a VRML 2.0 Shape with an IndexedFaceSet geometry; the
 * set is held as a chain of face leaves under an object that carries a face-set extension record.
 * The entry function gathers the face leaves in chain order, opens the Transform wrapper, writes
 * the appearance, and then hands the faces to the geometry writer. That writer copies each face's
 * vertex indices into coordIndex and builds running index lists for the texture coordinates,
 * colours and normals that are joined across the leaves. The Live3D state is read and set through
 * krPF1to2dumpGetLive3D/SetLive3D, so how this set is written depends on face sets written earlier
 * in the conversion.
 */
#include "face_set_writer.h"

#include <string>
#include <vector>

#include "appearance_writer.h"
#include "coordinate_writers.h"
#include "field_printing.h"
#include "material_writer.h"
#include "nodes/shape.h"
#include "number_text.h"
#include "output.h"
#include "scene/extension.h"
#include "scene/extension_records.h"
#include "scene/leaf.h"
#include "scene/object.h"
#include "texture_writers.h"
#include "writer.h"
#include "writer_notices.h"

namespace {

constexpr int kLive3DSpinGroup = 1;
constexpr int kLive3DNotSolid = 2;
constexpr int kOverall = 1;
constexpr int kPerFaceIndexed = 5;
constexpr int kPerVertexIndexed = 7;
// Every name from ccw on is padded to the longest the node can write.
constexpr int kHintWidth = 15; // "normalPerVertex"

// Keeps only leaves tagged krFaceLeaf, in chain order; the cast treats such a leaf as the start of
// a KrFace.
std::vector<const KrFace*> faceLeaves(const KrLeaf* first) {
    std::vector<const KrFace*> faces;
    for (const KrLeaf* leaf = first; leaf != nullptr; leaf = leaf->next)
        if (leaf->leafType == krFaceLeaf)
            faces.push_back(reinterpret_cast<const KrFace*>(leaf));
    return faces;
}

void openList(const char* name) {
    krPF1to2dump("%s [", name);
    krPF1to2dumpIncIndent();
}

void closeList() {
    krPF1to2dumpDecIndent();
    krPF1to2dump("]");
}

// One line per face: its numbers, then -1 ("-1," but after the last face).
// next(face, k) gives the k-th number of the face.
template <typename Count, typename Number>
void writePerFaceLines(const char* name, const std::vector<const KrFace*>& faces, Count count,
                       Number next) {
    // Example: faces with 3 and 4 numbers give "a, b, c, -1," then "d, e, f, g, -1", so no comma
    // comes before the closing bracket; a face with no numbers still gets a "-1," line.
    openList(name);
    for (std::size_t f = 0; f < faces.size(); ++f) {
        OutputText& line = beginOutputLine();
        const int n = count(*faces[f]);
        for (int k = 0; k < n; ++k) {
            appendInteger(line, next(*faces[f], k));
            line += ", ";
        }
        line += f + 1 < faces.size() ? "-1," : "-1";
        endOutputLine();
    }
    closeList();
}

// Layout I: the faces' vertex indices as they stand.
void writeVertexIndices(const char* name, const std::vector<const KrFace*>& faces) {
    // The indices are written unchanged, so they refer to the compact vertex list that
    // krPF1to2dumpCoordinate writes just before.
    writePerFaceLines(
        name, faces, [](const KrFace& face) { return face.indexedVertex.count; },
        [](const KrFace& face, int k) { return long(face.indexedVertex.array[k]); });
}

// Layout III: 0, 1, 2, ... counted on across the faces, count(face) numbers
// per face, each face closed with -1: the index list of a per-vertex list the
// writer joined from the leaves.
template <typename Count>
void writeRunningPerVertex(const char* name, const std::vector<const KrFace*>& faces, Count count) {
    // running is captured by reference and keeps counting across faces: counts 3 and 4 give "0, 1,
    // 2, -1," then "3, 4, 5, 6, -1".
    long running = 0;
    writePerFaceLines(name, faces, count, [&running](const KrFace&, int) { return running++; });
}

// Layout II: 0, 1, 2, ... counted on across the faces without separators,
// four to a line: the index list of a per-face list.
template <typename Count>
void writeRunningPerFace(const char* name, const std::vector<const KrFace*>& faces, Count count) {
    // Example: a total of 6 gives "0, 1, 2, 3, " then "4, 5"; only the very last number has no
    // comma, and a total of 0 leaves the brackets empty.
    long total = 0;
    for (const KrFace* face : faces)
        total += count(*face);
    openList(name);
    for (long i = 0; i < total; i += 4) {
        OutputText& line = beginOutputLine();
        for (long k = i; k < i + 4 && k < total; ++k) {
            appendInteger(line, k);
            if (k + 1 < total)
                line += ", ";
        }
        endOutputLine();
    }
    closeList();
}

// These counts must be the lengths of the very lists the node writers join, or the running indices
// drift from the entries.
int diffuseCount(const KrFace& face) {
    return face.shape.material.get().diffuseColor.count;
}
int normalCount(const KrFace& face) {
    return face.normal.count;
}
int uvCount(const KrFace& face) {
    return face.shape.texture.get().texCoord.count;
}

// "color Color { ... }" with the diffuse colours of every face, in order.
int writeColors(const std::vector<const KrFace*>& faces) {
    // Entry i of the printed Color list is entry i of the faces' diffuse lists laid end to end,
    // which the running colorIndex numbers rely on.
    std::vector<const KrMFColor*> colors;
    colors.reserve(faces.size());
    for (const KrFace* face : faces)
        colors.push_back(&face->shape.material.get().diffuseColor);
    krPF1to2dump("color Color {");
    krPF1to2dumpIncIndent();
    printJoinedMFColor(colors, "color");
    krPF1to2dumpDecIndent();
    krPF1to2dump("}");
    return 0;
}

// The Live3D rules: after the first face set that is not solid, every later
// solid one of the conversion is written as not solid too.
void applyLive3DSolidRule(KrExtIndexedFaceSet& faceSet) {
    // The record itself is changed, so the forced value stays. A nonzero Live3D state (spin group
    // or not-solid) turns a solid set into a non-solid one. A non-solid set met while the state is
    // 0 sets the state, so every later solid set is forced. All other cases are left as they are.
    const int live3D = krPF1to2dumpGetLive3D();
    if (faceSet.solid != 0 && live3D != 0)
        faceSet.solid = 0;
    else if (faceSet.solid == 0 && live3D == 0)
        krPF1to2dumpSetLive3D(kLive3DNotSolid);
}

// A plain material: at its defaults, and not named for a later USE.
bool plainMaterial(const KrMaterial& material) {
    // A named material that the USE list refers to is not plain, while a DEF name that no USE
    // entry matches still counts as plain.
    if (krPF1to2dumpIsMaterial(&material) == 0)
        return false;
    return material.defName == nullptr || krPFdumpSearchUseList(material.defName) == nullptr;
}

// Only under kLive3DSpinGroup is ccw recomputed: it becomes 1 when textured or when the first
// face's material is plain, and 0 otherwise; in every other state the record's ccw is kept.
int32_t ccwToWrite(const KrExtIndexedFaceSet& faceSet, const KrFace& first, int textureFlag) {
    if (krPF1to2dumpGetLive3D() != kLive3DSpinGroup)
        return faceSet.ccw;
    return textureFlag == 1 || plainMaterial(first.shape.material.get()) ? 1 : 0;
}

// Each hint is written only when it differs from the VRML 2.0 default (TRUE for the three flags, 0
// for creaseAngle); the padded names make the values line up.
void writeHints(const KrExtIndexedFaceSet& faceSet, const KrFace& first, int textureFlag) {
    auto name = [](const char* field) { return krPF1to2dumpGetFieldName(field, kHintWidth); };
    const int32_t ccw = ccwToWrite(faceSet, first, textureFlag);
    if (ccw != 1)
        krPF1to2dumpSFBool(ccw, name("ccw"));
    if (faceSet.solid != 1)
        krPF1to2dumpSFBool(faceSet.solid, name("solid"));
    if (faceSet.convex != 1)
        krPF1to2dumpSFBool(faceSet.convex, name("convex"));
    if (faceSet.creaseAngle != 0.0)
        krPF1to2dump("%s %g", name("creaseAngle"), faceSet.creaseAngle);
}

int writeGeometryFields(KrExtIndexedFaceSet& faceSet, const std::vector<const KrFace*>& faces,
                        int textureFlag) {
    // The caller guarantees at least one face; the texture and normal helpers read the first
    // face's shape head, so they see only that leaf's data.
    const KrFace& first = *faces.front();
    const KrLeaf* firstLeaf = &first.shape.head;
    krPF1to2dumpCoordinate(&faceSet.vertices);
    writeVertexIndices("coordIndex", faces);
    if (textureFlag == 1) {
        if (int result = krPF1to2dumpTextureCoordinate2IndexedFaceSet(firstLeaf); result != 0)
            return result;
        if (krPF1to2dumpIsTextureCoordinate2IndexedFaceSet(firstLeaf) == 1)
            writeRunningPerVertex("texCoordIndex", faces, uvCount);
    }
    const int materialBinding = first.materialBinding;
    // Any binding but kOverall writes colours. kPerVertexIndexed gets the per-vertex layout, and
    // every other binding gets the per-face layout; only kPerFaceIndexed adds colorPerVertex
    // FALSE.
    if (materialBinding != kOverall) {
        if (int result = writeColors(faces); result != 0)
            return result;
        if (materialBinding == kPerVertexIndexed)
            writeRunningPerVertex("colorIndex", faces, diffuseCount);
        else
            writeRunningPerFace("colorIndex", faces, diffuseCount);
        if (materialBinding == kPerFaceIndexed)
            krPF1to2dumpSFBool(0, "colorPerVertex");
    }
    // Given normals are written only when the first leaf holds them; otherwise normalPerVertex is
    // written with normalsGiven's own value.
    if (faceSet.normalsGiven == 1) {
        if (krPF1to2dumpIsNormalIndexedFaceSet(firstLeaf) == 1) {
            krPF1to2dumpNormalIndexedFaceSet(firstLeaf);
            if (first.normalBinding == kPerVertexIndexed) {
                writeRunningPerVertex("normalIndex", faces, normalCount);
            } else {
                writeRunningPerFace("normalIndex", faces, normalCount);
                krPF1to2dumpSFBool(0, "normalPerVertex");
            }
        }
    } else {
        krPF1to2dumpSFBool(faceSet.normalsGiven, "normalPerVertex");
    }
    writeHints(faceSet, first, textureFlag);
    return 0;
}

} // namespace

// Returns 0 without writing when the object is not a leaf, has no face-set record or has no face
// leaves; the record is taken from the first leaf's owner when that is set.
int krPF1to2dumpIndexedFaceSet(KrObj* object) {
    if (krPF1to2dumpIsLeaf(object) == 0)
        return 0;
    KrLeaf* firstLeaf = object->firstLeaf;
    KrObj* owner = firstLeaf->owner != nullptr ? firstLeaf->owner : object;
    auto* faceSet =
        static_cast<KrExtIndexedFaceSet*>(krGetObjExtension(owner, krIndexedFaceSetNode));
    const std::vector<const KrFace*> faces = faceLeaves(firstLeaf);
    if (faceSet == nullptr || faces.empty())
        return 0;
    int transformState = 0;
    if (int result = krPF1to2dumpTransformNodeS(object, &transformState); result != 0)
        return result;
    krPF1to2dump("Shape {");
    krPF1to2dumpIncIndent();
    // Must run before the geometry fields, because writeHints reads faceSet.solid.
    applyLive3DSolidRule(*faceSet);
    int textureFlag = 0;
    // The appearance writer sets textureFlag, which later decides the texture coordinates and,
    // under spin-group Live3D, the ccw value.
    if (int result = krPF1to2dumpAppearance(object, &textureFlag); result != 0)
        return result;
    krPF1to2dumpGeometryNode(object->head.comment[1], "IndexedFaceSet", 0);
    krPF1to2dumpIncIndent();
    if (int result = writeGeometryFields(*faceSet, faces, textureFlag); result != 0)
        return result;
    krPF1to2dumpDecIndent();
    krPF1to2dump("}");
    krPF1to2dumpDecIndent();
    krPF1to2dump("}");
    // The Transform wrapper's closing result becomes the function's result.
    return krPF1to2dumpTransformNodeE(&transformState);
}
