// Every packet the server sends to one user agent goes through a sender
// here: it checks the receiver exists, builds or re-addresses the packet,
// gives an application its own reference number as id B, writes through
// sockWrite and decides what a failed write means.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

// Entry u: the reference number the application gave when it registered u.
extern std::array<std::int32_t, 12> applicationReference;

using PacketBytes = std::span<std::uint8_t>;

void replyUserObject(int receiver, std::int32_t a, std::int32_t b);
// AddO about the user agent `about` (ids A = about, B = receiver).
void sendAddObject(int receiver, int about, std::int32_t firstId, std::string_view className,
                   std::string_view name);
void sendMyself(int receiver, std::int32_t firstId);
void sendRemoveObject(int receiver, std::int32_t objectId);
void sendQuit(int receiver, std::uint8_t reason);
void sendMaster(int receiver, std::uint8_t isMaster);
void sendRedirect(int receiver);
void sendOpenUrl(int receiver, std::string_view url);
void sendServerInfo(int receiver, std::uint8_t kind, std::int32_t value);
void sendEcho(int receiver, std::uint8_t type, std::span<const std::uint8_t> data);
// RotT built from the state of user agent `about`.
void sendPositionDirection(int receiver, int about);
// SetAttr built from the stored attribute of user agent `about`.
void sendAttribute(int receiver, int about);
void sendSys1(int receiver, std::int32_t objectId, std::uint8_t value);

// Received packets passed on, re-addressed in place.
void forwardMovement(int receiver, int mover, PacketBytes packet);
void forwardSys2(int receiver, PacketBytes packet);
void forwardApplicationMessage(int receiver, PacketBytes packet);
