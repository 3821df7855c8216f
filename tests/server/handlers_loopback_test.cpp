// Browsers and applications speaking wire bytes to the server in this
// process: what each packet makes the server send, and to whom.

#include "codec.h"
#include "config.h"
#include "connection.h"
#include "frame.h"
#include "handlers.h"
#include "in_process_server.h"
#include "loopback_peer.h"
#include "output.h"
#include "ring.h"
#include "round_trip.h"
#include "user_agent.h"
#include "user_agent_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// Copies only the first `length` bytes of the packet's buffer, so comparisons never see the unused
// tail of the buffer.
Bytes bytesOf(const Packet& packet) {
    return {packet.bytes.begin(), packet.bytes.begin() + packet.length};
}

// Runs any packet writer on a fresh Packet with the given arguments and returns its bytes, so an
// expected packet can be written inline inside an EXPECT_EQ and compared with what a peer read.
template <typename Write, typename... Args> Bytes built(Write write, Args... args) {
    Packet packet;
    write(packet, args...);
    return bytesOf(packet);
}

// The next whole packet, or what arrived of it before the time ran out.
Bytes nextPacket(const LoopbackPeer& peer, int milliseconds = 5000) {
    // A short result is what arrived before the wait ran out, so a missing packet fails the
    // comparison instead of blocking the test; with 0 milliseconds an empty result means nothing
    // was there yet.
    return receivePacket(peer, milliseconds);
}

constexpr std::int32_t Uodb = 77;
// The 3×3 identity, row after row, used as the rotation part of the RotT packets the tests expect.
const std::array<float, 9> Identity{1, 0, 0, 0, 1, 0, 0, 0, 1};

class HandlerServer : public InProcessServerTest {
  protected:
    void TearDown() override {
        // Every peer's connection is closed before the server stops.
        peers_.clear();
        stopServer();
    }

    void start(const std::string& settings = "") {
        startServer("brennock_handlers_", settings);
        // A server that failed to start has no tables, so the lock and the debug switch are
        // skipped.
        if (HasFatalFailure())
            return;
        // The debug switch is set under the same lock the tests take to read the server's tables.
        std::lock_guard lock(tablesMutex());
        setDebugOutput(true);
    }

    // A browser whose hello has been answered with `uaid`.
    LoopbackPeer& hello(int uaid, int receiveBuffer = 0) {
        // The peers are held through unique_ptr, so the returned reference stays valid when peers_
        // grows and reallocates.
        auto& peer = *peers_.emplace_back(std::make_unique<LoopbackPeer>(port_, receiveBuffer));
        // The length is given so the string holds exactly these seven bytes.
        peer.send(std::string("hello\x01\x01", 7));
        // EXPECT rather than ASSERT: a wrong reply is reported, yet the peer is still returned to
        // the caller.
        EXPECT_EQ(peer.receive(14), built(writeHelloReply, uaid));
        return peer;
    }

    // Browsers 0..n-1 that have all sent FindUserObject; every packet of
    // their arrival has been read.
    std::vector<LoopbackPeer*> join(int n, int receiveBuffer = 0) {
        std::vector<LoopbackPeer*> browsers;
        // Browser uaid reads its five arrival packets (Repl, Master, ServerInfo, AddO, Mysl, as in
        // the first test), and each earlier browser reads one ServerInfo with the new count.
        // Example: when uaid 2 arrives, browsers 0 and 1 each get ServerInfo with 3 users.
        // Draining these leaves later reads seeing only what the test itself causes.
        for (int uaid = 0; uaid < n; ++uaid) {
            LoopbackPeer& peer = hello(uaid, receiveBuffer);
            peer.send(built(writeFind, uaid, Uodb, "user" + std::to_string(uaid), "a.wrl"));
            for (int own = 0; own < 5; ++own)
                EXPECT_FALSE(nextPacket(peer).empty());
            for (int k = 0; k < uaid; ++k)
                EXPECT_EQ(nextPacket(*browsers[std::size_t(k)]),
                          built(writeServerInfo, 0, k, ServerInfoUsers, uaid + 1))
                    << "browser " << k << " when browser " << uaid << " came";
            browsers.push_back(&peer);
        }
        return browsers;
    }

