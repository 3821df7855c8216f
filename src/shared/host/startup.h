#pragma once
// Library start-up and shutdown, exit functions and the clock.
//
// A host calls krInit once before it creates a world. Exit functions are
// callbacks a module registers to release what it holds when the library, or
// one world, is taken down; each table has ten slots and runs last in, first
// out. krGetTimeOfDay is the library's only source of time.

#include <cstdint>
#include <functional>

struct KrWorld;

// 0, or -1 after a library error (which ends the process while the "error"
// flag is on): the viewer did not start or no word dictionary could be made.
int krInit();
// Runs the global exit functions, then drops the message table and the word
// dictionary (words registered before are invalid afterwards). Always 0.
int krExit();
// Shows the credits text of the message table.
void krShowCredits();

inline constexpr int kKrExitFunctionSlots = 10;

void krInitExitFunction();
// 0, or -1 (nothing stored) when all slots are in use.
int krAddExitFunction(void (*function)());
// Calls each registered function once, the last registered first; the table
// keeps them.
void krExecExitFunctions();

void krInitWorldExitFunction(KrWorld* world);
int krAddWorldExitFunction(KrWorld* world, void (*function)(KrWorld* world));
// Calls each of the world's functions with the world, the last registered
// first. They may run more than once over a world's life, so each must leave
// what it released empty.
void krExecWorldExitFunctions(KrWorld* world);

// A point in time. Times compare by seconds, then milliseconds, as unsigned
// numbers.
struct KrTime {
    int32_t seconds;
    int32_t milliseconds; // 0..999
};

// Fills now with the current time; successive readings never go back.
void krGetTimeOfDay(KrTime* now);

// Where krGetTimeOfDay reads the time. An empty clock restores the system's
// wall clock; the previous clock is returned.
using KrClock = std::function<KrTime()>;
KrClock krSetClock(KrClock clock);

// A clock for tests: the time stands still until the test moves it.
class KrManualClock {
  public:
    explicit KrManualClock(KrTime start = {1000, 0})
        : now_(start), previous_(krSetClock([this] { return now_; })) {}
    ~KrManualClock() { krSetClock(std::move(previous_)); }
    KrManualClock(const KrManualClock&) = delete;
    KrManualClock& operator=(const KrManualClock&) = delete;

    void set(KrTime time) { now_ = time; }
    void advance(int32_t milliseconds) {
        const int64_t total = int64_t{now_.seconds} * 1000 + now_.milliseconds + milliseconds;
        const int64_t seconds = total >= 0 ? total / 1000 : -((999 - total) / 1000);
        now_.seconds = static_cast<int32_t>(seconds);
        now_.milliseconds = static_cast<int32_t>(total - seconds * 1000);
    }

  private:
    KrTime now_;
    KrClock previous_;
};
