/*
 * Checks how a person, a transform holding a viewpoint eye and some point lights, is set up in a
 * fresh world and follows camera binding. SetUp swaps the viewer hooks for capture-less lambdas
 * that log object states and restored camera placements into the global ViewerLog and report a
 * view window size the test can set. personWithLights builds a scene top object of a chosen file
 * version, then the person, and binds its eye as the first camera. TearDown deletes the world and
 * resets hooks and flags, so no test sees another's global state.
 */
#include "nodes/person.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/mf_values.h"
#include "base/node_types.h"
#include "host/hooks.h"
#include "nodes/camera.h"
#include "nodes/node_head.h"
#include "base/field_types.h"
#include "scene/leaf.h"
#include "scene/object.h"
#include "scene/transform.h"
#include "scene/world.h"

namespace {

// What the viewer hooks were asked.
struct ViewerLog {
    // Each object handed to krRenderSetObjectState with its state, in call order; stateOf reads
    // the last entry for an object.
    std::vector<std::pair<KrObj*, int>> objectStates;
    // A copy of each placement passed to krRestoreCameraWRT, so tests can read where the person
    // was put.
    std::vector<KrRotateTrans> restored;
    // Fed into entries 2 and 3 of the reported view window; a zero there makes the window
    // unusable, as the warning test shows.
    double window[2] = {1.0, 1.0};
};
// The hook lambdas capture nothing, so they can reach the log only through this global.
ViewerLog viewer;

class PersonTest : public ::testing::Test {
  protected:
    void SetUp() override {
        krResetFlags();
        // Cleared before the hooks are installed so entries from an earlier test never count.
        viewer = ViewerLog{};
        KrViewerHooks& hooks = krViewerHooks();
        hooks.krRenderSetObjectState = [](KrObj* obj, int state) {
            viewer.objectStates.emplace_back(obj, state);
        };
        hooks.krRestoreCameraWRT = [](KrObj*, const KrRotateTrans* place) {
            viewer.restored.push_back(*place);
            return 0;
        };
        // Only entries 2 and 3 are written; entries 0 and 1 keep whatever the caller put there.
        hooks.krRenderGetCameraViewWindow = [](KrObj*, double window[4]) {
            window[2] = viewer.window[0];
            window[3] = viewer.window[1];
            return 0;
        };
        world = krNewWorld("file:///scene.wrl");
        ASSERT_NE(world, nullptr);
    }
    void TearDown() override {
        EXPECT_EQ(krDeleteWorld(world), 0);
        krResetViewerHooks();
        krResetFlags();
    }

    // With no parent the object becomes a top object of scene.wrl; otherwise it is added as a
    // child. A given leaf is added at index 0.
    KrObj* object(int vrmlType, KrObj* parent, KrLeaf* leaf = nullptr) {
        KrObj* obj = nullptr;
        EXPECT_EQ(krNewKrObj(world, &obj, 0), 0);
        obj->head.vrmlType = vrmlType;
        if (parent != nullptr) {
            EXPECT_EQ(krAddChild(parent, obj), 0);
        } else {
            EXPECT_EQ(krMakeItTopObj(obj, "scene.wrl"), 0);
        }
        if (leaf != nullptr)
            krAddLeaf(obj, 0, leaf);
        return obj;
    }

    // A scene of the file version, then the person: a body with its eye and
    // the given number of lights.
    KrObj* personWithLights(int lights, int version = krGEversionVRML10) {
        scene = object(krGETransform, nullptr);
        scene->head.vrmlVersion = version;
        KrObj* person = object(krGETransform, nullptr);
        // The eye is registered unbound and then bound as the first camera, so the world has a
        // bound camera whose parent is the person.
        eye = object(krGEViewpoint, person, krNewPerspectiveCameraLeaf());
        EXPECT_EQ(krRegisterCamera(eye, krUnboundCamera), 0);
        krGFbindFirstCamera(world, eye);
        for (int i = 0; i < lights; ++i)
            light.push_back(object(krGEPointLight, person, krNewPointLightLeaf()));
        // Set last, after the eye and lights exist.
        world->person = person;
        return person;
    }

    // Returns -1 when the object's state was never set, which tests use to show the viewer was not
    // asked.
    int stateOf(KrObj* obj) const {
        int state = -1;
        for (const auto& [changed, value] : viewer.objectStates)
            if (changed == obj)
                state = value;
        return state;
    }

