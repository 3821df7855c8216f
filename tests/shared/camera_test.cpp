/*
 * Checks a world's camera table: the default camera made with the world, registering cameras with
 * ids, binding and unbinding, which reorders the entries, the list of described viewpoints,
 * deletion, switches as cameras, look-at, the person eye, and light leaf defaults. Each test gets
 * a fresh world. Its objects are made by object(), which creates a top object with at most one
 * leaf, and camera() also registers the object. entries() reads the table in list order as {id,
 * object} pairs, so a test can compare the whole order at once. TearDown clears any clock a test
 * installed before deleting the world.
 */
#include "nodes/camera.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "base/slist.h"
#include "host/startup.h"
#include "scene/extension.h"
#include "scene/object.h"
#include "scene/object_ids.h"
#include "scene/transform.h"
#include "scene/world.h"

namespace {

using Vector = std::array<double, 3>;

class CameraTest : public ::testing::Test {
  protected:
    void SetUp() override {
        krResetFlags();
        world = krNewWorld("file:///scene.wrl");
        ASSERT_NE(world, nullptr);
        ASSERT_NE(world->krCamera, nullptr);
    }
    void TearDown() override {
        // The clock is cleared first, so a fixed time set by one test never reaches another.
        krSetClock({});
        EXPECT_EQ(krDeleteWorld(world), 0);
        krResetFlags();
    }

    // A top object of the type with one leaf.
    KrObj* object(int vrmlType, KrLeaf* leaf) {
        KrObj* obj = nullptr;
        // Each call makes one object in the fixture's world and makes it a top object under the
        // scene's file name.
        EXPECT_EQ(krNewKrObj(world, &obj, 1), 0);
        obj->head.vrmlType = vrmlType;
        EXPECT_EQ(krMakeItTopObj(obj, "scene.wrl"), 0);
        // A null leaf leaves the object without leaves, as the switch and transform tests need.
        if (leaf != nullptr)
            krAddLeaf(obj, 0, leaf);
        return obj;
    }

    // Makes a viewpoint with a perspective leaf and registers it, unbound unless an id is given.
    KrObj* camera(int id = krUnboundCamera) {
        KrObj* obj = object(krGEViewpoint, krNewPerspectiveCameraLeaf());
        EXPECT_EQ(krRegisterCamera(obj, id), 0);
        return obj;
    }

    // The table's entries as {id, object}, in list order.
    std::vector<std::pair<int, KrObj*>> entries() const {
        std::vector<std::pair<int, KrObj*>> out;
        // Each list cell's data is a KrCameraEntry that holds the id and the camera object.
        for (tagSNode* cell = world->krCamera->list; cell != nullptr; cell = cell->next) {
            auto* entry = static_cast<KrCameraEntry*>(cell->data);
            out.emplace_back(entry->id, entry->camera);
        }
        return out;
    }

    static KrPerspectiveCamera* leafOf(KrObj* obj) {
        // Valid only when the first leaf really is a perspective camera, as it is for objects made
        // by camera() or with krNewPerspectiveCameraLeaf.
        return reinterpret_cast<KrPerspectiveCamera*>(obj->firstLeaf);
    }

