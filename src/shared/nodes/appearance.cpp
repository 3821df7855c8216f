/*
 * Implements the Appearance and Material attribute nodes: their field defaults, life cycle, field
 * access, and how a Material or Color change reaches the leaves of the shapes that own them. Each
 * kind is described once by an AttrNodeKind record (node type, object slot, world list, warning
 * formats and the init, release and copy field functions), and the shared record helpers are
 * driven by that record. Setting a Material field goes through kMaterialTable, whose field records
 * all name updateMaterialOwners. That function walks the material's owner list and, by owner type,
 * rewrites each leaf's KrMaterial through krGFconvertKrMwMaterialIntoKrMaterial before handing the
 * leaf to krRenderSetMaterial. Setting an Appearance field never swaps the node it references: the
 * given node's values are copied into the referenced one.
 */
#include "nodes/appearance.h"

#include "base/diagnostics.h"
#include "base/field_types.h"
#include "base/node_types.h"
#include "host/hooks.h"
#include "nodes/geometry_props.h"
#include "nodes/shape.h"
#include "nodes/texture.h"
#include "scene/leaf.h"
#include "scene/object.h"
#include "scene/world.h"

#include <cstddef>
#include <span>

namespace {

// Falls back to "(null)" so a kind with no name still gives the warnings a valid string for their
// %s.
const char* fieldKindText(int fieldKind) {
    const char* name = krGFVRMLFieldKind2Str(fieldKind);
    return name != nullptr ? name : "(null)";
}

const char* vrmlTypeText(int vrmlType) {
    const char* name = krVRMLType2Str(vrmlType);
    return name != nullptr ? name : "(null)";
}

// --- Appearance ---------------------------------------------------------------------------

void initAppearanceFields(KrMwAppearance* appearance) {
    // An Appearance starts with no references, and krGFsetAppearanceField refuses each field while
    // its reference is still null.
    appearance->material = nullptr;
    appearance->imageTexture = nullptr;
    appearance->movieTexture = nullptr;
    appearance->textureTransform = nullptr;
}

// Nothing is freed here, and copyAppearanceFields copies only the four pointers, so a copy and its
// source then reference the same nodes.
void releaseAppearanceFields(KrMwAppearance*) {}

int copyAppearanceFields(KrMwAppearance* dst, const KrMwAppearance* src) {
    dst->material = src->material;
    dst->imageTexture = src->imageTexture;
    dst->movieTexture = src->movieTexture;
    dst->textureTransform = src->textureTransform;
    return 0;
}

// --- Material -----------------------------------------------------------------------------

void initMaterialFields(KrMwMaterial* material) {
    // Grey diffuse 0.8, ambient 0.2, black specular and emissive, shininess 0.2 and opaque. The
    // conversion also uses these values when a shape has no Material.
    material->diffuseColor = {0.8, 0.8, 0.8};
    material->ambientIntensity = 0.2;
    material->specularColor = {0.0, 0.0, 0.0};
    material->emissiveColor = {0.0, 0.0, 0.0};
    material->shininess = 0.2;
    material->transparency = 0.0;
}

void releaseMaterialFields(KrMwMaterial*) {}

int copyMaterialFields(KrMwMaterial* dst, const KrMwMaterial* src) {
    dst->diffuseColor = src->diffuseColor;
    dst->ambientIntensity = src->ambientIntensity;
    dst->specularColor = src->specularColor;
    dst->emissiveColor = src->emissiveColor;
    dst->shininess = src->shininess;
    dst->transparency = src->transparency;
    return 0;
}

} // namespace

// The record the shared helpers read for Appearance: the node type checked on attach, the object
// slot and world list the node is filed in, the add and remove warning formats, and the three
// field functions above.
const AttrNodeKind<KrMwAppearance> kAppearanceKind = {
    krGEAppearance,
    &KrObjSlots::pAppearance,
    &KrWorld::appearanceNodes,
    {"%s : fail to add a Appearance to world.",
     "%s : cannot remove the Appearance from no world."},
    initAppearanceFields,
    releaseAppearanceFields,
    copyAppearanceFields,
};

