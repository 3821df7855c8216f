// Message handlers of browsers (KRCP) and applications (KRAP), called by the
// dispatchers with one whole packet, header included, in the dispatcher's
// buffer; a handler may re-address the packet in place to forward it.
// Each returns 0, or krcpErrClosed after it has removed the user agent and
// closed the connection.
#pragma once

#include <cstdint>
#include <span>

using PacketBytes = std::span<std::uint8_t>;

int handleFindUserObject(int con, PacketBytes packet);
int handleQuit(int con, PacketBytes packet);
int handleSys1(int con, PacketBytes packet);
int handleSys2(int con, PacketBytes packet);
int handleTrans(int con, PacketBytes packet);
int handleRot(int con, PacketBytes packet);
int handleRotTrans(int con, PacketBytes packet);
int handleSend(int con, PacketBytes packet);
int handleSetAttribute(int con, PacketBytes packet);
int handleName(int con, PacketBytes packet);
int handleChangeURL(int con, PacketBytes packet);
int handleApplicationMessage(int con, PacketBytes packet);

// Application only.
int handleRegister(int con, PacketBytes packet);
int handleDeRegister(int con, PacketBytes packet);
int handlePointToPoint(int con, PacketBytes packet);
