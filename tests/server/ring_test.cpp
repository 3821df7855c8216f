/*
 * Tests the receive ring that frames incoming packets and the per-connection send queues. The ring
 * cases put raw bytes in with ringPut, ask ringPacketCheck for the length of the packet at the
 * head or a negative code without consuming anything, then take bytes out with ringGet, also
 * across the buffer's end. The send-queue fixture gives connection 0 one end of a nonblocking
 * socket pair, reads what reaches the other end, and matches warnings by their console text.
 */
#include "codec.h"
#include "config.h"
#include "connection.h"
#include "frame.h"
#include "output.h"
#include "ring.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// A header plus body, every byte 0xAB except the type at 0, the method at 9 and the stated body
// length at 13; a bytesPresent of 0 or more cuts it short.
std::vector<std::uint8_t> methodPacket(std::int32_t bodyLength, int bytesPresent = -1) {
    // The clamp sizes only the buffer: for -1 it is just the header while the field still says -1,
    // and for 0x7FFFFFFF it stops one byte past the largest body.
    const int whole = PacketHeaderSize + std::min(std::max(bodyLength, 0), MaxIncomingBody + 1);
    std::vector<std::uint8_t> bytes(std::size_t(whole), 0xAB);
    bytes[0] = PacketMethod;
    putI32(&bytes[9], MethodEcho);
    putI32(&bytes[13], bodyLength);
    if (bytesPresent >= 0)
        bytes.resize(std::size_t(bytesPresent));
    return bytes;
}

// At size 0 the vector stays empty and carries no type byte.
std::vector<std::uint8_t> typed(std::uint8_t type, int size) {
    std::vector<std::uint8_t> bytes(std::size_t(size), 0);
    if (size > 0)
        bytes[0] = type;
    return bytes;
}

// ringPacketCheck's expected result is a packet length or a krcpErr code.
struct CheckCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    int expected;
};

// Lets gtest show a case by its name instead of its bytes.
void PrintTo(const CheckCase& c, std::ostream* out) {
    *out << c.name;
}

class PacketCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(PacketCheck, FramesTheHead) {
    auto ring = std::make_unique<ReceiveRing>();
    const CheckCase& c = GetParam();
    ASSERT_EQ(ringPut(*ring, c.bytes.data(), int(c.bytes.size())), 0);
    EXPECT_EQ(ringPacketCheck(*ring), c.expected) << c.name;
    // The bytes must all still be held so a later ringGet can take the whole packet.
    EXPECT_EQ(ringHeld(*ring), int(c.bytes.size())) << "the check must not consume";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PacketCheck,
    ::testing::Values(CheckCase{"empty", {}, krcpErrIncomplete},
                      CheckCase{"sys1 short", typed(PacketSys1, 13), krcpErrIncomplete},
                      CheckCase{"sys1", typed(PacketSys1, 14), 14},
                      CheckCase{"sys2 short", typed(PacketSys2, 26), krcpErrIncomplete},
                      CheckCase{"sys2", typed(PacketSys2, 40), 27},
                      CheckCase{"header short", methodPacket(0, 16), krcpErrIncomplete},
                      CheckCase{"empty body", methodPacket(0), 17},
                      CheckCase{"body incomplete", methodPacket(10, 20), krcpErrIncomplete},
                      CheckCase{"largest", methodPacket(MaxIncomingBody), MaxIncomingPacket},
                      // Judged as soon as the header is in, not after 2 GB.
                      CheckCase{"one too large", methodPacket(184, 17), krcpErrTooLargePacket},
                      CheckCase{"huge", methodPacket(0x7FFFFFFF, 17), krcpErrTooLargePacket},
                      CheckCase{"negative", methodPacket(-1, 17), krcpErrTooLargePacket},
                      CheckCase{"unknown type", typed(3, 20), krcpErrUnknown}),
    [](const auto& info) {
        // gtest parameter names allow only letters, digits and underscores.
        std::string name = info.param.name;
        for (char& c : name)
            if (c == ' ')
                c = '_';
        return name;
    });

TEST(ReceiveRing, ReadsAHeaderThatWrapsAroundTheEnd) {
    auto ring = std::make_unique<ReceiveRing>();
    // Leave one byte just before the last five, so the next packet's header
    // has 5 bytes at the end of the buffer and 12 at its start.
    std::vector<std::uint8_t> filler(KrcpRecBuffer - 5, 0);
    ASSERT_EQ(ringPut(*ring, filler.data(), int(filler.size())), 0);
    // Taking all but one byte leaves read at KrcpRecBuffer - 6 and write at KrcpRecBuffer - 5, so
    // the 47-byte packet put next wraps: 5 bytes at the end, 42 at the start.
    ASSERT_EQ(ringGet(*ring, filler.data(), int(filler.size()) - 1), 0);
    const std::vector<std::uint8_t> packet = methodPacket(30);
    ASSERT_EQ(ringPut(*ring, packet.data(), int(packet.size())), 0);
    ASSERT_EQ(ringGet(*ring, filler.data(), 1), 0);
    ASSERT_EQ(ring->read, KrcpRecBuffer - 5);
    // 47 is the 17-byte header plus the 30-byte body, read from both ends of the buffer.
    EXPECT_EQ(ringPacketCheck(*ring), 47);
    std::vector<std::uint8_t> out(packet.size());
    ASSERT_EQ(ringGet(*ring, out.data(), int(out.size())), 0);
    EXPECT_EQ(out, packet);
    EXPECT_EQ(ringHeld(*ring), 0);
}

