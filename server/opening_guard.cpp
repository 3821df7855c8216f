#include "opening_guard.h"

#include <algorithm>
#include <string_view>
#include <tuple>

namespace {

bool holdsRecord(OpeningStage stage) {
    return stage != OpeningStage::Parked;
}

bool holdsUserSlot(OpeningStage stage) {
    return stage == OpeningStage::Answered;
}

bool waits(OpeningStage stage) {
    return stage == OpeningStage::WaitsForSlot || stage == OpeningStage::Parked;
}

std::string withoutLineEnd(std::string text) {
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// One settling: the openings as the steps so far leave them.
class Settling {
  public:
    Settling(const OpeningGuard& guard, std::span<const OpeningView> openings, OpeningRoom room,
             OpeningTime now)
        : guard_(guard), openings_(openings), room_(room), now_(now), stage_(openings.size()),
          since_(openings.size()), open_(openings.size(), true) {
        for (std::size_t i = 0; i < openings.size(); ++i) {
            stage_[i] = openings[i].stage;
            since_[i] = openings[i].since;
            count_[openings[i].address] += 1;
        }
        const auto timeOut =
            std::chrono::duration_cast<OpeningTime::duration>(guard.rules().timeOut);
        fairTime_ = std::min<OpeningTime::duration>(FairOpeningTime, timeOut / 2);
    }

    std::size_t size() const { return openings_.size(); }
    bool open(std::size_t i) const { return open_[i]; }
    OpeningStage stage(std::size_t i) const { return stage_[i]; }
    OpeningTime::duration age(std::size_t i) const { return now_ - since_[i]; }
    const std::string& address(std::size_t i) const { return openings_[i].address; }

    void close(std::size_t i, OpeningStep::Why why, std::size_t forIndex = 0) {
        if (holdsRecord(stage_[i]))
            room_.records += 1;
        if (holdsUserSlot(stage_[i]))
            room_.userSlots += 1;
        open_[i] = false;
        count_[openings_[i].address] -= 1;
        steps_.push_back({OpeningStep::Kind::Close, i, why, forIndex});
    }

    // Serves the first waiter for a user slot, then the first for a record;
    // false when neither could be served nor refused.
    bool serveOne() {
        const bool slot = serve(OpeningStage::WaitsForSlot);
        const bool record = serve(OpeningStage::Parked);
        return slot || record;
    }

    // The peers waiting for a record beyond what the server may have
    // waiting, the worst placed first, and the silent ones beyond what one
    // address may have waiting, its newest first.
    void refuseTooManyParked() {
        std::vector<std::size_t> parked;
        for (std::size_t i = 0; i < size(); ++i)
            if (open_[i] && stage_[i] == OpeningStage::Parked)
                parked.push_back(i);
        std::stable_sort(parked.begin(), parked.end(), [&](std::size_t a, std::size_t b) {
            return openings_[a].arrival < openings_[b].arrival;
        });
        std::map<std::string_view, int> seen;
        for (std::size_t i : parked)
            if (!openings_[i].ready &&
                ++seen[address(i)] > std::max(guard_.rules().parkedPerAddress, 1))
                close(i, OpeningStep::Why::NoRoom);
        std::erase_if(parked, [&](std::size_t i) { return !open_[i]; });
        // A silent peer that has had the time to speak and has not goes
        // first, the one that waited longest; while none has, the newest
        // silent one (a browser's hello follows its connection at once, so a
        // flood of silent connections cannot push a newcomer out before its
        // hello is in); then those of the most struck and crowded addresses,
        // the newest first.
        const auto refusalKey = [&](std::size_t i) {
            const auto arrival = std::int64_t(openings_[i].arrival);
            const bool silent = !openings_[i].ready;
            const bool hadTime = silent && age(i) >= SilentWaitGrace;
            return std::make_tuple(silent, hadTime, hadTime ? -arrival : 0, strikesAt(address(i)),
                                   countAt(address(i)), arrival);
        };
        while (int(parked.size()) > std::max(guard_.rules().parkedInAll, 0)) {
            const auto worst =
                std::max_element(parked.begin(), parked.end(), [&](std::size_t a, std::size_t b) {
                    return refusalKey(a) < refusalKey(b);
                });
            close(*worst, OpeningStep::Why::NoRoom);
            parked.erase(worst);
        }
    }

    std::vector<OpeningStep> steps() && { return std::move(steps_); }

  private:
    int countAt(const std::string& address) const {
        const auto found = count_.find(address);
        return found == count_.end() ? 0 : found->second;
    }
    int strikesAt(const std::string& address) const { return guard_.strikes(address, now_); }

    // Waiters that have sent their opening come first (a browser sends its
    // hello at once), then those whose address left fewer openings
    // unfinished lately, then in order of arrival.
    std::tuple<bool, int, std::uint64_t> waiterKey(std::size_t i) const {
        return {!openings_[i].ready, strikesAt(address(i)), openings_[i].arrival};
    }

    bool holds(std::size_t i, OpeningStage room) const {
        return room == OpeningStage::Parked ? holdsRecord(stage_[i]) : holdsUserSlot(stage_[i]);
    }

    // Whether opening i may give its room to waiter w: once it has had its
    // fair time; and a hello that itself waits for a slot, at once to a
    // waiter served before it (its record is only its place in the queue).
    bool givesWay(std::size_t i, std::size_t w, OpeningStage room) const {
        if (!open_[i] || !holds(i, room) || openings_[i].accepted)
            return false;
        if (age(i) >= fairTime_)
            return true;
        return stage_[i] == OpeningStage::WaitsForSlot && waiterKey(w) < waiterKey(i);
    }

    // The opening that gives way to waiter w, which must have sent its
    // opening: one that has had its fair time, from the address holding the
    // most such openings, then the worse record, then the oldest.
    int victimFor(std::size_t w, OpeningStage room) const {
        if (!openings_[w].ready)
            return -1;
        std::map<std::string_view, int> overdue;
        for (std::size_t i = 0; i < size(); ++i)
            if (i != w && givesWay(i, w, room))
                overdue[address(i)] += 1;
        int best = -1;
        const auto key = [&](std::size_t i) {
            return std::make_tuple(overdue[address(i)], strikesAt(address(i)), age(i).count(),
                                   -std::int64_t(openings_[i].arrival));
        };
        for (std::size_t i = 0; i < size(); ++i) {
            if (i == w || !givesWay(i, w, room))
                continue;
            if (best < 0 || key(std::size_t(best)) < key(i))
                best = int(i);
        }
        return best;
    }

    bool anyHolder(OpeningStage room) const {
        for (std::size_t i = 0; i < size(); ++i)
            if (open_[i] && holds(i, room))
                return true;
        return false;
    }

    int firstWaiter(OpeningStage stage) const {
        int first = -1;
        for (std::size_t i = 0; i < size(); ++i)
            if (open_[i] && stage_[i] == stage &&
                (first < 0 || waiterKey(i) < waiterKey(std::size_t(first))))
                first = int(i);
        return first;
    }

    // `waiting` is Parked (it wants a record) or WaitsForSlot (a user slot).
    bool serve(OpeningStage waiting) {
        const int found = firstWaiter(waiting);
        if (found < 0)
            return false;
        const std::size_t w = std::size_t(found);
        const bool forRecord = waiting == OpeningStage::Parked;
        int& free = forRecord ? room_.records : room_.userSlots;
        if (free <= 0) {
            const int victim = victimFor(w, waiting);
            if (victim >= 0) {
                close(std::size_t(victim), OpeningStep::Why::GaveWay, w);
            } else if (!anyHolder(waiting)) {
                close(w, OpeningStep::Why::NoRoom);
                return true;
            } else {
                return false;
            }
        }
        free -= 1;
        stage_[w] = forRecord ? OpeningStage::Silent : OpeningStage::Answered;
        since_[w] = now_;
        steps_.push_back({forRecord ? OpeningStep::Kind::Grant : OpeningStep::Kind::Answer, w,
                          OpeningStep::Why::None, 0});
        return true;
    }

    const OpeningGuard& guard_;
    std::span<const OpeningView> openings_;
    OpeningRoom room_;
    OpeningTime now_;
    OpeningTime::duration fairTime_{};
    std::vector<OpeningStage> stage_;
    std::vector<OpeningTime> since_;
    std::vector<bool> open_;
    std::map<std::string_view, int> count_;
    std::vector<OpeningStep> steps_;
};

} // namespace

void OpeningGuard::abandoned(const std::string& address, OpeningTime now) {
    if (strikes_.size() >= RememberedAddresses && !strikes_.contains(address)) {
        std::erase_if(strikes_, [&](const auto& entry) {
            return now - entry.second.last >= OpeningRecordTime;
        });
        if (strikes_.size() >= RememberedAddresses)
            strikes_.erase(std::min_element(
                strikes_.begin(), strikes_.end(),
                [](const auto& a, const auto& b) { return a.second.last < b.second.last; }));
    }
    Strikes& strikes = strikes_[address];
    if (now - strikes.last >= OpeningRecordTime)
        strikes.count = 0;
    strikes.count = std::min(strikes.count + 1, 1 << 16);
    strikes.last = now;
}

int OpeningGuard::strikes(const std::string& address, OpeningTime now) const {
    const auto found = strikes_.find(address);
    if (found == strikes_.end() || now - found->second.last >= OpeningRecordTime)
        return 0;
    return found->second.count;
}

std::vector<OpeningStep> OpeningGuard::settle(std::span<const OpeningView> openings,
                                              OpeningRoom room, OpeningTime now) {
    Settling settling(*this, openings, room, now);
    const auto timeOut = std::chrono::duration_cast<OpeningTime::duration>(rules_.timeOut);
    for (std::size_t i = 0; i < settling.size(); ++i) {
        if (settling.age(i) < timeOut)
            continue;
        if (waits(settling.stage(i))) {
            settling.close(i, OpeningStep::Why::WaitedOut);
            continue;
        }
        abandoned(settling.address(i), now);
        settling.close(i, OpeningStep::Why::TimedOut);
    }
    settling.refuseTooManyParked();
    // Each round serves or refuses a waiter, so this ends.
    while (settling.serveOne()) {
    }
    std::vector<OpeningStep> steps = std::move(settling).steps();
    // An opening pushed out has held a place others wanted for longer than a
    // browser needs to finish: that is its address's own doing.
    for (const OpeningStep& step : steps)
        if (step.why == OpeningStep::Why::GaveWay &&
            openings[step.index].stage != OpeningStage::WaitsForSlot)
            abandoned(openings[step.index].address, now);
    return steps;
}

std::vector<std::string> OpeningGuard::admitLine(const char* kind, std::string text,
                                                 std::time_t now) {
    LineBudget& budget = lines_;
    std::vector<std::string> lines;
    if (now != budget.second) {
        if (std::optional<std::string> summary = leftOut(now))
            lines.push_back(std::move(*summary));
        budget.second = now;
        budget.kinds.clear();
    }
    const bool written =
        std::find(budget.kinds.begin(), budget.kinds.end(), kind) != budget.kinds.end();
    if (written || int(budget.kinds.size()) >= LinesPerSecond) {
        budget.leftOut += 1;
        budget.latest = std::move(text);
        return lines;
    }
    budget.kinds.push_back(kind);
    lines.push_back(std::move(text));
    return lines;
}

std::optional<std::string> OpeningGuard::leftOut(std::time_t now, bool everything) {
    LineBudget& budget = lines_;
    if (budget.leftOut == 0 || (!everything && now == budget.second))
        return std::nullopt;
    std::string summary = withoutLineEnd(std::move(budget.latest)) + " ... " +
                          std::to_string(budget.leftOut) + " more in the last second\n";
    budget.leftOut = 0;
    budget.latest.clear();
    return summary;
}

OpeningClose describeClose(const OpeningStep& step, std::span<const OpeningView> openings, int con,
                           int timeOutSeconds, const OpeningRefusalTexts& texts) {
    const OpeningView& opening = openings[step.index];
    const std::string from = "[W] opening from " + opening.address;
    const std::string closed = ". con " + std::to_string(con) + " closed\n";
    const std::string inTime = " in " + std::to_string(timeOutSeconds) + " s";
    switch (step.why) {
    case OpeningStep::Why::TimedOut:
        return {1, from + " not complete" + inTime + closed, "timed out"};
    case OpeningStep::Why::WaitedOut:
        return {0, from + " found no room" + inTime + closed, "waited out"};
    case OpeningStep::Why::GaveWay:
        return {0,
                from + " not complete, a new one from " + openings[step.forIndex].address +
                    " needs its place" + closed,
                "gave way"};
    case OpeningStep::Why::NoRoom:
    case OpeningStep::Why::None:
        break;
    }
    const char* text = opening.stage == OpeningStage::Parked ? texts.noRecord : texts.noUserSlot;
    return {0, text, text};
}
