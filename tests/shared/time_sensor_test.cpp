/*
 * Tests the TimeSensor node by driving the world's time-out queue with a manual clock: each
 * frameAt sets the clock and calls krWakeUpTask once. Every sensor routes its four outputs into an
 * EventRecorder, so a frame's events come back as text in the order they were sent. A sensor moves
 * between idle, waiting for its first step, and waiting for its next step. A discrete step queued
 * as a time-out fires at the start time and at each cycle end, and between steps a per-frame step
 * sends fraction and time. TearDown deletes the world and resets the timer value and the flags, so
 * one test's settings do not carry into the next.
 */
#include "nodes/time_sensor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "base/field_types.h"
#include "event_recorder.h"
#include "host/startup.h"
#include "nodes/timeout.h"
#include "scene/world.h"

namespace {

using Events = std::vector<std::string>;

class TimeSensorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        krResetFlags();
        world = krNewWorld("file:///scene.wrl");
        ASSERT_NE(world, nullptr);
    }
    void TearDown() override {
        EXPECT_EQ(krDeleteWorld(world), 0);
        krSetTimerValue(0, 0, 0);
        krResetFlags();
    }

    // A sensor with routes from every output, in the order the Part lists the
    // first step's events.
    KrTimeSensor* sensor(double start, double stop, double interval, int loop, int enabled = 1) {
        KrTime startTime{}, stopTime{}, cycle{};
        krGFconvKrSFTime2KrTime(&startTime, &start);
        krGFconvKrSFTime2KrTime(&stopTime, &stop);
        krGFconvKrSFTime2KrTime(&cycle, &interval);
        // The constructor takes enabled before loop, the reverse of this helper's parameter order.
        KrTimeSensor* made = krGFnewKrTimeSensor(&startTime, &stopTime, &cycle, enabled, loop);
        EXPECT_NE(made, nullptr);
        recorder.listenTo(&made->head, krGEfieldIsActive, krGEsfBool);
        recorder.listenTo(&made->head, krGEfieldCycleTime, krGEsfTime);
        recorder.listenTo(&made->head, krGEfieldFraction, krGEsfFloat);
        recorder.listenTo(&made->head, krGEfieldTime, krGEsfTime);
        return made;
    }

    KrTimeSensor* added(double start, double stop, double interval, int loop, double now) {
        // The clock is set before the sensor is added, because the time at which it is added
        // decides whether a step is queued or the sensor stays idle.
        at(now);
        KrTimeSensor* made = sensor(start, stop, interval, loop);
        EXPECT_EQ(krGFaddTimeSensor(world, made), 0);
        return made;
    }

    void at(double seconds) {
        KrTime time{};
        krGFconvKrSFTime2KrTime(&time, &seconds);
        clock.set(time);
    }

    // Moves the clock and runs one frame.
    Events frameAt(double seconds) {
        at(seconds);
        // One wake-up runs every due time-out and then the per-frame step. The recorder's events
        // are taken, so each call returns only that frame's events.
        EXPECT_EQ(krWakeUpTask(world), 0);
        return recorder.take();
    }

    // Counts the handlers in the world's time-out list.
    int queued() const {
        int count = 0;
        for (KrTimeOutHandlerList* h = world->timeOuts; h != nullptr; h = h->next)
            ++count;
        return count;
    }

    KrManualClock clock;
    EventRecorder recorder;
    KrWorld* world = nullptr;
    KrDiagnosticCapture capture;
};

TEST_F(TimeSensorTest, ASensorAlreadyPastItsOnlyCycleStaysIdle) {
    // Start 0 with a 1 s cycle and no loop, added at time 100: the only cycle ended at 1, so
    // nothing is queued and no frame sends anything.
    KrTimeSensor* idle = added(0, 0, 1, 0, 100);
    EXPECT_EQ(idle->state, krGEtimeSensorIdle);
    EXPECT_EQ(queued(), 0);
    EXPECT_EQ(frameAt(101), Events{});
}

TEST_F(TimeSensorTest, ALoopingSensorStartsAtStartTimeAndStepsEveryCycle) {
    KrTimeSensor* looping = added(100, 0, 1, 1, 90);
    EXPECT_EQ(looping->state, krGEtimeSensorWaitingForFirstInvocation);
    ASSERT_EQ(queued(), 1);
    // Added at 90 for a start of 100, so the first step is queued with an interval of 10000 ms.
    EXPECT_EQ(world->timeOuts->interval, 10000u);

    EXPECT_EQ(frameAt(99.999), Events{});
    // The step, then the same frame's per-frame step of the now running sensor.
    EXPECT_EQ(frameAt(100), (Events{"isActive TRUE", "cycleTime 100", "fraction 0", "time 100",
                                    "fraction 0", "time 100"}));
    EXPECT_EQ(looping->state, krGEtimeSensorWaitingForNextInvocation);
    ASSERT_EQ(queued(), 1);
    // The next step is due one cycle after the start, at 101.000.
    EXPECT_EQ(world->timeOuts->dueSeconds, 101u);
    EXPECT_EQ(world->timeOuts->dueMilliseconds, 0u);

    EXPECT_EQ(frameAt(100.25), (Events{"fraction 0.25", "time 100.25"}));
    // At a cycle end the discrete step sends fraction 1 for the ending cycle, then the frame step
    // sends fraction 0 for the new one. isActive is not sent again while looping.
    EXPECT_EQ(frameAt(101), (Events{"cycleTime 101", "fraction 1", "time 101", "fraction 0",
                                    "time 101"}));
    EXPECT_EQ(looping->state, krGEtimeSensorWaitingForNextInvocation);
    EXPECT_EQ(looping->isActive, 1);
}

