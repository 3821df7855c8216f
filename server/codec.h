// The bytes the server exchanges with browsers (KRCP), applications (KRAP)
// and the administrator console: openings and replies, the 17-byte packet
// header, the two fixed-size system packets, the method bodies, and the
// 16.16 fixed-point numbers of positions and directions.
//
// Integers on the wire are big-endian. Writers build into a Packet and
// return its length, or -1 when the strings do not fit; readers never look
// beyond the bytes they are given, whatever a header claims.
#pragma once

#include "config.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

constexpr int PacketHeaderSize = 17;
constexpr int Sys1PacketSize = 14;
constexpr int Sys2PacketSize = 27;
constexpr int ShortestPacket = 14;
// Incoming packets are limited to 200 bytes, header included.
constexpr int MaxIncomingPacket = 200;
constexpr int MaxIncomingBody = MaxIncomingPacket - PacketHeaderSize;
// Built packets may fill a whole send slot.
constexpr int MaxOutgoingPacket = KRSendBuffer;

constexpr int OpeningReplySize = 14; // hello reply and reject alike
constexpr int HellaReplySize = 10;
constexpr int AdminReplySize = 7;

enum PacketType : std::uint8_t { PacketMethod = 0, PacketSys1 = 1, PacketSys2 = 2 };

// Method numbers; KRAP reuses 0, 1 and 8 for its own packets.
enum Method : std::int32_t {
    MethodFind = 0,
    MethodRegi = 0,
    MethodRepl = 1,
    MethodDeRe = 1,
    MethodAddO = 2,
    MethodRemv = 3,
    MethodMysl = 4,
    MethodUseO = 5,
    MethodAppl = 6,
    MethodQuit = 7,
    MethodMaster = 8,
    MethodReAk = 8,
    MethodRedirect = 9,
    MethodOpenUrl = 10,
    MethodServerInfo = 11,
    MethodEcho = 12,
};

// Sub-ids of method 6.
enum SubId : std::int32_t {
    SubTrns = 0,
    SubRota = 1,
    SubRotT = 2,
    SubSend = 9,
    SubSetAttribute = 12,
    SubName = 13,
    SubChangeURL = 14,
    SubApplication = 15,
    SubAMes = 10000,
    SubPointToPoint = 20000,
};

constexpr std::uint8_t krcpAllClientsInAuraExceptMe = 1;

// Dispatcher results.
constexpr int krcpErrRingUnderflow = -3;
constexpr int krcpErrIncomplete = -4;
constexpr int krcpErrUnknown = -5;
constexpr int krcpErrTooLargePacket = -6;
constexpr int krcpErrClosed = -7;
// The head of the ring has a type byte other than 0, 1 or 2: nothing after it
// can be read, so the connection ends (with a warning of its own).
constexpr int krcpErrUnknownType = -8;

enum RejectReason : std::uint8_t { RejectNoUserAgent = 0, RejectRefused = 1 };
enum QuitReason : std::uint8_t {
    QuitForced = 3,
    QuitResetIdle = 4,
    QuitKeepConnection = 5,
    QuitIdleWarning = 6,
};
constexpr std::uint8_t ServerInfoUsers = 1;

// ---- Numbers ---------------------------------------------------------------

void putI32(std::uint8_t* at, std::int32_t value);
std::int32_t getI32(const std::uint8_t* at);
void putI16(std::uint8_t* at, std::int16_t value);
std::int16_t getI16(const std::uint8_t* at);

// Received 16.16 values are divided by 65536; values the server sends are
// multiplied by 65535 and truncated, so they come out 65535/65536 smaller.
float decodeFixed(std::int32_t value);
std::int32_t encodeFixed(float value);

// First object id of a user agent, and the user agent an object id names:
// UAid for a positive multiple of 1000, -1 for 0 and negative ids, -2 for a
// sub-object (a positive id that is no multiple of 1000).
std::int32_t firstObjectId(int uaid);
int uaidOfObject(std::int32_t objectId);

