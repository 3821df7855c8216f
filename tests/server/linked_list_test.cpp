/*
 * Tests a list of integer key-value pairs through its cursor: rewind, then next, which gives 1
 * with a node's key and value, 0 past the last node and -1 on an empty list. Removal is checked
 * for which node goes, that appends still land at the end afterwards, and how a cursor on the
 * removed node carries on. setValue is checked with repeated keys.
 */
#include "linked_list.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Collects the pairs in list order, stopping on 0 or -1, so an empty list gives an empty vector;
// it rewinds the list's own cursor, so it restarts any walk in progress.
std::vector<std::pair<int, int>> contents(LL& list) {
    std::vector<std::pair<int, int>> seen;
    int key;
    int value;
    list.rewind();
    while (list.next(&key, &value) == 1)
        seen.emplace_back(key, value);
    return seen;
}

TEST(LinkedList, NextTellsEmptyFromEnd) {
    LL list;
    int key = 0;
    int value = 0;
    list.rewind();
    EXPECT_EQ(list.next(&key, &value), -1);
    list.append(7, 70);
    list.rewind();
    EXPECT_EQ(list.next(&key, &value), 1);
    EXPECT_EQ(key, 7);
    EXPECT_EQ(value, 70);
    EXPECT_EQ(list.next(&key, &value), 0);
}

struct RemoveCase {
    std::vector<int> keys;
    int removed;
    std::vector<int> left;
};

// gtest prints a failing case with this instead of its raw bytes.
void PrintTo(const RemoveCase& c, std::ostream* out) {
    *out << "remove " << c.removed << " from " << ::testing::PrintToString(c.keys);
}

class LinkedListRemove : public ::testing::TestWithParam<RemoveCase> {};

TEST_P(LinkedListRemove, RemovesFirstMatchAndKeepsTailUsable) {
    const RemoveCase& c = GetParam();
    LL list;
    for (int key : c.keys)
        list.append(key, key * 10);
    list.remove(c.removed);
    // Appending afterwards shows whether the tail survived the removal.
    list.append(99, 990);
    std::vector<int> expected = c.left;
    expected.push_back(99);
    std::vector<int> keys;
    for (auto [key, value] : contents(list))
        keys.push_back(key);
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(list.count(), int(expected.size()));
}

// Each case lists starting keys, the key removed and the keys expected to remain; {4, 4, 4}
// removing 4 leaves {4, 4}, so only the first match goes.
INSTANTIATE_TEST_SUITE_P(Cases, LinkedListRemove,
                         ::testing::Values(RemoveCase{{5}, 5, {}}, RemoveCase{{5}, 6, {5}},
                                           RemoveCase{{}, 1, {}}, RemoveCase{{1, 2, 3}, 1, {2, 3}},
                                           RemoveCase{{1, 2, 3}, 3, {1, 2}},
                                           RemoveCase{{1, 2, 3}, 2, {1, 3}},
                                           RemoveCase{{4, 4, 4}, 4, {4, 4}}));

TEST(LinkedList, RemovingTheNodeJustReturnedContinuesWithTheNextOne) {
    LL list;
    for (int key : {1, 2, 3})
        list.append(key, 0);
    int key;
    int value;
    list.rewind();
    ASSERT_EQ(list.next(&key, &value), 1);
    ASSERT_EQ(list.next(&key, &value), 1);
    ASSERT_EQ(key, 2);
    // The cursor stands on key 2; after the removal, next still continues with 3.
    list.remove(2);
    ASSERT_EQ(list.next(&key, &value), 1);
    EXPECT_EQ(key, 3);
    EXPECT_EQ(list.next(&key, &value), 0);
}

TEST(LinkedList, RemovingTheLastNodeUnderTheCursorEndsTheIteration) {
    LL list;
    list.append(1, 0);
    int key;
    int value;
    list.rewind();
    ASSERT_EQ(list.next(&key, &value), 1);
    list.remove(1);
    // With its only node removed, the list reads as empty (-1), not as ended (0).
    EXPECT_EQ(list.next(&key, &value), -1);
}

TEST(LinkedList, SetValueChangesEveryNodeWithTheKey) {
    LL list;
    list.append(1, -1);
    list.append(2, -1);
    list.append(1, -1);
    list.setValue(1, 5);
    EXPECT_EQ(contents(list), (std::vector<std::pair<int, int>>{{1, 5}, {2, -1}, {1, 5}}));
}

} // namespace
