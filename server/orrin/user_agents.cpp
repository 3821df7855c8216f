/*
 * Keeps the user agents (clients and applications) by UAid and handles reserving slots, creating,
 * removing and choosing a master. It also builds the packets the server addresses to them.
 * Movement and attribute changes go through the aura code by way of the Auras policy, whose
 * callbacks are the senders in this file. Every send goes through deliver, which can remove the
 * receiver after a failed write, so callers look the agent up again after sending. All of it works
 * on server() state, which needs tablesMutex().
 */
#include "orrin/user_agents.h"

#include "orrin/console_route.h"
#include "orrin/frame.h"
#include "output.h"

#include <algorithm>
#include <vector>

namespace orrin {

namespace {

// Null while stopped, and for any UAid outside the table or with an empty slot.
UserAgent* userAgentOf(int uaid) {
    return server().userAgentManager ? server().userAgentManager->find(uaid) : nullptr;
}

void updateSelector(UserAgent& ua) {
    // Example: an application with visual aura 30 and audio aura 50 gets 1. A client, or an
    // application whose visual aura is the larger, gets 0.
    ua.selector = ua.kind == KindApplication && ua.v_aura <= ua.a_aura ? 1 : 0;
}

// Header id B as the receiver knows itself: an application by the number it
// registered with.
std::int32_t addressOf(int receiver) {
    const UserAgent* ua = userAgentOf(receiver);
    // Clients and unknown UAids are addressed by their UAid; an application is addressed by the
    // reference from its Register.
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
    // stuck is judged on the send queue of the connection's primary UAid, so a queue that stayed
    // full removes whichever agent this send was for.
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
    // Sent without removal on failure, like the position and movement sends, so only a queue stuck
    // past its time bound removes the receiver here.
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
    // The attribute bytes are logged through printable because they can hold any byte.
    const std::string text(attribute.begin(), attribute.end());
    say("CI:SetAttr-> %d:%s \n", target->startid, printable(text).c_str());
    // Unlike the other aura sends, a failed attribute send removes the receiver.
    deliver(receiver, packet, true);
}

// The mover's own packet goes to its list; a packet about someone else goes
// to that user agent first and to its list without the sender.
void forwardMovement(int uaid, int sender, std::span<std::uint8_t> packet) {
    UserAgent* ua = userAgentOf(uaid);
    if (!ua)
        return;
    // The keys are copied first, so the loop never walks a list that a removal during sending
    // could change.
    const std::vector<int> receivers = listKeys(distributionList(*ua));
    // Example: application 8 moves its object 3, so UA 3 gets the packet first and then every key
    // on 3's list except 8. When 3 moves itself, its whole list gets the packet.
    if (sender != uaid)
        forwardPacket(uaid, uaid, packet, false);
    for (int receiver : receivers)
        if (sender == uaid || receiver != sender)
            forwardPacket(receiver, uaid, packet, false);
}

// Connects the aura code to this table: how to find an agent, the matrix (null while stopped), the
// senders it calls back, and the rules it follows.
const AuraPolicy Auras{
    .find = [](int uaid) -> AuraAgent* { return userAgentOf(uaid); },
    .matrix = [] { return server().auraMatrix.get(); },
    .say = {say, sendAddObject, sendPositionDirection, sendAttribute, sendRemove, forwardMovement},
    .rules = EarlierAuraRules,
};

void construct(UserAgent& ua, int uaid, int kind) {
    ua.UAid = uaid;
    ua.kind = kind;
    // Each agent owns the object ids from firstObjectId(uaid) up to 1000 past it.
    ua.startid = firstObjectId(uaid);
    ua.endid = ua.startid + 1000;
    ua.start_time = std::time(nullptr);
}

} // namespace

void uaMove(int uaid, int sender, const std::array<float, 3>& position,
            std::span<std::uint8_t> packet) {
    auraMovement(Auras, uaid, sender, &position, nullptr, packet);
}

void uaRotate(int uaid, int sender, const std::array<float, 9>& direction,
              std::span<std::uint8_t> packet) {
    auraMovement(Auras, uaid, sender, nullptr, &direction, packet);
}

void uaMoveRotate(int uaid, int sender, const std::array<float, 9>& direction,
                  const std::array<float, 3>& position, std::span<std::uint8_t> packet) {
    auraMovement(Auras, uaid, sender, &position, &direction, packet);
}

// The packet reaches the V0 list only when the aura code kept the new attribute. Removal on
// failure is on.
void uaSetAttribute(int uaid, std::span<const std::uint8_t> data, std::span<std::uint8_t> packet) {
    if (!auraKeepAttribute(Auras, uaid, data))
        return;
    for (int receiver : listKeys(userAgentOf(uaid)->V0))
        forwardPacket(receiver, uaid, packet, true);
}

void destroyUserAgent(int uaid) {
    // unmap runs only when auraLeaveAll reports success; otherwise the connection map keeps the
    // UAid.
    if (auraLeaveAll(Auras, uaid))
        unmap(uaid);
}

// ---- Manager -------------------------------------------------------------------

int UserAgentManager::reserve() {
    // Takes the lowest index below min(maxUsers_, UserSlots) that has neither an agent nor a
    // reservation. Example: with maxUsers 12, slots 0 and 1 taken and slot 2 reserved, it returns
    // 3; with all 12 busy it returns -1.
    const int limit = std::min(maxUsers_, UserSlots);
    for (int k = 0; k < limit; ++k) {
        if (slots_[std::size_t(k)] || reserved_[std::size_t(k)])
            continue;
        reserved_[std::size_t(k)] = 1;
        return k;
    }
    return -1;
}

int UserAgentManager::freeSlots() const {
    // Counts the same slots reserve would consider, so 0 here means reserve returns -1.
    const int limit = std::min(maxUsers_, UserSlots);
    int free = 0;
    for (int k = 0; k < limit; ++k)
        free += !slots_[std::size_t(k)] && !reserved_[std::size_t(k)] ? 1 : 0;
    return free;
}

void UserAgentManager::releaseReservation(int uaid) {
    // Out-of-range ids are ignored. Only the flag is cleared, so a slot that already holds an
    // agent is unaffected.
    if (uaid >= 0 && uaid < UserSlots)
        reserved_[std::size_t(uaid)] = 0;
}

UserAgent* UserAgentManager::find(int uaid) const {
    return uaid >= 0 && uaid < UserSlots ? slots_[std::size_t(uaid)].get() : nullptr;
}

int UserAgentManager::createClient(int uaid, std::string_view name, std::string_view url) {
    // Refuses a slot that is not reserved or already holds an agent. Success clears the
    // reservation, so each reservation yields at most one agent.
    if (uaid < 0 || uaid >= UserSlots || !reserved_[std::size_t(uaid)] || slots_[std::size_t(uaid)])
        return -1;
    auto ua = std::make_unique<UserAgent>();
    construct(*ua, uaid, KindClient);
    ua->name = name;
    // The Find's URL is kept in className, which sendAddObject sends to others.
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
    // Set after the auras, because it compares them.
    updateSelector(*ua);
    slots_[std::size_t(uaid)] = std::move(ua);
    reserved_[std::size_t(uaid)] = 0;
    return uaid;
}

// Returns 1 when there is no agent and 0 after a removal. The agent leaves its auras while it can
// still be found; only then is the slot emptied and, if it was the master, a new master chosen.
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
    // Keeps the current master. Otherwise the lowest client slot becomes master and is told so;
    // applications are never chosen.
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
    // Each removal can pick, and send Master to, a new master among the agents still left.
    for (int k = 0; k < UserSlots; ++k)
        if (find(k))
            Remove_UA(k);
}

// ---- Senders -------------------------------------------------------------------

void replyUserObject(int receiver, std::int32_t a, std::int32_t b) {
    if (!userAgentOf(receiver))
        return;
    Packet packet;
    // The ids go out as the caller gives them; the Find handler passes its header's b and a in
    // that order.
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
    // The queue is flushed only after a Quit that was accepted for sending.
    if (deliver(receiver, packet, true) == 0)
        flushQueue(connectionOf(receiver));
}

void sendMaster(int receiver) {
    const UserAgent* ua = userAgentOf(receiver);
    // Applications never receive Master. A client gets it with its own UAid as id B and the value
    // 1.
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

// Rewrites ids A and B in the caller's buffer before each send, so one buffer can go to many
// receivers. Afterwards the buffer holds the last receiver's address.
void forwardPacket(int receiver, int about, std::span<std::uint8_t> packet, bool removeOnFailure) {
    if (!userAgentOf(receiver))
        return;
    readdress(packet, about, addressOf(receiver));
    deliver(receiver, packet.data(), int(packet.size()), removeOnFailure);
}

} // namespace orrin
