/*
 * Builds or re-addresses one packet for one user agent, sets its id B for that receiver, writes it
 * with sockWrite and handles a failed write. Each public sender picks a constant SenderRule. The
 * rule says which warning a missing receiver gets, whether an application receiver sees its
 * reference number as B, which failure line goes out on which route, and whether any failure
 * removes the receiver. Packets built here pass through deliverBuilt and received ones through
 * deliverForwarded. Both end in write, which reads errno and the connection's send queue to decide
 * whether the receiver is removed.
 */
#include "senders.h"

#include "codec.h"
#include "connection.h"
#include "frame.h"
#include "output.h"
#include "ring.h"
#include "user_agent_manager.h"

#include <algorithm>
#include <cerrno>
#include <string>

// receiverId indexes this table by receiver id, so only ids 0 to 11 can be translated through it.
std::array<std::int32_t, 12> applicationReference{};

namespace {

// Logged failures go through printRepeated with the connection; Debug failures go through
// printDebug alone.
enum class Route { Logged, Debug };

// What one sender does around the write.
struct SenderRule {
    // When this is null, nothing is printed for a missing receiver.
    const char* nullLine; // nullptr: the caller has checked the receiver
    // When false, B stays the receiver's user agent id, even for an application.
    bool translate;       // an application receiver sees its reference as id B
    // Every failure line takes the receiver id and then the saved errno.
    const char* failureLine;
    Route failureRoute;
    // When false, a failed write removes the receiver only if its send queue is stuck.
    bool removeOnFailure;
};

// The three failure formats differ only in wording; each is filled with the receiver id and the
// errno value.
constexpr const char* FailedErrno = "[W] ua %d sockWrite failed. errno %d\n";
constexpr const char* FailedWithUa = "[W] ua %d sockWrite failed with %d\n";
constexpr const char* FailedWithUAid = "[W] UAid %d sockWrite failed with %d\n";

// Repl and Mysl have no null line and no translation, and their senders call deliverBuilt without
// checking that the receiver exists.
constexpr SenderRule ReplRule{nullptr, false, FailedErrno, Route::Logged, true};
constexpr SenderRule AddORule{"[W] addObj to null ua %d\n", true, FailedErrno, Route::Logged, true};
constexpr SenderRule MyslRule{nullptr, false, FailedErrno, Route::Logged, true};
// A failed remove does not by itself remove the receiver; only a stuck queue does.
constexpr SenderRule RemvRule{"[W] remObj to null ua %d\n", true,
                              "[W] ua %d  sockWrite failed. errno %d\n", Route::Logged, false};
constexpr SenderRule QuitRule{"[W] quit to null ua %d\n", true, FailedErrno, Route::Logged, true};
// Master and Redirect do not translate, and their senders send nothing at all to an application
// receiver.
constexpr SenderRule MasterRule{"[W] master to null ua %d\n", false, FailedErrno, Route::Logged,
                                true};
constexpr SenderRule RedirectRule{"[W] redirect to null ua %d\n", false, FailedErrno, Route::Logged,
                                  true};
constexpr SenderRule OpenUrlRule{"[W] openurl to null ua %d\n", true, FailedErrno, Route::Logged,
                                 true};
constexpr SenderRule ServerInfoRule{"[W] serverInfo to null ua %d\n", true, FailedErrno,
                                    Route::Logged, true};
constexpr SenderRule EchoRule{"[W] echo to null ua %d\n", true, FailedErrno, Route::Logged, true};
// Built and forwarded movement and Sys2 failures go to the debug route and remove the receiver
// only when its queue is stuck.
constexpr SenderRule BuiltRotTRule{"[W] RTrans to null ua %d\n", true, FailedWithUAid, Route::Debug,
                                   false};
constexpr SenderRule RotTRule{"[W] RotTrans to null ua %d\n", true, FailedWithUAid, Route::Debug,
                              false};
constexpr SenderRule RotaRule{"[W] Rot to null ua %d\n", true, FailedWithUa, Route::Debug, false};
constexpr SenderRule TrnsRule{"[W] Trans to null ua %d\n", true, FailedWithUa, Route::Debug, false};
// Sys1 failures are logged and always remove the receiver.
constexpr SenderRule Sys1Rule{"[W] Sys1 to null ua %d\n", true, FailedWithUa, Route::Logged, true};
constexpr SenderRule Sys2Rule{"[W] Sys2 to null ua %d\n", true, FailedWithUAid, Route::Debug,
                              false};
constexpr SenderRule AttributeRule{"[W] SetAttrMsg to null ua %d\n", true, FailedWithUa,
                                   Route::Logged, true};
constexpr SenderRule AppMsgRule{"[W] AppMsg to null ua %d\n", true, FailedWithUa, Route::Logged,
                                true};

// Returns -1 when there is no connection table; otherwise it returns whatever uaidConnection gives
// for the id.
int connectionOf(int uaid) {
    return server().connectionTable ? server().connectionTable->uaidConnection(uaid) : -1;
}

// True only when a connection is found and its object type is ObjApplication.
bool isApplication(int uaid) {
    const int con = connectionOf(uaid);
    return con >= 0 && server().connectionTable->objectType(con) == ObjApplication;
}

// Id B as the receiver knows itself.
std::int32_t receiverId(int receiver, bool translate) {
    // Example: receiver 3 is an application and applicationReference[3] is 57, so B becomes 57. A
    // client 3, or a rule without translate, keeps 3.
    if (translate && isApplication(receiver))
        return applicationReference[std::size_t(receiver)];
    return receiver;
}

// Checks the receiver; false (after its line) when there is none.
bool receiverExists(int receiver, const SenderRule& rule) {
    // Any non-null userAgentOf result counts as an existing receiver.
    if (userAgentOf(receiver))
        return true;
    // The null line is printed through printRepeated with connection -1.
    if (rule.nullLine)
        printRepeated(-1, rule.nullLine, receiver);
    return false;
}

// Writes the bytes to the receiver's connection; the sockWrite result. A
// packet dropped for a full queue is no failure of the receiver; a queue that
// stayed full for its time bound is, whatever the packet.
int write(int receiver, const SenderRule& rule, std::span<const std::uint8_t> bytes) {
    const int con = connectionOf(receiver);
    // sockWrite is called even when connectionOf gave -1.
    const int result = sockWrite(con, bytes.data(), int(bytes.size()));
    if (result != -1)
        return result;
    // errno is saved at once, so the print calls below cannot change it before it is reported.
    const int error = errno;
    if (rule.failureRoute == Route::Debug)
        printDebug(rule.failureLine, receiver, error);
    else
        printRepeated(con, rule.failureLine, receiver, error);
    // The queue counts as stuck when it exists and fullSince is non-zero. Either that or
    // removeOnFailure leads to Remove_UA, but only if a userAgentManager exists.
    const SendQueue* queue = sendQueueOf(con);
    const bool stuck = queue && queue->fullSince != 0;
    if ((rule.removeOnFailure || stuck) && server().userAgentManager)
        server().userAgentManager->Remove_UA(receiver);
    // Returns -1 on failure, otherwise sockWrite's own result.
    return result;
}

// A built packet: B of the header becomes the receiver's own id.
int deliverBuilt(int receiver, const SenderRule& rule, Packet& packet) {
    // A negative length returns -1 before anything is printed or written.
    if (packet.length < 0)
        return -1;
    // Id A from the packet's own header is kept; only B is replaced.
    const PacketHeader header = readHeader(packet.view());
    readdress(packet.view(), header.a, receiverId(receiver, rule.translate));
    return write(receiver, rule, packet.view());
}

// A received packet, re-addressed in place; its length comes from its header.
int deliverForwarded(int receiver, const SenderRule& rule, PacketBytes packet, std::int32_t a) {
    // Unlike deliverBuilt, this checks for the receiver itself, since every forwarding path leads
    // here.
    if (!receiverExists(receiver, rule))
        return -1;
    // The header's length must fit inside the span, or nothing is written. Only the first length
    // bytes are sent, and any trailing bytes are dropped.
    const int length = packetLength(packet);
    if (length < 0 || std::size_t(length) > packet.size())
        return -1;
    // The caller's buffer is rewritten. When one packet goes to many receivers, each call sets its
    // own B just before its write.
    readdress(packet, a, receiverId(receiver, rule.translate));
    return write(receiver, rule, packet.first(std::size_t(length)));
}

} // namespace

