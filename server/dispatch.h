// The packet dispatchers: each takes exactly one complete packet from a
// connection's receive ring and calls the handler for its type, method and
// sub-id.
#pragma once

#include "ring.h"

// 0 when a packet was handled; krcpErrIncomplete (-4) when none is complete;
// krcpErrUnknown (-5) for an unknown method; krcpErrTooLargePacket (-6) when
// the packet at the head cannot be taken (over 200 bytes or a negative
// length) and krcpErrUnknownType (-8) when its type byte is unknown, both of
// which end the connection; krcpErrClosed (-7) when the handler closed the
// connection; krcpErrRingUnderflow (-3).
int krcpDispatch(int con, ReceiveRing& ring);
int krapDispatch(int con, ReceiveRing& ring);
