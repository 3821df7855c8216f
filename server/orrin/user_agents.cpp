#include "orrin/user_agents.h"

#include "orrin/console_route.h"
#include "orrin/frame.h"
#include "output.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace orrin {

namespace {

constexpr int VisualBit = 1;
constexpr int AudioBit = 2;

UserAgent* userAgentOf(int uaid) {
    return server().userAgentManager ? server().userAgentManager->find(uaid) : nullptr;
}

int& cell(int owner, int other) {
    return server().auraMatrix->cells[std::size_t(owner)][std::size_t(other)];
}

int bitOf(int kind) {
    return kind == AuraVisual ? VisualBit : AudioBit;
}

int& countOf(UserAgent& ua, int kind) {
    return kind == AuraVisual ? ua.in_vaura : ua.in_aaura;
}

LL& ownList(UserAgent& ua, int kind) { // who is in my aura
    return kind == AuraVisual ? ua.V1 : ua.A1;
}

LL& holderList(UserAgent& ua, int kind) { // whose aura holds me
    return kind == AuraVisual ? ua.V0 : ua.A0;
}

int radiusOf(const UserAgent& ua, int kind) {
    return kind == AuraVisual ? ua.v_aura : ua.a_aura;
}

float distance(const UserAgent& a, const UserAgent& b) {
    float sum = 0;
    for (std::size_t i = 0; i < 3; ++i)
        sum += (a.position[i] - b.position[i]) * (a.position[i] - b.position[i]);
    return std::sqrt(sum);
}

void updateSelector(UserAgent& ua) {
    ua.selector = ua.kind == KindApplication && ua.v_aura <= ua.a_aura ? 1 : 0;
}

// Header id B as the receiver knows itself: an application by the number it
// registered with.
std::int32_t addressOf(int receiver) {
    const UserAgent* ua = userAgentOf(receiver);
    return ua && ua->kind == KindApplication ? ua->reference : receiver;
}

// 0, or -1 when the packet did not go: dropped for a full queue, or after a
// failed write, which removes the receiver when asked to, and always when its
// queue stayed full for its time bound.
int deliver(int receiver, const std::uint8_t* bytes, int n, bool removeOnFailure) {
    const int con = connectionOf(receiver);
    const int result = sockWrite(con, bytes, n);
    if (result >= 0)
        return 0;
    if (result == SockWriteDropped)
        return -1;
    const int queueOwner = con >= 0 ? server().connections[std::size_t(con)].primary : -1;
    const bool stuck =
        queueOwner >= 0 && server().sendQueues[std::size_t(queueOwner)].fullSince != 0;
    if ((removeOnFailure || stuck) && userAgentOf(receiver))
        server().userAgentManager->Remove_UA(receiver);
    return -1;
}

int deliver(int receiver, const Packet& packet, bool removeOnFailure) {
    return deliver(receiver, packet.bytes.data(), packet.length, removeOnFailure);
}

void sendRemove(int receiver, std::int32_t objectId) {
    if (!userAgentOf(receiver))
        return;
    Packet packet;
    writeRemv(packet, 0, addressOf(receiver), objectId);
    deliver(receiver, packet, false);
}

void sendPositionDirection(int receiver, int about) {
    const UserAgent* target = userAgentOf(about);
    if (!userAgentOf(receiver) || !target)
        return;
    Packet packet;
    writeRotT(packet, about, addressOf(receiver), target->startid, krcpAllClientsInAuraExceptMe,
              target->direction, target->position);
    deliver(receiver, packet, false);
}

void sendAttribute(int receiver, int about) {
    const UserAgent* target = userAgentOf(about);
    if (!userAgentOf(receiver) || !target)
        return;
    const std::span<const std::uint8_t> attribute(target->attribute.data(),
                                                  std::size_t(target->attrlen));
    Packet packet;
    if (writeSetAttr(packet, about, addressOf(receiver), target->startid, attribute) < 0)
        return;
    const std::string text(attribute.begin(), attribute.end());
    say("CI:SetAttr-> %d:%s \n", target->startid, printable(text).c_str());
    deliver(receiver, packet, true);
}

void auraIn(int owner, int kind, int other) {
    UserAgent* o = userAgentOf(owner);
    UserAgent* t = userAgentOf(other);
    if (!o || !t)
        return;
    const bool allowed = t->kind == KindApplication ||
                         (countOf(*o, kind) < MaxInAura && countOf(*t, kind) < MaxInAura);
    if (!allowed)
        return;
    if (t->kind != KindApplication)
        ++countOf(*o, kind);
    ownList(*o, kind).append(other, 0);
    holderList(*t, kind).append(owner, 0);
    cell(owner, other) |= bitOf(kind);
    if (kind != AuraVisual)
        return;
    sendAddObject(owner, other);
    sendPositionDirection(owner, other);
    const UserAgent* still = userAgentOf(other);
    if (still && still->attrlen != 0)
        sendAttribute(owner, other);
}

void auraOut(int owner, int kind, int other) {
    UserAgent* o = userAgentOf(owner);
    UserAgent* t = userAgentOf(other);
    if (!o || !t)
        return;
    if (t->kind != KindApplication)
        --countOf(*o, kind);
    ownList(*o, kind).remove(other);
    holderList(*t, kind).remove(owner);
    cell(owner, other) &= ~bitOf(kind);
    if (kind == AuraVisual)
        sendRemove(owner, t->startid);
}

const char* const ListNames[] = {"V0", "V1", "A0", "A1"};

// Users that left auras after `mover` changed place (or an aura shrank).
void recompute(int mover) {
    for (int which = 0; which < 4; ++which) {
        UserAgent* m = userAgentOf(mover);
        if (!m)
            return;
        const int kind = which < 2 ? AuraVisual : AuraAudio;
        const bool holders = which % 2 == 0;
        LL& list = holders ? holderList(*m, kind) : ownList(*m, kind);
        for (int other : listKeys(list)) {
            m = userAgentOf(mover);
            if (!m)
                return;
            const UserAgent* a = userAgentOf(other);
            if (!a) {
                say("[W]deleted ua %d in %s list %d. Removed\n", other, ListNames[which], mover);
                (holders ? holderList(*m, kind) : ownList(*m, kind)).remove(other);
                continue;
            }
            // Exactly at the radius is still inside.
            const float d = distance(*m, *a);
            if (holders && d > float(radiusOf(*a, kind)))
                auraOut(other, kind, mover);
            else if (!holders && d > float(radiusOf(*m, kind)))
                auraOut(mover, kind, other);
        }
    }
}

void collisionCheck(int mover) {
    for (int other = 0; other < UserSlots; ++other) {
        if (other == mover)
            continue;
        const UserAgent* m = userAgentOf(mover);
        if (!m) {
            say("[W] sender %d deleted while collision check\n", mover);
            return;
        }
        const UserAgent* i = userAgentOf(other);
        if (!i)
            continue;
        const float d = distance(*m, *i);
        const int mv = m->v_aura, ma = m->a_aura, iv = i->v_aura, ia = i->a_aura;
        if (!(cell(mover, other) & VisualBit) && d <= float(mv))
            auraIn(mover, AuraVisual, other);
        if (!userAgentOf(mover) || !userAgentOf(other))
            return;
        if (!(cell(other, mover) & VisualBit) && d <= float(iv))
            auraIn(other, AuraVisual, mover);
        if (!userAgentOf(mover) || !userAgentOf(other))
            return;
        if ((cell(mover, other) & VisualBit) && !(cell(mover, other) & AudioBit) && d <= float(ma))
            auraIn(mover, AuraAudio, other);
        if (!userAgentOf(mover) || !userAgentOf(other))
            return;
        if ((cell(other, mover) & VisualBit) && !(cell(other, mover) & AudioBit) && d <= float(ia))
            auraIn(other, AuraAudio, mover);
    }
}

// The mover's own packet goes to its list; a packet about someone else goes
// to that user agent first and to its list without the sender.
void forwardMovement(int uaid, int sender, std::span<std::uint8_t> packet) {
    UserAgent* ua = userAgentOf(uaid);
    if (!ua)
        return;
    const std::vector<int> receivers = listKeys(distributionList(*ua));
    if (sender != uaid)
        forwardPacket(uaid, uaid, packet, false);
    for (int receiver : receivers)
        if (sender == uaid || receiver != sender)
            forwardPacket(receiver, uaid, packet, false);
}

void construct(UserAgent& ua, int uaid, int kind) {
    ua.UAid = uaid;
    ua.kind = kind;
    ua.startid = firstObjectId(uaid);
    ua.endid = ua.startid + 1000;
    ua.start_time = std::time(nullptr);
}

} // namespace

