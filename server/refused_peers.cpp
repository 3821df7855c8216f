#include "refused_peers.h"

#include "send_queue.h"

using win::closesocket;
using win::INVALID_SOCKET;
using win::recv;
using win::SOCKET;
using win::WSAEWOULDBLOCK;
using win::WSAGetLastError;

namespace {

// Closes without a reset: what was sent still reaches the peer, and the
// system, not a descriptor of this server, sees the connection out.
void letGo(SOCKET s) {
    const linger gentle{0, 0};
    win::setsockopt(s, SOL_SOCKET, SO_LINGER, &gentle, sizeof gentle);
    closesocket(s);
}

// Takes what the peer sent, up to the bound; true when it has closed its
// side or its connection has failed.
bool peerHasGone(SOCKET s) {
    std::uint8_t dropped[4096];
    for (int taken = 0; taken < RefusedPeers::BytesPerLook;) {
        const int n = recv(s, dropped, int(sizeof dropped), 0);
        if (n > 0) {
            taken += n;
            continue;
        }
        return n == 0 || WSAGetLastError() != WSAEWOULDBLOCK;
    }
    return false;
}

} // namespace

int sendLastWords(SOCKET s, const std::uint8_t* bytes, int n) {
    const int sent = sendBytes(s, bytes, n);
    win::shutdown(s, win::SD_SEND);
    return sent;
}

void RefusedPeers::hold(SOCKET s, OpeningTime now) {
    if (s == INVALID_SOCKET)
        return;
    win::WSAAsyncSelect(s, nullptr, 0, 0);
    if (held_.size() >= Most) {
        peerHasGone(held_.front().socket);
        letGo(held_.front().socket);
        held_.erase(held_.begin());
    }
    held_.push_back({s, now});
}

void RefusedPeers::look(OpeningTime now) {
    std::erase_if(held_, [&](const Held& held) {
        if (!peerHasGone(held.socket) && now - held.since < Time)
            return false;
        letGo(held.socket);
        return true;
    });
}

void RefusedPeers::clear() {
    for (const Held& held : held_)
        letGo(held.socket);
    held_.clear();
}
