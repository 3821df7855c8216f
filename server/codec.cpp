/*
 * Builds and parses the server's packets: big-endian 32- and 16-bit integers, fixed-point numbers
 * and NUL-ended strings. Every writer appends through a Writer into a caller's Packet; once
 * anything fails to fit, every later write is skipped and the result is -1. Method packets start
 * with a header whose body-length field is filled in last, by finish. Readers go through bodyOf,
 * which clips the body to both the announced length and the bytes at hand, and through a Reader
 * that yields zeros and empty strings past the end instead of failing. Object ids come from UAids
 * in steps of 1000.
 */
#include "codec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// Most significant byte first: 0x01020304 becomes 01 02 03 04. Going through uint32_t keeps the
// conversion defined for negatives, so -1 becomes FF FF FF FF.
void putI32(std::uint8_t* at, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    at[0] = static_cast<std::uint8_t>(bits >> 24);
    at[1] = static_cast<std::uint8_t>(bits >> 16);
    at[2] = static_cast<std::uint8_t>(bits >> 8);
    at[3] = static_cast<std::uint8_t>(bits);
}

// The bytes are put together unsigned and then cast, so a set top bit comes back as a negative
// value: FF FF FF FE reads as -2.
std::int32_t getI32(const std::uint8_t* at) {
    return static_cast<std::int32_t>(std::uint32_t(at[0]) << 24 | std::uint32_t(at[1]) << 16 |
                                     std::uint32_t(at[2]) << 8 | std::uint32_t(at[3]));
}

// The same big-endian layout as putI32, in two bytes.
void putI16(std::uint8_t* at, std::int16_t value) {
    const auto bits = static_cast<std::uint16_t>(value);
    at[0] = static_cast<std::uint8_t>(bits >> 8);
    at[1] = static_cast<std::uint8_t>(bits);
}

// The cast back to int16_t restores the sign: FF FF reads as -1.
std::int16_t getI16(const std::uint8_t* at) {
    return static_cast<std::int16_t>(std::uint16_t(at[0]) << 8 | std::uint16_t(at[1]));
}

// The low 16 bits are the fraction: 98304 decodes to 1.5, and -65536 decodes to -1.0.
float decodeFixed(std::int32_t value) {
    return static_cast<float>(value) / 65536.0f;
}

std::int32_t encodeFixed(float value) {
    const float scaled = value * 65535.0f;
    // Values past the 32-bit range (a peer's nonsense) saturate instead of
    // overflowing the conversion.
    if (std::isnan(scaled))
        return 0;
    // 2147483648.0f is 2^31, the first float beyond the int32 range; floats this large cannot hold
    // INT32_MAX exactly, so the test uses 2^31. Below these bounds the cast truncates toward zero.
    if (scaled >= 2147483648.0f)
        return std::numeric_limits<std::int32_t>::max();
    if (scaled <= -2147483648.0f)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(scaled);
}

// Each user agent owns a block of 1000 ids: UAid 0 starts at 1000 and UAid 2 starts at 3000. The
// next block's start, firstId + 1000, is sent as the end of the range.
std::int32_t firstObjectId(int uaid) {
    return (uaid + 1) * 1000;
}

// The inverse of firstObjectId: 3000 gives 2. Zero or a negative id gives -1, and an id inside a
// block, such as 3500, gives -2. Callers can tell the two failures apart.
int uaidOfObject(std::int32_t objectId) {
    if (objectId <= 0)
        return -1;
    if (objectId % 1000 != 0)
        return -2;
    return objectId / 1000 - 1;
}

// ---- Header ----------------------------------------------------------------

PacketHeader readHeader(std::span<const std::uint8_t> packet) {
    // Fields are filled only as far as the bytes reach, so a short packet keeps PacketHeader's
    // defaults. The method and length fields exist only in method packets.
    PacketHeader header;
    if (packet.size() >= 1)
        header.type = packet[0];
    if (packet.size() >= 9) {
        header.a = getI32(&packet[1]);
        header.b = getI32(&packet[5]);
    }
    if (header.type == PacketMethod && packet.size() >= std::size_t(PacketHeaderSize)) {
        header.method = getI32(&packet[9]);
        header.length = getI32(&packet[13]);
    }
    return header;
}

