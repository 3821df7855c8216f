/*
 * Exercises the get and set attribute calls on objects, lights and cameras in a world made fresh
 * for each test. The fixture makes each object as a top object of the world's file, optionally
 * holding one leaf. TearDown expects krDeleteWorld to succeed, so every object a test makes goes
 * away with the world. Results come back through a void** whose target type depends on the
 * attribute id. Refusals return -1; for lights and cameras they also leave a warning line, which
 * each check takes so the next one starts empty.
 */
#include "scene/attributes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "nodes/camera.h"
#include "scene/leaf.h"
#include "scene/object.h"
#include "scene/world.h"

namespace {

class AttributeTest : public ::testing::Test {
  protected:
    // Flags are reset before the world is made, so no state from an earlier test reaches
    // krNewWorld; a null world stops the test before its body runs.
    void SetUp() override {
        krResetFlags();
        world = krNewWorld("file:///scene.wrl");
        ASSERT_NE(world, nullptr);
    }
    void TearDown() override {
        EXPECT_EQ(krDeleteWorld(world), 0);
        krResetFlags();
    }

    // Makes one object with krNewKrObj (count 1), registers it as a top object of scene.wrl and,
    // if a leaf is given, attaches it at position 0. The object is returned even when a step
    // fails, with the failure recorded by EXPECT.
    KrObj* object(KrLeaf* leaf) {
        KrObj* obj = nullptr;
        EXPECT_EQ(krNewKrObj(world, &obj, 1), 0);
        EXPECT_EQ(krMakeItTopObj(obj, "scene.wrl"), 0);
        if (leaf != nullptr)
            krAddLeaf(obj, 0, leaf);
        return obj;
    }

