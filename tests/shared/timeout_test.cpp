#include "nodes/timeout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "base/node_types.h"
#include "host/startup.h"
#include "nodes/event_handler.h"
#include "nodes/node_head.h"
#include "scene/world.h"

namespace {

std::vector<const char*> runs;
int periodicResult = 0;

int note(KrNode*, KrEvent* event, const char* userData) {
    EXPECT_EQ(event->type, kKrEventTimeOut);
    runs.push_back(userData);
    return periodicResult;
}

class TimeOutTest : public ::testing::Test {
  protected:
    void SetUp() override {
        krResetFlags();
        runs.clear();
        periodicResult = 0;
        world = krNewWorld("file:///scene.wrl");
        ASSERT_NE(world, nullptr);
        krGFinitKrNode(&owner, krGETimeSensor, nullptr);
        owner.world = world;
    }
    void TearDown() override {
        EXPECT_EQ(krDeleteWorld(world), 0);
        krGFclearKrNode(&owner);
        krResetFlags();
    }

    std::vector<const char*> queue() const {
        std::vector<const char*> names;
        for (KrTimeOutHandlerList* h = world->timeOuts; h != nullptr; h = h->next)
            names.push_back(h->userData);
        return names;
    }

    KrManualClock clock{{10, 0}};
    KrWorld* world = nullptr;
    KrNode owner{};
};

TEST_F(TimeOutTest, DueTimesCarryMillisecondsIntoSeconds) {
    clock.set({5, 999});
    KrTimeOutHandlerList* a = krAddNativeTimeOutHandler(&owner, 1, note, "a", 0);
    EXPECT_EQ(a->dueSeconds, 6u);
    EXPECT_EQ(a->dueMilliseconds, 0u);
    clock.set({5, 800});
    KrTimeOutHandlerList* b = krAddNativeTimeOutHandler(&owner, 2500, note, "b", 0);
    EXPECT_EQ(b->dueSeconds, 8u);
    EXPECT_EQ(b->dueMilliseconds, 300u);
}

TEST_F(TimeOutTest, EqualDueTimesGoBehindTheHeadButInFrontOfTheOthers) {
    krAddNativeTimeOutHandler(&owner, 500, note, "A", 0);
    krAddNativeTimeOutHandler(&owner, 500, note, "B", 0);
    krAddNativeTimeOutHandler(&owner, 500, note, "C", 0);
    krAddNativeTimeOutHandler(&owner, 100, note, "D", 0);
    std::vector<std::string> names;
    for (const char* name : queue())
        names.emplace_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"D", "A", "C", "B"}));

    clock.set({10, 499});
    EXPECT_EQ(krWakeUpTask(world), 0);
    ASSERT_EQ(runs.size(), 1u);
    clock.set({10, 500});
    EXPECT_EQ(krWakeUpTask(world), 0);
    EXPECT_EQ(runs.size(), 4u);
    EXPECT_EQ(world->timeOuts, nullptr);
}

TEST_F(TimeOutTest, APeriodicHandlerCatchesUpAndStopsWhenItsCallbackSaysSo) {
    krAddNativeTimeOutHandler(&owner, 100, note, "tick", 1);
    clock.set({10, 450});
    EXPECT_EQ(krWakeUpTask(world), 0);
    EXPECT_EQ(runs.size(), 4u) << "due at 100, 200, 300 and 400";
    periodicResult = 1;
    clock.set({10, 500});
    EXPECT_EQ(krWakeUpTask(world), 0);
    EXPECT_EQ(runs.size(), 5u);
    EXPECT_EQ(world->timeOuts, nullptr);
}

TEST_F(TimeOutTest, APeriodicHandlerWithoutIntervalRunsOncePerWakeUp) {
    krAddNativeTimeOutHandler(&owner, 0, note, "busy", 1);
    EXPECT_EQ(krWakeUpTask(world), 0);
    EXPECT_EQ(krWakeUpTask(world), 0);
    EXPECT_EQ(runs.size(), 2u);
}

TEST_F(TimeOutTest, RemovingAndRefreshing) {
    KrTimeOutHandlerList* a = krAddNativeTimeOutHandler(&owner, 100, note, "a", 0);
    EXPECT_EQ(krRefreshTimeout(nullptr), -1);
    clock.set({20, 0});
    EXPECT_EQ(krRefreshTimeout(world), 0);
    EXPECT_EQ(a->dueSeconds, 20u);
    EXPECT_EQ(a->dueMilliseconds, 100u);
    krRemoveTimeOutHandler(&owner, a);
    EXPECT_EQ(world->timeOuts, nullptr);
    EXPECT_EQ(krRefreshTimeout(world), -1);
}

} // namespace
