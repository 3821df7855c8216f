// A world with helpers that build the shapes the spatial queries look at.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <vector>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/mf_values.h"
#include "base/node_types.h"
#include "base/rotate_trans.h"
#include "nodes/shape.h"
#include "scene/extension.h"
#include "scene/extension_records.h"
#include "scene/leaf.h"
#include "scene/object.h"
#include "scene/object_ids.h"
#include "scene/transform.h"
#include "scene/world.h"

// A transform that moves by t and does not turn.
inline KrRotateTrans placedAt(KrVec3 t) {
    KrRotateTrans rt{};
    // Starting from the identity leaves the rotation part untouched, so the result only moves
    // points by t.
    krRTIdentity(rt);
    rt.t = t;
    return rt;
}

// Fixture that gives each test its own world and helpers that build objects, leaves and vertex
// lists in it; the world is made in SetUp and deleted in TearDown.
class SpatialScene : public ::testing::Test {
  protected:
    void SetUp() override {
        krResetFlags();
        world = krNewWorld("file:///scene.wrl");
        ASSERT_NE(world, nullptr);
        // ASSERT here ends SetUp at the first failure, so later steps never run on a missing
        // world.
        ASSERT_EQ(krSetupIdCounter(-10000, -1, 0), 0);
    }
    void TearDown() override {
        EXPECT_EQ(krDeleteWorld(world), 0);
        // The vertex arrays live in faceSets, outside the world, so their storage is cleared here
        // by hand.
        for (KrExtIndexedFaceSet& set : faceSets)
            krGFclearMFVec3f(&set.vertices);
        krResetFlags();
    }

    // A top object, or a child of parent, at the translation.
    KrObj* make(KrVec3 at = {0, 0, 0}, KrObj* parent = nullptr) {
        // EXPECT rather than ASSERT lets a failed creation still return, possibly with a null
        // object.
        KrObj* obj = nullptr;
        EXPECT_EQ(krNewKrObj(world, &obj, 0), 0);
        // A child only joins the parent, while an object with no parent becomes a top object under
        // "scene.wrl"; either way the translation is set next.
        if (parent != nullptr)
            EXPECT_EQ(krAddChild(parent, obj), 0);
        else
            EXPECT_EQ(krMakeItTopObj(obj, "scene.wrl"), 0);
        EXPECT_EQ(krGFsetKrObjTranslation(obj, at), 0);
        return obj;
    }

    KrObj* withLeaves(KrObj* obj, KrLeaf* chain) {
        // The chain goes in slot 0, and the object is returned so that calls can be nested.
        krAddLeaf(obj, 0, chain);
        return obj;
    }

    KrObj* sphere(double radius, KrVec3 at = {0, 0, 0}, KrObj* parent = nullptr) {
        // The generic leaf is viewed as a sphere, and its shape.head link is what gets attached.
        auto* leaf = reinterpret_cast<KrSphere*>(krNewSphereLeaf());
        leaf->radius = radius;
        return withLeaves(make(at, parent), &leaf->shape.head);
    }

    // A Collision group with the box (size -1 for none); proxy, when asked
    // for, is made as the parser makes it: the group's, not one of its children.
    KrObj* collisionGroup(KrVec3 at, KrVec3 boxCenter, KrVec3 boxSize, KrObj** proxy = nullptr) {
        KrObj* group = make(at);
        group->head.vrmlType = krGECollision;
        // The record is set up before registration; a record with no proxy keeps a null proxy
        // pointer.
        auto* record = static_cast<KrExtCollision*>(krMalloc(sizeof(KrExtCollision)));
        *record = {boxCenter, boxSize, nullptr};
        if (proxy != nullptr) {
            EXPECT_EQ(krNewKrObj(world, &record->proxy, 0), 0);
            // The proxy gets group as its parent pointer but is never added with krAddChild.
            record->proxy->parent = group;
            *proxy = record->proxy;
        }
        EXPECT_EQ(krRegisterObjExtension(group, krGEextCollision, record), 0);
        return group;
    }

    // A vertex list owned by the fixture, shared by the faces made on it.
    KrExtIndexedFaceSet* vertices(std::initializer_list<KrVec3> points) {
        // A deque keeps earlier elements in place on emplace_back, so pointers handed out by
        // earlier calls stay valid.
        KrExtIndexedFaceSet& set = faceSets.emplace_back();
        EXPECT_EQ(krGFinitMFVec3f(&set.vertices, int(points.size())), 0);
        int i = 0;
        for (const KrVec3& p : points)
            set.vertices.array[i++] = p;
        return &set;
    }

    static void setIndices(KrMFInt32& list, std::initializer_list<int> indices) {
        // An empty list leaves the index list untouched rather than initialising it with zero
        // entries.
        if (indices.size() == 0)
            return;
        EXPECT_EQ(krGFinitMFInt32(&list, int(indices.size())), 0);
        int i = 0;
        for (int index : indices)
            list.array[i++] = index;
    }

    // A chain of face leaves, one per index list.
    static KrLeaf* faces(KrExtIndexedFaceSet* set,
                         std::initializer_list<std::initializer_list<int>> faceIndices) {
        KrLeaf* first = nullptr;
        KrLeaf* last = nullptr;
        // An empty faceIndices returns nullptr. For three lists a, b, c, first becomes a, then
        // a.next is set to b and b.next to c.
        for (const auto& indices : faceIndices) {
            auto* face = reinterpret_cast<KrFace*>(krNewFaceLeaf());
            setIndices(face->indexedVertex, indices);
            face->faceSet = set;
            (first == nullptr ? first : last->next) = &face->shape.head;
            last = &face->shape.head;
        }
        return first;
    }

    // Builds the same kind of chain as faces, but of line leaves.
    static KrLeaf* lines(KrExtIndexedFaceSet* set,
                         std::initializer_list<std::initializer_list<int>> lineIndices) {
        KrLeaf* first = nullptr;
        KrLeaf* last = nullptr;
        for (const auto& indices : lineIndices) {
            auto* line = reinterpret_cast<KrLine*>(krNewLineLeaf());
            setIndices(line->indexedVertex, indices);
            line->faceSet = set;
            (first == nullptr ? first : last->next) = &line->shape.head;
            last = &line->shape.head;
        }
        return first;
    }

    // The six faces of the box from min to max, outward.
    KrLeaf* boxFaces(KrVec3 min, KrVec3 max) {
        KrExtIndexedFaceSet* set = vertices({});
        // The empty list from vertices({}) is cleared before being initialised again with room for
        // eight corners.
        krGFclearMFVec3f(&set->vertices);
        EXPECT_EQ(krGFinitMFVec3f(&set->vertices, 8), 0);
        // Bits 0, 1 and 2 of k pick max for x, y and z. For example, k = 5 (binary 101) gives
        // (max.x, min.y, max.z).
        for (int k = 0; k < 8; ++k)
            set->vertices.array[k] = {(k & 1) ? max.x : min.x, (k & 2) ? max.y : min.y,
                                      (k & 4) ? max.z : min.z};
        // The faces come in pairs: z at min then max, y at min then max, and x at min then max.
        return faces(
            set,
            {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}});
    }

    KrWorld* world = nullptr;
    std::deque<KrExtIndexedFaceSet> faceSets;
};

inline void expectPoint(const KrVec3& got, KrVec3 want, double tolerance = 1e-9) {
    // Each axis is checked on its own, so a failure names the component that is out of tolerance.
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}
