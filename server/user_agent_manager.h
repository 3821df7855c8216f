// The user-agent manager: the twelve user-agent slots, reservations made at
// the opening handshake, the master, the ServerInfo round and the idle rules
// of the clock tick. Every handler reaches a user agent through it.
#pragma once

#include "config.h"
#include "user_agent.h"

#include <array>
#include <memory>
#include <string_view>

class UserAgentManager {
  public:
    std::array<int, MaxUserSlots> reserved{}; // 1 while a hello holds the slot
    int newest = 0;                           // the UAid reserved last
    int total = 0;                            // user agents that exist
    // Freeing the manager frees the records without telling anybody.
    std::array<std::unique_ptr<UserAgent>, MaxUserSlots> slots;
    UserAgent* master = nullptr;

    // The lowest free slot below MaxUserNum, now reserved; -1 when none.
    int reserve();
    // Gives a slot back whose connection closed before its user agent was made.
    void releaseReservation(int uaid);
    bool exists(int uaid) const;
    UserAgent* find(int uaid) const;

    // -1 unless the slot is reserved and empty; else the UAid.
    int createClient(int uaid, std::string_view name, std::string_view url);
    int createApplication(int uaid, const std::array<float, 3>& position, int visualAura,
                          int audioAura, std::string_view name, std::string_view className);

    // 0, or 1 when there is no such user agent.
    int Remove_UA(int uaid);
    int forceQuit(int uaid, int reason);
    int chooseMaster();
    void serverInfoRound(int uaid);

    // Each clock tick: every browser's idle time grows by ClockTick.
    void idleTick();
    // The clock follow-up: idle warnings and forced quits.
    void idleCheck();
    void resetIdle(int uaid);
    void keepConnection(int uaid);

    void toAll(int sender, PacketBytes packet, bool includeSender);
    void toAllClients(int sender, PacketBytes packet, bool includeSender);
    void toMaster(PacketBytes packet);

    void printOne(int uaid);
    void printList();
    void printDistance(int first, int second);

  private:
    int afterRemoval(int uaid);
    int created(int uaid, std::unique_ptr<UserAgent> ua);
};

// The user agent in slot `uaid`, or null (also while the server is stopped).
UserAgent* userAgentOf(int uaid);

// Repaints the Status View; set by the control panel, safe to call while the
// server's tables are locked.
using StatusRefresh = void (*)();
void setStatusRefresh(StatusRefresh refresh);
void refreshStatusView();
