/*
 * Checks and routes the packets of browsers and applications. Each handler first makes sure the
 * body is long enough for what it reads (bodyHolds). It then checks that header id B names a user
 * agent on this connection (senderOnConnection), and that the sender may act for the object named
 * (mayChange). Only then does it hand the packet to the user agent manager or to a ua* or
 * forwarding call. Protocol faults are logged through printRepeated and missing user agents
 * through printDebug. The motion and object-message handlers share table-driven helpers that hold
 * their warning texts. Every handler reads server(), so it runs with tablesMutex() held.
 */
#include "handlers.h"

#include "codec.h"
#include "connection.h"
#include "frame.h"
#include "output.h"
#include "senders.h"
#include "user_agent_manager.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace {

// The fixed head of every method-6 body; the motion handlers add their own data bytes to it, so a
// Trans body needs 9 + 12 = 21 bytes.
constexpr std::size_t ApplFixed = 9; // object id, sub-id, strategy
// Used as the avatar URL when FindUserObject yields an empty one; the debug line still prints the
// URL as it was sent.
constexpr std::string_view DefaultAvatar = "person.wrl";

// Cuts a view at its first NUL, or keeps it whole when there is none, since find then gives npos
// and substr takes everything.
std::string text(std::string_view view) {
    return std::string(view.substr(0, view.find('\0')));
}

// Empty rather than out of range for a packet shorter than the header, so bodyHolds then fails any
// demand of one byte or more.
std::span<const std::uint8_t> bodyOf(std::span<const std::uint8_t> packet) {
    return packet.size() < std::size_t(PacketHeaderSize) ? std::span<const std::uint8_t>{}
                                                         : packet.subspan(PacketHeaderSize);
}

// Puts the header's type and method in the warning so that dropped packets can be told apart.
void dropMalformed(int con, std::span<const std::uint8_t> packet) {
    const PacketHeader header = readHeader(packet);
    printRepeated(con, "[W] short or malformed packet type %d method %d from con %d. dropped\n",
                  header.type, header.method, con);
}

} // namespace

// ---- Shared checks ---------------------------------------------------------------

bool senderOnConnection(int con, std::int32_t sender) {
    // The range test runs before the lookup, so uaidConnection is only asked about ids 0 to
    // MaxUserSlots - 1; while there is no connection table, every sender is refused.
    if (server().connectionTable && sender >= 0 && sender < MaxUserSlots &&
        server().connectionTable->uaidConnection(sender) == con)
        return true;
    printRepeated(con, "[W] packet from UA %d on con %d, which does not carry it. dropped\n",
                  sender, con);
    return false;
}

// Walks the body in three stages, shrinking rest each time. Example: fixed 9 and one string on a
// 12-byte body leaves 3 bytes; a NUL in the third of them leaves rest empty, so trailing 0 passes
// and trailing 1 fails.
bool bodyHolds(int con, std::span<const std::uint8_t> packet, std::size_t fixed, int strings,
               std::size_t trailing) {
    std::span<const std::uint8_t> rest = bodyOf(packet);
    bool ok = rest.size() >= fixed;
    if (ok)
        rest = rest.subspan(fixed);
    // ok in the loop condition stops at the first string with no NUL; an empty string is a lone
    // NUL byte and passes.
    for (int i = 0; ok && i < strings; ++i) {
        const auto nul = std::find(rest.begin(), rest.end(), std::uint8_t{0});
        ok = nul != rest.end();
        if (ok)
            rest = rest.subspan(std::size_t(nul - rest.begin()) + 1);
    }
    // Trailing bytes count only what follows the last NUL, not the fixed part.
    ok = ok && rest.size() >= trailing;
    if (!ok)
        dropMalformed(con, packet);
    return ok;
}

// A browser acts for its own avatar only, an application for the objects it
// registered on its own connection: moving, renaming or re-dressing another
// user, or speaking in its name (receivers take the object id for the
// sender), is refused.
static bool mayChange(int con, std::int32_t sender, int object, const char* what) {
    // A user agent acting for itself needs no table lookup.
    if (object == sender)
        return true;
    const ConnectionTable* table = server().connectionTable.get();
    // Only a connection of type ObjApplication may act for other ids, and only for ids mapped to
    // this same connection; a browser naming another user falls through to the warning.
    if (table && table->objectType(con) == ObjApplication && table->uaidConnection(object) == con)
        return true;
    printRepeated(con, "[W] %s from UA %d on con %d to UA %d, which it does not own. dropped\n",
                  what, sender, con, object);
    return false;
}

