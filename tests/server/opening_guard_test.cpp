// The opening guard's decisions on a clock the tests move: which openings run
// out of time, which waiting peers get room, and whom they push out for it;
// then the attacks on a server's openings played against a small model of a
// server that carries the decisions out.

#include "opening_guard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Stage = OpeningStage;

const OpeningTime start{};

// Waiters have sent their opening unless `ready` says otherwise.
OpeningView opening(int id, const char* address, Stage stage, std::chrono::milliseconds since,
                    std::uint64_t arrival, bool ready = true) {
    const bool waits = stage == Stage::Parked || stage == Stage::WaitsForSlot;
    return {id, address, stage, start + since, arrival, waits && ready};
}

// "close 1 gave-way for 3, grant 3" for the steps, by index into `openings`.
std::string described(const std::vector<OpeningStep>& steps) {
    std::string text;
    for (const OpeningStep& step : steps) {
        if (!text.empty())
            text += ", ";
        switch (step.kind) {
        case OpeningStep::Kind::Grant:
            text += "grant " + std::to_string(step.index);
            continue;
        case OpeningStep::Kind::Answer:
            text += "answer " + std::to_string(step.index);
            continue;
        case OpeningStep::Kind::Close:
            text += "close " + std::to_string(step.index);
            break;
        }
        switch (step.why) {
        case OpeningStep::Why::TimedOut:
            text += " timed-out";
            break;
        case OpeningStep::Why::WaitedOut:
            text += " waited-out";
            break;
        case OpeningStep::Why::GaveWay:
            text += " gave-way for " + std::to_string(step.forIndex);
            break;
        case OpeningStep::Why::NoRoom:
        case OpeningStep::Why::None:
            text += " no-room";
            break;
        }
    }
    return text;
}

// The cases about an opening's fair time differ only in the clock and the
// records: "a" holds an answered opening and "b", which sent its own at the
// same moment, waits for a user slot.
std::vector<OpeningView> heldAndWaiting() {
    return {opening(0, "a", Stage::Answered, 0ms, 1), opening(1, "b", Stage::WaitsForSlot, 0ms, 2)};
}

struct SettleCase {
    const char* name;
    std::vector<OpeningView> openings;
    OpeningRoom room;
    std::vector<const char*> struck; // addresses that left one opening unfinished at the start
    std::chrono::milliseconds now;
    const char* expected;
};

void PrintTo(const SettleCase& c, std::ostream* out) {
    *out << c.name;
}

class Settle : public ::testing::TestWithParam<SettleCase> {};

