// The aura engine of both server builds.
#include "aura.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Bits of a matrix cell. A cell of 3 means the other agent is inside both auras of the owner.
constexpr int VisualBit = 1;
constexpr int AudioBit = 2;

// Any kind that is not AuraVisual maps to the audio bit.
int bitOf(int kind) {
    return kind == AuraVisual ? VisualBit : AudioBit;
}

// UAids index the matrix directly, so only 0 to AuraSlots-1 may reach a cell. A UAid of 12 is
// refused.
bool validUaid(int uaid) {
    return uaid >= 0 && uaid < AuraSlots;
}

// With no matrix or a bad UAid this reports 0, as if the other agent were in neither aura. The
// collision check may then try to enter again.
int cellOf(const AuraPolicy& policy, int owner, int other) {
    const AuraMatrix* matrix = policy.matrix();
    if (!matrix || !validUaid(owner) || !validUaid(other))
        return 0;
    return matrix->cells[std::size_t(owner)][std::size_t(other)];
}

// Turns one bit on or off and leaves the other bit as it was. With no matrix or a bad UAid nothing
// changes.
void setCell(const AuraPolicy& policy, int owner, int other, int bit, bool on) {
    AuraMatrix* matrix = policy.matrix();
    if (!matrix || !validUaid(owner) || !validUaid(other))
        return;
    int& value = matrix->cells[std::size_t(owner)][std::size_t(other)];
    value = on ? value | bit : value & ~bit;
}

// Returns a reference so that auraIn and auraOut can change the count in place.
int& countFor(AuraAgent& ua, int kind) {
    return kind == AuraVisual ? ua.in_vaura : ua.in_aaura;
}

int radius(const AuraAgent& ua, int kind) {
    return kind == AuraVisual ? ua.v_aura : ua.a_aura;
}

// Applications enter any aura; otherwise an aura holds at most vmax
// browsers, and a browser is in at most vmax auras of a kind.
bool mayEnter(const AuraRules& rules, AuraAgent& owner, AuraAgent& other, int kind) {
    // An application entering is never limited, and auraIn does not count it either. With
    // applicationOwnsWithoutLimit, an application's own aura also takes anyone.
    if (other.kind == KindApplication ||
        (rules.applicationOwnsWithoutLimit && owner.kind == KindApplication))
        return true;
    // Both sides need room. With vmax 4, an owner whose in_vaura is already 4 refuses the entry
    // even when the other agent has room.
    return countFor(owner, kind) < owner.vmax && countFor(other, kind) < other.vmax;
}

// The lists a recomputation walks, in this order.
struct ListWalk {
    int kind;
    // The true side compares the distance with the mover's radius; the false side compares it with
    // the radius of the agent whose aura holds the mover.
    bool mine; // those inside my aura (V1/A1), else those whose aura holds me
};
// The position in this array is also the index into missingMember, so its order matches the V0,
// V1, A0, A1 log lines.
constexpr ListWalk ListWalks[] = {
    {AuraVisual, false},
    {AuraVisual, true},
    {AuraAudio, false},
    {AuraAudio, true},
};

LL& listOf(AuraAgent& ua, const ListWalk& walk) {
    return walk.mine ? insideAura(ua, walk.kind) : holdingAuras(ua, walk.kind);
}

} // namespace

// In these rules every log line is written.
const AuraRules LaterAuraRules{
    .wideDistance = true,
    .applicationOwnsWithoutLimit = true,
    .passOverWhoLeft = true,
    .moverFirst = false,
    .moverGoneAfterEntering = true,
    .leavingMissing = "[D] aura out to Null UA %d\n",
    .enteringMissing = "[D] aura in to Null UA %d\n",
    .enteringMissingOwner = "[D] aura in to Null UA %d \n",
    .missingMember = {"[D] Null UA %d in V0 list of UA %d. Removed.\n",
                      "[D] Null UA %d in V1 list of UA %d. Removed.\n",
                      "[D] Null UA %d in A0 list of UA %d. Removed.\n",
                      "[D] Null ua %d in A1 list of UA %d. Removed.\n"},
    .moverGone = "[W] sender %d deleted while collision check\n",
    .memberGoneWhileLeaving = "[D] list changed in ua destructor\n",
    .moverGoneAfterLeaving = "[D] self delete occured.\n",
};

