// Bounded waits for tests that watch a server work in other threads: one
// helper polls a condition until a deadline, and one clock lets a test pass
// the server's timer time without waiting for it.
#pragma once

#include "output.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

// Polls `condition` until it holds (true) or `within` has passed (false).
// Callers assert on the result, so a wait that runs out fails the test
// rather than reading as "nothing came".
template <typename Condition>
bool eventually(Condition condition,
                std::chrono::steady_clock::duration within = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    // Most conditions hold within microseconds: the pause between looks
    // starts short and grows to a millisecond, so a quick answer is not
    // waited for a whole millisecond and a slow one costs little processor.
    std::chrono::microseconds pause(20);
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(pause);
        pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(1));
    }
}

// The server's timers in tests run on steady time plus what the test has let
// pass (TestTimerClock::pass), so an opening's time-out or the console's
// answer delay costs the test no real seconds.
class TestTimerClock {
  public:
    TestTimerClock() { setServerTimerClock(now); }
    ~TestTimerClock() { setServerTimerClock(nullptr); }
    TestTimerClock(const TestTimerClock&) = delete;
    TestTimerClock& operator=(const TestTimerClock&) = delete;

    static void pass(std::chrono::steady_clock::duration time) { passed() += time.count(); }

  private:
    static std::atomic<std::chrono::steady_clock::rep>& passed() {
        static std::atomic<std::chrono::steady_clock::rep> total{0};
        return total;
    }
    static std::chrono::steady_clock::time_point now() {
        return std::chrono::steady_clock::now() + std::chrono::steady_clock::duration(passed());
    }
};
