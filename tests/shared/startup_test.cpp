/*
 * Tests start-up and shutdown of the host: the global and per-world exit-function tables, krInit
 * and krExit bringing the shared word dictionary and message table up and down, a viewer that
 * fails to start, and the manual and system clocks. Templates stamp out one distinct function per
 * index, and each one appends its index to the shared `calls` vector, so the order of calls can be
 * compared as a list. The fixture empties `calls` and resets the exit table, the flags and the
 * viewer hooks both before and after each test. This keeps one test's registrations from running
 * in the next.
 */
#include "host/startup.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/diagnostics.h"
#include "base/dictionary.h"
#include "host/hooks.h"
#include "host/messages.h"
#include "scene/world.h"

namespace {

// Records which numbered callbacks ran, in order. The exit tables hold plain function pointers
// with no user data, so a file-level vector is what the callbacks can reach.
std::vector<int> calls;

template <int N> void recordGlobal() {
    calls.push_back(N);
}
template <int N> void recordWorld(KrWorld*) {
    calls.push_back(N);
}

// Expands the index pack into one pointer per index. For example, make_integer_sequence<int, 11>
// gives recordGlobal<0> through recordGlobal<10>: eleven distinct addresses, one more than a table
// holds.
template <int... N> std::vector<void (*)()> globalFunctions(std::integer_sequence<int, N...>) {
    return {&recordGlobal<N>...};
}
template <int... N>
std::vector<void (*)(KrWorld*)> worldFunctions(std::integer_sequence<int, N...>) {
    return {&recordWorld<N>...};
}

class StartupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        calls.clear();
        krInitExitFunction();
        krResetFlags();
        krResetViewerHooks();
    }
    void TearDown() override {
        krInitExitFunction();
        krResetViewerHooks();
        krResetFlags();
    }
};