// Here the unset lines stay silent, the distance is summed in float, and the mover is checked
// before each candidate.
const AuraRules EarlierAuraRules{
    .wideDistance = false,
    .applicationOwnsWithoutLimit = false,
    .passOverWhoLeft = false,
    .moverFirst = true,
    .moverGoneAfterEntering = false,
    .leavingMissing = nullptr,
    .enteringMissing = nullptr,
    .enteringMissingOwner = nullptr,
    .missingMember = {"[W]deleted ua %d in V0 list %d. Removed\n",
                      "[W]deleted ua %d in V1 list %d. Removed\n",
                      "[W]deleted ua %d in A0 list %d. Removed\n",
                      "[W]deleted ua %d in A1 list %d. Removed\n"},
    .moverGone = "[W] sender %d deleted while collision check\n",
    .memberGoneWhileLeaving = nullptr,
    .moverGoneAfterLeaving = nullptr,
};

float auraDistance(const AuraAgent& a, const AuraAgent& b, const AuraRules& rules) {
    // Sums squares in float. The wide path below subtracts in long double, so large coordinates
    // lose less before the result is rounded back to float.
    if (!rules.wideDistance) {
        float sum = 0;
        for (std::size_t i = 0; i < 3; ++i)
            sum += (a.position[i] - b.position[i]) * (a.position[i] - b.position[i]);
        return std::sqrt(sum);
    }
    long double sum = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        const long double d = (long double)a.position[i] - (long double)b.position[i];
        sum += d * d;
    }
    return float(std::sqrt(sum));
}

// rewind resets the list's single cursor and next returns 1 while an entry remains. A copy is
// therefore needed, because any listHolds call or send during a walk would move that same cursor.
std::vector<int> listKeys(LL& list) {
    std::vector<int> keys;
    keys.reserve(std::size_t(list.count()));
    list.rewind();
    int key;
    int value;
    while (list.next(&key, &value) == 1)
        keys.push_back(key);
    return keys;
}

// A linear scan. It rewinds the same cursor listKeys uses, which is why walks iterate over a copy.
bool listHolds(LL& list, int key) {
    list.rewind();
    int found;
    int value;
    while (list.next(&found, &value) == 1)
        if (found == key)
            return true;
    return false;
}

LL& insideAura(AuraAgent& ua, int kind) {
    return kind == AuraVisual ? ua.V1 : ua.A1;
}

LL& holdingAuras(AuraAgent& ua, int kind) {
    return kind == AuraVisual ? ua.V0 : ua.A0;
}

LL& distributionList(AuraAgent& ua) {
    return ua.selector == 1 ? ua.A0 : ua.V0;
}

// Undoes auraIn: the count, both lists and the matrix bit. The count drops only for
// non-applications, as auraIn raised it only for them. Only leaving a visual aura tells the owner
// to remove the object at the other agent's startid.
void auraOut(const AuraPolicy& policy, int owner, int kind, int other) {
    AuraAgent* t = policy.find(other);
    if (!t) {
        if (policy.rules.leavingMissing)
            policy.say.log(policy.rules.leavingMissing, other);
        return;
    }
    AuraAgent* o = policy.find(owner);
    if (!o)
        return;
    if (t->kind != KindApplication)
        countFor(*o, kind) -= 1;
    insideAura(*o, kind).remove(other);
    holdingAuras(*t, kind).remove(owner);
    setCell(policy, owner, other, bitOf(kind), false);
    if (kind == AuraVisual)
        policy.say.removeObject(owner, t->startid);
}