// No existence check happens here. The debug line shows A, B, the receiver and its connection
// before the write.
void replyUserObject(int receiver, std::int32_t a, std::int32_t b) {
    Packet packet;
    writeRepl(packet, a, b, receiver);
    printDebug("replyUserObject %d %d %d %d ->\n", a, b, receiver, connectionOf(receiver));
    deliverBuilt(receiver, ReplRule, packet);
}

// Ids are A = about and B = receiver; firstId, className and name describe `about`.
void sendAddObject(int receiver, int about, std::int32_t firstId, std::string_view className,
                   std::string_view name) {
    if (!receiverExists(receiver, AddORule))
        return;
    Packet packet;
    writeAddO(packet, about, receiver, firstId, className, name);
    deliverBuilt(receiver, AddORule, packet);
}

// The Mysl packet has the receiver as both A and B.
void sendMyself(int receiver, std::int32_t firstId) {
    Packet packet;
    writeMysl(packet, receiver, receiver, firstId);
    printDebug("myself -> %d %d %d %d\n", receiver, receiver, firstId, connectionOf(receiver));
    deliverBuilt(receiver, MyslRule, packet);
}

void sendRemoveObject(int receiver, std::int32_t objectId) {
    if (!receiverExists(receiver, RemvRule))
        return;
    Packet packet;
    writeRemv(packet, receiver, receiver, objectId);
    deliverBuilt(receiver, RemvRule, packet);
}

