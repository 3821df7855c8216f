/*
 * Writes the coord and normal fields of a VRML 2.0 face set from a point list and from the normal
 * lists of a chain of face leaves. Face leaves are picked out by their leafType, and other leaves
 * in the chain are passed over. The Normal node is all or nothing: once any face leaf's list is
 * not the single default normal, the lists of every face leaf are joined into one vector field.
 */
#include "coordinate_writers.h"

#include <vector>

#include "field_printing.h"
#include "nodes/shape.h"
#include "output.h"
#include "scene/leaf.h"

namespace {

const KrFace* asFace(const KrLeaf* leaf) {
    return leaf != nullptr && leaf->leafType == krFaceLeaf ? reinterpret_cast<const KrFace*>(leaf)
                                                           : nullptr;
}

// Only a list of exactly one (0, 0, 1) counts as default: an empty list, or two (0, 0, 1) entries,
// makes the set need a Normal node.
bool isDefaultNormalList(const KrMFVec3f& normals) {
    return normals.count == 1 && normals.array != nullptr && normals.array[0].x == 0 &&
           normals.array[0].y == 0 && normals.array[0].z == 1;
}

} // namespace

int krPF1to2dumpCoordinate(const KrMFVec3f* points) {
    if (points == nullptr || points->count < 1 || points->array == nullptr)
        return 0;
    const KrSFVec3f& first = points->array[0];
    // [(0, 0, 0)] writes nothing, while [(0, 0, 0), (0, 0, 0)] or [(1, 0, 0)] is written in full.
    if (points->count == 1 && first.x == 0 && first.y == 0 && first.z == 0)
        return 0;
    krPF1to2dump("coord Coordinate {");
    krPF1to2dumpIncIndent();
    krPF1to2dumpMFVec3f(points, "point");
    krPF1to2dumpDecIndent();
    krPF1to2dump("}");
    return 0;
}

int krPF1to2dumpIsNormalIndexedFaceSet(const KrLeaf* firstFace) {
    for (const KrLeaf* leaf = firstFace; leaf != nullptr; leaf = leaf->next)
        if (const KrFace* face = asFace(leaf);
            face != nullptr && !isDefaultNormalList(face->normal))
            return 1;
    return 0;
}

int krPF1to2dumpNormalIndexedFaceSet(const KrLeaf* firstFace) {
    if (krPF1to2dumpIsNormalIndexedFaceSet(firstFace) == 0)
        return 0;
    std::vector<const KrMFVec3f*> normals;
    // Default faces go in too, so the joined list holds each face's whole list in chain order.
    for (const KrLeaf* leaf = firstFace; leaf != nullptr; leaf = leaf->next)
        if (const KrFace* face = asFace(leaf))
            normals.push_back(&face->normal);
    krPF1to2dump("normal Normal {");
    krPF1to2dumpIncIndent();
    printJoinedMFVec3f(normals, "vector");
    krPF1to2dumpDecIndent();
    krPF1to2dump("}");
    return 0;
}
