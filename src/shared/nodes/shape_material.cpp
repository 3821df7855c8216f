#include "nodes/shape_material.h"

#include "base/diagnostics.h"
#include "base/memory.h"
#include "host/hooks.h"
#include "nodes/attr_node.h"
#include "nodes/shape.h"
#include "scene/leaf.h"
#include "scene/object.h"

#include <string>

namespace {

template <typename List> void releaseList(List& list) {
    krFree(list.array);
    list = List{};
}

// Each list with its name in the "is invalid" report of krDeleteMaterial.
template <typename Visit> void forEachList(KrMaterial& material, Visit visit) {
    visit(material.ambientColor, "ambient_color");
    visit(material.diffuseColor, "diffuse_color");
    visit(material.specularColor, "specular_color");
    visit(material.emissiveColor, "emmisive_color");
    visit(material.shininess, "shininess");
    visit(material.transparency, "transparency");
    visit(material.specularPower, "specularpower");
}

void emptyLists(KrMaterial& material) {
    forEachList(material, [](auto& list, const char*) { releaseList(list); });
}

KrMaterial& leafMaterial(KrLeaf* leaf) {
    return reinterpret_cast<KrShape*>(leaf)->material;
}

KrMFColor* colorList(KrMaterial& material, int attribute) {
    switch (attribute) {
    case KR_MATERIAL_AMBIENT:
        return &material.ambientColor;
    case KR_MATERIAL_DIFFUSE:
        return &material.diffuseColor;
    case KR_MATERIAL_SPECULAR:
        return &material.specularColor;
    case KR_MATERIAL_EMISSIVE:
        return &material.emissiveColor;
    default:
        return nullptr;
    }
}

KrMFFloat* floatList(KrMaterial& material, int attribute) {
    switch (attribute) {
    case KR_MATERIAL_SHININESS:
        return &material.shininess;
    case KR_MATERIAL_TRANSPARENCY:
        return &material.transparency;
    default:
        return nullptr;
    }
}

// Gives the leaf's list the count and the values of the given one, reusing its
// array when the counts agree. An empty list leaves the leaf's list empty.
template <typename List> int storeList(List& target, const List& source, const char* noMemoryText) {
    if (target.count != source.count) {
        releaseList(target);
        if (source.count > 0) {
            target.array = static_cast<typename List::Element*>(
                krMalloc(sizeof(*target.array) * source.count));
            if (target.array == nullptr) {
                krError("%s", noMemoryText);
                return -1;
            }
            target.count = source.count;
        }
    }
    for (int32_t i = 0; i < source.count; ++i)
        target.array[i] = source.array[i];
    return 0;
}

template <typename List>
int setLeafList(KrLeaf* leaf, const List* list, int attribute, const char* operation,
                List* (*select)(KrMaterial&, int)) {
    KR_RECORD_REQUIRE(leaf != nullptr && list != nullptr);
    if (krIsShapeLeaf(leaf) == 0) {
        krWarning("%s: LeafType is invalid\n", operation);
        return -1;
    }
    List* target = select(leafMaterial(leaf), attribute);
    if (target == nullptr) {
        krWarning("%s: attribute is invalid\n", operation);
        return -1;
    }
    std::string noMemory = std::string(operation) + " : krMalloc Failure\n";
    if (storeList(*target, *list, noMemory.c_str()) != 0)
        return -1;
    return krRenderSetMaterial(leaf);
}

template <typename Visit> int forEachChild(KrObj* obj, Visit visit) {
    for (KrChildList* cell = obj->firstChild; cell != nullptr; cell = cell->next) {
        int result = visit(cell->obj);
        if (result != 0)
            return result;
    }
    return 0;
}

template <typename Visit> int forEachLeaf(KrObj* obj, Visit visit) {
    for (KrLeaf* leaf = obj->firstLeaf; leaf != nullptr; leaf = leaf->next) {
        int result = visit(leaf);
        if (result != 0)
            return result;
    }
    return 0;
}

} // namespace

// --- Record family ---------------------------------------------------------------

KrMaterial* krGFnewKrMaterial() {
    return newRecord(__func__, kRecordNoMemory, krGFinitKrMaterial, krGFclearKrMaterial);
}

int krGFinitKrMaterial(KrMaterial* material) {
    KR_RECORD_REQUIRE(material != nullptr);
    krInitMaterial(material);
    return 0;
}

int krGFclearKrMaterial(KrMaterial* material) {
    KR_RECORD_REQUIRE(material != nullptr);
    emptyLists(*material);
    material->entryCount = 0;
    material->ambientIntensity = 0.0;
    return 0;
}

int krGFdeleteKrMaterial(KrMaterial* material) {
    if (material != nullptr) {
        krFree(material->defName);
        material->defName = nullptr;
    }
    return deleteRecord(material, krGFclearKrMaterial);
}

