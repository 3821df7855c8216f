/*
 * Maps the Winsock calls onto POSIX sockets: every socket is non-blocking, failures store a
 * Winsock code in a per-thread last error, and results pass through otherwise. accept, recv and
 * send re-arm their async-select event in the poller after each call, and closesocket removes the
 * socket from it before the descriptor is closed. select is built on poll over the fd_set arrays.
 */
#include "platform/winsock.h"

#include "platform/event_loop.h"

#include <atomic>
#include <cerrno>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace win {
namespace {

// WSAStartup calls minus WSACleanup calls; no other call checks it.
std::atomic<int> startCount{0};
thread_local int lastError = 0;

// Any errno not listed becomes WSAEFAULT.
int toWinsockError(int error) {
    switch (error) {
    case EAGAIN:
    case EINPROGRESS:
        return WSAEWOULDBLOCK;
    case EINTR:
        return WSAEINTR;
    case EBADF:
        return WSAEBADF;
    case EACCES:
        return WSAEACCES;
    case EFAULT:
        return WSAEFAULT;
    case EINVAL:
        return WSAEINVAL;
    case EMFILE:
    case ENFILE:
        return WSAEMFILE;
    case ENOTSOCK:
        return WSAENOTSOCK;
    case EADDRINUSE:
        return WSAEADDRINUSE;
    case ENETDOWN:
        return WSAENETDOWN;
    case ECONNABORTED:
        return WSAECONNABORTED;
    case ECONNRESET:
        return WSAECONNRESET;
    case ENOBUFS:
    case ENOMEM:
        return WSAENOBUFS;
    case ENOTCONN:
        return WSAENOTCONN;
    case EPIPE:
        return WSAESHUTDOWN;
    case ETIMEDOUT:
        return WSAETIMEDOUT;
    case ECONNREFUSED:
        return WSAECONNREFUSED;
    default:
        return WSAEFAULT;
    }
}

// Reads errno, so it must run before anything else can change it.
int failed() {
    lastError = toWinsockError(errno);
    return SOCKET_ERROR;
}

int checked(int result) {
    return result < 0 ? failed() : result;
}

} // namespace

int WSAStartup(unsigned short version, WSADATA* data) {
    ++startCount;
    if (data)
        data->wVersion = version;
    return 0;
}

// compare_exchange_weak reloads `count` on failure; the loop only ever decrements a positive
// count, and a count of 0 reports WSANOTINITIALISED.
int WSACleanup() {
    int count = startCount.load();
    while (count > 0 && !startCount.compare_exchange_weak(count, count - 1)) {
    }
    if (count > 0)
        return 0;
    lastError = WSANOTINITIALISED;
    return SOCKET_ERROR;
}

int WSAGetLastError() {
    return lastError;
}

SOCKET socket(int family, int type, int protocol) {
    // Every socket is non-blocking, so a call that would wait fails with WSAEWOULDBLOCK instead.
    return checked(::socket(family, type | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol));
}

int bind(SOCKET s, const sockaddr* address, socklen_t length) {
    // A port whose last connections are still winding down can be bound
    // again at once, as on the system this server was written for; a port
    // another program listens on is still refused.
    const int on = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    return checked(::bind(s, address, length));
}

int listen(SOCKET s, int backlog) {
    return checked(::listen(s, backlog));
}

