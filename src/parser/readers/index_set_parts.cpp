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

const IndexedSetTable::Material&
materialAtIndex(const std::vector<IndexedSetTable::Material>& materials, int32_t index) {
    const auto count = static_cast<int32_t>(materials.size());
    const int32_t entry = index < 0 ? 0 : index % count;
    return materials[static_cast<std::size_t>(entry)];
}

void putMaterialEntry(KrMaterial& material, int32_t i, const IndexedSetTable::Material& from) {
    material.ambientColor.array[i] = from.ambient;
    material.diffuseColor.array[i] = from.diffuse;
    material.specularColor.array[i] = from.specular;
    material.emissiveColor.array[i] = from.emissive;
    material.shininess.array[i] = from.shininess;
    material.transparency.array[i] = from.transparency;
    material.specularPower.array[i] = from.specularpower;
}
