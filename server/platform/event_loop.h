// The poller behind socket events, timers and termination signals.
//
// One epoll set, waited on by the thread that owns the windows while its
// queue is empty. Readiness is only a hint: each wake-up looks at the socket
// afresh and posts the events that are armed, so a stale readiness never
// becomes a false event.
#pragma once

#include "platform/messages.h"

#include <atomic>

namespace win {

namespace loop {

// Internal to the layer: the poller's side of the socket calls.
int registerSocket(int fd, HWND window, UINT message, long mask);
void forgetSocket(int fd);
void reenable(int fd, long event);
// Binds the poller to the calling thread's queue. `release` runs, under the
// poller's lock, with the thread that had it (never the caller); it tells
// that thread's queue to wait on its own from now on. Returns once that
// thread no longer waits in the poller, so that the wake-up meant for it
// cannot be taken by the new owner first.
void adoptCurrentThread(void (*release)(DWORD previous));
bool ownedByCurrentThread();
// Waits for readiness (or a wake-up) and posts what is due; returns at once
// when `polled` is false, which is checked under the poller's lock so that a
// hand-over either sees this thread waiting or is seen by it.
void waitAndPost(const std::atomic<bool>& polled);
void wake();

} // namespace loop
} // namespace win
