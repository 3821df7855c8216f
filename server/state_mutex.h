// The lock around a server's shared state: a mutex that knows which thread
// holds it, so that the state can refuse every other thread (requireHeld)
// instead of letting it race.
#pragma once

#include <atomic>
#include <memory>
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

// One program's shared state behind its StateMutex, the way each server
// program keeps it. The record is made on first use and never destroyed, so
// that a thread still running at exit finds it.
template <class State> class GuardedState {
  public:
    static StateMutex& mutex() {
        static StateMutex lock;
        return lock;
    }
    // The state, for a thread that holds mutex(); `program` names the
    // program when any other thread is refused.
    static State& held(const char* program) {
        mutex().requireHeld(program);
        return *record();
    }
    // Back to a fresh state; the caller holds mutex().
    static void reset(const char* program) {
        held(program);
        record() = std::make_unique<State>();
    }

  private:
    static std::unique_ptr<State>& record() {
        static auto* kept = new std::unique_ptr<State>(std::make_unique<State>());
        return *kept;
    }
};
