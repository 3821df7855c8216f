// Auras, the same in both server builds: who is inside whose visual and
// audio aura, entering and leaving them as user agents move, and the aura
// matrix that records it. A build gives its limits, its senders and its log
// lines in an AuraPolicy.
//
// Every send may remove user agents (a failed write removes its receiver),
// so the engine takes UAids and looks the user agents up again after every
// send instead of holding on to a record.
#pragma once

#include "linked_list.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

enum UserAgentKind { KindClient = 0, KindApplication = 1 };
enum AuraKind { AuraVisual = 0, AuraAudio = 1 };

// User agents both builds know: at most this many at once.
constexpr int AuraSlots = 12;
// The longest attribute kept; one sent to those entering an aura.
constexpr int AuraAttributeLength = 200;

// The part of a user agent that auras are made of.
struct AuraAgent {
    int UAid = 0;
    int kind = KindClient;
    std::array<float, 3> position{};
    int v_aura = 0;
    int a_aura = 0;
    int selector = 0; // 1 when the visual aura is smaller than the audio aura
    int in_vaura = 0; // browsers inside my visual aura
    int in_aaura = 0; // browsers inside my audio aura
    LL V1;            // clients_in_aura V: inside my visual aura
    LL A1;            // clients_in_aura A: inside my audio aura
    LL V0;            // clients_I_am_in V: whose visual aura contains me
    LL A0;            // clients_I_am_in A: whose audio aura contains me
    int startid = 0;  // the first object id, the avatar's
    int attrlen = 0;
    std::array<std::uint8_t, AuraAttributeLength> attribute{};
    int vmax = 0; // browsers at most in each of my auras
    std::array<float, 9> direction{};
};

// Cell [o][t] (o != t): bit 1 when t is inside o's visual aura, bit 2 when
// inside its audio aura.
struct AuraMatrix {
    std::array<std::array<int, AuraSlots>, AuraSlots> cells{};
};

// How the builds differ in auras: their limits, their arithmetic and their
// log lines; a null line is not written.
struct AuraRules {
    // Distances are summed in long double rather than in float.
    bool wideDistance;
    // An application's own aura takes any number of browsers.
    bool applicationOwnsWithoutLimit;
    // A member that left a list while the list was walked is passed over
    // rather than looked up.
    bool passOverWhoLeft;
    // The mover is looked for before each other user agent, not only after.
    bool moverFirst;
    // After each aura entered, a mover that went is told in moverGone.
    bool moverGoneAfterEntering;
    const char* leavingMissing;       // (other): aura out to a user agent that is gone
    const char* enteringMissing;      // (other): aura in of a user agent that is gone
    const char* enteringMissingOwner; // (owner): aura in to an owner that is gone
    // (other, mover): a member of V0, V1, A0 or A1 that is gone.
    std::array<const char*, 4> missingMember;
    const char* moverGone;              // (mover): the mover went while auras were entered
    const char* memberGoneWhileLeaving; // (): a user agent that leaves finds one gone
    // (): the mover went while leaving auras; nothing more is done for it.
    const char* moverGoneAfterLeaving;
};

// brennock's rules, and those of its earlier build orrin.
extern const AuraRules LaterAuraRules;
extern const AuraRules EarlierAuraRules;

// Everything the engine says: its log lines, what the owner of an aura is
// told of one entering or leaving it, and the movement packets it passes on.
struct AuraOutput {
    void (*log)(const char* format, ...);
    void (*addObject)(int receiver, int about);
    void (*positionDirection)(int receiver, int about);
    void (*attribute)(int receiver, int about);
    void (*removeObject)(int receiver, std::int32_t objectId);
    // Passes a movement packet of `uaid`, reported by `sender`, on to those
    // who see it.
    void (*forwardMovement)(int uaid, int sender, std::span<std::uint8_t> packet);
};

// A build's user agents, its aura matrix (null while there is none), its
// output and its rules.
struct AuraPolicy {
    AuraAgent* (*find)(int uaid);
    AuraMatrix* (*matrix)();
    AuraOutput say;
    const AuraRules& rules;
};

// The keys of a list as they are now: walking a copy lets a send remove
// anybody, including entries of the list being walked.
std::vector<int> listKeys(LL& list);
bool listHolds(LL& list, int key);
LL& insideAura(AuraAgent& ua, int kind);  // V1 or A1
LL& holdingAuras(AuraAgent& ua, int kind); // V0 or A0
// The V0 list, or the A0 list when the selector is 1.
LL& distributionList(AuraAgent& ua);

// Euclidean distance of two user agents' positions, in the rules' arithmetic.
float auraDistance(const AuraAgent& a, const AuraAgent& b, const AuraRules& rules);
// User agent `uaid` moved to `position` and/or turned to `direction` (null:
// unchanged), as `sender` reports in `packet`: after a move the auras it
// left are left, the packet is passed on, and the auras it reached are
// entered.
void auraMovement(const AuraPolicy& policy, int uaid, int sender,
                  const std::array<float, 3>* position, const std::array<float, 9>* direction,
                  std::span<std::uint8_t> packet);
// Keeps the first AuraAttributeLength bytes of `data` as the attribute of
// `uaid`, which those entering its aura are told; false when there is no
// such user agent.
bool auraKeepAttribute(const AuraPolicy& policy, int uaid, std::span<const std::uint8_t> data);
// `other` enters or leaves owner's aura of this kind.
void auraIn(const AuraPolicy& policy, int owner, int kind, int other);
void auraOut(const AuraPolicy& policy, int owner, int kind, int other);
// Leaving auras after `mover` moved or one of its auras shrank; one exactly
// at the radius stays inside.
void auraRecompute(const AuraPolicy& policy, int mover);
// Entering auras after `mover` moved: each pair is looked at from both
// sides, and an audio aura is only entered inside the visual aura of the
// same owner.
void auraCollisionCheck(const AuraPolicy& policy, int mover);
// User agent `uaid` leaves every aura it is in, and every aura of its own
// lets go of the others; false when it went meanwhile.
bool auraLeaveAll(const AuraPolicy& policy, int uaid);
// Forgets `uaid` in every cell of the matrix.
void auraForget(const AuraPolicy& policy, int uaid);