    int totalUsers() {
        std::lock_guard lock(tablesMutex());
        // -1 when there is no user agent manager, so that case never reads as zero users.
        return server().userAgentManager ? server().userAgentManager->total : -1;
    }

    std::vector<std::unique_ptr<LoopbackPeer>> peers_;
};

} // namespace

namespace {

// A FindUserObject whose body is the name alone.
Bytes findWithoutUrl(std::int32_t a, std::string_view name) {
    // The int32 at offset 13 is the length field; it is lowered by the one byte removed, so only
    // the body changes and the frame stays consistent.
    Bytes packet = built(writeFind, a, Uodb, name, "");
    packet.pop_back();
    putI32(&packet[13], getI32(&packet[13]) - 1);
    return packet;
}

// A Trns carrying exactly these 16.16 values (the server's own encoding
// would send 30 as a little less than 30).
Bytes trns(int sender, std::array<float, 3> position) {
    Bytes packet =
        built(writeTrns, 0, sender, firstObjectId(sender), krcpAllClientsInAuraExceptMe, position);
    // Writes the truncated 16.16 values over the writer's own encoding. Example: 30 gives 30 ×
    // 65536 = 1966080 exactly, and -30.01f gives -1966735.
    for (std::size_t i = 0; i < 3; ++i)
        putI32(&packet[PacketHeaderSize + 9 + 4 * i], std::int32_t(position[i] * 65536.0));
    return packet;
}

Bytes readdressed(Bytes packet, std::int32_t a, std::int32_t b) {
    // Applies readdress to a copy; the tests pass the sender's uaid and the receiving side's
    // address, giving the form in which the server passes a packet on.
    readdress(packet, a, b);
    return packet;
}

// Queues packets for `con` until not even the smallest fits, and lets the
// queue have been full past its time bound, so that the next write to it
// fails.
void fillSendQueue(int con) {
    // Sizes go from large to small, so once a 1000-byte packet no longer fits, smaller ones fill
    // what is left, down to 18 bytes. Each Echo body is the size less the header and one more
    // byte.
    for (int size : {1000, 100, 18}) {
        for (;;) {
            Packet packet;
            writeEcho(packet, 0, 0, 0, Bytes(std::size_t(size - PacketHeaderSize - 1), 0));
            if (sockWrite(con, packet.bytes.data(), packet.length) != packet.length)
                break;
        }
    }
    // Backdating fullSince by the whole bound makes the queue count as full for longer than
    // allowed, without any waiting. Both callers hold tablesMutex around this.
    sendQueueOf(con)->fullSince = serverTime() - FullQueueSeconds;
}

TEST_F(HandlerServer, ASecondBrowserIsIntroducedInOrder) {
    start();
    LoopbackPeer& first = hello(0);
    first.send(findWithoutUrl(0, "ann"));
    const std::vector<Bytes> firstArrival{
        built(writeRepl, Uodb, 0, 0),
        built(writeMaster, 0, 0, 1),
        built(writeServerInfo, 0, 0, ServerInfoUsers, 1),
        built(writeAddO, 0, 0, 1000, "person.wrl", "ann"),
        built(writeMysl, 0, 0, 1000),
    };
    for (const Bytes& expected : firstArrival)
        EXPECT_EQ(nextPacket(first), expected);

    LoopbackPeer& second = hello(1);
    second.send(built(writeFind, 1, Uodb, "bob", "bob.wrl"));
    const std::vector<Bytes> secondArrival{
        built(writeRepl, Uodb, 1, 1),
        built(writeMaster, 1, 1, 0),
        built(writeServerInfo, 0, 1, ServerInfoUsers, 2),
        built(writeAddO, 1, 1, 2000, "bob.wrl", "bob"),
        built(writeMysl, 1, 1, 2000),
    };
    for (const Bytes& expected : secondArrival)
        EXPECT_EQ(nextPacket(second), expected);
    // Once the second browser has arrived, the first learns the new count of 2, addressed to its
    // own uaid 0.
    EXPECT_EQ(nextPacket(first), built(writeServerInfo, 0, 0, ServerInfoUsers, 2));
    EXPECT_TRUE(logShows("NewUser ua 1 con 1 'bob' 'bob.wrl' 127.0.0.1\n"));
}

TEST_F(HandlerServer, AMovementReachesOnlyThoseWhoseAuraHoldsTheMover) {
    start();
    const auto browsers = join(3);
    LoopbackPeer& ann = *browsers[0];
    LoopbackPeer& bob = *browsers[1];
    LoopbackPeer& cid = *browsers[2];
    // Cid is placed far off first (130 from Bob), so the first encounter the test looks at is Ann
    // and Bob's.
    cid.send(trns(2, {-100, 0, 0}));
    bob.send(trns(1, {30, 0, 0}));
    // Ann ends exactly at the aura radius from Bob: both see each other.
    ann.send(trns(0, {0, 0, 0}));
    // Each side gets an AddO of the other, then a RotT carrying the other's position: 0 for Ann,
    // 30 for Bob.
    EXPECT_EQ(nextPacket(bob), built(writeAddO, 0, 1, 1000, "a.wrl", "user0"));
    EXPECT_EQ(nextPacket(bob), built(writeRotT, 0, 1, 1000, krcpAllClientsInAuraExceptMe, Identity,
                                     std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(nextPacket(ann), built(writeAddO, 1, 0, 2000, "a.wrl", "user1"));
    EXPECT_EQ(nextPacket(ann), built(writeRotT, 1, 0, 2000, krcpAllClientsInAuraExceptMe, Identity,
                                     std::array<float, 3>{30, 0, 0}));
    // Just beyond the radius Cid sees nobody.
    cid.send(trns(2, {-30.01f, 0, 0}));
    ann.send(trns(0, {0, 0, 0}));
    // Bob gets Ann's Trns byte for byte, readdressed, so her 16.16 values are passed on unchanged.
    EXPECT_EQ(nextPacket(bob), readdressed(trns(0, {0, 0, 0}), 0, 1));
    // Cid's next packet comes from entering Ann's aura, not from her move.
    cid.send(trns(2, {-30, 0, 0}));
    EXPECT_EQ(nextPacket(cid), built(writeAddO, 0, 2, 1000, "a.wrl", "user0"));
    EXPECT_FALSE(nextPacket(ann).empty()) << "Ann sees Cid come";
}

// Twelve users hold every slot: a thirteenth is refused with the reason.
TEST_F(HandlerServer, TheThirteenthBrowserIsRefused) {
    start();
    // Every slot is taken by browsers that have found their user objects.
    join(MaxUserSlots);
    // Not kept in peers_: this peer closes when the test ends.
    LoopbackPeer extra(port_);
    extra.send(std::string("hello\x01\x01", 7));
    // The reject has the same 14-byte length as a hello reply.
    EXPECT_EQ(extra.receive(14), built(writeReject, RejectNoUserAgent));
    EXPECT_TRUE(extra.closedByServer());
}

// Clock ticks posted one at a time, each with its follow-up done.
void tick(int count) {
    for (int i = 0; i < count; ++i) {
        {
            // The flag is raised before the message is posted; the server lowering it is what
            // shows this tick was fully handled, so each tick ends before the next is posted and
            // the idle counts stay exact.
            std::lock_guard lock(tablesMutex());
            serverSettings.TimerExpire = true;
        }
        win::PostMessageA(serverMainWindow(), win::WM_TIMER, ClockTimerId, 0);
        EXPECT_TRUE(eventually([] {
            std::lock_guard lock(tablesMutex());
            return !serverSettings.TimerExpire;
        })) << "the tick's follow-up did not come";
    }
}

TEST_F(HandlerServer, AnIdleBrowserIsWarnedAndThenForcedOut) {
    start("ClockTick 30\nIdleWarnTime 1\nIdleDiscTime 2\n");
    LoopbackPeer& idle = *join(1)[0];
    tick(2); // idle 60: inside the warning window
    EXPECT_EQ(nextPacket(idle), built(writeQuit, 0, 0, QuitIdleWarning));
    tick(1); // 90: past the window, no second warning
    // Only after the server has answered everything does a zero-wait empty read mean nothing was
    // sent, rather than not yet sent.
    ASSERT_TRUE(serverHasAnsweredEverything());
    EXPECT_TRUE(nextPacket(idle, 0).empty());
    tick(1); // 120
    EXPECT_EQ(nextPacket(idle), built(writeQuit, 0, 0, QuitForced));
    EXPECT_TRUE(idle.closedByServer());
    EXPECT_EQ(totalUsers(), 0);
}

TEST_F(HandlerServer, AResetIdleQuitKeepsTheBrowser) {
    start("ClockTick 30\nIdleWarnTime 1\nIdleDiscTime 2\n");
    LoopbackPeer& busy = *join(1)[0];
    tick(1);
    busy.send(built(writeQuit, 0, 0, QuitResetIdle));
    // Waiting for this log line makes sure the reset is handled before the next tick; otherwise
    // the tick could come first and count 60.
    ASSERT_TRUE(logShows("<-QuitMsg ua 0 reason 4\n"));
    tick(1); // idle 30 again, not 60
    ASSERT_TRUE(serverHasAnsweredEverything());
    EXPECT_TRUE(nextPacket(busy, 0).empty());
    busy.send(built(writeQuit, 0, 0, std::uint8_t(1)));
    // The quit with reason 1 removes the browser that the reset kept.
    EXPECT_TRUE(busy.closedByServer());
    EXPECT_EQ(totalUsers(), 0);
}

// An application connection and the index its hella reply gave.
int hella(LoopbackPeer& peer) {
    // Six bytes, with the terminating zero.
    peer.send(std::string("hella\0", 6));
    const Bytes reply = peer.receive(HellaReplySize);
    // The index is the int32 at offset 6 of the reply; a short reply gives -1, which the callers'
    // ASSERT_GE catches.
    return reply.size() == std::size_t(HellaReplySize) ? getI32(&reply[6]) : -1;
}

Bytes registration(int con, std::int32_t reference) {
    RegisterBody body;
    body.con = con;
    body.reference = reference;
    body.position = {5, 0, 0};
    body.visualAura = 30;
    body.audioAura = 30;
    body.name = "robot";
    body.className = "robot.class";
    return built(writeRegister, 0, 0, body);
}

TEST_F(HandlerServer, AnApplicationRegistersAndIsAcknowledged) {
    start("KrapAccept True\n");
    LoopbackPeer& app = *peers_.emplace_back(std::make_unique<LoopbackPeer>(port_));
    const int con = hella(app);
    ASSERT_GE(con, 0);
    app.send(registration(con, 4242));
    const Bytes reAk = nextPacket(app);
    // The size is checked on its own, so a length mismatch shows plainly and is not buried in a
    // byte dump.
    EXPECT_EQ(reAk.size(), 33u);
    EXPECT_EQ(reAk, built(writeReAk, 4242, 0));
    // The ServerInfo is addressed with the application's reference 4242 where a browser would get
    // its uaid.
    EXPECT_EQ(nextPacket(app), built(writeServerInfo, 0, 4242, ServerInfoUsers, 1));
    EXPECT_TRUE(logShows("<-Register con 0 'robot' 'robot.class'\n"));
}

TEST_F(HandlerServer, ObjectsBelongToTheConnectionTheyCameOn) {
    start("KrapAccept True\n");
    LoopbackPeer& first = *peers_.emplace_back(std::make_unique<LoopbackPeer>(port_));
    LoopbackPeer& second = *peers_.emplace_back(std::make_unique<LoopbackPeer>(port_));
    const int firstCon = hella(first);
    const int secondCon = hella(second);
    first.send(registration(firstCon, 1));
    EXPECT_EQ(nextPacket(first), built(writeReAk, 1, 0));
    // The second application names the first one's connection in its body.
    second.send(registration(firstCon, 2));
    // Uaid 1 goes to the second application, and the table below binds it to the connection the
    // packet came on, not to the connection named in the body.
    EXPECT_EQ(nextPacket(second), built(writeReAk, 2, 1));
    {
        std::lock_guard lock(tablesMutex());
        EXPECT_EQ(server().connectionTable->uaidConnection(1), secondCon);
    }
    // Nor can it take away the first one's object.
    second.send(built(writeDeRegister, 0, 1, firstObjectId(0)));
    EXPECT_TRUE(logShows("[W] DeRegister of ua 0 not registered on con " +
                         std::to_string(secondCon) + ". ignored\n"));
    // The refused DeRegister removes nobody.
    EXPECT_EQ(totalUsers(), 2);
    // Its own object's DeRegister removes it and closes its connection, leaving only the first
    // application.
    second.send(built(writeDeRegister, 0, 1, firstObjectId(1)));
    EXPECT_TRUE(second.closedByServer());
    EXPECT_EQ(totalUsers(), 1);
}

TEST_F(HandlerServer, APointToPointMessageLosesItsTargetOnTheWay) {
    start("KrapAccept True\n");
    LoopbackPeer& app = *peers_.emplace_back(std::make_unique<LoopbackPeer>(port_));
    app.send(registration(hella(app), 9));
    EXPECT_EQ(nextPacket(app), built(writeReAk, 9, 0));
    nextPacket(app); // ServerInfo
    LoopbackPeer& browser = hello(1);
    browser.send(built(writeFind, 1, Uodb, "bob", "bob.wrl"));
    for (int own = 0; own < 5; ++own)
        nextPacket(browser);

    Bytes data;
    // Two strings with their terminating zeros, 12 + 11 = 23 bytes; then 8 more bytes: the int32 5
    // at 23 and the browser's object id at 27.
    for (std::string_view part :
         {std::string_view("hello world\0", 12), std::string_view("0123456789\0", 11)})
        data.insert(data.end(), part.begin(), part.end());
    // Empty if the size is not 23, so a wrong layout shows up in the comparison below.
    const Bytes kept = data.size() == 23 ? Bytes(data) : Bytes();
    data.resize(data.size() + 8);
    putI32(&data[23], 5);
    putI32(&data[27], firstObjectId(1));
    const Bytes sent = built(writeAppl, 0, 0, 1000, SubPointToPoint, 2, data);
    ASSERT_EQ(getI32(&sent[13]), 40);
    app.send(sent);
    // The browser gets the first 27 bytes: both strings and the 5, but not the object id at 27.
    Bytes passed = kept;
    passed.resize(27);
    putI32(&passed[23], 5);
    EXPECT_EQ(nextPacket(browser), built(writeAppl, 1, 1, 1000, SubAMes, 2, passed));
}

struct DroppedCase {
    const char* name;
    Bytes packet; // sent by browser 1
    const char* warning;
};

// gtest prints the case by its name, not by the bytes of its packet.
void PrintTo(const DroppedCase& c, std::ostream* out) {
    *out << c.name;
}

class DroppedPackets : public HandlerServer, public ::testing::WithParamInterface<DroppedCase> {};

TEST_P(DroppedPackets, LeaveEverybodyAsTheyWere) {
    start();
    const auto browsers = join(2);
    browsers[1]->send(GetParam().packet);
    EXPECT_TRUE(logShows(GetParam().warning));
    // The dropped packet removed nobody.
    EXPECT_EQ(totalUsers(), 2);
    // Nothing reaches the other browser before its own round trip comes back.
    browsers[0]->send(roundTripMessage(0));
    EXPECT_TRUE(isRoundTrip(nextPacket(*browsers[0])));
}

Bytes shortened(Bytes packet, std::size_t bytes) {
    // Drops bytes at the end and lowers the length field at offset 13 by the same count, so the
    // body is short while the frame stays consistent. Example: shortened(trns(...), 4) loses the
    // last coordinate.
    packet.resize(packet.size() - bytes);
    putI32(&packet[13], getI32(&packet[13]) - std::int32_t(bytes));
    return packet;
}

INSTANTIATE_TEST_SUITE_P(
    Handlers, DroppedPackets,
    ::testing::Values(
        DroppedCase{"QuitForSomebodyElse", built(writeQuit, 0, 0, std::uint8_t(1)),
                    "[W] packet from UA 0 on con 1, which does not carry it. dropped\n"},
        DroppedCase{"MoveInNobodysName", trns(7, {0, 0, 0}),
                    "[W] packet from UA 7 on con 1, which does not carry it. dropped\n"},
        DroppedCase{"ShortTrans", shortened(trns(1, {0, 0, 0}), 4),
                    "[W] short or malformed packet type 0 method 6 from con 1. dropped\n"},
        DroppedCase{"NameWithoutEnd",
                    built(writeAppl, 0, 1, 2000, SubName, 1, Bytes{'b', 'o', 'b'}),
                    "[W] short or malformed packet type 0 method 6 from con 1. dropped\n"},
        DroppedCase{"EmptyQuit", shortened(built(writeQuit, 0, 1, std::uint8_t(1)), 1),
                    "[W] short or malformed packet type 0 method 7 from con 1. dropped\n"},
        DroppedCase{"SecondFind", built(writeFind, 0, Uodb, "thief", "x.wrl"),
                    "[W] try to connect busy server or illeagal uocid 0\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HandlerServer, AFindForAnotherConnectionsSlotIsRefused) {
    start();
    LoopbackPeer& owner = hello(0);
    LoopbackPeer& other = hello(1);
    // The other connection asks for slot 0, which its own hello did not give it.
    other.send(built(writeFind, 0, Uodb, "thief", "x.wrl"));
    EXPECT_TRUE(logShows("[W] try to connect busy server or illeagal uocid 0\n"));
    owner.send(built(writeFind, 0, Uodb, "owner", "o.wrl"));
    EXPECT_EQ(nextPacket(owner), built(writeRepl, Uodb, 0, 0));
    ASSERT_TRUE(serverHasAnsweredEverything());
    // The refused Find sent nothing back to the other connection.
    EXPECT_TRUE(nextPacket(other, 0).empty());
}

TEST_F(HandlerServer, AForcedQuitThatCannotBeWrittenRemovesOnce) {
    // A one-byte send buffer, and one-byte receive buffers for the peers, keep kernel buffering
    // small, so fillSendQueue fills the queue quickly.
    start("TcpSendBuffer 1\n");
    const auto browsers = join(2, 1);
    // The lock is held for the whole check, so no server thread acts between the forced quit and
    // the reads of the tables.
    std::lock_guard lock(tablesMutex());
    fillSendQueue(server().connectionTable->uaidConnection(0));
    // Writing the forced quit fails on the full queue; the user is still removed, and the total
    // drops by exactly one, not two.
    EXPECT_EQ(server().userAgentManager->forceQuit(0, QuitForced), 0);
    EXPECT_EQ(userAgentOf(0), nullptr);
    EXPECT_EQ(server().userAgentManager->total, 1);
}

TEST_F(HandlerServer, AUserRemovedWhileEnteringAurasLeavesNothingBehind) {
    start("TcpSendBuffer 1\n");
    const auto browsers = join(2, 1);
    {
        std::lock_guard lock(tablesMutex());
        fillSendQueue(server().connectionTable->uaidConnection(0));
        // Bob comes close; the AddO that would tell Ann cannot be written.
        Bytes move = trns(1, {0, 0, 0});
        // Called directly under the lock: Bob's move makes the server write an AddO to Ann, and
        // that failed write removes Ann during the handling itself.
        EXPECT_EQ(handleTrans(server().connectionTable->uaidConnection(1), move), 0);
        EXPECT_EQ(userAgentOf(0), nullptr);
        EXPECT_EQ(server().userAgentManager->total, 1);
        // Nothing about Ann is left in Bob's set, count or aura matrix cell.
        EXPECT_EQ(userAgentOf(1)->V1.count(), 0);
        EXPECT_EQ(userAgentOf(1)->in_vaura, 0);
        EXPECT_EQ(server().auraMatrix->cells[1][0], 0);
        // What the handling queued for Bob leaves now, as after the worker's
        // reads, not at the next timer tick.
        armPendingWrites();
    }
    LoopbackPeer& bob = *browsers[1];
    const std::vector<Bytes> told{
        built(writeAddO, 0, 1, 1000, "a.wrl", "user0"),
        built(writeRotT, 0, 1, 1000, krcpAllClientsInAuraExceptMe, Identity,
              std::array<float, 3>{0, 1.8f, 0}),
        built(writeRemv, 1, 1, 1000),
        built(writeMaster, 1, 1, 1),
        built(writeServerInfo, 0, 1, ServerInfoUsers, 1),
    };
    for (const Bytes& expected : told)
        EXPECT_EQ(nextPacket(bob), expected);
}

TEST_F(HandlerServer, WhenTheMasterLeavesTheNextBrowserTakesOver) {
    start();
    const auto browsers = join(2);
    // Bob moves to 1, then Ann to 0, so they come within each other's aura.
    browsers[1]->send(trns(1, {1, 0, 0}));
    browsers[0]->send(trns(0, {0, 0, 0}));
    // Bob's move brings them together: AddO and RotT about Ann, then her Trns.
    for (int told = 0; told < 3; ++told)
        EXPECT_FALSE(nextPacket(*browsers[1]).empty());
    browsers[0]->send(built(writeQuit, 0, 0, std::uint8_t(1)));
    EXPECT_TRUE(browsers[0]->closedByServer());
    const std::vector<Bytes> told{
        built(writeRemv, 1, 1, 1000),
        built(writeMaster, 1, 1, 1),
        built(writeServerInfo, 0, 1, ServerInfoUsers, 1),
    };
    for (const Bytes& expected : told)
        EXPECT_EQ(nextPacket(*browsers[1]), expected);
    // Only the start of the line is checked; the time that follows varies.
    EXPECT_TRUE(logShows("QuitUser ua 0 'user0' time "));
}

TEST_F(HandlerServer, AnApplicationSeesItsOwnReferenceAsIdB) {
    start("KrapAccept True\n");
    LoopbackPeer& app = *peers_.emplace_back(std::make_unique<LoopbackPeer>(port_));
    app.send(registration(hella(app), 4242));
    EXPECT_EQ(nextPacket(app), built(writeReAk, 4242, 0));
    nextPacket(app); // ServerInfo
    LoopbackPeer& browser = hello(1);
    browser.send(built(writeFind, 1, Uodb, "bob", "bob.wrl"));
    for (int own = 0; own < 5; ++own)
        nextPacket(browser);
    // The application learns of the browser's arrival under its own reference.
    EXPECT_EQ(nextPacket(app), built(writeServerInfo, 0, 4242, ServerInfoUsers, 2));
    browser.send(trns(1, {0, 0, 0}));
    EXPECT_EQ(nextPacket(app), built(writeAddO, 1, 4242, 2000, "bob.wrl", "bob"));
    EXPECT_EQ(nextPacket(app), built(writeRotT, 1, 4242, 2000, krcpAllClientsInAuraExceptMe,
                                     Identity, std::array<float, 3>{0, 0, 0}));
    browser.send(trns(1, {1, 0, 0}));
    // The browser's Trns reaches the application readdressed to 4242.
    EXPECT_EQ(nextPacket(app), readdressed(trns(1, {1, 0, 0}), 1, 4242));
}

TEST_F(HandlerServer, ALongNameAndUrlArriveWhole) {
    start();
    LoopbackPeer& browser = hello(0);
    // The largest FindUserObject: its AddO reply is longer than any packet
    // the server takes in.
    const std::string name(100, 'n');
    // The URL takes what is left of the largest body after the name; the ASSERT below confirms the
    // packet is exactly MaxIncomingPacket long.
    const std::string url(MaxIncomingBody - 2 - name.size(), 'u');
    const Bytes find = built(writeFind, 0, Uodb, name, url);
    ASSERT_EQ(find.size(), std::size_t(MaxIncomingPacket));
    browser.send(find);
    // Skips Repl, Master and ServerInfo; the AddO comes fourth.
    for (int before = 0; before < 3; ++before)
        nextPacket(browser);
    const Bytes addO = nextPacket(browser);
    EXPECT_GT(addO.size(), std::size_t(MaxIncomingPacket));
    EXPECT_EQ(addO, built(writeAddO, 0, 0, 1000, url, name));
}

} // namespace

namespace {

struct ForeignChange {
    const char* name;
    // A plain function pointer: the captureless lambdas in the cases convert to it.
    Bytes (*packet)(int sender, std::int32_t objectId);
    const char* what; // as the warning names it
};

void PrintTo(const ForeignChange& c, std::ostream* out) {
    *out << c.name;
}

Bytes textAppl(int sender, std::int32_t objectId, std::int32_t subId, std::string_view text) {
    Bytes data(text.begin(), text.end());
    // The terminating zero makes the text well formed, so only ownership can be why the packet is
    // dropped.
    data.push_back(0);
    return built(writeAppl, 0, sender, objectId, subId, krcpAllClientsInAuraExceptMe,
                 std::span<const std::uint8_t>(data));
}

class ForeignChanges : public HandlerServer, public ::testing::WithParamInterface<ForeignChange> {};

TEST_P(ForeignChanges, AreDroppedForBrowsers) {
    start();
    const auto browsers = join(2);
    std::array<float, 3> annAt;
    std::string annName, annUrl;
    {
        std::lock_guard lock(tablesMutex());
        annAt = userAgentOf(0)->position;
        annName = userAgentOf(0)->name;
        annUrl = userAgentOf(0)->className;
    }
    // Browser 1 sends the change on Ann's object id.
    browsers[1]->send(GetParam().packet(1, firstObjectId(0)));
    EXPECT_TRUE(logShows(std::string("[W] ") + GetParam().what +
                         " from UA 1 on con 1 to UA 0, which it does not own. dropped\n"))
        << log();
    // The warning is the handler's last word: nothing of Ann has changed.
    std::lock_guard lock(tablesMutex());
    EXPECT_EQ(userAgentOf(0)->position, annAt);
    EXPECT_EQ(userAgentOf(0)->name, annName);
    EXPECT_EQ(userAgentOf(0)->className, annUrl);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ForeignChanges,
    ::testing::Values(
        ForeignChange{"Trans",
                      [](int s, std::int32_t o) {
                          return built(writeTrns, 0, s, o, krcpAllClientsInAuraExceptMe,
                                       std::array<float, 3>{99, 0, 0});
                      },
                      "trans"},
        ForeignChange{"Rot",
                      [](int s, std::int32_t o) {
                          return built(writeRota, 0, s, o, krcpAllClientsInAuraExceptMe,
                                       std::array<float, 9>{0, 1, 0, 1, 0, 0, 0, 0, 1});
                      },
                      "rot"},
        ForeignChange{"RotTrans",
                      [](int s, std::int32_t o) {
                          return built(writeRotT, 0, s, o, krcpAllClientsInAuraExceptMe, Identity,
                                       std::array<float, 3>{99, 0, 0});
                      },
                      "rottrans"},
        ForeignChange{"SetAttribute",
                      [](int s, std::int32_t o) { return textAppl(s, o, SubSetAttribute, "x"); },
                      "SetAttribute"},
        ForeignChange{"Name", [](int s, std::int32_t o) { return textAppl(s, o, SubName, "evil"); },
                      "Name"},
        ForeignChange{"ChangeURL",
                      [](int s, std::int32_t o) { return textAppl(s, o, SubChangeURL, "x.wrl"); },
                      "ChangeURL"},
        // Messages whose object receivers take for the sender.
        ForeignChange{"Send", [](int s, std::int32_t o) { return textAppl(s, o, SubSend, "hi"); },
                      "Send"},
        ForeignChange{"ApplicationMessage",
                      [](int s, std::int32_t o) { return textAppl(s, o, SubApplication, "hi"); },
                      "message"},
        ForeignChange{"Sys1", [](int s, std::int32_t o) { return built(writeSys1, 0, s, o, 1); },
                      "Sys1"},
        ForeignChange{"Sys2",
                      [](int s, std::int32_t o) {
                          return built(writeSys2, 0, s, o, std::array<float, 3>{1, 2, 3},
                                       std::int16_t(4));
                      },
                      "Sys2"}),
    [](const auto& info) { return std::string(info.param.name); });

// An application acts for the objects it registered, not for a browser's
// avatar: the same packets from it are dropped as well.
TEST_P(ForeignChanges, AreDroppedForApplications) {
    start("KrapAccept True\n");
    LoopbackPeer& app = *peers_.emplace_back(std::make_unique<LoopbackPeer>(port_));
    const int con = hella(app);
    app.send(registration(con, 4242));
    EXPECT_EQ(nextPacket(app), built(writeReAk, 4242, 0));
    LoopbackPeer& browser = hello(1);
    browser.send(built(writeFind, 1, Uodb, "bob", "bob.wrl"));
    // Bob's arrival is complete before his fields are read.
    ASSERT_TRUE(answersRoundTrip(browser, 1));
    std::string bobName;
    {
        std::lock_guard lock(tablesMutex());
        bobName = userAgentOf(1)->name;
    }
    // The application sends as uaid 0 on Bob's object, which it did not register.
    app.send(GetParam().packet(0, firstObjectId(1)));
    EXPECT_TRUE(logShows(std::string("[W] ") + GetParam().what + " from UA 0 on con " +
                         std::to_string(con) + " to UA 1, which it does not own. dropped\n"))
        << log();
    std::lock_guard lock(tablesMutex());
    EXPECT_EQ(userAgentOf(1)->name, bobName);
    // Bob's position is still the one the server gave him on arrival.
    EXPECT_EQ(userAgentOf(1)->position, (std::array<float, 3>{0, 1.8f, 0}));
}

} // namespace
