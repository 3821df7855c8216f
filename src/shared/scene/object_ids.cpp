#include "scene/object_ids.h"

const KrId krInvalidId = 0;

namespace {

struct IdCounter {
    int32_t mode = 1;
    KrId first = krInvalidId;
    KrId last = krInvalidId;
    KrId next = krInvalidId;
    int32_t sharedNodeNumbering = 0;
};

constexpr int kCounterCount = 5;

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