int objectUser(int con, std::int32_t objectId) {
    // A result of -1 (no object) passes without a line; only -2 is warned about. Callers drop both
    // by testing for a negative result.
    const int uaid = uaidOfObject(objectId);
    if (uaid == -2)
        printRepeated(con, "[W] Oops! message from subobject %d\n", objectId);
    return uaid;
}

// ---- FindUserObject and Quit ---------------------------------------------------

int handleFindUserObject(int con, PacketBytes packet) {
    // The name must end inside the body; a URL, when there is one, too.
    if (!bodyHolds(con, packet, 0, 1))
        return 0;
    // Read only after the first check has proved that the name ends inside the body.
    const FindBody body = readFind(packet);
    // The name plus its NUL. Any body beyond that is taken as a URL that must end in a NUL too.
    // Example: name "ann" takes 4 bytes, so a 4-byte body has no URL, and a 10-byte body must hold
    // a NUL within its last 6.
    const std::size_t nameBytes = body.name.size() + 1;
    if (bodyOf(packet).size() > nameBytes && !bodyHolds(con, packet, nameBytes, 1))
        return 0;
    const PacketHeader header = readHeader(packet);
    const std::string name = text(body.name);
    const std::string url = body.url.empty() ? std::string(DefaultAvatar) : text(body.url);
    printDebug("<- FindUserObject name '%s'\n", printable(name).c_str());
    printDebug("URL '%s' UOC %d UODB %d\n", printable(text(body.url)).c_str(), header.a,
               header.b);

    // Only the slot this connection's own hello reserved may be taken.
    const bool ownSlot =
        server().connectionTable && server().connectionTable->uaidConnection(header.a) == con;
    // createClient runs only for the slot whose reservation points at this connection, and only
    // while a manager exists; in any other case uaid is -1, just as for a refusal.
    const int uaid = ownSlot && server().userAgentManager
                         ? server().userAgentManager->createClient(header.a, name, url)
                         : -1;
    if (uaid < 0) {
        printRepeated(con, "[W] try to connect busy server or illeagal uocid %d\n", header.a);
        return 0;
    }
    // What the new client receives, in order: the reply for its user object, a master notice when
    // it did not become master, the server information round, the AddObject for itself, then
    // Myself.
    replyUserObject(uaid, header.b, header.a);
    server().userAgentManager->chooseMaster();
    const UserAgent* ua = userAgentOf(uaid);
    if (ua && server().userAgentManager->master != ua)
        sendMaster(uaid, 0);
    server().userAgentManager->serverInfoRound(uaid);
    // ua is looked up again after serverInfoRound and before each later use, so a user agent gone
    // by then is skipped instead of read.
    if ((ua = userAgentOf(uaid))) {
        printDebug("AddObj for myself %d-%d ->\n", ua->startid, ua->endid);
        sendAddObject(uaid, uaid, ua->startid, ua->className, ua->name);
    }
    if ((ua = userAgentOf(uaid)))
        sendMyself(uaid, ua->startid);
    // A record that is not there logs an empty address rather than stopping the line.
    const Connection* record = server().connectionTable->record(con);
    // Who came and from where is never left to a limiter: the next user of
    // this record may join within the same second.
    printLogged("NewUser ua %d con %d '%s' '%s' %s\n", uaid, con, printable(name).c_str(),
                printable(url).c_str(), record ? record->ipaddr.c_str() : "");
    return 0;
}

int handleQuit(int con, PacketBytes packet) {
    // The single body byte is the reason.
    if (!bodyHolds(con, packet, 1))
        return 0;
    const std::int32_t sender = readHeader(packet).b;
    if (!senderOnConnection(con, sender))
        return 0;
    const int reason = readFirstByte(packet);
    // These two reasons only touch the idle handling and leave the user agent in place; any other
    // reason removes it.
    if (reason == QuitResetIdle || reason == QuitKeepConnection) {
        printDebug("<-QuitMsg ua %d reason %d\n", sender, reason);
        if (!userAgentOf(sender)) {
            printDebug("[W] UseIdleTimer to Null UA %d.\n", sender);
            return 0;
        }
        if (reason == QuitResetIdle)
            server().userAgentManager->resetIdle(sender);
        else
            server().userAgentManager->keepConnection(sender);
        return 0;
    }
    printRepeated(con, "<-QuitMsg ua %d reason %d\n", sender, reason);
    server().userAgentManager->Remove_UA(sender);
    // An application's connection stays open while it carries other objects,
    // and its further packets must still be dispatched.
    return server().connectionTable->socketOf(con) == win::INVALID_SOCKET ? krcpErrClosed : 0;
}

