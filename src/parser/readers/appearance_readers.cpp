#include "readers/appearance_readers.h"

#include "base/memory.h"
#include "element_stack.h"
#include "node_list.h"
#include "nodes/shape.h"
#include "scene/leaf.h"
#include "scene/object.h"

namespace {

void setDoubleSided(KrLeaf* chain, bool on) {
    for (KrLeaf* leaf = chain; leaf != nullptr; leaf = leaf->next) {
        if (leaf->leafType < krAsciiTextLeaf || leaf->leafType > krExtrusionLeaf)
            continue;
        uint8_t& flags = reinterpret_cast<KrShape*>(leaf)->flags;
        flags = static_cast<uint8_t>(on ? flags | KR_SHAPE_DBLSIDE : flags & ~KR_SHAPE_DBLSIDE);
    }
}

} // namespace

int krPFsetKrKavoAppearance(VpNodeList* record) {
    auto* appearance = nodeDataInForce<VpKavo_Appearance>(krPEelementKavoAppearance);
    if (appearance == nullptr)
        return 0;
    if (KrObj* object = record->obj; object != nullptr) {
        if (appearance->description != nullptr) {
            krFree(object->head.comment[3]);
            object->head.comment[3] = appearance->description;
            appearance->description = nullptr;
        }
        setDoubleSided(object->firstLeaf, appearance->backface == 1);
    }
    // The leaves may still wait on the record to be added to the object.
    setDoubleSided(record->leaves, appearance->backface == 1);
    krPFpopVpElement(krPEelementKavoAppearance);
    return 0;
}

int krPFgetSolidKrKavoAppearance() {
    const auto* appearance = nodeDataInForce<VpKavo_Appearance>(krPEelementKavoAppearance);
    return appearance != nullptr && appearance->backface == 1 ? 0 : 1;
}
