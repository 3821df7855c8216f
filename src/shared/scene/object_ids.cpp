/*
 * Hands out object ids from a stack of counters kept in the shared scene state. Each counter has a
 * range first..last and a next id; krNewId and krNewKBSNId only touch the current one. A push sets
 * up the counter above and makes it current only when that setup succeeds, and a pop steps back
 * down, leaving the upper counter as it was.
 */
#include "scene/object_ids.h"

#include "scene/scene_state.h"

const KrId krInvalidId = 0;

namespace {

using IdCounter = KrIdCounter;
constexpr int kCounterCount = kKrIdCounterCount;

IdCounterStack& stack() {
    return sceneState().ids;
}

IdCounter& currentCounter() {
    IdCounterStack& ids = stack();
    return ids.counters[ids.current];
}

// Ids step with the wrap-around of 32-bit arithmetic: a range ending at the
// largest id runs into the smallest one, which lies outside it.
KrId followingId(KrId id) {
    return static_cast<KrId>(static_cast<uint32_t>(id) + 1u);
}

int setUpCounter(IdCounter& counter, KrId first, KrId last, int mode) {
    if (first > last) {
        return -1;
    }
    // Every new range starts handing out at first, with shared-node numbering off.
    counter = IdCounter{mode, first, last, first, 0};
    return 0;
}

} // namespace

KrIdCounterStackKeeper::KrIdCounterStackKeeper() : saved_(stack()) {}

KrIdCounterStackKeeper::~KrIdCounterStackKeeper() {
    stack() = saved_;
}

KrId krGetInvalidId() {
    return krInvalidId;
}

int krIdEqual(KrId a, KrId b) {
    return a == b ? 1 : 0;
}

int krIdisValid(KrId id) {
    return id != krInvalidId ? 1 : 0;
}

void krInitKrId() {
    stack() = IdCounterStack{};
}

int krSetupIdCounter(KrId first, KrId last, int mode) {
    return setUpCounter(currentCounter(), first, last, mode);
}

int krPushIdCounter(KrId first, KrId last, int mode) {
    IdCounterStack& ids = stack();
    // With five counters, a push while the fifth is current fails.
    if (ids.current + 1 >= kCounterCount) {
        return -1;
    }
    // The range is checked before current moves, so a rejected first > last leaves the stack
    // unchanged.
    if (setUpCounter(ids.counters[ids.current + 1], first, last, mode) != 0) {
        return -1;
    }
    ++ids.current;
    return 0;
}

int krPopIdCounter() {
    IdCounterStack& ids = stack();
    if (ids.current == 0) {
        return -1;
    }
    --ids.current;
    return 0;
}

int krNewId(KrId* out, int request) {
    IdCounter& counter = currentCounter();
    *out = krInvalidId;
    if (counter.sharedNodeNumbering) {
        return 0;
    }
    if (counter.mode != 0 && request == 0) {
        return -1;
    }
    // A counter never set up has next 0, the invalid id, so it gives nothing.
    if (counter.next == krInvalidId) {
        return -1;
    }
    // For 10..11 this hands out 10, then 11, then returns -6 at 12; a range ending at the largest
    // id wraps below first and stops the same way.
    if (counter.next < counter.first || counter.next > counter.last) {
        return -6;
    }
    *out = counter.next;
    counter.next = followingId(counter.next);
    return 0;
}

int krNewKBSNId(KrId* out) {
    IdCounter& counter = currentCounter();
    if (!counter.sharedNodeNumbering) {
        counter.sharedNodeNumbering = 1;
        // The first call restarts next at first, whatever ids krNewId has already given from this
        // range.
        counter.next = counter.first;
    }
    *out = counter.next;
    counter.next = followingId(counter.next);
    return 0;
}
