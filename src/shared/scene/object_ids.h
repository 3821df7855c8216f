// Object ids and the stack of id counters.
//
// Every file read into a world takes its ids from a range of its own: the
// host sets up the main file's range, and the parser pushes a counter for
// each inline file and pops it afterwards, so objects of different files
// never share an id.
#pragma once

#include <cstdint>

typedef int32_t KrId;

// The id of "no id"; every other value, negative ones included, is valid.
extern const KrId krInvalidId;

KrId krGetInvalidId();
int krIdEqual(KrId a, KrId b);
int krIdisValid(KrId id);

// Puts all five counters back to "no range set up", the bottom one current.
void krInitKrId();

// One counter of the stack.
struct KrIdCounter {
    int32_t mode = 1;
    KrId first = 0;
    KrId last = 0;
    KrId next = 0;
    int32_t sharedNodeNumbering = 0;
};
inline constexpr int kKrIdCounterCount = 5;

// The counters objects take their ids from (SceneState::ids); only the
// current one is used, the ones below it keep their state while it is in
// force.
struct IdCounterStack {
    KrIdCounter counters[kKrIdCounterCount];
    int current = 0;
};

// Keeps the whole counter stack while it lives and puts it back when it goes:
// making a world resets the stack, and a world made in the middle of reading
// another (a PROTO body's world) must not take the reader's ranges away.
class KrIdCounterStackKeeper {
  public:
    KrIdCounterStackKeeper();
    ~KrIdCounterStackKeeper();
    KrIdCounterStackKeeper(const KrIdCounterStackKeeper&) = delete;
    KrIdCounterStackKeeper& operator=(const KrIdCounterStackKeeper&) = delete;

  private:
    IdCounterStack saved_;
};

// Sets up the current counter to hand out first..last. A mode of 0 gives an
// id to every object; any other mode only to objects whose creator asks.
int krSetupIdCounter(KrId first, KrId last, int mode);
int krPushIdCounter(KrId first, KrId last, int mode);
int krPopIdCounter();

// 0 and the next id; -1 (no id to give, not a failure) or -6 (range used up),
// each with the invalid id in `out`.
int krNewId(KrId* out, int request);

// Numbers shared nodes from the counter's first id; while this numbering is
// on, krNewId hands out nothing.
int krNewKBSNId(KrId* out);
