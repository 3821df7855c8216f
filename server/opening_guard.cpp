#include "opening_guard.h"

#include <algorithm>
#include <map>
#include <string_view>

void OpeningGuard::leftUnfinished(const std::string& address, OpeningTime now) {
    if (strikes_.size() >= RememberedAddresses && !strikes_.contains(address)) {
        std::erase_if(strikes_,
                      [&](const auto& entry) { return now - entry.second.last >= OpeningBarTime; });
        if (strikes_.size() >= RememberedAddresses)
            strikes_.erase(std::min_element(
                strikes_.begin(), strikes_.end(),
                [](const auto& a, const auto& b) { return a.second.last < b.second.last; }));
    }
    Strikes& strikes = strikes_[address];
    // A bar ends when the address has kept its openings for a while.
    if (now - strikes.last >= OpeningBarTime)
        strikes.count = 0;
    strikes.count = std::min(strikes.count + 1, 1 << 16);
    strikes.last = now;
}

bool OpeningGuard::barred(const std::string& address, int allowance, OpeningTime now) const {
    const auto found = strikes_.find(address);
    return found != strikes_.end() && found->second.count >= std::max(allowance, 1) &&
           now - found->second.last < OpeningBarTime;
}

std::vector<Probation> OpeningGuard::probation(std::span<const OpeningView> openings,
                                               int allowance) {
    std::vector<Probation> result(openings.size(), Probation::None);
    // The unfinished openings of each address, oldest first.
    std::map<std::string_view, std::vector<std::size_t>> byAddress;
    for (std::size_t i = 0; i < openings.size(); ++i) {
        if (!openings[i].unfinished)
            continue;
        if (openings[i].barred)
            result[i] = Probation::Barred;
        else
            byAddress[openings[i].address].push_back(i);
    }
    for (auto& [address, indices] : byAddress) {
        std::stable_sort(indices.begin(), indices.end(), [&](std::size_t a, std::size_t b) {
            return openings[a].since < openings[b].since;
        });
        for (std::size_t k = std::size_t(std::max(allowance, 0)); k < indices.size(); ++k)
            result[indices[k]] = Probation::Crowded;
    }
    return result;
}

int OpeningGuard::giveWayTo(std::span<const OpeningView> openings, int allowance, bool newBarred,
                            bool userSlot) {
    const std::vector<Probation> onProbation = probation(openings, allowance);
    int oldest = -1;
    int oldestOnProbation = -1;
    for (std::size_t i = 0; i < openings.size(); ++i) {
        const OpeningView& opening = openings[i];
        if (!opening.unfinished || (userSlot && !opening.holdsUserSlot))
            continue;
        const auto older = [&](int other) {
            return other < 0 || opening.since < openings[std::size_t(other)].since;
        };
        if (older(oldest))
            oldest = int(i);
        if (onProbation[i] != Probation::None && older(oldestOnProbation))
            oldestOnProbation = int(i);
    }
    if (oldestOnProbation >= 0)
        return oldestOnProbation;
    return newBarred ? -1 : oldest;
}
