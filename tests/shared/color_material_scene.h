// A world with geometry objects built from real leaves, for the nodes that
// pass their values on to the leaves of the objects that use them.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "base/diagnostics.h"
#include "base/mf_values.h"
#include "nodes/shape.h"
#include "scene/leaf.h"
#include "scene/object.h"
#include "scene/object_ids.h"
#include "scene/world.h"

class ColorMaterialScene : public ::testing::Test {
  protected:
    void SetUp() override {
        krResetFlags();
        world = krNewWorld("file:///scene.wrl");
        ASSERT_NE(world, nullptr);
        ASSERT_EQ(krSetupIdCounter(-10000, -1, 0), 0);
    }

    void TearDown() override {
        EXPECT_EQ(krDeleteWorld(world), 0);
        krResetFlags();
    }

    // A top object of the VRML type holding the leaf chain.
    KrObj* object(int vrmlType, KrLeaf* chain) {
        KrObj* obj = nullptr;
        EXPECT_EQ(krNewKrObj(world, &obj, 0), 0);
        obj->head.vrmlType = vrmlType;
        EXPECT_EQ(krMakeItTopObj(obj, "scene.wrl"), 0);
        if (chain != nullptr)
            krAddLeaf(obj, 0, chain);
        return obj;
    }

    // Gives every list of the leaf's material `entries` entries of zero.
    static void sizeMaterial(KrLeaf* leaf, int entries) {
        KrMaterial& material = *editLeafMaterial(reinterpret_cast<KrShape*>(leaf)->material);
        for (KrMFColor* list : {&material.ambientColor, &material.diffuseColor,
                                &material.specularColor, &material.emissiveColor}) {
            krGFclearMFColor(list);
            ASSERT_EQ(krGFinitMFColor(list, entries), 0);
        }
        for (KrMFFloat* list : {&material.shininess, &material.transparency}) {
            krGFclearMFFloat(list);
            ASSERT_EQ(krGFinitMFFloat(list, entries), 0);
        }
    }

    static const KrMaterial& materialOf(KrLeaf* leaf) {
        return reinterpret_cast<KrShape*>(leaf)->material.get();
    }

    static void setInts(KrMFInt32& list, std::vector<int32_t> values) {
        krGFclearMFInt32(&list);
        ASSERT_EQ(krGFinitMFInt32(&list, static_cast<int>(values.size())), 0);
        for (size_t i = 0; i < values.size(); ++i)
            list.array[i] = values[i];
    }

    static std::vector<double> flat(const KrMFColor& list) {
        std::vector<double> out;
        for (int i = 0; i < list.count; ++i)
            out.insert(out.end(), {list.array[i].r, list.array[i].g, list.array[i].b});
        return out;
    }

    KrWorld* world = nullptr;
    KrDiagnosticCapture capture;
};