// Laid out like kAppearanceKind. krGFclearKrMwMaterial detaches the owners itself before handing
// this record to clearAttrNode.
const AttrNodeKind<KrMwMaterial> kMaterialKind = {
    krGEMaterial,
    &KrObjSlots::pMaterial,
    &KrWorld::materialNodes,
    {"%s : fail to add a Material to world.",
     "%s : cannot remove the Material from no world."},
    initMaterialFields,
    releaseMaterialFields,
    copyMaterialFields,
};

namespace {

// Only shape leaves carry a material, and the cast reads the leaf as a KrShape. Any other leaf
// gives null, and the caller skips its material update.
KrLeafMaterial* leafMaterial(KrLeaf* leaf) {
    if (krIsShapeLeaf(leaf) == 0)
        return nullptr;
    return &reinterpret_cast<KrShape*>(leaf)->material;
}

// An entry outside the list is ignored without a warning, so a leaf list shorter than the index
// count keeps its old values there. For example, with count 3, entry 5 writes nothing.
template <typename List, typename Value> void setEntry(List& list, int entry, const Value& value) {
    if (entry >= 0 && entry < list.count)
        list.array[entry] = value;
}

// A colour index from a file is checked against the Color's list: an index
// outside it keeps the diffuse colour the Material gave.
bool colorAt(const KrMwColor* color, int colorIndex, KrSFColor* out) {
    if (color == nullptr || colorIndex < 0 || colorIndex >= color->color.count)
        return false;
    *out = color->color.array[colorIndex];
    return true;
}

// The index list of a leaf whose colours are per vertex: its colorIndex, else
// its vertex indices.
const KrMFInt32& perVertexColorIndices(const KrMFInt32& colorIndex, const KrMFInt32& vertices) {
    // For example, an empty colorIndex with vertex indices {2, 0, 1} takes Color entries 2, 0 and
    // 1 for leaf entries 0, 1 and 2.
    return colorIndex.count > 0 ? colorIndex : vertices;
}

// Converts the object's Material and Color into one leaf's material; the
// first failing conversion's result.
int convertColors(KrObj* obj, KrMaterial* material, int colorPerVertex,
                  const KrMFInt32& colorIndex, const KrMFInt32& vertices, int ownerType) {
    // Per vertex, one conversion per index writes leaf entry i from Color index indices[i], and
    // the first failure stops the loop. Otherwise only entry 0 is written, from the first
    // colorIndex, or from the Material alone when there is no colorIndex.
    const KrObjSlots& nodes = obj->slots.get();
    if (colorPerVertex == 1) {
        const KrMFInt32& indices = perVertexColorIndices(colorIndex, vertices);
        for (int i = 0; i < indices.count; ++i) {
            int result = krGFconvertKrMwMaterialIntoKrMaterial(
                nodes.pMaterial, nodes.pColor, indices.array[i], material, i, ownerType);
            if (result != 0)
                return result;
        }
        return 0;
    }
    if (colorIndex.count == 0)
        return krGFconvertKrMwMaterialIntoKrMaterial(nodes.pMaterial, nullptr, 0, material, 0,
                                                     ownerType);
    return krGFconvertKrMwMaterialIntoKrMaterial(nodes.pMaterial, nodes.pColor, colorIndex.array[0],
                                                 material, 0, ownerType);
}

// The conversion into the leaf's own record, which is then shared again.
int convertLeafColors(KrObj* obj, KrLeafMaterial& material, int colorPerVertex,
                      const KrMFInt32& colorIndex, const KrMFInt32& vertices, int ownerType) {
    return changeLeafMaterial(material, [&](KrMaterial& own) {
        return convertColors(obj, &own, colorPerVertex, colorIndex, vertices, ownerType);
    });
}

// Box, Cone, Cylinder and Sphere get entry 0 from the Material with no Color. Every leaf, shape or
// not, is then passed to krRenderSetMaterial. A failed update there is only warned about, and the
// result stays 0.
int notifySimpleShapeChangeMaterial(KrObj* obj) {
    KR_RECORD_REQUIRE(obj != nullptr);
    for (KrLeaf* leaf = obj->firstLeaf; leaf != nullptr; leaf = leaf->next) {
        if (KrLeafMaterial* material = leafMaterial(leaf))
            changeLeafMaterial(*material, [obj](KrMaterial& own) {
                return krGFconvertKrMwMaterialIntoKrMaterial(obj->slots.get().pMaterial, nullptr, 0, &own, 0,
                                                             obj->head.vrmlType);
            });
        if (krRenderSetMaterial(leaf) != 0)
            krWarning("%s : fail to update RW color.", "notifySimpleShapeChangeMaterial");
    }
    return 0;
}

// The owner update of a Material or Color change for one object; `operation`
// names the setter in the warning for an owner of another type.
int updateColorMaterialOwner(const char* operation, KrObj* obj, int previous) {
    // The result is the type-specific notify result. An owner of any other type returns `previous`
    // unchanged, so over a loop of owners the last handled owner's result is what remains.
    KR_RECORD_REQUIRE(obj != nullptr);
    switch (obj->head.vrmlType) {
    case krGEIndexedFaceSet:
        return krGFnotifyIndexedFaceSetChangeColorMaterial(obj);
    case krGEIndexedLineSet:
        return krGFnotifyIndexedLineSetChangeColorMaterial(obj);
    case krGEBox:
    case krGECone:
    case krGECylinder:
    case krGESphere:
        return notifySimpleShapeChangeMaterial(obj);
    default:
        krWarning("%s : invalid VRML type for changing its Material. (%s)", operation,
                  vrmlTypeText(obj->head.vrmlType));
        return previous;
    }
}

int updateMaterialOwners(KrNode* node) {
    // The node must be a KrMwMaterial, and each owner cell's data must be a KrObj. Each owner's
    // result replaces the one before, so an earlier failure is lost when a later owner succeeds.
    auto* material = reinterpret_cast<KrMwMaterial*>(node);
    int result = 0;
    for (tagSNode* cell = material->head.owners; cell != nullptr; cell = cell->next)
        result = updateColorMaterialOwner("krGFsetMaterialField", static_cast<KrObj*>(cell->data),
                                          result);
    return result;
}

// offsetof lets the table helpers reach each member by field kind. All six fields share
// updateMaterialOwners as their changed function.
#define MATERIAL_FIELD(fieldKind, type, member)                                                    \
    NodeField {                                                                                    \
        .kind = fieldKind, .dataType = type, .offset = offsetof(KrMwMaterial, member),             \
        .changed = updateMaterialOwners, .backup = true                                            \
    }

const NodeField kMaterialFields[] = {
    MATERIAL_FIELD(krGEfieldDiffuseColor, krGEsfColor, diffuseColor),
    MATERIAL_FIELD(krGEfieldAmbientIntensity, krGEsfFloat, ambientIntensity),
    MATERIAL_FIELD(krGEfieldSpecularColor, krGEsfColor, specularColor),
    MATERIAL_FIELD(krGEfieldEmissiveColor, krGEsfColor, emissiveColor),
    MATERIAL_FIELD(krGEfieldShininess, krGEsfFloat, shininess),
    MATERIAL_FIELD(krGEfieldTransparency, krGEsfFloat, transparency),
};

const NodeFieldTable kMaterialTable = {"krGFsetMaterialField", "krGFgetMaterialField",
                                       kMaterialFields};

// A scan over the six rows of kMaterialFields. The setter uses it to reject a kind before it
// checks the value pointer.
bool isMaterialField(int fieldKind) {
    for (const NodeField& field : kMaterialFields)
        if (field.kind == fieldKind)
            return true;
    return false;
}

// --- Appearance field access ------------------------------------------------------------

// The given node's values go into the referenced node through that node's own
// setters, so its owners follow; the referenced node keeps its head.
int copyImageTextureInto(KrMwImageTexture* target, KrMwImageTexture* source) {
    // An empty url list is not copied, so the target keeps its url. A failed url set returns
    // before repeatS and repeatT are written. Those two flags are assigned directly and do not
    // pass through the setter.
    if (source->url.count > 0) {
        int result = krGFsetImageTextureField(&target->head.head, krGEfieldUrl, krGEmfString,
                                              &source->url.urls);
        if (result != 0)
            return result;
    }
    target->repeatS = source->repeatS;
    target->repeatT = source->repeatT;
    return 0;
}

int copyTextureTransformInto(KrMwTextureTransform* target, KrMwTextureTransform* source) {
    struct Part {
        int kind;
        int dataType;
        void* value;
    };
    // The parts are applied in this order. A failure stops the copy, and the parts already set
    // stay on the target.
    const Part parts[] = {
        {krGEfieldCenter, krGEsfVec2f, &source->center},
        {krGEfieldRotation, krGEsfFloat, &source->rotation},
        {krGEfieldScale, krGEsfVec2f, &source->scale},
        {krGEfieldTranslation, krGEsfVec2f, &source->translation},
    };
    for (const Part& part : parts) {
        int result =
            krGFsetTextureTransformField(&target->head.head, part.kind, part.dataType, part.value);
        if (result != 0)
            return result;
    }
    return 0;
}

int refuseNullReference(const char* operation, const char* what) {
    krWarning("%s: refarance pointer is null for %s.", operation, what);
    return -1;
}

// A node of another kind than the referenced one would be read in the wrong
// layout.
bool isNodeOfType(const void* value, int vrmlType) {
    // Reads vrmlType through the KrNode head, so a non-null value must point at a node record.
    return value != nullptr && static_cast<const KrNode*>(value)->vrmlType == vrmlType;
}

int refuseWrongNodeKind(const char* operation, int fieldKind) {
    krWarning("%s : wrong node type for '%s'.", operation, fieldKindText(fieldKind));
    return -1;
}

} // namespace

