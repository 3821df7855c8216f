#include "ring.h"

#include "codec.h"
#include "connection.h"
#include "frame.h"
#include "output.h"
#include "statistics.h"

#include <algorithm>
#include <cstring>

// ---- Send queues -------------------------------------------------------------

static SendQueue* queueOf(int con) {
    return con >= 0 && con < MaxConnections ? &server().sendQueues[std::size_t(con)] : nullptr;
}

static bool hasSocket(int con) {
    return server().connectionTable &&
           server().connectionTable->socketOf(con) != win::INVALID_SOCKET;
}

static void append(SendSlot& slot, const std::uint8_t* bytes, int n) {
    std::memcpy(slot.bytes.data() + slot.length, bytes, std::size_t(n));
    slot.length += n;
}

int addToMsgQ(int con, const std::uint8_t* bytes, int n) {
    SendQueue* queue = queueOf(con);
    if (!queue || n < 0)
        return -1;
    if (n > KRSendBuffer) {
        printRepeated(con, "[W] (addToMsgQ) con %d  Too large packet size %d\n", con, n);
        return -1;
    }
    if (queue->count == 0) {
        if (!hasSocket(con)) {
            printLogged("[W] (addToMsgQ) invalid socket\n");
            return -1;
        }
        requestWriteRegistration(con);
        queue->count = 1;
    } else if (KRSendBuffer - queue->slots[std::size_t(queue->tail)].length < n) {
        const int next = (queue->tail + 1) % KRSendQLen;
        if (next == queue->head) {
            printRepeated(con, "[W] (addToMsgQ) con %d  Buffer overflow\n", con);
            return -1;
        }
        queue->tail = next;
        queue->count += 1;
    }
    append(queue->slots[std::size_t(queue->tail)], bytes, n);
    return n;
}

int removeFromMsgQ(int con, std::uint8_t* out, int* length) {
    SendQueue* queue = queueOf(con);
    if (!queue || queue->count == 0)
        return -1;
    SendSlot& slot = queue->slots[std::size_t(queue->head)];
    if (slot.length > *length) {
        printRepeated(con, "[W] (removeFromMsgQ) con %d  Buffer overflow\n", con);
        return -1;
    }
    std::memcpy(out, slot.bytes.data(), std::size_t(slot.length));
    *length = slot.length;
    slot.length = 0;
    queue->fullSince = 0; // the receiver takes again
    if (queue->count > 1) {
        queue->head = (queue->head + 1) % KRSendQLen;
        queue->count -= 1;
    } else {
        queue->count = queue->head = queue->tail = 0;
    }
    return 0;
}

int addTopToMsgQ(int con, const std::uint8_t* bytes, int n) {
    SendQueue* queue = queueOf(con);
    if (!queue || n < 0)
        return -1;
    if (n > KRSendBuffer) {
        printRepeated(con, "E:[CI](addToMsgQ) con %d  Too large packet size %d\n", con, n);
        return -1;
    }
    if (queue->count == KRSendQLen) {
        printRepeated(con, "E:[CI](addTopToMsgQ) con %d  Buffer overflow\n", con);
        return -1;
    }
    if (queue->count == 0) {
        if (!hasSocket(con)) {
            printLogged("[W] (addToMsgQ) invalid socket\n");
            return -1;
        }
        requestWriteRegistration(con);
        queue->count = 1;
    } else {
        const int head = (queue->head + KRSendQLen - 1) % KRSendQLen;
        if (head == queue->tail) {
            printRepeated(con, "E:[CI](addToMsgQ) con %d  Buffer overflow\n", con);
            return -1;
        }
        queue->head = head;
        queue->count += 1;
    }
    append(queue->slots[std::size_t(queue->head)], bytes, n);
    return n;
}

void clearMsgQ(int con) {
    SendQueue* queue = queueOf(con);
    if (!queue)
        return;
    queue->head = queue->tail = queue->count = 0;
    queue->fullSince = 0;
    queue->dropped = 0;
    for (SendSlot& slot : queue->slots)
        slot.length = 0;
}

bool msgQHasRoom(int con, int n) {
    const SendQueue* queue = queueOf(con);
    if (!queue || n > KRSendBuffer)
        return false;
    return queue->count < KRSendQLen ||
           KRSendBuffer - queue->slots[std::size_t(queue->tail)].length >= n;
}

bool msgQIsEmpty(int con) {
    const SendQueue* queue = queueOf(con);
    return !queue || queue->count == 0;
}

int msgQBytes(int con) {
    const SendQueue* queue = queueOf(con);
    if (!queue)
        return 0;
    int total = 0;
    for (int i = 0, slot = queue->head; i < queue->count; ++i, slot = (slot + 1) % KRSendQLen)
        total += queue->slots[std::size_t(slot)].length;
    return total;
}

// A receiver that reads slowly loses what does not fit, not its place in the
// world; only one that takes nothing for FullQueueSeconds counts as failed.
static int dropForFullQueue(int con) {
    SendQueue& queue = server().sendQueues[std::size_t(con)];
    const std::time_t now = serverTime();
    if (queue.fullSince == 0)
        queue.fullSince = now;
    queue.dropped += 1;
    if (now - queue.fullSince >= FullQueueSeconds) {
        printRepeated(con, "[W] con %d send queue full for %ld s. connection failed\n", con,
                      long(now - queue.fullSince));
        server().writeArming[con] = WriteFailed;
        return -1;
    }
    printRepeated(con, "[W] con %d send queue full. packet dropped (%d so far)\n", con,
                  queue.dropped);
    return SockWriteDropped;
}

int sockWrite(int con, const std::uint8_t* bytes, int n) {
    if (con < 0 || con >= MaxConnections || !server().connectionTable)
        return 0;
    const win::SOCKET s = server().connectionTable->socketOf(con);
    if (server().writeArming[con] == WriteFailed) {
        printRepeated(con, "E:[CI] sock %d send failed \n", s);
        return -1;
    }
    // Queued even while the socket is idle: the worker sends each queue in
    // one piece once it has handled every message that waits (armPendingWrites).
    // A queue that a long burst fills is sent early rather than overflow.
    if (server().writeArming[con] == WriteWanted && !msgQHasRoom(con, n))
        sendQueuedNow(con);
    if (n <= KRSendBuffer && hasSocket(con) && !msgQHasRoom(con, n))
        return dropForFullQueue(con);
    if (addToMsgQ(con, bytes, n) < 0)
        return -1;
    if (s == win::INVALID_SOCKET) {
        printLogged("[W] write to invalid socket\n");
        return 0;
    }
    if (server().traceStatistics)
        addSentBytes(*server().traceStatistics, s, n, server().connectionTable->objectType(con));
    return n;
}
