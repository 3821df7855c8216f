/*
 * Tests the server's connection table against a real Unix socket pair: one end is a connection
 * record's socket, and the test reads the other end as the peer. Mapping user agents to a
 * connection counts references. The last unmap, or a disconnect, closes the socket and leaves the
 * record unusable for mapping. Closing a connection drops its queued messages and ring bytes, and
 * flush writes the message queue out in order.
 */
#include "codec.h"
#include "connection.h"
#include "frame.h"
#include "ring.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <vector>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A connection record carrying one end of a socket pair.
class ConnectionRecords : public ::testing::Test {
  protected:
    void SetUp() override {
        resetServerState();
        // pair_[0] becomes connection Con's socket; pair_[1] stays with the test as the peer that
        // reads what the server sends.
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair_), 0);
        server().connectionTable = std::make_unique<ConnectionTable>();
        server().connectionTable->record(Con)->socket = pair_[0];
    }
    void TearDown() override {
        server().connectionTable.reset();
        ::close(pair_[1]);
    }
    // F_GETFD returns -1 once the descriptor is closed, which shows the table closed pair_[0]
    // itself.
    bool socketClosed() const { return fcntl(pair_[0], F_GETFD) == -1; }

    // The test is the server's only thread: it holds the lock throughout.
    std::unique_lock<StateMutex> lock_{tablesMutex()};
    static constexpr int Con = 4;
    int pair_[2] = {-1, -1};
};

TEST_F(ConnectionRecords, TheLastUnmapClosesTheConnection) {
    ASSERT_EQ(server().connectionTable->map(2, Con), 0);
    ASSERT_EQ(server().connectionTable->map(7, Con), 0);
    EXPECT_EQ(server().connectionTable->record(Con)->ref, 2);
    // Unmap returns 0 when it cleared a mapping. On the repeated unmap below it returns 1 and
    // leaves ref unchanged.
    EXPECT_EQ(server().connectionTable->unmap(2), 0);
    EXPECT_EQ(server().connectionTable->uaidConnection(2), -1)
        << "unmapping always clears the entry";
    // One user agent, 7, is still mapped, so the socket stays open.
    EXPECT_EQ(server().connectionTable->socketOf(Con), pair_[0]);
    EXPECT_EQ(server().connectionTable->unmap(2), 1);
    EXPECT_EQ(server().connectionTable->record(Con)->ref, 1)
        << "a second unmap must not count twice";
    // This unmap drops ref from 1 to 0, which closes the socket.
    EXPECT_EQ(server().connectionTable->unmap(7), 0);
    EXPECT_EQ(server().connectionTable->socketOf(Con), win::INVALID_SOCKET);
    EXPECT_TRUE(socketClosed());
    // Record 21 was never given a socket, so mapping user agent 1 to it fails with 1.
    EXPECT_EQ(server().connectionTable->map(1, 21), 1) << "a free record cannot be mapped";
}

TEST_F(ConnectionRecords, CloseWaitsForTheLastUserAgent) {
    server().connectionTable->map(3, Con);
    // User agent 3 is still mapped, so close leaves the socket open until disconnect.
    server().connectionTable->close(Con);
    EXPECT_EQ(server().connectionTable->socketOf(Con), pair_[0]);
    server().connectionTable->disconnect(Con);
    EXPECT_EQ(server().connectionTable->socketOf(Con), win::INVALID_SOCKET);
    EXPECT_EQ(server().connectionTable->uaidConnection(3), -1);
}

TEST_F(ConnectionRecords, ClosingForgetsWhatWasQueuedForThePeer) {
    const std::uint8_t bytes[] = {1, 2, 3};
    ASSERT_EQ(addToMsgQ(Con, bytes, 3), 3);
    std::uint8_t chunk[] = {PacketSys1};
    ringPut(server().connectionTable->record(Con)->ring, chunk, 1);
    server().connectionTable->close(Con);
    EXPECT_TRUE(msgQIsEmpty(Con));
    EXPECT_EQ(ringHeld(server().connectionTable->record(Con)->ring), 0);
    EXPECT_EQ(server().connectionTable->record(Con)->writeArming, WriteUnused);
}

TEST_F(ConnectionRecords, FlushSendsWhatIsQueuedAtOnce) {
    const std::uint8_t first[] = {'a', 'b'};
    // A full slot after a two-byte one; the peer gets both back to back, so 'c' lands at index 2.
    const std::uint8_t second[KRSendBuffer] = {'c'};
    ASSERT_EQ(addToMsgQ(Con, first, 2), 2);
    ASSERT_EQ(addToMsgQ(Con, second, KRSendBuffer), KRSendBuffer);
    server().connectionTable->flush(Con);
    EXPECT_TRUE(msgQIsEmpty(Con));
    std::uint8_t bytes[2 * KRSendBuffer];
    ASSERT_EQ(::read(pair_[1], bytes, sizeof bytes), 2 + KRSendBuffer);
    EXPECT_EQ(bytes[0], 'a');
    EXPECT_EQ(bytes[2], 'c');
}

// A socket that takes only part of a slot keeps the rest at the head of the
// queue: the peer gets every byte once, in order, over several flushes.
TEST_F(ConnectionRecords, FlushKeepsWhatTheSocketWouldNotTake) {
    const int small = 4096;
    // A small, non-blocking send buffer takes less than the whole queue at once, so flush must
    // write it out in parts.
    ASSERT_EQ(setsockopt(pair_[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
    ASSERT_EQ(fcntl(pair_[0], F_SETFL, O_NONBLOCK), 0);
    std::vector<std::uint8_t> expected;
    for (int slot = 0; slot < KRSendQLen; ++slot) {
        std::vector<std::uint8_t> packet(KRSendBuffer);
        for (int i = 0; i < KRSendBuffer; ++i)
            packet[std::size_t(i)] = std::uint8_t(slot * 31 + i);
        ASSERT_EQ(addToMsgQ(Con, packet.data(), KRSendBuffer), KRSendBuffer);
        expected.insert(expected.end(), packet.begin(), packet.end());
    }
    std::vector<std::uint8_t> received;
    bool waited = false;
    // Each round drains the peer after flushing, which frees send-buffer space for the next flush;
    // 100 rounds bound the loop.
    for (int round = 0; round < 100 && !msgQIsEmpty(Con); ++round) {
        server().connectionTable->flush(Con);
        waited = waited || !msgQIsEmpty(Con);
        std::uint8_t chunk[4 * KRSendBuffer];
        for (ssize_t n; (n = ::recv(pair_[1], chunk, sizeof chunk, MSG_DONTWAIT)) > 0;)
            received.insert(received.end(), chunk, chunk + n);
    }
    ASSERT_TRUE(waited) << "the socket was to take less than the queue at once";
    EXPECT_TRUE(msgQIsEmpty(Con));
    EXPECT_EQ(server().connectionTable->socketOf(Con), pair_[0]);
    EXPECT_EQ(received, expected);
}

} // namespace
