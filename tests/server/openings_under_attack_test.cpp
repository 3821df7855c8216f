// Hosts that hold openings against everyone else, in both builds, over
// loopback: each host is an address of 127.0.0.0/8, and every attacking host
// opens again, at once, what the server closes. Whatever they hold, a user
// from another address, or from theirs, gets in; an office behind one
// address joins together; an application may wait as long as it likes; every
// peer the server closes in its opening is told why; and the log stays small.
// The seconds the server's openings take pass on its injected timer clock.

#include "codec.h"
#include "connection.h"
#include "frame.h"
#include "in_process_server.h"
#include "loopback_peer.h"
#include "opening_guard.h"
#include "orrin/console_route.h"
#include "orrin/frame.h"
#include "orrin/user_agents.h"
#include "round_trip.h"
#include "user_agent_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <mutex>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

std::string host(int n) {
    return "127.0.0." + std::to_string(n);
}

std::vector<std::string> hosts(int first, int count) {
    std::vector<std::string> addresses;
    for (int i = 0; i < count; ++i)
        addresses.push_back(host(first + i));
    return addresses;
}

// `count` peers that send `opening` and nothing more, from the addresses in
// turn, each opened again the moment the server closes it: from the same
// address, or (a reactive attacker) from the next one. Each may also be closed by the
// attacker itself after `recycleAfter` and opened again. Counts the peers
// the server closed without a reject first.
class Attack {
  public:
    enum class Reopen { SameAddress, NextAddress };

    Attack(int port, std::vector<std::string> addresses, int count, std::string opening,
           Reopen reopen = Reopen::SameAddress,
           std::chrono::milliseconds recycleAfter = std::chrono::milliseconds::zero())
        : port_(port), addresses_(std::move(addresses)), opening_(std::move(opening)),
          reopen_(reopen), recycleAfter_(recycleAfter) {
        for (int i = 0; i < count; ++i)
            peers_.push_back(open(addresses_[next_++ % addresses_.size()]));
        thread_ = std::thread([this] { run(); });
    }
    ~Attack() {
        stop_ = true;
        thread_.join();
    }
    Attack(const Attack&) = delete;
    Attack& operator=(const Attack&) = delete;

    int closedByServer() const { return closed_; }
    int closedWithoutReject() const { return bare_; }

  private:
    struct Peer {
        std::string address;
        std::unique_ptr<LoopbackPeer> socket;
        std::string received;
        std::chrono::steady_clock::time_point opened;
    };

    Peer open(const std::string& address) const {
        Peer peer{address,
                  std::make_unique<LoopbackPeer>(port_, 0, address.c_str()),
                  {},
                  std::chrono::steady_clock::now()};
        peer.socket->send(opening_);
        return peer;
    }

    const std::string& nextAddress(const Peer& peer) {
        if (reopen_ == Reopen::SameAddress)
            return peer.address;
        return addresses_[next_++ % addresses_.size()];
    }

    // Waits on every socket at once, so that a close is answered at once.
    void run() {
        while (!stop_) {
            std::vector<pollfd> probes;
            for (const Peer& peer : peers_)
                probes.push_back({peer.socket->descriptor(), POLLIN, 0});
            ::poll(probes.data(), probes.size(), 20);
            for (std::size_t i = 0; i < peers_.size(); ++i) {
                Peer& peer = peers_[i];
                if (probes[i].revents != 0 && closed(peer)) {
                    closed_ += 1;
                    // A peer refused while its connect was still under way
                    // may find the connection reset before it could read.
                    if (peer.socket->connected() &&
                        peer.received.find("reject") == std::string::npos)
                        bare_ += 1;
                    peer = open(nextAddress(peer));
                } else if (recycleAfter_ > 0ms &&
                           std::chrono::steady_clock::now() - peer.opened > recycleAfter_) {
                    peer = open(peer.address);
                }
            }
        }
    }

    // Reads what came; true when the server has closed the connection.
    static bool closed(Peer& peer) {
        char chunk[256];
        for (;;) {
            const ssize_t got =
                ::recv(peer.socket->descriptor(), chunk, sizeof chunk, MSG_DONTWAIT);
            if (got > 0) {
                peer.received.append(chunk, std::size_t(got));
                continue;
            }
            return got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
        }
    }

