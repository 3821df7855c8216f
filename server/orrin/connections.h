// The earlier build's connections: twelve slots, the opening handshake
// (browsers and applications only), the reads that feed the 1024-byte
// receive rings, the mapping of user agents to connections, and the send
// queues, which belong to user agents rather than to connections.
#pragma once

#include "accept_peer.h"
#include "opening_guard.h"
#include "platform/winsock.h"
#include "refused_peers.h"
#include "ring.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace orrin {

constexpr int Connections = 12;
constexpr int UserSlots = 12;
constexpr int QueueSlotSize = 512;
constexpr int QueueSlots = 10;
constexpr int OpeningBytes = 10;

enum ObjectType { ObjClient = 0, ObjApplication = 1, ObjNew = 2 };

using Ring = BasicReceiveRing<1024>;

// The socket events and write-arming of a connection are this build's as
// the later build's (send_queue.h); only WriteUnused goes unused.
using ::WriteArming;
using ::WriteFailed;
using ::WriteIdle;
using ::WriteRegistered;
using ::WriteWanted;

// One connection: its socket, opening, receive ring and event registration.
// Its send queue is its primary user agent's.
struct ConnectionSlot {
    win::SOCKET socket = win::INVALID_SOCKET;
    int objtype = ObjNew;
    int eventMask = 0;
    int writeArming = WriteIdle;
    std::array<std::uint8_t, 12> opening{};
    int openingLength = 0;
    Ring ring;
    int Pending = 0;
    int primary = -1;    // UAid whose send queue serves the connection
    std::string address; // the peer's dotted address
    // Where its opening stands for the opening guard: when it took its
    // place or began to wait, the order peers were accepted in, and a hello
    // that waits, unanswered and unread, for a user slot.
    OpeningTime openingSince{};
    std::uint64_t arrival = 0;
    bool waitsForSlot = false;
    // An application's Register that found no user slot, waiting for one.
    std::vector<std::uint8_t> waitingRegister;
    // Its socket is to be registered again with eventMask: it was given its
    // slot, or its user slot, outside its own socket's event.
    bool registerAgain = false;
    // It has been sent its reject: once closed, its socket is held until the
    // peer has read it (refused_peers.h).
    bool refused = false;
};

// The UAid-to-connection map and the user agents per connection.
struct ConnectionTable {
    std::array<int, UserSlots> map;
    std::array<int, Connections> ref{};
    OpeningGuard openingGuard;
    ParkedPeers parked; // accepted while every slot was taken
    RefusedPeers refused;
    std::uint64_t arrivals = 0;
    bool settling = false;
    ConnectionTable() { map.fill(-1); }
};

using QueueSlot = BasicSendSlot<QueueSlotSize>;
using SendQueue = BasicSendQueue<QueueSlotSize, QueueSlots>;

// The slots, send queues and table live in the server's state (frame.h).

// Empties rings, queues, flags and slots (Start).
void resetConnections();
// Accepts one pending connection: it gets a slot now or later (registerAgain),
// waits, or is refused. AcceptSkipped, or one of the other Accept results
// when nothing was accepted.
int acceptConnection(win::SOCKET listener);
// Carries out what the opening guard decides: openings that ran out of time
// are closed, and waiting peers get the room that is free or that is made
// for them (after socket events and every fraction of a second).
void settleOpenings();
// A hello waiting for a user slot is not read meanwhile.
bool readWanted(int con);
// An application's Register that found no user slot waits for one as a
// newcomer's hello would; it is handled again once it has one.
void registerWaits(int con, std::span<const std::uint8_t> packet);
// The summary of the opening lines left out in a second that has passed (or,
// with `everything`, now).
void flushOpeningLines(bool everything = false);
int findConnection(win::SOCKET s);
int connectionOf(int uaid);

void openingRead(int con);
void clientRead(int con);
void applicationRead(int con);
void redispatch(int con);

void map(int uaid, int con);
// 1 when the connection had no user agent left to unmap, else 0.
int unmap(int uaid);
// Closes a connection that carries no user agent.
void closeOpening(int con);
void disconnect(int con);
// Closes every socket (Stop).
void closeAllConnections();

int addToMsgQ(int con, const std::uint8_t* bytes, int n);
int removeFromMsgQ(int uaid, std::uint8_t* out, int* length);
int addTopToMsgQ(int uaid, const std::uint8_t* bytes, int n);
// n, 0 for no connection, SockWriteDropped when the queue is full and the
// packet was dropped for this receiver, -1 on failure (also once the queue
// has stayed full for FullQueueSeconds, ring.h).
int sockWrite(int con, const std::uint8_t* bytes, int n);
// Sends what is queued while the socket takes it at once; -1 on failure.
int flushQueue(int con);

} // namespace orrin
