#include "readers/index_set_parts.h"

#include "nodes/shape_material.h"
#include "parser_messages.h"
#include "scene/leaf.h"

namespace {

constexpr int kNoMemory = -5;

} // namespace

void takeOverIndexList(KrMFInt32& list, void* value) {
    auto* read = static_cast<KrMFInt32*>(value);
    if (list.array != read->array)
        krGFclearMFInt32(&list);
    list = *read;
}

int copyIndexList(KrMFInt32& target, const KrMFInt32& source) {
    KrMFInt32 copy{};
    if (source.count > 0 && krGFcopyMFInt32(&copy, &source) != 0)
        return kNoMemory;
    krGFclearMFInt32(&target);
    target = copy;
    return 0;
}

void deleteLeafChain(KrLeaf* first) {
    for (KrLeaf* leaf = first; leaf != nullptr;)
        leaf = krDeleteLeaf(leaf);
}

const VpFaceTable::Material& materialAtIndex(const std::vector<VpFaceTable::Material>& materials,
                                             int32_t index) {
    const auto count = static_cast<int32_t>(materials.size());
    const int32_t entry = index < 0 ? 0 : index % count;
    return materials[static_cast<std::size_t>(entry)];
}

void putMaterialEntry(KrMaterial& material, int32_t i, const VpFaceTable::Material& from) {
    material.ambientColor.array[i] = from.ambient;
    material.diffuseColor.array[i] = from.diffuse;
    material.specularColor.array[i] = from.specular;
    material.emissiveColor.array[i] = from.emissive;
    material.shininess.array[i] = from.shininess;
    material.transparency.array[i] = from.transparency;
    material.specularPower.array[i] = from.specularpower;
}

int appendIndexedVertices(std::vector<VpFaceTable::Vertex>& store, const KrMFInt32& coordIndex,
                          int32_t position, int32_t count, int32_t points, int32_t reversed,
                          int32_t& valid, const char* caller) {
    int result = 0;
    for (int32_t k = 0; k < count; ++k) {
        VpFaceTable::Vertex vertex;
        vertex.position = reversed == 1 ? position + count - 1 - k : position + k;
        const int32_t entry = coordIndex.array[vertex.position];
        if (entry >= 0 && entry < points) {
            vertex.coordIndex = entry;
        } else {
            krPFwarning(caller, "Invalid coordIndex.");
            valid = 0;
            result = -1;
        }
        store.push_back(vertex);
    }
    return result;
}