SOCKET accept(SOCKET s, sockaddr* address, socklen_t* length) {
    const int result = ::accept4(s, address, length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    // errno is saved around reenable, whose work may change it, so the caller sees the error of
    // accept4 itself.
    const int error = errno;
    loop::reenable(s, FD_ACCEPT);
    errno = error;
    return checked(result);
}

int recv(SOCKET s, void* buffer, int length, int flags) {
    const ssize_t result = ::recv(s, buffer, static_cast<size_t>(length), flags | MSG_DONTWAIT);
    const int error = errno;
    // FD_READ is re-armed after every recv, failed or not; examineSocket posts it again only if
    // bytes are still waiting.
    loop::reenable(s, FD_READ);
    errno = error;
    return checked(static_cast<int>(result));
}

int send(SOCKET s, const void* buffer, int length, int flags) {
    const ssize_t result =
        ::send(s, buffer, static_cast<size_t>(length), flags | MSG_DONTWAIT | MSG_NOSIGNAL);
    if (result >= 0)
        return static_cast<int>(result);
    const int error = errno;
    // FD_WRITE is re-armed only after a send would block; a successful send leaves it unposted.
    if (error == EAGAIN)
        loop::reenable(s, FD_WRITE);
    errno = error;
    return failed();
}

int setsockopt(SOCKET s, int level, int name, const void* value, socklen_t length) {
    return checked(::setsockopt(s, level, name, value, length));
}

int getpeername(SOCKET s, sockaddr* address, socklen_t* length) {
    return checked(::getpeername(s, address, length));
}

int getsockname(SOCKET s, sockaddr* address, socklen_t* length) {
    return checked(::getsockname(s, address, length));
}

int ioctlsocket(SOCKET s, unsigned long command, u_long* argument) {
    // FIONREAD is the only command; any other fails with WSAEINVAL.
    if (command != FIONREAD) {
        lastError = WSAEINVAL;
        return SOCKET_ERROR;
    }
    int waiting = 0;
    if (::ioctl(s, FIONREAD, &waiting) < 0)
        return failed();
    *argument = static_cast<u_long>(waiting);
    return 0;
}

int shutdown(SOCKET s, int how) {
    return checked(::shutdown(s, how));
}

int closesocket(SOCKET s) {
    // Forgetting first deletes the descriptor from epoll and purges its queued notifications
    // before the number can be reused by the next socket.
    loop::forgetSocket(s);
    return checked(::close(s));
}

bool FdIsSet(SOCKET s, const fd_set* set) {
    for (unsigned i = 0; i < set->fd_count; ++i)
        if (set->fd_array[i] == s)
            return true;
    return false;
}

int select(int, fd_set* readable, fd_set* writable, fd_set* failedSet, const timeval* timeout) {
    std::vector<pollfd> probes;
    auto gather = [&](fd_set* set, short events) {
        if (set)
            for (unsigned i = 0; i < set->fd_count; ++i)
                probes.push_back({set->fd_array[i], events, 0});
    };
    // Probes are appended readable, writable, failed in that order, and keepReady walks them with
    // the shared `next` in the same order, so the two sequences must stay matched.
    gather(readable, POLLIN);
    gather(writable, POLLOUT);
    gather(failedSet, POLLPRI);
    // For example 2 s and 500000 µs give 2500 ms; below a millisecond rounds down to 0, and a null
    // timeout waits forever with -1.
    const int milliseconds =
        timeout ? static_cast<int>(timeout->tv_sec * 1000 + timeout->tv_usec / 1000) : -1;
    if (::poll(probes.data(), probes.size(), milliseconds) < 0)
        return failed();

    int ready = 0;
    size_t next = 0;
    auto keepReady = [&](fd_set* set, short events) {
        if (!set)
            return;
        fd_set kept;
        for (unsigned i = 0; i < set->fd_count; ++i, ++next)
            if (probes[next].revents & (events | POLLERR | POLLHUP))
                FdSet(set->fd_array[i], &kept);
        ready += static_cast<int>(kept.fd_count);
        *set = kept;
    };
    keepReady(readable, POLLIN);
    keepReady(writable, POLLOUT);
    keepReady(failedSet, POLLPRI);
    // A socket ready in two sets is counted twice.
    return ready;
}

int WSAAsyncSelect(SOCKET s, HWND window, UINT message, long mask) {
    // A mask of 0 cancels the events while keeping the earlier message for the purge on close.
    return checked(loop::registerSocket(s, window, message, mask));
}

} // namespace win
