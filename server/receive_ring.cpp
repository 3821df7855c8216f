// The receive rings and the reads that feed them, shared by both server
// builds (the earlier build's rings are smaller).
#include "codec.h"
#include "ring.h"

#include <algorithm>
#include <cstring>

// ---- Receive ring ------------------------------------------------------------

template <int Capacity> void ringSetUp(BasicReceiveRing<Capacity>& ring) {
    // Both indices at 0 mark an empty ring; the array is not cleared, since bytes are only taken
    // from between read and write.
    ring.read = 0;
    ring.write = 0;
}

template <int Capacity> int ringHeld(const BasicReceiveRing<Capacity>& ring) {
    // When write has wrapped behind read, the held bytes run from read to the end and then from 0
    // to write: with a capacity of 1024, read 1000 and write 24 give 24 - 1000 + 1024 = 48.
    return ring.write >= ring.read ? ring.write - ring.read : ring.write - ring.read + Capacity;
}

template <int Capacity> int ringRoom(const BasicReceiveRing<Capacity>& ring) {
    // One byte stays free so that read == write can only mean empty; an empty ring of 1024 has
    // room 1023.
    return Capacity - 1 - ringHeld(ring);
}

template <int Capacity>
int ringPut(BasicReceiveRing<Capacity>& ring, const std::uint8_t* bytes, int n) {
    // A negative count, or one beyond the room, is refused whole and leaves the ring as it was; a
    // put never stores part of its bytes.
    if (n < 0 || n > ringRoom(ring))
        return -2;
    if (n == 0)
        return 0;
    // An empty ring is rewound to 0, so a put that fits is stored from the start without being
    // split across the end.
    if (ring.read == ring.write)
        ring.read = ring.write = 0;
    // The first copy runs up to the array's end and the second wraps to index 0: with a capacity
    // of 1024, write 1000 and n 48, 24 bytes go at 1000, 24 at 0, and write becomes 24. Without a
    // wrap the second copy has length 0.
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
    // The held count is checked first, so a ring short of n bytes is left untouched.
    if (n < 0 || ringHeld(ring) < n)
        return -3;
    ringPeek(ring, out, n);
    // Only the read index moves; the taken bytes stay in the array until a later put overwrites
    // them.
    ring.read = (ring.read + n) % Capacity;
    return 0;
}

template <int Capacity> int ringPacketCheck(const BasicReceiveRing<Capacity>& ring) {
    const int held = ringHeld(ring);
    if (held < ShortestPacket)
        return krcpErrIncomplete;
    // The type byte at the read index picks the size rule: the two system packets have fixed
    // sizes, while a method packet carries its body length in its header.
    switch (ring.data[std::size_t(ring.read)]) {
    case PacketSys1:
        return Sys1PacketSize;
    case PacketSys2:
        return held >= Sys2PacketSize ? Sys2PacketSize : krcpErrIncomplete;
    case PacketMethod: {
        if (held < PacketHeaderSize)
            return krcpErrIncomplete;
        std::uint8_t header[PacketHeaderSize];
        // The header is peeked into a local copy because it may wrap around the end of the ring;
        // the body length is the 32-bit value at offset 13.
        ringPeek(ring, header, PacketHeaderSize);
        const std::int32_t body = getI32(header + 13);
        // Judged on the header alone: a body no packet may have never arrives
        // whole, and waiting for it would wedge the connection.
        if (body < 0 || body > MaxIncomingBody)
            return krcpErrTooLargePacket;
        // With a body of 100 the packet needs PacketHeaderSize + 100 bytes, and it is reported
        // incomplete until that many are held.
        const int total = PacketHeaderSize + body;
        return held >= total ? total : krcpErrIncomplete;
    }
    default:
        return krcpErrUnknown;
    }
}

int readWaitingBytes(win::SOCKET s, std::uint8_t* out, int room) {
    win::u_long waiting = 0;
    if (win::ioctlsocket(s, FIONREAD, &waiting) != 0)
        return -1;
    // At most what waits and at most the room, with a negative room taken as 0; when either is 0
    // the loop does not run and 0 is returned.
    const int wanted = int(std::min<win::u_long>(waiting, win::u_long(std::max(room, 0))));
    int got = 0;
    while (got < wanted) {
        const int result = win::recv(s, out + got, wanted - got, 0);
        if (result == 0)
            return -1; // the peer has closed
        if (result < 0)
            return win::WSAGetLastError() == win::WSAEWOULDBLOCK ? got : -1;
        got += result;
    }
    return got;
}

// The templates are defined only here, so each ring size that other files use is instantiated
// explicitly below.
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