// --- Appearance ------------------------------------------------------------------------------

KrMwAppearance* krGFnewKrMwAppearance() {
    return newRecord(__func__, kNodeNoMemory, krGFinitKrMwAppearance, krGFclearKrMwAppearance);
}
int krGFinitKrMwAppearance(KrMwAppearance* appearance) {
    return initAttrNode(kAppearanceKind, appearance);
}
int krGFclearKrMwAppearance(KrMwAppearance* appearance) {
    return clearAttrNode(kAppearanceKind, appearance);
}
int krGFdeleteKrMwAppearance(KrMwAppearance* appearance) {
    return deleteRecord(appearance, krGFclearKrMwAppearance);
}
int krGFcopyKrMwAppearance(KrMwAppearance* dst, const KrMwAppearance* src) {
    int result = copyAttrNode(kAppearanceKind, dst, src);
    if (result != 0)
        return result;
    krWarning("%s : not implemented yet.", __func__);
    return 0;
}
KrMwAppearance* krGFnewCopyKrMwAppearance(const KrMwAppearance* src) {
    return newCopyRecord(src, krGFnewKrMwAppearance, krGFcopyKrMwAppearance,
                         krGFdeleteKrMwAppearance);
}
int krGFshallowCopyKrMwAppearance(KrMwAppearance* dst, const KrMwAppearance* src) {
    return shallowCopyAttrNode(dst, src);
}
int krGFattachAppearanceToShape(KrObj* obj, KrMwAppearance* appearance) {
    return attachNodeToShape(kAppearanceKind, obj, appearance);
}
int krGFdetachAppearanceFromShape(KrObj* obj, KrMwAppearance* appearance) {
    return detachNodeFromShape(kAppearanceKind, obj, appearance);
}
int krGFaddAppearanceToWorld(KrWorld* world, KrMwAppearance* appearance) {
    return addNodeToWorld(kAppearanceKind, __func__, world, appearance);
}
int krGFremoveAppearanceFromWorld(KrMwAppearance* appearance) {
    return removeNodeFromWorld(kAppearanceKind, __func__, appearance);
}

