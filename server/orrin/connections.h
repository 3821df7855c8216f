// The earlier build's connections: twelve slots, the opening handshake
// (browsers and applications only), the reads that feed the 1024-byte
// receive rings, the mapping of user agents to connections, and the send
// queues, which belong to user agents rather than to connections.
#pragma once

#include "accept_peer.h"
#include "opening_guard.h"
#include "platform/winsock.h"
#include "ring.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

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
using ::WriteIdle;
using ::WriteWanted;
using ::WriteRegistered;
using ::WriteFailed;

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
    int primary = -1; // UAid whose send queue serves the connection
    std::chrono::steady_clock::time_point acceptedAt{}; // for the opening time-out
    std::string address; // the peer's dotted address
    bool barred = false; // its address was barred for unfinished openings then
    bool spoke = false;  // an application has sent its first request
};


// The UAid-to-connection map and the user agents per connection.
struct ConnectionTable {
    std::array<int, UserSlots> map;
    std::array<int, Connections> ref{};
    OpeningGuard openingGuard;
    ConnectionTable() { map.fill(-1); }
};

using QueueSlot = BasicSendSlot<QueueSlotSize>;
using SendQueue = BasicSendQueue<QueueSlotSize, QueueSlots>;

// The slots, send queues and table live in the server's state (frame.h).

// Empties rings, queues, flags and slots (Start).
void resetConnections();
// Accepts one pending connection; the connection index, or an Accept result.
int acceptConnection(win::SOCKET listener);
// Closes the openings older than `seconds`: silent peers, and browsers whose
// hello was answered but whose user object never came.
void closeStaleOpenings(std::chrono::steady_clock::time_point now, int seconds);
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
