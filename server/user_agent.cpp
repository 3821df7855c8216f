#include "user_agent.h"

#include "codec.h"
#include "connection.h"
#include "frame.h"
#include "output.h"
#include "senders.h"
#include "user_agent_manager.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int VisualBit = 1;
constexpr int AudioBit = 2;

int bitOf(int kind) {
    return kind == AuraVisual ? VisualBit : AudioBit;
}

bool validUaid(int uaid) {
    return uaid >= 0 && uaid < MaxUserSlots;
}

int cell(int owner, int other) {
    if (!server().auraMatrix || !validUaid(owner) || !validUaid(other))
        return 0;
    return server().auraMatrix->cells[std::size_t(owner)][std::size_t(other)];
}

void setCell(int owner, int other, int bit, bool on) {
    if (!server().auraMatrix || !validUaid(owner) || !validUaid(other))
        return;
    int& value = server().auraMatrix->cells[std::size_t(owner)][std::size_t(other)];
    value = on ? value | bit : value & ~bit;
}

// The keys of a list as they are now: walking a copy lets a send remove
// anybody, including entries of the list being ua.
std::vector<int> keysOf(LL& list) {
    std::vector<int> keys;
    keys.reserve(std::size_t(list.count()));
    list.rewind();
    int key;
    int value;
    while (list.next(&key, &value) == 1)
        keys.push_back(key);
    return keys;
}

bool holds(LL& list, int key) {
    list.rewind();
    int found;
    int value;
    while (list.next(&found, &value) == 1)
        if (found == key)
            return true;
    return false;
}

int& countFor(UserAgent& ua, int kind) {
    return kind == AuraVisual ? ua.in_vaura : ua.in_aaura;
}

LL& insideMine(UserAgent& ua, int kind) {
    return kind == AuraVisual ? ua.V1 : ua.A1;
}

LL& containingMe(UserAgent& ua, int kind) {
    return kind == AuraVisual ? ua.V0 : ua.A0;
}

void updateSelector(UserAgent& ua) {
    ua.selector = ua.v_aura < ua.a_aura ? 1 : 0;
}

void constructCommon(UserAgent& ua, int uaid, std::string_view name, std::string_view className) {
    ua.UAid = uaid;
    ua.name.assign(name.substr(0, name.find('\0')));
    ua.className.assign(className.substr(0, className.find('\0')));
    ua.direction = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    ua.start_time = serverTime();
    ua.startid = firstObjectId(uaid);
    ua.endid = ua.startid + 1000;
}

void auraOut(int owner, int kind, int other) {
    UserAgent* t = userAgentOf(other);
    if (!t) {
        printDebug("[D] aura out to Null UA %d\n", other);
        return;
    }
    UserAgent* o = userAgentOf(owner);
    if (!o)
        return;
    if (t->kind != KindApplication)
        countFor(*o, kind) -= 1;
    insideMine(*o, kind).remove(other);
    containingMe(*t, kind).remove(owner);
    setCell(owner, other, bitOf(kind), false);
    if (kind == AuraVisual)
        sendRemoveObject(owner, t->startid);
}

void auraIn(int owner, int kind, int other) {
    UserAgent* t = userAgentOf(other);
    if (!t) {
        printDebug("[D] aura in to Null UA %d\n", other);
        return;
    }
    UserAgent* o = userAgentOf(owner);
    if (!o) {
        printDebug("[D] aura in to Null UA %d \n", owner);
        return;
    }
    const bool allowed = t->kind == KindApplication || o->kind == KindApplication ||
                         (countFor(*o, kind) < o->vmax && countFor(*t, kind) < t->vmax);
    if (!allowed)
        return;
    if (t->kind != KindApplication)
        countFor(*o, kind) += 1;
    insideMine(*o, kind).append(other, 0);
    containingMe(*t, kind).append(owner, 0);
    setCell(owner, other, bitOf(kind), true);
    if (kind != AuraVisual)
        return;
    sendAddObject(owner, other, t->startid, t->className, t->name);
    if (!userAgentOf(owner) || !userAgentOf(other))
        return;
    sendPositionDirection(owner, other);
    const UserAgent* described = userAgentOf(other);
    if (userAgentOf(owner) && described && described->attrlen != 0)
        sendAttribute(owner, other);
}