// The value is always a node pointer, whatever the field. Its kind is checked against the
// reference the field needs before anything is copied.
int krGFsetAppearanceField(KrNode* node, int fieldKind, int dataType, void* value) {
    KR_RECORD_REQUIRE(node != nullptr);
    KR_RECORD_REQUIRE(dataType == krGEsfNode);
    auto* appearance = reinterpret_cast<KrMwAppearance*>(node);
    const char* operation = __func__;
    switch (fieldKind) {
    // The referenced Material stays in place and takes the given Material's six values. Its owners
    // are then refreshed, so every shape sharing it changes too.
    case krGEfieldMaterial: {
        if (appearance->material == nullptr)
            return refuseNullReference(operation, "Material");
        if (!isNodeOfType(value, krGEMaterial))
            return refuseWrongNodeKind(operation, fieldKind);
        copyMaterialFields(appearance->material, static_cast<KrMwMaterial*>(value));
        return updateMaterialOwners(&appearance->material->head.head);
    }
    // An ImageTexture reference is used first. The MovieTexture reference is looked at only when
    // there is no ImageTexture, and then the call fails.
    case krGEfieldTexture:
        if (appearance->imageTexture != nullptr) {
            if (!isNodeOfType(value, krGEImageTexture))
                return refuseWrongNodeKind(operation, fieldKind);
            return copyImageTextureInto(appearance->imageTexture,
                                        static_cast<KrMwImageTexture*>(value));
        }
        if (appearance->movieTexture != nullptr) {
            krWarning("%s : '%s' is not implemented yet.", operation, "MovieTexture");
            return -1;
        }
        return refuseNullReference(operation, "texture");
    case krGEfieldTextureTransform:
        if (appearance->textureTransform == nullptr)
            return refuseNullReference(operation, "textureTransform");
        if (!isNodeOfType(value, krGETextureTransform))
            return refuseWrongNodeKind(operation, fieldKind);
        return copyTextureTransformInto(appearance->textureTransform,
                                        static_cast<KrMwTextureTransform*>(value));
    default:
        krWarning("%s : invalid field kind. '%s'", operation, fieldKindText(fieldKind));
        return -1;
    }
}

