// Refused peers over loopback TCP, where a close may send a reset: each
// reads its reject and then the end of the stream; the server lets go of a
// peer that stays, however much it sends, within the time, and never holds
// more than its share of descriptors.

#include "codec.h"
#include "eventually.h"
#include "loopback_peer.h"
#include "refused_peers.h"
#include "round_trip.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

class RefusedPeersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(listener_, 64), 0);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    void TearDown() override {
        refused_.clear();
        ::close(listener_);
    }

    // A peer whose opening was read or not, refused as both servers refuse:
    // the reject, then its socket held with the zero linger every socket has.
    std::unique_ptr<LoopbackPeer> refusedPeer(bool openingUnread) {
        auto peer = std::make_unique<LoopbackPeer>(port_);
        peer->send(std::string("hello\x01\x01", 7));
        const int s = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        const linger abortive{1, 0};
        ::setsockopt(s, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
        if (!openingUnread) {
            std::uint8_t opening[7];
            pollfd arrived{s, POLLIN, 0};
            ::poll(&arrived, 1, 5000);
            EXPECT_EQ(::recv(s, opening, sizeof opening, 0), 7);
        }
        Packet reject;
        writeReject(reject, RejectNoUserAgent);
        sendLastWords(s, reject.bytes.data(), reject.length);
        refused_.hold(s, now_);
        return peer;
    }

    int port_ = 0;
    int listener_ = -1;
    RefusedPeers refused_;
    OpeningTime now_ = std::chrono::steady_clock::now();
};

TEST_F(RefusedPeersTest, APeerReadsItsRejectAndTheEndOfTheStream) {
    for (const bool openingUnread : {true, false}) {
        auto peer = refusedPeer(openingUnread);
        EXPECT_EQ(bytesText(peer->receive(OpeningReplySize)), rejectReply(RejectNoUserAgent));
        EXPECT_TRUE(peer->endsInOrder()) << "opening unread " << openingUnread;
        peer->closeNow();
        // Its close is seen at the next look, before its time is up.
        EXPECT_TRUE(eventually([&] {
            refused_.look(now_);
            return refused_.size() == 0;
        }));
    }
}

// A peer that stays and sends on is let go when its time is up, without a
// reset while what it sent was taken; others are let go the oldest first
// once the most the server holds are held.
TEST_F(RefusedPeersTest, APeerThatStaysIsLetGoInTime) {
    auto stays = refusedPeer(true);
    EXPECT_EQ(bytesText(stays->receive(OpeningReplySize)), rejectReply(RejectNoUserAgent));
    EXPECT_TRUE(stays->endsInOrder());
    stays->send(std::string(3 * RefusedPeers::BytesPerLook, 'x'));
    for (int i = 0; i < 4; ++i)
        refused_.look(now_ + RefusedPeers::Time - 1ms);
    EXPECT_EQ(refused_.size(), 1u);
    refused_.look(now_ + RefusedPeers::Time);
    EXPECT_EQ(refused_.size(), 0u);
    pollfd reset{stays->descriptor(), 0, 0};
    EXPECT_EQ(::poll(&reset, 1, 100), 0) << "reset";

    std::vector<std::unique_ptr<LoopbackPeer>> many;
    for (std::size_t i = 0; i < RefusedPeers::Most + 3; ++i)
        many.push_back(refusedPeer(true));
    EXPECT_EQ(refused_.size(), RefusedPeers::Most);
    for (const auto& peer : many)
        EXPECT_EQ(bytesText(peer->receive(OpeningReplySize)), rejectReply(RejectNoUserAgent));
}

} // namespace
