/*
 * Keeps the server's connection slots from accept through their openings to close. Accepted peers
 * are parked first; settleOpeningsNow gathers every opening, passes it to the connection table's
 * OpeningGuard, and carries out the Close, Grant and Answer steps it returns. openingRead collects
 * the opening word, and a hello then waits for the guard to hand it a user slot. Answered
 * connections are mapped to user slots (uaid) with a reference count per connection, and the first
 * uaid mapped becomes the primary one. Outgoing bytes go to the socket, or into that primary
 * uaid's send queue, which flushQueue drains when the socket can take more.
 */
#include "orrin/connections.h"

#include "codec.h"
#include "orrin/console_route.h"
#include "orrin/frame.h"
#include "orrin/messages.h"
#include "orrin/user_agents.h"
#include "output.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace orrin {

using namespace win;

namespace {

bool validConnection(int con) {
    return con >= 0 && con < Connections;
}

bool validUaid(int uaid) {
    return uaid >= 0 && uaid < UserSlots;
}

// A refused socket is passed to the table's refused holder with the current time rather than
// closed here, and any other open socket is closed. Every field is reset, so freeConnection and
// freeRoom see the slot as free again.
void freeSlot(int con) {
    ConnectionSlot& slot = server().connections[std::size_t(con)];
    if (slot.socket != INVALID_SOCKET && slot.refused && server().connectionTable)
        server().connectionTable->refused.hold(slot.socket, serverTimerTime());
    else if (slot.socket != INVALID_SOCKET)
        closesocket(slot.socket);
    slot.socket = INVALID_SOCKET;
    slot.refused = false;
    slot.objtype = ObjNew;
    slot.openingLength = 0;
    slot.waitsForSlot = false;
    slot.waitingRegister.clear();
    slot.primary = -1;
    slot.Pending = 0;
    ringSetUp(slot.ring);
    slot.eventMask = 0;
    slot.writeArming = WriteIdle;
}

void sendOpeningReply(int con, const Packet& reply) {
    sendBytes(server().connections[std::size_t(con)].socket, reply.bytes.data(), reply.length);
}

// A line about an opening, within the server's budget for them.
// A line about openings, counted under kind in the budget of such lines.
void printOpeningLine(const char* kind, std::string text) {
    // With no connection table there is no guard to budget the line, so it is dropped. admitLine
    // returns either nothing or this text.
    if (!server().connectionTable)
        return;
    for (const std::string& line :
         server().connectionTable->openingGuard.admitLine(kind, std::move(text), serverTime()))
        sayAlways("%s", line.c_str());
}

void printOpening(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The format string's pointer is passed as the kind, so each distinct message gets its own
// once-a-second allowance in the budget.
void printOpening(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string text = formatText(format, arguments);
    va_end(arguments);
    printOpeningLine(format, std::move(text));
}

// A reject is the last thing a connection is sent: it is closed next.
void sendReject(SOCKET s, int reason) {
    Packet reply;
    writeReject(reply, std::uint8_t(reason));
    sendLastWords(s, reply.bytes.data(), reply.length);
}

// Marks the slot refused, so freeSlot hands the socket to the refused holder instead of closing
// it. The connection itself stays open; callers close it next with closeOpening or dropConnection.
void reject(int con, int reason) {
    ConnectionSlot& slot = server().connections[std::size_t(con)];
    sendReject(slot.socket, reason);
    slot.refused = true;
    printOpening("CI:reject -> fd %d reason %d\n", con, reason);
}

void settleOpeningsNow();

void judgeHello(int con) {
    ConnectionSlot& slot = server().connections[std::size_t(con)];
    // Bytes 5 and 6 follow the five-byte word. Only 1.1 and 1.2 are accepted: bytes 1,3 would be
    // rejected with reason 1.
    const unsigned major = slot.opening[5];
    const unsigned minor = slot.opening[6];
    say("CI:<- hello %d %d\n", int(major), int(minor));
    if (major != 1 || (minor != 1 && minor != 2)) {
        reject(con, 1);
        return closeOpening(con);
    }
    // It waits, unanswered, for a user slot while the guard decides who has
    // the next one.
    slot.waitsForSlot = true;
    // The wait is timed from the hello, and the settle that follows may answer it at once if a
    // user slot is free.
    slot.openingSince = serverTimerTime();
    settleOpeningsNow();
}

void answerHello(int con, int uaid) {
    // Becoming ObjClient while mapped to a uaid with no user agent yet makes openingStage report
    // Answered. Because the mapping raises ref from 0 to 1, this uaid becomes the connection's
    // primary.
    ConnectionSlot& slot = server().connections[std::size_t(con)];
    slot.objtype = ObjClient;
    slot.waitsForSlot = false;
    slot.openingSince = serverTimerTime();
    // While it waited only its close was watched.
    slot.eventMask = FD_READ | FD_CLOSE;
    slot.registerAgain = true;
    map(uaid, con);
    Packet reply;
    writeHelloReply(reply, uaid);
    sendOpeningReply(con, reply);
    say("CI:hello -> 0 %d\n", uaid);
    slot.openingLength = 0;
}

void judgeHella(int con) {
    // An application is answered at once with its connection index as its id. It takes no user
    // slot here, and openingStage no longer counts it as an opening until a Register waits.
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
    // At most the ring's free room is read. A failed read disconnects either kind of peer. An
    // empty read ends only an application, and only once a peek confirms the stream is over; in
    // every other case the ring goes to redispatch.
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
    // Puts every slot and every send queue back to its empty state.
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
    // A failed accept is reported only when acceptBackOff.failed() says so. An empty backlog is
    // never reported, and any other refusal always is.
    const bool tell = peer.refusal == AcceptFailed ? server().acceptBackOff.failed()
                                                   : peer.refusal != AcceptNothingWaiting;
    if (tell)
        say("accept: %s\n", std::strerror(peer.error));
    return peer.refusal;
}

} // namespace

// A peer that gets a socket is parked with the current time and the next arrival number, and the
// settle that follows decides whether it gets a record. Any accepted socket therefore returns
// AcceptSkipped.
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
    if (!server().connectionTable) {
        closesocket(peer.socket);
        return AcceptSkipped;
    }
    server().connectionTable->parked.peers().push_back(
        {peer, serverTimerTime(), ++server().connectionTable->arrivals});
    settleOpeningsNow();
    return AcceptSkipped;
}