    int port_;
    std::vector<std::string> addresses_;
    std::string opening_;
    Reopen reopen_;
    std::chrono::milliseconds recycleAfter_;
    std::vector<Peer> peers_;
    std::size_t next_ = 0;
    std::atomic<int> closed_ = 0;
    std::atomic<int> bare_ = 0;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

// What orrin says on its one route.
std::mutex saidLock;
std::string said;
void capture(std::string_view text) {
    std::lock_guard lock(saidLock);
    said += text;
}

// The server's calendar clock, stopped where a test sets it.
std::atomic<std::time_t> frozenNow{3'000'000};
std::time_t frozenClock() {
    return frozenNow;
}

struct Brennock {
    using Fixture = InProcessServerTest;
    static constexpr char Minor = 1;

    static int users() {
        std::lock_guard lock(tablesMutex());
        return server().userAgentManager ? server().userAgentManager->total : -1;
    }
    static int freeUserSlots() {
        std::lock_guard lock(tablesMutex());
        int free = 0;
        for (int uaid = 0; uaid < MaxUserSlots; ++uaid)
            free += !server().userAgentManager->slots[std::size_t(uaid)] &&
                            !server().userAgentManager->reserved[std::size_t(uaid)]
                        ? 1
                        : 0;
        return free;
    }
};

struct Orrin {
    using Fixture = InProcessServer<OrrinProgram>;
    static constexpr char Minor = 2;

