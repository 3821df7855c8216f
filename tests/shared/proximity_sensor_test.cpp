/*
 * Tests a proximity sensor in a world whose active camera stands in for the viewer. Each test adds
 * sensor objects with a box of size 2 at a translation. Each "frame" then moves the camera, runs
 * the world's sensor pass and takes the events recorded during it. The tests check the tolerance
 * at the box faces, the event order on entering, moving and leaving, the box following its object,
 * ending active sensors when the world is left, and copying. They also check that the world's
 * sensor list keeps its order as sensor objects are deleted and added.
 */
#include "nodes/proximity_sensor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "base/field_types.h"
#include "base/node_types.h"
#include "event_recorder.h"
#include "host/startup.h"
#include "nodes/camera.h"
#include "scene/object.h"
#include "scene/transform.h"
#include "scene/world.h"

namespace {

using Events = std::vector<std::string>;

class ProximitySensorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Flags are reset on both sides of each test, so no test sees flags another left set.
        krResetFlags();
        world = krNewWorld("file:///scene.wrl");
        ASSERT_NE(world, nullptr);
        camera = krGetActiveCamera(world);
        ASSERT_NE(camera, nullptr);
    }
    void TearDown() override {
        // The world is deleted with its sensor objects still in it; a nonzero result fails the
        // test.
        EXPECT_EQ(krDeleteWorld(world), 0);
        krResetFlags();
    }

    // A sensor object with a box of size 2 around the center, listened to on
    // every output.
    KrObj* sensorAt(KrSFVec3f place, bool listen = true) {
        KrObj* obj = nullptr;
        EXPECT_EQ(krNewKrObj(world, &obj, 0), 0);
        // The object is marked as a proximity sensor before it becomes a top object of the scene
        // file.
        obj->head.vrmlType = krGEProximitySensor;
        EXPECT_EQ(krMakeItTopObj(obj, "scene.wrl"), 0);
        KrProximitySensor* leaf = krGFnewKrProximitySensor();
        const double center[3] = {0, 0, 0}, size[3] = {2, 2, 2};
        // Center 0 and size 2 give a box from -1 to +1 on each axis about the object's
        // translation; placed at {10,0,0}, the box spans x from 9 to 11.
        EXPECT_EQ(krGFinitKrProximitySensor(leaf, center, size, 1), 0);
        krAddLeaf(obj, 0, &leaf->head);
        EXPECT_EQ(krGFsetKrObjTranslation(obj, place), 0);
        // Registering puts the object on world->proximitySensors, the list the frame pass walks
        // and the last test reads.
        EXPECT_EQ(krGFaddProximitySensor(world, obj), 0);
        // Unlistened sensors are checked through their leaf's isActive instead of through events.
        if (listen) {
            recorder.listenTo(&obj->head, krGEfieldIsActive, krGEsfBool);
            recorder.listenTo(&obj->head, krGEfieldEnterTime, krGEsfTime);
            recorder.listenTo(&obj->head, krGEfieldExitTime, krGEsfTime);
            recorder.listenTo(&obj->head, krGEfieldPosition_changed, krGEsfVec3f);
            recorder.listenTo(&obj->head, krGEfieldOrientation_changed, krGEsfRotation);
        }
        return obj;
    }

    // One frame moves the camera, runs the sensor pass and returns the events recorded since the
    // last take, so the next frame starts from none.
    Events frameWithCameraAt(double x, double y, double z) {
        EXPECT_EQ(krGFsetKrObjTranslation(camera, {x, y, z}), 0);
        EXPECT_EQ(krGFinvokeProximitySensor(world), 0);
        return recorder.take();
    }

    // sensorAt adds the sensor leaf as the object's first leaf, so this cast holds only for
    // objects made there.
    static const KrProximitySensor* leafOf(KrObj* obj) {
        return reinterpret_cast<KrProximitySensor*>(obj->firstLeaf);
    }

    // The clock does not move, so every enterTime and exitTime below reads 70.5.
    KrManualClock clock{{70, 500}};
    EventRecorder recorder;
    KrWorld* world = nullptr;
    KrObj* camera = nullptr;
};

struct BoxCase {
    double x;
    bool inside;
};

TEST_F(ProximitySensorTest, TheBoxHasATolerance) {
    KrObj* sensor = sensorAt({10, 0, 0}, false);
    // The face is at x = 1 from the center: 1.000005 and -1.000005 still count as inside, 1.00002
    // and -1.00002 as outside, so the box is widened by a margin between those two distances.
    const BoxCase cases[] = {{0.5, true},      {1.00002, false}, {1.000005, true},
                             {-1.000005, true}, {-1.00002, false}, {0.0, true}};
    for (const BoxCase& c : cases) {
        frameWithCameraAt(10 + c.x, 0, 0);
        EXPECT_EQ(leafOf(sensor)->isActive, c.inside ? 1 : 0) << c.x;
    }
}

