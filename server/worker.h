// The worker's side of a server frame, the same in both builds: its message
// loop, and the routing of socket events and re-dispatches to a build's
// connections. A build says what its connections are and how they read,
// write and close (WorkerConnections); the order of reads, re-dispatches and
// re-registrations lives here once.
//
// Socket events are registered one-shot: after an event a connection is
// registered again with its event mask, which a read narrows to FD_CLOSE
// while packets of that read wait for their own re-dispatch message.
#pragma once

#include "platform/messages.h"
#include "platform/winsock.h"
#include "state_mutex.h"

namespace worker {

constexpr long ReadAndClose = win::FD_READ | win::FD_CLOSE;

// What the routing needs of a build's connections; called with the build's
// lock held.
class WorkerConnections {
  public:
    virtual ~WorkerConnections() = default;

    // The tables exist (the server runs).
    virtual bool ready() const = 0;
    virtual int count() const = 0;
    // The connection of the socket, or -1.
    virtual int find(win::SOCKET s) const = 0;
    virtual win::SOCKET socketOf(int con) const = 0;
    virtual int& eventMask(int con) = 0;
    // FD_WRITE is registered and stays so until the queue has left.
    virtual bool writeRegistered(int con) const = 0;
    virtual int registerSocket(win::SOCKET s, long mask) = 0;

    // FD_ACCEPT on socket s.
    virtual void accept(win::SOCKET s) = 0;
    // Reads what waits and handles the first packet.
    virtual void read(int con) = 0;
    // FD_WRITE: sends what is queued and sets the event mask.
    virtual void write(int con, win::SOCKET s) = 0;
    virtual void close(int con) = 0;
    // Packets of an earlier read wait.
    virtual bool pending(int con) const = 0;
    // False while the connection is not to be read (it waits for room): only
    // its close is watched.
    virtual bool readWanted(int) const { return true; }
    // Handles the next waiting packet.
    virtual void dispatchPending(int con) = 0;
    virtual void postRedispatch(int con) = 0;
    // After a connection was registered again.
    virtual void afterReregistering() {}
};

struct WorkerMessages {
    win::UINT socketEvent;
    win::UINT redispatch;
    win::UINT exit;
};

class Worker {
  public:
    Worker(WorkerConnections& connections, StateMutex& lock, WorkerMessages messages)
        : connections_(connections), lock_(lock), messages_(messages) {}

    // Handles a socket event or a re-dispatch under the lock; false for any
    // other message.
    bool handle(const win::MSG& message);
    // Runs the calling thread's queue until the exit message: window messages
    // go to their window, the rest to handle(); `afterBatch` (if any) runs
    // each time the queue has been emptied.
    void run(void (*afterBatch)());

    // The routing itself, for a caller that holds the lock.
    void routeSocketEvent(win::SOCKET s, win::LPARAM word);
    void redispatch(int con);

  private:
    bool stillOpen(int con, win::SOCKET s) const;
    void afterRead(int con);
    void reregister(int con, win::SOCKET s);

    WorkerConnections& connections_;
    StateMutex& lock_;
    WorkerMessages messages_;
};

} // namespace worker
