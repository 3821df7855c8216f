// A world whose objects carry leaves made by hand: shape leaves with a material
// and a texture, and bare leaves of other kinds that are exactly a leaf head
// long, so that a write meant for a shape leaf lands outside them and the
// sanitizer reports it. The fixture frees the leaves itself.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "nodes/shape.h"
#include "scene/object.h"
#include "scene/object_ids.h"
#include "scene/world.h"

inline constexpr int kFaceLeaf = 8;
inline constexpr int kPointLightLeaf = 16;

class ShapeLeafScene : public ::testing::Test {
  protected:
    void SetUp() override {
        krResetFlags();
        world = krNewWorld("file:///scene.wrl");
        ASSERT_NE(world, nullptr);
        ASSERT_EQ(krSetupIdCounter(-10000, -1, 0), 0);
    }

    void TearDown() override {
        for (KrObj* obj : objects)
            freeLeaves(obj);
        EXPECT_EQ(krDeleteWorld(world), 0);
        krResetFlags();
    }

    KrObj* top() {
        KrObj* obj = make();
        EXPECT_EQ(krMakeItTopObj(obj, "scene.wrl"), 0);
        return obj;
    }

    KrObj* child(KrObj* parent) {
        KrObj* obj = make();
        EXPECT_EQ(krAddChild(parent, obj), 0);
        return obj;
    }

    // Appends a leaf of the type to the object's chain.
    KrLeaf* addLeaf(KrObj* obj, int type) {
        bool shape = type >= 1 && type <= 13;
        auto* leaf = static_cast<KrLeaf*>(krMalloc(shape ? sizeof(KrShape) : sizeof(KrLeaf)));
        leaf->leafType = type;
        leaf->owner = obj;
        if (shape) {
            asShape(leaf)->material.init();
            initLeafTexture(asShape(leaf)->texture);
        }
        if (obj->lastLeaf != nullptr)
            obj->lastLeaf->next = leaf;
        else
            obj->firstLeaf = leaf;
        obj->lastLeaf = leaf;
        return leaf;
    }

    // Deletes the object (and its subtree, which must carry no leaves).
    void remove(KrObj* obj) {
        freeLeaves(obj);
        std::erase(objects, obj);
        EXPECT_EQ(krDeleteKrObj(obj), 0);
    }

    static KrShape* asShape(KrLeaf* leaf) { return reinterpret_cast<KrShape*>(leaf); }

    KrWorld* world = nullptr;
    std::vector<KrObj*> objects;
    KrDiagnosticCapture capture;

  private:
    KrObj* make() {
        KrObj* obj = nullptr;
        EXPECT_EQ(krNewKrObj(world, &obj, 0), 0);
        objects.push_back(obj);
        return obj;
    }

    static void freeLeaves(KrObj* obj) {
        KrLeaf* leaf = obj->firstLeaf;
        obj->firstLeaf = obj->lastLeaf = nullptr;
        while (leaf != nullptr) {
            KrLeaf* next = leaf->next;
            if (leaf->leafType >= 1 && leaf->leafType <= 13) {
                releaseLeafMaterial(asShape(leaf)->material);
                clearLeafTexture(asShape(leaf)->texture);
                asShape(leaf)->texture.release();
            }
            krFree(leaf);
            leaf = next;
        }
    }
};
