// Which openings a server closes, and who gets the room they leave; the same
// in both server builds, which only gather what their connections are doing
// and carry out what the guard decides.
//
// An opening is a connection whose peer has not yet finished its handshake:
// a silent or partial opening (it holds a connection record), a browser's
// hello that has been answered but whose user object has not been asked for
// (it holds a record and a user slot), a hello that waits for a user slot,
// and a peer that waits for a record. An application or a console has
// finished its opening once it is accepted.
//
// The rules, in the order they are applied:
// - Nothing is closed early while there is room: a peer that finds no
//   record, or a hello that finds no user slot, waits unanswered for its
//   turn as long as some opening holds what it needs. Waiters that have sent
//   their opening come first, then those whose address left fewer openings
//   unfinished lately, then in order of arrival.
// - Room is made only for a waiting peer that has sent its opening, and
//   only from an opening that has had its fair time to finish: every
//   opening keeps its place that long against all comers. It is taken from
//   the address that holds the most such overdue openings, then the one
//   with the worse record, then the oldest opening.
// - An address's record counts only what its own peers did: openings that
//   ran out their whole time holding a place, that were pushed out after
//   their fair time (a place others wanted, held longer than a browser
//   needs), or that their peer left unfinished. Being refused, or running
//   out of time while waiting, is never counted.
// - A peer for whom nothing could come free (every holder of what it needs
//   has finished its opening) is refused at once, and so are the peers
//   beyond those that may wait in all (silent ones first: the one that
//   waited longest once it has had the time to speak, else the newest; then
//   those of the most struck and crowded addresses, the newest first), and
//   the silent ones beyond those one address may have waiting.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

using OpeningTime = std::chrono::steady_clock::time_point;

// The time an opening keeps its place against every newcomer: longer than a
// browser takes from its hello to asking for its user object, and never more
// than half the opening time-out.
constexpr std::chrono::seconds FairOpeningTime{4};
// A peer waiting for a record that has sent nothing for this long has had
// the time a browser needs to send its hello.
constexpr std::chrono::seconds SilentWaitGrace{1};
// An address's record of unfinished openings is forgotten this long after it
// last left one.
constexpr std::chrono::seconds OpeningRecordTime{60};

enum class OpeningStage : std::uint8_t {
    Silent,       // holds a record; its opening word is not all in yet
    Answered,     // a hello answered: holds a record and a user slot
    WaitsForSlot, // a hello, unanswered: holds a record, waits for a slot
    Parked,       // accepted, waits for a record
};

// One opening as a server sees it.
struct OpeningView {
    int id = -1; // the connection index; for a parked peer, its place among them
    std::string address;
    OpeningStage stage = OpeningStage::Silent;
    OpeningTime since{};       // when it took its place, or began to wait
    std::uint64_t arrival = 0; // the order in which peers were accepted
    // A waiter has sent a whole opening word: a hello waiting for a slot
    // has; a parked peer once its first bytes are in.
    bool ready = false;
    // An accepted application whose Register waits for a user slot: it has
    // finished its opening and never gives way.
    bool accepted = false;
};

struct OpeningRules {
    std::chrono::seconds timeOut{10}; // OpeningTimeOut
    // Silent peers of one address that may wait for a record
    // (MaxOpeningsPerAddress).
    int parkedPerAddress = 4;
    // Peers that may wait for a record in all.
    int parkedInAll = 22;
};

// What a server must do about its openings, in order.
struct OpeningStep {
    enum class Kind : std::uint8_t {
        Close,  // close openings[index] with a reject
        Grant,  // give a record to the parked openings[index]
        Answer, // give a user slot to the hello openings[index] and answer it
    };
    enum class Why : std::uint8_t {
        None,
        TimedOut,  // held its place for the whole time-out (counted)
        WaitedOut, // waited the whole time-out for room
        GaveWay,   // pushed out for openings[forIndex]
        NoRoom,    // nothing it could wait for, or too many waiting
    };
    Kind kind = Kind::Close;
    std::size_t index = 0;
    Why why = Why::None;
    std::size_t forIndex = 0;
};

// Free room as the server counts it before the steps.
struct OpeningRoom {
    int records = 0;
    int userSlots = 0;
};

// The texts each program's log gives a refusal of its own.
struct OpeningRefusalTexts {
    const char* noRecord;   // a peer that found no connection record
    const char* noUserSlot; // a hello or a Register that found no user slot
};

// What a server says when it closes an opening the guard named: the reason
// its peer hears in the reject (0: no room, 1: refused or out of time) and
// the log line, with the kind its budget of lines counts it under (see
// admitLine). con is the connection's index, -1 for a peer that never had
// one.
struct OpeningClose {
    int rejectReason = 0;
    std::string logLine;
    const char* kind = nullptr;
};
OpeningClose describeClose(const OpeningStep& step, std::span<const OpeningView> openings, int con,
                           int timeOutSeconds, const OpeningRefusalTexts& texts);

class OpeningGuard {
  public:
    void setRules(const OpeningRules& rules) { rules_ = rules; }
    const OpeningRules& rules() const { return rules_; }

    // The peer of an opening that held a place closed it, or spoiled it.
    void abandoned(const std::string& address, OpeningTime now);
    // How many openings the address left unfinished lately (0: clean).
    int strikes(const std::string& address, OpeningTime now) const;

    // Decides what happens to the openings now: which ran out of time, which
    // waiting peers get room, and whom they push out for it. Counts the
    // openings that ran out their time against their addresses.
    std::vector<OpeningStep> settle(std::span<const OpeningView> openings, OpeningRoom room,
                                    OpeningTime now);

    // Lines about openings that peers can cause at will (refusals, closes,
    // rejects) are written for the whole server at most once a second per
    // kind and a few a second in all; the rest are counted. The lines to
    // write now for this one: none, or it.
    std::vector<std::string> admitLine(const char* kind, std::string text, std::time_t now);
    // "<latest line> ... N more in the last second" once a second has passed
    // (or, with `everything`, now), when any were left out.
    std::optional<std::string> leftOut(std::time_t now, bool everything = false);

    // Lines about openings written in one second at most.
    static constexpr int LinesPerSecond = 4;

  private:
    struct Strikes {
        int count = 0;
        OpeningTime last{};
    };
    // Addresses remembered at most; beyond it the stalest are forgotten.
    static constexpr std::size_t RememberedAddresses = 1024;

    OpeningRules rules_;
    std::map<std::string, Strikes> strikes_;

    struct LineBudget {
        std::time_t second = 0;
        std::vector<const char*> kinds; // written in this second
        int leftOut = 0;
        std::string latest;
    };
    LineBudget lines_;
};
