// The earlier server build in this process, on a port the system chooses,
// driven by scripted peers speaking wire bytes over loopback.

#include "codec.h"
#include "eventually.h"
#include "in_process_server.h"
#include "loopback_peer.h"
#include "orrin/console_route.h"
#include "orrin/frame.h"
#include "orrin/user_agents.h"
#include "output.h"
#include "ring.h"
#include "round_trip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

std::mutex capturedMutex;
std::string captured;

void capture(std::string_view text) {
    std::lock_guard lock(capturedMutex);
    captured += text;
}

struct Received {
    int type;
    int method;
    std::int32_t subId; // method 6 only
    std::vector<std::uint8_t> bytes;
};

bool holdsAll(const std::vector<Received>& packets, std::initializer_list<int> methods) {
    for (int method : methods) {
        const bool seen = std::any_of(packets.begin(), packets.end(), [&](const Received& packet) {
            return packet.type == PacketMethod && packet.method == method;
        });
        if (!seen)
            return false;
    }
    return true;
}

using OrrinFixture = InProcessServer<OrrinProgram>;

// The user-agent id of each browser the fixture opened, for the round trip
// that ends a read.
std::map<const LoopbackPeer*, int> browserIds;

// The packets that arrive until every awaited method has come (each wait
// bounded, so a loaded machine is waited for) and then the server has
// answered a round trip, so that whatever it was to send has come (a peer
// that is no browser: until the server has answered everything); or until
// the peer closes.
std::vector<Received> readPackets(const LoopbackPeer& peer,
                                  std::initializer_list<int> awaited = {}) {
    std::vector<Received> packets;
    const auto id = browserIds.find(&peer);
    bool syncSent = false;
    for (;;) {
        if (!syncSent && id != browserIds.end() && holdsAll(packets, awaited)) {
            peer.send(roundTripMessage(id->second));
            syncSent = true;
        }
        // A peer that is not a browser has no round trip: once the server has
        // answered everything, what has not come is not coming.
        const bool settles = id == browserIds.end() && holdsAll(packets, awaited);
        if (settles && !OrrinFixture::serverHasAnsweredEverything())
            return packets;
        const int wait = settles ? 0 : 5000;
        const std::vector<std::uint8_t> whole = receivePacket(peer, wait);
        if (whole.empty() || packetLength(whole) != int(whole.size()))
            return packets;
        Received packet{whole[0], -1, -1, whole};
        if (packet.type == PacketMethod) {
            packet.method = readHeader(whole).method;
            if (packet.method == MethodAppl && whole.size() >= PacketHeaderSize + 8)
                packet.subId = getI32(&whole[PacketHeaderSize + 4]);
        }
        if (isRoundTrip(packet.bytes))
            return packets;
        packets.push_back(packet);
    }
}

int countOf(const std::vector<Received>& packets, int method, int subId = -1) {
    int count = 0;
    for (const Received& packet : packets)
        if (packet.type == PacketMethod && packet.method == method &&
            (subId < 0 || packet.subId == subId))
            ++count;
    return count;
}

class OrrinServer : public OrrinFixture {
  protected:
    void SetUp() override {
        {
            std::lock_guard lock(capturedMutex);
            captured.clear();
        }
        orrin::setRouteWriter(capture);
        // Settings outlive a server: a test that changed one leaves it for
        // the next test in this process.
        orrin::settings = orrin::Settings{};
    }

    void TearDown() override {
        stopProgram();
        orrin::setRouteWriter(nullptr);
    }

    void start(std::vector<std::string> options = {}) {
        std::vector<std::string> words = {"orrin", "-p", "0"};
        words.insert(words.end(), options.begin(), options.end());
        words.push_back("--start");
        ASSERT_TRUE(runProgram(words)) << "orrin did not start";
    }

    static bool printed(const std::string& text) {
        return eventually([&] {
            std::lock_guard lock(capturedMutex);
            return captured.find(text) != std::string::npos;
        });
    }

    // A browser that has opened, asked for its user object and read the
    // answers.
    std::unique_ptr<LoopbackPeer> browser(int uaid, std::vector<Received>* answers = nullptr,
                                          int receiveBuffer = 0) {
        auto peer = std::make_unique<LoopbackPeer>(port_, receiveBuffer);
        peer->send(std::string("hello\x01\x02", 7));
        Packet reply;
        writeHelloReply(reply, uaid);
        EXPECT_EQ(bytesText(peer->receive(OpeningReplySize)), packetText(reply));
        Packet find;
        writeFind(find, uaid, 77, "user", "");
        peer->send(packetText(find));
        browserIds[peer.get()] = uaid;
        std::vector<Received> got = readPackets(*peer, {MethodMysl});
        if (answers)
            *answers = got;
        return peer;
    }

