// What one peer can do to everyone else, over loopback: fill the log, hold
// the openings, forge log lines, and get a slow reader removed.

#include "codec.h"
#include "connection.h"
#include "frame.h"
#include "in_process_server.h"
#include "loopback_peer.h"
#include "output.h"
#include "round_trip.h"
#include "user_agent_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

int countOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size())
        ++count;
    return count;
}

// The server's clock, stopped where a test sets it.
std::atomic<std::time_t> frozenNow{2'000'000};
std::time_t frozenClock() {
    return frozenNow;
}

class HostilePeers : public InProcessServerTest {
  protected:
    // The server with these settings, debug output off: it traces every
    // packet, as its operator asked.
    void start(const std::string& settings = "") {
        startServer("brennock_hostile_", settings);
        if (HasFatalFailure())
            return;
        std::lock_guard lock(tablesMutex());
        setDebugOutput(false);
    }

    void TearDown() override {
        setServerClock(nullptr);
        stopServer();
    }

    // A browser that has its user agent `uaid`, and has read its arrival.
    std::unique_ptr<LoopbackPeer> joined(int uaid, std::string_view name, int receiveBuffer = 0,
                                         const char* from = nullptr) {
        auto peer = std::make_unique<LoopbackPeer>(port_, receiveBuffer, from);
        peer->send(std::string("hello\x01\x01", 7));
        EXPECT_EQ(peer->receive(14).size(), 14u);
        Packet find;
        writeFind(find, uaid, 0, name, "person.wrl");
        peer->send(packetText(find));
        EXPECT_TRUE(answersRoundTrip(*peer, uaid));
        return peer;
    }

    int users() {
        std::lock_guard lock(tablesMutex());
        return server().userAgentManager ? server().userAgentManager->total : -1;
    }
};

// ---- The log ---------------------------------------------------------------

struct Flood {
    const char* name;
    const char* settings;
    // Sends what causes one log line of the kind, once.
    std::function<void(int port, const LoopbackPeer& user)> once;
    const char* line; // the kind's text in the log
};

void PrintTo(const Flood& c, std::ostream* out) {
    *out << c.name;
}

std::string appl(int sender, std::int32_t objectId, std::int32_t subId, std::uint8_t strategy) {
    Packet packet;
    const std::uint8_t data[12] = {};
    writeAppl(packet, 0, sender, objectId, subId, strategy, data);
    return packetText(packet);
}

class LogFloods : public HostilePeers, public ::testing::WithParamInterface<Flood> {};

// Two hundred of a kind in one second leave one line, and a summary once the
// second has passed: the log grows with time, not with what a peer sends.
TEST_P(LogFloods, LeaveALineASecond) {
    const Flood& c = GetParam();
    start(c.settings);
    ASSERT_FALSE(HasFatalFailure());
    const auto user = joined(0, "ann");
    frozenNow = 2'000'000;
    setServerClock(frozenClock);
    const std::size_t before = log().size();
    for (int i = 0; i < 200; ++i)
        c.once(port_, *user);
    ASSERT_TRUE(answersRoundTrip(*user, 0));
    ASSERT_TRUE(serverHasAnsweredEverything());
    std::string added = log().substr(before);
    EXPECT_EQ(countOf(added, c.line), 1) << added;
    frozenNow += 1;
    tickOpeningTimerNow();
    ASSERT_TRUE(logShows(" more in the last second\n"));
    added = log().substr(before);
    EXPECT_LE(countOf(added, "\n"), 12) << added;
    EXPECT_LE(added.size(), 2048u) << added;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LogFloods,
    ::testing::Values(
        Flood{"MoveWithStrategyZero", "",
              [](int, const LoopbackPeer& user) {
                  Packet packet;
                  writeTrns(packet, 0, 0, firstObjectId(0), 0, {1, 2, 3});
                  user.send(packetText(packet));
              },
              "[W] wrong dist-strategy 0 in trans.\n"},
        Flood{"SubObject", "",
              [](int, const LoopbackPeer& user) {
                  Packet packet;
                  writeTrns(packet, 0, 0, firstObjectId(0) + 1, krcpAllClientsInAuraExceptMe,
                            {1, 2, 3});
                  user.send(packetText(packet));
              },
              "[W] Oops! message from subobject 1001\n"},
        Flood{"ApplicationStrategyNine", "",
              [](int, const LoopbackPeer& user) { user.send(appl(0, firstObjectId(0), 15, 9)); },
              "[W] appMsg unknown strategy 9\n"},
        Flood{"RefusedHello", "",
              [](int port, const LoopbackPeer&) {
                  LoopbackPeer peer(port);
                  peer.send(std::string("hello\x00\x05", 7));
                  peer.closedByServer();
              },
              "Reject-> con"},
        Flood{"UnknownOpening", "",
              [](int port, const LoopbackPeer&) {
                  LoopbackPeer peer(port);
                  peer.send("howdy!");
                  peer.closedByServer();
              },
              "[W] unknown connection request."},
        Flood{"WrongConsolePassword", "AdminPasswd s3cret\n",
              [](int port, const LoopbackPeer&) {
                  LoopbackPeer peer(port);
                  peer.send(std::string("admin;guess\0", 12));
                  // The first guess waits for its answer; the others are
                  // refused at once while its address is barred.
                  if (InProcessServerTest::serverHasAnsweredEverything() && !peer.closedByServer(0))
                      InProcessServerTest::letTimerTimePass(1s);
                  peer.closedByServer();
              },
              "[W] admin refused con"}),
    [](const auto& info) { return std::string(info.param.name); });