// ---- Header ----------------------------------------------------------------

struct PacketHeader {
    std::uint8_t type = 0;
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int32_t method = 0;
    std::int32_t length = 0; // body bytes after the header
};

// Reads what `packet` holds of the header (type, A and B of any packet;
// method and length of a method packet).
PacketHeader readHeader(std::span<const std::uint8_t> packet);
// Overwrites ids A and B, as forwarding does.
void readdress(std::span<std::uint8_t> packet, std::int32_t a, std::int32_t b);
// 14, 27 or 17 + body length; -1 when the packet does not hold enough to tell.
int packetLength(std::span<const std::uint8_t> packet);

// ---- Writers ---------------------------------------------------------------

struct Packet {
    std::array<std::uint8_t, MaxOutgoingPacket> bytes{};
    int length = 0;
    std::span<const std::uint8_t> view() const { return {bytes.data(), std::size_t(length)}; }
    std::span<std::uint8_t> view() { return {bytes.data(), std::size_t(length)}; }
};

// Openings (no header).
int writeHello(Packet& out, std::uint8_t major, std::uint8_t minor);
int writeHelloReply(Packet& out, std::int32_t uaid);
int writeReject(Packet& out, std::uint8_t reason);
int writeHella(Packet& out, std::uint8_t zero);
int writeHellaReply(Packet& out, std::int32_t con);
int writeAdmin(Packet& out, std::string_view password); // empty: plain "admin"
int writeAdminReply(Packet& out);

// Method packets.
int writeHeader(Packet& out, std::uint8_t type, std::int32_t a, std::int32_t b);
int writeFind(Packet& out, std::int32_t a, std::int32_t b, std::string_view name,
              std::string_view url);
struct RegisterBody {
    std::int32_t con = 0;
    std::int32_t reference = 0;
    std::array<float, 3> position{};
    std::int32_t visualAura = 0;
    std::int32_t audioAura = 0;
    std::int32_t unused = 0;
    std::string_view name;
    std::string_view className;
};
int writeRegister(Packet& out, std::int32_t a, std::int32_t b, const RegisterBody& body);
int writeDeRegister(Packet& out, std::int32_t a, std::int32_t b, std::int32_t objectId);
int writeRepl(Packet& out, std::int32_t a, std::int32_t b, std::int32_t uaid);
int writeAddO(Packet& out, std::int32_t a, std::int32_t b, std::int32_t firstId,
              std::string_view className, std::string_view name);
int writeRemv(Packet& out, std::int32_t a, std::int32_t b, std::int32_t objectId);
int writeMysl(Packet& out, std::int32_t a, std::int32_t b, std::int32_t firstId);
int writeQuit(Packet& out, std::int32_t a, std::int32_t b, std::uint8_t reason);
int writeMaster(Packet& out, std::int32_t a, std::int32_t b, std::uint8_t isMaster);
int writeReAk(Packet& out, std::int32_t reference, std::int32_t uaid);
int writeRedirect(Packet& out, std::int32_t a, std::int32_t b);
int writeOpenUrl(Packet& out, std::int32_t a, std::int32_t b, std::string_view url);
int writeServerInfo(Packet& out, std::int32_t a, std::int32_t b, std::uint8_t kind,
                    std::int32_t value);
int writeEcho(Packet& out, std::int32_t a, std::int32_t b, std::uint8_t type,
              std::span<const std::uint8_t> data);
// Method 6 with any data after its 9 fixed bytes.
int writeAppl(Packet& out, std::int32_t a, std::int32_t b, std::int32_t objectId,
              std::int32_t subId, std::uint8_t strategy, std::span<const std::uint8_t> data);
int writeTrns(Packet& out, std::int32_t a, std::int32_t b, std::int32_t objectId,
              std::uint8_t strategy, const std::array<float, 3>& position);