void sendQuit(int receiver, std::uint8_t reason) {
    if (!receiverExists(receiver, QuitRule))
        return;
    Packet packet;
    writeQuit(packet, receiver, receiver, reason);
    // A keep-connection quit or an idle warning is logged only on the debug route and is never
    // flushed.
    const bool warningOrGrace = reason == QuitKeepConnection || reason == QuitIdleWarning;
    if (warningOrGrace)
        printDebug("SendQuit-> ua %d reason %d\n", receiver, reason);
    else
        printRepeated(connectionOf(receiver), "SendQuit-> ua %d reason %d\n", receiver, reason);
    // The connection is read before delivery, because a failed write can remove the receiver.
    const int con = connectionOf(receiver);
    // A failed write, a warning or a grace quit stops here; only a delivered final quit is
    // flushed.
    if (deliverBuilt(receiver, QuitRule, packet) == -1 || warningOrGrace)
        return;
    // The Quit must leave before the removal that usually follows closes
    // the connection.
    if (server().connectionTable)
        server().connectionTable->flush(con);
}

void sendMaster(int receiver, std::uint8_t isMaster) {
    if (!receiverExists(receiver, MasterRule))
        return;
    // An application receiver gets a logged warning and no packet.
    if (isApplication(receiver)) {
        printLogged("[W] master to appliction ua %d\n", receiver);
        return;
    }
    Packet packet;
    writeMaster(packet, receiver, receiver, isMaster);
    const int con = connectionOf(receiver);
    printDebug("Master %d -> %d %d fd %d\n", isMaster, receiver, receiver,
               server().connectionTable ? server().connectionTable->socketOf(con) : -1);
    deliverBuilt(receiver, MasterRule, packet);
}

void sendRedirect(int receiver) {
    if (!receiverExists(receiver, RedirectRule))
        return;
    if (isApplication(receiver)) {
        printLogged("[W] redirect to appliction ua %d\n", receiver);
        return;
    }
    Packet packet;
    // Redirect, OpenUrl, ServerInfo and Echo are built with A = 0.
    writeRedirect(packet, 0, receiver);
    printDebug("Redirect -> %d\n", receiver);
    deliverBuilt(receiver, RedirectRule, packet);
}