// ---- Openings under the guard ---------------------------------------------------

namespace {

// A browser's opening ends with its user agent (FindUserObject); until then
// its answered hello holds a user slot as well as the connection. An
// application's ends when it is accepted.
std::optional<OpeningStage> openingStage(int con) {
    // The checks go in order: no socket, not an opening; ObjNew, Silent or WaitsForSlot; an
    // application holding a Register, WaitsForSlot; a client with any mapped uaid that has no user
    // agent yet, Answered.
    const ConnectionSlot& slot = server().connections[std::size_t(con)];
    if (slot.socket == INVALID_SOCKET)
        return std::nullopt;
    if (slot.objtype == ObjNew)
        return slot.waitsForSlot ? OpeningStage::WaitsForSlot : OpeningStage::Silent;
    if (slot.objtype == ObjApplication && !slot.waitingRegister.empty())
        return OpeningStage::WaitsForSlot;
    if (slot.objtype != ObjClient || !server().connectionTable || !server().userAgentManager)
        return std::nullopt;
    for (int uaid = 0; uaid < UserSlots; ++uaid)
        if (server().connectionTable->map[std::size_t(uaid)] == con &&
            !server().userAgentManager->find(uaid))
            return OpeningStage::Answered;
    return std::nullopt;
}

// Connection openings come first, with their connection index as id; parked peers follow, with
// their index in the parked list. Only waiting hellos and Registers are marked ready. The table is
// dereferenced without a check, and settleOpeningsNow has already checked it.
std::vector<OpeningView> gatherOpenings() {
    std::vector<OpeningView> openings;
    for (int con = 0; con < Connections; ++con) {
        const std::optional<OpeningStage> stage = openingStage(con);
        if (!stage)
            continue;
        const ConnectionSlot& slot = server().connections[std::size_t(con)];
        openings.push_back({con, slot.address, *stage, slot.openingSince, slot.arrival,
                            *stage == OpeningStage::WaitsForSlot, slot.objtype == ObjApplication});
    }
    const std::vector<ParkedPeer>& parked = server().connectionTable->parked.peers();
    for (std::size_t i = 0; i < parked.size(); ++i)
        openings.push_back({int(i), parked[i].peer.address, OpeningStage::Parked, parked[i].since,
                            parked[i].arrival, parked[i].ready});
    return openings;
}

int freeConnection() {
    for (int con = 0; con < Connections; ++con)
        if (server().connections[std::size_t(con)].socket == INVALID_SOCKET)
            return con;
    return -1;
}

OpeningRoom freeRoom() {
    OpeningRoom room;
    for (const ConnectionSlot& slot : server().connections)
        room.records += slot.socket == INVALID_SOCKET ? 1 : 0;
    // With no user agent manager there are no free user slots, so no hello can be answered.
    room.userSlots = server().userAgentManager ? server().userAgentManager->freeSlots() : 0;
    return room;
}

// Closes a connection in its opening for the guard: the peer is not counted
// for it.
void dropConnection(int con);

void grantConnection(ParkedPeer& parked) {
    // The socket is moved out with std::exchange, so the parked entry is left holding
    // INVALID_SOCKET. openingSince restarts the fair time from the grant, while arrival keeps the
    // peer's original place in the ordering.
    const int con = freeConnection();
    if (con < 0)
        return; // the guard counted the room: cannot happen
    ConnectionSlot& slot = server().connections[std::size_t(con)];
    slot = ConnectionSlot{};
    ringSetUp(slot.ring);
    slot.socket = std::exchange(parked.peer.socket, INVALID_SOCKET);
    slot.address = parked.peer.address;
    slot.openingSince = serverTimerTime();
    slot.arrival = parked.arrival;
    slot.eventMask = FD_READ | FD_CLOSE;
    slot.registerAgain = true;
}

// Every peer closed in its opening hears why first.
void closeForGuard(const OpeningStep& step, std::span<const OpeningView> openings) {
    // A parked peer has no connection, so con is -1. accepted is never set for parked views, so
    // the ref lookup below is reached only with a real index.
    const OpeningView& opening = openings[step.index];
    const int con = opening.stage == OpeningStage::Parked ? -1 : opening.id;
    if (opening.accepted && server().connectionTable->ref[std::size_t(con)] > 0) {
        // An application that keeps its connection for the objects it
        // registered so far is told nothing: a reject goes out only before a
        // close, and in its stream it would read as a packet.
        server().connections[std::size_t(con)].waitingRegister.clear();
        printOpening("can't get new UAid\n");
        return;
    }
    const OpeningClose said =
        describeClose(step, openings, con, settings.openingTimeout,
                      {"[W] cannot get new connection ID\n", "can't get new UAid\n"});
    const int reason = said.rejectReason;
    printOpeningLine(said.kind, said.logLine);
    // A parked peer hears the reject, and its socket then goes to the refused holder. The parked
    // entry is left with INVALID_SOCKET until dropTaken runs after all the steps.
    if (opening.stage == OpeningStage::Parked) {
        ConnectionTable& table = *server().connectionTable;
        ParkedPeer& parked = table.parked.peers()[std::size_t(opening.id)];
        sendReject(parked.peer.socket, reason);
        printOpening("CI:reject -> fd %d reason %d\n", -1, reason);
        table.refused.hold(std::exchange(parked.peer.socket, INVALID_SOCKET), serverTimerTime());
        return;
    }
    ServingConnection serving(con);
    reject(con, reason);
    // An application with no registered objects is rejected and closed through closeOpening. Any
    // other connection goes through dropConnection, which also releases a uaid reserved for it.
    if (opening.accepted) {
        // Without objects it goes.
        server().connections[std::size_t(con)].waitingRegister.clear();
        printOpening("can't get new UAid\n");
        return closeOpening(con);
    }
    dropConnection(con);
}

void carryOut(const OpeningStep& step, std::span<const OpeningView> openings) {
    // Indexes point into the list gathered before settle. Parked entries are removed by dropTaken
    // only after every step has run, so opening.id still names the same parked peer here.
    const OpeningView& opening = openings[step.index];
    switch (step.kind) {
    case OpeningStep::Kind::Close:
        return closeForGuard(step, openings);
    case OpeningStep::Kind::Grant:
        return grantConnection(server().connectionTable->parked.peers()[std::size_t(opening.id)]);
    case OpeningStep::Kind::Answer: {
        if (opening.accepted) {
            // The stored Register is moved out and cleared before it is replayed. The clear leaves
            // the slot's moved-from vector definitely empty, so openingStage stops treating the
            // application as waiting.
            std::vector<std::uint8_t> packet =
                std::move(server().connections[std::size_t(opening.id)].waitingRegister);
            server().connections[std::size_t(opening.id)].waitingRegister.clear();
            registerApplication(opening.id, packet);
            return;
        }
        // Even when the guard counted a free slot, reserve can still fail. The hello is then
        // rejected with reason 0 and closed.
        const int uaid = server().userAgentManager ? server().userAgentManager->reserve() : -1;
        if (uaid >= 0)
            return answerHello(opening.id, uaid);
        printOpening("can't get new UAid\n");
        reject(opening.id, 0);
        return closeOpening(opening.id);
    }
    }
}

void settleOpeningsNow() {
    ConnectionTable* table = server().connectionTable.get();
    // The settling flag makes any call back into this function while steps are carried out return
    // at once. All steps of one settle thus work from one gathered list and one count of room.
    if (!table || table->settling)
        return;
    table->settling = true;
    table->refused.look(serverTimerTime());
    // The rules are refreshed from settings on every settle, and parkedInAll is set to
    // Connections.
    table->openingGuard.setRules({std::chrono::seconds(settings.openingTimeout),
                                  settings.maxOpeningsPerAddress, Connections});
    table->parked.look();
    const std::vector<OpeningView> openings = gatherOpenings();
    for (const OpeningStep& step :
         table->openingGuard.settle(openings, freeRoom(), serverTimerTime()))
        carryOut(step, openings);
    table->parked.dropTaken();
    table->settling = false;
}

} // namespace

