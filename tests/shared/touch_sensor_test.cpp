/*
 * Drives the touch sensor through pointer moves, presses and releases, and checks the events it
 * sends and the state kept in world->touchSensorInfo. SetUp builds a top-level group holding the
 * sensor object, whose fields live in an attached leaf, and two spheres, a and b. It also builds a
 * separate top-level sphere with no sensor above it. The recorder turns each isOver, isActive,
 * hitNode and touchTime event into text in the order it fires, and take() hands back and drains
 * what has gathered. As the tests show, state 0 means nothing is sensed, 1 over sensed geometry, 2
 * pressed and still over the pressed geometry, 3 pressed but over other geometry, and 4 pressed
 * over empty space.
 */
#include "nodes/touch_sensor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "base/field_types.h"
#include "base/node_types.h"
#include "event_recorder.h"
#include "host/startup.h"
#include "scene/object.h"
#include "scene/world.h"

namespace {

using Events = std::vector<std::string>;

// A group holding a TouchSensor and two shapes it senses, and a shape
// elsewhere that no sensor watches.
class TouchSensorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Resets the library's global flags here and again in TearDown, so a test that changes
        // them cannot affect the next one.
        krResetFlags();
        world = krNewWorld("file:///scene.wrl");
        ASSERT_NE(world, nullptr);
        group = object(krGETransform, nullptr);
        ASSERT_EQ(krMakeItTopObj(group, "scene.wrl"), 0);
        sensor = object(krGETouchSensor, group);
        // The sensor's fields are held in this separate leaf, attached to the object below; the
        // field accessors reach them through the object, as FieldsAreTheLeafs checks.
        leaf = krGFnewKrTouchSensor();
        leaf->enabled = 1;
        krAddLeaf(sensor, 0, &leaf->head);
        a = object(krGESphere, group);
        b = object(krGESphere, group);
        // Made a top object with no parent, so no search upward from it can find a sensor.
        outside = object(krGESphere, nullptr);
        ASSERT_EQ(krMakeItTopObj(outside, "scene.wrl"), 0);
        recorder.listenTo(&sensor->head, krGEfieldIsOver, krGEsfBool);
        recorder.listenTo(&sensor->head, krGEfieldIsActive, krGEsfBool);
        recorder.listenTo(&sensor->head, krGEfieldHitNode, krGEsfNode);
        recorder.listenTo(&sensor->head, krGEfieldTouchTime, krGEsfTime);
    }
    void TearDown() override {
        EXPECT_EQ(krDeleteWorld(world), 0);
        krResetFlags();
    }

    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros can only return from void
    // functions.
    KrObj* object(int vrmlType, KrObj* parent) {
        KrObj* obj = nullptr;
        EXPECT_EQ(krNewKrObj(world, &obj, 0), 0);
        obj->head.vrmlType = vrmlType;
        if (parent != nullptr) {
            EXPECT_EQ(krAddChild(parent, obj), 0);
        }
        return obj;
    }

    // Produces the same text the recorder holds for a hitNode event, so tests can compare whole
    // event lists.
    std::string hit(KrObj* obj) const {
        char text[64];
        std::snprintf(text, sizeof text, "hitNode %p", static_cast<void*>(obj));
        return text;
    }

    int state() const { return world->touchSensorInfo.state; }

    int move(KrObj* to) { return krGFfireTouchSensorWhenMoved(to, world); }
    // Press and release take no object; they act on whatever the last move left under the pointer.
    int press() { return krGFfireTouchSensorWhenPressed(nullptr, world); }
    int release() { return krGFfireTouchSensorWhenReleased(nullptr, world); }

    // The clock is held at 50, which is the touchTime the release tests expect.
    KrManualClock clock{{50, 0}};
    EventRecorder recorder;
    KrDiagnosticCapture capture;
    KrWorld* world = nullptr;
    KrObj* group = nullptr;
    KrObj* sensor = nullptr;
    KrTouchSensor* leaf = nullptr;
    KrObj* a = nullptr;
    KrObj* b = nullptr;
    KrObj* outside = nullptr;
};

// A second move onto the same geometry sends nothing, because isOver only fires when it changes.
TEST_F(TouchSensorTest, PointingAtSensedGeometrySaysIsOverOnce) {
    EXPECT_EQ(move(a), 0);
    EXPECT_EQ(recorder.take(), Events{"isOver TRUE"});
    EXPECT_EQ(state(), 1);
    EXPECT_EQ(move(a), 0);
    EXPECT_EQ(recorder.take(), Events{});
    EXPECT_EQ(move(nullptr), 0);
    EXPECT_EQ(recorder.take(), Events{"isOver FALSE"});
    EXPECT_EQ(state(), 0);
    EXPECT_EQ(leaf->isOver, 0);
}

// With enabled off, the state still becomes 1, but no sensor is recorded and no event is sent.
TEST_F(TouchSensorTest, ADisabledSensorIsFoundButSilent) {
    leaf->enabled = 0;
    EXPECT_EQ(move(a), 0);
    EXPECT_EQ(state(), 1);
    EXPECT_EQ(world->touchSensorInfo.sensor, nullptr);
    EXPECT_EQ(recorder.take(), Events{});
}

