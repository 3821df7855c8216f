// Minimal bodies of the server modules not built yet, kept in this one place.
// Each stands for the function named in its comment; move it out when the
// module that owns it is built.

#include "codec.h"
#include "config.h"
#include "connection.h"
#include "console.h"
#include "frame.h"
#include "handlers.h"
#include "output.h"
#include "user_agent_manager.h"

#include <array>

// ---- Message handlers (handlers.h) -------------------------------------------
// Each accepts its packet and does nothing further, except that the browser's
// first request is traced as the real handler traces it.

int handleFindUserObject(int, PacketBytes packet) {
    const PacketHeader header = readHeader(packet);
    const FindBody body = readFind(packet);
    printDebug("<- FindUserObject name '%.*s'\n", int(body.name.size()), body.name.data());
    printDebug("URL '%.*s' UOC %d UODB %d\n", int(body.url.size()), body.url.data(), header.a,
               header.b);
    return 0;
}
int handleQuit(int, PacketBytes) {
    return 0;
}
int handleSys1(int, PacketBytes) {
    return 0;
}
int handleSys2(int, PacketBytes) {
    return 0;
}
int handleTrans(int, PacketBytes) {
    return 0;
}
int handleRot(int, PacketBytes) {
    return 0;
}
int handleRotTrans(int, PacketBytes) {
    return 0;
}
int handleSend(int, PacketBytes) {
    return 0;
}
int handleSetAttribute(int, PacketBytes) {
    return 0;
}
int handleName(int, PacketBytes) {
    return 0;
}
int handleChangeURL(int, PacketBytes) {
    return 0;
}
int handleApplicationMessage(int, PacketBytes) {
    return 0;
}
int handleRegister(int, PacketBytes) {
    return 0;
}
int handleDeRegister(int, PacketBytes) {
    return 0;
}
int handlePointToPoint(int, PacketBytes) {
    return 0;
}

// ---- User-agent manager (user_agent_manager.h) -------------------------------
// Slots are reserved and given back; no user agent is ever created yet.

int UserAgentManager::reserve() {
    const int limit =
        serverSettings.MaxUserNum < MaxUserSlots ? serverSettings.MaxUserNum : MaxUserSlots;
    for (int k = 0; k < limit; ++k) {
        if (slots[std::size_t(k)] || reserved[std::size_t(k)])
            continue;
        reserved[std::size_t(k)] = 1;
        newest = k;
        return k;
    }
    return -1;
}

void UserAgentManager::releaseReservation(int uaid) {
    if (uaid >= 0 && uaid < MaxUserSlots)
        reserved[std::size_t(uaid)] = 0;
}

bool UserAgentManager::exists(int uaid) const {
    return uaid >= 0 && uaid < MaxUserSlots && slots[std::size_t(uaid)] != nullptr;
}

int UserAgentManager::Remove_UA(int uaid) {
    printDebug("[W] Remove_UA Message toward not existing UAid %d. ignored\n", uaid);
    return 1;
}

void UserAgentManager::idleTick() {}
void UserAgentManager::idleCheck() {}

// ---- Administrator console (console.h) ---------------------------------------
// Reads and drops the console's input; a console that yields nothing is closed.

void consoleRead(int con) {
    std::array<std::uint8_t, 80> line;
    Connection* record = connectionTable->record(con);
    const int n = record ? readWaitingBytes(record->socket, line.data(), int(line.size())) : -1;
    if (n > 0)
        return;
    if (serverSettings.UIsock == 0)
        return;
    connectionTable->closeConsoles();
    printLogged("[W] admin read error\n");
}
