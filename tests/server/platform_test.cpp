// The platform layer: posted messages between threads, and socket events in
// the manner of asynchronous select with their re-enabling rules.

#include "eventually.h"
#include "frame.h"
#include "platform/messages.h"
#include "platform/winsock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <fcntl.h>
#include <future>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace win;

constexpr UINT WM_TEST_SOCKET = WM_USER + 7;
constexpr UINT_PTR WatchdogTimer = 99;
constexpr UINT WM_MARKER = WM_USER + 8;

std::deque<MSG> received;

LRESULT recordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_CREATE && message != WM_DESTROY)
        received.push_back(MSG{window, message, wParam, lParam});
    return 0;
}

TEST(PostedMessages, ReachAThreadInOrder) {
    struct Seen {
        std::vector<WPARAM> values;
    } seen;
    const DWORD thread = CreateThread(
        [](void* argument) -> DWORD {
            auto* out = static_cast<Seen*>(argument);
            MSG message;
            while (GetMessageA(&message) && message.message != WM_USER + 1)
                out->values.push_back(message.wParam);
            return 0;
        },
        &seen);
    ASSERT_NE(thread, 0u);
    for (WPARAM i = 0; i < 5; ++i)
        EXPECT_TRUE(PostThreadMessageA(thread, WM_USER, i, 0));
    PostThreadMessageA(thread, WM_USER + 1, 0, 0);
    WaitForThread(thread);
    EXPECT_EQ(seen.values, (std::vector<WPARAM>{0, 1, 2, 3, 4}));
    EXPECT_FALSE(PostThreadMessageA(0, WM_USER, 0, 0)) << "no thread has id 0";
}

TEST(PostedMessages, WorkerMessagesFallBackToTheMainWindow) {
    received.clear();
    const HWND window = CreateWindowA("test", recordingProcedure);
    {
        std::lock_guard lock(tablesMutex());
        resetServerState();
        server().mainWindow = window;
        postToWorker(WM_REDISPATCH, 3, 0);
        resetServerState();
    }
    MSG message;
    ASSERT_TRUE(GetMessageA(&message));
    DispatchMessageA(&message);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].message, WM_REDISPATCH);
    EXPECT_EQ(received[0].wParam, 3u);
    DestroyWindow(window);
}

// A thread whose window was the latest waits in the poller; when another
// thread makes a window the poller moves there, and the first thread must
// still get what is posted to it, however the hand-over meets its wait.
TEST(PostedMessages, AThreadThatHandsThePollerOnStillGetsItsMessages) {
    struct Waiter {
        std::promise<DWORD> started;
        std::atomic<bool> got{false};
    };
    const auto waitForOneMessage = [](void* argument) -> DWORD {
        auto* waiter = static_cast<Waiter*>(argument);
        CreateWindowA("waiter", DefWindowProcA);
        waiter->started.set_value(GetCurrentThreadId());
        MSG message;
        while (GetMessageA(&message) && message.message != WM_USER + 1) {
        }
        waiter->got = true;
        return 0;
    };
    for (int round = 0; round < 20; ++round) {
        // Heap-held: a first thread that never wakes is left behind with it.
        auto* first = new Waiter;
        Waiter second;
        const DWORD firstThread = CreateThread(waitForOneMessage, first);
        first->started.get_future().wait();
        // The second window takes the poller, maybe while the first thread
        // is on its way into it or already waiting there.
        const DWORD secondThread = CreateThread(waitForOneMessage, &second);
        second.started.get_future().wait();
        PostThreadMessageA(firstThread, WM_USER + 1, 0, 0);
        const bool got = eventually([first] { return first->got.load(); });
        EXPECT_TRUE(got) << "round " << round;
        PostThreadMessageA(secondThread, WM_USER + 1, 0, 0);
        WaitForThread(secondThread);
        if (!got)
            return;
        WaitForThread(firstThread);
        delete first;
    }
}

