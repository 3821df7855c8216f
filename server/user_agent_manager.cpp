/*
 * Keeps the user agents in an array of owned slots indexed by UAid, and hands out reservations at
 * the handshake that createClient or createApplication later turn into records. Removal runs in a
 * fixed order: destroyUserAgent tells the others, the slot is emptied, a new master is chosen, and
 * a ServerInfo round goes out. The master is a raw pointer into one of the slots, so removal
 * clears it before the slot is reset. Idle times are raised by idleTick and acted on by idleCheck,
 * and every send is followed by a fresh lookup, because a failed write can remove its receiver.
 */
#include "user_agent_manager.h"

#include "codec.h"
#include "frame.h"
#include "output.h"
#include "senders.h"

#include <algorithm>
#include <atomic>
#include <climits>

namespace {

// Holds an atomic function pointer, so the control panel can set it while another thread calls it.
// It is null until setStatusRefresh is called.
std::atomic<StatusRefresh> statusRefresh{nullptr};

bool validUaid(int uaid) {
    return uaid >= 0 && uaid < MaxUserSlots;
}

// The sum is computed in long long and then clamped. For example, INT_MAX-5 plus 10 gives INT_MAX
// instead of wrapping to a negative idle time.
int saturatingAdd(int value, int step) {
    const long long sum = (long long)value + step;
    return sum > INT_MAX ? INT_MAX : sum < INT_MIN ? INT_MIN : int(sum);
}

} // namespace

void setStatusRefresh(StatusRefresh refresh) {
    statusRefresh = refresh;
}

void refreshStatusView() {
    // The pointer is loaded once into a local, so the test and the call see the same function even
    // if it is replaced in between.
    if (StatusRefresh refresh = statusRefresh)
        refresh();
}

UserAgent* userAgentOf(int uaid) {
    // Gives null while there is no manager, and for any UAid outside the slot range.
    return server().userAgentManager ? server().userAgentManager->find(uaid) : nullptr;
}

int UserAgentManager::reserve() {
    // Only slots below both limits are handed out. With MaxUserNum 4, only slots 0 to 3 are used;
    // a MaxUserNum above MaxUserSlots is capped to the slot count.
    const int limit = std::min(serverSettings.MaxUserNum, MaxUserSlots);
    for (int k = 0; k < limit; ++k) {
        if (slots[std::size_t(k)] || reserved[std::size_t(k)])
            continue;
        reserved[std::size_t(k)] = 1;
        // newest records the last reservation, not the last user agent created.
        newest = k;
        return k;
    }
    return -1;
}

void UserAgentManager::releaseReservation(int uaid) {
    if (validUaid(uaid))
        reserved[std::size_t(uaid)] = 0;
}

bool UserAgentManager::exists(int uaid) const {
    return find(uaid) != nullptr;
}

UserAgent* UserAgentManager::find(int uaid) const {
    return validUaid(uaid) ? slots[std::size_t(uaid)].get() : nullptr;
}

int UserAgentManager::created(int uaid, std::unique_ptr<UserAgent> ua) {
    // Callers have already checked that the slot is reserved and empty. The reservation becomes an
    // owned record, and total counts it.
    reserved[std::size_t(uaid)] = 0;
    slots[std::size_t(uaid)] = std::move(ua);
    total += 1;
    refreshStatusView();
    return uaid;
}

int UserAgentManager::createClient(int uaid, std::string_view name, std::string_view url) {
    // Fails with -1 for a UAid out of range, a slot nobody reserved, or a slot that already holds
    // a user agent.
    if (!validUaid(uaid) || !reserved[std::size_t(uaid)] || slots[std::size_t(uaid)])
        return -1;
    auto ua = std::make_unique<UserAgent>();
    constructClientUserAgent(*ua, uaid, name, url);
    return created(uaid, std::move(ua));
}

int UserAgentManager::createApplication(int uaid, const std::array<float, 3>& position,
                                        int visualAura, int audioAura, std::string_view name,
                                        std::string_view className) {
    if (!validUaid(uaid) || !reserved[std::size_t(uaid)] || slots[std::size_t(uaid)])
        return -1;
    auto ua = std::make_unique<UserAgent>();
    constructApplicationUserAgent(*ua, uaid, position, visualAura, audioAura, name, className);
    return created(uaid, std::move(ua));
}

int UserAgentManager::Remove_UA(int uaid) {
    if (!find(uaid)) {
        printDebug("[W] Remove_UA Message toward not existing UAid %d. ignored\n", uaid);
        return 1;
    }
    // The record stays in its slot while the others are told; afterRemoval then frees it.
    destroyUserAgent(uaid);
    return afterRemoval(uaid);
}

// The slot is emptied before anybody is told, so whatever the telling
// removes in turn never finds this user agent again.
int UserAgentManager::afterRemoval(int uaid) {
    // The master is cleared before the reset, so it never points at a freed record, and
    // chooseMaster below can pick a successor.
    if (master == slots[std::size_t(uaid)].get())
        master = nullptr;
    slots[std::size_t(uaid)].reset();
    total -= 1;
    chooseMaster();
    // The round is told the removed UAid, which find no longer returns, so the one-recipient case
    // of serverInfoRound sends nothing here.
    serverInfoRound(uaid);
    refreshStatusView();
    return 0;
}

