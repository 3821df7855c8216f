#include "codec.h"
#include "connection.h"
#include "frame.h"
#include "ring.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A connection record carrying one end of a socket pair.
class ConnectionRecords : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair_), 0);
        connectionTable = std::make_unique<ConnectionTable>();
        connectionTable->record(Con)->socket = pair_[0];
    }
    void TearDown() override {
        connectionTable.reset();
        ::close(pair_[1]);
    }
    bool socketClosed() const { return fcntl(pair_[0], F_GETFD) == -1; }

    static constexpr int Con = 4;
    int pair_[2] = {-1, -1};
};

TEST_F(ConnectionRecords, TheLastUnmapClosesTheConnection) {
    ASSERT_EQ(connectionTable->map(2, Con), 0);
    ASSERT_EQ(connectionTable->map(7, Con), 0);
    EXPECT_EQ(connectionTable->record(Con)->ref, 2);
    EXPECT_EQ(connectionTable->unmap(2), 0);
    EXPECT_EQ(connectionTable->uaidConnection(2), -1) << "unmapping always clears the entry";
    EXPECT_EQ(connectionTable->socketOf(Con), pair_[0]);
    EXPECT_EQ(connectionTable->unmap(2), 1);
    EXPECT_EQ(connectionTable->record(Con)->ref, 1) << "a second unmap must not count twice";
    EXPECT_EQ(connectionTable->unmap(7), 0);
    EXPECT_EQ(connectionTable->socketOf(Con), win::INVALID_SOCKET);
    EXPECT_TRUE(socketClosed());
    EXPECT_EQ(connectionTable->map(1, 21), 1) << "a free record cannot be mapped";
}

TEST_F(ConnectionRecords, CloseWaitsForTheLastUserAgent) {
    connectionTable->map(3, Con);
    connectionTable->close(Con);
    EXPECT_EQ(connectionTable->socketOf(Con), pair_[0]);
    connectionTable->disconnect(Con);
    EXPECT_EQ(connectionTable->socketOf(Con), win::INVALID_SOCKET);
    EXPECT_EQ(connectionTable->uaidConnection(3), -1);
}

TEST_F(ConnectionRecords, ClosingForgetsWhatWasQueuedForThePeer) {
    const std::uint8_t bytes[] = {1, 2, 3};
    ASSERT_EQ(addToMsgQ(Con, bytes, 3), 3);
    std::uint8_t chunk[] = {PacketSys1};
    ringPut(connectionTable->record(Con)->ring, chunk, 1);
    connectionTable->close(Con);
    EXPECT_TRUE(msgQIsEmpty(Con));
    EXPECT_EQ(ringHeld(connectionTable->record(Con)->ring), 0);
    EXPECT_EQ(writeArming[Con], WriteUnused);
}

TEST_F(ConnectionRecords, FlushSendsWhatIsQueuedAtOnce) {
    const std::uint8_t first[] = {'a', 'b'};
    const std::uint8_t second[KRSendBuffer] = {'c'};
    ASSERT_EQ(addToMsgQ(Con, first, 2), 2);
    ASSERT_EQ(addToMsgQ(Con, second, KRSendBuffer), KRSendBuffer);
    connectionTable->flush(Con);
    EXPECT_TRUE(msgQIsEmpty(Con));
    std::uint8_t bytes[2 * KRSendBuffer];
    ASSERT_EQ(::read(pair_[1], bytes, sizeof bytes), 2 + KRSendBuffer);
    EXPECT_EQ(bytes[0], 'a');
    EXPECT_EQ(bytes[2], 'c');
}

} // namespace