TEST_F(TimeSensorTest, WithoutLoopTheSecondStepEndsTheActivity) {
    KrTimeSensor* once = added(100, 0, 1, 0, 90);
    frameAt(100);
    // Without loop, the step at the end of the first cycle sends isActive FALSE first, leaves the
    // sensor idle and queues nothing more.
    EXPECT_EQ(frameAt(101), (Events{"isActive FALSE", "cycleTime 101", "fraction 1", "time 101"}));
    EXPECT_EQ(once->state, krGEtimeSensorIdle);
    EXPECT_EQ(once->isActive, 0);
    EXPECT_EQ(queued(), 0);
    EXPECT_EQ(frameAt(102), Events{});
}

TEST_F(TimeSensorTest, ANullCycleIntervalEndsAfterTheFirstStep) {
    KrTimeSensor* instant = added(100, 0, 0, 1, 90);
    // With a zero interval the first step ends the sensor at once, even though loop is set, and no
    // isActive FALSE is sent.
    EXPECT_EQ(frameAt(100), (Events{"isActive TRUE", "cycleTime 100", "fraction 0", "time 100"}));
    EXPECT_EQ(instant->state, krGEtimeSensorIdle);
    EXPECT_EQ(queued(), 0);
}

TEST_F(TimeSensorTest, StopTimeCutsTheCycleShort) {
    KrTimeSensor* stopping = added(100, 100.5, 1, 1, 90);
    frameAt(100);
    ASSERT_EQ(queued(), 1);
    // The stop time of 100.5 comes before the cycle end at 101, so the next step is due at 100.500
    // instead.
    EXPECT_EQ(world->timeOuts->dueSeconds, 100u);
    EXPECT_EQ(world->timeOuts->dueMilliseconds, 500u);
    EXPECT_EQ(frameAt(100.5),
              (Events{"isActive FALSE", "cycleTime 100.5", "fraction 1", "time 100.5"}));
    EXPECT_EQ(stopping->state, krGEtimeSensorIdle);
}

TEST_F(TimeSensorTest, ThePerFrameStepRunsOnlyBetweenSteps) {
    KrTimeSensor* looping = added(100, 0, 1, 1, 90);
    EXPECT_EQ(krGFinvokeTimeSensorForNonDiscrete(looping), 0);
    EXPECT_EQ(recorder.take(), Events{}) << "state 1 sends nothing";
    frameAt(100);
    // The third timer value of 1000 switches the frame step off.
    krSetTimerValue(0, 0, 1000);
    EXPECT_EQ(frameAt(100.25), Events{}) << "a third timer value of 1000 stops the frame step";
}

TEST_F(TimeSensorTest, FieldsFollowTheState) {
    KrTimeSensor* looping = added(100, 0, 1, 1, 90);
    KrSFBool yes = 1, no = 0;
    // Setting enabled to TRUE is refused while the sensor waits for its first step, and a new
    // start time is refused while it runs.
    EXPECT_EQ(krGFsetTimeSensorField(&looping->head, krGEfieldEnabled, krGEsfBool, &yes), -1);
    frameAt(100);
    KrSFTime start = 200;
    EXPECT_EQ(krGFsetTimeSensorField(&looping->head, krGEfieldStartTime, krGEsfTime, &start), -1);
    EXPECT_EQ(looping->startTimeRecord.seconds, 100);

    KrSFTime interval = 2.5;
    EXPECT_EQ(krGFsetTimeSensorField(&looping->head, krGEfieldCycleInterval, krGEsfTime,
                                     &interval),
              0);
    EXPECT_EQ(looping->cycleIntervalRecord.seconds, 2);
    EXPECT_EQ(looping->cycleIntervalRecord.milliseconds, 500);
    ASSERT_EQ(queued(), 1);
    // The interval changed while running is stored as 2 s 500 ms, and the queued step is moved to
    // 100 + 2.5 = 102.500.
    EXPECT_EQ(world->timeOuts->dueMilliseconds, 500u) << "the next step is due 2.5 s from now";
    int dataType = 0;
    void* value = nullptr;
    EXPECT_EQ(krGFgetTimeSensorField(&looping->head, krGEfieldCycleInterval, &dataType, &value),
              0);
    EXPECT_EQ(dataType, krGEsfTime);
    EXPECT_EQ(*static_cast<double*>(value), 2.5);

    // Disabling takes the queued step off and clears the handler pointer, so the frame at 102.5
    // sends nothing.
    EXPECT_EQ(krGFsetTimeSensorField(&looping->head, krGEfieldEnabled, krGEsfBool, &no), 0);
    EXPECT_EQ(queued(), 0);
    EXPECT_EQ(looping->pRefHandler, nullptr);
    EXPECT_EQ(krGFgetTimeSensorField(&looping->head, krGEfieldEnabled, &dataType, &value), 0);
    EXPECT_EQ(*static_cast<int*>(value), 0);
    EXPECT_EQ(frameAt(102.5), Events{});

    // The output field 'time' cannot be set, and 'loop' refuses an krGEsfTime value. Each refusal
    // logs its own warning.
    EXPECT_EQ(krGFsetTimeSensorField(&looping->head, krGEfieldTime, krGEsfTime, &start), -1);
    EXPECT_EQ(krGFsetTimeSensorField(&looping->head, krGEfieldLoop, krGEsfTime, &start), -1);
    EXPECT_EQ(capture.text(), "KrWarning: krGFsetTimeSensorField : invalid field kind. 'time'\n"
                              "KrWarning: krGFsetTimeSensorField : wrong data type for 'loop'.\n");
}

