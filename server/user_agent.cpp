/*
 * Sets up client and application user agents, hands their movement, aura-size, attribute, name and
 * URL changes to the aura code, and passes packets to the members of their aura lists through the
 * senders. A single AuraPolicy, Auras, connects the aura code to this server. It looks agents up
 * by id, reaches the aura matrix, and gives the senders to call when an agent is added,
 * positioned, given attributes, removed or moved. Distribution chooses the audio or visual list by
 * each agent's selector, and updateSelector recomputes it whenever an aura size is set.
 */
#include "user_agent.h"

#include "codec.h"
#include "connection.h"
#include "frame.h"
#include "output.h"
#include "senders.h"
#include "user_agent_manager.h"

#include <algorithm>
#include <vector>

namespace {

void updateSelector(UserAgent& ua) {
    // Example: v_aura 10 and a_aura 20 give selector 1, and toDistribution then uses the audio
    // list; equal sizes give 0 and the visual list.
    ua.selector = ua.v_aura < ua.a_aura ? 1 : 0;
}

void constructCommon(UserAgent& ua, int uaid, std::string_view name, std::string_view className) {
    ua.UAid = uaid;
    // The name and class text are cut at their first NUL.
    ua.name.assign(name.substr(0, name.find('\0')));
    ua.className.assign(className.substr(0, className.find('\0')));
    ua.direction = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    ua.start_time = serverTime();
    // Each agent owns the object ids from its first object id up to 1000 beyond it.
    ua.startid = firstObjectId(uaid);
    ua.endid = ua.startid + 1000;
}

// Passes a packet to every member of a list still on it, except `skip`.
template <typename Send> void toListMembers(int uaid, bool audio, int skip, Send send) {
    UserAgent* ua = userAgentOf(uaid);
    if (!ua)
        return;
    const int kind = audio ? AuraAudio : AuraVisual;
    // The keys are copied before the loop because a send can remove agents. The agent is looked up
    // again on each pass, and each receiver must still be on its list; if the agent itself is
    // gone, the loop stops.
    for (int receiver : listKeys(holdingAuras(*ua, kind))) {
        ua = userAgentOf(uaid);
        if (!ua)
            return;
        if (receiver != skip && listHolds(holdingAuras(*ua, kind), receiver))
            send(receiver);
    }
}

template <typename Send> void toDistribution(int uaid, int skip, Send send) {
    const UserAgent* ua = userAgentOf(uaid);
    if (ua)
        toListMembers(uaid, ua->selector == 1, skip, send);
}

void forwardMove(int uaid, int sender, PacketBytes packet) {
    const auto forward = [&](int receiver) { forwardMovement(receiver, uaid, packet); };
    // A move the agent sent itself goes to its whole list. A move sent by someone else reaches the
    // agent first, and then everyone on the list except that sender.
    if (sender == uaid) {
        toDistribution(uaid, -1, forward);
        return;
    }
    forward(uaid);
    toDistribution(uaid, sender, forward);
}

void addObjectOf(int receiver, int about) {
    const UserAgent* t = userAgentOf(about);
    // When the subject no longer exists, nothing is sent.
    if (t)
        sendAddObject(receiver, about, t->startid, t->className, t->name);
}

const AuraPolicy Auras{
    .find = [](int uaid) -> AuraAgent* { return userAgentOf(uaid); },
    .matrix = [] { return server().auraMatrix.get(); },
    .say = {printDebug, addObjectOf, sendPositionDirection, sendAttribute, sendRemoveObject,
            forwardMove},
    .rules = LaterAuraRules,
};

void passToV0(int uaid, PacketBytes packet) {
    // The packet goes to every member of the visual list, with nobody skipped.
    toListMembers(uaid, false, -1,
                  [&](int receiver) { forwardApplicationMessage(receiver, packet); });
}

} // namespace

float uaDistance(const AuraAgent& a, const AuraAgent& b) {
    return auraDistance(a, b, LaterAuraRules);
}

void constructClientUserAgent(UserAgent& ua, int uaid, std::string_view name,
                              std::string_view url) {
    constructCommon(ua, uaid, name, url);
    ua.kind = KindClient;
    // A client's aura sizes and limit come from the server settings, and it starts at height 1.8
    // at the origin.
    ua.v_aura = serverSettings.VAuraSize;
    ua.a_aura = serverSettings.AAuraSize;
    ua.vmax = serverSettings.MaxClientsInVAura;
    ua.position = {0.0f, 1.8f, 0.0f};
    updateSelector(ua);
}

void constructApplicationUserAgent(UserAgent& ua, int uaid, const std::array<float, 3>& position,
                                   int visualAura, int audioAura, std::string_view name,
                                   std::string_view className) {
    constructCommon(ua, uaid, name, className);
    ua.kind = KindApplication;
    ua.v_aura = visualAura;
    ua.a_aura = audioAura;
    ua.vmax = ApplicationVmax;
    ua.position = position;
    updateSelector(ua);
}

void destroyUserAgent(int uaid) {
    // When auraLeaveAll returns false, nothing is logged and the connection keeps its mapping.
    if (!auraLeaveAll(Auras, uaid))
        return;
    const UserAgent* me = userAgentOf(uaid);
    printLogged("QuitUser ua %d '%s' time %ld\n", uaid, printable(me->name).c_str(),
                long(serverTime() - me->start_time));
    if (server().connectionTable)
        server().connectionTable->unmap(uaid);
}

