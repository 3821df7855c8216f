/*
 * Checks the packet codec against exact wire bytes and round trips. Writers fill a Packet whose
 * first length bytes are the packet, and readers take a byte span, so most cases write into one
 * Packet and read it back through view(). A method packet is a 17-byte header (a type byte, then
 * big-endian a, b, method and body length) followed by the body. rawPacket builds such packets by
 * hand so readers can be fed bodies that are shorter than their header claims. Fixed-point
 * numbers, object-id ranges and the header-less openings are checked on their own.
 */
#include "codec.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// Takes only the first length bytes, so a comparison sees just the packet last written into p,
// whatever the rest of its buffer holds.
std::vector<std::uint8_t> bytesOf(const Packet& packet) {
    return {packet.bytes.begin(), packet.bytes.begin() + packet.length};
}

// Embedded NULs are kept as long as the view was built with its length, as the opening replies
// with their trailing zero bytes are.
std::vector<std::uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

// Sending scales by 65535 and cuts toward zero: -0.5 gives -32767.5, kept as -32767, and 2.5 gives
// 163837.5, kept as 163837; values beyond the int32 range clamp to INT_MAX or INT_MIN.
TEST(FixedPoint, SentValuesUse65535AndTruncate) {
    struct Case {
        float value;
        std::int32_t wire;
    };
    for (const Case& c : {Case{1.0f, 65535}, Case{-0.5f, -32767}, Case{0.0f, 0}, Case{2.5f, 163837},
                          Case{-1.0f, -65535}, Case{1e10f, INT_MAX}, Case{-1e10f, INT_MIN}})
        EXPECT_EQ(encodeFixed(c.value), c.wire) << c.value;
}

// Reading divides by 65536, not 65535, so a value sent and read back comes out slightly smaller:
// 1.0 goes out as 65535 and returns as 65535/65536.
TEST(FixedPoint, ReceivedValuesAreDividedBy65536) {
    EXPECT_FLOAT_EQ(decodeFixed(65536), 1.0f);
    EXPECT_FLOAT_EQ(decodeFixed(-32768), -0.5f);
    EXPECT_FLOAT_EQ(decodeFixed(65535), 65535.0f / 65536.0f);
}

// Multiples of 1000 from 1000 upward map to user agent id/1000 - 1, so 13000 gives 12. Ids off a
// thousand, such as 2001 and 2999, give -2, and 0 or a negative id gives -1; firstObjectId runs
// the other way, so agent 1 owns ids from 2000.
TEST(ObjectIds, MapToUserAgents) {
    struct Case {
        std::int32_t id;
        int uaid;
    };
    for (const Case& c : {Case{1000, 0}, Case{2000, 1}, Case{12000, 11}, Case{13000, 12},
                          Case{2999, -2}, Case{2001, -2}, Case{0, -1}, Case{-1, -1}})
        EXPECT_EQ(uaidOfObject(c.id), c.uaid) << c.id;
    EXPECT_EQ(firstObjectId(1), 2000);
}

// The openings carry no header: the hello reply is "hello", eight zero bytes and the value passed
// in, and the reject is "reject", the reason and seven zeros, both 14 bytes; the hella reply is
// 10.
TEST(Openings, HaveTheirExactBytes) {
    Packet p;
    using Bytes = std::vector<std::uint8_t>;
    writeHelloReply(p, 3);
    EXPECT_EQ(bytesOf(p), (Bytes{'h', 'e', 'l', 'l', 'o', 0, 0, 0, 0, 0, 0, 0, 0, 3}));
    writeReject(p, RejectRefused);
    EXPECT_EQ(bytesOf(p), (Bytes{'r', 'e', 'j', 'e', 'c', 't', 1, 0, 0, 0, 0, 0, 0, 0}));
    writeHellaReply(p, 21);
    EXPECT_EQ(bytesOf(p), (Bytes{'h', 'e', 'l', 'l', 'a', 0, 0, 0, 0, 21}));
    writeAdminReply(p);
    EXPECT_EQ(bytesOf(p), bytesOf(std::string_view("admin\n\0", 7)));
    writeHello(p, 1, 2);
    EXPECT_EQ(bytesOf(p), (Bytes{'h', 'e', 'l', 'l', 'o', 1, 2}));
    writeHella(p, 0);
    EXPECT_EQ(bytesOf(p), (Bytes{'h', 'e', 'l', 'l', 'a', 0}));
    writeAdmin(p, "pw");
    EXPECT_EQ(bytesOf(p), bytesOf(std::string_view("admin;pw\0", 9)));
}

