// Which openings are on probation and which one gives way to a new one.

#include "opening_guard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

using namespace std::chrono_literals;

const OpeningTime start{};

// An opening accepted `age` seconds after the start.
OpeningView opening(int con, const char* address, int age, bool unfinished = true,
                    bool holdsUserSlot = false, bool barred = false) {
    return {con, address, start + std::chrono::seconds(age), unfinished, holdsUserSlot, barred};
}

TEST(OpeningGuard, AnAddressBeyondItsAllowanceIsOnProbationWithItsNewestOpenings) {
    const std::vector<OpeningView> openings{
        opening(0, "a", 5),
        opening(1, "a", 1),
        opening(2, "b", 2),
        opening(3, "a", 3),
        opening(4, "a", 4),
        opening(5, "a", 2, false),
        opening(6, "c", 9, true, false, true),
    };
    const std::vector<Probation> expected{Probation::Crowded, Probation::None,    Probation::None,
                                          Probation::None,    Probation::Crowded, Probation::None,
                                          Probation::Barred};
    EXPECT_EQ(OpeningGuard::probation(openings, 2), expected);
}

struct GiveWayCase {
    const char* name;
    std::vector<OpeningView> openings;
    bool newBarred;
    bool userSlot;
    int expected;
};

class GiveWay : public ::testing::TestWithParam<GiveWayCase> {};

TEST_P(GiveWay, ChoosesTheOldestOnProbationFirst) {
    const GiveWayCase& c = GetParam();
    EXPECT_EQ(OpeningGuard::giveWayTo(c.openings, 1, c.newBarred, c.userSlot), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GiveWay,
    ::testing::Values(
        GiveWayCase{"OldestUnfinished",
                    {opening(0, "a", 1, false), opening(1, "b", 3), opening(2, "c", 2)},
                    false,
                    false,
                    2},
        GiveWayCase{"OnProbationBeforeOlder",
                    {opening(0, "a", 1), opening(1, "b", 2), opening(2, "b", 3)},
                    false,
                    false,
                    2},
        GiveWayCase{"BarredNewcomerOnlyPushesProbation",
                    {opening(0, "a", 1), opening(1, "b", 2)},
                    true,
                    false,
                    -1},
        GiveWayCase{"UserSlotsOnlyFromHellos",
                    {opening(0, "a", 1), opening(1, "b", 2, true, true)},
                    false,
                    true,
                    1},
        GiveWayCase{"NothingUnfinished", {opening(0, "a", 1, false)}, false, false, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OpeningGuard, AnAddressIsBarredAfterItsAllowanceOfUnfinishedOpeningsForAWhile) {
    OpeningGuard guard;
    guard.leftUnfinished("a", start + 1s);
    guard.leftUnfinished("a", start + 2s);
    EXPECT_FALSE(guard.barred("a", 3, start + 2s));
    guard.leftUnfinished("a", start + 3s);
    EXPECT_TRUE(guard.barred("a", 3, start + 3s));
    EXPECT_FALSE(guard.barred("b", 3, start + 3s));
    EXPECT_FALSE(guard.barred("a", 3, start + 3s + OpeningBarTime));
    // Counted afresh after the bar: one more is not enough again.
    guard.leftUnfinished("a", start + 3s + OpeningBarTime);
    EXPECT_FALSE(guard.barred("a", 3, start + 3s + OpeningBarTime));
}

} // namespace
