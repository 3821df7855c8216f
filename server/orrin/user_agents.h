// The earlier build's user agents, auras and user-agent manager: browsers
// have the fixed radii 15 (visual) and 10 (audio), both aura counts stop at
// 5, and there is no user count, ServerInfo or idle clock.
#pragma once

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

enum UserAgentKind { KindClient = 0, KindApplication = 1 };
enum AuraKind { AuraVisual = 0, AuraAudio = 1 };

constexpr int BrowserVisualAura = 15;
constexpr int BrowserAudioAura = 10;
constexpr int MaxInAura = 5;
constexpr int MaxAttribute = 200;

struct UserAgent {
    int UAid = 0;
    int kind = KindClient;
    int v_aura = BrowserVisualAura;
    int a_aura = BrowserAudioAura;
    int selector = 0; // 1: the A0 list is the distribution list
    int in_vaura = 0;
    int in_aaura = 0;
    LL V0, V1, A0, A1; // V0/A0: whose aura holds me; V1/A1: who is in mine
    std::array<float, 3> position{0.0f, 1.8f, 0.0f};
    std::array<float, 9> direction{1, 0, 0, 0, 1, 0, 0, 0, 1};
    int attrlen = 0;
    std::array<std::uint8_t, MaxAttribute> attribute{};
    std::string name;
    std::string className;
    int startid = 0;
    int endid = 0;
    std::int32_t idle = 0;
    std::int32_t reference = 0; // an application's number from its Register
    std::time_t start_time = 0;
};

// Cell [o][t]: bit 1 when t is inside o's visual aura, bit 2 audio.
struct AuraMatrix {
    std::array<std::array<int, UserSlots>, UserSlots> cells{};
};

class UserAgentManager {
  public:
    explicit UserAgentManager(int maxUsers) : maxUsers_(maxUsers) {}

    int reserve();
    // Gives back a slot whose connection closed before its user agent was made.
    void releaseReservation(int uaid);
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
LL& distributionList(UserAgent& ua);
// The keys of a list, taken before anything is sent: a failed write may
// remove user agents, and with them nodes of the list.
std::vector<int> listKeys(LL& list);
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
