// The poller behind socket events, timers and termination signals.
//
// One epoll set, waited on by the thread that owns the windows while its
// queue is empty. Readiness is only a hint: each wake-up looks at the socket
// afresh and posts the events that are armed, so a stale readiness never
// becomes a false event.
#pragma once

#include "platform/messages.h"

namespace win {

namespace loop {

// Internal to the layer: the poller's side of the socket calls.
int registerSocket(int fd, HWND window, UINT message, long mask);
void forgetSocket(int fd);
void reenable(int fd, long event);
// Binds the poller to the calling thread's queue; returns the thread that
// had it (0 for none).
DWORD adoptCurrentThread();
bool ownedByCurrentThread();
// Waits for readiness (or a wake-up) and posts what is due.
void waitAndPost();
void wake();

} // namespace loop
} // namespace win
