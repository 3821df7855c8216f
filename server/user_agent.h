// User agents and auras: the participants' records, who is inside whose
// visual and audio aura, and to whom each kind of message is passed on.
//
// A user agent can be removed by almost anything that sends (a failed write
// removes its receiver), so the operations here take UAids and look the user
// agents up again after every send instead of holding on to a record.
#pragma once

#include "config.h"
#include "linked_list.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <string_view>

enum UserAgentKind { KindClient = 0, KindApplication = 1 };
enum AuraKind { AuraVisual = 0, AuraAudio = 1 };

constexpr int ApplicationVmax = 200000;
constexpr int MaxAttributeLength = 200;

class UserAgent {
  public:
    int in_vaura = 0; // browsers inside my visual aura
    int in_aaura = 0; // browsers inside my audio aura
    int vmax = 0;
    LL V1; // clients_in_aura V: inside my visual aura
    LL A1; // clients_in_aura A: inside my audio aura
    LL V0; // clients_I_am_in V: whose visual aura contains me
    LL A0; // clients_I_am_in A: whose audio aura contains me
    std::time_t start_time = 0;
    int attrlen = 0;
    std::array<std::uint8_t, MaxAttributeLength> attribute{};
    int UAid = 0;
    std::string name;
    std::string className; // a browser's avatar URL, an application's class
    int kind = KindClient;
    std::array<float, 3> position{};
    std::array<float, 9> direction{};
    int selector = 0; // 1 when the visual aura is smaller than the audio aura
    int v_aura = 0;
    int a_aura = 0;
    int startid = 0;
    int endid = 0;
    int idle = 0; // seconds; negative during a keep-connection grace
};

// Cell [o][t] (o != t): bit 1 when t is inside o's visual aura, bit 2 when
// inside its audio aura.
struct AuraMatrix {
    std::array<std::array<int, MaxUserSlots>, MaxUserSlots> cells{};
};

void constructClientUserAgent(UserAgent& ua, int uaid, std::string_view name, std::string_view url);
void constructApplicationUserAgent(UserAgent& ua, int uaid, const std::array<float, 3>& position,
                                   int visualAura, int audioAura, std::string_view name,
                                   std::string_view className);
// Tells everybody who saw it, takes it out of every aura and unmaps it from
// its connection; the record itself is freed by the manager.
void destroyUserAgent(int uaid);

using PacketBytes = std::span<std::uint8_t>;

// Movements of user agent `uaid` reported by `sender`; the packet is passed on.
void uaMove(int uaid, int sender, const std::array<float, 3>& position, PacketBytes packet);
void uaRotate(int uaid, int sender, const std::array<float, 9>& direction, PacketBytes packet);
void uaMoveRotate(int uaid, int sender, const std::array<float, 9>& direction,
                  const std::array<float, 3>& position, PacketBytes packet);
// kind 0 visual, 1 audio; returns the previous radius.
int uaSetAuraSize(int uaid, int kind, int size);
void uaSetAttribute(int uaid, int sender, std::span<const std::uint8_t> data, PacketBytes packet);
void uaSetName(int uaid, int sender, std::string_view name, PacketBytes packet);
void uaSetURL(int uaid, int sender, std::string_view url, PacketBytes packet);
void uaForwardSys1(int uaid, std::uint8_t value);
void uaForwardSys2(int uaid, PacketBytes packet);
// To me and my list (include-me), or to me unless I am the sender and to the
// list without the sender. `audio` picks the A0 list instead of V0.
void uaPassApplicationMessage(int uaid, int sender, PacketBytes packet, bool includeMe, bool audio);
void uaSendQuit(int uaid, std::uint8_t reason);
void uaSendIdleWarning(int uaid);
void uaSendServerInfo(int uaid, int count);
void uaBecomeMaster(int uaid);
// Walks the lists, whose cursors move.
void uaPrint(UserAgent& ua);

// Euclidean distance of two user agents' positions.
float uaDistance(const UserAgent& a, const UserAgent& b);
// The V0 list, or the A0 list when the selector is 1.
LL& distributionList(UserAgent& ua);
