// The user-agent manager: the twelve user-agent slots, reservations made at
// the opening handshake, the master, and the idle rules of the clock tick.
#pragma once

#include "config.h"

#include <array>

class UserAgent;

class UserAgentManager {
  public:
    std::array<int, MaxUserSlots> reserved{}; // 1 while a hello holds the slot
    int newest = 0;                           // the UAid reserved last
    int total = 0;                            // user agents that exist
    std::array<UserAgent*, MaxUserSlots> slots{};
    UserAgent* master = nullptr;

    // The lowest free slot below MaxUserNum, now reserved; -1 when none.
    int reserve();
    // Gives a slot back whose connection closed before its user agent was made.
    void releaseReservation(int uaid);
    bool exists(int uaid) const;
    // 0, or 1 when there is no such user agent.
    int Remove_UA(int uaid);
    // Each clock tick: every browser's idle time grows by ClockTick.
    void idleTick();
    // The clock follow-up: idle warnings and forced quits.
    void idleCheck();
};