    KrWorld* world = nullptr;
    KrObj* scene = nullptr;
    KrObj* eye = nullptr;
    std::vector<KrObj*> light;
    KrDiagnosticCapture capture;
};

TEST_F(PersonTest, TheInitialViewSeesTheWholeWorld) {
    KrObj* person = personWithLights(0, krGEversionVRML20);
    KrObj* defaultCamera = world->krCamera->pDefaultCamera;
    // The default camera sits at z = 10 before the person is placed.
    ASSERT_EQ(krGFsetKrObjTranslation(defaultCamera, {0, 0, 10}), 0);
    const double min[3] = {-5, -1, -3}, max[3] = {5, 3, 2};
    std::copy(min, min + 3, world->boundingMin);
    std::copy(max, max + 3, world->boundingMax);
    ASSERT_EQ(krGFinitMFString(&world->navigationInfo.type, 1), 0);
    world->navigationInfo.type.array[0] = krStrdup("WALK");

    EXPECT_EQ(krInitPerson(person), 0);
    EXPECT_EQ(world->viewTransform.t.x, 0.0);
    EXPECT_EQ(world->viewTransform.t.y, 0.0);
    // Traced from the message: max z 2 plus 5 * 4 / 2 = 10 gives 12, while x and y stay at 0.
    EXPECT_EQ(world->viewTransform.t.z, 12.0) << "2 + 5 * 4 / 2";
    ASSERT_FALSE(viewer.restored.empty());
    EXPECT_EQ(viewer.restored.back().t.z, 12.0) << "the person starts at the view transform";
    // The bound camera has no parent: the person became a top object.
    EXPECT_EQ(person->parent, nullptr);
    // The person is listed as a top object under the name PERSON.
    EXPECT_STREQ(world->lastTopObject->fileName, "PERSON");
    EXPECT_EQ(world->lastTopObject->obj, person);
}

TEST_F(PersonTest, AViewWindowWithoutSizeLeavesTheViewAlone) {
    KrObj* person = personWithLights(0);
    // A zero window height gives no usable view window, so krInitPerson must warn and keep the
    // view transform.
    viewer.window[1] = 0.0;
    const KrRotateTrans before = world->viewTransform;
    krInitPerson(person);
    EXPECT_EQ(world->viewTransform.t.z, before.t.z);
    EXPECT_EQ(capture.text(),
              "KrWarning: setInitialPositionToSeeAllObjects : cannot get a view window\n");
}

TEST_F(PersonTest, HeadLightIsTheSecondLightAndDefaultLightTheFirst) {
    KrObj* person = personWithLights(2);
    world->navigationInfo.headlight = 1;
    EXPECT_EQ(krInitPerson(person), 0);
    EXPECT_EQ(stateOf(light[1]), 1) << "the head light follows the headlight";
    EXPECT_EQ(stateOf(light[0]), 0) << "no default light beside a head light that shines";
    // The head light is switched on directly in its leaf, and krIsPersonLightON must report it.
    reinterpret_cast<KrPointLight*>(light[1]->firstLeaf)->on = 1;
    EXPECT_EQ(krIsPersonLightON(person), 1);

    // A second person in the same world, this time with just one light.
    KrObj* single = personWithLights(1);
    EXPECT_EQ(krTurnPersonLight(single, 1), -1) << "one light is no head light";
}

TEST_F(PersonTest, TheDefaultLightShinesOnlyInAVrml10WorldWithoutLights) {
    KrObj* person = personWithLights(2);
    world->navigationInfo.headlight = 0;
    krInitPerson(person);
    EXPECT_EQ(stateOf(light[0]), 1);

    viewer.objectStates.clear();
    // A light added under the scene means the world now has a light of its own.
    object(krGEPointLight, scene, krNewPointLightLeaf());
    krInitPerson(person);
    EXPECT_EQ(stateOf(light[0]), 0) << "the world brings a light of its own";
}

TEST_F(PersonTest, AVrml20WorldLeavesTheDefaultLightAlone) {
    KrObj* person = personWithLights(2, krGEversionVRML20);
    krInitPerson(person);
    // -1 means the default light's state was never set at all.
    EXPECT_EQ(stateOf(light[0]), -1);
}

TEST_F(PersonTest, TheLightSearchAnswersOnlyForLightTypes) {
    for (int type : {krGEDirectionalLight, krGEPointLight, krGESpotLight}) {
        KrObj* obj = object(type, nullptr);
        // Each of the three light types must give 1, despite the function's name.
        EXPECT_EQ(isKrCameraOrSwitch(obj), 1);
    }
    EXPECT_EQ(isKrCameraOrSwitch(object(krGESwitch, nullptr)), 0);
    EXPECT_EQ(isKrCameraOrSwitch(nullptr), 0);
}

TEST_F(PersonTest, AJumpingBoundViewpointCarriesThePersonAlong) {
    KrObj* person = personWithLights(0, krGEversionVRML20);
    KrObj* room = object(krGETransform, nullptr);
    KrObj* viewpoint = object(krGEViewpoint, room, krNewPerspectiveCameraLeaf());
    ASSERT_EQ(krRegisterCamera(viewpoint, krUnboundCamera), 0);
    KrSFBool yes = 1;
    // Jump is set before set_bind, so binding this viewpoint moves the person.
    ASSERT_EQ(krGFsetNodeField(&viewpoint->head, nullptr, krGEfieldJump, krGEsfBool, &yes), 0);
    ASSERT_EQ(krGFsetNodeField(&viewpoint->head, nullptr, krGEfieldSet_bind, krGEsfBool, &yes), 0);
    EXPECT_EQ(krGFgetBoundCamera(world), viewpoint);
    EXPECT_EQ(person->parent, room) << "the person moved under the bound viewpoint's parent";

    viewer.restored.clear();
    KrSFVec3f position{1, 2, 3};
    ASSERT_EQ(krGFsetNodeField(&viewpoint->head, nullptr, krGEfieldPosition, krGEsfVec3f, &position),
              0);
    // Changing the position of the bound viewpoint restores the person exactly once.
    ASSERT_EQ(viewer.restored.size(), 1u);
    EXPECT_EQ(viewer.restored[0].t.y, 2.0) << "the person goes where the viewpoint now is";

    KrSFBool no = 0;
    ASSERT_EQ(krGFsetNodeField(&viewpoint->head, nullptr, krGEfieldSet_bind, krGEsfBool, &no), 0);
    EXPECT_NE(krGFgetBoundCamera(world), viewpoint);
}

TEST_F(PersonTest, WithoutAPersonNothingMoves) {
    EXPECT_EQ(krInitPerson(nullptr), -1);
    EXPECT_EQ(krGFattachPersonToBoundCamera(world), -1);
    // With no person, navigation falls back to the default camera.
    EXPECT_EQ(krGFgetBodyForNavi(world), world->krCamera->pDefaultCamera);
}

} // namespace