// The keys of a list, taken before anything is sent: a failed write may
// remove user agents, and with them nodes of the list.
std::vector<int> listKeys(LL& list) {
    std::vector<int> keys;
    int key = 0;
    int value = 0;
    list.rewind();
    while (list.next(&key, &value) == 1)
        keys.push_back(key);
    return keys;
}

LL& distributionList(UserAgent& ua) {
    return ua.selector == 1 ? ua.A0 : ua.V0;
}

void uaMove(int uaid, int sender, const std::array<float, 3>& position,
            std::span<std::uint8_t> packet) {
    UserAgent* ua = userAgentOf(uaid);
    if (!ua)
        return;
    ua->position = position;
    recompute(uaid);
    forwardMovement(uaid, sender, packet);
    collisionCheck(uaid);
}

void uaRotate(int uaid, int sender, const std::array<float, 9>& direction,
              std::span<std::uint8_t> packet) {
    UserAgent* ua = userAgentOf(uaid);
    if (!ua)
        return;
    ua->direction = direction;
    forwardMovement(uaid, sender, packet);
}

void uaMoveRotate(int uaid, int sender, const std::array<float, 9>& direction,
                  const std::array<float, 3>& position, std::span<std::uint8_t> packet) {
    UserAgent* ua = userAgentOf(uaid);
    if (!ua)
        return;
    ua->direction = direction;
    ua->position = position;
    recompute(uaid);
    forwardMovement(uaid, sender, packet);
    collisionCheck(uaid);
}

