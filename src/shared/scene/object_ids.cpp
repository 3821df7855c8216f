#include "scene/object_ids.h"

#include <algorithm>
#include <iterator>

const KrId krInvalidId = 0;

namespace {

using IdCounter = KrIdCounter;
constexpr int kCounterCount = kKrIdCounterCount;

IdCounter counters[kCounterCount];
int currentCounter = 0;

// Ids step with the wrap-around of 32-bit arithmetic: a range ending at the
// largest id runs into the smallest one, which lies outside it.
KrId followingId(KrId id) {
    return static_cast<KrId>(static_cast<uint32_t>(id) + 1u);
}

int setUpCounter(IdCounter& counter, KrId first, KrId last, int mode) {
    if (first > last) {
        return -1;
    }
    counter = IdCounter{mode, first, last, first, 0};
    return 0;
}

} // namespace

KrIdCounterStackKeeper::KrIdCounterStackKeeper() : current_(currentCounter) {
    std::copy(std::begin(counters), std::end(counters), std::begin(saved_));
}

KrIdCounterStackKeeper::~KrIdCounterStackKeeper() {
    std::copy(std::begin(saved_), std::end(saved_), std::begin(counters));
    currentCounter = current_;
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
    for (IdCounter& counter : counters) {
        counter = IdCounter{};
    }
    currentCounter = 0;
}

int krSetupIdCounter(KrId first, KrId last, int mode) {
    return setUpCounter(counters[currentCounter], first, last, mode);
}

int krPushIdCounter(KrId first, KrId last, int mode) {
    if (currentCounter + 1 >= kCounterCount) {
        return -1;
    }
    if (setUpCounter(counters[currentCounter + 1], first, last, mode) != 0) {
        return -1;
    }
    ++currentCounter;
    return 0;
}

int krPopIdCounter() {
    if (currentCounter == 0) {
        return -1;
    }
    --currentCounter;
    return 0;
}

int krNewId(KrId* out, int request) {
    IdCounter& counter = counters[currentCounter];
    *out = krInvalidId;
    if (counter.sharedNodeNumbering) {
        return 0;
    }
    if (counter.mode != 0 && request == 0) {
        return -1;
    }
    if (counter.next == krInvalidId) {
        return -1;
    }
    if (counter.next < counter.first || counter.next > counter.last) {
        return -6;
    }
    *out = counter.next;
    counter.next = followingId(counter.next);
    return 0;
}

int krNewKBSNId(KrId* out) {
    IdCounter& counter = counters[currentCounter];
    if (!counter.sharedNodeNumbering) {
        counter.sharedNodeNumbering = 1;
        counter.next = counter.first;
    }
    *out = counter.next;
    counter.next = followingId(counter.next);
    return 0;
}