// ---- System packets --------------------------------------------------------------

int handleSys1(int con, PacketBytes packet) {
    const std::int32_t sender = readHeader(packet).b;
    if (!senderOnConnection(con, sender))
        return 0;
    const Sys1Body body = readSys1(packet);
    // Sub-objects (-2) and "no object" (-1) both end here.
    const int object = objectUser(con, body.objectId);
    if (object < 0 || !mayChange(con, sender, object, "Sys1"))
        return 0;
    if (!userAgentOf(object)) {
        printDebug("[W] Sys1 Message to Null UA %d. Ignored.\n", object);
        return 0;
    }
    uaForwardSys1(object, body.value);
    return 0;
}

int handleSys2(int con, PacketBytes packet) {
    const std::int32_t sender = readHeader(packet).b;
    if (!senderOnConnection(con, sender))
        return 0;
    const Sys2Body body = readSys2(packet);
    // Unlike Sys1, this calls uaidOfObject directly, so a sub-object gets this handler's own
    // warning rather than the one from objectUser.
    const int object = uaidOfObject(body.objectId);
    if (object < 0) {
        printRepeated(con, "[W] non-client object %d send Sys2\n", body.objectId);
        return 0;
    }
    if (!mayChange(con, sender, object, "Sys2"))
        return 0;
    UserAgent* from = userAgentOf(sender);
    if (!from) {
        printDebug("[W] Sys2 Message from Null UA %d. Ignored.\n", sender);
        return 0;
    }
    // A Sys2 counts as activity of the sender: a positive idle count goes back to 0.
    if (from->idle > 0)
        from->idle = 0;
    if (!userAgentOf(object)) {
        printDebug("[W] Sys2 Message to Null UA %d. Ignored.\n", object);
        return 0;
    }
    uaForwardSys2(object, packet);
    return 0;
}

// ---- Movements -------------------------------------------------------------------