// The search begins at the object passed in, so callers pass the hit object's parent; outside has
// a null parent, so its search finds nothing.
TEST_F(TouchSensorTest, TheSearchStartsAtTheParent) {
    EXPECT_EQ(krGFsearchUpwardForGeometricSensor(a->parent, krGETouchSensor), sensor);
    EXPECT_EQ(krGFsearchUpwardForGeometricSensor(outside->parent, krGETouchSensor), nullptr);
    KrObj* nested = object(krGESphere, a);
    EXPECT_EQ(krGFsearchUpwardForGeometricSensor(nested->parent, krGETouchSensor), sensor)
        << "the grandparent's sensor, when the parent holds none";
    // group's sensor is its own child, but the search starts at group's parent, which holds none,
    // so moving onto group senses nothing.
    EXPECT_EQ(move(group), 0) << "the sensor is a child of the object itself";
    EXPECT_EQ(recorder.take(), Events{});
}

// While pressed, leaving a for b clears isOver and gives state 3; coming back sends isOver with a
// fresh hitNode. Releasing over a sends isActive FALSE and touchTime, then returns to state 1.
TEST_F(TouchSensorTest, PressMoveOffMoveBackRelease) {
    move(a);
    recorder.take();
    EXPECT_EQ(press(), 0);
    EXPECT_EQ(recorder.take(), (Events{"isActive TRUE", hit(a)}));
    EXPECT_EQ(move(b), 0);
    EXPECT_EQ(recorder.take(), Events{"isOver FALSE"});
    EXPECT_EQ(state(), 3);
    EXPECT_EQ(move(a), 0);
    EXPECT_EQ(recorder.take(), (Events{"isOver TRUE", hit(a)}));
    EXPECT_EQ(state(), 2);
    EXPECT_EQ(release(), 0);
    EXPECT_EQ(recorder.take(), (Events{"isActive FALSE", "touchTime 50"}));
    EXPECT_EQ(state(), 1);
    EXPECT_EQ(leaf->touchTime, 50.0);
}

// Release over empty space sends isActive FALSE with no touchTime, returns to state 0 and forgets
// the sensor.
TEST_F(TouchSensorTest, PressMoveIntoEmptySpaceRelease) {
    move(a);
    press();
    recorder.take();
    EXPECT_EQ(move(nullptr), 0);
    EXPECT_EQ(recorder.take(), Events{"isOver FALSE"});
    EXPECT_EQ(state(), 4);
    EXPECT_EQ(move(nullptr), -1) << "nothing under the pointer with the button down";
    EXPECT_EQ(state(), 4);
    EXPECT_EQ(release(), 0);
    EXPECT_EQ(recorder.take(), Events{"isActive FALSE"});
    EXPECT_EQ(state(), 0);
    EXPECT_EQ(world->touchSensorInfo.sensor, nullptr);
}

// A press in state 2 first releases, with its touchTime, and then presses again. A press in state
// 3 is refused and warns. Releasing there leaves state 1, because b is still sensed.
TEST_F(TouchSensorTest, PressingAgainReleasesFirstAndPressingElsewhereIsRefused) {
    move(a);
    press();
    recorder.take();
    EXPECT_EQ(press(), 0);
    EXPECT_EQ(recorder.take(),
              (Events{"isActive FALSE", "touchTime 50", "isActive TRUE", hit(a)}));
    EXPECT_EQ(state(), 2);
    move(b);
    EXPECT_EQ(press(), -1);
    EXPECT_EQ(capture.text(),
              "KrWarning: krGFfireTouchSensorWhenPressed : invalid state transition. state = 3\n");
    EXPECT_EQ(release(), 0);
    EXPECT_EQ(state(), 1);
    EXPECT_EQ(release(), 0) << "releasing with the button up does nothing";
}

// isOver is an output field, so setting it is refused with -1.
TEST_F(TouchSensorTest, FieldsAreTheLeafs) {
    KrSFBool off = 0;
    EXPECT_EQ(krGFsetTouchSensorField(&sensor->head, krGEfieldEnabled, krGEsfBool, &off), 0);
    EXPECT_EQ(leaf->enabled, 0);
    int dataType = 0;
    void* value = nullptr;
    EXPECT_EQ(krGFgetTouchSensorField(&sensor->head, krGEfieldHitPoint_changed, &dataType, &value),
              0);
    EXPECT_EQ(dataType, krGEsfVec3f);
    EXPECT_EQ(value, &leaf->hitPoint);
    EXPECT_EQ(krGFsetTouchSensorField(&sensor->head, krGEfieldIsOver, krGEsfBool, &off), -1);
}

// Deleting the hit object clears both pointers to it, and deleting the sensor clears the sensor; a
// release afterwards still succeeds.
TEST_F(TouchSensorTest, ADeletedObjectLeavesThePointerState) {
    move(a);
    press();
    EXPECT_EQ(world->touchSensorInfo.pRefHitNode, a);
    EXPECT_EQ(krDeleteKrObj(a), 0);
    EXPECT_EQ(world->touchSensorInfo.pRefHitNode, nullptr);
    EXPECT_EQ(world->touchSensorInfo.nodeUnderCursor, nullptr);
    EXPECT_EQ(krDeleteKrObj(sensor), 0);
    EXPECT_EQ(world->touchSensorInfo.sensor, nullptr);
    EXPECT_EQ(release(), 0);
}

} // namespace
