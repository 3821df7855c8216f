// The server in this process, on a port the system chooses, driven by
// scripted peers over loopback.

#include "codec.h"
#include "config.h"
#include "connection.h"
#include "frame.h"
#include "in_process_server.h"
#include "loopback_peer.h"
#include "output.h"
#include "ring.h"
#include "round_trip.h"
#include "user_agent_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string findPacket(std::string_view name) {
    Packet packet;
    writeFind(packet, 0, 0, name, "person.wrl");
    return packetText(packet);
}

// A method packet with a body of `length` bytes (any value in the header).
std::string packetWithBody(std::int32_t length, std::size_t bodyBytes, std::uint8_t type = 0) {
    std::string bytes(PacketHeaderSize + bodyBytes, 'x');
    bytes[0] = char(type);
    putI32(reinterpret_cast<std::uint8_t*>(&bytes[9]), MethodEcho);
    putI32(reinterpret_cast<std::uint8_t*>(&bytes[13]), length);
    return bytes;
}

// What the peer receives up to and including `text`, or until the time is
// up or the connection ends.
std::string receiveThrough(const LoopbackPeer& peer, const std::string& text) {
    std::string received;
    while (received.find(text) == std::string::npos) {
        const std::vector<std::uint8_t> byte = peer.receive(1);
        if (byte.empty())
            break;
        received += bytesText(byte);
    }
    return received;
}

// Every console password is answered after this delay.
constexpr auto ConsoleAnswerDelay = 1s;

class LoopbackServer : public InProcessServerTest {
  protected:
    void TearDown() override { stopServer(); }

    // Starts the server with these configuration lines, debug output on.
    void start(const std::string& settings = "") {
        startServer("brennock_loopback_", settings);
        if (HasFatalFailure())
            return;
        std::lock_guard lock(tablesMutex());
        setDebugOutput(true);
    }

    // A browser whose hello has been answered.
    std::unique_ptr<LoopbackPeer> browser(int expectedUaid = 0, int receiveBuffer = 0) {
        auto peer = std::make_unique<LoopbackPeer>(port_, receiveBuffer);
        peer->send(std::string("hello\x01\x01", 7));
        EXPECT_EQ(bytesText(peer->receive(14)), helloReply(expectedUaid));
        return peer;
    }
};

TEST_F(LoopbackServer, HelloIsAnsweredWithTheUaid) {
    start();
    auto first = browser(0);
    auto second = browser(1);
    EXPECT_TRUE(logShows("hello 0 1 ->\n"));
}

struct OpeningCase {
    const char* name;
    const char* settings;
    std::string opening;
    std::string reply;
    bool closed;
    const char* logLine;
};

void PrintTo(const OpeningCase& c, std::ostream* out) {
    *out << c.name;
}

class Openings : public LoopbackServer, public ::testing::WithParamInterface<OpeningCase> {};

