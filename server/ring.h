// Receive rings and send queues.
//
// A connection's reads append to its receive ring, from which the dispatcher
// takes whole packets. What a socket will not take at once waits in the
// connection's send queue (send_queue.h) until the next write event;
// sockWrite is the one function through which every packet to a client or
// application is sent.
#pragma once

#include "config.h"
#include "platform/winsock.h"
#include "send_queue.h"

#include <array>
#include <cstdint>

constexpr int MaxConnections = 22;

// One byte always stays free, so a full ring is told apart from an empty one.
template <int Capacity> struct BasicReceiveRing {
    static constexpr int capacity = Capacity;
    std::array<std::uint8_t, Capacity> data{};
    int read = 0;  // next byte to take
    int write = 0; // next byte to put
};
using ReceiveRing = BasicReceiveRing<KrcpRecBuffer>;

template <int Capacity> void ringSetUp(BasicReceiveRing<Capacity>& ring);
template <int Capacity> int ringHeld(const BasicReceiveRing<Capacity>& ring);
template <int Capacity> int ringRoom(const BasicReceiveRing<Capacity>& ring);
// 0, or -2 when n exceeds the room.
template <int Capacity>
int ringPut(BasicReceiveRing<Capacity>& ring, const std::uint8_t* bytes, int n);
// 0, or -3 when fewer than n bytes are held.
template <int Capacity> int ringGet(BasicReceiveRing<Capacity>& ring, std::uint8_t* out, int n);
// Length of the complete packet at the read index; -4 while it is incomplete,
// -5 when its type byte is not 0, 1 or 2, -6 as soon as its header announces
// a body that no incoming packet may have. Moves nothing.
template <int Capacity> int ringPacketCheck(const BasicReceiveRing<Capacity>& ring);

// Reads what waits on the socket, at most `room` bytes: the count, 0 when
// nothing waits or there is no room, -1 on a failure or when the peer has
// closed.
int readWaitingBytes(win::SOCKET s, std::uint8_t* out, int room);

// The server's queues: one per connection, in its record (connection.h).
using SendSlot = BasicSendSlot<KRSendBuffer>;
using SendQueue = BasicSendQueue<KRSendBuffer, KRSendQLen>;

// The queue of connection con; null when there is no such connection.
SendQueue* sendQueueOf(int con);

// n, or -1 when the packet is too large, the queue is full, or the queue is
// empty and the connection has no socket. A queue that becomes non-empty asks
// for a write registration.
int addToMsgQ(int con, const std::uint8_t* bytes, int n);
// 0 with the oldest slot's bytes and their count in *length (which gives the
// room of `out` on entry); -1 when the queue is empty or the slot is larger.
int removeFromMsgQ(int con, std::uint8_t* out, int* length);
// Puts back the unsent rest of a slot at the head; n or -1.
int addTopToMsgQ(int con, const std::uint8_t* bytes, int n);
void clearMsgQ(int con);
bool msgQIsEmpty(int con);
// True when n more bytes fit without a new slot beyond the last one.
bool msgQHasRoom(int con, int n);
int msgQBytes(int con);

// Queues the packet behind whatever waits; the queue leaves at the next
// armPendingWrites (the worker's, once it has handled every waiting message),
// so a burst reaches each receiver in one send. Returns n, 0 when con is
// negative or has no socket, SockWriteDropped when the queue is full and the
// packet was dropped for this receiver, -1 on failure (also once the queue
// has stayed full for FullQueueSeconds).
constexpr int SockWriteDropped = -2;
int sockWrite(int con, const std::uint8_t* bytes, int n);