// Bytes 1 to 4 hold a, 5 to 8 hold b (-2 as FF FF FF FE), 9 to 12 the method and 13 to 16 the body
// length 4, then the body value 7; 17 + 4 = 21 is what writeRepl returns and packetLength reports.
TEST(Header, IsBigEndianAndCountsTheBody) {
    Packet p;
    ASSERT_EQ(writeRepl(p, 0x01020304, -2, 7), 21);
    const std::vector<std::uint8_t> expected{0, 1, 2, 3, 4, 0xFF, 0xFF, 0xFF, 0xFE, 0, 0,
                                             0, 1, 0, 0, 0, 4,    0,    0,    0,    7};
    EXPECT_EQ(bytesOf(p), expected);
    const PacketHeader header = readHeader(p.view());
    EXPECT_EQ(header.type, PacketMethod);
    EXPECT_EQ(header.a, 0x01020304);
    EXPECT_EQ(header.b, -2);
    EXPECT_EQ(header.method, MethodRepl);
    EXPECT_EQ(header.length, 4);
    EXPECT_EQ(packetLength(p.view()), 21);
    // readdress rewrites a and b in place and leaves the method and body as they were, which
    // readFirstI32 then confirms.
    readdress(p.view(), 5, 6);
    EXPECT_EQ(readHeader(p.view()).a, 5);
    EXPECT_EQ(readHeader(p.view()).b, 6);
    EXPECT_EQ(readFirstI32(p.view()), 7);
}