// Leaving auras after a move or a smaller aura. One exactly at the radius
// stays inside.
struct LeavingRule {
    int kind;
    bool mine; // walking the list of those inside my aura (V1/A1)
    const char* nullLine;
};

constexpr LeavingRule LeavingRules[] = {
    {AuraVisual, false, "[D] Null UA %d in V0 list of UA %d. Removed.\n"},
    {AuraVisual, true, "[D] Null UA %d in V1 list of UA %d. Removed.\n"},
    {AuraAudio, false, "[D] Null UA %d in A0 list of UA %d. Removed.\n"},
    {AuraAudio, true, "[D] Null ua %d in A1 list of UA %d. Removed.\n"},
};

LL& listOf(UserAgent& ua, const LeavingRule& rule) {
    return rule.mine ? insideMine(ua, rule.kind) : containingMe(ua, rule.kind);
}

int radius(const UserAgent& ua, int kind) {
    return kind == AuraVisual ? ua.v_aura : ua.a_aura;
}

void recompute(int moved) {
    for (const LeavingRule& rule : LeavingRules) {
        UserAgent* m = userAgentOf(moved);
        if (!m)
            return;
        for (int other : keysOf(listOf(*m, rule))) {
            m = userAgentOf(moved);
            if (!m)
                return;
            if (!holds(listOf(*m, rule), other))
                continue;
            const UserAgent* a = userAgentOf(other);
            if (!a) {
                printDebug(rule.nullLine, other, moved);
                listOf(*m, rule).remove(other);
                continue;
            }
            const float d = uaDistance(*m, *a);
            if (rule.mine && d > float(radius(*m, rule.kind)))
                auraOut(moved, rule.kind, other);
            else if (!rule.mine && d > float(radius(*a, rule.kind)))
                auraOut(other, rule.kind, moved);
        }
    }
}

// Entering auras after a move: each pair is looked at from both sides, and
// an audio aura is only entered inside the visual aura of the same owner.
void collisionCheck(int moved) {
    for (int other = 0; other < MaxUserSlots; ++other) {
        if (other == moved || !userAgentOf(other))
            continue;
        const auto bothStill = [&] {
            if (!userAgentOf(moved)) {
                printDebug("[W] sender %d deleted while collision check\n", moved);
                return false;
            }
            return userAgentOf(other) != nullptr;
        };
        if (!bothStill())
            return;
        const float d = uaDistance(*userAgentOf(moved), *userAgentOf(other));
        if (!(cell(moved, other) & VisualBit) && d <= float(userAgentOf(moved)->v_aura))
            auraIn(moved, AuraVisual, other);
        if (!bothStill())
            return;
        if (!(cell(other, moved) & VisualBit) && d <= float(userAgentOf(other)->v_aura))
            auraIn(other, AuraVisual, moved);
        if (!bothStill())
            return;
        if ((cell(moved, other) & (VisualBit | AudioBit)) == VisualBit &&
            d <= float(userAgentOf(moved)->a_aura))
            auraIn(moved, AuraAudio, other);
        if (!bothStill())
            return;
        if ((cell(other, moved) & (VisualBit | AudioBit)) == VisualBit &&
            d <= float(userAgentOf(other)->a_aura))
            auraIn(other, AuraAudio, moved);
    }
}

// Passes a packet to every member of a list still on it, except `skip`.
template <typename Send> void toListMembers(int uaid, bool audio, int skip, Send send) {
    UserAgent* ua = userAgentOf(uaid);
    if (!ua)
        return;
    LL& (*pick)(UserAgent&) = audio ? [](UserAgent& u) -> LL& { return u.A0; }
                                    : [](UserAgent& u) -> LL& { return u.V0; };
    for (int receiver : keysOf(pick(*ua))) {
        ua = userAgentOf(uaid);
        if (!ua)
            return;
        if (receiver != skip && holds(pick(*ua), receiver))
            send(receiver);
    }
}

template <typename Send> void toDistribution(int uaid, int skip, Send send) {
    const UserAgent* ua = userAgentOf(uaid);
    if (ua)
        toListMembers(uaid, ua->selector == 1, skip, send);
}