TEST_F(ProximitySensorTest, EnteringMovingAndLeaving) {
    sensorAt({10, 0, 0});
    // A first frame far outside makes the next one an entry, not a starting state.
    frameWithCameraAt(0, 0, 0);
    Events entered = frameWithCameraAt(10.5, 0, 0);
    // An entry gives four events in a fixed order; position_changed is the camera relative to the
    // box center, 10.5 - 10 = 0.5.
    ASSERT_EQ(entered.size(), 4u);
    EXPECT_EQ(entered[0], "isActive TRUE");
    EXPECT_EQ(entered[1], "enterTime 70.5");
    EXPECT_EQ(entered[2], "position_changed 0.5 0 0");
    EXPECT_EQ(entered[3].rfind("orientation_changed", 0), 0u);

    // With nothing changed, a frame sends nothing.
    EXPECT_EQ(frameWithCameraAt(10.5, 0, 0), Events{}) << "standing still";
    // Moving inside sends only position_changed; isActive, enterTime and orientation are not
    // repeated.
    EXPECT_EQ(frameWithCameraAt(10.25, 0.5, 0), Events{"position_changed 0.25 0.5 0"});

    Events left = frameWithCameraAt(20, 0, 0);
    ASSERT_EQ(left.size(), 4u);
    EXPECT_EQ(left[0], "isActive FALSE");
    // The exit reports the last position seen inside, not the camera at 20, and repeats the
    // unchanged orientation.
    EXPECT_EQ(left[1], "exitTime 70.5");
    EXPECT_EQ(left[2], "position_changed 0.25 0.5 0") << "the last position inside";
    EXPECT_EQ(left[3], entered[3]);
}

TEST_F(ProximitySensorTest, TheBoxFollowsTheSensorObject) {
    KrObj* sensor = sensorAt({10, 0, 0}, false);
    frameWithCameraAt(10, 0, 0);
    EXPECT_EQ(leafOf(sensor)->isActive, 1);
    // With the object at -10, the box spans -11 to -9, so the same camera at 10 is now outside.
    ASSERT_EQ(krGFsetKrObjTranslation(sensor, {-10, 0, 0}), 0);
    frameWithCameraAt(10, 0, 0);
    EXPECT_EQ(leafOf(sensor)->isActive, 0);
}

TEST_F(ProximitySensorTest, LeavingTheWorldEndsOnlyActiveSensors) {
    KrObj* near = sensorAt({0, 0, 0});
    KrObj* far = sensorAt({50, 0, 0}, false);
    frameWithCameraAt(0, 0, 0);
    // Only the near sensor was active, and it sends isActive FALSE and exitTime with no position
    // or orientation; the far one was never active and stays at 0.
    EXPECT_EQ(krGFgenerateWorldOutToPxsnsr(world), 0);
    EXPECT_EQ(recorder.take(), (Events{"isActive FALSE", "exitTime 70.5"}));
    EXPECT_EQ(leafOf(near)->isActive, 0);
    EXPECT_EQ(leafOf(far)->isActive, 0);
}

TEST_F(ProximitySensorTest, ACopyCarriesTheBoxAndState) {
    KrObj* sensor = sensorAt({0, 0, 0}, false);
    frameWithCameraAt(0.5, 0, 0);
    // The copy is taken while the camera is at 0.5 inside, so it carries the active state and
    // position as well as the box: boxMax is center + size/2 = 1.
    KrProximitySensor* copy = krGFnewCopyKrProximitySensor(leafOf(sensor));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->head.leafType, krProximitySensorLeaf);
    EXPECT_EQ(copy->head.owner, nullptr);
    EXPECT_EQ(copy->boxMax.x, 1.0);
    EXPECT_EQ(copy->size.y, 2.0);
    EXPECT_EQ(copy->isActive, 1);
    EXPECT_EQ(copy->position.x, 0.5);
    // The copy has no owner object, so the test deletes the leaf itself.
    EXPECT_EQ(krGFdeleteKrProximitySensor(copy), 0);
}

TEST_F(ProximitySensorTest, ADeletedSensorObjectLeavesTheWorldsList) {
    KrObj* gone = sensorAt({0, 0, 0}, false);
    KrObj* kept = sensorAt({5, 0, 0}, false);
    // Deleting an object takes it off the world's list, leaving the kept sensor as the one cell.
    EXPECT_EQ(krDeleteKrObj(gone), 0);
    ASSERT_NE(world->proximitySensors, nullptr);
    EXPECT_EQ(world->proximitySensors->data, kept);
    EXPECT_EQ(world->proximitySensors->next, nullptr);
    frameWithCameraAt(0, 0, 0);
    // Removing the last sensor leaves the list head null.
    EXPECT_EQ(krGFremoveProximitySensor(kept), 0);
    EXPECT_EQ(world->proximitySensors, nullptr);
}

// Deleting sensor objects at the head, in the middle and at the end leaves
// the others in the order they were added, and a sensor added afterwards goes
// last; adding a listed sensor again keeps its one place.
TEST_F(ProximitySensorTest, TheListKeepsItsOrderThroughDeletions) {
    std::vector<KrObj*> sensors;
    for (double x : {0.0, 5.0, 10.0, 15.0})
        sensors.push_back(sensorAt({x, 0, 0}, false));
    // Walks the world's singly linked list from head to tail.
    auto listedSensors = [&] {
        std::vector<KrObj*> out;
        for (tagSNode* cell = world->proximitySensors; cell != nullptr; cell = cell->next)
            out.push_back(static_cast<KrObj*>(cell->data));
        return out;
    };
    EXPECT_EQ(krDeleteKrObj(sensors[1]), 0);
    EXPECT_EQ(krDeleteKrObj(sensors[3]), 0);
    sensors.push_back(sensorAt({20, 0, 0}, false));
    // sensors[2] is already listed; adding it again leaves it where it was, with no second cell.
    EXPECT_EQ(krGFaddProximitySensor(world, sensors[2]), 0);
    EXPECT_EQ(listedSensors(), (std::vector<KrObj*>{sensors[0], sensors[2], sensors[4]}));
    EXPECT_EQ(krDeleteKrObj(sensors[0]), 0);
    // After the head is deleted, a newly made sensor still goes after the others.
    sensors.push_back(sensorAt({25, 0, 0}, false));
    EXPECT_EQ(listedSensors(), (std::vector<KrObj*>{sensors[2], sensors[4], sensors[5]}));
}

} // namespace
