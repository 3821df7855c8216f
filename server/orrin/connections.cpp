#include "orrin/connections.h"

#include "codec.h"
#include "orrin/console_route.h"
#include "orrin/frame.h"
#include "orrin/messages.h"
#include "orrin/user_agents.h"
#include "output.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace orrin {

using namespace win;

namespace {

bool validConnection(int con) {
    return con >= 0 && con < Connections;
}

bool validUaid(int uaid) {
    return uaid >= 0 && uaid < UserSlots;
}

void freeSlot(int con) {
    ConnectionSlot& slot = server().connections[std::size_t(con)];
    if (slot.socket != INVALID_SOCKET)
        closesocket(slot.socket);
    slot.socket = INVALID_SOCKET;
    slot.objtype = ObjNew;
    slot.openingLength = 0;
    slot.primary = -1;
    slot.Pending = 0;
    ringSetUp(slot.ring);
    slot.eventMask = 0;
    slot.writeArming = WriteIdle;
}

void sendOpeningReply(int con, const Packet& reply) {
    sendBytes(server().connections[std::size_t(con)].socket, reply.bytes.data(), reply.length);
}

void reject(int con, int reason) {
    Packet reply;
    writeReject(reply, std::uint8_t(reason));
    sendOpeningReply(con, reply);
    say("CI:reject -> fd %d reason %d\n", con, reason);
}

int freeConnection();
int giveWayFor(int con, const std::string& newcomer, bool barred, bool userSlot);

void judgeHello(int con) {
    ConnectionSlot& slot = server().connections[std::size_t(con)];
    const unsigned major = slot.opening[5];
    const unsigned minor = slot.opening[6];
    say("CI:<- hello %d %d\n", int(major), int(minor));
    if (major != 1 || (minor != 1 && minor != 2)) {
        reject(con, 1);
        return closeOpening(con);
    }
    slot.objtype = ObjClient;
    UserAgentManager* manager = server().userAgentManager.get();
    int uaid = manager ? manager->reserve() : -1;
    if (uaid < 0 && manager && giveWayFor(con, slot.address, slot.barred, true) >= 0)
        uaid = manager->reserve();
    if (uaid < 0) {
        say("can't get new UAid\n");
        reject(con, 0);
        return closeOpening(con);
    }
    map(uaid, con);
    Packet reply;
    writeHelloReply(reply, uaid);
    sendOpeningReply(con, reply);
    say("CI:hello -> 0 %d\n", uaid);
    slot.openingLength = 0;
}

void judgeHella(int con) {
    ConnectionSlot& slot = server().connections[std::size_t(con)];
    say("CI:<- hella\n");
    slot.objtype = ObjApplication;
    Packet reply;
    writeHellaReply(reply, con);
    sendOpeningReply(con, reply);
    say("CI:hella -> %d\n", con);
    slot.openingLength = 0;
}

// A read event can arrive after an earlier read already took its bytes (the
// registration is renewed after every event), so an empty read only means the
// peer left when the stream has really ended.
bool streamEnded(SOCKET s) {
    std::uint8_t byte;
    return win::recv(s, &byte, 1, MSG_PEEK) == 0;
}

void readIntoRing(int con, bool application) {
    ConnectionSlot& slot = server().connections[std::size_t(con)];
    std::array<std::uint8_t, Ring::capacity> bytes;
    const int n = readWaitingBytes(slot.socket, bytes.data(), ringRoom(slot.ring));
    if (n < 0 || (application && n == 0 && streamEnded(slot.socket)))
        return disconnect(con);
    if (n > 0)
        ringPut(slot.ring, bytes.data(), n);
    redispatch(con);
}

} // namespace

void resetConnections() {
    for (int con = 0; con < Connections; ++con) {
        ConnectionSlot& slot = server().connections[std::size_t(con)];
        slot = ConnectionSlot{};
        ringSetUp(slot.ring);
    }
    for (SendQueue& queue : server().sendQueues)
        queueClear(queue);
}

namespace {

// Says why an accept gave no socket, unless nothing waited, and passes its
// result on.
int noSocket(const AcceptedPeer& peer) {
    const bool tell = peer.refusal == AcceptFailed ? server().acceptBackOff.failed()
                                                   : peer.refusal != AcceptNothingWaiting;
    if (tell)
        say("accept: %s\n", std::strerror(peer.error));
    return peer.refusal;
}

} // namespace

