// Message handlers of browsers (KRCP) and applications (KRAP), called by the
// dispatchers with one whole packet, header included, in the dispatcher's
// buffer; a handler may re-address the packet in place to forward it.
// Each returns 0, or krcpErrClosed after it has removed the user agent and
// its connection is closed.
//
// A packet is only believed about who sent it when header id B names a user
// agent of the connection it came on, and only read as far as its body holds
// the fields; anything else is dropped with a warning.
#pragma once

#include "application_handlers.h"

#include <cstddef>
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

// ---- Checks shared by both protocols -------------------------------------------

// True when `sender` is a user agent id mapped to connection `con`.
bool senderOnConnection(int con, std::int32_t sender);
// True when the body holds `fixed` bytes, then `strings` strings each ending
// with a NUL inside the body, then `trailing` more bytes.
bool bodyHolds(int con, std::span<const std::uint8_t> packet, std::size_t fixed, int strings = 0,
               std::size_t trailing = 0);
// The UAid an object id names; -1 for no object (0, negative), -2 for a
// sub-object (after its warning, limited per connection).
int objectUser(int con, std::int32_t objectId);
