// User agents: the participants' records, their movements and what else
// they send, and to whom each kind of message is passed on; who is inside
// whose aura is the aura engine's (aura.h).
//
// A user agent can be removed by almost anything that sends (a failed write
// removes its receiver), so the operations here take UAids and look the user
// agents up again after every send instead of holding on to a record.
#pragma once

#include "aura.h"
#include "config.h"
#include "linked_list.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <string_view>

constexpr int ApplicationVmax = 200000;
constexpr int MaxAttributeLength = AuraAttributeLength;
static_assert(MaxUserSlots == AuraSlots);

// A participant: its auras (aura.h) and what the server knows of it.
class UserAgent : public AuraAgent {
  public:
    std::time_t start_time = 0;
    std::string name;
    std::string className; // a browser's avatar URL, an application's class
    int endid = 0;
    int idle = 0; // seconds; negative during a keep-connection grace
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
float uaDistance(const AuraAgent& a, const AuraAgent& b);
