// The server's send-queue operations by connection index, over the queue in
// each connection record, and sockWrite.
#include "ring.h"

#include "codec.h"
#include "connection.h"
#include "frame.h"
#include "output.h"
#include "statistics.h"

namespace {

Connection* recordOf(int con) {
    return server().connectionTable ? server().connectionTable->record(con) : nullptr;
}

bool hasSocket(int con) {
    const Connection* record = recordOf(con);
    return record && record->socket != win::INVALID_SOCKET;
}

// A queue that becomes non-empty needs a socket to leave by, and asks for a
// write registration.
bool readyToQueue(int con, const SendQueue& queue) {
    if (queue.count != 0)
        return true;
    if (!hasSocket(con)) {
        printLogged("[W] (addToMsgQ) invalid socket\n");
        return false;
    }
    requestWriteRegistration(con);
    return true;
}

} // namespace

SendQueue* sendQueueOf(int con) {
    Connection* record = recordOf(con);
    return record ? &record->sendQueue : nullptr;
}

int addToMsgQ(int con, const std::uint8_t* bytes, int n) {
    SendQueue* queue = sendQueueOf(con);
    if (!queue || n < 0)
        return -1;
    if (n > KRSendBuffer) {
        printRepeated(con, "[W] (addToMsgQ) con %d  Too large packet size %d\n", con, n);
        return -1;
    }
    if (!queueHasRoom(*queue, n)) {
        printRepeated(con, "[W] (addToMsgQ) con %d  Buffer overflow\n", con);
        return -1;
    }
    if (!readyToQueue(con, *queue))
        return -1;
    queueAppend(*queue, bytes, n);
    return n;
}

int removeFromMsgQ(int con, std::uint8_t* out, int* length) {
    SendQueue* queue = sendQueueOf(con);
    if (!queue || queue->count == 0)
        return -1;
    if (!queueTakeOldest(*queue, out, length)) {
        printRepeated(con, "[W] (removeFromMsgQ) con %d  Buffer overflow\n", con);
        return -1;
    }
    return 0;
}

int addTopToMsgQ(int con, const std::uint8_t* bytes, int n) {
    SendQueue* queue = sendQueueOf(con);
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
    if (!readyToQueue(con, *queue))
        return -1;
    queuePutBack(*queue, bytes, n);
    return n;
}

void clearMsgQ(int con) {
    if (SendQueue* queue = sendQueueOf(con))
        queueClear(*queue);
}

bool msgQHasRoom(int con, int n) {
    const SendQueue* queue = sendQueueOf(con);
    return queue && queueHasRoom(*queue, n);
}

bool msgQIsEmpty(int con) {
    const SendQueue* queue = sendQueueOf(con);
    return !queue || queue->count == 0;
}

int msgQBytes(int con) {
    const SendQueue* queue = sendQueueOf(con);
    return queue ? queueBytes(*queue) : 0;
}

namespace {

// A receiver that reads slowly loses what does not fit, not its place in the
// world; only one that takes nothing for FullQueueSeconds counts as failed.
int dropForFullQueue(int con, Connection& record) {
    SendQueue& queue = record.sendQueue;
    const std::time_t now = serverTime();
    if (queueStuckAfterDrop(queue, now)) {
        printRepeated(con, "[W] con %d send queue full for %ld s. connection failed\n", con,
                      long(now - queue.fullSince));
        record.writeArming = WriteFailed;
        return -1;
    }
    printRepeated(con, "[W] con %d send queue full. packet dropped (%d so far)\n", con,
                  queue.dropped);
    return SockWriteDropped;
}

} // namespace

int sockWrite(int con, const std::uint8_t* bytes, int n) {
    Connection* record = con >= 0 ? recordOf(con) : nullptr;
    if (!record)
        return 0;
    const win::SOCKET s = record->socket;
    if (record->writeArming == WriteFailed) {
        printRepeated(con, "E:[CI] sock %d send failed \n", s);
        return -1;
    }
    // Queued even while the socket is idle: the worker sends each queue in
    // one piece once it has handled every message that waits (armPendingWrites).
    // A queue that a long burst fills is sent early rather than overflow.
    if (record->writeArming == WriteWanted && !queueHasRoom(record->sendQueue, n))
        sendQueuedNow(con);
    if (n <= KRSendBuffer && s != win::INVALID_SOCKET && !queueHasRoom(record->sendQueue, n))
        return dropForFullQueue(con, *record);
    if (addToMsgQ(con, bytes, n) < 0)
        return -1;
    if (s == win::INVALID_SOCKET) {
        printLogged("[W] write to invalid socket\n");
        return 0;
    }
    if (server().traceStatistics)
        addSentBytes(*server().traceStatistics, s, n, record->objtype);
    return n;
}