void uaSetAttribute(int uaid, std::span<const std::uint8_t> data, std::span<std::uint8_t> packet) {
    UserAgent* ua = userAgentOf(uaid);
    if (!ua)
        return;
    const std::size_t kept = std::min(data.size(), ua->attribute.size());
    std::copy_n(data.begin(), kept, ua->attribute.begin());
    ua->attrlen = int(kept);
    for (int receiver : listKeys(ua->V0))
        forwardPacket(receiver, uaid, packet, true);
}

void destroyUserAgent(int uaid) {
    UserAgent* me = userAgentOf(uaid);
    if (!me)
        return;
    for (int other : listKeys(me->V0))
        auraOut(other, AuraVisual, uaid);
    for (int other : listKeys(me->A0))
        auraOut(other, AuraAudio, uaid);
    for (int kind : {AuraVisual, AuraAudio}) {
        for (int other : listKeys(ownList(*me, kind))) {
            if (UserAgent* a = userAgentOf(other))
                holderList(*a, kind).remove(uaid);
        }
    }
    for (int k = 0; k < UserSlots; ++k) {
        cell(uaid, k) = 0;
        cell(k, uaid) = 0;
    }
    unmap(uaid);
}

// ---- Manager -------------------------------------------------------------------

int UserAgentManager::reserve() {
    const int limit = std::min(maxUsers_, UserSlots);
    for (int k = 0; k < limit; ++k) {
        if (slots_[std::size_t(k)] || reserved_[std::size_t(k)])
            continue;
        reserved_[std::size_t(k)] = 1;
        return k;
    }
    return -1;
}

void UserAgentManager::releaseReservation(int uaid) {
    if (uaid >= 0 && uaid < UserSlots)
        reserved_[std::size_t(uaid)] = 0;
}

UserAgent* UserAgentManager::find(int uaid) const {
    return uaid >= 0 && uaid < UserSlots ? slots_[std::size_t(uaid)].get() : nullptr;
}

int UserAgentManager::createClient(int uaid, std::string_view name, std::string_view url) {
    if (uaid < 0 || uaid >= UserSlots || !reserved_[std::size_t(uaid)] || slots_[std::size_t(uaid)])
        return -1;
    auto ua = std::make_unique<UserAgent>();
    construct(*ua, uaid, KindClient);
    ua->name = name;
    ua->className = url;
    slots_[std::size_t(uaid)] = std::move(ua);
    reserved_[std::size_t(uaid)] = 0;
    return uaid;
}

