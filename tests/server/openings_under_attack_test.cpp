// Hosts that hold openings against everyone else, in both builds: each host
// is an address of 127.0.0.0/8, and every attacking host opens again what the
// server closes. Whatever they hold, a user from another address, or from
// theirs, gets in.

#include "codec.h"
#include "connection.h"
#include "frame.h"
#include "in_process_server.h"
#include "loopback_peer.h"
#include "orrin/console_route.h"
#include "orrin/frame.h"
#include "round_trip.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

std::string host(int n) {
    return "127.0.0." + std::to_string(n);
}

// Peers from `hosts` addresses, `each` per address, every one sending
// `opening` and nothing more, opened again whenever the server closes one,
// until the attack ends.
class Attack {
  public:
    Attack(int port, int hosts, int each, std::string opening)
        : port_(port), opening_(std::move(opening)) {
        for (int h = 0; h < hosts; ++h)
            for (int i = 0; i < each; ++i)
                peers_.push_back(open(host(10 + h)));
        thread_ = std::thread([this] {
            while (!stop_) {
                for (Peer& peer : peers_)
                    if (peer.socket->closedByServer(0))
                        peer = open(peer.address);
                std::this_thread::sleep_for(20ms);
            }
        });
    }
    ~Attack() {
        stop_ = true;
        thread_.join();
    }
    Attack(const Attack&) = delete;
    Attack& operator=(const Attack&) = delete;

  private:
    struct Peer {
        std::string address;
        std::unique_ptr<LoopbackPeer> socket;
    };
    Peer open(const std::string& address) const {
        Peer peer{address, std::make_unique<LoopbackPeer>(port_, 0, address.c_str())};
        peer.socket->send(opening_);
        return peer;
    }

    int port_;
    std::string opening_;
    std::vector<Peer> peers_;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

void discard(std::string_view) {}

struct Brennock {
    using Fixture = InProcessServerTest;
    static constexpr char Minor = 1;
};

struct Orrin {
    using Fixture = InProcessServer<OrrinProgram>;
    static constexpr char Minor = 2;
};

template <typename Build> class OpeningsUnderAttack : public Build::Fixture {
  protected:
    void SetUp() override {
        if constexpr (std::is_same_v<Build, Orrin>) {
            orrin::settings = orrin::Settings{};
            orrin::setRouteWriter(discard);
            ASSERT_TRUE(this->runProgram({"orrin", "-p", "0", "--start"}));
        } else {
            this->startServer("brennock_attack_");
        }
    }
    void TearDown() override {
        if constexpr (std::is_same_v<Build, Orrin>) {
            this->stopProgram();
            orrin::setRouteWriter(nullptr);
        } else {
            this->stopServer();
        }
    }

    static std::string hello() { return std::string("hello\x01", 6) + Build::Minor; }

    // A user from `address` opens, asks for its user object and has its
    // round trip answered, within `within` of connecting.
    ::testing::AssertionResult userJoins(const std::string& address,
                                         std::chrono::milliseconds within = 2000ms) {
        const auto begin = std::chrono::steady_clock::now();
        LoopbackPeer user(this->port_, 0, address.c_str());
        user.send(hello());
        const std::vector<std::uint8_t> reply = user.receive(OpeningReplySize, int(within.count()));
        if (reply.size() != std::size_t(OpeningReplySize) ||
            bytesText(reply).substr(0, 5) != "hello")
            return ::testing::AssertionFailure() << "opening answered '" << bytesText(reply) << "'";
        const int uaid = getI32(&reply[10]); // after "hello", its NUL and a zero
        Packet find;
        writeFind(find, uaid, 0, "user", "person.wrl");
        user.send(packetText(find));
        if (!answersRoundTrip(user, uaid))
            return ::testing::AssertionFailure() << "no round trip";
        const auto took = std::chrono::steady_clock::now() - begin;
        if (took > within)
            return ::testing::AssertionFailure()
                   << "took " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                   << " ms";
        return ::testing::AssertionSuccess();
    }
};

using Builds = ::testing::Types<Brennock, Orrin>;
TYPED_TEST_SUITE(OpeningsUnderAttack, Builds);

// Four silent openings from each of 6, 12 and 22 hosts, opened again as they
// are closed, hold every record: a user from another host gets in all the
// same, again and again.
TYPED_TEST(OpeningsUnderAttack, SilentOpeningsKeepNobodyOut) {
    for (const int hosts : {6, 12, 22}) {
        Attack attack(this->port_, hosts, 4, "hel");
        for (int round = 0; round < 5; ++round)
            EXPECT_TRUE(this->userJoins(host(2))) << hosts << " hosts, round " << round;
    }
}

// Four bare hellos from each of three hosts hold every user slot: a user
// from another host takes the place of one of them.
TYPED_TEST(OpeningsUnderAttack, BareHellosKeepNobodyOut) {
    Attack attack(this->port_, 3, 4, this->hello());
    std::this_thread::sleep_for(200ms);
    for (int round = 0; round < 5; ++round)
        EXPECT_TRUE(this->userJoins(host(2))) << "round " << round;
}

// Twelve users behind one address, opening at the same moment, all get in.
TYPED_TEST(OpeningsUnderAttack, TwelveUsersFromOneAddressAllJoin) {
    std::vector<std::thread> users;
    std::atomic<int> joined = 0;
    for (int i = 0; i < 12; ++i)
        users.emplace_back([&] {
            const auto result = this->userJoins(host(3), 5000ms);
            if (result)
                ++joined;
            else
                ADD_FAILURE() << result.message();
        });
    for (std::thread& user : users)
        user.join();
    EXPECT_EQ(joined, 12);
}

// A host that keeps re-opening silent openings is barred from holding them;
// a user of the same host who opens promptly still gets in.
TYPED_TEST(OpeningsUnderAttack, AUserAtTheAttackersAddressJoins) {
    Attack attack(this->port_, 1, 4, "hel");
    // Its openings time out and come back, until its address is barred.
    for (int i = 0; i < 6; ++i) {
        this->letTimerTimePass(10s);
        std::this_thread::sleep_for(100ms);
    }
    for (int round = 0; round < 5; ++round)
        EXPECT_TRUE(this->userJoins(host(10))) << "round " << round;
}

class ConsoleGuessing : public InProcessServerTest {
  protected:
    void SetUp() override { startServer("brennock_guessing_", "AdminPasswd s3cret\n"); }
    void TearDown() override { stopServer(); }
};

// While a host guesses console passwords, four at a time, a browser from
// that host still gets in.
TEST_F(ConsoleGuessing, ABrowserAtTheGuessersAddressJoins) {
    Attack attack(port_, 1, 4, std::string("admin;guess\0", 12));
    std::this_thread::sleep_for(200ms);
    for (int round = 0; round < 10; ++round) {
        LoopbackPeer user(port_, 0, host(10).c_str());
        user.send(std::string("hello\x01\x01", 7));
        const std::vector<std::uint8_t> reply = user.receive(OpeningReplySize, 2000);
        ASSERT_EQ(bytesText(reply).substr(0, 5), "hello") << "round " << round;
        Packet find;
        writeFind(find, getI32(&reply[10]), 0, "user", "person.wrl");
        user.send(packetText(find));
        EXPECT_TRUE(answersRoundTrip(user, getI32(&reply[10]))) << "round " << round;
    }
}

} // namespace