void settleOpenings() {
    settleOpeningsNow();
}

// Only one Register is stored per connection. A second one while the first waits is dropped with
// just the log line, and its wait restarts only for the first Register.
void registerWaits(int con, std::span<const std::uint8_t> packet) {
    ConnectionSlot& slot = server().connections[std::size_t(con)];
    if (!slot.waitingRegister.empty()) {
        // One Register waits at a time; the next is refused as on a full server.
        printOpening("can't get new UAid\n");
        return;
    }
    slot.waitingRegister.assign(packet.begin(), packet.end());
    slot.openingSince = serverTimerTime();
    settleOpeningsNow();
}

bool readWanted(int con) {
    // A hello waiting for a user slot is not read, so its later bytes stay in the socket until it
    // is answered. An invalid index reads as wanted.
    return !validConnection(con) || !server().connections[std::size_t(con)].waitsForSlot;
}

void flushOpeningLines(bool everything) {
    if (!server().connectionTable)
        return;
    // With everything the summary of left-out lines is written now, not a second later.
    if (const std::optional<std::string> summary =
            server().connectionTable->openingGuard.leftOut(serverTime(), everything))
        sayAlways("%s", summary->c_str());
}

int findConnection(SOCKET s) {
    for (int con = 0; con < Connections; ++con)
        if (server().connections[std::size_t(con)].socket == s)
            return con;
    return -1;
}