// Whatever the traffic, the log stays below its bound and rotates to .1, .2
// as the daily rotation does, also with debug output on.
TEST_F(HostilePeers, TheLogIsRotatedAtItsSizeBound) {
    start("LogMaxBytes 4096\nLogStoreNum 2\n");
    ASSERT_FALSE(HasFatalFailure());
    {
        std::lock_guard lock(tablesMutex());
        setDebugOutput(true);
    }
    const auto user = joined(0, "ann");
    // Each traced in two debug lines, each refused with a limited warning.
    Packet find;
    writeFind(find, 0, 0, "again", "again.wrl");
    for (int i = 0; i < 400; ++i)
        user->send(packetText(find));
    ASSERT_TRUE(answersRoundTrip(*user, 0));
    {
        std::lock_guard lock(tablesMutex());
        setDebugOutput(false);
    }
    const fs::path folder = folder_ / "log";
    const std::string name = std::string("L").append(std::to_string(port_)).append(".");
    for (int number : {0, 1, 2}) {
        const fs::path file = folder / (name + std::to_string(number));
        ASSERT_TRUE(fs::exists(file)) << file;
        EXPECT_LT(fs::file_size(file), 4096u + 256u) << file;
    }
    EXPECT_FALSE(fs::exists(folder / (name + "3")));
    std::ifstream rotated(folder / (name + "1"));
    const std::string text{std::istreambuf_iterator<char>(rotated), {}};
    EXPECT_NE(text.find("logfile Rotation: LogMaxBytes 4096"), std::string::npos);
}

// Throwaway joins in one second, each reusing the record of the one before:
// every arrival and departure keeps its name and address in the log.
TEST_F(HostilePeers, EveryJoinAndLeaveIsLoggedWhateverTheRate) {
    start();
    ASSERT_FALSE(HasFatalFailure());
    frozenNow = 2'500'000;
    setServerClock(frozenClock);
    const std::vector<std::string> hosts{"127.0.0.2", "127.0.0.3", "127.0.0.4"};
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        const std::string name = "user" + std::to_string(i);
        auto user = joined(0, name, 0, hosts[i].c_str());
        user->closeNow();
        ASSERT_TRUE(logShows("QuitUser ua 0 '" + name + "' time 0\n")) << log();
    }
    const std::string text = log();
    for (std::size_t i = 0; i < hosts.size(); ++i)
        EXPECT_NE(text.find("NewUser ua 0 con 0 'user" + std::to_string(i) + "' 'person.wrl' " +
                            hosts[i] + "\n"),
                  std::string::npos)
            << text;
}

// ---- Openings ----------------------------------------------------------------

// One host's silent openings hold every record: none is closed while
// nobody needs its place, and a new user from another address takes the
// place of one of them at once; that one hears why.
TEST_F(HostilePeers, OneHostsOpeningsDoNotKeepOthersOut) {
    start();
    ASSERT_FALSE(HasFatalFailure());
    std::vector<std::unique_ptr<LoopbackPeer>> silent;
    for (int i = 0; i < MaxConnections; ++i) {
        silent.push_back(std::make_unique<LoopbackPeer>(port_));
        silent.back()->send("hel");
    }
    ASSERT_TRUE(serverHasAnsweredEverything());
    letTimerTimePass(9s); // the time-out is 10 s
    ASSERT_TRUE(serverHasAnsweredEverything());
    for (const auto& peer : silent)
        EXPECT_FALSE(peer->closedByServer(0));
    LoopbackPeer newcomer(port_, 0, "127.0.0.2");
    newcomer.send(std::string("hello\x01\x01", 7));
    Packet reply;
    writeHelloReply(reply, 0);
    EXPECT_EQ(bytesText(newcomer.receive(14, 2000)), packetText(reply));
    int closed = 0;
    for (const auto& peer : silent) {
        const std::string told = bytesText(peer->receive(14, 0));
        if (told.empty())
            continue;
        EXPECT_EQ(told, rejectReply(RejectNoUserAgent));
        EXPECT_TRUE(peer->closedByServer());
        ++closed;
    }
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(logShows("[W] opening from 127.0.0.1 not complete, a new one from 127.0.0.2 "
                         "needs its place."));
}