int acceptConnection(SOCKET listener) {
    const AcceptedPeer peer = acceptPeer(listener, 4096, 8192);
    if (peer.socket == INVALID_SOCKET)
        return noSocket(peer);
    server().acceptBackOff.succeeded();
    if (!peer.noDelay)
        say("setsockopt NODELAY failed\n");
    if (!peer.abortiveClose)
        say("setsockopt LINGER failed\n");
    say("\a");
    const bool barred = server().connectionTable &&
                        server().connectionTable->openingGuard.barred(
                            peer.address, settings.maxOpeningsPerAddress, serverTimerTime());
    int con = freeConnection();
    if (con < 0 && giveWayFor(-1, peer.address, barred, false) >= 0)
        con = freeConnection();
    if (con < 0) {
        say("[W] cannot get new connection ID\n");
        Packet reply;
        writeReject(reply, 0);
        sendBytes(peer.socket, reply.bytes.data(), reply.length);
        closesocket(peer.socket);
        return AcceptSkipped;
    }
    ConnectionSlot& slot = server().connections[std::size_t(con)];
    slot = ConnectionSlot{};
    ringSetUp(slot.ring);
    slot.socket = peer.socket;
    slot.address = peer.address;
    slot.acceptedAt = serverTimerTime();
    slot.barred = barred;
    slot.eventMask = FD_READ | FD_CLOSE;
    return con;
}

namespace {

// A browser's opening ends with its user agent (FindUserObject), an
// application's with its first request.
bool openingIncomplete(int con) {
    const ConnectionSlot& slot = server().connections[std::size_t(con)];
    if (slot.objtype == ObjNew)
        return true;
    if (slot.objtype == ObjApplication)
        return !slot.spoke;
    if (slot.objtype != ObjClient || !server().connectionTable || !server().userAgentManager)
        return false;
    for (int uaid = 0; uaid < UserSlots; ++uaid)
        if (server().connectionTable->map[std::size_t(uaid)] == con &&
            !server().userAgentManager->find(uaid))
            return true;
    return false;
}

std::vector<OpeningView> openingViews() {
    std::vector<OpeningView> openings;
    for (int con = 0; con < Connections; ++con) {
        const ConnectionSlot& slot = server().connections[std::size_t(con)];
        if (slot.socket == INVALID_SOCKET)
            continue;
        const bool unfinished = openingIncomplete(con);
        openings.push_back({con, slot.address, slot.acceptedAt, unfinished,
                            unfinished && slot.objtype == ObjClient, slot.barred});
    }
    return openings;
}

void closeUnfinished(int con, const std::string& why) {
    const ConnectionSlot& slot = server().connections[std::size_t(con)];
    server().connectionTable->openingGuard.leftUnfinished(slot.address, serverTimerTime());
    ServingConnection serving(con);
    // A peer still in its opening hears why, as a refused hello would.
    if (slot.objtype == ObjNew)
        reject(con, 0);
    say("[W] opening %s. con %d closed\n", why.c_str(), con);
    disconnect(con);
}

int freeConnection() {
    for (int con = 0; con < Connections; ++con)
        if (server().connections[std::size_t(con)].socket == INVALID_SOCKET)
            return con;
    return -1;
}

// Closes the unfinished opening that gives way to a new one (connection
// `con`, or one not yet recorded) for its connection or its user slot; the
// connection closed, or -1.
int giveWayFor(int con, const std::string& newcomer, bool barred, bool userSlot) {
    if (!server().connectionTable)
        return -1;
    std::vector<OpeningView> openings = openingViews();
    std::erase_if(openings, [&](const OpeningView& opening) { return opening.con == con; });
    const int victim =
        OpeningGuard::giveWayTo(openings, settings.maxOpeningsPerAddress, barred, userSlot);
    if (victim < 0)
        return -1;
    const int closed = openings[std::size_t(victim)].con;
    closeUnfinished(closed, "from " + openings[std::size_t(victim)].address +
                                " not complete, a new one from " + newcomer + " needs its place");
    return closed;
}

} // namespace

