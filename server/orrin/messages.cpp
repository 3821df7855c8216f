/*
 * Takes one packet at a time out of a connection's ring and routes it by packet type, then by
 * method, then for method 6 by sub-id, to handlers that check the sender and hand the work to the
 * user agent senders and the aura code. Browsers (KRCP) and applications (KRAP) share one
 * dispatch, and a client flag chooses the handlers for methods 0, 1 and 4 and for SetAttribute.
 * Every handler reads and changes server(), so callers hold tablesMutex(). A dropped packet still
 * counts as consumed and returns 0; only ring errors, an unknown method and a Quit that removed
 * its user agent return an error code.
 */
#include "orrin/messages.h"

#include "codec.h"
#include "orrin/console_route.h"
#include "orrin/frame.h"
#include "orrin/user_agents.h"

#include <string>

namespace orrin {

namespace {

using Bytes = std::span<std::uint8_t>;

// Null while the server is stopped (no manager) or when the UAid has no user agent; find checks
// the range, so -1 and -2 give null as well.
UserAgent* userAgentOf(int uaid) {
    return server().userAgentManager ? server().userAgentManager->find(uaid) : nullptr;
}

// A packet speaks only for the user agents of its own connection.
bool speaksFor(int con, int uaid) {
    // Both tests must hold: the UAid has a live user agent, and the connection map puts it on this
    // connection. A slot that is only reserved fails the first test.
    return userAgentOf(uaid) && connectionOf(uaid) == con;
}

// Only a positive count is reset. Zero and negative counts stay as they are, so the -30 set by a
// Quit with reason 5 survives later Send and Sys2 packets.
void resetIdle(int uaid) {
    if (UserAgent* ua = userAgentOf(uaid); ua && ua->idle > 0)
        ua->idle = 0;
}

// A browser acts for its own avatar only, an application for the objects it
// registered on its own connection: moving, renaming or re-dressing another
// user, or speaking in its name (receivers take the object id for the
// sender), is refused.
bool mayChange(int con, int sender, int object, const char* what) {
    // Example: UA 3 moving its own avatar (object 3, sender 3) passes here. An application on con
    // 7 moving UA 9 passes the next test only if UA 9 is mapped to con 7.
    if (object == sender)
        return true;
    if (server().connections[std::size_t(con)].objtype == ObjApplication &&
        connectionOf(object) == con)
        return true;
    say("[W] %s from UA %d on con %d to UA %d, which it does not own. dropped\n", what, sender, con,
        object);
    return false;
}

// The object's user agent; -1 for none, -2 for a sub-object (reported).
int objectUaid(std::int32_t objectId) {
    // uaidOfObject gives -1 for an id no user agent owns and -2 for a sub-object; only the second
    // is reported.
    const int uaid = uaidOfObject(objectId);
    if (uaid == -2)
        say("Oops! message from subobject %d\n", objectId);
    return uaid;
}

// Copies the packet out of the ring and returns its length, or returns a negative code. An
// incomplete packet leaves the ring as it was so the rest can arrive. A bad length or a failed
// copy goes back to the caller as an error.
int takePacket(Ring& ring, std::array<std::uint8_t, MaxIncomingPacket>& buffer) {
    const int length = ringPacketCheck(ring);
    if (length == krcpErrIncomplete)
        return length;
    // A packet that cannot be taken would block every later one.
    if (length < 0 || length > MaxIncomingPacket)
        return krcpErrTooLargePacket;
    if (ringGet(ring, buffer.data(), length) != 0)
        return krcpErrRingUnderflow;
    return length;
}

int handleFindUserObject(int con, Bytes packet) {
    const PacketHeader header = readHeader(packet);
    const FindBody body = readFind(packet);
    // An empty URL in the Find falls back to person.wrl, which is stored as the client's
    // className.
    const std::string_view url = body.url.empty() ? "person.wrl" : body.url;
    const int uaid = header.a;
    // Only the slot reserved for this connection's hello may be taken.
    const bool ownSlot = connectionOf(uaid) == con;
    // createClient also fails unless this UAid is reserved and still has no user agent, so a
    // repeated Find for the same slot is refused here. The connection stays open in either case.
    if (!ownSlot || server().userAgentManager->createClient(uaid, body.name, url) < 0) {
        say("Server Busy or illeagal uocid\n");
        return 0;
    }
    say("UAid = %d\n", uaid);
    replyUserObject(uaid, header.b, header.a);
    server().userAgentManager->chooseMaster();
    // The reply above is sent with removal on failure, which can delete the new user agent. That
    // is why the agent is looked up again here and again before Myself.
    const UserAgent* ua = userAgentOf(uaid);
    if (!ua)
        return 0;
    // The range of object ids the agent owns: construct sets endid to startid plus 1000.
    say("AddObj -> %d-%d\n", ua->startid, ua->startid + 1000);
    sendAddObject(uaid, uaid);
    if (userAgentOf(uaid))
        sendMyself(uaid);
    return 0;
}

int handleQuit(int con, Bytes packet) {
    const int sender = readHeader(packet).b;
    const std::uint8_t reason = readFirstByte(packet);
    // Reasons 4 and 5 only set the idle count (0 for 4, -30 for 5) and keep the user agent. Any
    // other reason ends it.
    if (reason == 4 || reason == 5) {
        UserAgent* ua = speaksFor(con, sender) ? userAgentOf(sender) : nullptr;
        if (!ua)
            say("UseIdleTimer to null UA %d\n", sender);
        else
            ua->idle = reason == 4 ? 0 : -30;
        return 0;
    }
    // A Quit for another connection's UAid is dropped and nothing is closed. A Quit for the
    // sender's own UAid removes it, and the returned code tells the caller so.
    if (!speaksFor(con, sender))
        return 0;
    server().userAgentManager->Remove_UA(sender);
    return krcpErrClosed;
}

int handleSys1(int con, Bytes packet) {
    const Sys1Body body = readSys1(packet);
    // Calls uaidOfObject directly, so an unknown id and a sub-object are both dropped without a
    // message.
    const int object = uaidOfObject(body.objectId);
    if (object < 0)
        return 0;
    const int sender = readHeader(packet).b;
    if (!speaksFor(con, sender) || !mayChange(con, sender, object, "Sys1"))
        return 0;
    UserAgent* ua = userAgentOf(object);
    if (!ua) {
        say("sys1 Message wrong target UAid %d. ignored\n", object);
        return 0;
    }
    // A new Sys1 is built for each receiver, carrying the target's first object id and the value;
    // the sender's bytes are not forwarded.
    const std::int32_t firstId = ua->startid;
    // listKeys returns a copy of the keys, so a receiver removed by a failed send does not disturb
    // the loop.
    for (int receiver : listKeys(distributionList(*ua)))
        sendSys1(receiver, firstId, body.value);
    return 0;
}

int handleSys2(int con, Bytes packet) {
    const Sys2Body body = readSys2(packet);
    const int object = uaidOfObject(body.objectId);
    if (object < 0) {
        say("[W] non-client object %d send Sys2\n", body.objectId);
        return 0;
    }
    const int sender = readHeader(packet).b;
    if (!speaksFor(con, sender)) {
        say("sys2 Message wrong receiver UAid %d. ignored\n", object);
        return 0;
    }
    if (!mayChange(con, sender, object, "Sys2"))
        return 0;
    // Only the sender's idle count is reset, even when an application speaks for an object it
    // owns.
    resetIdle(sender);
    UserAgent* ua = userAgentOf(object);
    if (!ua) {
        say("sys2 Message wrong target UAid %d. ignored\n", object);
        return 0;
    }
    // The sender's own bytes go on, re-addressed for each receiver with the object as id A. A
    // failed send here does not remove the receiver.
    for (int receiver : listKeys(distributionList(*ua)))
        forwardPacket(receiver, object, packet, false);
    return 0;
}

// To the receivers of an application message by its strategy.
void toAll(int sender, Bytes packet, bool clientsOnly, bool includeSender) {
    // Walks every slot in UAid order and forwards with the sender as id A and removal on failure.
    for (int k = 0; k < UserSlots; ++k) {
        const UserAgent* ua = userAgentOf(k);
        if (!ua || (clientsOnly && ua->kind != KindClient) || (!includeSender && k == sender))
            continue;
        forwardPacket(k, sender, packet, true);
    }
}

int applicationMessage(int con, Bytes packet, const ApplHead& head) {
    const int sender = readHeader(packet).b;
    const int strategy = head.strategy;
    // Strategies 0 to 4 are served. With no object, 2 goes to the master and the others go to
    // every client, with the sender included for 0 and 3.
    if (strategy > 4) {
        say("[W] appMsg unknown strategy %d\n", strategy);
        return 0;
    }
    if (!speaksFor(con, sender))
        return 0;
    // -1 covers both a negative object id and an id that no user agent owns; both take the
    // no-object path.
    const int object = head.objectId < 0 ? -1 : objectUaid(head.objectId);
    if (object == -2)
        return 0;
    if (object < 0) {
        if (strategy == 2) {
            const int master = server().userAgentManager->master();
            if (master < 0) {
                say("[W] message toward message but no master exist\n");
                return 0;
            }
            say("UAM: %d kick send master.\n", sender);
            forwardPacket(master, sender, packet, true);
            return 0;
        }
        const bool me = strategy == 0 || strategy == 3;
        say("UAM:%d kick broadcast clients. sendtome=%d\n", sender, me ? 1 : 0);
        toAll(sender, packet, true, me);
        return 0;
    }
    // Point to point the object is the receiver; otherwise receivers take it
    // for the one who speaks.
    if (strategy != 2 && !mayChange(con, sender, object, "message"))
        return 0;
    // These broadcasts reach applications too (clientsOnly is false), unlike the no-object case.
    if (strategy == 3 || strategy == 4) {
        say("UAM:%d kick broadcast. sendtome=%d\n", sender, strategy == 3 ? 1 : 0);
        toAll(sender, packet, false, strategy == 3);
        return 0;
    }
    UserAgent* target = userAgentOf(object);
    if (!target) {
        say(strategy == 2 ? "ppMsg wrong target UAid %d. ignored\n"
                          : "applMsg wrong target UAid %d. ignored\n",
            object);
        return 0;
    }
    // Example with object 4: strategy 0 goes to UA 4 and then to every key of its V0 list;
    // strategy 1 goes to the V0 list only; strategy 2 goes to UA 4 only.
    if (strategy != 1)
        forwardPacket(object, object, packet, true);
    if (strategy == 2)
        return 0;
    for (int receiver : listKeys(target->V0))
        forwardPacket(receiver, object, packet, true);
    return 0;
}

struct Motion {
    int subId;
    const char* strategyName;
    const char* receiverLine;
    const char* targetLine;
};

// movement indexes this table by the sub-id itself, so the rows must stay in the order of the
// SubTrns, SubRota and SubRotT values. Each row holds the name used in warnings and the two
// refusal lines.
const Motion Motions[] = {
    {SubTrns, "trans", "move Message wrong receiver UAid %d. ignored\n",
     "move Message wrong target UAid %d. ignored\n"},
    {SubRota, "rot", "rotate Message wrong receiver UAid %d. ignored\n",
     "rotate Message wrong target UAid %d. ignored\n"},
    {SubRotT, "rottrans", "trans Message wrong receiver UAid %d. ignored\n",
     "trans Message wrong target UAid %d. ignored\n"},
};

int movement(int con, Bytes packet, const ApplHead& head) {
    const Motion& motion = Motions[head.subId];
    // Only a rotation warns about its strategy before the object is resolved. Moves warn
    // afterwards, so a move aimed at no object or at a sub-object raises no strategy warning.
    const bool warnEarly = head.subId == SubRota;
    if (warnEarly && head.strategy != krcpAllClientsInAuraExceptMe)
        say("[W]wrong dist-strategy %d in %s.\n", head.strategy, motion.strategyName);
    // With a negative object id this becomes an ordinary application message, routed by its
    // strategy, and nobody is moved.
    if (head.objectId < 0)
        return applicationMessage(con, packet, head);
    const int object = objectUaid(head.objectId);
    if (object < 0)
        return 0;
    if (!warnEarly && head.strategy != krcpAllClientsInAuraExceptMe)
        say("[W]wrong dist-strategy %d in %s.\n", head.strategy, motion.strategyName);
    const int sender = readHeader(packet).b;
    if (!speaksFor(con, sender)) {
        say(motion.receiverLine, object);
        return 0;
    }
    if (!mayChange(con, sender, object, motion.strategyName))
        return 0;
    if (!userAgentOf(object)) {
        say(motion.targetLine, object);
        return 0;
    }
    // The aura code receives the new position, direction or both, together with the packet to
    // forward.
    switch (head.subId) {
    case SubTrns:
        uaMove(object, sender, readTrns(packet), packet);
        break;
    case SubRota:
        uaRotate(object, sender, readRota(packet), packet);
        break;
    default: {
        const RotTBody body = readRotT(packet);
        uaMoveRotate(object, sender, body.direction, body.position, packet);
        break;
    }
    }
    return 0;
}

int handleSend(int con, Bytes packet, const ApplHead& head) {
    const int object = head.objectId < 0 ? -1 : objectUaid(head.objectId);
    // An id with no owner and a sub-object both go on to applicationMessage, which resolves the id
    // again and drops a sub-object.
    if (object < 0)
        return applicationMessage(con, packet, head);
    const int sender = readHeader(packet).b;
    if (!speaksFor(con, sender)) {
        say("applMsg wrong receiver UAid %d. ignored\n", sender);
        return 0;
    }
    if (!mayChange(con, sender, object, "Send"))
        return 0;
    UserAgent* target = userAgentOf(object);
    if (!target) {
        say("applMsg wrong target UAid %d. ignored\n", object);
        return 0;
    }
    resetIdle(sender);
    // A Send with an object goes to the target's A0 list only, not to the target itself, with
    // removal on failure.
    for (int receiver : listKeys(target->A0))
        forwardPacket(receiver, object, packet, true);
    return 0;
}

int handleSetAttribute(int con, Bytes packet, const ApplHead& head) {
    // The warning does not stop the packet: the attribute is updated whatever the strategy.
    if (head.strategy != krcpAllClientsInAuraExceptMe)
        say("[W] SetAttribute: strategy is not krcpAllClientsInAuraExceptMe\n");
    const int object = head.objectId < 0 ? -1 : objectUaid(head.objectId);
    const int sender = readHeader(packet).b;
    if (!speaksFor(con, sender)) {
        say("setAttribute wrong receiver UA %d\n", sender);
        return 0;
    }
    // With no object, mayChange is skipped, but userAgentOf(-1) is null, so the packet is refused
    // just below.
    if (object >= 0 && !mayChange(con, sender, object, "SetAttribute"))
        return 0;
    if (!userAgentOf(object)) {
        say("setAttribute wrong target UA %d\n", object);
        return 0;
    }
    uaSetAttribute(object, readApplData(packet), packet);
    return 0;
}

// This build passes renames, URL changes and an application's attributes on
// as application messages; whatever the strategy, they change the object
// they name, so only its owner may send them.
int changeOfObject(int con, Bytes packet, const ApplHead& head, const char* what) {
    const int object = head.objectId < 0 ? -1 : objectUaid(head.objectId);
    const int sender = readHeader(packet).b;
    // The check is made here because applicationMessage skips the ownership test for strategy 2.
    // An id that names no agent goes on unchecked.
    if (object >= 0 && (!speaksFor(con, sender) || !mayChange(con, sender, object, what)))
        return 0;
    return applicationMessage(con, packet, head);
}

// client marks the KRCP side. Only there does SetAttribute update the stored attribute; from an
// application it is routed like a message.
int subIdSwitch(int con, Bytes packet, bool client) {
    const ApplHead head = readApplHead(packet);
    switch (head.subId) {
    case SubTrns:
    case SubRota:
    case SubRotT:
        return movement(con, packet, head);
    case SubSend:
        return handleSend(con, packet, head);
    case SubSetAttribute:
        if (client)
            return handleSetAttribute(con, packet, head);
        return changeOfObject(con, packet, head, "SetAttribute");
    case SubName:
        return changeOfObject(con, packet, head, "Name");
    case SubChangeURL:
        return changeOfObject(con, packet, head, "ChangeURL");
    default:
        return applicationMessage(con, packet, head);
    }
}

int handleRegister(int con, Bytes packet) {
    // Example: a Register arriving on con 3 that names con 3 goes ahead. One that names con 5, or
    // a number out of range, is dropped without a message.
    const RegisterBody body = readRegister(packet);
    // Only the connection that registers may receive the new user agent.
    if (body.con < 0 || body.con >= Connections || body.con != con)
        return 0;
    // reserve marks the slot, so no other Find or Register can take it before createApplication
    // fills it.
    const int uaid = server().userAgentManager->reserve();
    if (uaid < 0) {
        // It waits for a slot as a newcomer would; when none can come free
        // it is refused with a reject, unless it keeps its connection for
        // the objects it has (then it is sent nothing).
        registerWaits(con, packet);
        return 0;
    }
    say("get new UAid %d\n", uaid);
    // The mapping comes before creation so that connectionOf(uaid) below gives this connection.
    map(uaid, body.con);
    if (server().userAgentManager->createApplication(uaid, body.position, body.visualAura,
                                                     body.audioAura, body.name, body.className) < 0)
        return 0;
    // The application's own number; addressOf puts it in id B of everything sent to this agent.
    userAgentOf(uaid)->reference = body.reference;
    Packet reply;
    writeReAk(reply, body.reference, uaid);
    // Id B names the connection of the UAid in the Register's id A, looked up
    // only for a UAid there is.
    const PacketHeader header = readHeader(packet);
    readdress(reply.view(), header.b, connectionOf(header.a));
    // A failed write removes the new agent again, and no Quit is sent to it.
    if (sockWrite(connectionOf(uaid), reply.bytes.data(), reply.length) < 0)
        server().userAgentManager->Remove_UA(uaid);
    return 0;
}

int handleDeRegister(int con, Bytes packet) {
    // An id that no agent owns gives a negative UAid, which Remove_UA reports and then ignores.
    const int uaid = uaidOfObject(readFirstI32(packet));
    // Only an agent on another connection is protected. One on this connection, or no agent at
    // all, goes on to Remove_UA.
    if (uaid >= 0 && userAgentOf(uaid) && connectionOf(uaid) != con)
        return 0;
    server().userAgentManager->Remove_UA(uaid);
    return 0;
}

int dispatch(int con, Ring& ring, bool client) {
    // The packet is copied into this stack buffer so that the handlers can re-address it in place.
    std::array<std::uint8_t, MaxIncomingPacket> buffer;
    const int length = takePacket(ring, buffer);
    if (length < 0)
        return length;
    // While the server is stopped, the packet has already left the ring and is simply discarded.
    if (!server().userAgentManager)
        return 0;
    const Bytes packet(buffer.data(), std::size_t(length));
    const PacketHeader header = readHeader(packet);
    // Sys1 and Sys2 are picked by packet type before the method is read, for both protocols.
    if (header.type == PacketSys1)
        return handleSys1(con, packet);
    if (header.type == PacketSys2)
        return handleSys2(con, packet);
    switch (header.method) {
    case 0:
        return client ? handleFindUserObject(con, packet) : handleRegister(con, packet);
    case 1:
        return client ? 0 : handleDeRegister(con, packet);
    case 2:
    case 3:
    case 5:
    case 8:
        return 0;
    // Method 4 is ignored from a browser but counts as unknown from an application.
    case 4:
        if (client)
            return 0;
        break;
    case 6:
        return subIdSwitch(con, packet, client);
    case 7:
        return handleQuit(con, packet);
    default:
        break;
    }
    // Only the KRAP side logs the unknown method; both sides return the error.
    if (!client)
        say("unknown type0 method %d \n", int(header.method));
    return krcpErrUnknown;
}

} // namespace

// KRCP entry point: method 0 is a Find and SetAttribute updates the attribute.
int krcpDispatch(int con, Ring& ring) {
    return dispatch(con, ring, true);
}

// Called again for a Register that waited. It goes through the same checks, so it can wait once
// more if no slot is free.
int registerApplication(int con, std::span<std::uint8_t> packet) {
    return handleRegister(con, packet);
}

// KRAP entry point: method 0 registers and method 1 deregisters.
int krapDispatch(int con, Ring& ring) {
    return dispatch(con, ring, false);
}

} // namespace orrin