    static int users() {
        std::lock_guard lock(orrin::tablesMutex());
        int count = 0;
        for (int uaid = 0; uaid < orrin::UserSlots; ++uaid)
            count += orrin::server().userAgentManager->find(uaid) ? 1 : 0;
        return count;
    }
    static int freeUserSlots() {
        std::lock_guard lock(orrin::tablesMutex());
        return orrin::server().userAgentManager->freeSlots();
    }
};

template <typename Build> class OpeningsUnderAttack : public Build::Fixture {
  protected:
    static constexpr bool IsOrrin = std::is_same_v<Build, Orrin>;

    void SetUp() override {
        if constexpr (IsOrrin) {
            orrin::settings = orrin::Settings{};
            {
                std::lock_guard lock(saidLock);
                said.clear();
            }
            orrin::setRouteWriter(capture);
            ASSERT_TRUE(this->runProgram({"orrin", "-p", "0", "--start"}));
        } else {
            this->startServer("brennock_attack_", "KrapAccept True\n");
        }
    }
    void TearDown() override {
        if constexpr (IsOrrin) {
            this->stopProgram();
            orrin::setRouteWriter(nullptr);
        } else {
            this->stopServer();
        }
    }

    // What the server has written: brennock's log, orrin's route.
    std::string written() const {
        if constexpr (IsOrrin) {
            std::lock_guard lock(saidLock);
            return said;
        } else {
            return this->log();
        }
    }

    static std::string hello() { return std::string("hello\x01", 6) + Build::Minor; }

    // The answer to a hello, which may wait for its turn while the server's
    // time passes, a quarter of a second at a time, up to the time-out.
    std::string answer(const LoopbackPeer& peer) {
        std::string reply;
        for (int step = 0; step < 44 && reply.size() < std::size_t(OpeningReplySize); ++step) {
            reply += bytesText(peer.receive(OpeningReplySize - reply.size(), 20));
            if (reply.size() < std::size_t(OpeningReplySize) && !peer.closedByServer(0))
                this->letTimerTimePass(250ms);
        }
        return reply;
    }

    // A user from `address` whose browser takes `handshake` from the answer
    // to its hello to asking for its user object joins and has its round
    // trip answered; it stays while `user` is given, else it leaves and the
    // server has seen it go.
    ::testing::AssertionResult userJoins(const std::string& address,
                                         std::chrono::milliseconds handshake,
                                         std::unique_ptr<LoopbackPeer>* user = nullptr) {
        auto peer = std::make_unique<LoopbackPeer>(this->port_, 0, address.c_str());
        peer->send(hello());
        const std::string reply = answer(*peer);
        if (reply.substr(0, 5) != "hello")
            return ::testing::AssertionFailure() << "opening answered '" << reply << "'";
        this->letTimerTimePass(handshake);
        const int uaid = getI32(reinterpret_cast<const std::uint8_t*>(&reply[10]));
        Packet find;
        writeFind(find, uaid, 0, "user", "person.wrl");
        peer->send(packetText(find));
        if (!answersRoundTrip(*peer, uaid))
            return ::testing::AssertionFailure() << "no round trip";
        if (user) {
            *user = std::move(peer);
            return ::testing::AssertionSuccess();
        }
        const int before = Build::users();
        peer->closeNow();
        if (!eventually([&] { return Build::users() < before; }))
            return ::testing::AssertionFailure() << "the user did not leave";
        return ::testing::AssertionSuccess();
    }

    // An application's Register, on the connection its hella reply named.
    static std::string registration(const std::vector<std::uint8_t>& hellaReply,
                                    std::int32_t reference) {
        RegisterBody body;
        body.con = getI32(&hellaReply[6]);
        body.reference = reference;
        body.visualAura = 100;
        body.audioAura = 100;
        body.name = "robot";
        body.className = "robot.class";
        Packet packet;
        writeRegister(packet, 0, 0, body);
        return packetText(packet);
    }

    // Reads packets until one that `wanted` accepts; every packet before it
    // must be a whole packet of a type the protocol has, so that a stray
    // reply in the stream shows as what it is.
    template <typename Wanted>
    static ::testing::AssertionResult readsUntil(const LoopbackPeer& peer, Wanted wanted) {
        for (int packets = 0; packets < 100; ++packets) {
            const std::vector<std::uint8_t> packet = receivePacket(peer);
            if (packet.empty())
                return ::testing::AssertionFailure() << "nothing more came";
            if (packet[0] > PacketSys2 || packetLength(packet) != int(packet.size()))
                return ::testing::AssertionFailure()
                       << "not a packet: '" << bytesText(packet) << "'";
            if (wanted(packet))
                return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "the packet never came";
    }

    // `count` users who are in, from addresses of their own.
    std::vector<std::unique_ptr<LoopbackPeer>> usersIn(int count) {
        std::vector<std::unique_ptr<LoopbackPeer>> users;
        users.resize(std::size_t(count));
        for (int i = 0; i < count; ++i)
            EXPECT_TRUE(userJoins(host(100 + i), 0ms, &users[std::size_t(i)])) << i;
        return users;
    }
};

using Builds = ::testing::Types<Brennock, Orrin>;
TYPED_TEST_SUITE(OpeningsUnderAttack, Builds);

// Four silent openings from each of 6, 12 and 22 hosts, opened again as they
// are closed, hold every record: a user from another host, whose browser
// takes 3 s for its handshake, gets in all the same, again and again.
TYPED_TEST(OpeningsUnderAttack, SilentOpeningsKeepNobodyOut) {
    for (const int count : {6, 12, 22}) {
        Attack attack(this->port_, hosts(10, count), 4 * count, "hel");
        for (int round = 0; round < 3; ++round)
            EXPECT_TRUE(this->userJoins(host(2), 3s)) << count << " hosts, round " << round;
        EXPECT_EQ(attack.closedWithoutReject(), 0);
    }
}

// Bare hellos from three hosts hold every user slot, each closed by the
// attacker itself after a while and opened again at once.
TYPED_TEST(OpeningsUnderAttack, RecycledHellosKeepNobodyOut) {
    Attack attack(this->port_, hosts(10, 3), 12, this->hello(), Attack::Reopen::SameAddress, 300ms);
    ASSERT_TRUE(eventually([] { return TypeParam::freeUserSlots() == 0; }));
    for (int round = 0; round < 3; ++round)
        EXPECT_TRUE(this->userJoins(host(2), 3s)) << "round " << round;
    EXPECT_EQ(attack.closedWithoutReject(), 0);
}

// Eleven users are in; an attacker holds the twelfth slot with a bare hello
// and, the moment it is closed, sends the next from its next address (of 2,
// 6 or 22). A user whose browser takes 3 s gets in, and so does a quick one.
TYPED_TEST(OpeningsUnderAttack, AReactiveAttackerKeepsNobodyOut) {
    const auto users = this->usersIn(11);
    for (const int count : {2, 6, 22}) {
        Attack attack(this->port_, hosts(10, count), 1, this->hello(), Attack::Reopen::NextAddress);
        for (const auto handshake : {3000ms, 0ms})
            for (int round = 0; round < 2; ++round) {
                // The attacker's hello holds the last slot again.
                ASSERT_TRUE(eventually([] { return TypeParam::freeUserSlots() == 0; }));
                EXPECT_TRUE(this->userJoins(host(2), handshake))
                    << count << " hosts, handshake " << handshake.count() << ", round " << round;
            }
        EXPECT_EQ(attack.closedWithoutReject(), 0);
        EXPECT_GT(attack.closedByServer(), 0) << "the attacker held no slot";
    }
}

// Twelve users behind one address, each taking 1.5 s from hello to user
// object, joining together: all get in, round after round.
TYPED_TEST(OpeningsUnderAttack, AnOfficeBehindOneAddressJoinsTogether) {
    for (int round = 0; round < 4; ++round) {
        std::vector<std::unique_ptr<LoopbackPeer>> office;
        for (int i = 0; i < 12; ++i) {
            office.push_back(std::make_unique<LoopbackPeer>(this->port_, 0, "127.0.0.3"));
            office.back()->send(this->hello());
        }
        std::vector<int> uaids;
        for (const auto& user : office) {
            const std::string reply = bytesText(user->receive(OpeningReplySize));
            ASSERT_EQ(reply.substr(0, 5), "hello") << "round " << round;
            uaids.push_back(getI32(reinterpret_cast<const std::uint8_t*>(&reply[10])));
        }
        this->letTimerTimePass(1500ms);
        for (std::size_t i = 0; i < office.size(); ++i) {
            Packet find;
            writeFind(find, uaids[i], 0, "user", "person.wrl");
            office[i]->send(packetText(find));
        }
        for (std::size_t i = 0; i < office.size(); ++i)
            EXPECT_TRUE(answersRoundTrip(*office[i], uaids[i]))
                << "round " << round << " user " << i;
        EXPECT_EQ(TypeParam::users(), 12) << "round " << round;
        office.clear();
        ASSERT_TRUE(eventually([] { return TypeParam::users() == 0; }));
    }
}

// A client at the user's address leaves a silent connection every 5 s, each
// running out its time; a user there whose browser takes 1.5 s gets in every
// time, and still once that client has stopped.
TYPED_TEST(OpeningsUnderAttack, AFlakyNeighbourKeepsNobodyOut) {
    const auto others = this->usersIn(5);
    std::vector<std::unique_ptr<LoopbackPeer>> silent;
    for (int round = 0; round < 10; ++round) {
        silent.push_back(std::make_unique<LoopbackPeer>(this->port_, 0, "127.0.0.4"));
        silent.back()->send("h");
        this->letTimerTimePass(2500ms);
        EXPECT_TRUE(this->userJoins(host(4), 1500ms)) << "round " << round;
        this->letTimerTimePass(1000ms);
    }
    for (std::size_t i = 0; i + 2 < silent.size(); ++i) {
        EXPECT_EQ(bytesText(silent[i]->receive(OpeningReplySize, 0)), rejectReply(1)) << i;
        EXPECT_TRUE(silent[i]->closedByServer(0)) << i;
    }
    silent.clear();
    for (int round = 0; round < 3; ++round)
        EXPECT_TRUE(this->userJoins(host(4), 1500ms)) << "after, round " << round;
}

// An application that is accepted and then quiet for a minute, while a
// reactive attacker pushes at the last slot and users come and go, is still
// there and served.
TYPED_TEST(OpeningsUnderAttack, AQuietApplicationIsServed) {
    const auto users = this->usersIn(10);
    LoopbackPeer application(this->port_, 0, host(5).c_str());
    application.send(std::string("hella\0", 6));
    const std::vector<std::uint8_t> reply = application.receive(HellaReplySize);
    ASSERT_EQ(reply.size(), std::size_t(HellaReplySize));
    {
        Attack attack(this->port_, hosts(10, 2), 1, this->hello(), Attack::Reopen::NextAddress);
        for (int round = 0; round < 4; ++round) {
            EXPECT_TRUE(this->userJoins(host(2), 3s)) << "round " << round;
            this->letTimerTimePass(10s);
        }
        EXPECT_EQ(attack.closedWithoutReject(), 0);
    }
    this->letTimerTimePass(30s);
    ASSERT_TRUE(this->serverHasAnsweredEverything());
    ASSERT_FALSE(application.closedByServer(0));
    RegisterBody body;
    body.con = getI32(&reply[6]);
    body.reference = 7;
    body.name = "robot";
    body.className = "robot.class";
    Packet registration;
    writeRegister(registration, 0, 0, body);
    application.send(packetText(registration));
    const std::vector<std::uint8_t> acknowledged = receivePacket(application);
    ASSERT_GE(acknowledged.size(), std::size_t(PacketHeaderSize));
    EXPECT_EQ(getI32(&acknowledged[9]), MethodReAk);
}

// An application's Register while a reactive attacker holds the last slot
// waits its turn, as a newcomer's hello would, and is served; on a server
// full of users it is refused with a reject.
TYPED_TEST(OpeningsUnderAttack, AnApplicationRegistersPastAReactiveAttacker) {
    auto users = this->usersIn(11);
    const auto registration = [](const std::vector<std::uint8_t>& reply) {
        return TestFixture::registration(reply, 9);
    };
    {
        Attack attack(this->port_, hosts(10, 6), 1, this->hello(), Attack::Reopen::NextAddress);
        ASSERT_TRUE(eventually([] { return TypeParam::freeUserSlots() == 0; }));
        LoopbackPeer application(this->port_, 0, host(5).c_str());
        application.send(std::string("hella\0", 6));
        const std::vector<std::uint8_t> reply = application.receive(HellaReplySize);
        ASSERT_EQ(reply.size(), std::size_t(HellaReplySize));
        application.send(registration(reply));
        ASSERT_TRUE(this->serverHasAnsweredEverything());
        this->letTimerTimePass(FairOpeningTime);
        const std::vector<std::uint8_t> acknowledged = receivePacket(application);
        ASSERT_GE(acknowledged.size(), std::size_t(PacketHeaderSize));
        EXPECT_EQ(getI32(&acknowledged[9]), MethodReAk);
        EXPECT_EQ(attack.closedWithoutReject(), 0);
    }
    // The application and the attacker have gone; a twelfth user comes.
    ASSERT_TRUE(eventually([] { return TypeParam::freeUserSlots() == 1; }));
    users.push_back(nullptr);
    ASSERT_TRUE(this->userJoins(host(3), 0ms, &users.back()));
    // With every slot a user's it is refused, with a reject: at its Register,
    // or (orrin, whose connections are as few as its slots) at once.
    LoopbackPeer refused(this->port_, 0, host(6).c_str());
    refused.send(std::string("hella\0", 6));
    std::string received = bytesText(refused.receive(HellaReplySize));
    if (received.substr(0, 5) == "hella") {
        std::vector<std::uint8_t> reply(received.begin(), received.end());
        refused.send(registration(reply));
        received = bytesText(refused.receive(OpeningReplySize));
    } else {
        received += bytesText(refused.receive(OpeningReplySize - received.size()));
    }
    EXPECT_EQ(received, rejectReply(0));
    EXPECT_TRUE(refused.closedByServer());
}

// An application with an object in the world asks for another while every
// other slot is a user's: it is refused without a word and keeps its
// connection, so everything it reads afterwards is a packet (the news of a
// user coming near its object, and the answer to its next Register once a
// user has left).
TYPED_TEST(OpeningsUnderAttack, AnApplicationThatStaysIsNeverSentAReject) {
    LoopbackPeer application(this->port_, 0, host(5).c_str());
    application.send(std::string("hella\0", 6));
    const std::vector<std::uint8_t> reply = application.receive(HellaReplySize);
    ASSERT_EQ(reply.size(), std::size_t(HellaReplySize));
    application.send(this->registration(reply, 9));
    const auto answered = [](std::int32_t reference) {
        return [reference](const std::vector<std::uint8_t>& packet) {
            return packet[0] == PacketMethod && getI32(&packet[9]) == MethodReAk &&
                   readReAk(packet).reference == reference;
        };
    };
    ASSERT_TRUE(this->readsUntil(application, answered(9)));
    // Its object is user 0; the users take the slots after it.
    auto users = this->usersIn(11);
    ASSERT_TRUE(answersRoundTrip(*users[0], 1));
    ASSERT_EQ(TypeParam::freeUserSlots(), 0);

    application.send(this->registration(reply, 10));
    ASSERT_TRUE(this->serverHasAnsweredEverything());
    const std::string refusal =
        TestFixture::IsOrrin ? "can't get new UAid\n" : "[W] try to connect busy server\n";
    EXPECT_TRUE(eventually([&] { return this->written().find(refusal) != std::string::npos; }))
        << this->written();
    EXPECT_EQ(this->written().find(TestFixture::IsOrrin ? "CI:reject" : "Reject->"),
              std::string::npos)
        << this->written();

    Packet move;
    writeTrns(move, 0, 1, firstObjectId(1), krcpAllClientsInAuraExceptMe, {1, 1.8f, 1});
    users[0]->send(packetText(move));
    EXPECT_TRUE(this->readsUntil(application, [](const std::vector<std::uint8_t>& packet) {
        return packet[0] == PacketMethod && getI32(&packet[9]) == MethodAddO &&
               readAddO(packet).firstId == firstObjectId(1);
    }));

    users.back()->closeNow();
    ASSERT_TRUE(eventually([] { return TypeParam::freeUserSlots() == 1; }));
    application.send(this->registration(reply, 11));
    EXPECT_TRUE(this->readsUntil(application, answered(11)));
    EXPECT_FALSE(application.closedByServer(0));
}

// A newcomer refused while it waits for a connection, its hello unread
// (brennock: quiet applications hold every record; orrin: every user is in),
// reads its reject and then the end of the stream, every time: never a reset,
// which can overtake the reject or make the peer's system drop it. So does a
// peer refused once its opening has been read.
TYPED_TEST(OpeningsUnderAttack, ARefusedPeerReadsItsRejectEveryTime) {
    {
        LoopbackPeer stranger(this->port_, 0, host(7).c_str());
        stranger.send("howdy!");
        EXPECT_EQ(bytesText(stranger.receive(OpeningReplySize)), rejectReply(RejectRefused));
        EXPECT_TRUE(stranger.endsInOrder());
    }
    std::vector<std::unique_ptr<LoopbackPeer>> holders;
    if constexpr (TestFixture::IsOrrin) {
        holders = this->usersIn(orrin::Connections);
    } else {
        for (int i = 0; i < MaxConnections; ++i) {
            holders.push_back(std::make_unique<LoopbackPeer>(this->port_, 0, host(30 + i).c_str()));
            holders.back()->send(std::string("hella\0", 6));
            ASSERT_EQ(holders.back()->receive(HellaReplySize).size(), std::size_t(HellaReplySize));
        }
    }
    ASSERT_TRUE(this->serverHasAnsweredEverything());
    for (int round = 0; round < 30; ++round) {
        LoopbackPeer newcomer(this->port_, 0, host(8).c_str());
        newcomer.send(this->hello());
        EXPECT_EQ(bytesText(newcomer.receive(OpeningReplySize)), rejectReply(RejectNoUserAgent))
            << "round " << round;
        EXPECT_TRUE(newcomer.endsInOrder()) << "round " << round;
    }
}

struct Flood {
    const char* name;
    int addresses;
    bool drop; // open and drop, rather than send an unknown word
};

// Openings as fast as a host can make them, from one address or spread over
// 22, for two seconds of the server's clock: what the server writes grows by
// less than a kilobyte a second.
TYPED_TEST(OpeningsUnderAttack, FloodsOfOpeningsLeaveTheLogSmall) {
    for (const Flood& flood :
         {Flood{"UnknownWordFromOne", 1, false}, Flood{"UnknownWordFromMany", 22, false},
          Flood{"DropFromOne", 1, true}, Flood{"DropFromMany", 22, true}}) {
        if constexpr (!TestFixture::IsOrrin) {
            std::lock_guard lock(tablesMutex());
            setDebugOutput(false);
        }
        frozenNow = 3'000'000;
        setServerClock(frozenClock);
        this->tickOpeningTimerNow();
        ASSERT_TRUE(this->serverHasAnsweredEverything());
        const std::size_t before = this->written().size();
        for (int second = 0; second < 2; ++second) {
            for (int i = 0; i < 150; ++i) {
                LoopbackPeer peer(this->port_, 0, host(10 + i % flood.addresses).c_str());
                if (flood.drop)
                    continue;
                peer.send("howdy!");
                peer.closedByServer();
            }
            ASSERT_TRUE(this->serverHasAnsweredEverything());
            frozenNow += 1;
        }
        this->letTimerTimePass(100ms);
        // The lines left out are told once the second has passed.
        eventually(
            [&] {
                return this->written().find(" more in the last second", before) !=
                       std::string::npos;
            },
            500ms);
        const std::string added = this->written().substr(before);
        EXPECT_LE(added.size(), 2u * 1024u) << flood.name << "\n" << added;
        setServerClock(nullptr);
    }
}

class ConsoleGuessing : public InProcessServerTest {
  protected:
    void SetUp() override { startServer("brennock_guessing_", "AdminPasswd s3cret\n"); }
    void TearDown() override { stopServer(); }
};

// While a host guesses console passwords, four at a time, a browser from
// that host still gets in.
TEST_F(ConsoleGuessing, ABrowserAtTheGuessersAddressJoins) {
    Attack attack(port_, {host(10)}, 4, std::string("admin;guess\0", 12));
    ASSERT_TRUE(serverHasReadEverything());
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