int UserAgentManager::createApplication(int uaid, const std::array<float, 3>& position,
                                        int visualAura, int audioAura, std::string_view name,
                                        std::string_view className) {
    if (uaid < 0 || uaid >= UserSlots || !reserved_[std::size_t(uaid)] || slots_[std::size_t(uaid)])
        return -1;
    auto ua = std::make_unique<UserAgent>();
    construct(*ua, uaid, KindApplication);
    ua->position = position;
    ua->v_aura = visualAura;
    ua->a_aura = audioAura;
    ua->name = name;
    ua->className = className;
    updateSelector(*ua);
    slots_[std::size_t(uaid)] = std::move(ua);
    reserved_[std::size_t(uaid)] = 0;
    return uaid;
}

int UserAgentManager::Remove_UA(int uaid) {
    if (!find(uaid)) {
        say("remove_UA Message toward not existing UAid %d. ignored\n", uaid);
        return 1;
    }
    destroyUserAgent(uaid);
    if (master_ == uaid)
        master_ = -1;
    slots_[std::size_t(uaid)].reset();
    chooseMaster();
    return 0;
}

void UserAgentManager::chooseMaster() {
    if (master_ >= 0)
        return;
    for (int k = 0; k < UserSlots; ++k) {
        const UserAgent* ua = slots_[std::size_t(k)].get();
        if (!ua || ua->kind != KindClient)
            continue;
        master_ = k;
        sendMaster(k);
        return;
    }
    say("[W] no master\n");
}

void UserAgentManager::removeAll() {
    for (int k = 0; k < UserSlots; ++k)
        if (find(k))
            Remove_UA(k);
}

// ---- Senders -------------------------------------------------------------------

void replyUserObject(int receiver, std::int32_t a, std::int32_t b) {
    if (!userAgentOf(receiver))
        return;
    Packet packet;
    writeRepl(packet, a, b, receiver);
    say("CI:replyUserObject -> (%d %d %d %d)\n", a, b, receiver, receiver);
    deliver(receiver, packet, true);
}

void sendAddObject(int receiver, int about) {
    const UserAgent* target = userAgentOf(about);
    if (!userAgentOf(receiver) || !target)
        return;
    Packet packet;
    if (writeAddO(packet, about, addressOf(receiver), target->startid, target->className,
                  target->name) < 0)
        return;
    deliver(receiver, packet, true);
}

void sendMyself(int receiver) {
    const UserAgent* ua = userAgentOf(receiver);
    if (!ua)
        return;
    Packet packet;
    writeMysl(packet, receiver, addressOf(receiver), ua->startid);
    say("CI:myself -> %d %d %d %d\n", receiver, receiver, receiver, ua->startid);
    deliver(receiver, packet, true);
}

// The Quit leaves before its connection may close: whatever the queue
// holds is sent while the socket takes it.
void sendQuit(int receiver, std::uint8_t reason) {
    if (!userAgentOf(receiver))
        return;
    Packet packet;
    writeQuit(packet, 0, addressOf(receiver), reason);
    say("CI:Quit %d -> %d\n", receiver, int(reason));
    if (deliver(receiver, packet, true) == 0)
        flushQueue(connectionOf(receiver));
}

void sendMaster(int receiver) {
    const UserAgent* ua = userAgentOf(receiver);
    if (!ua || ua->kind == KindApplication)
        return;
    Packet packet;
    writeMaster(packet, 0, receiver, 1);
    say("CI:Master %d -> %d %d\n", 1, receiver, receiver);
    deliver(receiver, packet, true);
}

void sendSys1(int receiver, std::int32_t objectId, std::uint8_t value) {
    if (!userAgentOf(receiver))
        return;
    Packet packet;
    writeSys1(packet, 0, addressOf(receiver), objectId, value);
    deliver(receiver, packet, true);
}

void forwardPacket(int receiver, int about, std::span<std::uint8_t> packet, bool removeOnFailure) {
    if (!userAgentOf(receiver))
        return;
    readdress(packet, about, addressOf(receiver));
    deliver(receiver, packet.data(), int(packet.size()), removeOnFailure);
}

} // namespace orrin
