// Which openings give way when peers hold a server's connections or user
// slots with openings they never finish; the same in both server builds.
//
// An opening is unfinished until its peer has sent its first message after
// the opening (a browser's FindUserObject, an application's first request).
// Each address may keep a few unfinished openings for the whole opening
// time-out; its later ones, and every opening an address makes while it is
// barred, are on probation: they must finish promptly, and they give way
// first. An address is barred for a while once it has left several openings
// unfinished. Nothing here looks at how many users an address has: users
// behind one address who finish their openings are never limited.
#pragma once

#include <chrono>
#include <map>
#include <span>
#include <string>
#include <vector>

using OpeningTime = std::chrono::steady_clock::time_point;

// An opening on probation that has not finished after this long is closed.
constexpr std::chrono::seconds PromptOpening{1};
// An address stays barred this long after it last left an opening unfinished.
constexpr std::chrono::seconds OpeningBarTime{60};

// One connection as the guard sees it.
struct OpeningView {
    int con = -1;
    std::string address;
    OpeningTime since{}; // accepted
    bool unfinished = false;
    bool holdsUserSlot = false; // a hello answered, its user object not yet asked for
    bool barred = false;        // its address was barred when it was accepted
};

enum class Probation {
    None,
    Crowded, // beyond the address's allowance of unfinished openings
    Barred,
};

class OpeningGuard {
  public:
    // An opening of the address was closed unfinished.
    void leftUnfinished(const std::string& address, OpeningTime now);
    // The address has left `allowance` openings unfinished, each less than
    // OpeningBarTime after the one before, the last less than that ago.
    bool barred(const std::string& address, int allowance, OpeningTime now) const;

    // For each opening: whether it is on probation, and why. The `allowance`
    // oldest unfinished openings of an address that was not barred are not.
    static std::vector<Probation> probation(std::span<const OpeningView> openings, int allowance);

    // The opening a new one from an address (barred or not) closes when the
    // records or the user slots are full: the oldest on probation, else, for
    // an address that is not barred, the oldest unfinished; only among those
    // that hold a user slot when `userSlot`. The index in `openings`, or -1.
    static int giveWayTo(std::span<const OpeningView> openings, int allowance, bool newBarred,
                         bool userSlot);

  private:
    struct Strikes {
        int count = 0;
        OpeningTime last{};
    };
    // Addresses remembered at most; beyond it the stalest are forgotten.
    static constexpr std::size_t RememberedAddresses = 1024;
    std::map<std::string, Strikes> strikes_;
};