int connectionOf(int uaid) {
    // Gives -1 with no table or an out-of-range uaid; otherwise the map entry, which is itself -1
    // for an unmapped uaid.
    return server().connectionTable && validUaid(uaid)
               ? server().connectionTable->map[std::size_t(uaid)]
               : -1;
}

void openingRead(int con) {
    ConnectionSlot& slot = server().connections[std::size_t(con)];
    if (slot.waitsForSlot)
        return;
    // Bytes accumulate across reads in slot.opening, up to OpeningBytes in all.
    const int n = readWaitingBytes(slot.socket, slot.opening.data() + slot.openingLength,
                                   OpeningBytes - slot.openingLength);
    if (n < 0) {
        printOpening("[W] read error when reading hello. errno%d. con %d\n", errno, con);
        // A read error on an opening counts against its address.
        if (server().connectionTable)
            server().connectionTable->openingGuard.abandoned(slot.address, serverTimerTime());
        return closeOpening(con);
    }
    slot.openingLength += n;
    // The five-byte word is judged once six bytes are in. A hello also needs its version bytes:
    // "hello" plus one byte (6) waits, and with two bytes (7) it is judged.
    if (slot.openingLength < 6) {
        printOpening("[I] get_hello return %d\n", slot.openingLength);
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
    // Any other five-byte word is rejected with reason 1.
    printOpening("[W] unknown connection request. con %d\n", con);
    reject(con, 1);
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
    // The slot's type picks the dispatcher, which consumes whole packets from the ring.
    const bool application = slot.objtype == ObjApplication;
    const SOCKET s = slot.socket;
    const int result = application ? krapDispatch(con, slot.ring) : krcpDispatch(con, slot.ring);
    if (result != 0)
        say(application ? "krap dispatch err %d\n" : "krcp dispatch err %d\n", result);
    // Results -7 and -3 return without touching Pending, and -6 disconnects.
    if (result == -7 || result == -3)
        return;
    if (result == -6)
        return disconnect(con);
    // Dispatch may have closed or reused the slot, so Pending is refreshed only while the same
    // socket is still there.
    if (slot.socket == s && s != INVALID_SOCKET) {
        slot.Pending = ringPacketCheck(slot.ring) > 0 ? 1 : 0;
    }
}

void map(int uaid, int con) {
    if (!server().connectionTable || !validUaid(uaid) || !validConnection(con))
        return;
    server().connectionTable->map[std::size_t(uaid)] = con;
    // The first uaid mapped to a connection becomes its primary, whose send queue carries that
    // connection's output.
    if (server().connectionTable->ref[std::size_t(con)]++ == 0)
        server().connections[std::size_t(con)].primary = uaid;
}

int unmap(int uaid) {
    const int con = connectionOf(uaid);
    if (!validConnection(con))
        return 1;
    ConnectionSlot& slot = server().connections[std::size_t(con)];
    // When the primary leaves, another uaid on the same connection becomes primary and takes over
    // a copy of the queue. Example: uaids 3 and 5 share connection 2 with 3 as primary; unmap(3)
    // makes 5 primary, copies 3's queue to 5, lowers ref from 2 to 1 and keeps the slot.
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
    // Returns 1 when the uaid was not mapped or ref is already zero. Otherwise it returns 0, and
    // the slot is freed when this was its last uaid.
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
    // A connection still referenced by uaids stays open; only its opening buffer is emptied.
    if (server().connectionTable && server().connectionTable->ref[std::size_t(con)] != 0) {
        server().connections[std::size_t(con)].openingLength = 0;
        return;
    }
    freeSlot(con);
}

// The peer ended or spoiled its connection: an opening that held a place and
// was left unfinished counts against its address.
void disconnect(int con) {
    if (!validConnection(con) || !server().connectionTable)
        return;
    // Only stages that hold a place are counted. A peer that leaves while it waits for a slot is
    // not counted, since waiting is never held against an address.
    const std::optional<OpeningStage> stage = openingStage(con);
    if (stage == OpeningStage::Silent || stage == OpeningStage::Answered)
        server().connectionTable->openingGuard.abandoned(
            server().connections[std::size_t(con)].address, serverTimerTime());
    dropConnection(con);
}

namespace {

void dropConnection(int con) {
    const bool opening = openingStage(con).has_value();
    bool mapped = false;
    // Each mapped uaid either has its user agent removed, or is unmapped with its reserved slot
    // released. If any uaid was mapped the slot is not freed here; unmap frees it when ref reaches
    // zero.
    for (int uaid = 0; uaid < UserSlots; ++uaid) {
        if (server().connectionTable->map[std::size_t(uaid)] != con)
            continue;
        mapped = true;
        if (server().userAgentManager && server().userAgentManager->find(uaid))
            server().userAgentManager->Remove_UA(uaid);
        else if (unmap(uaid) == 0 && server().userAgentManager)
            server().userAgentManager->releaseReservation(uaid); // a hello whose user never came
    }
    if (mapped)
        return;
    // Only closes of openings go through the line budget; others are always logged.
    if (opening)
        printOpening("cancel socket fd %d\n", con);
    else
        say("cancel socket fd %d\n", con);
    freeSlot(con);
}

} // namespace

void closeAllConnections() {
    // Every slot is freed, and a refused socket still goes to the refused holder.
    for (int con = 0; con < Connections; ++con)
        freeSlot(con);
}

// ---- Send queues -------------------------------------------------------------

namespace {

SendQueue* primaryQueueOf(int con) {
    // Gives nullptr when the connection is out of range or has no primary uaid.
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
    // Write registration is asked for only when the queue goes from empty to not empty, so one
    // request covers the whole backlog.
    if (wasEmpty)
        requestWriteRegistration(con);
    return n;
}

int removeFromMsgQ(int uaid, std::uint8_t* out, int* length) {
    // Returns 0 with the oldest queued packet in out and its size in length, or -1.
    return validUaid(uaid) && queueTakeOldest(server().sendQueues[std::size_t(uaid)], out, length)
               ? 0
               : -1;
}

int addTopToMsgQ(int uaid, const std::uint8_t* bytes, int n) {
    // Puts bytes back at the queue's front so they go out first; returns n, or -1 when refused.
    return validUaid(uaid) && queuePutBack(server().sendQueues[std::size_t(uaid)], bytes, n) ==
                                  QueueRefusal::None
               ? n
               : -1;
}

namespace {

// A receiver that reads slowly loses what does not fit, not its place in the
// world; only one that takes nothing for FullQueueSeconds counts as failed.
int dropForFullQueue(int con, SendQueue& queue) {
    const std::time_t now = serverTime();
    // Once queueStuckAfterDrop holds, WriteFailed makes every later sockWrite return -1 at once.
    // Before that, SockWriteDropped tells the caller the packet was lost while the connection
    // lives on.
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
    // Bytes go straight to the socket only while writing is idle and nothing is queued, so they
    // never overtake queued bytes. The unsent rest is queued: with n 100 and 60 sent, 40 are
    // queued and 100 is returned.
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
    // A rest that fits one queue slot, but finds no room behind a backlog, is dropped instead of
    // queued.
    if (queued && n - sent <= QueueSlotSize && !queueHasRoom(*queue, n - sent))
        return dropForFullQueue(con, *queue);
    return addToMsgQ(con, bytes + sent, n - sent) < 0 ? -1 : n;
}

int flushQueue(int con) {
    SendQueue* queue = primaryQueueOf(con);
    const SOCKET s =
        validConnection(con) ? server().connections[std::size_t(con)].socket : INVALID_SOCKET;
    if (!queue || s == INVALID_SOCKET)
        return 0;
    // When the socket would block, a write registration is asked for so draining resumes later.
    // Failure gives -1, and so does any result the switch does not cover.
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