void forwardMove(int uaid, int sender, PacketBytes packet) {
    const auto forward = [&](int receiver) { forwardMovement(receiver, uaid, packet); };
    if (sender == uaid) {
        toDistribution(uaid, -1, forward);
        return;
    }
    forward(uaid);
    toDistribution(uaid, sender, forward);
}

void afterPositionChange(int uaid, int sender, PacketBytes packet) {
    recompute(uaid);
    if (!userAgentOf(uaid)) {
        printDebug("[D] self delete occured.\n");
        return;
    }
    forwardMove(uaid, sender, packet);
    collisionCheck(uaid);
}

void passToV0(int uaid, PacketBytes packet) {
    toListMembers(uaid, false, -1,
                  [&](int receiver) { forwardApplicationMessage(receiver, packet); });
}

} // namespace

float uaDistance(const UserAgent& a, const UserAgent& b) {
    long double sum = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        const long double d = (long double)a.position[i] - (long double)b.position[i];
        sum += d * d;
    }
    return float(std::sqrt(sum));
}

LL& distributionList(UserAgent& ua) {
    return ua.selector == 1 ? ua.A0 : ua.V0;
}

void constructClientUserAgent(UserAgent& ua, int uaid, std::string_view name,
                              std::string_view url) {
    constructCommon(ua, uaid, name, url);
    ua.kind = KindClient;
    ua.v_aura = serverSettings.VAuraSize;
    ua.a_aura = serverSettings.AAuraSize;
    ua.vmax = serverSettings.MaxClientsInVAura;
    ua.position = {0.0f, 1.8f, 0.0f};
    updateSelector(ua);
}

void constructApplicationUserAgent(UserAgent& ua, int uaid, const std::array<float, 3>& position,
                                   int visualAura, int audioAura, std::string_view name,
                                   std::string_view className) {
    constructCommon(ua, uaid, name, className);
    ua.kind = KindApplication;
    ua.v_aura = visualAura;
    ua.a_aura = audioAura;
    ua.vmax = ApplicationVmax;
    ua.position = position;
    updateSelector(ua);
}

void destroyUserAgent(int uaid) {
    for (int kind : {int(AuraVisual), int(AuraAudio)}) {
        UserAgent* me = userAgentOf(uaid);
        if (!me)
            return;
        for (int other : keysOf(containingMe(*me, kind))) {
            if (!userAgentOf(other)) {
                printDebug("[D] list changed in ua destructor\n");
                if ((me = userAgentOf(uaid)))
                    containingMe(*me, kind).remove(other);
                continue;
            }
            auraOut(other, kind, uaid);
        }
    }
    UserAgent* me = userAgentOf(uaid);
    if (!me)
        return;
    for (int kind : {int(AuraVisual), int(AuraAudio)}) {
        for (int other : keysOf(insideMine(*me, kind))) {
            if (UserAgent* a = userAgentOf(other))
                containingMe(*a, kind).remove(uaid);
            setCell(uaid, other, bitOf(kind), false);
        }
    }
    if (server().auraMatrix) {
        for (int k = 0; k < MaxUserSlots; ++k) {
            server().auraMatrix->cells[std::size_t(uaid)][std::size_t(k)] = 0;
            server().auraMatrix->cells[std::size_t(k)][std::size_t(uaid)] = 0;
        }
    }
    const int con = server().connectionTable ? server().connectionTable->uaidConnection(uaid) : -1;
    printRepeated(con, "QuitUser ua %d '%s' time %ld\n", uaid, printable(me->name).c_str(),
                  long(serverTime() - me->start_time));
    if (server().connectionTable)
        server().connectionTable->unmap(uaid);
}

void uaMove(int uaid, int sender, const std::array<float, 3>& position, PacketBytes packet) {
    UserAgent* ua = userAgentOf(uaid);
    if (!ua)
        return;
    ua->position = position;
    afterPositionChange(uaid, sender, packet);
}

void uaRotate(int uaid, int sender, const std::array<float, 9>& direction, PacketBytes packet) {
    UserAgent* ua = userAgentOf(uaid);
    if (!ua)
        return;
    ua->direction = direction;
    forwardMove(uaid, sender, packet);
}

void uaMoveRotate(int uaid, int sender, const std::array<float, 9>& direction,
                  const std::array<float, 3>& position, PacketBytes packet) {
    UserAgent* ua = userAgentOf(uaid);
    if (!ua)
        return;
    ua->direction = direction;
    ua->position = position;
    afterPositionChange(uaid, sender, packet);
}