// A window on the test thread receiving the events of real loopback sockets.
class SocketEvents : public ::testing::Test {
  protected:
    void SetUp() override {
        received.clear();
        window_ = CreateWindowA("test", recordingProcedure);
        // Fails a wait for an event that never comes instead of hanging.
        SetTimer(window_, WatchdogTimer, 3000, nullptr);
        listener_ = win::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(win::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(win::listen(listener_, 5), 0);
        socklen_t length = sizeof address;
        win::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, marker_), 0);
        ASSERT_EQ(WSAAsyncSelect(marker_[0], window_, WM_MARKER, FD_READ), 0);
    }
    void TearDown() override {
        for (int fd : clients_)
            ::close(fd);
        for (SOCKET s : accepted_)
            closesocket(s);
        closesocket(listener_);
        closesocket(marker_[0]);
        ::close(marker_[1]);
        KillTimer(window_, WatchdogTimer);
        DestroyWindow(window_);
    }

    int connectClient() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(std::uint16_t(port_));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        clients_.push_back(fd);
        return fd;
    }

    SOCKET acceptOne() {
        SOCKET s = INVALID_SOCKET;
        eventually([&] { return (s = win::accept(listener_, nullptr, nullptr)) != INVALID_SOCKET; });
        accepted_.push_back(s);
        return s;
    }

    // The next message for the window; the watchdog timer bounds the wait.
    MSG next() {
        MSG message;
        while (received.empty() && GetMessageA(&message))
            DispatchMessageA(&message);
        MSG front = received.front();
        received.pop_front();
        return front;
    }

    u_long waitingBytes(SOCKET s) {
        u_long waiting = 0;
        EXPECT_EQ(ioctlsocket(s, FIONREAD, &waiting), 0);
        return waiting;
    }

    // The next socket event's word; the watchdog fails the wait.
    LPARAM nextEvent() {
        const MSG message = next();
        EXPECT_EQ(message.message, WM_TEST_SOCKET)
            << (message.message == WM_TIMER ? "no event came" : "an unexpected message came");
        return message.lParam;
    }

    // True when no socket event waits for the window, nor comes of what has
    // happened so far. The marker socket is made readable last: the poller
    // reports every socket that was ready before it no later than the
    // marker, and posts all it reports at once, so once the marker's event
    // has come every event that was due has come too.
    bool quiet() {
        EXPECT_EQ(::write(marker_[1], "m", 1), 1);
        bool quiet = true;
        bool marked = false;
        while (!marked) {
            const MSG message = next();
            marked = message.message == WM_MARKER;
            if (message.message == WM_TIMER) {
                ADD_FAILURE() << "the marker's event did not come";
                return false;
            }
            quiet = quiet && message.message != WM_TEST_SOCKET;
        }
        // What the poller posted with the marker.
        for (MSG message; PeekMessageA(&message, nullptr, 0, 0, 0);)
            quiet = quiet && message.message != WM_TEST_SOCKET;
        char byte;
        EXPECT_EQ(win::recv(marker_[0], &byte, 1, 0), 1);
        return quiet;
    }

    HWND window_ = nullptr;
    SOCKET listener_ = INVALID_SOCKET;
    int port_ = 0;
    int marker_[2] = {-1, -1};
    std::vector<int> clients_;
    std::vector<SOCKET> accepted_;
};

TEST_F(SocketEvents, AcceptIsPostedAgainOnlyAfterAccept) {
    ASSERT_EQ(WSAAsyncSelect(listener_, window_, WM_TEST_SOCKET, FD_ACCEPT), 0);
    connectClient();
    connectClient();
    EXPECT_EQ(nextEvent(), WSAMAKESELECTREPLY(FD_ACCEPT, 0));
    EXPECT_TRUE(quiet()) << "a second connection waits for the accept";
    acceptOne();
    EXPECT_EQ(nextEvent(), WSAMAKESELECTREPLY(FD_ACCEPT, 0));
}

TEST_F(SocketEvents, ReadIsPostedAgainOnlyAfterRecv) {
    const int client = connectClient();
    const SOCKET s = acceptOne();
    ASSERT_EQ(WSAAsyncSelect(s, window_, WM_TEST_SOCKET, FD_READ | FD_CLOSE), 0);
    ASSERT_EQ(::write(client, "0123456789", 10), 10);
    EXPECT_EQ(nextEvent(), WSAMAKESELECTREPLY(FD_READ, 0));
    ASSERT_EQ(::write(client, "abc", 3), 3);
    ASSERT_TRUE(eventually([&] { return waitingBytes(s) == 13; }));
    EXPECT_TRUE(quiet());
    char bytes[5];
    ASSERT_EQ(win::recv(s, bytes, 5, 0), 5);
    EXPECT_EQ(nextEvent(), WSAMAKESELECTREPLY(FD_READ, 0)) << "8 bytes still wait";
    EXPECT_EQ(waitingBytes(s), 8u);
}

