/*
 * Takes one pending connection from the listener and sorts a failed accept into nothing waiting,
 * one peer to skip, or a failure. A taken socket gets Nagle off, the given buffer sizes and a
 * zero-second linger, and its dotted address and port are recorded. The parked peers are peeked at
 * without reading their bytes; a gone peer's socket is closed and marked invalid, then dropped.
 */
#include "accept_peer.h"

#include <cerrno>
#include <cstdint>

using namespace win;

AcceptedPeer acceptPeer(win::SOCKET listener, int receiveBuffer, int sendBuffer) {
    AcceptedPeer accepted;
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    const win::SOCKET s = win::accept(listener, reinterpret_cast<sockaddr*>(&peer), &length);
    if (s == win::INVALID_SOCKET) {
        const int error = win::WSAGetLastError();
        if (error == win::WSAEWOULDBLOCK) {
            accepted.refusal = AcceptNothingWaiting;
            return accepted;
        }
        accepted.error = errno;
        // A peer that gave up before it was accepted costs only its own turn.
        accepted.refusal =
            error == win::WSAECONNABORTED || error == win::WSAEINTR || error == win::WSAECONNRESET
                ? AcceptSkipped
                : AcceptFailed;
        return accepted;
    }
    accepted.socket = s;
    const int on = 1;
    // Linger on with zero seconds: closing resets the connection instead of waiting for unsent
    // data.
    const linger abortive{1, 0};
    accepted.noDelay = win::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0;
    win::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    win::setsockopt(s, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
    accepted.abortiveClose =
        win::setsockopt(s, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive) == 0;
    // Zeroed, so a failed inet_ntop leaves an empty address.
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    accepted.address = text;
    accepted.port = ntohs(peer.sin_port);
    return accepted;
}

void ParkedPeers::dropTaken() {
    std::erase_if(
        peers_, [](const ParkedPeer& parked) { return parked.peer.socket == win::INVALID_SOCKET; });
}

void ParkedPeers::look() {
    // The shortest opening word with what follows it ("hella" and its byte).
    constexpr int ShortestOpening = 6;
    for (ParkedPeer& parked : peers_) {
        std::uint8_t bytes[ShortestOpening] = {};
        // MSG_PEEK leaves the bytes for the reader that later takes the peer; three bytes kept
        // give ready false.
        const int got = win::recv(parked.peer.socket, bytes, ShortestOpening, MSG_PEEK);
        parked.ready = got >= ShortestOpening;
        // Zero bytes means the peer closed, and any error but would-block means it is gone.
        if (got > 0 || (got < 0 && win::WSAGetLastError() == win::WSAEWOULDBLOCK))
            continue;
        win::closesocket(parked.peer.socket);
        parked.peer.socket = win::INVALID_SOCKET;
    }
    // Marking inside the loop and erasing afterwards keeps the range-for valid.
    dropTaken();
}

void ParkedPeers::clear() {
    for (ParkedPeer& parked : peers_)
        if (parked.peer.socket != win::INVALID_SOCKET)
            win::closesocket(parked.peer.socket);
    peers_.clear();
}