// The outputs are cleared first, so an unknown kind leaves type 0 and a null value. A known kind
// with a null reference still reports krGEsfNode, but it returns -1 with a null value.
int krGFgetAppearanceField(KrNode* node, int fieldKind, int* pDataType, void** ppValue) {
    KR_RECORD_REQUIRE(node != nullptr && pDataType != nullptr && ppValue != nullptr);
    auto* appearance = reinterpret_cast<KrMwAppearance*>(node);
    *pDataType = 0;
    *ppValue = nullptr;
    void* reference = nullptr;
    const char* what = nullptr;
    switch (fieldKind) {
    case krGEfieldMaterial:
        reference = appearance->material;
        what = "material";
        break;
    case krGEfieldTexture:
        // For the texture field an ImageTexture wins over a MovieTexture, as in the setter.
        reference = appearance->imageTexture != nullptr
                        ? static_cast<void*>(appearance->imageTexture)
                        : static_cast<void*>(appearance->movieTexture);
        what = "texture";
        break;
    case krGEfieldTextureTransform:
        reference = appearance->textureTransform;
        what = "textureTransform";
        break;
    default:
        krWarning("%s : invalid field kind. '%s'", __func__, fieldKindText(fieldKind));
        return -1;
    }
    *pDataType = krGEsfNode;
    if (reference == nullptr)
        return refuseNullReference(__func__, what);
    *ppValue = reference;
    return 0;
}

