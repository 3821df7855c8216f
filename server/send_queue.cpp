// The send queues of both server builds and the one drain through which
// every queue reaches its socket.
#include "send_queue.h"

#include "config.h"

#include <cstring>

namespace {

template <int S> void append(BasicSendSlot<S>& slot, const std::uint8_t* bytes, int n) {
    // Callers have already checked that n fits in the slot's free space; append only copies the
    // bytes and grows the length.
    std::memcpy(slot.bytes.data() + slot.length, bytes, std::size_t(n));
    slot.length += n;
}

template <int S, int N> void freeOldest(BasicSendQueue<S, N>& queue) {
    // Zeroing the freed slot keeps every slot outside head..tail empty. Freeing the last slot
    // returns the queue to its empty form, with count 0 and head = tail = 0.
    queue.slots[std::size_t(queue.head)].length = 0;
    if (queue.count > 1) {
        queue.head = (queue.head + 1) % N;
        queue.count -= 1;
    } else {
        queue.count = queue.head = queue.tail = 0;
    }
}

} // namespace

template <int S, int N>
QueueRefusal queueAppend(BasicSendQueue<S, N>& queue, const std::uint8_t* bytes, int n) {
    // A packet larger than one slot can never fit, so it is refused before any slot is touched.
    if (n < 0 || n > S)
        return QueueRefusal::TooLarge;
    // An empty queue has head and tail at 0, so slot 0 becomes its first slot.
    if (queue.count == 0) {
        queue.count = 1;
    } else if (S - queue.slots[std::size_t(queue.tail)].length < n) {
        const int next = (queue.tail + 1) % N;
        if (next == queue.head)
            return QueueRefusal::Full;
        queue.tail = next;
        queue.count += 1;
    }
    append(queue.slots[std::size_t(queue.tail)], bytes, n);
    return QueueRefusal::None;
}

template <int S, int N>
QueueRefusal queuePutBack(BasicSendQueue<S, N>& queue, const std::uint8_t* bytes, int n) {
    if (n < 0 || n > S)
        return QueueRefusal::TooLarge;
    if (queue.count == N)
        return QueueRefusal::Full;
    if (queue.count == 0) {
        queue.count = 1;
    } else {
        // The head steps back into a free slot, which is empty by the queue's rule, so the bytes
        // end up in front of everything else. With N 10 and head 0 the new head is (0 + 9) % 10 =
        // 9.
        queue.head = (queue.head + N - 1) % N;
        queue.count += 1;
    }
    append(queue.slots[std::size_t(queue.head)], bytes, n);
    return QueueRefusal::None;
}

template <int S, int N>
bool queueTakeOldest(BasicSendQueue<S, N>& queue, std::uint8_t* out, int* length) {
    if (queue.count == 0)
        return false;
    const BasicSendSlot<S>& slot = queue.slots[std::size_t(queue.head)];
    // A slot is taken whole or not at all; when `out` is too small, both the queue and *length
    // stay as they were.
    if (slot.length > *length)
        return false;
    std::memcpy(out, slot.bytes.data(), std::size_t(slot.length));
    *length = slot.length;
    queue.fullSince = 0; // the receiver takes again
    freeOldest(queue);
    return true;
}

template <int S, int N> void queueClear(BasicSendQueue<S, N>& queue) {
    queue.head = queue.tail = queue.count = 0;
    queue.fullSince = 0;
    queue.dropped = 0;
    // Every slot length is zeroed so that later slots start empty, and the drop count starts again
    // from 0.
    for (BasicSendSlot<S>& slot : queue.slots)
        slot.length = 0;
}

template <int S, int N> bool queueHasRoom(const BasicSendQueue<S, N>& queue, int n) {
    if (n > S)
        return false;
    // There is room while a slot is still free for queueAppend to open, or while the tail slot has
    // n bytes free. An empty queue always has room for any n up to S.
    return queue.count < N || S - queue.slots[std::size_t(queue.tail)].length >= n;
}

template <int S, int N> int queueBytes(const BasicSendQueue<S, N>& queue) {
    int total = 0;
    // Walks count slots from the head, wrapping at N.
    for (int i = 0, slot = queue.head; i < queue.count; ++i, slot = (slot + 1) % N)
        total += queue.slots[std::size_t(slot)].length;
    return total;
}

template <int S, int N> bool queueStuckAfterDrop(BasicSendQueue<S, N>& queue, std::time_t now) {
    // Only the first drop of a full spell records its time, so the age keeps growing until a taken
    // slot, a send or a clear sets fullSince back to 0. A queue full since 100 counts as stuck at
    // 130.
    if (queue.fullSince == 0)
        queue.fullSince = now;
    queue.dropped += 1;
    return now - queue.fullSince >= FullQueueSeconds;
}

int sendBytes(win::SOCKET s, const std::uint8_t* bytes, int n) {
    int sent = 0;
    while (sent < n) {
        const int result = win::send(s, bytes + sent, n - sent, 0);
        if (result > 0) {
            sent += result;
            continue;
        }
        // A return of 0 is handled like would-block: the count sent so far comes back, possibly 0,
        // and is not an error.
        if (result == 0 || win::WSAGetLastError() == win::WSAEWOULDBLOCK)
            return sent;
        return -1;
    }
    return sent;
}

// The unsent rest of a slot moves to the slot's front rather than out and
// back in, so a partial send never needs a free slot to put it back.
template <int S, int N> DrainResult drainSendQueue(BasicSendQueue<S, N>& queue, win::SOCKET s) {
    while (queue.count > 0) {
        BasicSendSlot<S>& slot = queue.slots[std::size_t(queue.head)];
        // The head slot goes to the socket as one block; when all of it is taken the slot is freed
        // and the loop moves on to the next.
        const int sent = sendBytes(s, slot.bytes.data(), slot.length);
        if (sent < 0)
            return DrainResult::Failed;
        if (sent > 0)
            queue.fullSince = 0; // the receiver takes again
        if (sent < slot.length) {
            // A 600-byte slot of which 400 were taken keeps its last 200 bytes at its front with
            // length 200, and the next drain starts there.
            std::memmove(slot.bytes.data(), slot.bytes.data() + sent,
                         std::size_t(slot.length - sent));
            slot.length -= sent;
            return DrainResult::WouldBlock;
        }
        freeOldest(queue);
    }
    return DrainResult::Empty;
}

// The templates are defined only here, so each queue shape used elsewhere is instantiated
// explicitly below.
#define KR_SEND_QUEUE_INSTANCES(S, N)                                                              \
    template QueueRefusal queueAppend(BasicSendQueue<S, N>&, const std::uint8_t*, int);           \
    template QueueRefusal queuePutBack(BasicSendQueue<S, N>&, const std::uint8_t*, int);          \
    template bool queueTakeOldest(BasicSendQueue<S, N>&, std::uint8_t*, int*);                     \
    template void queueClear(BasicSendQueue<S, N>&);                                               \
    template bool queueHasRoom(const BasicSendQueue<S, N>&, int);                                  \
    template int queueBytes(const BasicSendQueue<S, N>&);                                          \
    template bool queueStuckAfterDrop(BasicSendQueue<S, N>&, std::time_t);                         \
    template DrainResult drainSendQueue(BasicSendQueue<S, N>&, win::SOCKET);

// The server's queues, and the earlier build's, whose slots are half as large.
KR_SEND_QUEUE_INSTANCES(KRSendBuffer, KRSendQLen)
KR_SEND_QUEUE_INSTANCES(512, 10)