void closeStaleOpenings(std::chrono::steady_clock::time_point now, int seconds) {
    if (!server().connectionTable)
        return;
    const int allowance = settings.maxOpeningsPerAddress;
    const std::vector<OpeningView> openings = openingViews();
    const std::vector<Probation> probation = OpeningGuard::probation(openings, allowance);
    for (std::size_t i = 0; i < openings.size(); ++i) {
        const OpeningView& opening = openings[i];
        const auto age = now - opening.since;
        if (!opening.unfinished ||
            server().connections[std::size_t(opening.con)].socket == INVALID_SOCKET)
            continue;
        if (probation[i] == Probation::Crowded && age >= PromptOpening) {
            say("[W] %d openings in progress from %s. refused\n", allowance,
                opening.address.c_str());
            closeUnfinished(opening.con, "beyond its address's allowance, not complete at once");
        } else if (probation[i] == Probation::Barred && age >= PromptOpening) {
            closeUnfinished(opening.con, "not complete at once, as its address must");
        } else if (age >= std::chrono::seconds(seconds)) {
            closeUnfinished(opening.con, "not complete in " + std::to_string(seconds) + " s");
        }
    }
}

int findConnection(SOCKET s) {
    for (int con = 0; con < Connections; ++con)
        if (server().connections[std::size_t(con)].socket == s)
            return con;
    return -1;
}

int connectionOf(int uaid) {
    return server().connectionTable && validUaid(uaid)
               ? server().connectionTable->map[std::size_t(uaid)]
               : -1;
}

void openingRead(int con) {
    ConnectionSlot& slot = server().connections[std::size_t(con)];
    const int n = readWaitingBytes(slot.socket, slot.opening.data() + slot.openingLength,
                              OpeningBytes - slot.openingLength);
    if (n < 0) {
        say("[W] read error when reading hello. errno%d. con %d\n", errno, con);
        return closeOpening(con);
    }
    slot.openingLength += n;
    if (slot.openingLength < 6) {
        say("[I] get_hello return %d\n", slot.openingLength);
        return;
    }
    const std::string_view word(reinterpret_cast<const char*>(slot.opening.data()), 5);
    // A hello carries its two version bytes after the word.
    if (word == "hello" && slot.openingLength < 7)
        return;
    if (word == "hello")
        return judgeHello(con);
    if (word == "hella")
        return judgeHella(con);
    say("[W] unknown connection request. con %d\n", con);
    closeOpening(con);
}

void clientRead(int con) {
    readIntoRing(con, false);
}

void applicationRead(int con) {
    readIntoRing(con, true);
}

void redispatch(int con) {
    ConnectionSlot& slot = server().connections[std::size_t(con)];
    const bool application = slot.objtype == ObjApplication;
    const SOCKET s = slot.socket;
    const int result = application ? krapDispatch(con, slot.ring) : krcpDispatch(con, slot.ring);
    if (result != 0)
        say(application ? "krap dispatch err %d\n" : "krcp dispatch err %d\n", result);
    if (result == -7 || result == -3)
        return;
    if (result == -6)
        return disconnect(con);
    if (slot.socket == s && s != INVALID_SOCKET) {
        slot.spoke = slot.spoke || result == 0;
        slot.Pending = ringPacketCheck(slot.ring) > 0 ? 1 : 0;
    }
}

void map(int uaid, int con) {
    if (!server().connectionTable || !validUaid(uaid) || !validConnection(con))
        return;
    server().connectionTable->map[std::size_t(uaid)] = con;
    if (server().connectionTable->ref[std::size_t(con)]++ == 0)
        server().connections[std::size_t(con)].primary = uaid;
}

int unmap(int uaid) {
    const int con = connectionOf(uaid);
    if (!validConnection(con))
        return 1;
    ConnectionSlot& slot = server().connections[std::size_t(con)];
    if (slot.primary == uaid) {
        slot.primary = -1;
        for (int other = 0; other < UserSlots; ++other) {
            if (other == uaid || server().connectionTable->map[std::size_t(other)] != con)
                continue;
            slot.primary = other;
            server().sendQueues[std::size_t(other)] = server().sendQueues[std::size_t(uaid)];
            break;
        }
    }
    queueClear(server().sendQueues[std::size_t(uaid)]);
    int& ref = server().connectionTable->ref[std::size_t(con)];
    if (ref == 0)
        return 1;
    --ref;
    server().connectionTable->map[std::size_t(uaid)] = -1;
    if (ref == 0) {
        say("socket %d is closed\n", slot.socket);
        freeSlot(con);
    }
    return 0;
}

