// Shape leaves and objects the way the parser leaves them, for the tests of
// the shape writers: materials hold the VRML 1.0 defaults until a test
// changes a list.
#pragma once

#include <initializer_list>

#include "base/memory.h"
#include "nodes/shape.h"
#include "scene/object.h"

inline void setColors(KrMFColor& list, std::initializer_list<KrSFColor> colors) {
    krGFclearMFColor(&list);
    krGFinitMFColor(&list, static_cast<int>(colors.size()));
    int i = 0;
    for (const KrSFColor& color : colors)
        list.array[i++] = color;
}

inline void setFloats(KrMFFloat& list, std::initializer_list<double> values) {
    krGFclearMFFloat(&list);
    krGFinitMFFloat(&list, static_cast<int>(values.size()));
    int i = 0;
    for (double value : values)
        list.array[i++] = value;
}

// What a shape gets without a Material before it in a VRML 1.0 file.
inline void setDefaultMaterial(KrMaterial& material) {
    setColors(material.ambientColor, {{0.2, 0.2, 0.2}});
    setColors(material.diffuseColor, {{0.8, 0.8, 0.8}});
    setColors(material.specularColor, {{0, 0, 0}});
    setColors(material.emissiveColor, {{0, 0, 0}});
    setFloats(material.shininess, {0.2});
    setFloats(material.transparency, {0});
}

inline void setDefName(KrMaterial& material, const char* name) {
    krFree(material.defName);
    material.defName = krStrdup(name);
}

// A VRML 1.0 object of the type holding the chain; every shape leaf gets the
// default material. Released with deleteShapeObject.
inline KrObj* newShapeObject(int vrmlType, KrLeaf* chain, const char* defName = nullptr) {
    KrObj* object = krGFnewKrObj(vrmlType, "shape");
    object->head.vrmlVersion = 2;
    if (defName != nullptr)
        object->head.comment[1] = krStrdup(defName);
    for (KrLeaf* leaf = chain; leaf != nullptr; leaf = leaf->next)
        if (krIsShapeLeaf(leaf))
            setDefaultMaterial(*editLeafMaterial(reinterpret_cast<KrShape*>(leaf)->material));
    if (chain != nullptr)
        krAddLeaf(object, 0, chain);
    return object;
}

// The first leaf's own material record, for a test to write.
inline KrMaterial& materialOf(KrObj* object) {
    return *editLeafMaterial(reinterpret_cast<KrShape*>(object->firstLeaf)->material);
}

inline void deleteShapeObject(KrObj* object) {
    if (object->firstLeaf != nullptr)
        krDeleteAllLeaf(object->firstLeaf);
    object->firstLeaf = object->lastLeaf = nullptr;
    krGFdeleteKrObj(object);
}