TEST_F(StartupTest, ExitFunctionsRunLastInFirstOutAndStayRegistered) {
    const auto functions = globalFunctions(std::make_integer_sequence<int, 11>{});
    krExecExitFunctions();
    EXPECT_TRUE(calls.empty());

    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(krAddExitFunction(functions[i]), 0) << i;
    // Ten entries fill the table, so the eleventh add returns -1.
    EXPECT_EQ(krAddExitFunction(functions[10]), -1);

    krExecExitFunctions();
    EXPECT_EQ(calls, (std::vector<int>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
    // Running the table does not empty it, so a second run repeats all ten calls and `calls` grows
    // from 10 to 20 entries.
    krExecExitFunctions();
    EXPECT_EQ(calls.size(), 20u);

    krInitExitFunction();
    calls.clear();
    krExecExitFunctions();
    EXPECT_TRUE(calls.empty());
    // A null function is refused even though the freshly emptied table has room.
    EXPECT_EQ(krAddExitFunction(nullptr), -1);
}

TEST_F(StartupTest, WorldExitFunctionsGetTheirWorld) {
    KrWorld world{};
    krInitWorldExitFunction(&world);
    // Static because the lambdas below must have no captures to convert to a plain KrWorld*
    // function pointer.
    static KrWorld* seen = nullptr;
    const auto functions = worldFunctions(std::make_integer_sequence<int, 11>{});
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(krAddWorldExitFunction(&world, functions[i]), 0);
    EXPECT_EQ(krAddWorldExitFunction(&world, functions[10]), -1);
    EXPECT_EQ(krAddWorldExitFunction(&world, [](KrWorld* w) { seen = w; }), -1);

    // Emptying the table makes room again. Two recorders plus the lambda fit, and they run
    // last-in-first-out, so the lambda runs first and `calls` shows only 1 then 0.
    krInitWorldExitFunction(&world);
    EXPECT_EQ(krAddWorldExitFunction(&world, functions[0]), 0);
    EXPECT_EQ(krAddWorldExitFunction(&world, functions[1]), 0);
    EXPECT_EQ(krAddWorldExitFunction(&world, [](KrWorld* w) { seen = w; }), 0);
    krExecWorldExitFunctions(&world);
    EXPECT_EQ(seen, &world);
    EXPECT_EQ(calls, (std::vector<int>{1, 0}));
}

TEST_F(StartupTest, InitAndExitBringTheSharedStateUpAndDown) {
    ASSERT_EQ(krInit(), 0);
    ASSERT_NE(pGlobalWordDictionary, nullptr);
    char text[kKrResourceStringSize];
    EXPECT_EQ(krGFgetResourceString(7, text), 0);
    EXPECT_STREQ(text, "URL is too long.");
    EXPECT_NE(krGFregisterGlobalWord("children"), nullptr);

    // krExit runs the exit table before the shared pointers are cleared. After the second krInit
    // and krExit, `calls` is still {1}, which shows that the table was emptied between the two
    // runs.
    krAddExitFunction(&recordGlobal<1>);
    EXPECT_EQ(krExit(), 0);
    EXPECT_EQ(calls, std::vector<int>{1});
    EXPECT_EQ(pGlobalWordDictionary, nullptr);
    EXPECT_EQ(pMsgTableEng, nullptr);

    // Starting again begins afresh, with an empty exit table.
    ASSERT_EQ(krInit(), 0);
    EXPECT_NE(pGlobalWordDictionary, nullptr);
    EXPECT_EQ(krExit(), 0);
    EXPECT_EQ(calls, std::vector<int>{1});
}

TEST_F(StartupTest, AViewerThatFailsToStartIsALibraryError) {
    // The hook returns nonzero, which krInit treats as a viewer failure. The trap turns the fatal
    // exit into a KrFatalExit exception so the test can check its status of 1.
    krViewerHooks().krInitViewer = [] { return 3; };
    {
        KrDiagnosticCapture capture;
        KrFatalTrap trap;
        try {
            krInit();
            ADD_FAILURE() << "krInit went on after the viewer failed";
        } catch (const KrFatalExit& exit) {
            EXPECT_EQ(exit.status, 1);
        }
        EXPECT_EQ(capture.take(), "KrError: krInit() : fails to initialize viewer.\n");

        // With KR_FLAG_ERROR off, the same failure is neither reported nor fatal: krInit just
        // returns -1. In both cases the dictionary is left null.
        krOffFlags(KR_FLAG_ERROR);
        EXPECT_EQ(krInit(), -1);
        EXPECT_EQ(capture.take(), "");
    }
    EXPECT_EQ(pGlobalWordDictionary, nullptr);
}

TEST(Clock, ManualClockSetsAndAdvancesTheTime) {
    KrManualClock clock({100, 900});
    KrTime now{};
    krGetTimeOfDay(&now);
    EXPECT_EQ(now.seconds, 100);
    EXPECT_EQ(now.milliseconds, 900);

    // Advancing carries milliseconds into seconds: 100.900 + 250 ms = 101.150. Going back 151 ms
    // borrows: 101.150 - 0.151 = 100.999.
    clock.advance(250);
    krGetTimeOfDay(&now);
    EXPECT_EQ(now.seconds, 101);
    EXPECT_EQ(now.milliseconds, 150);

    clock.advance(-151);
    krGetTimeOfDay(&now);
    EXPECT_EQ(now.seconds, 100);
    EXPECT_EQ(now.milliseconds, 999);

    clock.set({7, 5});
    krGetTimeOfDay(&now);
    EXPECT_EQ(now.seconds, 7);
    EXPECT_EQ(now.milliseconds, 5);
    // A null destination is accepted; the call is expected to return without writing anything.
    krGetTimeOfDay(nullptr);
}

TEST(Clock, SystemClockNeverGoesBack) {
    KrTime previous{};
    krGetTimeOfDay(&previous);
    // Checks that the system clock gives seconds since the epoch and not since some local start.
    EXPECT_GT(previous.seconds, 1'600'000'000);
    for (int i = 0; i < 1000; ++i) {
        KrTime now{};
        krGetTimeOfDay(&now);
        ASSERT_GE(now.milliseconds, 0);
        ASSERT_LE(now.milliseconds, 999);
        // Reads are compared seconds first, then milliseconds. Over a thousand reads the time must
        // never decrease, and milliseconds must stay within 0..999.
        ASSERT_TRUE(now.seconds > previous.seconds ||
                    (now.seconds == previous.seconds && now.milliseconds >= previous.milliseconds));
        previous = now;
    }
}

} // namespace