// Users who completed their opening do not count against their address.
TEST_F(HostilePeers, UsersFromOneAddressAreNotLimitedLikeOpenings) {
    start();
    ASSERT_FALSE(HasFatalFailure());
    std::vector<std::unique_ptr<LoopbackPeer>> users;
    for (int uaid = 0; uaid < 8; ++uaid)
        users.push_back(joined(uaid, "user" + std::to_string(uaid)));
    EXPECT_EQ(this->users(), 8);
}

// ---- What peers write ------------------------------------------------------------

// A name with a line end and an escape sequence forges no log line and
// reaches no terminal as it is.
TEST_F(HostilePeers, ANameCannotForgeALogLine) {
    start();
    ASSERT_FALSE(HasFatalFailure());
    const auto user = joined(0, "eve\n12/13/26 00:00:00 ******* Revuza Down\x1b[2J");
    ASSERT_TRUE(logShows("NewUser ua 0"));
    const std::string text = log();
    EXPECT_EQ(text.find("\n12/13/26 00:00:00 ******* Revuza Down"), std::string::npos) << text;
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    EXPECT_NE(text.find("'eve\\x0a12/13/26 00:00:00 ******* Revuza Down\\x1b[2J'"),
              std::string::npos)
        << text;
}

// The log line of the kind starting with `start`, its newline included.
std::string logLine(const std::string& text, const std::string& start) {
    const std::size_t at = text.find(start);
    if (at == std::string::npos)
        return {};
    return text.substr(at, text.find('\n', at) + 1 - at);
}

// A quote in a name cannot end its field early: whoever reads the fields of
// the line by their quotes still gets the real URL and address.
TEST_F(HostilePeers, ANameCannotFakeTheFieldsOfItsLine) {
    start();
    ASSERT_FALSE(HasFatalFailure());
    auto user = joined(0, "eve' 'evil.wrl' 10.6.6.6 '");
    ASSERT_TRUE(logShows("NewUser ua 0"));
    const std::string arrival = logLine(log(), "NewUser ua 0");
    EXPECT_TRUE(
        arrival.ends_with(" 'eve\\x27 \\x27evil.wrl\\x27 10.6.6.6 \\x27' 'person.wrl' 127.0.0.1\n"))
        << arrival;
    EXPECT_EQ(countOf(arrival, "'"), 4) << arrival;
    user.reset();
    ASSERT_TRUE(logShows("QuitUser ua 0"));
    const std::string departure = logLine(log(), "QuitUser ua 0");
    EXPECT_NE(departure.find(" 'eve\\x27 \\x27evil.wrl\\x27 10.6.6.6 \\x27' time "),
              std::string::npos)
        << departure;
    EXPECT_EQ(countOf(departure, "'"), 2) << departure;
}

// ---- Slow readers ----------------------------------------------------------------

// Messages flooded at a user who reads slowly are dropped for that user; it
// keeps its place until its queue has taken nothing for the time bound.
TEST_F(HostilePeers, AFloodAtASlowReaderDropsMessagesNotTheReader) {
    start("TcpSendBuffer 1\n");
    ASSERT_FALSE(HasFatalFailure());
    const auto slow = joined(0, "slow", 1);
    const auto flooder = joined(1, "flood");
    frozenNow = 3'000'000;
    setServerClock(frozenClock);
    const std::string message = appl(1, firstObjectId(0), 15, 2); // point to point
    for (int i = 0; i < 2000; ++i)
        flooder->send(message);
    ASSERT_TRUE(answersRoundTrip(*flooder, 1));
    EXPECT_EQ(users(), 2);
    EXPECT_TRUE(logShows("send queue full. packet dropped"));
    // The kernel may still take a little for the slow reader now and then,
    // which counts as taking: its bound starts again, and so does the flood.
    for (int round = 0; round < 10 && users() == 2; ++round) {
        frozenNow += FullQueueSeconds;
        for (int i = 0; i < 50; ++i)
            flooder->send(message);
        ASSERT_TRUE(answersRoundTrip(*flooder, 1));
    }
    EXPECT_EQ(users(), 1);
    EXPECT_TRUE(slow->closedByServer());
}

} // namespace