// The lists and the matrix are updated before the first send, because any send may remove either
// agent. Each later send checks again that both are still present.
void auraIn(const AuraPolicy& policy, int owner, int kind, int other) {
    AuraAgent* t = policy.find(other);
    if (!t) {
        if (policy.rules.enteringMissing)
            policy.say.log(policy.rules.enteringMissing, other);
        return;
    }
    AuraAgent* o = policy.find(owner);
    if (!o) {
        if (policy.rules.enteringMissingOwner)
            policy.say.log(policy.rules.enteringMissingOwner, owner);
        return;
    }
    // A refused entry leaves the cell bit clear, so a later collision check tries again.
    if (!mayEnter(policy.rules, *o, *t, kind))
        return;
    if (t->kind != KindApplication)
        countFor(*o, kind) += 1;
    insideAura(*o, kind).append(other, 0);
    holdingAuras(*t, kind).append(owner, 0);
    setCell(policy, owner, other, bitOf(kind), true);
    if (kind != AuraVisual)
        return;
    policy.say.addObject(owner, other);
    // addObject may have removed the owner or the other agent, and then nothing more is sent.
    if (!policy.find(owner) || !policy.find(other))
        return;
    policy.say.positionDirection(owner, other);
    const AuraAgent* described = policy.find(other);
    if (policy.find(owner) && described && described->attrlen != 0)
        policy.say.attribute(owner, other);
}

// Leaves auras only. Each member of the mover's four lists is measured: for V1 and A1 against the
// mover's radius, for V0 and A0 against the member's radius. With radius 10, a distance of 10
// stays inside and 10.5 leaves.
void auraRecompute(const AuraPolicy& policy, int mover) {
    for (std::size_t which = 0; which < std::size(ListWalks); ++which) {
        const ListWalk& walk = ListWalks[which];
        AuraAgent* m = policy.find(mover);
        if (!m)
            return;
        for (int other : listKeys(listOf(*m, walk))) {
            // auraOut sends, so the mover is looked up again for every member.
            m = policy.find(mover);
            if (!m)
                return;
            // An earlier auraOut in this walk may already have taken this member off the list.
            if (policy.rules.passOverWhoLeft && !listHolds(listOf(*m, walk), other))
                continue;
            const AuraAgent* a = policy.find(other);
            // A member that is gone is logged and dropped from the list without any send.
            if (!a) {
                policy.say.log(policy.rules.missingMember[which], other, mover);
                listOf(*m, walk).remove(other);
                continue;
            }
            const float d = auraDistance(*m, *a, policy.rules);
            if (walk.mine && d > float(radius(*m, walk.kind)))
                auraOut(policy, mover, walk.kind, other);
            else if (!walk.mine && d > float(radius(*a, walk.kind)))
                auraOut(policy, other, walk.kind, mover);
        }
    }
}

// Enters auras only. Every other slot is tried from both sides, and an agent exactly at the radius
// enters. The audio aura needs the visual bit set and the audio bit clear.
void auraCollisionCheck(const AuraPolicy& policy, int mover) {
    const auto moverStill = [&] {
        if (policy.find(mover))
            return true;
        policy.say.log(policy.rules.moverGone, mover);
        return false;
    };
    for (int other = 0; other < AuraSlots; ++other) {
        if (other == mover)
            continue;
        // With moverFirst the mover is looked up even before an empty slot is skipped.
        if (policy.rules.moverFirst && !moverStill())
            return;
        if (!policy.find(other))
            continue;
        if (!moverStill())
            return;
        // Run after every auraIn, since its sends may have removed either agent.
        const auto bothStill = [&] {
            const bool still =
                policy.rules.moverGoneAfterEntering ? moverStill() : policy.find(mover) != nullptr;
            return still && policy.find(other);
        };
        // Neither position changes during the four checks, so the distance is computed once per
        // pair.
        const float d = auraDistance(*policy.find(mover), *policy.find(other), policy.rules);
        if (!(cellOf(policy, mover, other) & VisualBit) && d <= float(policy.find(mover)->v_aura))
            auraIn(policy, mover, AuraVisual, other);
        if (!bothStill())
            return;
        if (!(cellOf(policy, other, mover) & VisualBit) && d <= float(policy.find(other)->v_aura))
            auraIn(policy, other, AuraVisual, mover);
        if (!bothStill())
            return;
        // Masking must give exactly VisualBit. A cell of 1 lets the audio aura be entered, 3 means
        // it already is, and 0 means the visual entry was refused, so audio is skipped.
        if ((cellOf(policy, mover, other) & (VisualBit | AudioBit)) == VisualBit &&
            d <= float(policy.find(mover)->a_aura))
            auraIn(policy, mover, AuraAudio, other);
        if (!bothStill())
            return;
        if ((cellOf(policy, other, mover) & (VisualBit | AudioBit)) == VisualBit &&
            d <= float(policy.find(other)->a_aura))
            auraIn(policy, other, AuraAudio, mover);
    }
}