// --- Material --------------------------------------------------------------------------------

KrMwMaterial* krGFnewKrMwMaterial() {
    return newRecord(__func__, kNodeNoMemory, krGFinitKrMwMaterial, krGFclearKrMwMaterial);
}
int krGFinitKrMwMaterial(KrMwMaterial* material) {
    return initAttrNode(kMaterialKind, material);
}
int krGFclearKrMwMaterial(KrMwMaterial* material) {
    KR_RECORD_REQUIRE(material != nullptr);
    initMaterialFields(material);
    // The fields are reset to their defaults first. The loop then relies on each successful detach
    // taking the head cell off the owner list, and that is the only thing that moves it forward.
    while (material->head.owners != nullptr) {
        auto* obj = static_cast<KrObj*>(material->head.owners->data);
        // A cell without an object, or one the detach cannot take away, would
        // keep this loop going.
        if (obj == nullptr || krGFdetachMaterialFromShape(obj, material) != 0)
            break;
    }
    return clearAttrNode(kMaterialKind, material);
}
int krGFdeleteKrMwMaterial(KrMwMaterial* material) {
    return deleteRecord(material, krGFclearKrMwMaterial);
}
int krGFcopyKrMwMaterial(KrMwMaterial* dst, const KrMwMaterial* src) {
    return copyAttrNode(kMaterialKind, dst, src);
}
KrMwMaterial* krGFnewCopyKrMwMaterial(const KrMwMaterial* src) {
    return newCopyRecord(src, krGFnewKrMwMaterial, krGFcopyKrMwMaterial, krGFdeleteKrMwMaterial);
}
int krGFshallowCopyKrMwMaterial(KrMwMaterial* dst, const KrMwMaterial* src) {
    return shallowCopyAttrNode(dst, src);
}
int krGFattachMaterialToShape(KrObj* obj, KrMwMaterial* material) {
    return attachNodeToShape(kMaterialKind, obj, material);
}
int krGFdetachMaterialFromShape(KrObj* obj, KrMwMaterial* material) {
    return detachNodeFromShape(kMaterialKind, obj, material);
}
int krGFaddMaterialToWorld(KrWorld* world, KrMwMaterial* material) {
    return addNodeToWorld(kMaterialKind, __func__, world, material);
}
int krGFremoveMaterialFromWorld(KrMwMaterial* material) {
    return removeNodeFromWorld(kMaterialKind, __func__, material);
}

int krGFsetMaterialField(KrNode* node, int fieldKind, int dataType, void* value) {
    KR_RECORD_REQUIRE(node != nullptr);
    // Nothing is stored for another kind, yet the owners are brought up to
    // date all the same and give the result.
    if (!isMaterialField(fieldKind)) {
        krWarning("%s : invalid field kind (%s)", __func__, fieldKindText(fieldKind));
        return updateMaterialOwners(node);
    }
    // The check comes only after the kind is known, so an invalid kind with a null value still
    // reaches the owner update above.
    KR_RECORD_REQUIRE(value != nullptr);
    return setFieldFromTable(kMaterialTable, node, fieldKind, dataType, value);
}

int krGFgetMaterialField(KrNode* node, int fieldKind, int* pDataType, void** ppValue) {
    return getFieldFromTable(kMaterialTable, node, fieldKind, pDataType, ppValue);
}