    KrWorld* world = nullptr;
    KrDiagnosticCapture capture;
};

void expectNear(const Vector& actual, const Vector& expected) {
    // Each component is checked within 1e-9, and a failure reports which component failed.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-9) << "component " << i;
}

TEST_F(CameraTest, NewWorldHoldsTheDefaultCamera) {
    KrObj* defaultCamera = world->krCamera->pDefaultCamera;
    ASSERT_NE(defaultCamera, nullptr);
    // The default camera is recognised by this marker in comment[1], spelled as the code spells
    // it.
    EXPECT_STREQ(defaultCamera->head.comment[1], "DEFALUT_CAMERA");
    EXPECT_EQ(entries(), (std::vector<std::pair<int, KrObj*>>{{krDefaultCamera, defaultCamera}}));
    EXPECT_EQ(krGFgetBoundCamera(world), defaultCamera);
    EXPECT_EQ(krGetActiveCamera(world), defaultCamera);
    Vector position{}, lookAt{};
    ASSERT_EQ(krGetCameraPosition(defaultCamera, position.data()), 0);
    ASSERT_EQ(krGetCameraLookAt(defaultCamera, lookAt.data()), 0);
    // The default camera stands at (0, 0, 10) and looks down -z.
    expectNear(position, {0, 0, 10});
    expectNear(lookAt, {0, 0, -1});
}

TEST_F(CameraTest, BindingOrdersTheEntries) {
    KrObj* defaultCamera = world->krCamera->pDefaultCamera;
    KrObj* a = camera();
    KrObj* b = camera();
    // With the clock fixed at 100 s and 500 ms, bindTime reads 100 + 500/1000 = 100.5.
    krSetClock([] { return KrTime{100, 500}; });

    ASSERT_EQ(krGFbindCamera(a), 0);
    ASSERT_EQ(krGFbindCamera(b), 0);
    // A bound camera takes id 3 and moves to the head, newest first: binding a and then b gives b,
    // a, default.
    EXPECT_EQ(entries(), (std::vector<std::pair<int, KrObj*>>{{3, b}, {3, a}, {1, defaultCamera}}));
    EXPECT_EQ(leafOf(b)->isBound, 1);
    EXPECT_DOUBLE_EQ(leafOf(b)->bindTime, 100.5);

    ASSERT_EQ(krGFunbindCamera(b), 0);
    // Unbinding moves b to the tail with id 5 and clears isBound. The head entry, a, becomes the
    // bound camera.
    EXPECT_EQ(entries(), (std::vector<std::pair<int, KrObj*>>{{3, a}, {1, defaultCamera}, {5, b}}));
    EXPECT_EQ(leafOf(b)->isBound, 0);
    EXPECT_EQ(krGFgetBoundCamera(world), a);
}

TEST_F(CameraTest, RefusedRegistrationsAndBindings) {
    KrObj* a = camera();
    // Registering the same object a second time is refused, and the table keeps its two entries:
    // the default and a.
    EXPECT_EQ(krRegisterCamera(a, krUnboundCamera), -1);
    EXPECT_EQ(entries().size(), 2u);

    // The default camera cannot be bound, and unbinding a camera that was never registered is
    // refused. Each refusal warns.
    EXPECT_EQ(krGFbindCamera(world->krCamera->pDefaultCamera), -1);
    EXPECT_EQ(capture.take(),
              "KrWarning: krGFbindCamera : ID is invalid for making the camera active.\n");
    KrObj* stranger = object(krGEViewpoint, krNewPerspectiveCameraLeaf());
    EXPECT_EQ(krGFunbindCamera(stranger), -1);
    EXPECT_EQ(capture.take(), "KrWarning: krGFunbindCamera : the camera is not registered in the "
                              "camera table.\n");
}

TEST_F(CameraTest, OrthographicCameraBindsWithinItsLeaf) {
    KrObj* ortho = object(krGEOrthographicCamera, krNewOrthographicCameraLeaf());
    ASSERT_EQ(krRegisterCamera(ortho, krUnboundCamera), 0);
    EXPECT_EQ(krGFbindCamera(ortho), 0);
    EXPECT_EQ(krGFgetBoundCamera(world), ortho);
    EXPECT_EQ(krGFunbindCamera(ortho), 0);
}

TEST_F(CameraTest, DescribedViewpointsAreListed) {
    struct {
        const char* description;
        bool listed;
    } cases[] = {{"Entrance", true}, {"", false}, {nullptr, false}};
    for (const auto& c : cases) {
        // The trace names the case, with "(null)" standing in for a missing description.
        SCOPED_TRACE(c.description != nullptr ? c.description : "(null)");
        KrObj* viewpoint = object(krGEViewpoint, krNewPerspectiveCameraLeaf());
        leafOf(viewpoint)->description =
            c.description != nullptr ? krStrdup(c.description) : nullptr;
        ASSERT_EQ(krRegisterCamera(viewpoint, krUnboundCamera), 0);
        tagSNode* cell = nullptr;
        // slFindNode returns non-zero when it finds the viewpoint. Only a non-empty description
        // puts it on the list.
        EXPECT_EQ(slFindNode(world->krCamera->viewpoints, viewpoint, nullptr, &cell) != 0,
                  c.listed);
        krFree(leafOf(viewpoint)->description);
        leafOf(viewpoint)->description = nullptr;
    }
}

TEST_F(CameraTest, DeletedCameraLeavesTheTable) {
    KrObj* viewpoint = object(krGEViewpoint, krNewPerspectiveCameraLeaf());
    leafOf(viewpoint)->description = krStrdup("Hall");
    ASSERT_EQ(krRegisterCamera(viewpoint, krUnboundCamera), 0);
    ASSERT_EQ(krGFbindCamera(viewpoint), 0);
    krFree(leafOf(viewpoint)->description);
    leafOf(viewpoint)->description = nullptr;

    // The deleted viewpoint was both bound and described. Its entry and its list cell both go, and
    // the binding falls back to the default camera.
    ASSERT_EQ(krDeleteKrObj(viewpoint), 0);
    EXPECT_EQ(entries().size(), 1u);
    EXPECT_EQ(world->krCamera->viewpoints, nullptr);
    EXPECT_EQ(krGFgetBoundCamera(world), world->krCamera->pDefaultCamera);
}

// The table and its viewpoints keep registration order through deletions at
// the head, in the middle and at the end, through bindings that move an entry
// to either end, and for cameras registered after all of that.
TEST_F(CameraTest, ManyCamerasKeepTheirOrderThroughDeletionsAndBindings) {
    KrObj* defaultCamera = world->krCamera->pDefaultCamera;
    std::vector<KrObj*> cams;
    // cams keeps creation order, so cams[i] is the i-th described viewpoint even after deletions.
    auto described = [&] {
        KrObj* viewpoint = object(krGEViewpoint, krNewPerspectiveCameraLeaf());
        leafOf(viewpoint)->description = krStrdup("View");
        EXPECT_EQ(krRegisterCamera(viewpoint, krUnboundCamera), 0);
        cams.push_back(viewpoint);
    };
    for (int i = 0; i < 5; ++i)
        described();
    auto viewpoints = [&] {
        std::vector<KrObj*> out;
        for (tagSNode* cell = world->krCamera->viewpoints; cell != nullptr; cell = cell->next)
            out.push_back(static_cast<KrObj*>(cell->data));
        return out;
    };
    using Entries = std::vector<std::pair<int, KrObj*>>;

    // The deletions hit the middle, the end and the head. The new camera is appended, giving
    // default, 1, 3, 5.
    ASSERT_EQ(krDeleteKrObj(cams[2]), 0);
    ASSERT_EQ(krDeleteKrObj(cams[4]), 0);
    ASSERT_EQ(krDeleteKrObj(cams[0]), 0);
    described();
    EXPECT_EQ(entries(), (Entries{{1, defaultCamera}, {5, cams[1]}, {5, cams[3]}, {5, cams[5]}}));
    EXPECT_EQ(viewpoints(), (std::vector<KrObj*>{cams[1], cams[3], cams[5]}));

    // Binding 3 and then 5 puts 5 first. Unbinding 3 sends it to the tail with id 5, and the newly
    // registered 6 follows it.
    ASSERT_EQ(krGFbindCamera(cams[3]), 0);
    ASSERT_EQ(krGFbindCamera(cams[5]), 0);
    ASSERT_EQ(krGFunbindCamera(cams[3]), 0);
    described();
    EXPECT_EQ(entries(), (Entries{{3, cams[5]},
                                  {1, defaultCamera},
                                  {5, cams[1]},
                                  {5, cams[3]},
                                  {5, cams[6]}}));
    // Deleting 6 removes the tail, and deleting 5 removes the bound head, so the table goes back
    // to the default camera followed by the unbound ones.
    ASSERT_EQ(krDeleteKrObj(cams[6]), 0);
    ASSERT_EQ(krDeleteKrObj(cams[5]), 0);
    described();
    EXPECT_EQ(entries(), (Entries{{1, defaultCamera}, {5, cams[1]}, {5, cams[3]}, {5, cams[7]}}));
    EXPECT_EQ(viewpoints(), (std::vector<KrObj*>{cams[1], cams[3], cams[7]}));
    // Even after it was bound and unbound, camera 3 counts as registered.
    EXPECT_EQ(krRegisterCamera(cams[3], krUnboundCamera), -1);
    EXPECT_EQ(krGFgetBoundCamera(world), defaultCamera);
}

TEST_F(CameraTest, BoundSwitchGivesItsChosenChild) {
    KrObj* switchObj = object(krGESwitch, nullptr);
    std::vector<KrObj*> children;
    // The first child is VRML 2.0 and the second is VRML 1.0.
    for (int version : {krGEversionVRML20, krGEversionVRML10}) {
        KrObj* child = nullptr;
        ASSERT_EQ(krNewKrObj(world, &child, 1), 0);
        child->head.vrmlVersion = version;
        ASSERT_EQ(krAddChild(switchObj, child), 0);
        children.push_back(child);
    }
    ASSERT_EQ(krRegisterCamera(switchObj, krUnboundCamera), 0);
    // The extension holds this pointer, so writing *choice changes the child chosen without
    // registering anything again.
    auto* choice = static_cast<int32_t*>(krMalloc(sizeof(int32_t)));
    ASSERT_EQ(krRegisterObjExtension(switchObj, krSwitchWhichChild, choice), 0);
    ASSERT_EQ(krGFbindCamera(switchObj), 0);

    struct {
        int32_t choice;
        KrObj* expected;
    } cases[] = {
        {0, children[0]}, {1, children[1]}, {2, nullptr}, {-1, nullptr}, {-3, children[1]}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice);
        *choice = c.choice;
        EXPECT_EQ(krGFgetBoundCamera(world), c.expected);
    }
}

