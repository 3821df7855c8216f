/*
 * Tests the world's time-out queue. A handler added with an interval in milliseconds is due at the
 * clock time plus that interval. It is kept in world->timeOuts by due time, and krWakeUpTask runs
 * every handler that is due. A periodic handler is moved on from its old due time and stays until
 * its callback returns nonzero. Native handlers hang off `owner`, a time-sensor node pointed at
 * the world; script handlers hang off objects the fixture makes and deletes before the world. The
 * manual clock starts at 10 s 0 ms.
 */
#include "nodes/timeout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "base/node_types.h"
#include "host/startup.h"
#include "nodes/event_handler.h"
#include "nodes/node_head.h"
#include "scene/object.h"
#include "scene/world.h"

namespace {

// Each handler's user data, in the order the handlers ran.
std::vector<const char*> runs;
// What `note` returns. A nonzero result ends a periodic handler.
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
        // Set by hand so that handlers added for `owner` go into this world's queue.
        owner.world = world;
    }
    void TearDown() override {
        for (KrObj* obj : objects)
            krDeleteKrObj(obj);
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

    KrObj* makeObject() {
        KrObj* obj = nullptr;
        EXPECT_EQ(krNewKrObj(world, &obj, 0), 0);
        objects.push_back(obj);
        return obj;
    }

    std::vector<KrObj*> objects;
    KrManualClock clock{{10, 0}};
    KrWorld* world = nullptr;
    KrNode owner{};
};

TEST_F(TimeOutTest, DueTimesCarryMillisecondsIntoSeconds) {
    clock.set({5, 999});
    KrTimeOutHandlerList* a = krAddNativeTimeOutHandler(&owner, 1, note, "a", 0);
    // Milliseconds carry into seconds: 5.999 + 1 ms = 6.000, and 5.800 + 2500 ms = 8.300.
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
    // D is due first. A was first of the three 500 ms handlers and stays behind D. C, the last
    // added, went in ahead of B, so equal due times land just behind the first of their run.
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
    // From 10.000 every 100 ms, a wake-up at 10.450 runs four times in one call. The next due time
    // then moves on from the old one to 10.500, not from the clock.
    EXPECT_EQ(runs.size(), 4u) << "due at 100, 200, 300 and 400, all before the wake-up";
    ASSERT_NE(world->timeOuts, nullptr);
    EXPECT_EQ(world->timeOuts->dueMilliseconds, 500u) << "counted from the old due time";
    EXPECT_EQ(krWakeUpTask(world), 0);
    EXPECT_EQ(runs.size(), 4u) << "nothing is due until 500";
    periodicResult = 1;
    clock.set({10, 700});
    // At 10.700 the handler is due, but its first run returns 1, so it runs once and leaves the
    // queue.
    EXPECT_EQ(krWakeUpTask(world), 0);
    EXPECT_EQ(runs.size(), 5u);
    EXPECT_EQ(world->timeOuts, nullptr);
}

TEST_F(TimeOutTest, APeriodicHandlerAtTheClocksLastMomentRunsOncePerWakeUp) {
    // The due time cannot move past the clock's end, so the handler stays due.
    clock.set({-1, 999});
    // Seconds of -1 is the clock's last whole second. The due time saturates at UINT32_MAX, stays
    // due, and runs once per wake-up rather than looping.
    ASSERT_NE(krAddNativeTimeOutHandler(&owner, 100, note, "end", 1), nullptr);
    EXPECT_EQ(krWakeUpTask(world), 0);
    EXPECT_EQ(runs.size(), 1u);
    EXPECT_EQ(krWakeUpTask(world), 0);
    EXPECT_EQ(runs.size(), 2u);
    ASSERT_NE(world->timeOuts, nullptr);
    EXPECT_EQ(world->timeOuts->dueSeconds, UINT32_MAX);
}