void uaMove(int uaid, int sender, const std::array<float, 3>& position, PacketBytes packet) {
    auraMovement(Auras, uaid, sender, &position, nullptr, packet);
}

void uaRotate(int uaid, int sender, const std::array<float, 9>& direction, PacketBytes packet) {
    auraMovement(Auras, uaid, sender, nullptr, &direction, packet);
}

void uaMoveRotate(int uaid, int sender, const std::array<float, 9>& direction,
                  const std::array<float, 3>& position, PacketBytes packet) {
    auraMovement(Auras, uaid, sender, &position, &direction, packet);
}

int uaSetAuraSize(int uaid, int kind, int size) {
    UserAgent* ua = userAgentOf(uaid);
    if (!ua)
        return -1;
    // AuraVisual selects v_aura; any other kind selects a_aura.
    int& stored = kind == AuraVisual ? ua->v_aura : ua->a_aura;
    const int previous = stored;
    stored = size;
    updateSelector(*ua);
    // Growing an aura only stores the new size and logs a warning; shrinking it recomputes the
    // lists. The previous size is returned, or -1 for an unknown agent.
    if (size > previous)
        printLogged("[W] new_size is not implemented. ignored.\n");
    else if (size < previous)
        auraRecompute(Auras, uaid);
    return previous;
}

void uaSetAttribute(int uaid, int, std::span<const std::uint8_t> data, PacketBytes packet) {
    // The packet is passed on only when auraKeepAttribute returns true.
    if (auraKeepAttribute(Auras, uaid, data))
        passToV0(uaid, packet);
}

void uaSetName(int uaid, int, std::string_view name, PacketBytes packet) {
    UserAgent* ua = userAgentOf(uaid);
    if (!ua)
        return;
    ua->name.assign(name.substr(0, name.find('\0')));
    passToV0(uaid, packet);
    // After the name changes, the status view is refreshed.
    refreshStatusView();
}

void uaSetURL(int uaid, int, std::string_view url, PacketBytes packet) {
    UserAgent* ua = userAgentOf(uaid);
    if (!ua)
        return;
    ua->className.assign(url.substr(0, url.find('\0')));
    // A new URL clears the stored attribute, so a later sendAttribute sends an empty one.
    ua->attrlen = 0;
    passToV0(uaid, packet);
}

void uaForwardSys1(int uaid, std::uint8_t value) {
    const UserAgent* ua = userAgentOf(uaid);
    if (!ua)
        return;
    // The first object id is copied before the loop, since sends can remove agents.
    const std::int32_t firstId = ua->startid;
    toDistribution(uaid, -1, [&](int receiver) { sendSys1(receiver, firstId, value); });
}

void uaForwardSys2(int uaid, PacketBytes packet) {
    toDistribution(uaid, -1, [&](int receiver) { forwardSys2(receiver, packet); });
}

void uaPassApplicationMessage(int uaid, int sender, PacketBytes packet, bool includeMe,
                              bool audio) {
    const auto pass = [&](int receiver) { forwardApplicationMessage(receiver, packet); };
    // The agent gets the packet when includeMe is set or when someone else sent it. The list then
    // skips the sender unless includeMe is set.
    if (includeMe || uaid != sender)
        pass(uaid);
    toListMembers(uaid, audio, includeMe ? -1 : sender, pass);
}

void uaSendQuit(int uaid, std::uint8_t reason) {
    sendQuit(uaid, reason);
}

void uaSendIdleWarning(int uaid) {
    // An idle warning is a Quit with reason QuitIdleWarning, which sendQuit only logs for
    // debugging and never flushes.
    sendQuit(uaid, QuitIdleWarning);
}

void uaSendServerInfo(int uaid, int count) {
    sendServerInfo(uaid, ServerInfoUsers, count);
}

void uaBecomeMaster(int uaid) {
    sendMaster(uaid, 1);
}

namespace {

void printList(const char* title, LL& list) {
    printPlain("%s", title);
    for (int key : listKeys(list))
        printPlain("%d ", key);
    printPlain("\n");
}

} // namespace

void uaPrint(UserAgent& ua) {
    printPlain("client %3d: v_aura: %d a_aura %d idle %d\n", ua.UAid, ua.v_aura, ua.a_aura,
               ua.idle);
    printPlain("          : in vaura %d in aaura %d, vmax %d\n", ua.in_vaura, ua.in_aaura, ua.vmax);
    printPlain("          : class '%s', name '%s', startid %d\n",
               printableOnConsole(ua.className).c_str(), printableOnConsole(ua.name).c_str(),
               ua.startid);
    printPlain("          : attrlen %d\n", ua.attrlen);
    printPlain("       position: %7.2f %7.2f %7.2f\n", double(ua.position[0]),
               double(ua.position[1]), double(ua.position[2]));
    printPlain("      direction:\n");
    // The direction is printed as a row-major 3 by 3 matrix.
    for (std::size_t row = 0; row < 3; ++row)
        printPlain("                 %7.2f %7.2f %7.2f\n", double(ua.direction[row * 3]),
                   double(ua.direction[row * 3 + 1]), double(ua.direction[row * 3 + 2]));
    printList("clients_I_am_in V : ", ua.V0);
    printList("clients_in_aura V : ", ua.V1);
    printList("clients_I_am_in A : ", ua.A0);
    printList("clients_in_aura A : ", ua.A1);
}