int krGFcopyKrMaterial(KrMaterial* dst, const KrMaterial* src) {
    KR_RECORD_REQUIRE(dst != nullptr && src != nullptr);
    dst->entryCount = src->entryCount;
    dst->ambientIntensity = src->ambientIntensity;
    int results[] = {
        krGFcopyMFColor(&dst->ambientColor, &src->ambientColor),
        krGFcopyMFColor(&dst->diffuseColor, &src->diffuseColor),
        krGFcopyMFColor(&dst->specularColor, &src->specularColor),
        krGFcopyMFColor(&dst->emissiveColor, &src->emissiveColor),
        krGFcopyMFFloat(&dst->shininess, &src->shininess),
        krGFcopyMFFloat(&dst->transparency, &src->transparency),
        krGFcopyMFFloat(&dst->specularPower, &src->specularPower),
    };
    for (int result : results)
        if (result != 0)
            return result;
    return 0;
}

KrMaterial* krGFnewCopyKrMaterial(const KrMaterial* src) {
    return newCopyRecord(src, krGFnewKrMaterial, krGFcopyKrMaterial, krGFdeleteKrMaterial);
}

int krGFshallowCopyKrMaterial(KrMaterial* dst, const KrMaterial* src) {
    KR_RECORD_REQUIRE(dst != nullptr && src != nullptr);
    dst->entryCount = src->entryCount;
    dst->ambientIntensity = src->ambientIntensity;
    dst->ambientColor = src->ambientColor;
    dst->diffuseColor = src->diffuseColor;
    dst->specularColor = src->specularColor;
    dst->emissiveColor = src->emissiveColor;
    dst->shininess = src->shininess;
    dst->transparency = src->transparency;
    dst->specularPower = src->specularPower;
    return 0;
}

void krInitMaterial(KrMaterial* material) {
    KR_RECORD_REQUIRE(material != nullptr);
    material->entryCount = 0;
    forEachList(*material, [](auto& list, const char*) { list = {}; });
    material->ambientIntensity = 0.0;
}

void krDeleteMaterial(KrMaterial* material) {
    KR_RECORD_REQUIRE(material != nullptr);
    forEachList(*material, [](auto& list, const char* name) {
        if (list.count != 0 && list.array == nullptr)
            krWarning("krDeleteMaterial: %s is invalid\n", name);
        releaseList(list);
    });
    material->entryCount = 0;
    krFree(material->defName);
    material->defName = nullptr;
}

// --- Colour lists ----------------------------------------------------------------

KrSFColor* krNewKrColor(int n) {
    return krGFnewSFColor(n);
}

KrMFColor* krNewKrMFColor(int n) {
    auto* list = static_cast<KrMFColor*>(n >= 0 ? krMalloc(sizeof(KrMFColor)) : nullptr);
    KrSFColor* array = list != nullptr && n > 0 ? krNewKrColor(n) : nullptr;
    if (list == nullptr || (n > 0 && array == nullptr)) {
        krFree(list);
        krError("krNewKrMFColor: krMalloc failed\n");
        return nullptr;
    }
    list->count = n;
    list->array = array;
    return list;
}

void krDeleteKrMFColor(KrMFColor* list) {
    if (list == nullptr)
        return;
    if (list->count != 0)
        krFree(list->array);
    krFree(list);
}

int krSetKrMFColor(KrMFColor* list, int index, double red, double green, double blue) {
    if (list == nullptr || index < 0 || index >= list->count || list->array == nullptr) {
        krWarning("krSetKrMFColor: index %d is out of range\n", index);
        return -1;
    }
    list->array[index] = {red, green, blue};
    return 0;
}

int krGetKrMFColor(const KrMFColor* list, int index, double* red, double* green, double* blue) {
    KR_RECORD_REQUIRE(red != nullptr && green != nullptr && blue != nullptr);
    if (list == nullptr || index < 0 || index >= list->count || list->array == nullptr) {
        krWarning("krGetKrMFColor: index %d is out of range\n", index);
        return -1;
    }
    *red = list->array[index].r;
    *green = list->array[index].g;
    *blue = list->array[index].b;
    return 0;
}

// --- Attribute accessors -----------------------------------------------------------

int krSetLeafMaterial(KrLeaf* leaf, void* list, int attribute) {
    if (attribute >= KR_MATERIAL_AMBIENT && attribute <= KR_MATERIAL_EMISSIVE)
        return krSetLeafMaterialColor(leaf, static_cast<KrMFColor*>(list), attribute);
    if (attribute == KR_MATERIAL_SHININESS || attribute == KR_MATERIAL_TRANSPARENCY)
        return krSetLeafMaterialFloat(leaf, static_cast<KrMFFloat*>(list), attribute);
    krWarning("krSetLeafMaterial: attribute is invalid\n");
    return -1;
}

int krSetLeafMaterialColor(KrLeaf* leaf, const KrMFColor* list, int attribute) {
    return setLeafList(leaf, list, attribute, __func__, colorList);
}