TEST_P(Settle, Decides) {
    const SettleCase& c = GetParam();
    OpeningGuard guard;
    guard.setRules({10s, 4, 22});
    for (const char* address : c.struck)
        guard.abandoned(address, start);
    EXPECT_EQ(described(guard.settle(c.openings, c.room, start + c.now)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Settle,
    ::testing::Values(
        // Room is given while there is some, whatever else waits.
        SettleCase{
            "FreeRoomIsGiven",
            {opening(0, "a", Stage::Parked, 0ms, 1), opening(1, "b", Stage::WaitsForSlot, 0ms, 2)},
            {1, 1},
            {},
            100ms,
            "answer 1, grant 0"},
        // Nothing is closed early while there is room: crowded and struck
        // addresses keep their openings until they run out of time.
        SettleCase{"NothingIsCutWhileThereIsRoom",
                   {opening(0, "a", Stage::Silent, 0ms, 1), opening(1, "a", Stage::Silent, 0ms, 2),
                    opening(2, "a", Stage::Silent, 0ms, 3), opening(3, "a", Stage::Silent, 0ms, 4),
                    opening(4, "a", Stage::Silent, 0ms, 5),
                    opening(5, "b", Stage::Answered, 0ms, 6)},
                   {3, 0},
                   {"a", "b"},
                   9s,
                   ""},
        SettleCase{
            "HoldersRunOutOfTimeAndWaitersGetTheirRoom",
            {opening(0, "a", Stage::Answered, 0ms, 1), opening(1, "b", Stage::WaitsForSlot, 3s, 2)},
            {0, 0},
            {},
            10s,
            "close 0 timed-out, answer 1"},
        SettleCase{"AWaiterRunsOutOfTimeToo",
                   {opening(0, "a", Stage::Parked, 0ms, 1), opening(1, "b", Stage::Silent, 5s, 2)},
                   {0, 0},
                   {"b"},
                   10s,
                   "close 0 waited-out"},
        // A lone opening from a clean address keeps its place for its fair
        // time: the newcomer waits, and then pushes it out.
        SettleCase{"ALoneCleanOpeningHasItsFairTime", heldAndWaiting(), {5, 0}, {}, 3900ms, ""},
        SettleCase{"AfterItsFairTimeItGivesWay",
                   heldAndWaiting(),
                   {5, 0},
                   {},
                   4s,
                   "close 0 gave-way for 1, answer 1"},
        SettleCase{"EvenACrowdedAddressHasItsFairTime",
                   {opening(0, "a", Stage::Silent, 0ms, 1), opening(1, "a", Stage::Silent, 0ms, 2),
                    opening(2, "b", Stage::Parked, 0ms, 3)},
                   {0, 5},
                   {},
                   100ms,
                   ""},
        SettleCase{"EvenAStruckAddressHasItsFairTime", heldAndWaiting(), {5, 0}, {"a"}, 100ms, ""},
        // The address holding the most openings gives way first, then the
        // worse record, then the oldest.
        SettleCase{"FairShareFirst",
                   {opening(0, "a", Stage::Silent, 0ms, 1), opening(1, "b", Stage::Silent, 1s, 2),
                    opening(2, "b", Stage::Silent, 2s, 3), opening(3, "c", Stage::Parked, 9s, 4)},
                   {0, 5},
                   {"a"},
                   9s,
                   "close 1 gave-way for 3, grant 3"},
        SettleCase{"ThenTheWorseRecord",
                   {opening(0, "a", Stage::Silent, 0ms, 1), opening(1, "b", Stage::Silent, 1s, 2),
                    opening(2, "c", Stage::Parked, 9s, 3)},
                   {0, 5},
                   {"b"},
                   9s,
                   "close 1 gave-way for 2, grant 2"},
        SettleCase{"ThenTheOldest",
                   {opening(0, "a", Stage::Silent, 2s, 1), opening(1, "b", Stage::Silent, 1s, 2),
                    opening(2, "c", Stage::Parked, 9s, 3)},
                   {0, 5},
                   {},
                   9s,
                   "close 1 gave-way for 2, grant 2"},
        // After its fair time an opening gives way to any newcomer that has
        // sent its opening, whatever its address did.
        SettleCase{"AfterItsFairTimeForAnyone",
                   heldAndWaiting(),
                   {5, 0},
                   {"b"},
                   4s,
                   "close 0 gave-way for 1, answer 1"},
        // A peer that has sent nothing pushes nobody out.
        SettleCase{
            "NotForASilentPeer",
            {opening(0, "a", Stage::Silent, 0ms, 1), opening(1, "b", Stage::Parked, 5s, 2, false)},
            {0, 5},
            {},
            6s,
            ""},
        // Waiters that sent their opening first, then by their address's
        // record, then in order of arrival.
        SettleCase{"WaitersInOrder",
                   {opening(0, "a", Stage::WaitsForSlot, 0ms, 1),
                    opening(1, "b", Stage::WaitsForSlot, 0ms, 3),
                    opening(2, "c", Stage::WaitsForSlot, 0ms, 2),
                    opening(3, "d", Stage::Parked, 0ms, 4, false),
                    opening(4, "e", Stage::Parked, 0ms, 5)},
                   {1, 2},
                   {"a"},
                   1s,
                   "answer 2, grant 4, answer 1"},
        // A peer with nothing it could wait for is refused at once: the
        // hello, as every slot is a user's, and then the record it leaves
        // is given.
        SettleCase{
            "NothingToWaitFor",
            {opening(0, "a", Stage::Parked, 0ms, 1), opening(1, "b", Stage::WaitsForSlot, 0ms, 2)},
            {0, 0},
            {},
            100ms,
            "close 1 no-room, grant 0"},
        SettleCase{"TooManyWaitingFromOneAddress",
                   {opening(0, "a", Stage::Silent, 0ms, 1),
                    opening(1, "a", Stage::Parked, 0ms, 2, false),
                    opening(2, "a", Stage::Parked, 0ms, 3, false),
                    opening(3, "a", Stage::Parked, 0ms, 4, false),
                    opening(4, "a", Stage::Parked, 0ms, 5, false),
                    opening(5, "a", Stage::Parked, 0ms, 6, false)},
                   {0, 5},
                   {},
                   100ms,
                   "close 5 no-room"}),
    [](const auto& info) { return std::string(info.param.name); });

// Beyond the peers that may wait in all, the worst placed are refused: the
// silent ones, then those from the most crowded address, then the newest.
TEST(OpeningGuard, TooManyWaitingInAll) {
    OpeningGuard guard;
    guard.setRules({10s, 4, 2});
    const std::vector<OpeningView> openings{
        opening(0, "a", Stage::Silent, 0ms, 1), opening(1, "b", Stage::Parked, 0ms, 2),
        opening(2, "c", Stage::Parked, 0ms, 3, false), opening(3, "a", Stage::Parked, 0ms, 4),
        opening(4, "d", Stage::Parked, 0ms, 5)};
    EXPECT_EQ(described(guard.settle(openings, {0, 5}, start + 100ms)),
              "close 2 no-room, close 3 no-room");
}

// A silent waiter that has had the time to speak is refused before a newer
// one whose hello may not be in yet; while none has, the newest goes.
TEST(OpeningGuard, SilentWaitersAreRefusedOnceTheyHadTheTimeToSpeak) {
    OpeningGuard guard;
    guard.setRules({10s, 4, 2});
    const std::vector<OpeningView> oneHadTime{opening(0, "a", Stage::Silent, 0ms, 1),
                                              opening(1, "b", Stage::Parked, 0ms, 2, false),
                                              opening(2, "c", Stage::Parked, 4900ms, 3, false),
                                              opening(3, "d", Stage::Parked, 5s, 4, false)};
    EXPECT_EQ(described(guard.settle(oneHadTime, {0, 5}, start + 5s)), "close 1 no-room");
    const std::vector<OpeningView> noneHadTime{opening(0, "a", Stage::Silent, 0ms, 1),
                                               opening(1, "b", Stage::Parked, 4500ms, 2, false),
                                               opening(2, "c", Stage::Parked, 4800ms, 3, false),
                                               opening(3, "d", Stage::Parked, 5s, 4, false)};
    EXPECT_EQ(described(guard.settle(noneHadTime, {0, 5}, start + 5s)), "close 3 no-room");
}

TEST(OpeningGuard, ARecordIsForgottenAfterAWhile) {
    OpeningGuard guard;
    guard.abandoned("a", start + 1s);
    guard.abandoned("a", start + 2s);
    EXPECT_EQ(guard.strikes("a", start + 2s), 2);
    EXPECT_EQ(guard.strikes("b", start + 2s), 0);
    EXPECT_EQ(guard.strikes("a", start + 2s + OpeningRecordTime), 0);
    guard.abandoned("a", start + 2s + OpeningRecordTime);
    EXPECT_EQ(guard.strikes("a", start + 2s + OpeningRecordTime), 1);
}

// What an address's peers did counts against it: running out the whole time
// while holding a place, and being pushed out after the fair time; waiting
// in vain, or being refused, does not.
TEST(OpeningGuard, OnlyWhatAnAddressDidItselfCounts) {
    OpeningGuard guard;
    guard.setRules({10s, 4, 22});
    const std::vector<OpeningView> timedOut{
        opening(0, "held", Stage::Answered, 0ms, 1),
        opening(1, "waited", Stage::WaitsForSlot, 0ms, 2),
    };
    EXPECT_EQ(described(guard.settle(timedOut, {0, 0}, start + 10s)),
              "close 0 timed-out, close 1 waited-out");
    const std::vector<OpeningView> pushed{
        opening(0, "pushed", Stage::Silent, 5s, 3),
        opening(1, "newcomer", Stage::Parked, 9s, 4),
    };
    EXPECT_EQ(described(guard.settle(pushed, {0, 0}, start + 10s)),
              "close 0 gave-way for 1, grant 1");
    const std::vector<OpeningView> refused{opening(0, "refused", Stage::WaitsForSlot, 9s, 5)};
    EXPECT_EQ(described(guard.settle(refused, {0, 0}, start + 10s)), "close 0 no-room");
    for (const char* address : {"held", "pushed"})
        EXPECT_EQ(guard.strikes(address, start + 10s), 1) << address;
    for (const char* address : {"waited", "newcomer", "refused"})
        EXPECT_EQ(guard.strikes(address, start + 10s), 0) << address;
}

TEST(OpeningGuard, LinesAreLimitedForTheWholeServer) {
    OpeningGuard guard;
    const char* refused = "refused %d";
    const char* closed = "closed %d";
    std::vector<std::string> written;
    const auto line = [&](const char* kind, std::string text, std::time_t now) {
        for (std::string& l : guard.admitLine(kind, std::move(text), now))
            written.push_back(std::move(l));
    };
    // Many sources and kinds in one second: one line of each kind, a few in
    // all, then one summary of the rest.
    std::vector<std::string> kinds;
    for (int k = 0; k < 10; ++k)
        kinds.push_back("kind " + std::to_string(k));
    for (int i = 0; i < 100; ++i) {
        line(refused, "refused " + std::to_string(i) + "\n", 100);
        line(closed, "closed " + std::to_string(i) + "\n", 100);
        line(kinds[std::size_t(i % 10)].c_str(), kinds[std::size_t(i % 10)] + "\n", 100);
    }
    EXPECT_EQ(written.size(), std::size_t(OpeningGuard::LinesPerSecond));
    EXPECT_EQ(written[0], "refused 0\n");
    EXPECT_EQ(written[1], "closed 0\n");
    EXPECT_FALSE(guard.leftOut(100).has_value()) << "the second has not passed";
    EXPECT_EQ(guard.leftOut(101),
              "kind 9 ... " + std::to_string(300 - written.size()) + " more in the last second\n");
    EXPECT_FALSE(guard.leftOut(102).has_value());
    written.clear();
    line(refused, "refused again\n", 103);
    EXPECT_EQ(written, std::vector<std::string>{"refused again\n"});
}

// ---- The attacks, against a model server --------------------------------------

// A server of `records` connection records and `slots` user slots that does
// what the guard decides, on a clock the test moves in steps of a tenth of a
// second (the server settles its openings at least that often).
class ModelServer {
  public:
    ModelServer(int records, int slots) : records_(records), slots_(slots) {
        guard_.setRules({10s, 4, records});
    }

    OpeningTime now() const { return now_; }

    // A peer connects from `address`; its number.
    int connect(const std::string& address) {
        peers_.push_back({address, Stage::Parked, now_, ++arrivals_});
        const int id = int(peers_.size()) - 1;
        settle();
        return id;
    }
    // Sends its hello, which the server reads once the peer has a record.
    void hello(int id) {
        Peer& peer = peers_[std::size_t(id)];
        peer.helloSent = true;
        if (!peer.open() || peer.stage != Stage::Silent)
            return;
        peer.stage = Stage::WaitsForSlot;
        peer.since = now_;
        settle();
    }
    // Asks for its user object: a user from now on.
    bool find(int id) {
        Peer& peer = peers_[std::size_t(id)];
        if (!peer.open() || peer.stage != Stage::Answered)
            return false;
        peer.user = true;
        return true;
    }
    // The peer closes its connection.
    void leave(int id) {
        Peer& peer = peers_[std::size_t(id)];
        if (!peer.open())
            return;
        if (!peer.user && (peer.stage == Stage::Silent || peer.stage == Stage::Answered))
            guard_.abandoned(peer.address, now_);
        peer.closed = true;
        settle();
    }
    // Peers the server closed answer it before its next tick.
    void pass(std::chrono::milliseconds time) {
        for (auto left = time; left > 0ms; left -= 100ms) {
            now_ += std::min<std::chrono::milliseconds>(left, 100ms);
            settle();
            for (int id : std::exchange(closedSinceTick_, {}))
                if (onClosed)
                    onClosed(id);
        }
    }

    bool open(int id) const { return peers_[std::size_t(id)].open(); }
    bool answered(int id) const {
        return open(id) && peers_[std::size_t(id)].stage == Stage::Answered;
    }
    bool closedByServer(int id) const { return peers_[std::size_t(id)].closedByServer; }
    bool user(int id) const { return open(id) && peers_[std::size_t(id)].user; }
    // Called with the peer's number whenever the server closes a peer.
    std::function<void(int)> onClosed;

  private:
    struct Peer {
        std::string address;
        Stage stage;
        OpeningTime since;
        std::uint64_t arrival;
        bool helloSent = false;
        bool user = false;
        bool closed = false;
        bool closedByServer = false;
        bool open() const { return !closed; }
    };

    void settle() {
        while (settleOnce()) {
        }
    }

    // True when a peer was given a record whose hello waited to be read.
    bool settleOnce() {
        bool read = false;
        std::vector<OpeningView> openings;
        std::vector<int> ids;
        OpeningRoom room{records_, slots_};
        for (std::size_t i = 0; i < peers_.size(); ++i) {
            const Peer& peer = peers_[i];
            if (!peer.open())
                continue;
            if (peer.stage != Stage::Parked)
                room.records -= 1;
            if (peer.stage == Stage::Answered)
                room.userSlots -= 1;
            if (peer.user)
                continue;
            const bool ready = peer.stage == Stage::WaitsForSlot ||
                               (peer.stage == Stage::Parked && peer.helloSent);
            openings.push_back({int(i), peer.address, peer.stage, peer.since, peer.arrival, ready});
            ids.push_back(int(i));
        }
        for (const OpeningStep& step : guard_.settle(openings, room, now_)) {
            Peer& peer = peers_[std::size_t(ids[step.index])];
            switch (step.kind) {
            case OpeningStep::Kind::Close:
                peer.closed = peer.closedByServer = true;
                closedSinceTick_.push_back(ids[step.index]);
                break;
            case OpeningStep::Kind::Grant:
                peer.stage = peer.helloSent ? Stage::WaitsForSlot : Stage::Silent;
                peer.since = now_;
                read = read || peer.helloSent;
                break;
            case OpeningStep::Kind::Answer:
                peer.stage = Stage::Answered;
                peer.since = now_;
                break;
            }
        }
        return read;
    }

    OpeningGuard guard_;
    int records_;
    int slots_;
    OpeningTime now_ = start;
    std::uint64_t arrivals_ = 0;
    std::vector<Peer> peers_;
    std::vector<int> closedSinceTick_;
};

std::string host(int n) {
    return "10.0.0." + std::to_string(n);
}

// Users who are in already, from addresses of their own.
void usersJoin(ModelServer& server, int count) {
    for (int i = 0; i < count; ++i) {
        const int id = server.connect(host(200 + i));
        server.hello(id);
        ASSERT_TRUE(server.find(id));
    }
}

// A user from `address` whose browser takes `handshake` from the answer to
// its hello to asking for its user object, and leaves once in (so that the
// next try finds the same server). True when it got in within `patience`.
bool userJoins(ModelServer& server, const std::string& address, std::chrono::milliseconds handshake,
               std::chrono::milliseconds patience = 12s) {
    const int id = server.connect(address);
    server.hello(id);
    const OpeningTime begin = server.now();
    while (!server.answered(id)) {
        if (!server.open(id) || server.now() - begin > patience)
            return false;
        server.pass(100ms);
    }
    server.pass(handshake);
    const bool joined = server.find(id);
    server.leave(id);
    return joined;
}

// A user at 192.168.1.1 whose browser takes `handshake` tries once a round,
// after `beforeEach` (given the round) has let the attack go on: how many of
// the tries got in.
int joinsInRounds(ModelServer& server, int rounds, std::chrono::milliseconds handshake,
                  const std::function<void(int)>& beforeEach) {
    int joined = 0;
    for (int round = 0; round < rounds; ++round) {
        beforeEach(round);
        joined += userJoins(server, "192.168.1.1", handshake) ? 1 : 0;
    }
    return joined;
}

// Twelve users behind one address send their hellos together; their numbers.
std::vector<int> officeArrives(ModelServer& server) {
    std::vector<int> office;
    for (int i = 0; i < 12; ++i) {
        office.push_back(server.connect("192.168.1.1"));
        server.hello(office.back());
    }
    return office;
}

struct Sizes {
    const char* name;
    int records;
};

class Attacks : public ::testing::TestWithParam<Sizes> {};

// Eleven users are in; an attacker holds the twelfth slot with a bare hello
// and sends the next from its next address the moment one is closed. A user
// with a slow browser gets in every time, and so does a quick one.
TEST_P(Attacks, AReactiveAttackerKeepsNobodyOut) {
    for (const int addresses : {2, 6, 22}) {
        for (const auto handshake : {3000ms, 0ms}) {
            ModelServer server(GetParam().records, 12);
            usersJoin(server, 11);
            int next = 0;
            const auto attack = [&] {
                const int id = server.connect(host(next++ % addresses));
                server.hello(id);
            };
            server.onClosed = [&](int) { attack(); };
            attack();
            const int joined = joinsInRounds(server, 10, handshake, [&](int round) {
                server.pass(std::chrono::milliseconds(700 * round % 4000));
            });
            EXPECT_EQ(joined, 10) << addresses << " addresses, handshake " << handshake.count();
        }
    }
}

// Bare hellos from three addresses hold every slot, each closed by the
// attacker after a while and opened again at once.
TEST_P(Attacks, RecycledHellosKeepNobodyOut) {
    ModelServer server(GetParam().records, 12);
    std::vector<int> held;
    int next = 0;
    const auto attack = [&] {
        const int id = server.connect(host(next++ % 3));
        server.hello(id);
        return id;
    };
    server.onClosed = [&](int id) { std::replace(held.begin(), held.end(), id, attack()); };
    for (int i = 0; i < 12; ++i)
        held.push_back(attack());
    const int joined = joinsInRounds(server, 10, 3000ms, [&](int) {
        for (int& id : held) {
            server.leave(id);
            id = attack();
            server.pass(100ms);
        }
    });
    EXPECT_EQ(joined, 10);
}

// Silent openings, four from each attacking address, opened again as they
// are closed.
TEST_P(Attacks, SilentOpeningsKeepNobodyOut) {
    for (const int addresses : {6, 12, 22}) {
        ModelServer server(GetParam().records, 12);
        int next = 0;
        server.onClosed = [&](int) { server.connect(host(next++ % addresses)); };
        for (int i = 0; i < 4 * addresses; ++i)
            server.connect(host(i % addresses));
        const int joined = joinsInRounds(server, 10, 3000ms, [&](int round) {
            server.pass(std::chrono::milliseconds(900 * round % 5000));
        });
        EXPECT_EQ(joined, 10) << addresses << " addresses";
    }
}

// Twelve users behind one address, each taking 1.5 s from hello to user
// object, all join together, round after round.
TEST_P(Attacks, AnOfficeBehindOneAddressJoinsTogether) {
    ModelServer server(GetParam().records, 12);
    for (int round = 0; round < 4; ++round) {
        const std::vector<int> office = officeArrives(server);
        server.pass(1500ms);
        int joined = 0;
        for (int id : office)
            joined += server.find(id) ? 1 : 0;
        EXPECT_EQ(joined, 12) << "round " << round;
        for (int id : office)
            server.leave(id);
    }
}

// A client at the user's address leaves a silent connection every 5 s; the
// user, with a 1.5 s handshake, gets in all the same.
TEST_P(Attacks, AFlakyNeighbourKeepsNobodyOut) {
    ModelServer server(GetParam().records, 12);
    usersJoin(server, 5);
    // A second's pause after each try, before the next connection, keeps
    // the flaky client to one every 5 s.
    const int joined = joinsInRounds(server, 20, 1500ms, [&](int round) {
        if (round > 0)
            server.pass(1000ms);
        server.connect("192.168.1.1");
        server.pass(2500ms);
    });
    EXPECT_EQ(joined, 20);
}

// Silent connections from twice as many addresses as there are records,
// one each and never given up, hold every record and fill the queue: a user
// who sends its hello at once is served before them.
TEST_P(Attacks, AStuffedQueueKeepsNobodyOut) {
    ModelServer server(GetParam().records, 12);
    int next = 0;
    server.onClosed = [&](int) { server.connect(host(next++ % 200)); };
    for (; next < 2 * GetParam().records; ++next)
        server.connect(host(next));
    const int joined = joinsInRounds(server, 10, 3000ms, [&](int) { server.pass(3s); });
    EXPECT_EQ(joined, 10);
}

// Twelve users behind one address, 1.5 s from hello to user object, join
// together while an attacker sends a bare hello every tenth of a second
// from 22 addresses in turn and keeps each until the server ends it.
TEST_P(Attacks, AnOfficeJoinsThroughADrizzleOfHellos) {
    ModelServer server(GetParam().records, 12);
    int next = 0;
    for (int round = 0; round < 4; ++round) {
        const std::vector<int> office = officeArrives(server);
        std::vector<bool> joined(12, false);
        std::vector<OpeningTime> answered(12, OpeningTime::max());
        for (int tick = 0; tick < 150; ++tick) {
            server.hello(server.connect(host(next++ % 22)));
            server.pass(100ms);
            for (std::size_t i = 0; i < office.size(); ++i) {
                if (server.answered(office[i]) && answered[i] == OpeningTime::max())
                    answered[i] = server.now();
                if (!joined[i] && server.now() - answered[i] >= 1500ms)
                    joined[i] = server.find(office[i]);
            }
        }
        EXPECT_EQ(std::count(joined.begin(), joined.end(), true), 12) << "round " << round;
        for (int id : office)
            server.leave(id);
    }
}

// A user shares its address with a client that leaves a silent connection
// every 5 s; eleven users are in and a reactive attacker holds the last
// slot. The user, 1.5 s from hello to user object, gets in all the same.
TEST_P(Attacks, AUserBesideAFlakyClientGetsInPastAReactiveAttacker) {
    ModelServer server(GetParam().records, 12);
    usersJoin(server, 11);
    int next = 0;
    int attacker = -1;
    const auto attack = [&] {
        attacker = server.connect(host(next++ % 6));
        server.hello(attacker);
    };
    server.onClosed = [&](int id) {
        if (id == attacker)
            attack();
    };
    attack();
    const int joined = joinsInRounds(server, 10, 1500ms, [&](int) {
        server.connect("192.168.1.1");
        server.pass(2500ms);
    });
    EXPECT_GE(joined, 9);
}

INSTANTIATE_TEST_SUITE_P(Builds, Attacks,
                         ::testing::Values(Sizes{"Brennock", 22}, Sizes{"Orrin", 12}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