// Rewrites the two address fields in place and leaves every other byte as it is. A packet too
// short to hold them is left untouched.
void readdress(std::span<std::uint8_t> packet, std::int32_t a, std::int32_t b) {
    if (packet.size() < 9)
        return;
    putI32(&packet[1], a);
    putI32(&packet[5], b);
}

// Gives the full length a packet will have, working from its first bytes. Sys packets have fixed
// sizes, and a method packet is its header plus the announced body. -1 means the length cannot be
// known yet, or the packet is not valid.
int packetLength(std::span<const std::uint8_t> packet) {
    if (packet.empty())
        return -1;
    switch (packet[0]) {
    case PacketSys1:
        return Sys1PacketSize;
    case PacketSys2:
        return Sys2PacketSize;
    case PacketMethod: {
        if (packet.size() < std::size_t(PacketHeaderSize))
            return -1;
        const std::int32_t body = getI32(&packet[13]);
        // A negative body is refused. So is a body that would push PacketHeaderSize + body past
        // INT_MAX, so the sum below cannot overflow.
        if (body < 0 || body > std::numeric_limits<int>::max() - PacketHeaderSize)
            return -1;
        return PacketHeaderSize + body;
    }
    default:
        return -1;
    }
}

// ---- Writers ---------------------------------------------------------------

namespace {

// Appends fields to a Packet from its start. Failure is sticky: after one write does not fit, ok_
// stays false and every later write is skipped, so a half-built packet is never reported as
// complete.
class Writer {
  public:
    // Resetting the length lets one Packet be reused for each message.
    explicit Writer(Packet& packet) : packet_(packet) { packet_.length = 0; }