int krSetLeafMaterialFloat(KrLeaf* leaf, const KrMFFloat* list, int attribute) {
    return setLeafList(leaf, list, attribute, __func__, floatList);
}

int krSetObjMaterial(KrObj* obj, void* list, int attribute) {
    KR_RECORD_REQUIRE(obj != nullptr);
    if (krIsShapeObj(obj) == 0) {
        forEachChild(obj, [&](KrObj* child) {
            krSetObjMaterial(child, list, attribute);
            return 0;
        });
        return 0;
    }
    return forEachLeaf(
        obj, [&](KrLeaf* leaf) { return krSetLeafMaterial(leaf, list, attribute) != 0 ? -1 : 0; });
}

int krSetObjAllMaterial(KrObj* obj, void* list, int attribute) {
    KR_RECORD_REQUIRE(obj != nullptr);
    if (krSetObjMaterial(obj, list, attribute) != 0)
        return -1;
    return forEachChild(obj, [&](KrObj* child) {
        return krSetObjAllMaterial(child, list, attribute) != 0 ? -1 : 0;
    });
}

void* krGetLeafMaterial(KrLeaf* leaf, int attribute) {
    if (leaf == nullptr || krIsShapeLeaf(leaf) == 0)
        return nullptr;
    KrMaterial& material = leafMaterial(leaf);
    if (KrMFColor* colors = colorList(material, attribute))
        return colors;
    if (KrMFFloat* values = floatList(material, attribute))
        return values;
    krWarning("krGetLeafMaterial: attribute is invalid\n");
    return nullptr;
}

void* krGetObjMaterial(KrObj* obj, int attribute) {
    KR_RECORD_REQUIRE(obj != nullptr);
    for (KrLeaf* leaf = obj->firstLeaf; leaf != nullptr; leaf = leaf->next)
        if (void* list = krGetLeafMaterial(leaf, attribute))
            return list;
    return nullptr;
}

void* krGetObjAllMaterial(KrObj* obj, int attribute) {
    KR_RECORD_REQUIRE(obj != nullptr);
    if (void* list = krGetObjMaterial(obj, attribute))
        return list;
    for (KrChildList* cell = obj->firstChild; cell != nullptr; cell = cell->next)
        if (void* list = krGetObjAllMaterial(cell->obj, attribute))
            return list;
    return nullptr;
}

int krSetAllMaterial(KrLeaf* leaf) {
    return krRenderSetMaterial(leaf);
}

int krSetAllMaterialToObj(KrObj* obj) {
    KR_RECORD_REQUIRE(obj != nullptr);
    if (krIsShapeObj(obj) == 0)
        return 0;
    return forEachLeaf(obj, [](KrLeaf* leaf) { return krSetAllMaterial(leaf) != 0 ? -1 : 0; });
}

int krSetAllMaterialToAllObjInHierarchy(KrObj* obj) {
    if (krSetAllMaterialToObj(obj) != 0)
        return -1;
    return forEachChild(obj,
                        [](KrObj* child) { return krSetAllMaterialToObj(child) != 0 ? -1 : 0; });
}

// --- One accessor per attribute ------------------------------------------------------

#define KR_MATERIAL_ACCESSORS(Name, List, attribute)                                               \
    int krSetLeaf##Name(KrLeaf* leaf, List* list) {                                                \
        return krSetLeafMaterial(leaf, list, attribute);                                           \
    }                                                                                              \
    int krSetObj##Name(KrObj* obj, List* list) {                                                   \
        return krSetObjMaterial(obj, list, attribute);                                             \
    }                                                                                              \
    int krSetObjAll##Name(KrObj* obj, List* list) {                                                \
        return krSetObjAllMaterial(obj, list, attribute);                                          \
    }                                                                                              \
    List* krGetLeaf##Name(KrLeaf* leaf) {                                                          \
        return static_cast<List*>(krGetLeafMaterial(leaf, attribute));                             \
    }                                                                                              \
    List* krGetObj##Name(KrObj* obj) {                                                             \
        return static_cast<List*>(krGetObjMaterial(obj, attribute));                               \
    }                                                                                              \
    List* krGetObjAll##Name(KrObj* obj) {                                                          \
        return static_cast<List*>(krGetObjAllMaterial(obj, attribute));                            \
    }

KR_MATERIAL_ACCESSORS(Ambient, KrMFColor, KR_MATERIAL_AMBIENT)
KR_MATERIAL_ACCESSORS(Diffuse, KrMFColor, KR_MATERIAL_DIFFUSE)
KR_MATERIAL_ACCESSORS(Specular, KrMFColor, KR_MATERIAL_SPECULAR)
KR_MATERIAL_ACCESSORS(Emissive, KrMFColor, KR_MATERIAL_EMISSIVE)
KR_MATERIAL_ACCESSORS(Shininess, KrMFFloat, KR_MATERIAL_SHININESS)
KR_MATERIAL_ACCESSORS(Transparency, KrMFFloat, KR_MATERIAL_TRANSPARENCY)