int UserAgentManager::forceQuit(int uaid, int reason) {
    if (!find(uaid)) {
        printDebug("[W] forceQuit to Null UAid %d. ignored\n", uaid);
        return 1;
    }
    uaSendQuit(uaid, std::uint8_t(reason));
    // A failed write has already removed it, with all that goes with that.
    if (!find(uaid))
        return 0;
    destroyUserAgent(uaid);
    return afterRemoval(uaid);
}

int UserAgentManager::chooseMaster() {
    // Returns -1 both when a master already exists and when no client exists.
    if (master)
        return -1;
    // The lowest-numbered browser becomes master; applications are never chosen.
    for (int k = 0; k < MaxUserSlots; ++k) {
        UserAgent* ua = slots[std::size_t(k)].get();
        if (!ua || ua->kind != KindClient)
            continue;
        master = ua;
        uaBecomeMaster(k);
        return k;
    }
    printDebug("[W] No master.\n");
    return -1;
}

void UserAgentManager::serverInfoRound(int uaid) {
    const int n = total;
    if (n <= 0)
        return;
    // From 30 user agents up, only every fifth count goes to all of them. With n=31 only `uaid` is
    // told; with n=35 or n=25 every user agent is told.
    if (n >= 30 && n % 5 != 0) {
        if (find(uaid))
            uaSendServerInfo(uaid, n);
        return;
    }
    for (int k = 0; k < MaxUserSlots; ++k)
        if (find(k))
            uaSendServerInfo(k, n);
}

void UserAgentManager::idleTick() {
    // Only browsers age, and saturatingAdd keeps a long idle time from wrapping around.
    for (auto& ua : slots)
        if (ua && ua->kind == KindClient)
            ua->idle = saturatingAdd(ua->idle, serverSettings.ClockTick);
}

void UserAgentManager::idleCheck() {
    // The settings are in minutes and idle is in seconds, so a warn time of 5 gives 300.
    const long long warnAt = 60LL * serverSettings.IdleWarnTime;
    const long long quitAt = 60LL * serverSettings.IdleDiscTime;
    for (int k = 0; k < MaxUserSlots; ++k) {
        const UserAgent* ua = find(k);
        if (!ua || ua->kind != KindClient)
            continue;
        // The warning window is one tick wide, so it fires once. With warnAt 300 and ClockTick 10,
        // it fires for idle times from 300 to 309.
        if (serverSettings.IdleWarnTime != 0 && warnAt <= ua->idle &&
            ua->idle < warnAt + serverSettings.ClockTick)
            uaSendIdleWarning(k);
        // The warning is a send and may have removed the user agent, so the slot is looked up
        // again before the quit check.
        ua = find(k);
        if (ua && serverSettings.IdleDiscTime != 0 && ua->idle >= quitAt)
            forceQuit(k, QuitForced);
    }
}

void UserAgentManager::resetIdle(int uaid) {
    if (UserAgent* ua = find(uaid))
        ua->idle = 0;
}

void UserAgentManager::keepConnection(int uaid) {
    UserAgent* ua = find(uaid);
    if (!ua)
        return;
    const long long grace = -60LL * serverSettings.KeepConnectionTime;
    // A KeepConnectionTime of 10 sets idle to -600, which gives ten more minutes before the idle
    // count reaches zero. A value of 0, or one too large for int, sets INT_MIN, the farthest
    // start.
    ua->idle = serverSettings.KeepConnectionTime == 0 || grace < INT_MIN ? INT_MIN : int(grace);
}

void UserAgentManager::toAll(int sender, PacketBytes packet, bool includeSender) {
    // The lookup is repeated for each slot, because a forward can remove any receiver,
    // applications included.
    for (int k = 0; k < MaxUserSlots; ++k)
        if (find(k) && (includeSender || k != sender))
            forwardApplicationMessage(k, packet);
}

void UserAgentManager::toAllClients(int sender, PacketBytes packet, bool includeSender) {
    for (int k = 0; k < MaxUserSlots; ++k) {
        const UserAgent* ua = find(k);
        if (ua && ua->kind == KindClient && (includeSender || k != sender))
            forwardApplicationMessage(k, packet);
    }
}

void UserAgentManager::toMaster(PacketBytes packet) {
    if (!master) {
        printDebug("[W] message to master, but no master exist.\n");
        return;
    }
    forwardApplicationMessage(master->UAid, packet);
}

void UserAgentManager::printOne(int uaid) {
    if (UserAgent* ua = find(uaid))
        uaPrint(*ua);
    else
        printDebug("client %d is not connected.\n", uaid);
}

void UserAgentManager::printList() {
    printPlain("total : %d, newest : %d ,", total, newest);
    if (master)
        printPlain("master : %d\n", master->UAid);
    else
        printPlain("no master\n");
    for (int k = 0; k < MaxUserSlots; ++k) {
        const UserAgent* ua = find(k);
        if (!ua)
            continue;
        printPlain(" %3d %10s", k, printableOnConsole(ua->name).c_str());
        // Line breaks follow the slot number, after slots 4, 9, 14 and so on, not the count
        // printed.
        if (k % 5 == 4)
            printPlain("\n");
    }
    printPlain("\n");
}

void UserAgentManager::printDistance(int first, int second) {
    const UserAgent* a = find(first);
    const UserAgent* b = find(second);
    if (!a || !b) {
        // When both user agents are missing, only `first` is reported.
        printPlain("client %d is not exist\n", a ? second : first);
        return;
    }
    printPlain("distance=%f\n", double(uaDistance(*a, *b)));
}