    KrWorld* world = nullptr;
    // Collects warning text written during the test; checks compare it and clear it with take().
    KrDiagnosticCapture capture;
};

// Reads an attribute as a 32-bit int; -1 marks a null result, so a missing value can be told from
// a stored 0 or 1.
int32_t flagOf(KrObj* obj, unsigned id) {
    void* out = nullptr;
    EXPECT_EQ(krGetObjAttribute(obj, id, &out), 0);
    return out != nullptr ? *static_cast<int32_t*>(out) : -1;
}

TEST_F(AttributeTest, ObjectFlagsAndTexts) {
    KrObj* obj = object(nullptr);
    EXPECT_EQ(flagOf(obj, 15), 1);
    EXPECT_EQ(flagOf(obj, 16), 0);
    int32_t on = 1;
    ASSERT_EQ(krSetObjAttribute(obj, 16, &on), 0);
    EXPECT_EQ(flagOf(obj, 16), 1);
    // The flag result is one shared int: the first pointer reads the latest call.
    void* first = nullptr;
    // first keeps the pointer from this call. After id 15 is set to 0 and read back, the value
    // behind first reads 0 too, though it was fetched for id 16.
    ASSERT_EQ(krGetObjAttribute(obj, 16, &first), 0);
    EXPECT_EQ(flagOf(obj, 15), 1);
    // &(on = 0) reuses the same int, now holding 0, as the value to store.
    ASSERT_EQ(krSetObjAttribute(obj, 15, &(on = 0)), 0);
    EXPECT_EQ(flagOf(obj, 15), 0);
    EXPECT_EQ(*static_cast<int32_t*>(first), 0);

    void* text = nullptr;
    // A text attribute that was never set still comes back as a non-null string.
    ASSERT_EQ(krGetObjAttribute(obj, 3, &text), 0);
    EXPECT_STREQ(static_cast<char*>(text), "");
    char defName[] = "Door";
    ASSERT_EQ(krSetObjAttribute(obj, 4, defName), 0);
    ASSERT_EQ(krGetObjAttribute(obj, 4, &text), 0);
    EXPECT_STREQ(static_cast<char*>(text), "Door");
    // The stored text is a copy: the pointer returned differs from the caller's buffer, so the
    // buffer may be reused afterwards.
    EXPECT_NE(text, defName);

    // Each of these ids is refused for writing with -1.
    for (unsigned id : {0u, 1u, 2u, 17u})
        EXPECT_EQ(krSetObjAttribute(obj, id, &on), -1) << id;
    // A null object is refused with -1.
    EXPECT_EQ(krGetObjAttribute(nullptr, 4, &text), -1);
}

TEST_F(AttributeTest, LightAttributes) {
    KrObj* spot = object(krNewSpotLightLeaf());
    KrObj* point = object(krNewPointLightLeaf());
    // The leaf is reached by reinterpreting the object's first leaf, so returned pointers can be
    // compared with its fields.
    auto* spotLeaf = reinterpret_cast<KrSpotLight*>(spot->firstLeaf);
    void* out = nullptr;
    ASSERT_EQ(krGetLightAttribute(spot, 2, &out), 0);
    // Light attribute 2 comes back by address, pointing into the leaf itself.
    EXPECT_EQ(out, &spotLeaf->color);
    double angle = 0.5;
    // Setting id 6 writes straight into the leaf's cutOffAngle.
    ASSERT_EQ(krSetLightAttribute(spot, 6, &angle), 0);
    EXPECT_DOUBLE_EQ(spotLeaf->cutOffAngle, 0.5);
    struct {
        KrObj* obj;
        int id;
        const char* warning;
    } refusals[] = {
        {spot, 4, "KrWarning: krGetLightAttribute : not supported yet\n"},
        {point, 7, "KrWarning: krGetLightAttribute : wrong attribute name\n"},
        {object(nullptr), 0, "KrWarning: krGetLightAttribute : not a leaf object\n"},
        {object(krNewPerspectiveCameraLeaf()), 0,
         "KrWarning: krGetLightAttribute : not a light object\n"},
    };
    // Each refusal returns -1 and leaves exactly one warning line; take() empties the capture so
    // the next case sees only its own.
    for (const auto& r : refusals) {
        EXPECT_EQ(krGetLightAttribute(r.obj, r.id, &out), -1);
        EXPECT_EQ(capture.take(), r.warning);
    }
}

TEST_F(AttributeTest, CameraAttributes) {
    KrObj* perspective = object(krNewPerspectiveCameraLeaf());
    double height = 3.0;
    // Id 3 is refused for setting, and heightAngle keeps its default of 0.785398.
    EXPECT_EQ(krSetCameraAttribute(perspective, 3, &height), -1);
    EXPECT_EQ(capture.take(), "KrWarning: krSetCameraAttribute : wrong attribute name\n");
    EXPECT_DOUBLE_EQ(reinterpret_cast<KrPerspectiveCamera*>(perspective->firstLeaf)->heightAngle,
                     0.785398);

    double position[3] = {1, 2, 3};
    // Id 0 takes three doubles and the getter gives them back in the same order.
    ASSERT_EQ(krSetCameraAttribute(perspective, 0, position), 0);
    void* out = nullptr;
    ASSERT_EQ(krGetCameraAttribute(perspective, 0, &out), 0);
    const auto* got = static_cast<const double*>(out);
    EXPECT_EQ((std::array<double, 3>{got[0], got[1], got[2]}), (std::array<double, 3>{1, 2, 3}));

    // Id 9 is refused for reading.
    EXPECT_EQ(krGetCameraAttribute(perspective, 9, &out), -1);
    EXPECT_EQ(capture.take(), "KrWarning: krGetCameraAttribute : wrong attribute name\n");

    // An empty front image list takes the entry as its first.
    auto* entry = reinterpret_cast<KrUrlHash*>(&height);
    // Id 6 appends the given pointer to the world background's front image list. Here the pointer
    // is the address of a local double, compared only by identity.
    ASSERT_EQ(krSetCameraAttribute(perspective, 6, entry), 0);
    ASSERT_EQ(world->background.frontUrl.count, 1);
    EXPECT_EQ(world->background.frontUrl.entries[0], entry);
    // The list storage is freed by hand and the list reset, so TearDown's krDeleteWorld finds an
    // empty front list and is never handed the local address.
    krFree(world->background.frontUrl.entries);
    world->background.frontUrl = {};
}

} // namespace
