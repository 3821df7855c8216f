#include "ring.h"

#include "codec.h"
#include "connection.h"
#include "frame.h"
#include "output.h"
#include "statistics.h"

#include <algorithm>
#include <cstring>

// ---- Receive ring ------------------------------------------------------------

template <int Capacity> void ringSetUp(BasicReceiveRing<Capacity>& ring) {
    ring.read = 0;
    ring.write = 0;
}

template <int Capacity> int ringHeld(const BasicReceiveRing<Capacity>& ring) {
    return ring.write >= ring.read ? ring.write - ring.read : ring.write - ring.read + Capacity;
}

template <int Capacity> int ringRoom(const BasicReceiveRing<Capacity>& ring) {
    return Capacity - 1 - ringHeld(ring);
}

template <int Capacity>
int ringPut(BasicReceiveRing<Capacity>& ring, const std::uint8_t* bytes, int n) {
    if (n < 0 || n > ringRoom(ring))
        return -2;
    if (n == 0)
        return 0;
    if (ring.read == ring.write)
        ring.read = ring.write = 0;
    const int first = std::min(n, Capacity - ring.write);
    std::memcpy(ring.data.data() + ring.write, bytes, std::size_t(first));
    std::memcpy(ring.data.data(), bytes + first, std::size_t(n - first));
    ring.write = (ring.write + n) % Capacity;
    return 0;
}

// Copies n held bytes from the read index on without taking them.
template <int Capacity>
static void ringPeek(const BasicReceiveRing<Capacity>& ring, std::uint8_t* out, int n) {
    const int first = std::min(n, Capacity - ring.read);
    std::memcpy(out, ring.data.data() + ring.read, std::size_t(first));
    std::memcpy(out + first, ring.data.data(), std::size_t(n - first));
}

template <int Capacity> int ringGet(BasicReceiveRing<Capacity>& ring, std::uint8_t* out, int n) {
    if (n < 0 || ringHeld(ring) < n)
        return -3;
    ringPeek(ring, out, n);
    ring.read = (ring.read + n) % Capacity;
    return 0;
}

template <int Capacity> int ringPacketCheck(const BasicReceiveRing<Capacity>& ring) {
    const int held = ringHeld(ring);
    if (held < ShortestPacket)
        return krcpErrIncomplete;
    switch (ring.data[std::size_t(ring.read)]) {
    case PacketSys1:
        return Sys1PacketSize;
    case PacketSys2:
        return held >= Sys2PacketSize ? Sys2PacketSize : krcpErrIncomplete;
    case PacketMethod: {
        if (held < PacketHeaderSize)
            return krcpErrIncomplete;
        std::uint8_t header[PacketHeaderSize];
        ringPeek(ring, header, PacketHeaderSize);
        const std::int32_t body = getI32(header + 13);
        // Judged on the header alone: a body no packet may have never arrives
        // whole, and waiting for it would wedge the connection.
        if (body < 0 || body > MaxIncomingBody)
            return krcpErrTooLargePacket;
        const int total = PacketHeaderSize + body;
        return held >= total ? total : krcpErrIncomplete;
    }
    default:
        return krcpErrUnknown;
    }
}

#define KR_RING_INSTANCES(Capacity)                                                                \
    template void ringSetUp(BasicReceiveRing<Capacity>&);                                          \
    template int ringHeld(const BasicReceiveRing<Capacity>&);                                      \
    template int ringRoom(const BasicReceiveRing<Capacity>&);                                      \
    template int ringPut(BasicReceiveRing<Capacity>&, const std::uint8_t*, int);                   \
    template int ringGet(BasicReceiveRing<Capacity>&, std::uint8_t*, int);                         \
    template int ringPacketCheck(const BasicReceiveRing<Capacity>&);

// The server's rings, and the earlier build's smaller ones.
KR_RING_INSTANCES(KrcpRecBuffer)
KR_RING_INSTANCES(1024)

// ---- Send queues -------------------------------------------------------------

std::array<SendQueue, MaxConnections> sendQueues;

static SendQueue* queueOf(int con) {
    return con >= 0 && con < MaxConnections ? &sendQueues[std::size_t(con)] : nullptr;
}

static bool hasSocket(int con) {
    return connectionTable && connectionTable->socketOf(con) != win::INVALID_SOCKET;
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
        printLogged("[W] (addToMsgQ) con %d  Too large packet size %d\n", con, n);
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
            printLogged("[W] (addToMsgQ) con %d  Buffer overflow\n", con);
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
        printLogged("[W] (removeFromMsgQ) con %d  Buffer overflow\n", con);
        return -1;
    }
    std::memcpy(out, slot.bytes.data(), std::size_t(slot.length));
    *length = slot.length;
    slot.length = 0;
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
        printLogged("E:[CI](addToMsgQ) con %d  Too large packet size %d\n", con, n);
        return -1;
    }
    if (queue->count == KRSendQLen) {
        printLogged("E:[CI](addTopToMsgQ) con %d  Buffer overflow\n", con);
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
            printLogged("E:[CI](addToMsgQ) con %d  Buffer overflow\n", con);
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
    for (SendSlot& slot : queue->slots)
        slot.length = 0;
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

int sockWrite(int con, const std::uint8_t* bytes, int n) {
    if (con < 0 || con >= MaxConnections || !connectionTable)
        return 0;
    const win::SOCKET s = connectionTable->socketOf(con);
    int sent = 0;
    switch (writeArming[con]) {
    case WriteIdle:
        sent = sendBytes(s, bytes, n);
        if (sent < 0) {
            printLogged("E:[CI] sock %d send failed \n", s);
            return -1;
        }
        break;
    case WriteFailed:
        printLogged("E:[CI] sock %d send failed \n", s);
        return -1;
    default:
        break; // earlier bytes are still queued: these go behind them
    }
    if (sent < n && addToMsgQ(con, bytes + sent, n - sent) < 0)
        return -1;
    if (s == win::INVALID_SOCKET) {
        printLogged("[W] write to invalid socket\n");
        return 0;
    }
    if (traceStatistics)
        addSentBytes(*traceStatistics, s, n, connectionTable->objectType(con));
    return n;
}