TEST(ReceiveRing, HoldsOneByteLessThanItsSize) {
    auto ring = std::make_unique<ReceiveRing>();
    std::vector<std::uint8_t> bytes(KrcpRecBuffer, 0);
    bytes[0] = PacketSys1;
    // One byte of the buffer always stays free, so a full buffer's worth is refused with -2 and
    // one byte less fits.
    EXPECT_EQ(ringPut(*ring, bytes.data(), KrcpRecBuffer), -2);
    ASSERT_EQ(ringPut(*ring, bytes.data(), KrcpRecBuffer - 1), 0);
    EXPECT_EQ(ringRoom(*ring), 0);
    EXPECT_EQ(ringPut(*ring, bytes.data(), 1), -2);
    std::vector<std::uint8_t> out(14);
    ASSERT_EQ(ringGet(*ring, out.data(), 14), 0);
    // Taking 14 bytes frees exactly 14, which the next put uses up again.
    EXPECT_EQ(ringRoom(*ring), 14);
    EXPECT_EQ(ringPut(*ring, bytes.data(), 14), 0);
    EXPECT_EQ(ringGet(*ring, out.data(), 14), 0);
    std::vector<std::uint8_t> all(KrcpRecBuffer);
    // Asking for more than is held fails with -3.
    EXPECT_EQ(ringGet(*ring, all.data(), KrcpRecBuffer), -3);
}

// ---- Send queues -------------------------------------------------------------

std::string consoleText;

// Gathers every console line so a test can search for its warning; the first argument is ignored.
void captureConsole(int, std::string_view text) {
    consoleText.append(text);
}

class SendQueueTest : public ::testing::Test {
  protected:
    // Only connection 0 gets a socket, and every connection starts WriteIdle so each test sets the
    // state it checks.
    void SetUp() override {
        resetServerState();
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair_), 0);
        server().connectionTable = std::make_unique<ConnectionTable>();
        server().connectionTable->record(0)->socket = pair_[0];
        for (int con = 0; con < MaxConnections; ++con)
            server().connectionTable->record(con)->writeArming = WriteIdle;
        consoleText.clear();
        serverSettings.UIsock = 1000; // any socket: the writer below takes the text
        setConsoleWriter(captureConsole);
    }
    void TearDown() override {
        server().connectionTable.reset(); // closes pair_[0]
        close(pair_[1]);
        setConsoleWriter(nullptr);
        serverSettings.UIsock = 0;
    }

    // The peer end is nonblocking, so the loop ends once nothing waits instead of blocking.
    std::vector<std::uint8_t> drainPeer() {
        std::vector<std::uint8_t> bytes;
        std::uint8_t chunk[4096];
        for (ssize_t n; (n = read(pair_[1], chunk, sizeof chunk)) > 0;)
            bytes.insert(bytes.end(), chunk, chunk + n);
        return bytes;
    }

    // The test is the server's only thread: it holds the lock throughout.
    std::unique_lock<StateMutex> lock_{tablesMutex()};
    int pair_[2] = {-1, -1};
};

TEST_F(SendQueueTest, PacksPacketsIntoSlots) {
    const std::vector<std::uint8_t> packet(400, 1);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(addToMsgQ(0, packet.data(), 400), 400);
    EXPECT_EQ(server().connectionTable->record(0)->sendQueue.count, 2);
    EXPECT_EQ(server().connectionTable->record(0)->sendQueue.slots[0].length, 800);
    EXPECT_EQ(server().connectionTable->record(0)->sendQueue.slots[1].length, 400);
    EXPECT_EQ(server().connectionTable->record(0)->writeArming, WriteWanted) << "a queue that fills asks for a write event";
}