    void u8(std::uint8_t value) {
        if (fits(1))
            packet_.bytes[std::size_t(packet_.length++)] = value;
    }
    void i16(std::int16_t value) {
        if (fits(2)) {
            putI16(&packet_.bytes[std::size_t(packet_.length)], value);
            packet_.length += 2;
        }
    }
    void i32(std::int32_t value) {
        if (fits(4)) {
            putI32(&packet_.bytes[std::size_t(packet_.length)], value);
            packet_.length += 4;
        }
    }
    void fixed(float value) { i32(encodeFixed(value)); }
    void raw(std::span<const std::uint8_t> bytes) {
        if (fits(bytes.size())) {
            std::copy(bytes.begin(), bytes.end(), packet_.bytes.begin() + packet_.length);
            packet_.length += int(bytes.size());
        }
    }
    // Copies the bytes only. No NUL is added, so the opening packets' keywords are followed
    // directly by their next field.
    void chars(std::string_view text) {
        raw({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    }
    // A string travels up to its first NUL, with one NUL.
    void text(std::string_view value) {
        // find returns npos when there is no NUL, and substr(0, npos) keeps the whole view.
        chars(value.substr(0, value.find('\0')));
        u8(0);
    }
    // A method packet's body length is what follows the header.
    void header(std::uint8_t type, std::int32_t a, std::int32_t b, std::int32_t method) {
        u8(type);
        i32(a);
        i32(b);
        i32(method);
        // A placeholder for the body length, which finish overwrites once the body is written.
        i32(0);
    }
    // Patches the real body length into the length field at offset 13, and only for method
    // packets. A packet with a different first byte keeps what was written there.
    int finish() {
        if (!ok_)
            return packet_.length = -1;
        if (packet_.length >= PacketHeaderSize && packet_.bytes[0] == PacketMethod)
            putI32(&packet_.bytes[13], packet_.length - PacketHeaderSize);
        return packet_.length;
    }
    // Opening packets and sys packets have no length field, so nothing is patched.
    int finishOpening() { return ok_ ? packet_.length : (packet_.length = -1); }

  private:
    // Checks the room left in the fixed-size buffer. The first failure also turns ok_ off for
    // good.
    bool fits(std::size_t n) {
        if (ok_ && std::size_t(packet_.length) + n <= packet_.bytes.size())
            return true;
        ok_ = false;
        return false;
    }

    Packet& packet_;
    bool ok_ = true;
};

} // namespace

// The keyword carries no NUL and is followed directly by the two version bytes. The reply, by
// contrast, writes its keyword with text, so that keyword ends in a NUL.
int writeHello(Packet& out, std::uint8_t major, std::uint8_t minor) {
    Writer w(out);
    w.chars("hello");
    w.u8(major);
    w.u8(minor);
    return w.finishOpening();
}

int writeHelloReply(Packet& out, std::int32_t uaid) {
    Writer w(out);
    w.text("hello");
    w.i32(0);
    w.i32(uaid);
    return w.finishOpening();
}

// The reason byte is followed by seven zero bytes of padding.
int writeReject(Packet& out, std::uint8_t reason) {
    Writer w(out);
    w.chars("reject");
    w.u8(reason);
    for (int i = 0; i < 7; ++i)
        w.u8(0);
    return w.finishOpening();
}

int writeHella(Packet& out, std::uint8_t zero) {
    Writer w(out);
    w.chars("hella");
    w.u8(zero);
    return w.finishOpening();
}

int writeHellaReply(Packet& out, std::int32_t con) {
    Writer w(out);
    w.text("hella");
    w.i32(con);
    return w.finishOpening();
}

// The separator and the NUL-ended password appear only when a password is given. Otherwise the
// packet is the bare keyword.
int writeAdmin(Packet& out, std::string_view password) {
    Writer w(out);
    w.chars("admin");
    if (!password.empty()) {
        w.u8(';');
        w.text(password);
    }
    return w.finishOpening();
}

int writeAdminReply(Packet& out) {
    Writer w(out);
    w.text("admin\n");
    return w.finishOpening();
}

// A header with method 0 and an empty body, so finish writes a length of 0.
int writeHeader(Packet& out, std::uint8_t type, std::int32_t a, std::int32_t b) {
    Writer w(out);
    w.header(type, a, b, 0);
    return w.finish();
}

int writeFind(Packet& out, std::int32_t a, std::int32_t b, std::string_view name,
              std::string_view url) {
    Writer w(out);
    w.header(PacketMethod, a, b, MethodFind);
    w.text(name);
    w.text(url);
    return w.finish();
}

// The field order here must stay in step with readRegister, which reads the same sequence back.
int writeRegister(Packet& out, std::int32_t a, std::int32_t b, const RegisterBody& body) {
    Writer w(out);
    w.header(PacketMethod, a, b, MethodRegi);
    w.i32(body.con);
    w.i32(body.reference);
    for (float value : body.position)
        w.fixed(value);
    w.i32(body.visualAura);
    w.i32(body.audioAura);
    w.i32(body.unused);
    w.text(body.name);
    w.text(body.className);
    return w.finish();
}

namespace {

// Method packets whose whole body is one int32 or one byte share these two helpers.
int oneI32(Packet& out, std::int32_t a, std::int32_t b, std::int32_t method, std::int32_t value) {
    Writer w(out);
    w.header(PacketMethod, a, b, method);
    w.i32(value);
    return w.finish();
}

int oneByte(Packet& out, std::int32_t a, std::int32_t b, std::int32_t method, std::uint8_t value) {
    Writer w(out);
    w.header(PacketMethod, a, b, method);
    w.u8(value);
    return w.finish();
}

} // namespace

int writeDeRegister(Packet& out, std::int32_t a, std::int32_t b, std::int32_t objectId) {
    return oneI32(out, a, b, MethodDeRe, objectId);
}

int writeRepl(Packet& out, std::int32_t a, std::int32_t b, std::int32_t uaid) {
    return oneI32(out, a, b, MethodRepl, uaid);
}

// The end id is the first id after the range, so an agent at 3000 is sent the range 3000 to 4000.
int writeAddO(Packet& out, std::int32_t a, std::int32_t b, std::int32_t firstId,
              std::string_view className, std::string_view name) {
    Writer w(out);
    w.header(PacketMethod, a, b, MethodAddO);
    w.i32(firstId);
    w.i32(firstId + 1000);
    w.text(className);
    w.text(name);
    return w.finish();
}

int writeRemv(Packet& out, std::int32_t a, std::int32_t b, std::int32_t objectId) {
    return oneI32(out, a, b, MethodRemv, objectId);
}

int writeMysl(Packet& out, std::int32_t a, std::int32_t b, std::int32_t firstId) {
    return oneI32(out, a, b, MethodMysl, firstId);
}

int writeQuit(Packet& out, std::int32_t a, std::int32_t b, std::uint8_t reason) {
    return oneByte(out, a, b, MethodQuit, reason);
}

int writeMaster(Packet& out, std::int32_t a, std::int32_t b, std::uint8_t isMaster) {
    return oneByte(out, a, b, MethodMaster, isMaster);
}

// The header's a field is 0 and its b field carries the reference, which the body repeats. The
// body also sends the id range derived from uaid.
int writeReAk(Packet& out, std::int32_t reference, std::int32_t uaid) {
    Writer w(out);
    w.header(PacketMethod, 0, reference, MethodReAk);
    w.i32(reference);
    w.i32(uaid);
    w.i32(firstObjectId(uaid));
    w.i32(firstObjectId(uaid) + 1000);
    return w.finish();
}

int writeRedirect(Packet& out, std::int32_t a, std::int32_t b) {
    Writer w(out);
    w.header(PacketMethod, a, b, MethodRedirect);
    return w.finish();
}

int writeOpenUrl(Packet& out, std::int32_t a, std::int32_t b, std::string_view url) {
    Writer w(out);
    w.header(PacketMethod, a, b, MethodOpenUrl);
    w.text(url);
    return w.finish();
}

int writeServerInfo(Packet& out, std::int32_t a, std::int32_t b, std::uint8_t kind,
                    std::int32_t value) {
    Writer w(out);
    w.header(PacketMethod, a, b, MethodServerInfo);
    w.u8(kind);
    w.i32(value);
    return w.finish();
}

int writeEcho(Packet& out, std::int32_t a, std::int32_t b, std::uint8_t type,
              std::span<const std::uint8_t> data) {
    Writer w(out);
    w.header(PacketMethod, a, b, MethodEcho);
    w.u8(type);
    w.raw(data);
    return w.finish();
}

namespace {

// Writes the 9 bytes that every Appl body starts with: object id, sub id and strategy.
// ApplFixedBytes on the reading side skips the same 9 bytes.
void applHead(Writer& w, std::int32_t a, std::int32_t b, std::int32_t objectId, std::int32_t subId,
              std::uint8_t strategy) {
    w.header(PacketMethod, a, b, MethodAppl);
    w.i32(objectId);
    w.i32(subId);
    w.u8(strategy);
}

} // namespace

int writeAppl(Packet& out, std::int32_t a, std::int32_t b, std::int32_t objectId,
              std::int32_t subId, std::uint8_t strategy, std::span<const std::uint8_t> data) {
    Writer w(out);
    applHead(w, a, b, objectId, subId, strategy);
    w.raw(data);
    return w.finish();
}

int writeTrns(Packet& out, std::int32_t a, std::int32_t b, std::int32_t objectId,
              std::uint8_t strategy, const std::array<float, 3>& position) {
    Writer w(out);
    applHead(w, a, b, objectId, SubTrns, strategy);
    for (float value : position)
        w.fixed(value);
    return w.finish();
}

int writeRota(Packet& out, std::int32_t a, std::int32_t b, std::int32_t objectId,
              std::uint8_t strategy, const std::array<float, 9>& direction) {
    Writer w(out);
    applHead(w, a, b, objectId, SubRota, strategy);
    for (float value : direction)
        w.fixed(value);
    return w.finish();
}

int writeRotT(Packet& out, std::int32_t a, std::int32_t b, std::int32_t objectId,
              std::uint8_t strategy, const std::array<float, 9>& direction,
              const std::array<float, 3>& position) {
    Writer w(out);
    applHead(w, a, b, objectId, SubRotT, strategy);
    for (float value : direction)
        w.fixed(value);
    for (float value : position)
        w.fixed(value);
    return w.finish();
}

int writeSetAttr(Packet& out, std::int32_t a, std::int32_t b, std::int32_t objectId,
                 std::span<const std::uint8_t> attribute) {
    Writer w(out);
    // The strategy is fixed here. Because text stops at the first NUL, any attribute bytes after
    // an embedded NUL are not sent.
    applHead(w, a, b, objectId, SubSetAttribute, krcpAllClientsInAuraExceptMe);
    w.text({reinterpret_cast<const char*>(attribute.data()), attribute.size()});
    return w.finish();
}

// A fixed layout with no method or length field: type, a, b, object id and one value byte. That
// puts the value at offset 13, where readSys1 looks for it.
int writeSys1(Packet& out, std::int32_t a, std::int32_t b, std::int32_t objectId,
              std::uint8_t value) {
    Writer w(out);
    w.u8(PacketSys1);
    w.i32(a);
    w.i32(b);
    w.i32(objectId);
    w.u8(value);
    return w.finishOpening();
}

// Type, a, b, object id, three fixed-point values and one int16. This layout puts the values at
// offsets 13, 17 and 21 and the int16 at 25, matching readSys2.
int writeSys2(Packet& out, std::int32_t a, std::int32_t b, std::int32_t objectId,
              const std::array<float, 3>& values, std::int16_t last) {
    Writer w(out);
    w.u8(PacketSys2);
    w.i32(a);
    w.i32(b);
    w.i32(objectId);
    for (float value : values)
        w.fixed(value);
    w.i16(last);
    return w.finishOpening();
}

// ---- Readers ---------------------------------------------------------------

namespace {

// The body as far as both the header and the bytes at hand reach.
std::span<const std::uint8_t> bodyOf(std::span<const std::uint8_t> packet) {
    if (packet.size() < std::size_t(PacketHeaderSize))
        return {};
    // A negative announced length gives an empty body. A larger length is clipped: 100 announced
    // with 40 bytes present gives 40 bytes.
    const std::int32_t announced = getI32(&packet[13]);
    const std::size_t available = packet.size() - PacketHeaderSize;
    const std::size_t length =
        announced < 0 ? 0 : std::min<std::size_t>(std::size_t(announced), available);
    return packet.subspan(PacketHeaderSize, length);
}

// Reads fields in order from a span. A read past the end returns 0 and moves to the end, so every
// later read also returns 0 or an empty view. There is no error flag.
class Reader {
  public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::uint8_t u8() { return take(1) ? bytes_[at_ - 1] : 0; }
    std::int16_t i16() { return take(2) ? getI16(&bytes_[at_ - 2]) : 0; }
    std::int32_t i32() { return take(4) ? getI32(&bytes_[at_ - 4]) : 0; }
    float fixed() { return decodeFixed(i32()); }
    // Up to the next NUL, or to the end when there is none.
    std::string_view text() {
        const std::span<const std::uint8_t> rest = bytes_.subspan(at_);
        const auto nul = std::find(rest.begin(), rest.end(), std::uint8_t{0});
        const std::size_t length = std::size_t(nul - rest.begin());
        // Moves past the NUL as well, so the next field starts after it. With no NUL the read
        // stops at the end.
        at_ += length + (nul == rest.end() ? 0 : 1);
        return {reinterpret_cast<const char*>(rest.data()), length};
    }
    // Hands back everything not yet read and leaves nothing for later reads.
    std::span<const std::uint8_t> rest() {
        const auto rest = bytes_.subspan(at_);
        at_ = bytes_.size();
        return rest;
    }