void sendOpenUrl(int receiver, std::string_view url) {
    if (!receiverExists(receiver, OpenUrlRule))
        return;
    Packet packet;
    writeOpenUrl(packet, 0, receiver, url);
    // Only the log text is cut at the first NUL; writeOpenUrl gets the whole url.
    const std::string text(url.substr(0, url.find('\0')));
    printDebug("OpenUrl %d %s -> \n", receiver, printable(text).c_str());
    deliverBuilt(receiver, OpenUrlRule, packet);
}

void sendServerInfo(int receiver, std::uint8_t kind, std::int32_t value) {
    if (!receiverExists(receiver, ServerInfoRule))
        return;
    Packet packet;
    writeServerInfo(packet, 0, receiver, kind, value);
    printDebug("ServerInfo ua %d %d-%d->\n", receiver, kind, value);
    deliverBuilt(receiver, ServerInfoRule, packet);
}

void sendEcho(int receiver, std::uint8_t type, std::span<const std::uint8_t> data) {
    if (!receiverExists(receiver, EchoRule))
        return;
    Packet packet;
    writeEcho(packet, 0, receiver, type, data);
    printDebug("Echo ua %d type %d len %d->\n", receiver, type, int(data.size()));
    deliverBuilt(receiver, EchoRule, packet);
}

void sendPositionDirection(int receiver, int about) {
    // The receiver is checked first, so a missing receiver still prints its null line even when
    // the subject is also missing.
    const UserAgent* subject = userAgentOf(about);
    if (!receiverExists(receiver, BuiltRotTRule) || !subject)
        return;
    Packet packet;
    // The RotT carries the subject's first object id, its direction matrix and its position.
    writeRotT(packet, about, receiver, subject->startid, krcpAllClientsInAuraExceptMe,
              subject->direction, subject->position);
    deliverBuilt(receiver, BuiltRotTRule, packet);
}

void sendAttribute(int receiver, int about) {
    const UserAgent* subject = userAgentOf(about);
    if (!receiverExists(receiver, AttributeRule) || !subject)
        return;
    // The stored attribute is sent as its first attrlen bytes.
    const std::span<const std::uint8_t> stored(subject->attribute.data(),
                                               std::size_t(subject->attrlen));
    Packet packet;
    writeSetAttr(packet, about, receiver, subject->startid, stored);
    // The debug text stops at the first zero byte of the attribute.
    const std::string text(stored.begin(), std::find(stored.begin(), stored.end(), 0));
    printDebug("SetAttr-> %d:%s \n", subject->startid, printable(text).c_str());
    deliverBuilt(receiver, AttributeRule, packet);
}

void sendSys1(int receiver, std::int32_t objectId, std::uint8_t value) {
    if (!receiverExists(receiver, Sys1Rule))
        return;
    Packet packet;
    writeSys1(packet, receiver, receiver, objectId, value);
    deliverBuilt(receiver, Sys1Rule, packet);
}

void forwardMovement(int receiver, int mover, PacketBytes packet) {
    // The sub id picks the rule: SubTrns uses the Trns rule, SubRota the Rota rule, and every
    // other value the RotT rule. All three translate B and log failures on the debug route.
    switch (readApplHead(packet).subId) {
    case SubTrns:
        // Id A is set to the mover, so receivers see who moved.
        deliverForwarded(receiver, TrnsRule, packet, mover);
        break;
    case SubRota:
        deliverForwarded(receiver, RotaRule, packet, mover);
        break;
    default:
        deliverForwarded(receiver, RotTRule, packet, mover);
        break;
    }
}

void forwardSys2(int receiver, PacketBytes packet) {
    // Id A is set to the receiver itself, as it is for application messages.
    deliverForwarded(receiver, Sys2Rule, packet, receiver);
}

void forwardApplicationMessage(int receiver, PacketBytes packet) {
    deliverForwarded(receiver, AppMsgRule, packet, receiver);
}