TEST_F(SendQueueTest, RefusesWhatDoesNotFit) {
    const std::vector<std::uint8_t> packet(KRSendBuffer + 1, 1);
    EXPECT_EQ(addToMsgQ(0, packet.data(), KRSendBuffer + 1), -1);
    EXPECT_NE(consoleText.find("[W] (addToMsgQ) con 0  Too large packet size 1025\n"),
              std::string::npos);
    // Each full-size packet fills a slot, so KRSendQLen of them fill the queue and the next is
    // refused.
    for (int i = 0; i < KRSendQLen; ++i)
        ASSERT_EQ(addToMsgQ(0, packet.data(), KRSendBuffer), KRSendBuffer);
    EXPECT_EQ(addToMsgQ(0, packet.data(), KRSendBuffer), -1);
    EXPECT_NE(consoleText.find("[W] (addToMsgQ) con 0  Buffer overflow\n"), std::string::npos);
    EXPECT_EQ(addToMsgQ(1, packet.data(), 10), -1) << "connection 1 has no socket";
    EXPECT_NE(consoleText.find("[W] (addToMsgQ) invalid socket\n"), std::string::npos);
}

TEST_F(SendQueueTest, PutBackRestLeavesFirst) {
    const std::vector<std::uint8_t> first(1000, 'a');
    const std::vector<std::uint8_t> second(1000, 'b');
    ASSERT_EQ(addToMsgQ(0, first.data(), 1000), 1000);
    ASSERT_EQ(addToMsgQ(0, second.data(), 1000), 1000);
    std::uint8_t slot[KRSendBuffer];
    int length = KRSendBuffer;
    // length goes in as the room in slot and comes back as the bytes taken; 1000, since the two
    // packets could not share a slot.
    ASSERT_EQ(removeFromMsgQ(0, slot, &length), 0);
    ASSERT_EQ(length, 1000);
    // The last 400 bytes go back in front of the queue: 400 plus the 1000 still waiting make 1400,
    // and they leave before the 'b' packet.
    ASSERT_EQ(addTopToMsgQ(0, slot + 600, 400), 400);
    EXPECT_EQ(msgQBytes(0), 1400);
    length = KRSendBuffer;
    ASSERT_EQ(removeFromMsgQ(0, slot, &length), 0);
    EXPECT_EQ(length, 400);
    EXPECT_EQ(slot[0], 'a');
    length = KRSendBuffer;
    ASSERT_EQ(removeFromMsgQ(0, slot, &length), 0);
    EXPECT_EQ(slot[0], 'b');
    // Emptying the queue resets it to head 0 and count 0.
    EXPECT_EQ(removeFromMsgQ(0, slot, &length), -1);
    EXPECT_EQ(server().connectionTable->record(0)->sendQueue.head, 0);
    EXPECT_EQ(server().connectionTable->record(0)->sendQueue.count, 0);
}

TEST_F(SendQueueTest, RemoveRefusesASmallerDestination) {
    const std::vector<std::uint8_t> packet(100, 1);
    ASSERT_EQ(addToMsgQ(0, packet.data(), 100), 100);
    std::uint8_t slot[KRSendBuffer];
    // The queued slot holds 100 bytes, one more than the room offered.
    int length = 99;
    EXPECT_EQ(removeFromMsgQ(0, slot, &length), -1);
    EXPECT_NE(consoleText.find("[W] (removeFromMsgQ) con 0  Buffer overflow\n"), std::string::npos);
}

TEST_F(SendQueueTest, SockWriteKeepsTheOrderOfQueuedBytes) {
    const std::uint8_t first[] = {1, 2, 3};
    const std::uint8_t second[] = {4, 5};
    ASSERT_EQ(sockWrite(0, first, 3), 3);
    EXPECT_EQ(msgQBytes(0), 3) << "bytes wait until the worker sends every queue";
    EXPECT_EQ(server().connectionTable->record(0)->writeArming, WriteWanted);
    // For WriteWanted on an idle socket, armPendingWrites sends the queue at once and returns the
    // connection to WriteIdle.
    armPendingWrites();
    EXPECT_TRUE(msgQIsEmpty(0)) << "an idle socket takes the queue at once";
    EXPECT_EQ(server().connectionTable->record(0)->writeArming, WriteIdle);
    EXPECT_EQ(drainPeer(), (std::vector<std::uint8_t>{1, 2, 3}));
    server().connectionTable->record(0)->writeArming = WriteRegistered; // earlier bytes wait for a write event
    // While a write event is awaited, sockWrite appends behind the 3 queued bytes instead of
    // sending, so 5 bytes wait.
    ASSERT_EQ(addToMsgQ(0, first, 3), 3);
    ASSERT_EQ(sockWrite(0, second, 2), 2);
    EXPECT_EQ(msgQBytes(0), 5);
    EXPECT_TRUE(drainPeer().empty()) << "queued bytes wait for their write event";

    server().connectionTable->record(0)->writeArming = WriteFailed;
    EXPECT_EQ(sockWrite(0, first, 3), -1);
    EXPECT_NE(consoleText.find("E:[CI] sock " + std::to_string(pair_[0]) + " send failed \n"),
              std::string::npos);
    // A negative connection number sends nothing and returns 0.
    EXPECT_EQ(sockWrite(-1, first, 3), 0);
}

} // namespace