TEST_F(CameraTest, LookAtTurnsTheCameraAndKeepsItsPosition) {
    KrObj* cam = camera();
    struct {
        Vector direction;
        Vector up;
    } cases[] = {
        {{1, 0, 0}, {0, 1, 0}},
        {{0, 0, -2}, {0, 1, 0}},
        // Along the y axis the camera still gets a whole rotation.
        {{0, -1, 0}, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        // The direction is stored normalised, so (0, 0, -2) reads back as (0, 0, -1). The up
        // vector and the position stay as expected.
        ASSERT_EQ(krSetCameraLookAt(cam, c.direction.data()), 0);
        Vector lookAt{}, up{}, position{};
        ASSERT_EQ(krGetCameraLookAt(cam, lookAt.data()), 0);
        ASSERT_EQ(krGetCameraLookUp(cam, up.data()), 0);
        ASSERT_EQ(krGetCameraPosition(cam, position.data()), 0);
        // The three-argument std::hypot gives the vector's length.
        double length = std::hypot(c.direction[0], c.direction[1], c.direction[2]);
        expectNear(lookAt,
                   {c.direction[0] / length, c.direction[1] / length, c.direction[2] / length});
        expectNear(up, c.up);
        expectNear(position, {0, 0, 0});
    }
}

TEST_F(CameraTest, PersonEyeBecomesTheActiveCameraAndTheFirstWorldCameraIsBound) {
    KrObj* eye = camera();
    KrObj* first = camera();
    // eye becomes the person eye and the active camera, while the first other unbound camera is
    // the one that gets bound.
    ASSERT_EQ(krGFbindFirstCamera(world, eye), 0);
    EXPECT_EQ(krGFgetPersonEye(world), eye);
    EXPECT_EQ(krGetActiveCamera(world), eye);
    EXPECT_EQ(krGFgetBoundCamera(world), first);
    // No unbound camera is left to bind.
    EXPECT_EQ(krGFbindFirstCamera(world, eye), -1);
}

TEST_F(CameraTest, QueriesRefuseAnObjectWithoutCamera) {
    KrObj* plain = object(krGETransform, nullptr);
    Vector out{};
    // Each query returns -1 and writes its own warning, in the order the calls are made.
    EXPECT_EQ(krGetCameraPosition(plain, out.data()), -1);
    EXPECT_EQ(krGetCameraLookAt(plain, out.data()), -1);
    EXPECT_EQ(krGetCameraLookUp(plain, out.data()), -1);
    EXPECT_EQ(capture.take(), "KrWarning: krGetCameraPosition: has no camera.\n"
                              "KrWarning: krGetCameraLookAt: has no camera\n"
                              "KrWarning: krGetCameraLookUp: has no camera\n");
}

TEST_F(CameraTest, LightLeavesHoldTheirDefaults) {
    KrLeaf* spot = krNewSpotLightLeaf();
    auto* light = reinterpret_cast<KrSpotLight*>(spot);
    EXPECT_EQ(light->on, 1);
    EXPECT_DOUBLE_EQ(light->intensity, 1.0);
    EXPECT_DOUBLE_EQ(light->color.g, 1.0);
    EXPECT_DOUBLE_EQ(light->cutOffAngle, 0.785398);
    EXPECT_DOUBLE_EQ(light->direction[2], -1.0);
    // The leaf size recorded for the spot light type matches the struct, so the leaf can be read
    // through it and freed with krFree.
    EXPECT_EQ(krLeafSizeof(krSpotLightLeaf), sizeof(KrSpotLight));
    krFree(spot);
}

} // namespace
