// Accepting a peer, the same in both server builds: one pending connection
// taken from the listening socket, with the options every connection gets.
#pragma once

#include "platform/winsock.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// What one accept gave: a connection index, or one of these.
constexpr int AcceptNothingWaiting = -1; // no more pending connections
constexpr int AcceptSkipped = -2;        // this one failed or was refused: take the next
constexpr int AcceptFailed = -3;         // accepting fails for now (no descriptors)

struct AcceptedPeer {
    win::SOCKET socket = win::INVALID_SOCKET;
    // Without a socket: AcceptNothingWaiting, AcceptSkipped or AcceptFailed,
    // and the accept's errno (0 when nothing waited).
    int refusal = 0;
    int error = 0;
    std::string address; // dotted
    unsigned port = 0;
    // Whether TCP_NODELAY and an abortive close could be set.
    bool noDelay = true;
    bool abortiveClose = true;
};

// An accept that fails for want of descriptors fails again at once while the
// listener stays readable: watching it meanwhile only spins. The listener is
// left unwatched until the next tick of the opening timer (a fifth of a
// second), and the failure is told once until an accept works again.
struct AcceptBackOff {
    bool paused = false; // the listener is not watched
    bool told = false;

    // An accept failed: true when this is the first failure to tell.
    bool failed() {
        paused = true;
        return !std::exchange(told, true);
    }
    void succeeded() { told = false; }
    // True when the listener is to be watched again now.
    bool resume() { return std::exchange(paused, false); }
};

// Takes one pending connection: Nagle off, these buffer sizes, and an
// abortive close, so that a closed connection's record is free at once.
AcceptedPeer acceptPeer(win::SOCKET listener, int receiveBuffer, int sendBuffer);

// A peer accepted while every connection record was taken, waiting for one:
// its bytes stay unread until it has a record.
struct ParkedPeer {
    AcceptedPeer peer;
    std::chrono::steady_clock::time_point since{}; // accepted
    std::uint64_t arrival = 0;
    bool ready = false; // the first bytes of an opening wait to be read
};

// The peers waiting for a record. Each socket is closed when its peer leaves
// the list any other way than by being taken.
class ParkedPeers {
  public:
    ParkedPeers() = default;
    ~ParkedPeers() { clear(); }
    ParkedPeers(const ParkedPeers&) = delete;
    ParkedPeers& operator=(const ParkedPeers&) = delete;

    std::vector<ParkedPeer>& peers() { return peers_; }
    const std::vector<ParkedPeer>& peers() const { return peers_; }
    // Drops the peers whose socket has been taken or closed (set to -1).
    void dropTaken();
    // Closes peers that have left meanwhile (their turn would be wasted),
    // and notes which have sent the first bytes of their opening.
    void look();
    void clear();

  private:
    std::vector<ParkedPeer> peers_;
};