// The direction is stored first. With no position, no aura changes and the packet is passed
// straight on. Otherwise auras are left before the packet is forwarded and entered after it; each
// agent entering is sent positionDirection, which already carries the new position.
void auraMovement(const AuraPolicy& policy, int uaid, int sender,
                  const std::array<float, 3>* position, const std::array<float, 9>* direction,
                  std::span<std::uint8_t> packet) {
    AuraAgent* ua = policy.find(uaid);
    if (!ua)
        return;
    if (direction)
        ua->direction = *direction;
    if (!position) {
        policy.say.forwardMovement(uaid, sender, packet);
        return;
    }
    ua->position = *position;
    auraRecompute(policy, uaid);
    // With the earlier rules this line is null, so the packet is forwarded without checking the
    // mover.
    if (policy.rules.moverGoneAfterLeaving && !policy.find(uaid)) {
        policy.say.log(policy.rules.moverGoneAfterLeaving);
        return;
    }
    policy.say.forwardMovement(uaid, sender, packet);
    auraCollisionCheck(policy, uaid);
}

// The data is cut to the array size: 250 bytes keep 200, so attrlen is 200. Empty data gives
// attrlen 0, and then auraIn sends no attribute.
bool auraKeepAttribute(const AuraPolicy& policy, int uaid, std::span<const std::uint8_t> data) {
    AuraAgent* ua = policy.find(uaid);
    if (!ua)
        return false;
    const std::size_t kept = std::min(data.size(), ua->attribute.size());
    std::copy_n(data.begin(), kept, ua->attribute.begin());
    ua->attrlen = int(kept);
    return true;
}

// First the agent leaves each aura that holds it, through auraOut, so each owner is told. Then it
// is taken off the holding lists of the agents inside its own auras; no remove is sent and no
// count is changed. Last, its matrix row and column are cleared.
bool auraLeaveAll(const AuraPolicy& policy, int uaid) {
    for (int kind : {int(AuraVisual), int(AuraAudio)}) {
        AuraAgent* me = policy.find(uaid);
        if (!me)
            return false;
        for (int other : listKeys(holdingAuras(*me, kind))) {
            if (policy.find(other)) {
                auraOut(policy, other, kind, uaid);
                continue;
            }
            if (policy.rules.memberGoneWhileLeaving)
                policy.say.log(policy.rules.memberGoneWhileLeaving);
            // Earlier auraOut sends may have removed this agent. Later auraOut calls for it then
            // only log and return.
            if ((me = policy.find(uaid)))
                holdingAuras(*me, kind).remove(other);
        }
    }
    AuraAgent* me = policy.find(uaid);
    if (!me)
        return false;
    // Only the other agents' V0 and A0 lists are cleaned here. This agent's own V1, A1 and counts
    // stay as they are.
    for (int kind : {int(AuraVisual), int(AuraAudio)}) {
        for (int other : listKeys(insideAura(*me, kind))) {
            if (AuraAgent* a = policy.find(other))
                holdingAuras(*a, kind).remove(uaid);
        }
    }
    auraForget(policy, uaid);
    return true;
}

// Clears both the agent's row, the auras it owns, and its column, the auras it is in. A bad UAid
// or a missing matrix is ignored.
void auraForget(const AuraPolicy& policy, int uaid) {
    AuraMatrix* matrix = policy.matrix();
    if (!matrix || !validUaid(uaid))
        return;
    for (std::size_t k = 0; k < std::size_t(AuraSlots); ++k) {
        matrix->cells[std::size_t(uaid)][k] = 0;
        matrix->cells[k][std::size_t(uaid)] = 0;
    }
}