namespace {

// Used as an index into the rules table in ruleOf, so its order must match that table's rows.
enum class Motion { Trans, Rot, RotTrans };

struct MotionRule {
    std::size_t dataBytes;
    const char* strategyName; // in "[W] wrong dist-strategy %d in %s.\n"
    const char* fromNull;
    const char* toNull;
};

const MotionRule& ruleOf(Motion motion) {
    // Rows in enum order. With ApplFixed, a Rot body needs 9 + 36 = 45 bytes and a RotTrans body 9
    // + 48 = 57.
    static const MotionRule rules[] = {
        {12, "trans", "[W] Move Message from Null UA %d. Ignored.\n",
         "[W] Move Message to Null UAid %d. Ignored.\n"},
        {36, "rot", "[W] Rotate Message from Null UA %d. Ignored.\n",
         "[W] Rotate Message to Null UA %d. Ignored.\n"},
        {48, "rottrans", "[W] Trans Message from Null UA %d. Ignored.\n",
         "[W] Trans Message to Null UA %d. Ignored.\n"},
    };
    return rules[int(motion)];
}

// Only warns; a packet with any other strategy is still handled.
void warnStrategy(int con, const MotionRule& rule, int strategy) {
    if (strategy != krcpAllClientsInAuraExceptMe)
        printRepeated(con, "[W] wrong dist-strategy %d in %s.\n", strategy, rule.strategyName);
}

int handleMotion(int con, PacketBytes packet, Motion motion) {
    const MotionRule& rule = ruleOf(motion);
    if (!bodyHolds(con, packet, ApplFixed + rule.dataBytes))
        return 0;
    const std::int32_t sender = readHeader(packet).b;
    if (!senderOnConnection(con, sender))
        return 0;
    const ApplHead head = readApplHead(packet);
    // Rot warns before the object tests, so even a rotation of no object or of a sub-object is
    // warned about; Trans and RotTrans warn only once the object names a user agent.
    if (motion == Motion::Rot)
        warnStrategy(con, rule, head.strategy);
    // A negative object id makes the packet an application message, which is checked again from
    // the start by handleApplicationMessage.
    if (head.objectId < 0)
        return handleApplicationMessage(con, packet);
    const int object = objectUser(con, head.objectId);
    if (object < 0)
        return 0;
    if (motion != Motion::Rot)
        warnStrategy(con, rule, head.strategy);
    if (!mayChange(con, sender, object, rule.strategyName))
        return 0;
    if (!userAgentOf(sender)) {
        printDebug(rule.fromNull, sender);
        return 0;
    }
    if (!userAgentOf(object)) {
        printDebug(rule.toNull, object);
        return 0;
    }
    switch (motion) {
    case Motion::Trans:
        uaMove(object, sender, readTrns(packet), packet);
        break;
    case Motion::Rot:
        uaRotate(object, sender, readRota(packet), packet);
        break;
    case Motion::RotTrans: {
        const RotTBody body = readRotT(packet);
        uaMoveRotate(object, sender, body.direction, body.position, packet);
        break;
    }
    }
    return 0;
}

// Both the sender and the object's user agent must exist.
bool bothExist(std::int32_t sender, int object, const char* fromNull, const char* toNull) {
    // Stops at the first missing user agent, so at most one debug line is printed.
    if (!userAgentOf(sender)) {
        printDebug(fromNull, sender);
        return false;
    }
    if (!userAgentOf(object)) {
        printDebug(toNull, object);
        return false;
    }
    return true;
}

void warnNotInAura(int con, const char* what, int strategy) {
    if (strategy != krcpAllClientsInAuraExceptMe)
        printRepeated(con, "[W] %s: strategy is not krcpAllClientsInAuraExceptMe\n", what);
}

// The sender and the object of a method-6 packet after the common checks;
// false when the packet is to be dropped.
bool appHead(int con, PacketBytes packet, int strings, std::int32_t& sender, ApplHead& head) {
    if (!bodyHolds(con, packet, ApplFixed, strings))
        return false;
    sender = readHeader(packet).b;
    if (!senderOnConnection(con, sender))
        return false;
    head = readApplHead(packet);
    return true;
}

} // namespace

int handleTrans(int con, PacketBytes packet) {
    return handleMotion(con, packet, Motion::Trans);
}

int handleRot(int con, PacketBytes packet) {
    return handleMotion(con, packet, Motion::Rot);
}

int handleRotTrans(int con, PacketBytes packet) {
    return handleMotion(con, packet, Motion::RotTrans);
}

// ---- Object messages -------------------------------------------------------------

namespace {

// How a handler of one object's user agent opens: its name in the strategy
// and ownership warnings, whether it checks the strategy (Send does not), and
// its lines for a missing sender or object.
struct ObjectRule {
    const char* what;
    bool checksStrategy;
    const char* fromNull;
    const char* toNull;
};

// The object's user agent once the strategy is warned about, the object
// names a user agent, the sender may act for it and both exist; else -1.
int objectOf(int con, std::int32_t sender, const ApplHead& head, const ObjectRule& rule) {
    // Send skips this warning; every other object handler warns but still goes on.
    if (rule.checksStrategy)
        warnNotInAura(con, rule.what, head.strategy);
    const int object = objectUser(con, head.objectId);
    if (object < 0)
        return -1;
    if (!mayChange(con, sender, object, rule.what))
        return -1;
    if (!bothExist(sender, object, rule.fromNull, rule.toNull))
        return -1;
    return object;
}

} // namespace

int handleSend(int con, PacketBytes packet) {
    std::int32_t sender;
    ApplHead head;
    if (!appHead(con, packet, 0, sender, head))
        return 0;
    const int object = objectOf(con, sender, head,
                                {"Send", false, "[W] ApplMsg from Null UA %d. Ignored.\n",
                                 "[W] ApplMsg to Null UA %d. Ignored.\n"});
    if (object < 0)
        return 0;
    // Needs no null test: bothExist inside objectOf has already proved that the sender exists.
    UserAgent* from = userAgentOf(sender);
    if (from->idle > 0)
        from->idle = 0;
    uaPassApplicationMessage(object, sender, packet, false, true);
    return 0;
}

