// Peers refused in their opening, from their reject until their socket
// closes; the same in both server builds.
//
// A refused peer is to read its reject, not a reset. A socket closed while
// bytes of its peer wait unread, or with the zero linger every socket has,
// sends a reset at once; so does a closed socket that the peer's bytes reach
// afterwards (an opening still on its way). A reset can overtake the reject
// on its way, or make the peer's system drop it unread. So the reject is
// followed by the end of the stream, and the socket is held, unwatched,
// dropping what the peer sends, until the peer closes its side or for a short
// while at most; then it is closed without a reset.
#pragma once

#include "opening_guard.h"
#include "platform/winsock.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

// Sends the reject and ends the stream after it: nothing more is sent on s.
int sendLastWords(win::SOCKET s, const std::uint8_t* bytes, int n);

class RefusedPeers {
  public:
    // How long a refused peer has to read its reject and close, and how many
    // are held at once (beyond that the one held longest is let go first).
    static constexpr std::chrono::seconds Time{2};
    static constexpr std::size_t Most = 22;
    // What is taken from one peer at each look, at most, so that one peer
    // cannot keep the loop reading; the rest waits for the next look.
    static constexpr int BytesPerLook = 16 * 1024;

    RefusedPeers() = default;
    ~RefusedPeers() { clear(); }
    RefusedPeers(const RefusedPeers&) = delete;
    RefusedPeers& operator=(const RefusedPeers&) = delete;

    // Holds s, which has had its last words, with its socket events stopped.
    void hold(win::SOCKET s, OpeningTime now);
    // Drops what the peers sent, and closes the sockets whose peer has closed
    // its side or whose time is up.
    void look(OpeningTime now);
    // Closes every socket held (Stop).
    void clear();
    std::size_t size() const { return held_.size(); }

  private:
    struct Held {
        win::SOCKET socket = win::INVALID_SOCKET;
        OpeningTime since{};
    };
    std::vector<Held> held_;
};