TEST_P(Openings, AreJudged) {
    const OpeningCase& c = GetParam();
    start(c.settings);
    LoopbackPeer peer(port_);
    peer.send(c.opening);
    ASSERT_TRUE(serverHasReadEverything());
    letTimerTimePass(ConsoleAnswerDelay);
    EXPECT_EQ(bytesText(peer.receive(c.reply.size())), c.reply);
    if (c.closed)
        EXPECT_TRUE(peer.closedByServer());
    else {
        ASSERT_TRUE(serverHasAnsweredEverything());
        EXPECT_FALSE(peer.closedByServer(0));
    }
    EXPECT_TRUE(logShows(c.logLine)) << log();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Openings,
    ::testing::Values(
        // Each version byte is compared on its own: 2.0 fails the minor check.
        OpeningCase{"NewerMajorOlderMinor", "", std::string("hello\x02\x00", 7), rejectReply(1),
                    true, "Reject-> con 0 reason 1 ip 127.0.0.1\n"},
        OpeningCase{"OldMajor", "", std::string("hello\x00\x05", 7), rejectReply(1), true,
                    "Reject-> con 0 reason 1 ip 127.0.0.1\n"},
        OpeningCase{"RaisedMinimum", "KrcpAcceptVerMin 2\n", std::string("hello\x01\x01", 7),
                    rejectReply(1), true, "Reject-> con 0 reason 1"},
        OpeningCase{"ApplicationsRefused", "", std::string("hella\x00", 6), rejectReply(1), true,
                    "Reject-> con 0 reason 1"},
        OpeningCase{"ApplicationAccepted", "KrapAccept True\n", std::string("hella\x00", 6),
                    std::string("hella\0\0\0\0\0", 10), false, "hella 0 ->\n"},
        OpeningCase{"ApplicationNonZeroByte", "KrapAccept True\n", std::string("hella\x01", 6),
                    rejectReply(1), true, "Reject-> con 0 reason 1"},
        OpeningCase{"ConsoleFromLoopback", "", "admin\n", std::string("admin\n\0", 7), false,
                    "admin ->\n"},
        OpeningCase{"ConsolePassword", "AdminPasswd s3cret\n", std::string("admin;s3cret\0", 13),
                    std::string("admin\n\0", 7), false, "<- admin\n"},
        // The whole password is kept and asked for, however long.
        OpeningCase{"ConsoleLongPassword", "AdminPasswd a-much-longer-secret-0123456789\n",
                    std::string("admin;a-much-longer-secret-0123456789") + '\0',
                    std::string("admin\n\0", 7), false, "<- admin\n"},
        OpeningCase{"ConsoleLongPasswordCut", "AdminPasswd a-much-longer-secret-0123456789\n",
                    std::string("admin;a-much-l\0", 15), "", true, "[W] admin passwd mismatch\n"},
        // The whole password counts, not its first eight characters.
        OpeningCase{"ConsolePasswordLonger", "AdminPasswd wendrask\n",
                    std::string("admin;wendraskX\0", 16), "", true, "[W] admin passwd mismatch\n"},
        OpeningCase{"ConsolePasswordShorter", "AdminPasswd s3cret\n",
                    std::string("admin;s3cre\0", 12), "", true, "[W] admin passwd mismatch\n"},
        OpeningCase{"ConsoleWithoutPassword", "AdminPasswd s3cret\n", std::string("admin\n\0", 7),
                    "", true, "[W] admin refused con 0 ip 127.0.0.1\n"},
        OpeningCase{"Unknown", "", "howdy!", "", true, "[W] unknown connection request. con 0\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoopbackServer, AThirdBrowserIsRejectedWhenTheSlotsAreTaken) {
    start("MaxUserNum 2\n");
    auto first = browser(0);
    first->send(findPacket("first"));
    auto second = browser(1);
    Packet find;
    writeFind(find, 1, 0, "second", "person.wrl");
    second->send(packetText(find));
    ASSERT_TRUE(logShows("NewUser ua 1"));
    LoopbackPeer third(port_);
    third.send(std::string("hello\x01\x01", 7));
    EXPECT_EQ(bytesText(third.receive(14)), rejectReply(0));
    EXPECT_TRUE(third.closedByServer());
}

// Whether the peer closes or resets the connection, a hello whose user agent
// was never made gives its slot back.
TEST_F(LoopbackServer, AClosedHelloGivesItsSlotBack) {
    start("MaxUserNum 1\n");
    for (const bool reset : {false, true}) {
        auto first = browser(0);
        if (reset) {
            const linger abort{1, 0};
            setsockopt(first->descriptor(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        }
        first->closeNow();
        auto again = browser(0);
        again->closeNow();
    }
}

// Every record held, one connection per host: by consoles, which have
// finished their opening, a twenty-third connection is refused at once with
// a reject; by silent openings, it waits for the oldest to have had its
// fair time, and takes its place.
TEST_F(LoopbackServer, TheTwentyThirdConnectionIsRefusedOrTakesTheOldestOpening) {
    start();
    for (const bool consoles : {true, false}) {
        std::vector<std::unique_ptr<LoopbackPeer>> peers;
        for (int i = 0; i < MaxConnections; ++i) {
            const std::string from = "127.0.0." + std::to_string(10 + i);
            peers.push_back(std::make_unique<LoopbackPeer>(port_, 0, from.c_str()));
            peers.back()->send(consoles ? "admin\n" : "hel");
            // One at a time, so that their ages differ.
            ASSERT_TRUE(serverHasReadEverything()) << i;
        }
        LoopbackPeer extra(port_, 0, "127.0.0.2");
        if (consoles) {
            EXPECT_EQ(bytesText(extra.receive(14)), rejectReply(0));
            EXPECT_TRUE(extra.closedByServer());
            EXPECT_TRUE(logShows("[W] cannot get new connection ID\n"));
            ASSERT_TRUE(serverHasAnsweredEverything());
            EXPECT_FALSE(peers.front()->closedByServer(0));
            peers.clear();
            ASSERT_TRUE(eventually([] {
                std::lock_guard lock(tablesMutex());
                return server().connectionTable->socketOf(0) == win::INVALID_SOCKET;
            }));
            continue;
        }
        // Every opening keeps its place for its fair time: the newcomer,
        // which has sent its hello, waits until the oldest has had it.
        extra.send(std::string("hello\x01\x01", 7));
        ASSERT_TRUE(serverHasAnsweredEverything());
        EXPECT_FALSE(peers.front()->closedByServer(0));
        letTimerTimePass(FairOpeningTime);
        EXPECT_EQ(bytesText(peers.front()->receive(14)), rejectReply(0));
        EXPECT_TRUE(peers.front()->closedByServer());
        EXPECT_TRUE(logShows("[W] opening from 127.0.0.10 not complete, a new one from 127.0.0.2 "
                             "needs its place. con 0 closed\n"));
        EXPECT_EQ(bytesText(extra.receive(14)), helloReply(0));
        for (std::size_t i = 1; i < peers.size(); ++i)
            EXPECT_FALSE(peers[i]->closedByServer(0)) << i;
    }
}

TEST_F(LoopbackServer, ASecondConsoleIsToldAndClosed) {
    start("AdminPasswd s3cret\n");
    const std::string opening("admin;s3cret\0", 13);
    LoopbackPeer first(port_);
    first.send(opening);
    ASSERT_TRUE(serverHasReadEverything());
    letTimerTimePass(ConsoleAnswerDelay);
    ASSERT_EQ(bytesText(first.receive(7)), std::string("admin\n\0", 7));
    LoopbackPeer second(port_);
    second.send(opening);
    ASSERT_TRUE(serverHasReadEverything());
    letTimerTimePass(ConsoleAnswerDelay);
    EXPECT_NE(receiveThrough(second, "[W] second admin\n").find("[W] second admin\n"),
              std::string::npos);
    EXPECT_TRUE(second.closedByServer());
    EXPECT_NE(receiveThrough(first, "[W] second admin\n").find("[W] second admin\n"),
              std::string::npos);
}

TEST_F(LoopbackServer, TheClockTicks) {
    start("ClockTick 1\n");
    {
        std::lock_guard lock(tablesMutex());
        ASSERT_NE(server().clockTimerId, 0u) << "the clock timer is set";
    }
    // The tick itself, without its second.
    win::PostMessageA(serverMainWindow(), win::WM_TIMER, ClockTimerId, 0);
    EXPECT_TRUE(logShows("[D] alarm clock\n"));
}

TEST_F(LoopbackServer, PacketsOfOneSegmentAreEachHandled) {
    start();
    auto peer = browser(0);
    peer->send(findPacket("first") + findPacket("second") + findPacket("third"));
    ASSERT_TRUE(logShows("name 'third'")) << log();
    const std::string text = log();
    EXPECT_LT(text.find("name 'first'"), text.find("name 'second'"));
    EXPECT_LT(text.find("name 'second'"), text.find("name 'third'"));
    EXPECT_TRUE(answersRoundTrip(*peer, 0));
}

TEST_F(LoopbackServer, BytesSentWithTheHelloAreNotLost) {
    start();
    LoopbackPeer peer(port_);
    peer.send(std::string("hello\x01\x01", 7) + findPacket("eager"));
    EXPECT_EQ(bytesText(peer.receive(14)), helloReply(0));
    EXPECT_TRUE(logShows("name 'eager'")) << log();
}

struct BadPacketCase {
    const char* name;
    std::string packet;
    const char* logLine;
};

void PrintTo(const BadPacketCase& c, std::ostream* out) {
    *out << c.name;
}

class BadPackets : public LoopbackServer, public ::testing::WithParamInterface<BadPacketCase> {};

TEST_P(BadPackets, EndTheConnection) {
    start();
    auto peer = browser(0);
    peer->send(GetParam().packet);
    EXPECT_TRUE(peer->closedByServer());
    EXPECT_TRUE(logShows(GetParam().logLine)) << log();
}

constexpr const char* TooLarge = "[W] KRCP dispatch : krcpErrTooLargePacket con 0\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, BadPackets,
    ::testing::Values(BadPacketCase{"Over200Bytes", packetWithBody(184, 184), TooLarge},
                      // Judged on the header: the rest of the body never has to come.
                      BadPacketCase{"HugeLength", packetWithBody(0x7FFFFFF0, 10), TooLarge},
                      BadPacketCase{"NegativeLength", packetWithBody(-17, 0), TooLarge},
                      BadPacketCase{"UnknownType", packetWithBody(0, 0, 3),
                                    "[W] KRCP dispatch : unknown packet type 3 con 0\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoopbackServer, A200BytePacketIsHandled) {
    start();
    auto peer = browser(0);
    peer->send(packetWithBody(183, 183) + findPacket("after"));
    EXPECT_TRUE(logShows("name 'after'")) << log();
    EXPECT_TRUE(answersRoundTrip(*peer, 0));
}

// The server writes more than a slow reader takes; what the socket refuses
// waits in the queue and leaves in order as the reader catches up, also when
// the reader sends something in between.
TEST_F(LoopbackServer, ASlowReadersQueueLeavesInOrder) {
    start("TcpSendBuffer 1\n"); // the system's smallest buffers
    auto peer = browser(0, 1);
    constexpr int PacketSize = 1000;
    int accepted = 0;
    int con = -1;
    {
        std::lock_guard lock(tablesMutex());
        con = server().connectionTable->uaidConnection(0);
        for (;; ++accepted) {
            Packet packet;
            std::vector<std::uint8_t> data(PacketSize - PacketHeaderSize - 1, 0);
            putI32(data.data(), accepted);
            writeEcho(packet, 0, 0, 0, data);
            if (sockWrite(con, packet.bytes.data(), packet.length) != packet.length)
                break;
            armPendingWrites(); // as the worker would between bursts
        }
    }
    ASSERT_GT(accepted, KRSendQLen);
    // A read while bytes wait must not cost the connection its write event.
    Packet resetIdle; // a packet that is read and answers nothing
    writeQuit(resetIdle, 0, 0, QuitResetIdle);
    peer->send(packetText(resetIdle));
    ASSERT_TRUE(logShows("<-QuitMsg ua 0 reason 4\n"));
    {
        std::lock_guard lock(tablesMutex());
        ASSERT_FALSE(msgQIsEmpty(con)) << "the reader's socket took everything";
    }
    std::vector<std::uint8_t> received;
    const std::size_t expected = std::size_t(accepted) * PacketSize;
    while (received.size() < expected) {
        const auto chunk =
            peer->receive(std::min<std::size_t>(700, expected - received.size()), 2000);
        if (chunk.empty())
            break;
        received.insert(received.end(), chunk.begin(), chunk.end());
    }
    ASSERT_EQ(received.size(), expected);
    for (int i = 0; i < accepted; ++i) {
        const std::span<const std::uint8_t> packet(&received[std::size_t(i) * PacketSize],
                                                   PacketSize);
        ASSERT_EQ(readHeader(packet).method, MethodEcho) << "packet " << i;
        ASSERT_EQ(getI32(readEcho(packet).data.data()), i);
    }
}

// ---- Hostile peers ------------------------------------------------------------

int countOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size())
        ++count;
    return count;
}

// Every record held by a silent opening, one of them a hello that never asks
// for its user object: both kinds are closed after the time-out, a finished
// user stays, and a new user gets in.
TEST_F(LoopbackServer, SilentOpeningsTimeOutAndANewUserJoins) {
    start("OpeningTimeOut 1\nMaxUserNum 2\n");
    auto user = browser(0);
    user->send(findPacket("stays"));
    ASSERT_TRUE(logShows("NewUser ua 0"));
    auto halfUser = browser(1);
    std::vector<std::unique_ptr<LoopbackPeer>> silent;
    for (int i = 2; i < MaxConnections; ++i) {
        silent.push_back(std::make_unique<LoopbackPeer>(port_));
        silent.back()->send("hel");
    }
    ASSERT_TRUE(serverHasReadEverything());
    {
        // Before the time-out, once the oldest openings have had their fair
        // time (half of it), a new user takes the place of the oldest.
        LoopbackPeer early(port_, 0, "127.0.0.2");
        early.send(std::string("hello\x01\x01", 7));
        ASSERT_TRUE(serverHasAnsweredEverything());
        letTimerTimePass(500ms);
        EXPECT_EQ(bytesText(early.receive(14)), helloReply(1));
        EXPECT_TRUE(halfUser->closedByServer());
    }
    letTimerTimePass(1s);
    for (const auto& peer : silent)
        EXPECT_TRUE(peer->closedByServer());
    LoopbackPeer newcomer(port_);
    newcomer.send(std::string("hello\x01\x01", 7));
    EXPECT_EQ(bytesText(newcomer.receive(14)), helloReply(1));
    // One such line a second for the whole server; the rest are counted.
    EXPECT_TRUE(logShows("[W] opening from 127.0.0.1 not complete in 1 s. con ")) << log();
    std::lock_guard lock(tablesMutex());
    EXPECT_TRUE(server().userAgentManager->exists(0));
}

// Peers that leave before they are accepted, politely or with a reset, never
// make the next ones wait for a listen queue to drain.
TEST_F(LoopbackServer, ConnectAndCloseInARowStaysQuick) {
    start();
    const auto begin = std::chrono::steady_clock::now();
    auto slowest = std::chrono::steady_clock::duration::zero();
    for (int i = 0; i < 100; ++i) {
        const auto before = std::chrono::steady_clock::now();
        LoopbackPeer peer(port_);
        // Until the server has seen earlier peers leave, it may hold too many
        // openings to take this one: it refuses it with a reset, at times
        // before connect has returned. That too is an answer without a wait.
        ASSERT_TRUE(peer.connected() || peer.connectError() == ECONNRESET)
            << i << ": " << std::strerror(peer.connectError());
        slowest = std::max(slowest, std::chrono::steady_clock::now() - before);
        if (i % 2) {
            const linger abort{1, 0};
            setsockopt(peer.descriptor(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        }
    }
    EXPECT_LT(slowest, 250ms);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 3s);
    // The records of those that left are free again at once.
    EXPECT_TRUE(eventually(
        [this] {
            LoopbackPeer user(port_);
            user.send(std::string("hello\x01\x01", 7));
            return bytesText(user.receive(14, 200)) == helloReply(0);
        },
        1s));
}

// Wrong console passwords are answered only after a delay; three in a row
// from one address say so once in the log, and the right one still opens.
// Guessing the console password costs the answer's delay per guess however
// many connections guess at once: one console opening per address waits for
// its answer, the others are refused unjudged, and a wrong guess bars the
// address for a while. The right password waits as long as a wrong one.
TEST_F(LoopbackServer, ConsoleGuessingCostsTheDelayWhateverTheParallelism) {
    start("AdminPasswd s3cret\n");
    std::vector<std::unique_ptr<LoopbackPeer>> guesses;
    for (int guess = 0; guess < 20; ++guess) {
        guesses.push_back(std::make_unique<LoopbackPeer>(port_));
        guesses.back()->send("admin;guess" + std::to_string(guess) + std::string(1, '\0'));
    }
    ASSERT_TRUE(serverHasAnsweredEverything());
    const auto answered = std::count_if(guesses.begin(), guesses.end(),
                                        [](const auto& peer) { return peer->closedByServer(0); });
    EXPECT_EQ(answered, 19) << "one guess waits for its answer, the others are refused at once";
    letTimerTimePass(ConsoleAnswerDelay);
    for (const auto& peer : guesses)
        EXPECT_TRUE(peer->closedByServer());
    EXPECT_EQ(countOf(log(), "[W] admin passwd mismatch\n"), 1) << log();

    // Barred for a while after its wrong guess, even with the right password.
    LoopbackPeer barred(port_);
    barred.send(std::string("admin;s3cret\0", 13));
    EXPECT_TRUE(barred.closedByServer());
    EXPECT_EQ(countOf(log(), "[W] admin passwd mismatch\n"), 1) << log();

    // Another address is not barred, and its right password waits as long.
    LoopbackPeer console(port_, 0, "127.0.0.2");
    console.send(std::string("admin;s3cret\0", 13));
    ASSERT_TRUE(serverHasAnsweredEverything());
    EXPECT_TRUE(console.receive(1, 0).empty()) << "answered before the delay";
    letTimerTimePass(ConsoleAnswerDelay);
    EXPECT_EQ(bytesText(console.receive(7)), std::string("admin\n\0", 7));
}

std::atomic<std::time_t> testNow{1'000'000};
std::time_t testClock() {
    return testNow;
}

// A peer that never reads while packets keep coming for it: its queue
// overflows with every packet, and the log still grows by a line a second.
TEST_F(LoopbackServer, ANonReadingPeerCannotFloodTheLog) {
    start("TcpSendBuffer 1\n");
    auto peer = browser(0, 1);
    setServerClock(testClock);
    const std::size_t before = log().size();
    {
        std::lock_guard lock(tablesMutex());
        const int con = server().connectionTable->uaidConnection(0);
        Packet packet;
        writeEcho(packet, 0, 0, 0, std::vector<std::uint8_t>(900, 0));
        for (int second = 0; second < 20; ++second, ++testNow)
            for (int i = 0; i < 200; ++i)
                sockWrite(con, packet.bytes.data(), packet.length);
    }
    const std::string added = log().substr(before);
    setServerClock(nullptr);
    EXPECT_EQ(countOf(added, "packet dropped"), 20) << added;
    EXPECT_GE(countOf(added, " so far) ... 199 more in the last second\n"), 18) << added;
    EXPECT_LE(countOf(added, "\n"), 30) << added;
}

} // namespace
