// The earlier build's user agents and user-agent manager, and its limits
// for the shared aura engine (aura.h): browsers have the fixed radii 15
// (visual) and 10 (audio), both aura counts stop at 5, and there is no user
// count, ServerInfo or idle clock.
#pragma once

#include "aura.h"
#include "codec.h"
#include "linked_list.h"
#include "orrin/connections.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orrin {

using ::AuraAudio;
using ::AuraKind;
using ::AuraVisual;
using ::KindApplication;
using ::KindClient;
using ::UserAgentKind;

constexpr int BrowserVisualAura = 15;
constexpr int BrowserAudioAura = 10;
constexpr int MaxInAura = 5;
constexpr int MaxAttribute = AuraAttributeLength;
static_assert(UserSlots == AuraSlots);

// A participant: its auras (aura.h) and what the server knows of it.
struct UserAgent : AuraAgent {
    UserAgent() {
        v_aura = BrowserVisualAura;
        a_aura = BrowserAudioAura;
        position = {0.0f, 1.8f, 0.0f};
        vmax = MaxInAura;
        direction = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    }
    std::string name;
    std::string className;
    int endid = 0;
    std::int32_t idle = 0;
    std::int32_t reference = 0; // an application's number from its Register
    std::time_t start_time = 0;
};

class UserAgentManager {
  public:
    explicit UserAgentManager(int maxUsers) : maxUsers_(maxUsers) {}

    int reserve();
    // Gives back a slot whose connection closed before its user agent was made.
    void releaseReservation(int uaid);
    // Slots that reserve() could still give.
    int freeSlots() const;
    UserAgent* find(int uaid) const;
    int createClient(int uaid, std::string_view name, std::string_view url);
    int createApplication(int uaid, const std::array<float, 3>& position, int visualAura,
                          int audioAura, std::string_view name, std::string_view className);
    // 0, or 1 when there is no such user agent.
    int Remove_UA(int uaid);
    void chooseMaster();
    int master() const { return master_; }
    // Removes every user agent (Stop).
    void removeAll();

  private:
    int maxUsers_;
    std::array<int, UserSlots> reserved_{};
    std::array<std::unique_ptr<UserAgent>, UserSlots> slots_;
    int master_ = -1;
};

// The aura matrix and the manager live in the server's state (frame.h).

// Movements: store, recompute, forward, enter auras.
void uaMove(int uaid, int sender, const std::array<float, 3>& position,
            std::span<std::uint8_t> packet);
void uaRotate(int uaid, int sender, const std::array<float, 9>& direction,
              std::span<std::uint8_t> packet);
void uaMoveRotate(int uaid, int sender, const std::array<float, 9>& direction,
                  const std::array<float, 3>& position, std::span<std::uint8_t> packet);
void uaSetAttribute(int uaid, std::span<const std::uint8_t> data, std::span<std::uint8_t> packet);
void destroyUserAgent(int uaid);

// Senders: each checks its receiver, addresses the packet and writes it.
void replyUserObject(int receiver, std::int32_t a, std::int32_t b);
void sendAddObject(int receiver, int about);
void sendMyself(int receiver);
void sendQuit(int receiver, std::uint8_t reason);
void sendMaster(int receiver);
void sendSys1(int receiver, std::int32_t objectId, std::uint8_t value);
// Passes a received packet on, re-addressed to the receiver.
void forwardPacket(int receiver, int about, std::span<std::uint8_t> packet, bool removeOnFailure);

} // namespace orrin