void closeOpening(int con) {
    if (!validConnection(con))
        return;
    if (server().connectionTable && server().connectionTable->ref[std::size_t(con)] != 0) {
        server().connections[std::size_t(con)].openingLength = 0;
        return;
    }
    freeSlot(con);
}

void disconnect(int con) {
    if (!validConnection(con) || !server().connectionTable)
        return;
    bool mapped = false;
    for (int uaid = 0; uaid < UserSlots; ++uaid) {
        if (server().connectionTable->map[std::size_t(uaid)] != con)
            continue;
        mapped = true;
        if (server().userAgentManager && server().userAgentManager->find(uaid))
            server().userAgentManager->Remove_UA(uaid);
        else if (unmap(uaid) == 0 && server().userAgentManager)
            server().userAgentManager->releaseReservation(uaid); // a hello whose user never came
    }
    if (!mapped) {
        say("cancel socket fd %d\n", con);
        freeSlot(con);
    }
}

void closeAllConnections() {
    for (int con = 0; con < Connections; ++con)
        freeSlot(con);
}

// ---- Send queues -------------------------------------------------------------

namespace {

SendQueue* primaryQueueOf(int con) {
    const int uaid = validConnection(con) ? server().connections[std::size_t(con)].primary : -1;
    return validUaid(uaid) ? &server().sendQueues[std::size_t(uaid)] : nullptr;
}

} // namespace

int addToMsgQ(int con, const std::uint8_t* bytes, int n) {
    SendQueue* queue = primaryQueueOf(con);
    if (!queue)
        return -1;
    const bool wasEmpty = queue->count == 0;
    if (queueAppend(*queue, bytes, n) != QueueRefusal::None)
        return -1;
    if (wasEmpty)
        requestWriteRegistration(con);
    return n;
}

int removeFromMsgQ(int uaid, std::uint8_t* out, int* length) {
    return validUaid(uaid) && queueTakeOldest(server().sendQueues[std::size_t(uaid)], out, length)
               ? 0
               : -1;
}

int addTopToMsgQ(int uaid, const std::uint8_t* bytes, int n) {
    return validUaid(uaid) &&
                   queuePutBack(server().sendQueues[std::size_t(uaid)], bytes, n) ==
                       QueueRefusal::None
               ? n
               : -1;
}

namespace {

// A receiver that reads slowly loses what does not fit, not its place in the
// world; only one that takes nothing for FullQueueSeconds counts as failed.
int dropForFullQueue(int con, SendQueue& queue) {
    const std::time_t now = serverTime();
    if (queueStuckAfterDrop(queue, now)) {
        say("[W] con %d send queue full for %ld s. connection failed\n", con,
            long(now - queue.fullSince));
        server().connections[std::size_t(con)].writeArming = WriteFailed;
        return -1;
    }
    say("[W] con %d send queue full. packet dropped (%d so far)\n", con, queue.dropped);
    return SockWriteDropped;
}

} // namespace

int sockWrite(int con, const std::uint8_t* bytes, int n) {
    if (!validConnection(con) || server().connections[std::size_t(con)].socket == INVALID_SOCKET)
        return 0;
    ConnectionSlot& slot = server().connections[std::size_t(con)];
    SendQueue* queue = primaryQueueOf(con);
    const bool queued = queue && queue->count > 0;
    int sent = 0;
    switch (slot.writeArming) {
    case WriteFailed:
        return -1;
    case WriteIdle:
        if (!queued) {
            sent = sendBytes(slot.socket, bytes, n);
            if (sent < 0)
                return -1;
        }
        break;
    default:
        break;
    }
    if (sent == n)
        return n;
    if (queued && n - sent <= QueueSlotSize && !queueHasRoom(*queue, n - sent))
        return dropForFullQueue(con, *queue);
    return addToMsgQ(con, bytes + sent, n - sent) < 0 ? -1 : n;
}

int flushQueue(int con) {
    SendQueue* queue = primaryQueueOf(con);
    const SOCKET s = validConnection(con) ? server().connections[std::size_t(con)].socket
                                          : INVALID_SOCKET;
    if (!queue || s == INVALID_SOCKET)
        return 0;
    switch (drainSendQueue(*queue, s)) {
    case DrainResult::Empty:
        return 0;
    case DrainResult::WouldBlock:
        requestWriteRegistration(con);
        return 0;
    case DrainResult::Failed:
        return -1;
    }
    return -1;
}

} // namespace orrin
