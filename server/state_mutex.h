// The lock around a server's shared state: a mutex that knows which thread
// holds it, so that the state can refuse every other thread (requireHeld)
// instead of letting it race.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

class StateMutex {
  public:
    void lock();
    void unlock();
    bool heldByThisThread() const { return owner_.load() == std::this_thread::get_id(); }
    // Ends the program, naming `program`, unless the calling thread holds the
    // lock: reaching the state without it is a fault, never a choice.
    void requireHeld(const char* program) const;

  private:
    std::mutex mutex_;
    std::atomic<std::thread::id> owner_{};
};