int handleSetAttribute(int con, PacketBytes packet) {
    std::int32_t sender;
    ApplHead head;
    if (!appHead(con, packet, 0, sender, head))
        return 0;
    const int object = objectOf(con, sender, head,
                                {"SetAttribute", true, "[W] SetAttribute Message from Null UA %d\n",
                                 "[W] SetAttribute Message to Null UA %d\n"});
    if (object >= 0)
        uaSetAttribute(object, sender, readApplData(packet), packet);
    return 0;
}

int handleName(int con, PacketBytes packet) {
    std::int32_t sender;
    ApplHead head;
    if (!appHead(con, packet, 1, sender, head))
        return 0;
    const int object = objectOf(con, sender, head,
                                {"Name", true, "[W] Name from Null UA %d\n", "[W] Name to Null UA %d\n"});
    if (object >= 0)
        uaSetName(object, sender, readApplText(packet), packet);
    return 0;
}

int handleChangeURL(int con, PacketBytes packet) {
    std::int32_t sender;
    ApplHead head;
    if (!appHead(con, packet, 1, sender, head))
        return 0;
    // Read and logged before the ownership checks, so a refused ChangeURL still shows in the debug
    // output.
    const std::string url = text(readApplText(packet));
    printDebug("CI:%d<-ChangeURL %s\n", head.objectId, printable(url).c_str());
    const int object =
        objectOf(con, sender, head,
                 {"ChangeURL", true, "[W] ChangeURL from Null UA %d\n", "[W] ChangeURL to Null UA %d\n"});
    if (object >= 0)
        uaSetURL(object, sender, url, packet);
    return 0;
}

namespace {

// The strategy values as carried in the packet; handleApplicationMessage drops anything above 4
// before these are used.
enum Strategy {
    ToObjectAndAura = 0,
    ToObjectAndAuraExceptMe = 1,
    PointToPoint = 2,
    ToEverybody = 3,
    ToEverybodyExceptMe = 4,
};

// The two aura strategies go through the object's user agent, with the flag true only for
// ToObjectAndAura; PointToPoint goes to that user agent alone; any other value goes through toAll,
// with its flag true only for ToEverybody.
void toObject(std::int32_t sender, int object, int strategy, PacketBytes packet) {
    switch (strategy) {
    case ToObjectAndAura:
    case ToObjectAndAuraExceptMe:
        if (bothExist(sender, object, "[W] ApplMsg from Null UA %d. Ignored.\n",
                      "[W] ApplMsg to Null UA %d. Ignored.\n"))
            uaPassApplicationMessage(object, sender, packet, strategy == ToObjectAndAura, false);
        break;
    case PointToPoint:
        if (bothExist(sender, object, "[W] ppMsg from Null UA %d. ignored\n",
                      "[W] ppMsg to Null UA %d. ignored\n"))
            forwardApplicationMessage(object, packet);
        break;
    default:
        server().userAgentManager->toAll(sender, packet, strategy == ToEverybody);
        break;
    }
}

// With no object, ToObjectAndAura is handled as ToEverybody and ToObjectAndAuraExceptMe as
// ToEverybodyExceptMe; any other value, PointToPoint among them, goes to the master.
void withoutObject(std::int32_t sender, int strategy, PacketBytes packet) {
    switch (strategy) {
    case ToObjectAndAura:
    case ToEverybody:
        server().userAgentManager->toAllClients(sender, packet, true);
        break;
    case ToObjectAndAuraExceptMe:
    case ToEverybodyExceptMe:
        server().userAgentManager->toAllClients(sender, packet, false);
        break;
    default:
        server().userAgentManager->toMaster(packet);
        break;
    }
}

} // namespace

int handleApplicationMessage(int con, PacketBytes packet) {
    std::int32_t sender;
    ApplHead head;
    if (!appHead(con, packet, 0, sender, head))
        return 0;
    // Strategies above 4 are dropped here, before either router sees them.
    if (head.strategy > ToEverybodyExceptMe) {
        printRepeated(con, "[W] appMsg unknown strategy %d\n", head.strategy);
        return 0;
    }
    // A negative object id routes by strategy alone, with no ownership check.
    if (head.objectId < 0) {
        withoutObject(sender, head.strategy, packet);
        return 0;
    }
    const int object = objectUser(con, head.objectId);
    if (object < 0)
        return 0;
    // Point to point the object is the receiver; otherwise receivers take it
    // for the one who speaks.
    if (head.strategy != PointToPoint && !mayChange(con, sender, object, "message"))
        return 0;
    toObject(sender, object, head.strategy, packet);
    return 0;
}
