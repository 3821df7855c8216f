// The worker's routing shared by both builds, against connections of the
// test's own: which calls a socket event or a re-dispatch makes, and how the
// connection is registered again afterwards.

#include "worker.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace win;

// The three ids are handed to the Worker at 78 in this order. The tests post them to their own
// thread's queue, so they only need to differ from each other and from the WM_USER + 9 that 167
// posts as a foreign message.
constexpr UINT SocketEvent = WM_USER + 1;
constexpr UINT Redispatch = WM_USER + 2;
constexpr UINT WorkerExit = WM_USER + 3;

// Listener is in neither slot, so find returns -1 for it; 156 still expects an accept, so
// FD_ACCEPT is expected to be handled without a slot lookup.
constexpr SOCKET Listener = 50;
constexpr SOCKET First = 51; // connection 0

// Two connection slots; every call is noted as a word.
class FakeConnections final : public worker::WorkerConnections {
  public:
    // Cleared at 119 to stand for a stopped server, when every route and redispatch is expected to
    // make no call at all.
    bool ready() const override { return tables; }
    int count() const override { return 2; }
    // Once close, or a read with closeOnRead set, writes INVALID_SOCKET into slot 0, First no
    // longer maps to 0; 105 relies on this to show the connection gone.
    int find(SOCKET s) const override { return s == sockets[0] ? 0 : s == sockets[1] ? 1 : -1; }
    SOCKET socketOf(int con) const override { return sockets[std::size_t(con)]; }
    int& eventMask(int con) override { return masks[std::size_t(con)]; }
    // One flag answers for every slot; 90 sets it so that FD_WRITE is expected to stay in the
    // re-registered mask.
    bool writeRegistered(int) const override { return writeArmed; }
    int registerSocket(SOCKET s, long mask) override {
        calls.push_back("register " + std::to_string(s) + " " + std::to_string(mask));
        return 0;
    }
    void accept(SOCKET s) override { calls.push_back("accept " + std::to_string(s)); }
    void read(int con) override {
        calls.push_back("read " + std::to_string(con));
        if (closeOnRead)
            sockets[std::size_t(con)] = INVALID_SOCKET;
    }
    void write(int con, SOCKET) override { calls.push_back("write " + std::to_string(con)); }
    void close(int con) override {
        calls.push_back("close " + std::to_string(con));
        sockets[std::size_t(con)] = INVALID_SOCKET;
        masks[std::size_t(con)] = 0;
    }
    // pending and dispatchPending share packetsWaiting. With 2 waiting, the read at 91 leaves 2,
    // so a redispatch is posted; the redispatch at 98 drops the count to 1, which is still
    // pending, so it posts again.
    bool pending(int) const override { return packetsWaiting > 0; }
    void dispatchPending(int con) override {
        calls.push_back("dispatch " + std::to_string(con));
        --packetsWaiting;
    }
    void postRedispatch(int con) override { calls.push_back("post " + std::to_string(con)); }
    void afterReregistering() override { calls.push_back("after"); }

    bool tables = true;
    bool writeArmed = false;
    bool closeOnRead = false;
    int packetsWaiting = 0;
    std::vector<SOCKET> sockets{First, INVALID_SOCKET};
    std::vector<int> masks{0, 0};
    std::vector<std::string> calls;
};

class WorkerRouting : public ::testing::Test {
  protected:
    // WSAMAKESELECTREPLY puts the event in the low word and the error in the high word; the mutex
    // is held here just as 97 and 122 hold it around direct calls.
    void route(long event, int error = 0) {
        std::lock_guard lock(mutex_);
        worker_.routeSocketEvent(First, WSAMAKESELECTREPLY(unsigned(event), unsigned(error)));
    }

    // Renders a mask in decimal, matching the text that registerSocket records.
    static std::string mask(long bits) { return std::to_string(bits); }

    FakeConnections connections_;
    StateMutex mutex_;
    // Declared after connections_ and mutex_, so both are constructed before the worker that is
    // given them.
    worker::Worker worker_{connections_, mutex_, {SocketEvent, Redispatch, WorkerExit}};
};

TEST_F(WorkerRouting, AReadWithNothingLeftAsksForReadsAndCloseAgain) {
    route(FD_READ);
    EXPECT_EQ(
        connections_.calls,
        (std::vector<std::string>{"read 0", "register 51 " + mask(worker::ReadAndClose), "after"}));
}