// A method packet with a raw body, as a peer might send it.
std::vector<std::uint8_t> rawPacket(std::int32_t method, std::string_view body,
                                    std::int32_t claimedLength = 0) {
    // The type byte stays zero. A claimedLength above zero replaces the true body size in the
    // header, so a reader can be handed a header promising more bytes than follow; zero or less
    // means the real size.
    std::vector<std::uint8_t> bytes(PacketHeaderSize, 0);
    putI32(&bytes[9], method);
    putI32(&bytes[13], claimedLength > 0 ? claimedLength : std::int32_t(body.size()));
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

// Every packet, written and read back.

TEST(Packets, BrowserAndApplicationRequests) {
    Packet p;
    // The second number goes into header b, here 77. The raw packet below carries only "bob" and
    // its NUL, which shows that a missing url reads as empty.
    writeFind(p, 0, 77, "bob", "avatar.wrl");
    EXPECT_EQ(readHeader(p.view()).method, MethodFind);
    EXPECT_EQ(readHeader(p.view()).b, 77);
    EXPECT_EQ(readFind(p.view()).name, "bob");
    EXPECT_EQ(readFind(p.view()).url, "avatar.wrl");

    const auto nameOnly = rawPacket(MethodFind, std::string_view("bob\0", 4));
    EXPECT_EQ(readFind(nameOnly).name, "bob");
    EXPECT_EQ(readFind(nameOnly).url, "");

    RegisterBody registered;
    registered.con = 3;
    registered.reference = 42;
    registered.position = {1.0f, -2.0f, 0.5f};
    registered.visualAura = 30;
    registered.audioAura = 20;
    registered.unused = 9;
    registered.name = "door";
    registered.className = "Door";
    writeRegister(p, 0, 0, registered);
    const RegisterBody read = readRegister(p.view());
    EXPECT_EQ(read.con, 3);
    EXPECT_EQ(read.reference, 42);
    // Sent with 65535, read with 65536: a value comes back a little smaller.
    EXPECT_NEAR(read.position[0], 1.0f, 1e-4);
    EXPECT_NEAR(read.position[1], -2.0f, 1e-4);
    EXPECT_EQ(read.visualAura, 30);
    EXPECT_EQ(read.audioAura, 20);
    EXPECT_EQ(read.name, "door");
    EXPECT_EQ(read.className, "Door");

    // The deregister body starts with the object id, which readFirstI32 takes.
    writeDeRegister(p, 0, 0, 3000);
    EXPECT_EQ(readHeader(p.view()).method, MethodDeRe);
    EXPECT_EQ(readFirstI32(p.view()), 3000);
}

TEST(Packets, ServerReplies) {
    Packet p;
    // The range spans 1000 ids from the first one given, so 3000 gives an end of 4000.
    writeAddO(p, 1, 2, 3000, "person.wrl", "ann");
    const AddOBody added = readAddO(p.view());
    EXPECT_EQ(added.firstId, 3000);
    EXPECT_EQ(added.endId, 4000);
    EXPECT_EQ(added.className, "person.wrl");
    EXPECT_EQ(added.name, "ann");

    // writeRemv, writeMysl and writeRepl share one signature, taking a, b and one int32 body
    // value, so one loop checks all three: 17 header bytes plus 4 make the 21 each returns.
    struct OneValue {
        int (*write)(Packet&, std::int32_t, std::int32_t, std::int32_t);
        std::int32_t method;
    };
    for (const OneValue& c : {OneValue{writeRemv, MethodRemv}, OneValue{writeMysl, MethodMysl},
                              OneValue{writeRepl, MethodRepl}}) {
        ASSERT_EQ(c.write(p, 1, 1, 5000), 21);
        EXPECT_EQ(readHeader(p.view()).method, c.method);
        EXPECT_EQ(readFirstI32(p.view()), 5000);
    }

    // A quit carries a one-byte reason, so it is 18 bytes; writeMaster likewise puts its value in
    // the first body byte.
    ASSERT_EQ(writeQuit(p, 1, 1, QuitForced), 18);
    EXPECT_EQ(readHeader(p.view()).method, MethodQuit);
    EXPECT_EQ(readFirstByte(p.view()), QuitForced);
    writeMaster(p, 1, 1, 1);
    EXPECT_EQ(readHeader(p.view()).method, MethodMaster);
    EXPECT_EQ(readFirstByte(p.view()), 1);

    // The reply is addressed with a of 0 and b set to the reference. Its 16 body bytes (33 less
    // the header) give back the reference, the agent and that agent's id range, which for agent 2
    // is 3000 to 4000, as firstObjectId would compute.
    ASSERT_EQ(writeReAk(p, 42, 2), 33);
    EXPECT_EQ(readHeader(p.view()).a, 0);
    EXPECT_EQ(readHeader(p.view()).b, 42);
    const ReAkBody reak = readReAk(p.view());
    EXPECT_EQ(reak.reference, 42);
    EXPECT_EQ(reak.uaid, 2);
    EXPECT_EQ(reak.firstId, 3000);
    EXPECT_EQ(reak.endId, 4000);

    // A redirect is a bare 17-byte header. The server info and echo packets each have five body
    // bytes; for the echo these are a type byte and the four data bytes.
    ASSERT_EQ(writeRedirect(p, 0, 4), 17);
    EXPECT_EQ(readHeader(p.view()).method, MethodRedirect);
    writeOpenUrl(p, 0, 4, "http://x/y.wrl");
    EXPECT_EQ(readOpenUrl(p.view()), "http://x/y.wrl");
    ASSERT_EQ(writeServerInfo(p, 0, 4, ServerInfoUsers, 2), 22);
    EXPECT_EQ(readServerInfo(p.view()).kind, ServerInfoUsers);
    EXPECT_EQ(readServerInfo(p.view()).value, 2);
    const std::uint8_t data[] = {9, 8, 7, 6};
    ASSERT_EQ(writeEcho(p, 0, 4, 0, data), 22);
    EXPECT_EQ(readEcho(p.view()).type, 0);
    EXPECT_EQ(
        std::vector<std::uint8_t>(readEcho(p.view()).data.begin(), readEcho(p.view()).data.end()),
        std::vector<std::uint8_t>(data, data + 4));
}

TEST(Packets, ObjectMessages) {
    Packet p;
    const std::array<float, 9> direction{1, 0, 0, 0, 1, 0, 0, 0, -1};
    const std::array<float, 3> position{0, 1.8f, -3};
    // The body is the 9-byte application head (object id, sub-id and one strategy byte) followed
    // by twelve fixed-point numbers: 9 + 48 = 57, and with the 17-byte header that makes 74.
    ASSERT_EQ(writeRotT(p, 1, 2, 2000, krcpAllClientsInAuraExceptMe, direction, position), 74);
    EXPECT_EQ(readHeader(p.view()).length, 57);
    const ApplHead head = readApplHead(p.view());
    EXPECT_EQ(head.objectId, 2000);
    EXPECT_EQ(head.subId, SubRotT);
    EXPECT_EQ(head.strategy, krcpAllClientsInAuraExceptMe);
    const RotTBody rott = readRotT(p.view());
    EXPECT_NEAR(rott.direction[8], -1.0f, 1e-4);
    EXPECT_NEAR(rott.position[1], 1.8f, 1e-4);

    writeTrns(p, 0, 1, 2000, 1, position);
    EXPECT_EQ(readApplHead(p.view()).subId, SubTrns);
    EXPECT_NEAR(readTrns(p.view())[2], -3.0f, 1e-4);
    writeRota(p, 0, 1, 2000, 1, direction);
    EXPECT_EQ(readApplHead(p.view()).subId, SubRota);
    EXPECT_NEAR(readRota(p.view())[4], 1.0f, 1e-4);

    const std::string attribute("red\0junk", 8);
    // The string holds bytes after its NUL; the length check shows the writer stops there, and
    // readApplText gives back only "red".
    writeSetAttr(p, 0, 1, 2000,
                 {reinterpret_cast<const std::uint8_t*>(attribute.data()), attribute.size()});
    EXPECT_EQ(readHeader(p.view()).length, 9 + 4) << "the text up to its NUL, with the NUL";
    EXPECT_EQ(readApplText(p.view()), "red");

    // Sys1 and Sys2 packets have fixed sizes, checked against the constants both as the written
    // length and as the length packetLength reads from the header.
    writeSys1(p, 1, 1, 3000, 7);
    ASSERT_EQ(p.length, Sys1PacketSize);
    EXPECT_EQ(packetLength(p.view()), Sys1PacketSize);
    EXPECT_EQ(readSys1(p.view()).objectId, 3000);
    EXPECT_EQ(readSys1(p.view()).value, 7);

    writeSys2(p, 1, 2, 4000, {0.5f, 1, 2}, -3);
    ASSERT_EQ(p.length, Sys2PacketSize);
    EXPECT_EQ(readHeader(p.view()).b, 2);
    EXPECT_EQ(readSys2(p.view()).objectId, 4000);
    EXPECT_NEAR(readSys2(p.view()).values[0], 0.5f, 1e-4);
    EXPECT_EQ(readSys2(p.view()).last, -3);
}

TEST(Packets, PointToPointLosesItsTargetWhenPassedOn) {
    std::string body("\0\0\x07\xd0\0\0\x4e\x20\x01", 9); // object 2000, sub-id 20000
    body += std::string("a\0b\0", 4);
    body += std::string("\0\0\0\x05", 4); // passed on
    // The filler pins the target to body bytes 40 to 43, whatever length the two strings have.
    body += std::string(40 - body.size(), 'x');
    body += std::string("\0\0\x0b\xb8", 4); // target 3000
    ASSERT_EQ(body.size(), 44u);
    auto packet = rawPacket(MethodAppl, body);
    const PointToPointBody p2p = readPointToPoint(packet);
    EXPECT_EQ(p2p.first, "a");
    EXPECT_EQ(p2p.second, "b");
    EXPECT_EQ(p2p.passed, 5);
    EXPECT_EQ(p2p.target, 3000);
    // Passing the packet on drops those last four bytes, so the header length falls from 44 to 40,
    // and the sub-id becomes SubAMes.
    rewritePointToPoint(packet);
    EXPECT_EQ(readHeader(packet).length, 40);
    EXPECT_EQ(readApplHead(packet).subId, SubAMes);
}

TEST(Packets, ReadersStayInsideTheBytesGiven) {
    // Headers that claim more than arrived, and strings without their NUL.
    const auto lying = rawPacket(MethodFind, "abc", 150);
    // The header claims 150 body bytes, but only three arrive and none is a NUL: the name stops at
    // the end of the bytes and the url is empty.
    EXPECT_EQ(readFind(lying).name, "abc");
    EXPECT_EQ(readFind(lying).url, "");
    auto negative = rawPacket(MethodRemv, "abcd");
    // A negative body length counts as no body, so the first int32 reads as 0 rather than as the
    // "abcd" bytes.
    putI32(&negative[13], -4);
    EXPECT_EQ(readFirstI32(negative), 0);
    // Only the four bytes of con arrived, so every later field reads as empty.
    const auto shortRegister = rawPacket(MethodRegi, std::string_view("\0\0\0\x01", 4));
    EXPECT_EQ(readRegister(shortRegister).con, 1);
    EXPECT_EQ(readRegister(shortRegister).name, "");
    // Three bytes are fewer than the 9-byte application head, so the object id, the data and the
    // point-to-point target all come back empty or zero.
    const auto shortAppl = rawPacket(MethodAppl, std::string_view("\0\0\x07", 3));
    EXPECT_EQ(readApplHead(shortAppl).objectId, 0);
    EXPECT_TRUE(readApplData(shortAppl).empty());
    EXPECT_EQ(readPointToPoint(shortAppl).target, 0);
    EXPECT_EQ(readHeader(std::span<const std::uint8_t>()).type, 0);
    // Three bytes are shorter than a header, so the total is unknown and packetLength returns -1.
    EXPECT_EQ(packetLength(std::vector<std::uint8_t>{PacketMethod, 1, 2}), -1);
}

TEST(Packets, WritersRefuseWhatDoesNotFitASlot) {
    Packet p;
    // A name of MaxOutgoingPacket bytes cannot fit beside the header, so the writer returns -1
    // rather than cutting it short; a 183-character name still fits.
    const std::string huge(MaxOutgoingPacket, 'n');
    EXPECT_EQ(writeAddO(p, 0, 0, 1000, "c", huge), -1);
    EXPECT_GT(writeAddO(p, 0, 0, 1000, "c", std::string(183, 'n')), 0);
}

} // namespace
