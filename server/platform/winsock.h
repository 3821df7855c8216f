// Sockets under the WinSock names the server calls.
//
// Sockets are non-blocking. Event notification works like asynchronous
// select: WSAAsyncSelect names the window and message that receive the
// events of a mask, and each event is posted once until the call that
// re-enables it (recv for FD_READ, a send that would block for FD_WRITE,
// accept for FD_ACCEPT) or until the socket is registered again.
#pragma once

#include "platform/messages.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cstddef>

namespace win {

using SOCKET = int;
using u_long = unsigned long;
constexpr SOCKET INVALID_SOCKET = -1;
constexpr int SOCKET_ERROR = -1;

// Event bits of WSAAsyncSelect and of the event word of a notification.
constexpr long FD_READ = 1;
constexpr long FD_WRITE = 2;
constexpr long FD_ACCEPT = 8;
constexpr long FD_CLOSE = 32;

constexpr int WSAEINTR = 10004;
constexpr int WSAEBADF = 10009;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAESHUTDOWN = 10058;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSANOTINITIALISED = 10093;

constexpr unsigned WSAGETSELECTEVENT(LPARAM word) {
    return static_cast<unsigned>(word) & 0xFFFF;
}
constexpr unsigned WSAGETSELECTERROR(LPARAM word) {
    return (static_cast<unsigned>(word) >> 16) & 0xFFFF;
}
constexpr LPARAM WSAMAKESELECTREPLY(unsigned event, unsigned error) {
    return static_cast<LPARAM>((error & 0xFFFF) << 16 | (event & 0xFFFF));
}

struct WSADATA {
    unsigned short wVersion = 0;
};
constexpr unsigned short MAKEWORD(unsigned low, unsigned high) {
    return static_cast<unsigned short>((low & 0xFF) | (high & 0xFF) << 8);
}

// Counts starts; each WSACleanup releases one and fails with
// WSANOTINITIALISED when none is left.
int WSAStartup(unsigned short version, WSADATA* data);
int WSACleanup();
int WSAGetLastError();

SOCKET socket(int family, int type, int protocol);
int bind(SOCKET s, const sockaddr* address, socklen_t length);
// The backlog that asks for the longest listen queue the system allows (the
// system cuts any larger number down to its own limit).
constexpr int SystemMaxBacklog = 0x7FFFFFFF;
int listen(SOCKET s, int backlog);
SOCKET accept(SOCKET s, sockaddr* address, socklen_t* length);
int recv(SOCKET s, void* buffer, int length, int flags);
int send(SOCKET s, const void* buffer, int length, int flags);
int setsockopt(SOCKET s, int level, int name, const void* value, socklen_t length);
int getpeername(SOCKET s, sockaddr* address, socklen_t* length);
int getsockname(SOCKET s, sockaddr* address, socklen_t* length);
int ioctlsocket(SOCKET s, unsigned long command, u_long* argument);
// Ends one direction of a connection: SD_SEND sends the end of the stream
// after what was sent.
constexpr int SD_SEND = 1;
int shutdown(SOCKET s, int how);
int closesocket(SOCKET s);

// WinSock's own set: a count and an array of sockets.
struct fd_set {
    unsigned fd_count = 0;
    SOCKET fd_array[64] = {};
};
inline void FdZero(fd_set* set) {
    set->fd_count = 0;
}
inline void FdSet(SOCKET s, fd_set* set) {
    if (set->fd_count < 64)
        set->fd_array[set->fd_count++] = s;
}
bool FdIsSet(SOCKET s, const fd_set* set);
// Leaves in each set the sockets that are ready; returns how many are.
int select(int ignored, fd_set* readable, fd_set* writable, fd_set* failed, const timeval* timeout);

// Registers `s` for the events of `mask`, to be posted as `message` to
// `window`; a mask of 0 cancels the registration. Events already posted stay
// in the queues.
int WSAAsyncSelect(SOCKET s, HWND window, UINT message, long mask);

} // namespace win