  private:
    bool take(std::size_t n) {
        if (at_ + n > bytes_.size()) {
            at_ = bytes_.size();
            return false;
        }
        at_ += n;
        return true;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

// The Appl header's object id (4), sub id (4) and strategy (1).
constexpr std::size_t ApplFixedBytes = 9;

} // namespace

FindBody readFind(std::span<const std::uint8_t> packet) {
    Reader r(bodyOf(packet));
    FindBody body;
    body.name = r.text();
    body.url = r.text();
    return body;
}

RegisterBody readRegister(std::span<const std::uint8_t> packet) {
    Reader r(bodyOf(packet));
    RegisterBody body;
    body.con = r.i32();
    body.reference = r.i32();
    // Reads in the same order writeRegister writes. A short body leaves the remaining fields as 0
    // or empty.
    for (float& value : body.position)
        value = r.fixed();
    body.visualAura = r.i32();
    body.audioAura = r.i32();
    body.unused = r.i32();
    body.name = r.text();
    body.className = r.text();
    return body;
}

std::int32_t readFirstI32(std::span<const std::uint8_t> packet) {
    return Reader(bodyOf(packet)).i32();
}

std::uint8_t readFirstByte(std::span<const std::uint8_t> packet) {
    return Reader(bodyOf(packet)).u8();
}

AddOBody readAddO(std::span<const std::uint8_t> packet) {
    Reader r(bodyOf(packet));
    AddOBody body;
    body.firstId = r.i32();
    body.endId = r.i32();
    body.className = r.text();
    body.name = r.text();
    return body;
}

ReAkBody readReAk(std::span<const std::uint8_t> packet) {
    Reader r(bodyOf(packet));
    ReAkBody body;
    body.reference = r.i32();
    body.uaid = r.i32();
    body.firstId = r.i32();
    body.endId = r.i32();
    return body;
}

ServerInfoBody readServerInfo(std::span<const std::uint8_t> packet) {
    Reader r(bodyOf(packet));
    ServerInfoBody body;
    body.kind = r.u8();
    body.value = r.i32();
    return body;
}

EchoBody readEcho(std::span<const std::uint8_t> packet) {
    Reader r(bodyOf(packet));
    EchoBody body;
    body.type = r.u8();
    body.data = r.rest();
    return body;
}

std::string_view readOpenUrl(std::span<const std::uint8_t> packet) {
    return Reader(bodyOf(packet)).text();
}

ApplHead readApplHead(std::span<const std::uint8_t> packet) {
    Reader r(bodyOf(packet));
    ApplHead head;
    head.objectId = r.i32();
    head.subId = r.i32();
    head.strategy = r.u8();
    return head;
}

// The bytes after the 9-byte Appl header. A body shorter than that yields an empty span at its end
// rather than an error.
std::span<const std::uint8_t> readApplData(std::span<const std::uint8_t> packet) {
    const auto body = bodyOf(packet);
    return body.size() < ApplFixedBytes ? body.subspan(body.size()) : body.subspan(ApplFixedBytes);
}

std::array<float, 3> readTrns(std::span<const std::uint8_t> packet) {
    Reader r(readApplData(packet));
    std::array<float, 3> position{};
    for (float& value : position)
        value = r.fixed();
    return position;
}

std::array<float, 9> readRota(std::span<const std::uint8_t> packet) {
    Reader r(readApplData(packet));
    std::array<float, 9> direction{};
    for (float& value : direction)
        value = r.fixed();
    return direction;
}

RotTBody readRotT(std::span<const std::uint8_t> packet) {
    Reader r(readApplData(packet));
    RotTBody body;
    for (float& value : body.direction)
        value = r.fixed();
    for (float& value : body.position)
        value = r.fixed();
    return body;
}

std::string_view readApplText(std::span<const std::uint8_t> packet) {
    return Reader(readApplData(packet)).text();
}

// The two strings and passed are read from the front. target always comes from the last four bytes
// of the data, wherever the strings end, and keeps its default when the data has fewer than four
// bytes.
PointToPointBody readPointToPoint(std::span<const std::uint8_t> packet) {
    const auto data = readApplData(packet);
    Reader r(data);
    PointToPointBody body;
    body.first = r.text();
    body.second = r.text();
    body.passed = r.i32();
    if (data.size() >= 4)
        body.target = getI32(&data[data.size() - 4]);
    return body;
}

// Edits the packet in place. It shrinks the announced length by 4, which drops the trailing target
// that readPointToPoint takes from the last four bytes, and overwrites the sub id, which sits 4
// bytes into the body after the object id. A length of 30 becomes 26. A length under 13 is not
// touched.
void rewritePointToPoint(std::span<std::uint8_t> packet) {
    if (packet.size() < std::size_t(PacketHeaderSize) + ApplFixedBytes)
        return;
    const std::int32_t length = getI32(&packet[13]);
    if (length < std::int32_t(ApplFixedBytes) + 4)
        return;
    putI32(&packet[13], length - 4);
    putI32(&packet[PacketHeaderSize + 4], SubAMes);
}

// Offsets follow writeSys1's layout. A packet shorter than Sys1PacketSize gives the defaults.
Sys1Body readSys1(std::span<const std::uint8_t> packet) {
    Sys1Body body;
    if (packet.size() < std::size_t(Sys1PacketSize))
        return body;
    body.objectId = getI32(&packet[9]);
    body.value = packet[13];
    return body;
}

// The three values are at 13, 17 and 21 and the int16 is at 25. A short packet gives the defaults.
Sys2Body readSys2(std::span<const std::uint8_t> packet) {
    Sys2Body body;
    if (packet.size() < std::size_t(Sys2PacketSize))
        return body;
    body.objectId = getI32(&packet[9]);
    for (std::size_t i = 0; i < 3; ++i)
        body.values[i] = decodeFixed(getI32(&packet[13 + 4 * i]));
    body.last = getI16(&packet[25]);
    return body;
}
