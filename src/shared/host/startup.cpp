#include "host/startup.h"

#include <chrono>

#include "base/diagnostics.h"
#include "base/dictionary.h"
#include "host/hooks.h"
#include "host/messages.h"
#include "scene/world.h"

namespace {

constexpr int kCreditsMessage = 99;

struct GlobalExitTable {
    void (*functions[kKrExitFunctionSlots])();
    int16_t count;
};

// Process-wide: these functions run when the library itself goes down, after
// every world; each world keeps a table of its own.
GlobalExitTable globalExitTable;

// One slot-table shape serves the process table and every world's table.
template <class Function>
int addToTable(Function (&functions)[kKrExitFunctionSlots], int16_t& count, Function function) {
    if (!function || count < 0 || count >= kKrExitFunctionSlots)
        return -1;
    functions[count++] = function;
    return 0;
}

// The count is read once, so a function that registers another while the
// table runs does not make the loop run past what was there.
template <class Function, class... Arguments>
void runTable(Function (&functions)[kKrExitFunctionSlots], int16_t count, Arguments... arguments) {
    const int last = count < kKrExitFunctionSlots ? count : kKrExitFunctionSlots;
    for (int i = last - 1; i >= 0; --i)
        if (functions[i])
            functions[i](arguments...);
}

// The wall clock, held back so that a reading never precedes the one before
// (the system time may be set back while the library runs).
KrTime readSystemClock() {
    static KrTime latest{0, 0};
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    const KrTime now{static_cast<int32_t>(milliseconds / 1000),
                     static_cast<int32_t>(milliseconds % 1000)};
    const bool earlier = now.seconds < latest.seconds ||
                         (now.seconds == latest.seconds && now.milliseconds < latest.milliseconds);
    if (!earlier)
        latest = now;
    return latest;
}

KrClock& currentClock() {
    static KrClock clock = readSystemClock;
    return clock;
}

} // namespace

int krInit() {
    krInitExitFunction();
    if (krInitViewer() != 0) {
        krError("krInit() : fails to initialize viewer.");
        return -1;
    }
    // A second start-up keeps the dictionary: worlds alive may hold its words.
    if (!pGlobalWordDictionary)
        pGlobalWordDictionary = krGFnewKrDictionary(0);
    if (!pGlobalWordDictionary) {
        krError("krInit : fail to initialize the global word dictionary.");
        return -1;
    }
    if (krGFinitMessageTable() == -1)
        krError("krInit : fail to initialize the bilingual message table.");
    return 0;
}

int krExit() {
    krExecExitFunctions();
    krGFdeleteMessageTable();
    krGFdeleteKrDictionary(pGlobalWordDictionary);
    pGlobalWordDictionary = nullptr;
    return 0;
}

void krShowCredits() {
    krGFpopupMessage(__LINE__, __FILE__, 0, kCreditsMessage);
}

void krInitExitFunction() {
    globalExitTable.count = 0;
}

int krAddExitFunction(void (*function)()) {
    return addToTable(globalExitTable.functions, globalExitTable.count, function);
}

void krExecExitFunctions() {
    runTable(globalExitTable.functions, globalExitTable.count);
}

void krInitWorldExitFunction(KrWorld* world) {
    if (world)
        world->exitFunctionCount = 0;
}

int krAddWorldExitFunction(KrWorld* world, void (*function)(KrWorld* world)) {
    if (!world)
        return -1;
    return addToTable(world->exitFunctions, world->exitFunctionCount, function);
}

void krExecWorldExitFunctions(KrWorld* world) {
    if (world)
        runTable(world->exitFunctions, world->exitFunctionCount, world);
}

void krGetTimeOfDay(KrTime* now) {
    if (now)
        *now = currentClock()();
}

KrClock krSetClock(KrClock clock) {
    KrClock previous = std::move(currentClock());
    currentClock() = clock ? std::move(clock) : KrClock(readSystemClock);
    return previous;
}