    static void move(const LoopbackPeer& peer, int uaid, float x) {
        Packet packet;
        writeTrns(packet, 0, uaid, firstObjectId(uaid), krcpAllClientsInAuraExceptMe,
                  {x, 1.8f, 0.0f});
        peer.send(packetText(packet));
    }
};

struct OpeningCase {
    const char* name;
    std::string opening;
    std::string reply;
    bool closed;
};

void PrintTo(const OpeningCase& c, std::ostream* out) {
    *out << c.name;
}

class OrrinOpenings : public OrrinServer, public ::testing::WithParamInterface<OpeningCase> {};

TEST_P(OrrinOpenings, AreJudged) {
    start();
    LoopbackPeer peer(port_);
    peer.send(GetParam().opening);
    std::string received = bytesText(peer.receive(GetParam().reply.size()));
    ASSERT_TRUE(OrrinFixture::serverHasAnsweredEverything());
    received += bytesText(peer.receive(1, 0)); // nothing more
    EXPECT_EQ(received, GetParam().reply);
    EXPECT_EQ(peer.closedByServer(GetParam().closed ? 5000 : 0), GetParam().closed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OrrinOpenings,
    ::testing::Values(
        OpeningCase{"Version11", std::string("hello\x01\x01", 7), helloReply(0), false},
        OpeningCase{"Version12", std::string("hello\x01\x02", 7), helloReply(0), false},
        OpeningCase{"Version13", std::string("hello\x01\x03", 7), rejectReply(1), true},
        OpeningCase{"Version21", std::string("hello\x02\x01", 7), rejectReply(1), true},
        // Any byte after "hella" opens an application.
        OpeningCase{"Application", std::string("hella\x07", 6), std::string("hella\0\0\0\0\0", 10),
                    false},
        // Refused, and told so.
        OpeningCase{"AdminIsRefused", "admin\n", rejectReply(1), true},
        OpeningCase{"Unknown", "howdy!", rejectReply(1), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OrrinServer, MaxUserLimitsTheBrowsers) {
    start({"-maxuser", "1"});
    auto first = browser(0);
    LoopbackPeer second(port_);
    second.send(std::string("hello\x01\x01", 7));
    EXPECT_EQ(bytesText(second.receive(OpeningReplySize)), rejectReply(0));
    EXPECT_TRUE(second.closedByServer());
    EXPECT_TRUE(printed("can't get new UAid\n"));
}

TEST_F(OrrinServer, ClosedHelloGivesItsSlotBack) {
    start({"-maxuser", "1"});
    {
        LoopbackPeer gone(port_);
        gone.send(std::string("hello\x01\x01", 7));
        EXPECT_EQ(bytesText(gone.receive(OpeningReplySize)), helloReply(0));
    }
    // The slot is freed under the table lock before this is printed, and the
    // next accept takes the same lock.
    EXPECT_TRUE(printed("socket"));
    auto again = browser(0);
}

TEST_F(OrrinServer, FirstBrowserBecomesMasterTheSecondDoesNot) {
    start();
    std::vector<Received> first;
    auto a = browser(0, &first);
    EXPECT_EQ(countOf(first, MethodRepl), 1);
    EXPECT_EQ(countOf(first, MethodMaster), 1);
    EXPECT_EQ(countOf(first, MethodAddO), 1);
    EXPECT_EQ(countOf(first, MethodMysl), 1);
    std::vector<Received> second;
    auto b = browser(1, &second);
    EXPECT_EQ(countOf(second, MethodRepl), 1);
    EXPECT_EQ(countOf(second, MethodMaster), 0);
    EXPECT_EQ(countOf(second, MethodServerInfo), 0);
    EXPECT_EQ(countOf(second, MethodMysl), 1);
}

// Browsers see each other at 15 and hear each other at 10.
TEST_F(OrrinServer, MovementsAreRelayedInsideTheFixedAuras) {
    start();
    auto a = browser(0);
    auto b = browser(1);
    move(*a, 0, 12.0f); // inside the visual aura only
    std::vector<Received> seenByB = readPackets(*b, {MethodAddO});
    EXPECT_EQ(countOf(seenByB, MethodAddO), 1);
    readPackets(*a);
    move(*a, 0, 10.0f); // B is in A's aura now: the move is passed on
    seenByB = readPackets(*b, {MethodAppl});
    ASSERT_EQ(countOf(seenByB, MethodAppl, SubTrns), 1);
    for (const Received& packet : seenByB) {
        if (packet.subId == SubTrns) {
            EXPECT_EQ(getI32(&packet.bytes[PacketHeaderSize]), firstObjectId(0));
        }
    }
    move(*a, 0, 15.01f); // out of sight
    seenByB = readPackets(*b, {MethodRemv});
    EXPECT_EQ(countOf(seenByB, MethodRemv), 1);
    move(*a, 0, 20.0f);
    EXPECT_EQ(countOf(readPackets(*b), MethodAppl, SubTrns), 0);
}

TEST_F(OrrinServer, LaterMethodsAreUnknownToThisBuild) {
    start();
    auto a = browser(0);
    Packet redirect;
    writeRedirect(redirect, 0, 0);
    a->send(packetText(redirect));
    // Lines of one format are limited to one a second: the "err -5" may be
    // counted in a summary that carries a later "err -4" of this read.
    EXPECT_TRUE(printed("krcp dispatch err -"));
    EXPECT_TRUE(answersRoundTrip(*a, 0));
}

TEST_F(OrrinServer, QuitRemovesTheBrowserAndClosesItsConnection) {
    start();
    auto a = browser(0);
    auto b = browser(1);
    move(*a, 0, 5.0f);
    readPackets(*b);
    Packet quit;
    writeQuit(quit, 0, 0, 0);
    a->send(packetText(quit));
    EXPECT_TRUE(a->closedByServer());
    const std::vector<Received> seenByB = readPackets(*b, {MethodRemv, MethodMaster});
    EXPECT_EQ(countOf(seenByB, MethodRemv), 1);
    EXPECT_EQ(countOf(seenByB, MethodMaster), 1); // B is master now
}

// A Quit naming another connection's user speaks for nobody.
TEST_F(OrrinServer, QuitForAnotherConnectionsUserIsIgnored) {
    start();
    auto a = browser(0);
    auto b = browser(1);
    Packet quit;
    writeQuit(quit, 0, 0, 0);
    b->send(packetText(quit));
    EXPECT_TRUE(answersRoundTrip(*b, 1)) << "the Quit is handled and B stays";
    EXPECT_TRUE(answersRoundTrip(*a, 0));
}

TEST_F(OrrinServer, ApplicationsRegisterOnTheirOwnConnectionOnly) {
    start();
    LoopbackPeer application(port_);
    application.send(std::string("hella\0", 6));
    ASSERT_EQ(application.receive(HellaReplySize).size(), std::size_t(HellaReplySize));
    RegisterBody body;
    body.reference = 4242;
    body.visualAura = 20;
    body.audioAura = 20;
    body.name = "clock";
    body.className = "Clock";
    for (int con : {12, 1}) { // out of range, another connection
        body.con = con;
        Packet wrong;
        writeRegister(wrong, 0, 0, body);
        application.send(packetText(wrong));
    }
    EXPECT_TRUE(readPackets(application).empty());
    body.con = 0;
    Packet registration;
    writeRegister(registration, 0, 9, body);
    application.send(packetText(registration));
    // Had a wrong Register been taken, this one would get another UAid.
    const std::vector<Received> got = readPackets(application, {MethodReAk});
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].bytes.size(), 33u);
    EXPECT_EQ(got[0].method, MethodReAk);
    EXPECT_EQ(getI32(&got[0].bytes[1]), 9);
    EXPECT_EQ(getI32(&got[0].bytes[PacketHeaderSize]), 4242);
    EXPECT_EQ(getI32(&got[0].bytes[PacketHeaderSize + 4]), 0);
    EXPECT_TRUE(printed("get new UAid 0\n"));
}

// A read event may be posted twice for the same bytes (the registration is
// renewed after every event); the second finds nothing and must not be taken
// for the application leaving.
TEST_F(OrrinServer, AnEmptyReadKeepsTheApplication) {
    start();
    LoopbackPeer application(port_);
    application.send(std::string("hella\0", 6));
    ASSERT_EQ(application.receive(HellaReplySize).size(), std::size_t(HellaReplySize));
    win::SOCKET socket;
    {
        std::lock_guard lock(orrin::tablesMutex());
        socket = orrin::server().connections[0].socket;
    }
    win::PostMessageA(orrin::serverMainWindow(), orrin::WM_SOCKET_EVENT, win::WPARAM(socket),
                      win::WSAMAKESELECTREPLY(win::FD_READ, 0));
    // The registration's read comes after the empty one, so its answer shows
    // that the empty read has been handled.
    RegisterBody body;
    body.reference = 7;
    body.con = 0;
    Packet registration;
    writeRegister(registration, 0, 1, body);
    application.send(packetText(registration));
    EXPECT_EQ(countOf(readPackets(application, {MethodReAk}), MethodReAk), 1);
    EXPECT_FALSE(application.closedByServer(0));
}

TEST_F(OrrinServer, AnOversizedPacketEndsTheConnection) {
    start();
    auto a = browser(0);
    std::string bytes(PacketHeaderSize, '\0');
    putI32(reinterpret_cast<std::uint8_t*>(&bytes[9]), MethodAppl);
    putI32(reinterpret_cast<std::uint8_t*>(&bytes[13]), 1000);
    a->send(bytes);
    EXPECT_TRUE(a->closedByServer());
}

// ---- Command line ----------------------------------------------------------

struct OptionCase {
    const char* name;
    std::vector<std::string> words;
    orrin::CommandLine result;
    int port;
    int maxUsers;
    std::string printed;
};

void PrintTo(const OptionCase& c, std::ostream* out) {
    *out << c.name;
}

class OrrinOptions : public ::testing::TestWithParam<OptionCase> {};

constexpr auto Serve = orrin::CommandLine::Serve;
constexpr auto End = orrin::CommandLine::End;
constexpr auto Refuse = orrin::CommandLine::Refuse;
constexpr const char* Usage = "Usage : orrin -bg -p $port -maxuser $user [--start]\n";

TEST_P(OrrinOptions, SetTheSettings) {
    const OptionCase& c = GetParam();
    std::vector<std::string> words = {"orrin"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    {
        std::lock_guard lock(capturedMutex);
        captured.clear();
    }
    orrin::setRouteWriter(capture);
    orrin::setConsoleOutput(true);
    orrin::settings = orrin::Settings{};
    bool start = false;
    EXPECT_EQ(orrin::readCommandLine(int(argv.size()), argv.data(), &start), c.result);
    orrin::setRouteWriter(nullptr);
    orrin::setConsoleOutput(true);
    EXPECT_EQ(orrin::settings.port, c.port);
    EXPECT_EQ(orrin::settings.maxUsers, c.maxUsers);
    std::lock_guard lock(capturedMutex);
    EXPECT_EQ(captured, c.printed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OrrinOptions,
    ::testing::Values(
        OptionCase{"PortAndUsers", {"-p", "6000", "-maxuser", "3"}, Serve, 6000, 3, ""},
        OptionCase{"TooManyUsers",
                   {"-maxuser", "20"},
                   Serve,
                   5126,
                   12,
                   "[W] too large number. maximum is used\n"},
        OptionCase{"NegativeUsers",
                   {"-maxuser", "-4"},
                   Serve,
                   5126,
                   12,
                   "[W] number must be positive. option ignored.\n"},
        OptionCase{"ZeroUsers", {"-maxuser", "0"}, Serve, 5126, 0, ""},
        OptionCase{"HugeUsers",
                   {"-maxuser", "99999999999999999999"},
                   Serve,
                   5126,
                   12,
                   "[W] too large number. maximum is used\n"},
        OptionCase{"UsersNotANumber",
                   {"-maxuser", "3x", "-p", "6000"},
                   Serve,
                   5126,
                   12,
                   "[W] illeagal user number. default is used.\n"},
        // A port that cannot be had ends the program rather than serve on
        // another one; it is said also under -bg.
        OptionCase{"PortMissing",
                   {"-maxuser", "2", "-bg", "-p"},
                   Refuse,
                   5126,
                   2,
                   "[E] -p needs a port number: a port is 0 (any free port) to 65535.\n" +
                       std::string(Usage)},
        OptionCase{"PortNotANumber",
                   {"-p", "60a0", "-maxuser", "2"},
                   Refuse,
                   5126,
                   12,
                   "[E] illegal port number '60a0': a port is 0 (any free port) to 65535.\n" +
                       std::string(Usage)},
        OptionCase{"PortNegative",
                   {"-p", "-5"},
                   Refuse,
                   5126,
                   12,
                   "[E] illegal port number '-5': a port is 0 (any free port) to 65535.\n" +
                       std::string(Usage)},
        OptionCase{"PortTooLarge",
                   {"-p", "70000"},
                   Refuse,
                   5126,
                   12,
                   "[E] illegal port number '70000': a port is 0 (any free port) to 65535.\n" +
                       std::string(Usage)},
        OptionCase{"HighestPort", {"-p", "65535"}, Serve, 65535, 12, ""},
        OptionCase{"UnknownWordsAreSkipped",
                   {"-x", "-p", "7000"},
                   Serve,
                   7000,
                   12,
                   "[W] unknown argument -x\n"},
        // The usage goes to standard output (the program's test looks there).
        OptionCase{"Help", {"-h"}, End, 5126, 12, ""},
        OptionCase{"LongHelp", {"--help"}, End, 5126, 12, ""},
        OptionCase{"Version", {"--version"}, End, 5126, 12, ""},
        OptionCase{"QuietHelp", {"-bg", "-h"}, End, 5126, 12, ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// ---- Hostile peers ------------------------------------------------------------

// A new browser gets its hello answered within the time.
bool joins(int port, int uaid, std::chrono::milliseconds within) {
    return eventually(
        [&] {
            LoopbackPeer peer(port);
            peer.send(std::string("hello\x01\x01", 7));
            return bytesText(peer.receive(OpeningReplySize, 200)) == helloReply(uaid);
        },
        within);
}

TEST_F(OrrinServer, SilentOpeningsTimeOutAndANewUserJoins) {
    start();
    // Long on the server's timer clock, which the test passes at will, so
    // that the openings outlast any stall of a loaded machine until then.
    {
        std::lock_guard lock(orrin::tablesMutex());
        orrin::settings.openingTimeout = 60;
    }
    std::vector<std::unique_ptr<LoopbackPeer>> silent;
    for (int i = 0; i < orrin::Connections; ++i) {
        const std::string from = "127.0.0." + std::to_string(10 + i);
        silent.push_back(std::make_unique<LoopbackPeer>(port_, 0, from.c_str()));
        silent.back()->send("hel");
    }
    ASSERT_TRUE(serverHasReadEverything());
    letTimerTimePass(60s);
    for (const auto& peer : silent)
        EXPECT_TRUE(peer->closedByServer());
    EXPECT_TRUE(printed("[W] opening from 127.0.0.10 not complete in 60 s. con 0 closed\n"));
    EXPECT_TRUE(joins(port_, 0, 5s));
}

TEST_F(OrrinServer, ConnectAndCloseInARowStaysQuick) {
    start();
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < 100; ++i) {
        LoopbackPeer peer(port_);
        // Until the server has seen earlier peers leave, it may hold too many
        // openings to take this one: it refuses it with a reset, at times
        // before connect has returned. That too is an answer without a wait.
        ASSERT_TRUE(peer.connected() || peer.connectError() == ECONNRESET)
            << i << ": " << std::strerror(peer.connectError());
        if (i % 2) {
            const linger abort{1, 0};
            setsockopt(peer.descriptor(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        }
    }
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 3s);
    EXPECT_TRUE(joins(port_, 0, 5s));
}

TEST_F(OrrinServer, AGarbageOpeningIsLogged) {
    start();
    LoopbackPeer peer(port_);
    peer.send("GET / HTTP/1.0\r\n\r\n");
    EXPECT_TRUE(peer.closedByServer());
    EXPECT_TRUE(printed("[W] unknown connection request. con 0\n"));
}

TEST_F(OrrinServer, ABrowserCannotMoveAnotherUsersAvatar) {
    start();
    auto a = browser(0);
    auto b = browser(1);
    Packet packet;
    writeTrns(packet, 0, 1, firstObjectId(0), krcpAllClientsInAuraExceptMe, {100.0f, 1.8f, 0.0f});
    b->send(packetText(packet));
    EXPECT_TRUE(printed("[W] trans from UA 1 on con 1 to UA 0, which it does not own. dropped\n"));
    // A is still where it was: B meets it there, not far away.
    move(*b, 1, 5.0f);
    EXPECT_EQ(countOf(readPackets(*b, {MethodAddO}), MethodAddO), 1);
}

// ---- Hostile peers -------------------------------------------------------------

int countOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size())
        ++count;
    return count;
}

std::string capturedText() {
    std::lock_guard lock(capturedMutex);
    return captured;
}

std::atomic<std::time_t> frozenNow{4'000'000};
std::time_t frozenClock() {
    return frozenNow;
}

std::string textAppl(int sender, std::int32_t objectId, std::int32_t subId, std::uint8_t strategy,
                     std::string_view text) {
    std::vector<std::uint8_t> data(text.begin(), text.end());
    data.push_back(0);
    Packet packet;
    writeAppl(packet, 0, sender, objectId, subId, strategy, data);
    return packetText(packet);
}

// Two hundred refused moves in one second leave one line on standard error,
// and a summary once the second has passed.
TEST_F(OrrinServer, AFloodOfBadPacketsLeavesALineASecond) {
    start();
    auto a = browser(0);
    frozenNow = 4'000'000;
    setServerClock(frozenClock);
    Packet packet;
    writeTrns(packet, 0, 0, firstObjectId(0), 0, {1.0f, 1.8f, 0.0f});
    for (int i = 0; i < 200; ++i)
        a->send(packetText(packet));
    readPackets(*a);
    EXPECT_EQ(countOf(capturedText(), "[W]wrong dist-strategy 0 in trans.\n"), 1);
    frozenNow += 1;
    tickOpeningTimerNow();
    EXPECT_TRUE(printed("[W]wrong dist-strategy 0 in trans. ... 199 more in the last second\n"));
    setServerClock(nullptr);
}

// One host's silent openings hold every connection: none is closed while
// nobody needs its place, and a new user from another address takes the
// place of one of them at once; that one hears why.
TEST_F(OrrinServer, OneHostsOpeningsDoNotKeepOthersOut) {
    start();
    std::vector<std::unique_ptr<LoopbackPeer>> silent;
    for (int i = 0; i < orrin::Connections; ++i) {
        silent.push_back(std::make_unique<LoopbackPeer>(port_));
        silent.back()->send("hel");
    }
    ASSERT_TRUE(serverHasAnsweredEverything());
    letTimerTimePass(9s); // the time-out is 10 s
    ASSERT_TRUE(serverHasAnsweredEverything());
    LoopbackPeer newcomer(port_, 0, "127.0.0.2");
    newcomer.send(std::string("hello\x01\x02", 7));
    EXPECT_EQ(bytesText(newcomer.receive(OpeningReplySize, 2000)), helloReply(0));
    int closed = 0;
    for (const auto& peer : silent) {
        const std::string told = bytesText(peer->receive(OpeningReplySize, 0));
        if (told.empty())
            continue;
        EXPECT_EQ(told, rejectReply(0));
        EXPECT_TRUE(peer->closedByServer());
        ++closed;
    }
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(printed("[W] opening from 127.0.0.1 not complete, a new one from 127.0.0.2 "
                        "needs its place. con 0 closed\n"));
}

struct ForeignPacket {
    const char* name;
    std::string (*packet)(int sender, std::int32_t objectId);
    const char* what; // as the warning names it
};

void PrintTo(const ForeignPacket& c, std::ostream* out) {
    *out << c.name;
}

class OrrinForeignPackets : public OrrinServer,
                            public ::testing::WithParamInterface<ForeignPacket> {};

// A browser renames, re-dresses and speaks only for its own avatar.
TEST_P(OrrinForeignPackets, AreDroppedForBrowsers) {
    start();
    auto a = browser(0);
    auto b = browser(1);
    b->send(GetParam().packet(1, firstObjectId(0)));
    EXPECT_TRUE(printed(std::string("[W] ") + GetParam().what +
                        " from UA 1 on con 1 to UA 0, which it does not own. dropped\n"))
        << capturedText();
}

// An application only for the objects it registered.
TEST_P(OrrinForeignPackets, AreDroppedForApplications) {
    start();
    LoopbackPeer application(port_);
    application.send(std::string("hella\0", 6));
    ASSERT_EQ(application.receive(HellaReplySize).size(), std::size_t(HellaReplySize));
    RegisterBody body;
    body.con = 0;
    body.reference = 7;
    body.visualAura = 20;
    body.audioAura = 20;
    body.name = "robot";
    body.className = "Robot";
    Packet registration;
    writeRegister(registration, 0, 0, body);
    application.send(packetText(registration));
    ASSERT_EQ(countOf(readPackets(application, {MethodReAk}), MethodReAk), 1);
    auto browserPeer = browser(1);
    application.send(GetParam().packet(0, firstObjectId(1)));
    EXPECT_TRUE(printed(std::string("[W] ") + GetParam().what +
                        " from UA 0 on con 0 to UA 1, which it does not own. dropped\n"))
        << capturedText();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OrrinForeignPackets,
    ::testing::Values(
        ForeignPacket{
            "Trans",
            [](int s, std::int32_t o) {
                Packet packet;
                writeTrns(packet, 0, s, o, krcpAllClientsInAuraExceptMe, {9.0f, 1.8f, 0.0f});
                return packetText(packet);
            },
            "trans"},
        ForeignPacket{"Name",
                      [](int s, std::int32_t o) {
                          return textAppl(s, o, SubName, krcpAllClientsInAuraExceptMe, "evil");
                      },
                      "Name"},
        ForeignPacket{"ChangeURL",
                      [](int s, std::int32_t o) {
                          return textAppl(s, o, SubChangeURL, krcpAllClientsInAuraExceptMe,
                                          "x.wrl");
                      },
                      "ChangeURL"},
        ForeignPacket{"Send",
                      [](int s, std::int32_t o) {
                          return textAppl(s, o, SubSend, krcpAllClientsInAuraExceptMe, "hi");
                      },
                      "Send"},
        ForeignPacket{"ApplicationMessage",
                      [](int s, std::int32_t o) { return textAppl(s, o, SubApplication, 0, "hi"); },
                      "message"},
        ForeignPacket{"Sys1",
                      [](int s, std::int32_t o) {
                          Packet packet;
                          writeSys1(packet, 0, s, o, 1);
                          return packetText(packet);
                      },
                      "Sys1"},
        ForeignPacket{"Sys2",
                      [](int s, std::int32_t o) {
                          Packet packet;
                          writeSys2(packet, 0, s, o, {1, 2, 3}, 4);
                          return packetText(packet);
                      },
                      "Sys2"}),
    [](const auto& info) { return std::string(info.param.name); });

// Point-to-point messages flooded at a slow reader are dropped for it; it
// keeps its place until its queue has taken nothing for the time bound.
TEST_F(OrrinServer, AFloodAtASlowReaderDropsMessagesNotTheReader) {
    start();
    auto slow = browser(0, nullptr, 1);
    auto flooder = browser(1);
    frozenNow = 5'000'000;
    setServerClock(frozenClock);
    const std::string message = textAppl(1, firstObjectId(0), SubApplication, 2, "flood");
    // The flood goes in bursts of 1 KB, each handled before the next is
    // sent: a burst larger than the server's 4 KB receive buffer would stall
    // the flooder on a closed window, whose probes come a fifth of a second
    // apart. It ends once the server drops a message (4000 at most).
    std::string burst;
    for (int i = 0; i < 32; ++i)
        burst += message;
    bool dropped = false;
    for (int sent = 0; sent < 4000 && !dropped; sent += 32) {
        flooder->send(burst);
        readPackets(*flooder);
        dropped = capturedText().find("send queue full. packet dropped") != std::string::npos;
    }
    EXPECT_TRUE(dropped);
    const auto slowStays = [] {
        std::lock_guard lock(orrin::tablesMutex());
        return orrin::server().userAgentManager->find(0) != nullptr;
    };
    // Since when its queue has been dropping; 0 once it has taken again.
    const auto fullSince = [] {
        std::lock_guard lock(orrin::tablesMutex());
        return orrin::server().sendQueues[0].fullSince;
    };
    EXPECT_TRUE(slowStays());
    // The kernel may still take a little for the slow reader now and then
    // (more so on a loaded machine), which counts as taking: its bound starts
    // again once the flood has filled its queue again.
    for (int round = 0; round < 10 && slowStays(); ++round) {
        frozenNow += FullQueueSeconds;
        int sent = 0;
        do {
            flooder->send(burst);
            readPackets(*flooder);
            sent += 32;
        } while (sent < 4000 && slowStays() && fullSince() == 0);
    }
    EXPECT_FALSE(slowStays());
    EXPECT_TRUE(slow->closedByServer());
    setServerClock(nullptr);
}

} // namespace