// Writes one entry of each per-entry list of the leaf material. ambientIntensity is a single value
// and is overwritten on every call. For example, ambientIntensity 0.2 gives ambientColor (0.2,
// 0.2, 0.2) at the entry.
int krGFconvertKrMwMaterialIntoKrMaterial(const KrMwMaterial* material, const KrMwColor* color,
                                          int colorIndex, KrMaterial* leafMaterial, int entry,
                                          int ownerType) {
    KR_RECORD_REQUIRE(leafMaterial != nullptr);
    // The entries are written in place: a shared list becomes the leaf's own.
    if (int result = krOwnMaterialLists(leafMaterial); result != 0)
        return result;
    // A null Material converts as the defaults from initMaterialFields, so a shape without one
    // still gets the grey diffuse colour.
    KrMwMaterial defaults{};
    if (material == nullptr) {
        initMaterialFields(&defaults);
        material = &defaults;
    }
    const double ambient = material->ambientIntensity;
    setEntry(leafMaterial->diffuseColor, entry, material->diffuseColor);
    leafMaterial->ambientIntensity = ambient;
    setEntry(leafMaterial->specularColor, entry, material->specularColor);
    setEntry(leafMaterial->ambientColor, entry, KrSFColor{ambient, ambient, ambient});
    setEntry(leafMaterial->emissiveColor, entry, material->emissiveColor);
    setEntry(leafMaterial->shininess, entry, material->shininess);
    setEntry(leafMaterial->transparency, entry, material->transparency);
    // A valid Color entry replaces the diffuse colour last. Line sets are skipped here, and their
    // notify copies the Color list into emissiveColor instead.
    KrSFColor vertexColor{};
    if (ownerType != krGEIndexedLineSet && colorAt(color, colorIndex, &vertexColor))
        setEntry(leafMaterial->diffuseColor, entry, vertexColor);
    return 0;
}

int krGFnotifyIndexedFaceSetChangeColorMaterial(KrObj* obj) {
    KR_RECORD_REQUIRE(obj != nullptr);
    for (KrLeaf* leaf = obj->firstLeaf; leaf != nullptr; leaf = leaf->next) {
        // Only face leaves are converted. The renderer is told only after a successful conversion,
        // a failing leaf does not stop the others, and the result is 0 overall.
        if (leaf->leafType != krFaceLeaf)
            continue;
        auto* face = reinterpret_cast<KrFace*>(leaf);
        const KrFaceIndices& indices = face->indices.get();
        int result = convertLeafColors(obj, face->shape.material, indices.colorPerVertex,
                                       indices.colorIndex, face->indexedVertex, krGEIndexedFaceSet);
        if (result == 0 && krRenderSetMaterial(leaf) != 0)
            krWarning("%s : fail to update RW color.", __func__);
    }
    return 0;
}

int krGFnotifyIndexedLineSetChangeColorMaterial(KrObj* obj) {
    KR_RECORD_REQUIRE(obj != nullptr);
    for (KrLeaf* leaf = obj->firstLeaf; leaf != nullptr; leaf = leaf->next) {
        if (leaf->leafType != krLineLeaf)
            continue;
        auto* line = reinterpret_cast<KrLine*>(leaf);
        int result = convertLeafColors(obj, line->shape.material, line->colorPerVertex,
                                       line->colorIndex, line->indexedVertex, krGEIndexedLineSet);
        // Unlike the face case, a non-zero result from the copy below returns at once and ends the
        // walk over the remaining leaves.
        if (result != 0 || obj->slots.get().pColor == nullptr)
            continue;
        const int copied = changeLeafMaterial(line->shape.material, [obj](KrMaterial& own) {
            // The lists are made the leaf's own before clearing, so the clear cannot reach an
            // emissiveColor list shared with another leaf. The whole Color list then replaces
            // emissiveColor, and colorIndex does not pick its entries.
            if (int owned = krOwnMaterialLists(&own); owned != 0)
                return owned;
            krGFclearMFColor(&own.emissiveColor);
            return krGFcopyMFColor(&own.emissiveColor, &obj->slots.get().pColor->color);
        });
        if (copied != 0)
            return copied;
    }
    return 0;
}