int writeRota(Packet& out, std::int32_t a, std::int32_t b, std::int32_t objectId,
              std::uint8_t strategy, const std::array<float, 9>& direction);
int writeRotT(Packet& out, std::int32_t a, std::int32_t b, std::int32_t objectId,
              std::uint8_t strategy, const std::array<float, 9>& direction,
              const std::array<float, 3>& position);
// The stored attribute, sent as text up to its first NUL, with the NUL.
int writeSetAttr(Packet& out, std::int32_t a, std::int32_t b, std::int32_t objectId,
                 std::span<const std::uint8_t> attribute);
int writeSys1(Packet& out, std::int32_t a, std::int32_t b, std::int32_t objectId,
              std::uint8_t value);
int writeSys2(Packet& out, std::int32_t a, std::int32_t b, std::int32_t objectId,
              const std::array<float, 3>& values, std::int16_t last);

// ---- Readers ---------------------------------------------------------------
// Each takes the whole packet, header included.

struct FindBody {
    std::string_view name;
    std::string_view url; // empty when the name fills the body
};
FindBody readFind(std::span<const std::uint8_t> packet);
RegisterBody readRegister(std::span<const std::uint8_t> packet);
// The first i32 of the body (Repl, DeRe, Remv, Mysl).
std::int32_t readFirstI32(std::span<const std::uint8_t> packet);
// The first byte of the body (Quit, Master).
std::uint8_t readFirstByte(std::span<const std::uint8_t> packet);

struct AddOBody {
    std::int32_t firstId = 0;
    std::int32_t endId = 0;
    std::string_view className;
    std::string_view name;
};
AddOBody readAddO(std::span<const std::uint8_t> packet);

struct ReAkBody {
    std::int32_t reference = 0;
    std::int32_t uaid = 0;
    std::int32_t firstId = 0;
    std::int32_t endId = 0;
};
ReAkBody readReAk(std::span<const std::uint8_t> packet);

struct ServerInfoBody {
    std::uint8_t kind = 0;
    std::int32_t value = 0;
};
ServerInfoBody readServerInfo(std::span<const std::uint8_t> packet);

struct EchoBody {
    std::uint8_t type = 0;
    std::span<const std::uint8_t> data;
};
EchoBody readEcho(std::span<const std::uint8_t> packet);
std::string_view readOpenUrl(std::span<const std::uint8_t> packet);

struct ApplHead {
    std::int32_t objectId = 0;
    std::int32_t subId = 0;
    std::uint8_t strategy = 0;
};
ApplHead readApplHead(std::span<const std::uint8_t> packet);
// The bytes after the 9 fixed bytes of a method-6 body.
std::span<const std::uint8_t> readApplData(std::span<const std::uint8_t> packet);
std::array<float, 3> readTrns(std::span<const std::uint8_t> packet);
std::array<float, 9> readRota(std::span<const std::uint8_t> packet);
struct RotTBody {
    std::array<float, 9> direction{};
    std::array<float, 3> position{};
};
RotTBody readRotT(std::span<const std::uint8_t> packet);
// The data of Name, ChangeURL and SetAttr as text up to its NUL.
std::string_view readApplText(std::span<const std::uint8_t> packet);

struct PointToPointBody {
    std::string_view first;
    std::string_view second;
    std::int32_t passed = 0;
    std::int32_t target = 0; // the last i32 of the body
};
PointToPointBody readPointToPoint(std::span<const std::uint8_t> packet);
// Drops the target id (body length - 4) and makes the packet sub-id 10000.
void rewritePointToPoint(std::span<std::uint8_t> packet);

struct Sys1Body {
    std::int32_t objectId = 0;
    std::uint8_t value = 0;
};
Sys1Body readSys1(std::span<const std::uint8_t> packet);
struct Sys2Body {
    std::int32_t objectId = 0;
    std::array<float, 3> values{};
    std::int16_t last = 0;
};
Sys2Body readSys2(std::span<const std::uint8_t> packet);