TEST_F(TimeSensorTest, AnIdleSensorStartsAgainFromANewStartTime) {
    KrTimeSensor* idle = added(0, 0, 1, 0, 100);
    KrSFTime start = 105;
    // An idle sensor accepts a new start time and goes back to waiting for its first step.
    EXPECT_EQ(krGFsetTimeSensorField(&idle->head, krGEfieldStartTime, krGEsfTime, &start), 0);
    EXPECT_EQ(idle->state, krGEtimeSensorWaitingForFirstInvocation);
    krSetTimerValue(0, 0, 1000); // discrete steps only
    EXPECT_EQ(frameAt(105), (Events{"isActive TRUE", "cycleTime 105", "fraction 0", "time 105"}));
}

TEST_F(TimeSensorTest, ACopyOfARunningSensorStartsStopped) {
    KrTimeSensor* running = added(100, 0, 1, 1, 90);
    frameAt(100);
    KrTimeSensor* copy = krGFnewCopyKrTimeSensor(running);
    ASSERT_NE(copy, nullptr);
    // The copy keeps loop but has no queued step, is idle and is inactive.
    EXPECT_EQ(copy->pRefHandler, nullptr);
    EXPECT_EQ(copy->state, krGEtimeSensorIdle);
    EXPECT_EQ(copy->isActive, 0);
    EXPECT_EQ(copy->loop, 1);
    // Disabling the copy must not look for a handler it never had.
    KrSFBool no = 0;
    EXPECT_EQ(krGFsetTimeSensorField(&copy->head, krGEfieldEnabled, krGEsfBool, &no), 0);
    EXPECT_EQ(krGFdeleteKrTimeSensor(copy), 0);
}

TEST_F(TimeSensorTest, RemovingASensorTakesItsStepOffTheQueue) {
    KrTimeSensor* waiting = added(100, 0, 1, 1, 90);
    // Removing the sensor takes it out of the world's sensor list and its step off the queue,
    // before the sensor is deleted.
    EXPECT_EQ(krGFremoveTimeSensor(waiting), 0);
    EXPECT_EQ(queued(), 0);
    EXPECT_EQ(world->timeSensorNodes, nullptr);
    EXPECT_EQ(krGFdeleteKrTimeSensor(waiting), 0);
}

// The world's clear deletes a sensor with a queued step: the queue must still
// be there when the sensor takes its step out (the sanitizer build checks).
TEST_F(TimeSensorTest, ClearingAWorldWithAWaitingSensor) {
    added(100, 0, 1, 1, 90);
    EXPECT_EQ(krClearWorldContents(world), 0);
    EXPECT_EQ(world->timeOuts, nullptr);
}

struct TimeConversion {
    double seconds;
    int32_t wholeSeconds;
    int32_t milliseconds;
};

TEST(TimeSensorConversion, SecondsBecomeTimeRecordsRoundedAndClamped) {
    const TimeConversion cases[] = {
        {2.5, 2, 500},      {2.3, 2, 300}, {0.0004, 0, 0}, {0.0006, 0, 1},
        {-5.0, 0, 0},       {1e300, -1, 999},
    };
    for (const TimeConversion& c : cases) {
        KrTime time{};
        EXPECT_EQ(krGFconvKrSFTime2KrTime(&time, &c.seconds), 0);
        EXPECT_EQ(time.seconds, c.wholeSeconds) << c.seconds;
        EXPECT_EQ(time.milliseconds, c.milliseconds) << c.seconds;
    }
    KrTime record{3, 250};
    KrSFTime seconds = 0;
    EXPECT_EQ(krGFconvKrTime2KrSFTime(&seconds, &record), 0);
    EXPECT_EQ(seconds, 3.25);
}

} // namespace
