// Send queues, shared by both server builds: what a socket would not take at
// once waits here, packed into fixed slots, until the socket takes it again.
// One drain function hands a queue to its socket for every caller, so the
// order of bytes and the handling of a partial send live in one place.
#pragma once

#include "platform/winsock.h"

#include <array>
#include <cstdint>
#include <ctime>

// How a connection's writes stand with the poller. Both builds count the
// same way; only the later one uses WriteUnused.
enum WriteArming {
    WriteIdle = 0,       // nothing waits: a write may go out directly
    WriteWanted = 1,     // the queue became non-empty; FD_WRITE is to be registered
    WriteRegistered = 2, // FD_WRITE registered
    WriteFailed = 3,     // registering FD_WRITE or a send failed; writes are refused
    WriteUnused = 4,     // slot not in use since Start
};

// Several packets share a slot as long as they fit; a drain hands each slot
// to the socket as one block.
template <int SlotSize> struct BasicSendSlot {
    int length = 0;
    std::array<std::uint8_t, SlotSize> bytes{};
};

// A circular list of slots. Empty: count 0 and head = tail = 0. Slots
// outside head..tail always have length 0, so a slot that becomes the tail
// or the head starts empty.
template <int SlotSize, int SlotCount> struct BasicSendQueue {
    static constexpr int slotSize = SlotSize;
    static constexpr int slotCount = SlotCount;
    int head = 0; // slot holding the oldest data
    int tail = 0; // slot receiving new data
    int count = 0;
    std::array<BasicSendSlot<SlotSize>, SlotCount> slots;
    // Since when packets find the queue full (0 while they fit), and how many
    // were dropped for this receiver since the queue was last cleared.
    std::time_t fullSince = 0;
    int dropped = 0;
};

// What a queue operation could not do.
enum class QueueRefusal { None, TooLarge, Full };

// Appends n bytes behind what waits, in the tail slot while they fit.
template <int S, int N>
QueueRefusal queueAppend(BasicSendQueue<S, N>& queue, const std::uint8_t* bytes, int n);
// Puts bytes back in front of what waits (the unsent rest of a slot).
template <int S, int N>
QueueRefusal queuePutBack(BasicSendQueue<S, N>& queue, const std::uint8_t* bytes, int n);
// Copies the oldest slot to `out` (room given in *length, count given back)
// and frees it; false when the queue is empty or the slot does not fit.
template <int S, int N>
bool queueTakeOldest(BasicSendQueue<S, N>& queue, std::uint8_t* out, int* length);
template <int S, int N> void queueClear(BasicSendQueue<S, N>& queue);
// True when n more bytes fit without a new slot beyond the last one.
template <int S, int N> bool queueHasRoom(const BasicSendQueue<S, N>& queue, int n);
template <int S, int N> int queueBytes(const BasicSendQueue<S, N>& queue);

// How long a receiver's queue may stay full, taking nothing, before its
// connection counts as failed; until then what does not fit is dropped for
// that receiver alone.
constexpr std::time_t FullQueueSeconds = 30;

// A packet found the queue full at `now`: counts the drop and tells whether
// the receiver has taken nothing for FullQueueSeconds.
template <int S, int N> bool queueStuckAfterDrop(BasicSendQueue<S, N>& queue, std::time_t now);

// The bytes the socket took at once (fewer than n when it would block), or
// -1 when sending failed.
int sendBytes(win::SOCKET s, const std::uint8_t* bytes, int n);

enum class DrainResult {
    Empty,      // everything left; the queue is empty
    WouldBlock, // the socket took part; the rest waits at the head
    Failed,     // sending failed; what was not sent stays queued
};

// Sends the queue slot by slot while the socket takes it. Every build and
// every caller (a write event, a burst's end, a Quit's flush) drains
// through this.
template <int S, int N> DrainResult drainSendQueue(BasicSendQueue<S, N>& queue, win::SOCKET s);
