#include "worker.h"

#include <mutex>

namespace worker {

using namespace win;

bool Worker::handle(const MSG& message) {
    if (message.message == messages_.socketEvent) {
        std::lock_guard lock(lock_);
        // Its socket was closed while the event was on its way here: the
        // number may name a newer connection already.
        if (!MessagePurged(message))
            routeSocketEvent(SOCKET(message.wParam), message.lParam);
        return true;
    }
    if (message.message == messages_.redispatch) {
        std::lock_guard lock(lock_);
        redispatch(int(message.wParam));
        return true;
    }
    return false;
}

void Worker::run(void (*afterBatch)()) {
    MSG message;
    while (GetMessageA(&message)) {
        do {
            if (message.message == messages_.exit)
                return;
            if (message.hwnd)
                DispatchMessageA(&message);
            else
                handle(message);
        } while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
        if (afterBatch)
            afterBatch();
    }
}

void Worker::routeSocketEvent(SOCKET s, LPARAM word) {
    const unsigned event = WSAGETSELECTEVENT(word);
    // A close that reports an error is a close all the same.
    if (WSAGETSELECTERROR(word) != 0 && event != FD_CLOSE)
        return;
    if (!connections_.ready())
        return;
    if (event == FD_ACCEPT)
        return connections_.accept(s);
    const int con = connections_.find(s);
    if (con < 0)
        return;
    switch (event) {
    case FD_READ:
        connections_.eventMask(con) = 0;
        connections_.read(con);
        afterRead(con);
        break;
    case FD_WRITE:
        connections_.write(con, s);
        break;
    case FD_CLOSE:
        connections_.close(con);
        break;
    default:
        break;
    }
    reregister(con, s);
}

void Worker::redispatch(int con) {
    if (!connections_.ready() || con < 0 || con >= connections_.count())
        return;
    const SOCKET s = connections_.socketOf(con);
    if (s == INVALID_SOCKET)
        return;
    connections_.eventMask(con) = 0;
    connections_.dispatchPending(con);
    if (stillOpen(con, s))
        afterRead(con);
    reregister(con, s);
}

bool Worker::stillOpen(int con, SOCKET s) const {
    return con >= 0 && connections_.ready() && connections_.socketOf(con) == s;
}

// Further packets of the same read are handled one per message, and no read
// is wanted until they are.
void Worker::afterRead(int con) {
    if (connections_.pending(con)) {
        connections_.postRedispatch(con);
        connections_.eventMask(con) |= FD_CLOSE;
    } else if (!connections_.readWanted(con)) {
        connections_.eventMask(con) |= FD_CLOSE;
    } else {
        connections_.eventMask(con) |= ReadAndClose;
    }
}

// Registers the connection again with its mask, keeping FD_WRITE while its
// queue waits.
void Worker::reregister(int con, SOCKET s) {
    if (stillOpen(con, s) && connections_.eventMask(con) != 0) {
        long mask = connections_.eventMask(con);
        if (connections_.writeRegistered(con))
            mask |= FD_WRITE;
        connections_.registerSocket(s, mask);
    }
    connections_.afterReregistering();
}

} // namespace worker
