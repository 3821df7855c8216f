/*
 * Stores the calling thread as owner once the mutex is taken and clears it before release, so
 * requireHeld aborts any thread not holding the lock.
 */
#include "state_mutex.h"

#include <cstdio>
#include <cstdlib>

void StateMutex::lock() {
    mutex_.lock();
    owner_ = std::this_thread::get_id();
}

void StateMutex::unlock() {
    owner_ = std::thread::id();
    mutex_.unlock();
}

void StateMutex::requireHeld(const char* program) const {
    if (heldByThisThread())
        return;
    std::fprintf(stderr, "%s: the server's state was reached without its lock\n", program);
    std::abort();
}
