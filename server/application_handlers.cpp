#include "application_handlers.h"

#include "codec.h"
#include "connection.h"
#include "frame.h"
#include "handlers.h"
#include "output.h"
#include "senders.h"
#include "user_agent_manager.h"

#include <cerrno>
#include <string>

namespace {

// Connection index, reference, 3 position values, 2 radii, one unused i32.
constexpr std::size_t RegisterFixed = 32;
constexpr std::size_t ApplFixed = 9;

std::string text(std::string_view view) {
    return std::string(view.substr(0, view.find('\0')));
}

} // namespace

// The objects always belong to the connection the Register came on; the
// index in the body is only checked, so nobody attaches objects to another
// application's connection.
int handleRegister(int con, PacketBytes packet) {
    if (!bodyHolds(con, packet, RegisterFixed, 2))
        return 0;
    const RegisterBody body = readRegister(packet);
    const std::string name = text(body.name);
    const std::string className = text(body.className);
    printRepeated(con, "<-Register con %d '%s' '%s'\n", body.con, printable(name).c_str(),
                  printable(className).c_str());
    if (body.con < 0 || body.con >= MaxConnections) {
        printRepeated(con, "[W] illeagal conID %d in Register msg\n", body.con);
        return 0;
    }
    const int uaid = server().userAgentManager->reserve();
    if (uaid < 0) {
        // It waits for a slot as a newcomer would; when none can come free
        // it is refused with a reject, unless it keeps its connection for
        // the objects it has (then it is sent nothing).
        server().connectionTable->registerWaits(con, packet);
        return 0;
    }
    printDebug("[M] get new UAid %d\n", uaid);
    server().connectionTable->map(uaid, con);
    if (server().userAgentManager->createApplication(uaid, body.position, body.visualAura,
                                                     body.audioAura, name, className) < 0) {
        server().userAgentManager->releaseReservation(uaid);
        server().connectionTable->unmap(uaid);
        return 0;
    }
    applicationReference[std::size_t(uaid)] = body.reference;

    Packet reply;
    writeReAk(reply, body.reference, uaid);
    if (sockWrite(con, reply.bytes.data(), reply.length) == -1) {
        printRepeated(con, "[W] ua %d  write failed. errno %d\n", uaid, errno);
        server().userAgentManager->Remove_UA(uaid);
        return 0;
    }
    server().userAgentManager->serverInfoRound(uaid);
    return 0;
}

// Only objects this connection registered can be taken away by it.
int handleDeRegister(int con, PacketBytes packet) {
    if (!bodyHolds(con, packet, 4))
        return 0;
    const int uaid = objectUser(con, readFirstI32(packet));
    if (uaid < 0)
        return 0;
    printRepeated(con, "<-DeRegister ua %d\n", uaid);
    if (server().connectionTable->uaidConnection(uaid) != con) {
        printRepeated(con, "[W] DeRegister of ua %d not registered on con %d. ignored\n", uaid,
                      con);
        return 0;
    }
    server().userAgentManager->Remove_UA(uaid);
    return 0;
}

int handlePointToPoint(int con, PacketBytes packet) {
    if (!bodyHolds(con, packet, ApplFixed, 2, 8))
        return 0;
    const std::int32_t sender = readHeader(packet).b;
    if (!senderOnConnection(con, sender))
        return 0;
    const int target = uaidOfObject(readPointToPoint(packet).target);
    if (target < 0)
        return 0;
    rewritePointToPoint(packet);
    if (!userAgentOf(sender)) {
        printDebug("[W] ppMsg from Null UA %d. ignored\n", sender);
        return 0;
    }
    if (!userAgentOf(target)) {
        printDebug("[W] ppMsg to Null UA %d. ignored\n", target);
        return 0;
    }
    forwardApplicationMessage(target, packet);
    return 0;
}