TEST_F(TimeOutTest, IntervalsThatCannotBeKeptAreRefused) {
    std::string reports;
    KrDiagnosticSink previous =
        krSetDiagnosticSink([&reports](std::string_view text) { reports += text; });
    // A periodic handler with a zero interval is refused, and so is a negative interval, whether
    // periodic or not. Each refusal reports its value.
    EXPECT_EQ(krAddNativeTimeOutHandler(&owner, 0, note, "busy", 1), nullptr);
    KrObj* obj = makeObject();
    EXPECT_EQ(krAddTimeOutHandler(obj, nullptr, -1, 1, "f", "u", 1), nullptr);
    EXPECT_EQ(krAddTimeOutHandler(obj, nullptr, -1, 1, "f", "u", 0), nullptr);
    EXPECT_EQ(krAddTimeOutHandler(obj, nullptr, 0, 1, "f", "u", 1), nullptr);
    krSetDiagnosticSink(previous);
    EXPECT_EQ(world->timeOuts, nullptr);
    EXPECT_EQ(reports, "KrWarning: krAddTimeOutHandler: invalid interval 0\n"
                       "KrWarning: krAddTimeOutHandler: invalid interval -1\n"
                       "KrWarning: krAddTimeOutHandler: invalid interval -1\n"
                       "KrWarning: krAddTimeOutHandler: invalid interval 0\n");
    EXPECT_NE(krAddTimeOutHandler(obj, nullptr, 0, 1, "f", "u", 0), nullptr)
        << "a one-shot handler may be due at once";
}

TEST_F(TimeOutTest, DueTimesStopAtTheEndOfTheClockInsteadOfWrapping) {
    clock.set({static_cast<int32_t>(0x7fffffff), 900});
    KrTimeOutHandlerList* a = krAddNativeTimeOutHandler(&owner, UINT32_MAX, note, "far", 0);
    ASSERT_NE(a, nullptr);
    // UINT32_MAX ms is 4294967 s 295 ms, and 900 + 295 = 1195 ms carries one second. So the due
    // time is 0x7fffffff + 4294967 + 1 s with 195 ms, which still fits in 32 bits.
    EXPECT_EQ(a->dueSeconds, 0x7fffffffu + 4294967u + 1u);
    EXPECT_EQ(a->dueMilliseconds, 195u);
    EXPECT_EQ(krWakeUpTask(world), 0);
    EXPECT_TRUE(runs.empty()) << "a far due time must not wrap round to one already past";
}

TEST_F(TimeOutTest, FileHandlersKeepTheirTextAndNeverCallIt) {
    KrObj* obj = makeObject();
    // With this empty file argument, kind 1 keeps its function text and a script entry, kind 4
    // keeps neither, and kinds 2 and 3 are refused.
    KrTimeOutHandlerList* tcl = krAddTimeOutHandler(obj, "", 100, 1, "tick", "u", 1);
    ASSERT_NE(tcl, nullptr);
    EXPECT_STREQ(tcl->function, "tick");
    EXPECT_NE(tcl->scriptEntry, nullptr);
    // The text names a C function; it is never taken for one.
    KrTimeOutHandlerList* native = krAddTimeOutHandler(obj, "", 100, 4, "abort", "u", 0);
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->callback, nullptr);
    EXPECT_EQ(native->function, nullptr);
    EXPECT_EQ(krAddTimeOutHandler(obj, "", 100, 2, "f", "u", 0), nullptr);
    EXPECT_EQ(krAddTimeOutHandler(obj, "", 100, 3, "f", "u", 0), nullptr);
    // At 11.000 the one-shot kind 4 handler, due at 10.100, runs with no callback and leaves the
    // queue.
    clock.set({11, 0});
    EXPECT_EQ(krWakeUpTask(world), 0);
    ASSERT_NE(world->timeOuts, nullptr) << "the periodic Tcl handler stays";
    EXPECT_EQ(world->timeOuts, tcl);
    EXPECT_EQ(tcl->next, nullptr) << "the one-shot native handler ran (nothing) and left";

    // Due at 10.100 and every 100 ms after: it caught up to the wake-up at 11.
    std::string dump;
    appendTimeOutDump(dump, obj);
    EXPECT_EQ(dump, "  function = (Tcl) tick\n"
                    "  user data = u\n"
                    "  expire = 11 sec 100 milli_sec\n"
                    "  cycle = 100\n"
                    "  task type = periodic\n");
}

TEST_F(TimeOutTest, RemovingAndRefreshing) {
    KrTimeOutHandlerList* a = krAddNativeTimeOutHandler(&owner, 100, note, "a", 0);
    // A null world is refused with -1. Refreshing then reschedules each handler from the clock, so
    // at 20.000 the 100 ms handler becomes due at 20.100.
    EXPECT_EQ(krRefreshTimeout(nullptr), -1);
    clock.set({20, 0});
    EXPECT_EQ(krRefreshTimeout(world), 0);
    EXPECT_EQ(a->dueSeconds, 20u);
    EXPECT_EQ(a->dueMilliseconds, 100u);
    krRemoveTimeOutHandler(&owner, a);
    EXPECT_EQ(world->timeOuts, nullptr);
    // Once the queue is empty, refreshing returns -1.
    EXPECT_EQ(krRefreshTimeout(world), -1);
}

} // namespace
