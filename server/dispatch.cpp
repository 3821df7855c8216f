/*
 * Takes one complete packet from a connection's receive ring and calls its handler. dispatch first
 * checks the length of the packet at the ring's head and copies the packet into a stack buffer. It
 * then chooses by the type byte (the two system types), then by the header's method, and for
 * application messages by sub-id. Client (krcp) and application (krap) connections share this path
 * but accept different method sets, and the application flag picks between them. Handler results
 * are returned unchanged.
 */
#include "dispatch.h"

#include "codec.h"
#include "handlers.h"
#include "output.h"

#include <array>

namespace {

// Routes MethodAppl packets by the sub-id in their application head. SubPointToPoint reaches
// handlePointToPoint only from an application connection. From a client it falls to
// handleApplicationMessage, like any unknown sub-id.
int dispatchSubId(int con, PacketBytes packet, bool application) {
    switch (readApplHead(packet).subId) {
    case SubTrns:
        return handleTrans(con, packet);
    case SubRota:
        return handleRot(con, packet);
    case SubRotT:
        return handleRotTrans(con, packet);
    case SubSend:
        return handleSend(con, packet);
    case SubSetAttribute:
        return handleSetAttribute(con, packet);
    case SubName:
        return handleName(con, packet);
    case SubChangeURL:
        return handleChangeURL(con, packet);
    case SubPointToPoint:
        if (application)
            return handlePointToPoint(con, packet);
        return handleApplicationMessage(con, packet);
    default:
        return handleApplicationMessage(con, packet);
    }
}

// Methods a client connection may send. Echo is accepted with nothing to do.
int krcpMethod(int con, PacketBytes packet) {
    const std::int32_t method = readHeader(packet).method;
    switch (method) {
    case MethodFind:
        return handleFindUserObject(con, packet);
    case MethodAppl:
        return dispatchSubId(con, packet, false);
    case MethodQuit:
        return handleQuit(con, packet);
    case MethodEcho:
        return 0;
    default:
        // Other methods from 1 to 11 are accepted and ignored with 0. For example, 12 or 0 returns
        // krcpErrUnknown.
        return method >= 1 && method <= 11 ? 0 : krcpErrUnknown;
    }
}

// Methods an application connection may send. The listed methods without a handler are
// acknowledged with 0 and do nothing. An unknown method is reported through printRepeated before
// it returns krcpErrUnknown.
int krapMethod(int con, PacketBytes packet) {
    const std::int32_t method = readHeader(packet).method;
    switch (method) {
    case MethodRegi:
        return handleRegister(con, packet);
    case MethodDeRe:
        return handleDeRegister(con, packet);
    case MethodAppl:
        return dispatchSubId(con, packet, true);
    case MethodQuit:
        return handleQuit(con, packet);
    case MethodEcho:
    case MethodAddO:
    case MethodRemv:
    case MethodUseO:
    case MethodReAk:
    case MethodRedirect:
    case MethodOpenUrl:
    case MethodServerInfo:
        return 0;
    default:
        printRepeated(con, "unknown type0 method %d \n", method);
        return krcpErrUnknown;
    }
}

int dispatch(int con, ReceiveRing& ring, bool application) {
    const int length = ringPacketCheck(ring);
    // A head that can never become a packet would wedge the connection: it
    // ends like an oversized packet.
    if (length == krcpErrUnknown)
        return krcpErrUnknownType;
    // The second test keeps the copy below within the buffer of MaxIncomingPacket bytes.
    if (length == krcpErrTooLargePacket || length > MaxIncomingPacket)
        return krcpErrTooLargePacket;
    // Any other negative result, such as krcpErrIncomplete, leaves the ring untouched and is
    // passed back to the caller.
    if (length < 0)
        return length;
    std::array<std::uint8_t, MaxIncomingPacket> buffer;
    // ringGet consumes exactly length bytes, so on success the ring's head moves to the next
    // packet.
    if (ringGet(ring, buffer.data(), length) != 0)
        return krcpErrRingUnderflow;
    const PacketBytes packet(buffer.data(), std::size_t(length));
    // The first byte is the packet type. The two system types are handled alike for both kinds of
    // connection, and every other type goes to the method dispatch.
    switch (packet[0]) {
    case PacketSys1:
        return handleSys1(con, packet);
    case PacketSys2:
        return handleSys2(con, packet);
    default:
        return application ? krapMethod(con, packet) : krcpMethod(con, packet);
    }
}

} // namespace

int krcpDispatch(int con, ReceiveRing& ring) {
    return dispatch(con, ring, false);
}

int krapDispatch(int con, ReceiveRing& ring) {
    return dispatch(con, ring, true);
}