TEST_F(WorkerRouting, AReadThatLeavesPacketsWaitingPostsARedispatchAndWantsOnlyTheClose) {
    connections_.packetsWaiting = 2;
    connections_.writeArmed = true; // a queue waiting keeps its write event
    route(FD_READ);
    EXPECT_EQ(connections_.calls,
              (std::vector<std::string>{"read 0", "post 0",
                                        "register 51 " + mask(FD_CLOSE | FD_WRITE), "after"}));
    connections_.calls.clear();
    {
        std::lock_guard lock(mutex_);
        worker_.redispatch(0);
    }
    EXPECT_EQ(connections_.calls,
              (std::vector<std::string>{"dispatch 0", "post 0",
                                        "register 51 " + mask(FD_CLOSE | FD_WRITE), "after"}));
}

TEST_F(WorkerRouting, AConnectionClosedByItsReadIsNotRegisteredAgain) {
    connections_.closeOnRead = true;
    route(FD_READ);
    EXPECT_EQ(connections_.calls, (std::vector<std::string>{"read 0", "after"}));
}

// With an error set, the read is expected to make no call, not even the after hook, while the
// close still closes slot 0.
TEST_F(WorkerRouting, ErrorsEndOnlyCloses) {
    route(FD_READ, WSAECONNRESET);
    EXPECT_TRUE(connections_.calls.empty());
    route(FD_CLOSE, WSAECONNRESET);
    EXPECT_EQ(connections_.calls, (std::vector<std::string>{"close 0", "after"}));
}

TEST_F(WorkerRouting, NothingIsRoutedWhileTheServerIsStoppedOrToUnknownSockets) {
    connections_.tables = false;
    route(FD_READ);
    {
        std::lock_guard lock(mutex_);
        worker_.redispatch(0);
    }
    connections_.tables = true;
    {
        std::lock_guard lock(mutex_);
        // 77 matches no slot, slot 1 holds INVALID_SOCKET and 2 equals count(), so none of the
        // three may reach the connections.
        worker_.routeSocketEvent(77, WSAMAKESELECTREPLY(unsigned(FD_READ), 0));
        worker_.redispatch(1); // a free slot
        worker_.redispatch(2); // no such slot
    }
    EXPECT_TRUE(connections_.calls.empty());
}

// A thread that takes an event just before the socket is closed elsewhere
// still holds it when the number may belong to a newer connection.
TEST_F(WorkerRouting, AnEventWhoseSocketClosedWhileItWasHeldIsDropped) {
    for (const bool closedMeanwhile : {false, true}) {
        SCOPED_TRACE(closedMeanwhile ? "closed meanwhile" : "still open");
        connections_.calls.clear();
        // Restored on each pass, since the close in the first pass leaves slot 0 at
        // INVALID_SOCKET.
        connections_.sockets[0] = First;
        PostThreadMessageA(GetCurrentThreadId(), SocketEvent, First,
                           WSAMAKESELECTREPLY(unsigned(FD_CLOSE), 0));
        MSG held;
        // The event is off the queue before any purge, so the purge cannot take held back; handle
        // must drop it on its own.
        ASSERT_TRUE(PeekMessageA(&held, nullptr, 0, 0, PM_REMOVE));
        if (closedMeanwhile)
            purgePostedMessages(SocketEvent, First);
        EXPECT_TRUE(worker_.handle(held));
        const std::vector<std::string> expected =
            closedMeanwhile ? std::vector<std::string>{}
                            : std::vector<std::string>{"close 0", "after"};
        EXPECT_EQ(connections_.calls, expected);
    }
}

TEST_F(WorkerRouting, AcceptsGoToTheBuildWithTheirSocket) {
    std::lock_guard lock(mutex_);
    worker_.routeSocketEvent(Listener, WSAMAKESELECTREPLY(unsigned(FD_ACCEPT), 0));
    EXPECT_EQ(connections_.calls, std::vector<std::string>{"accept 50"});
}

TEST_F(WorkerRouting, TheLoopHandlesThreadMessagesUntilItsExitAndRunsTheBatchHook) {
    // Static so that the capture-free lambda at 169 can count into it; reset because a static
    // keeps its value across runs of the test.
    static int batches;
    batches = 0;
    connections_.packetsWaiting = 1;
    // Handled in order: the redispatch finds one packet, dispatches it down to zero and so
    // registers ReadAndClose with no post; the foreign id is ignored; WorkerExit ends run.
    PostThreadMessageA(GetCurrentThreadId(), Redispatch, 0, 0);
    PostThreadMessageA(GetCurrentThreadId(), WM_USER + 9, 0, 0); // not the worker's
    PostThreadMessageA(GetCurrentThreadId(), WorkerExit, 0, 0);
    worker_.run([] { ++batches; });
    EXPECT_EQ(connections_.calls,
              (std::vector<std::string>{"dispatch 0", "register 51 " + mask(worker::ReadAndClose),
                                        "after"}));
    EXPECT_EQ(batches, 0) << "the exit came in the same batch";
}

} // namespace