TEST_F(SocketEvents, WriteIsPostedAgainOnlyAfterASendThatWouldBlock) {
    const int client = connectClient();
    const SOCKET s = acceptOne();
    ASSERT_EQ(WSAAsyncSelect(s, window_, WM_TEST_SOCKET, FD_WRITE), 0);
    EXPECT_EQ(nextEvent(), WSAMAKESELECTREPLY(FD_WRITE, 0));
    const char byte = 'x';
    ASSERT_EQ(win::send(s, &byte, 1, 0), 1);
    EXPECT_TRUE(quiet()) << "a send that went through re-enables nothing";
    // A small send buffer fills after a few sends, where the system would
    // grow it to megabytes.
    const int small = 8192;
    ASSERT_EQ(win::setsockopt(s, SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
    std::vector<char> block(65536, 'y');
    std::size_t sent = 1;
    for (int n; (n = win::send(s, block.data(), int(block.size()), 0)) > 0;)
        sent += std::size_t(n);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    std::vector<char> sink(1 << 20);
    ::fcntl(client, F_SETFL, O_NONBLOCK);
    std::size_t received = 0;
    EXPECT_TRUE(eventually([&] {
        for (ssize_t n; (n = ::read(client, sink.data(), sink.size())) > 0;)
            received += std::size_t(n);
        return received == sent;
    }));
    EXPECT_EQ(nextEvent(), WSAMAKESELECTREPLY(FD_WRITE, 0));
}

TEST_F(SocketEvents, CloseCarriesTheResetError) {
    const int graceful = connectClient();
    const SOCKET first = acceptOne();
    const int aborted = connectClient();
    const SOCKET second = acceptOne();
    ASSERT_EQ(WSAAsyncSelect(first, window_, WM_TEST_SOCKET, FD_READ | FD_CLOSE), 0);
    ASSERT_EQ(WSAAsyncSelect(second, window_, WM_TEST_SOCKET, FD_READ | FD_CLOSE), 0);
    ::shutdown(graceful, SHUT_WR);
    const MSG closed = next();
    EXPECT_EQ(closed.wParam, WPARAM(first));
    EXPECT_EQ(closed.lParam, WSAMAKESELECTREPLY(FD_CLOSE, 0));
    const linger reset{1, 0};
    ::setsockopt(aborted, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(aborted);
    clients_.pop_back();
    const MSG broken = next();
    EXPECT_EQ(broken.wParam, WPARAM(second));
    EXPECT_EQ(broken.lParam, WSAMAKESELECTREPLY(FD_CLOSE, WSAECONNRESET));
}

TEST_F(SocketEvents, ClosingASocketDropsItsQueuedEvents) {
    const int client = connectClient();
    const SOCKET s = acceptOne();
    ASSERT_EQ(WSAAsyncSelect(s, window_, WM_TEST_SOCKET, FD_READ), 0);
    ASSERT_EQ(::write(client, "x", 1), 1);
    // Take the event and queue it again, as a forwarding window does.
    const MSG event = next();
    ASSERT_EQ(event.lParam, WSAMAKESELECTREPLY(FD_READ, 0));
    PostMessageA(window_, event.message, event.wParam, event.lParam);
    closesocket(s);
    accepted_.clear();
    // A socket made now may get the same number; the old event must not reach it.
    EXPECT_TRUE(quiet());
}

// An event a thread has taken is beyond the purge; it learns instead that
// the socket closed meanwhile (on another thread, as a worker's sockets do).
TEST_F(SocketEvents, AnEventHeldWhileItsSocketClosesIsKnownAsPurged) {
    const int client = connectClient();
    const SOCKET s = acceptOne();
    connectClient();
    const SOCKET other = acceptOne();
    ASSERT_EQ(WSAAsyncSelect(s, window_, WM_TEST_SOCKET, FD_READ), 0);
    ASSERT_EQ(WSAAsyncSelect(other, window_, WM_TEST_SOCKET, FD_READ), 0);
    ASSERT_EQ(::write(client, "x", 1), 1);
    const MSG held = next();
    ASSERT_EQ(held.wParam, WPARAM(s));
    EXPECT_FALSE(MessagePurged(held));
    std::thread([&] { closesocket(other); }).join();
    EXPECT_FALSE(MessagePurged(held)) << "another socket closed";
    std::thread([&] { closesocket(s); }).join();
    accepted_.clear();
    EXPECT_TRUE(MessagePurged(held));
    // The next socket may get the old number; its own events are its own.
    const int newcomer = connectClient();
    const SOCKET again = acceptOne();
    ASSERT_EQ(WSAAsyncSelect(again, window_, WM_TEST_SOCKET, FD_READ), 0);
    ASSERT_EQ(::write(newcomer, "y", 1), 1);
    const MSG fresh = next();
    ASSERT_EQ(fresh.wParam, WPARAM(again));
    EXPECT_FALSE(MessagePurged(fresh));
}

} // namespace
