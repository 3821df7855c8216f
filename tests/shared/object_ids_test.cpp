/*
 * Tests the counters that hand out object ids. A counter set up over a range hands out ids from
 * the first value upward until it is used up. A stack holds up to five counters, and each keeps
 * its state while covered. Each draw records the return code and the id written, so the tables
 * show exactly when drawing fails and with which code.
 */
#include "scene/object_ids.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <vector>

namespace {

// One krNewId call: its return code and the id it wrote. The defaulted equality lets whole draw
// sequences be compared.
struct Draw {
    int result;
    KrId id;
    bool operator==(const Draw&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Draw& draw) {
    return out << "{" << draw.result << ", " << draw.id << "}";
}

std::vector<Draw> draw(int count, int request = 1) {
    std::vector<Draw> draws;
    for (int i = 0; i < count; ++i) {
        // Seeded with a value no case expects, so the 0 expected on failure shows the id was
        // overwritten with the invalid id.
        KrId id = 12345;
        const int result = krNewId(&id, request);
        draws.push_back({result, id});
    }
    return draws;
}

class ObjectIdsTest : public ::testing::Test {
  protected:
    // Reset on both sides so that no counter carries over between tests.
    void SetUp() override { krInitKrId(); }
    void TearDown() override { krInitKrId(); }
};

struct RangeCase {
    const char* name;
    KrId first;
    KrId last;
    int mode;
    int request;
    std::vector<Draw> expected;
};

// Each case starts from a fresh counter. A used-up range gives -6, except where the next id would
// be the invalid id 0: there it gives -1. So -3..-1 ends with -1, -1..3 hands out only -1, and
// 0..0 gives nothing. INT_MAX does not wrap around. In mode 1, a zero request gives -1.
TEST_F(ObjectIdsTest, CountersHandOutTheirRangeAndThenStop) {
    const RangeCase cases[] = {
        {"single id, then used up", 5, 5, 0, 0, {{0, 5}, {-6, 0}, {-6, 0}}},
        {"range ending at -1 stops at the invalid id",
         -3,
         -1,
         0,
         0,
         {{0, -3}, {0, -2}, {0, -1}, {-1, 0}, {-1, 0}}},
        {"range across 0 stops at 0", -1, 3, 0, 0, {{0, -1}, {-1, 0}, {-1, 0}}},
        {"range of the invalid id gives nothing", 0, 0, 0, 1, {{-1, 0}, {-1, 0}}},
        {"range below -1 is used up past its end",
         -20000,
         -19999,
         0,
         0,
         {{0, -20000}, {0, -19999}, {-6, 0}}},
        {"mode 1 without a request gives nothing", 10, 20, 1, 0, {{-1, 0}, {-1, 0}}},
        {"mode 1 with a request", 10, 20, 1, 1, {{0, 10}, {0, 11}}},
        {"the largest id does not wrap into a new range",
         INT_MAX - 1,
         INT_MAX,
         0,
         0,
         {{0, INT_MAX - 1}, {0, INT_MAX}, {-6, 0}}},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        krInitKrId();
        ASSERT_EQ(krSetupIdCounter(c.first, c.last, c.mode), 0);
        EXPECT_EQ(draw(static_cast<int>(c.expected.size()), c.request), c.expected);
    }
}

TEST_F(ObjectIdsTest, NothingIsHandedOutBeforeARangeIsSetUp) {
    EXPECT_EQ(draw(1), (std::vector<Draw>{{-1, 0}}));
}

TEST_F(ObjectIdsTest, AnInvertedRangeIsRefusedAndChangesNothing) {
    ASSERT_EQ(krSetupIdCounter(1, 9, 0), 0);
    EXPECT_EQ(krSetupIdCounter(5, 4, 0), -1);
    EXPECT_EQ(draw(1), (std::vector<Draw>{{0, 1}}));
}

// The range -10000..-1 holds exactly 10000 ids. The 10001st draw would be 0, the invalid id, so it
// gives -1.
TEST_F(ObjectIdsTest, TheConvertersRangeGivesTenThousandIds) {
    ASSERT_EQ(krSetupIdCounter(-10000, -1, 0), 0);
    const std::vector<Draw> draws = draw(10001, 0);
    EXPECT_EQ(draws.front(), (Draw{0, -10000}));
    EXPECT_EQ(draws[9999], (Draw{0, -1}));
    EXPECT_EQ(draws.back(), (Draw{-1, 0}));
}

// The setup counter is the first of five, so four pushes succeed and a fifth is refused. Popping
// the four brings back the bottom counter where it stopped: after two draws from -10000 it gives
// -9998. A pop with only the bottom counter left is refused.
TEST_F(ObjectIdsTest, TheStackHoldsFiveCountersThatKeepTheirState) {
    ASSERT_EQ(krSetupIdCounter(-10000, -1, 0), 0);
    draw(2);
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE(k);
        const KrId first = -(k + 1) * 10000;
        ASSERT_EQ(krPushIdCounter(first, first + 9999, 0), 0);
    }
    EXPECT_EQ(krPushIdCounter(1, 2, 0), -1);
    // The top counter starts at -(4 + 1) * 10000 = -50000.
    EXPECT_EQ(draw(1), (std::vector<Draw>{{0, -50000}}));

    for (int k = 0; k < 4; ++k) {
        ASSERT_EQ(krPopIdCounter(), 0);
    }
    EXPECT_EQ(krPopIdCounter(), -1);
    EXPECT_EQ(draw(1), (std::vector<Draw>{{0, -9998}}));
}

// An inverted push pushes nothing, so there is nothing to pop, and the setup counter still gives
// 100.
TEST_F(ObjectIdsTest, ARefusedPushLeavesTheCurrentCounter) {
    ASSERT_EQ(krSetupIdCounter(100, 200, 0), 0);
    EXPECT_EQ(krPushIdCounter(9, 3, 0), -1);
    EXPECT_EQ(krPopIdCounter(), -1);
    EXPECT_EQ(draw(1), (std::vector<Draw>{{0, 100}}));
}

// Shared node ids start again at the counter's first value, -10000, although three ids were drawn,
// and then go on to -9999. After that, krNewId returns 0 but writes the invalid id 0.
TEST_F(ObjectIdsTest, SharedNodeNumberingRestartsTheCounterAndStopsObjectIds) {
    ASSERT_EQ(krSetupIdCounter(-10000, -1, 0), 0);
    draw(3);
    KrId shared = 0;
    ASSERT_EQ(krNewKBSNId(&shared), 0);
    EXPECT_EQ(shared, -10000);
    ASSERT_EQ(krNewKBSNId(&shared), 0);
    EXPECT_EQ(shared, -9999);
    EXPECT_EQ(draw(1), (std::vector<Draw>{{0, 0}}));
}

TEST_F(ObjectIdsTest, ResettingForgetsEveryCounter) {
    ASSERT_EQ(krSetupIdCounter(1, 10, 0), 0);
    ASSERT_EQ(krPushIdCounter(20, 30, 0), 0);
    krInitKrId();
    EXPECT_EQ(krPopIdCounter(), -1);
    EXPECT_EQ(draw(1), (std::vector<Draw>{{-1, 0}}));
}

// Only 0 is invalid; negative ids such as -1 are valid.
TEST(ObjectIdValues, OnlyZeroIsInvalid) {
    EXPECT_EQ(krGetInvalidId(), 0);
    EXPECT_EQ(krIdisValid(0), 0);
    EXPECT_EQ(krIdisValid(-1), 1);
    EXPECT_EQ(krIdEqual(-7, -7), 1);
    EXPECT_EQ(krIdEqual(-7, 7), 0);
}

} // namespace