int uaSetAuraSize(int uaid, int kind, int size) {
    UserAgent* ua = userAgentOf(uaid);
    if (!ua)
        return -1;
    int& stored = kind == AuraVisual ? ua->v_aura : ua->a_aura;
    const int previous = stored;
    stored = size;
    updateSelector(*ua);
    if (size > previous)
        printLogged("[W] new_size is not implemented. ignored.\n");
    else if (size < previous)
        recompute(uaid);
    return previous;
}

void uaSetAttribute(int uaid, int, std::span<const std::uint8_t> data, PacketBytes packet) {
    UserAgent* ua = userAgentOf(uaid);
    if (!ua)
        return;
    const std::size_t length = std::min(data.size(), ua->attribute.size());
    std::copy_n(data.begin(), length, ua->attribute.begin());
    ua->attrlen = int(length);
    passToV0(uaid, packet);
}

void uaSetName(int uaid, int, std::string_view name, PacketBytes packet) {
    UserAgent* ua = userAgentOf(uaid);
    if (!ua)
        return;
    ua->name.assign(name.substr(0, name.find('\0')));
    passToV0(uaid, packet);
    refreshStatusView();
}

void uaSetURL(int uaid, int, std::string_view url, PacketBytes packet) {
    UserAgent* ua = userAgentOf(uaid);
    if (!ua)
        return;
    ua->className.assign(url.substr(0, url.find('\0')));
    ua->attrlen = 0;
    passToV0(uaid, packet);
}

void uaForwardSys1(int uaid, std::uint8_t value) {
    const UserAgent* ua = userAgentOf(uaid);
    if (!ua)
        return;
    const std::int32_t firstId = ua->startid;
    toDistribution(uaid, -1, [&](int receiver) { sendSys1(receiver, firstId, value); });
}

void uaForwardSys2(int uaid, PacketBytes packet) {
    toDistribution(uaid, -1, [&](int receiver) { forwardSys2(receiver, packet); });
}

void uaPassApplicationMessage(int uaid, int sender, PacketBytes packet, bool includeMe,
                              bool audio) {
    const auto pass = [&](int receiver) { forwardApplicationMessage(receiver, packet); };
    if (includeMe || uaid != sender)
        pass(uaid);
    toListMembers(uaid, audio, includeMe ? -1 : sender, pass);
}

void uaSendQuit(int uaid, std::uint8_t reason) {
    sendQuit(uaid, reason);
}

void uaSendIdleWarning(int uaid) {
    sendQuit(uaid, QuitIdleWarning);
}

void uaSendServerInfo(int uaid, int count) {
    sendServerInfo(uaid, ServerInfoUsers, count);
}

void uaBecomeMaster(int uaid) {
    sendMaster(uaid, 1);
}

namespace {

void printList(const char* title, LL& list) {
    printPlain("%s", title);
    for (int key : keysOf(list))
        printPlain("%d ", key);
    printPlain("\n");
}

} // namespace

void uaPrint(UserAgent& ua) {
    printPlain("client %3d: v_aura: %d a_aura %d idle %d\n", ua.UAid, ua.v_aura, ua.a_aura,
               ua.idle);
    printPlain("          : in vaura %d in aaura %d, vmax %d\n", ua.in_vaura, ua.in_aaura, ua.vmax);
    printPlain("          : class '%s', name '%s', startid %d\n", printable(ua.className).c_str(),
               printable(ua.name).c_str(), ua.startid);
    printPlain("          : attrlen %d\n", ua.attrlen);
    printPlain("       position: %7.2f %7.2f %7.2f\n", double(ua.position[0]),
               double(ua.position[1]), double(ua.position[2]));
    printPlain("      direction:\n");
    for (std::size_t row = 0; row < 3; ++row)
        printPlain("                 %7.2f %7.2f %7.2f\n", double(ua.direction[row * 3]),
                   double(ua.direction[row * 3 + 1]), double(ua.direction[row * 3 + 2]));
    printList("clients_I_am_in V : ", ua.V0);
    printList("clients_in_aura V : ", ua.V1);
    printList("clients_I_am_in A : ", ua.A0);
    printList("clients_in_aura A : ", ua.A1);
}
