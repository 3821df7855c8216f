/*
 * Exercises a singly linked list of cells that carry void* data, and an index (SListIndex) kept
 * beside such a list. The ListTest fixture owns the head pointer and four ints whose addresses
 * serve as the data. Each test changes the list through the sl* calls or the index, then compares
 * the result with a walk by slIterator and with cells reached by following next from the head. The
 * longer tests are tables of steps, each giving an operation, a value, the expected return and the
 * expected contents. After each step, the kept last cell or the index's answers must match that
 * walk.
 */
#include "base/slist.h"
#include "base/slist_index.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Every test starts from an empty list, because head starts null.
class ListTest : public ::testing::Test {
  protected:
    // No release function is passed, because the data point into the fixture's own values array.
    // This also runs when a test has already emptied the list and head is null.
    void TearDown() override { slDeleteList(&head, nullptr); }

    // The data of every cell, walked the way callers walk a list.
    std::vector<void*> contents() const {
        // Walks the list in order: slIterator with a null cell gives the first cell, and with a
        // cell gives the one after it. The loop ends on null.
        std::vector<void*> seen;
        for (tagSNode* cell = slIterator(head, nullptr); cell; cell = slIterator(head, cell))
            seen.push_back(cell->data);
        return seen;
    }

    // Follows next index times from the head. Callers pass an index below the list's length, so
    // the walk never steps past the last cell.
    tagSNode* cellAt(int index) const {
        tagSNode* cell = head;
        while (index-- > 0)
            cell = cell->next;
        return cell;
    }

    // Their addresses are the list data; the release and traverse callbacks read the ints
    // themselves (10 to 40).
    int values[4] = {10, 20, 30, 40};
    tagSNode* head = nullptr;
};

TEST_F(ListTest, InsertGoesToTheFrontAndAppendToTheEnd) {
    EXPECT_EQ(slIsEmpty(head), 1);
    // An append on an empty list returns 1 and makes the first cell. The insert then puts
    // values[0] in front, so the order becomes 0, 1, 2.
    EXPECT_EQ(slAppend(&head, &values[1]), 1);
    EXPECT_EQ(slInsert(&head, &values[0]), 1);
    EXPECT_EQ(slAppend(&head, &values[2]), 1);
    EXPECT_EQ(slIsEmpty(head), 0);
    EXPECT_EQ(contents(), (std::vector<void*>{&values[0], &values[1], &values[2]}));

    // Null data or a missing head pointer leaves the list as it was.
    EXPECT_EQ(slInsert(&head, nullptr), 0);
    // Null data is refused with 0 and adds no cell, whether appended or inserted.
    EXPECT_EQ(slAppend(&head, nullptr), 0);
    // A null head pointer is refused the same way.
    EXPECT_EQ(slInsert(nullptr, &values[3]), 0);
    EXPECT_EQ(slAppend(nullptr, &values[3]), 0);
    EXPECT_EQ(contents().size(), 3u);

    // Initializing through a null head pointer returns 0.
    EXPECT_EQ(slInitialize(nullptr), 0);
}

// strcmp returns 0 for equal text, which slFindNode takes as a match.
int compareText(const void* key, const void* data) {
    return std::strcmp(static_cast<const char*>(key), static_cast<const char*>(data));
}

TEST_F(ListTest, FindMatchesByComparatorOrByPointer) {
    // Two separate arrays with the same text tell a match by pointer from a match by content.
    char first[] = "Cube";
    char second[] = "Cube";
    slAppend(&head, first);
    slAppend(&head, second);

    // found starts on a stale cell, so a miss can be seen to reset it to null rather than leave
    // it.
    tagSNode stale{};
    tagSNode* found = &stale;
    char lookalike[] = "Cube";
    // With no comparator, matching is by pointer, so a third array with the same text finds
    // nothing.
    EXPECT_EQ(slFindNode(head, lookalike, nullptr, &found), 0);
    EXPECT_EQ(found, nullptr);

    // By pointer, second matches the second cell even though the first cell holds equal text.
    EXPECT_EQ(slFindNode(head, second, nullptr, &found), 1);
    EXPECT_EQ(found, cellAt(1));

    // With a comparator, the first cell whose text compares equal wins, which is cell 0.
    EXPECT_EQ(slFindNode(head, lookalike, compareText, &found), 1);
    EXPECT_EQ(found, cellAt(0));

    tagSNode* untouched = cellAt(1);
    // A null head or a null key returns 0 without touching the out pointer, unlike the miss above,
    // which nulls it.
    EXPECT_EQ(slFindNode(nullptr, first, nullptr, &untouched), 0);
    EXPECT_EQ(slFindNode(head, nullptr, nullptr, &untouched), 0);
    EXPECT_EQ(untouched, cellAt(1));
    // A null out pointer is refused too.
    EXPECT_EQ(slFindNode(head, first, nullptr, nullptr), 0);
}

TEST_F(ListTest, DeleteNodeUnlinksFirstMiddleAndLastCells) {
    struct Case {
        int index;
        std::vector<int> remaining;
    };
    // Each case is the index of the cell to delete and the indexes of the values that must remain.
    const Case cases[] = {{0, {1, 2}}, {1, {0, 2}}, {2, {0, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // The loop reuses head, so each case first frees the cells left by the one before.
        slDeleteList(&head, nullptr);
        for (int i = 0; i < 3; ++i)
            slAppend(&head, &values[i]);

        tagSNode* cell = cellAt(c.index);
        // On success the caller's cell pointer is set to null, so it can no longer be used.
        EXPECT_EQ(slDeleteNode(&head, &cell), 1);
        EXPECT_EQ(cell, nullptr);
        std::vector<void*> expected;
        for (int i : c.remaining)
            expected.push_back(&values[i]);
        EXPECT_EQ(contents(), expected);
    }
}

TEST_F(ListTest, DeleteNodeRefusesCellsOfOtherLists) {
    slAppend(&head, &values[0]);
    tagSNode* other = nullptr;
    slAppend(&other, &values[0]);

    tagSNode* foreign = other;
    // A cell of another list is refused even though it holds the same data, and the caller's
    // pointer is left as it was.
    EXPECT_EQ(slDeleteNode(&head, &foreign), 0);
    EXPECT_EQ(foreign, other);
    EXPECT_EQ(contents().size(), 1u);

    tagSNode* noCell = nullptr;
    // A null cell and an empty list are both refused with 0.
    EXPECT_EQ(slDeleteNode(&head, &noCell), 0);
    tagSNode* empty = nullptr;
    EXPECT_EQ(slDeleteNode(&empty, &foreign), 0);

    // This second list is not the fixture's, so it is freed here; deletion sets its head to null.
    slDeleteList(&other, nullptr);
    EXPECT_EQ(other, nullptr);
}

// Captureless lambdas cannot reach fixture members, so the callbacks record into file-scope
// vectors.
std::vector<int> released;

TEST_F(ListTest, DeleteListReleasesDataFromTheLastCellBack) {
    for (int& value : values)
        slAppend(&head, &value);
    released.clear();
    slDeleteList(&head, [](void* data) { released.push_back(*static_cast<int*>(data)); });
    // Data are released from the last cell back: 40, 30, 20, 10.
    EXPECT_EQ(released, (std::vector<int>{40, 30, 20, 10}));
    EXPECT_EQ(head, nullptr);
}

std::vector<int> visited;

TEST_F(ListTest, TraverseStopsAfterTheFirstZero) {
    for (int& value : values)
        slAppend(&head, &value);
    visited.clear();
    slTraverse(head, [](void* data) -> SListStatus {
        visited.push_back(*static_cast<int*>(data));
        // The callback returns 1 (go on) after the first visit and 0 after the second, so the walk
        // stops at 20.
        return visited.size() < 2;
    });
    EXPECT_EQ(visited, (std::vector<int>{10, 20}));

    visited.clear();
    slTraverse(head, [](void* data) -> SListStatus {
        visited.push_back(*static_cast<int*>(data));
        return 1;
    });
    EXPECT_EQ(visited.size(), 4u);
    // A null callback returns without visiting anything.
    slTraverse(head, nullptr);
}

TEST_F(ListTest, AppendAfterALastCellKnownOrNot) {
    tagSNode* last = nullptr;
    // On an empty list, the append makes the first cell and stores it as the kept last cell.
    EXPECT_EQ(slAppendAfterLast(&head, &last, &values[0]), 1);
    EXPECT_EQ(last, head);
    EXPECT_EQ(slAppendAfterLast(&head, &last, &values[1]), 1);
    EXPECT_EQ(last, cellAt(1));

    // A list that was changed behind the kept cell: null sends the append
    // to the end the walk finds.
    slAppend(&head, &values[2]);
    last = nullptr;
    EXPECT_EQ(slAppendAfterLast(&head, &last, &values[3]), 1);
    EXPECT_EQ(last, cellAt(3));
    EXPECT_EQ(contents(), (std::vector<void*>{&values[0], &values[1], &values[2], &values[3]}));

    // Each refusal (null data, null head pointer, null last pointer) returns 0 and leaves both the
    // kept cell and the list alone.
    EXPECT_EQ(slAppendAfterLast(&head, &last, nullptr), 0);
    EXPECT_EQ(slAppendAfterLast(nullptr, &last, &values[0]), 0);
    EXPECT_EQ(slAppendAfterLast(&head, nullptr, &values[0]), 0);
    EXPECT_EQ(last, cellAt(3));
    EXPECT_EQ(contents().size(), 4u);
}

// A list kept with its last cell: each row appends or removes one value, and
// the kept cell must then be the list's true last cell, so that the next
// append lands at the end without a walk.
TEST_F(ListTest, DeletingDataKeepsTheLastCell) {
    struct Step {
        // The operation codes are 'a' for an append after the kept last cell and 'd' for a delete.
        char operation; // 'a' append after the kept last cell, 'd' delete
        int value;      // index into values
        int result;
        std::vector<int> after;
    };
    // Deleting from an empty list returns 0. Deleting the last cell must move the kept cell back:
    // from 1, 3, 0, deleting 0 leaves the cell of 3 as last. With the duplicate list 3, 2, 3,
    // deleting 3 removes the first cell and gives 2, 3.
    const Step steps[] = {
        {'d', 0, 0, {}},           {'a', 0, 1, {0}},          {'d', 0, 1, {}},
        {'a', 1, 1, {1}},          {'a', 2, 1, {1, 2}},       {'a', 3, 1, {1, 2, 3}},
        {'d', 2, 1, {1, 3}},       {'a', 0, 1, {1, 3, 0}},    {'d', 0, 1, {1, 3}},
        {'a', 2, 1, {1, 3, 2}},    {'d', 1, 1, {3, 2}},       {'d', 0, 0, {3, 2}},
        {'a', 3, 1, {3, 2, 3}},    {'d', 3, 1, {2, 3}},       {'d', 3, 1, {2}},
        {'a', 1, 1, {2, 1}},       {'d', 2, 1, {1}},          {'d', 1, 1, {}},
        {'a', 0, 1, {0}},
    };
    // The kept cell is null while the list is empty.
    tagSNode* last = nullptr;
    for (std::size_t n = 0; n < std::size(steps); ++n) {
        const Step& step = steps[n];
        SCOPED_TRACE(n);
        void* data = &values[step.value];
        const int result = step.operation == 'a' ? slAppendAfterLast(&head, &last, data)
                                                 : slDeleteDataKeepingLast(&head, &last, data);
        EXPECT_EQ(result, step.result);
        std::vector<void*> expected;
        for (int i : step.after)
            expected.push_back(&values[i]);
        EXPECT_EQ(contents(), expected);
        // The invariant checked after every step is that last is the list's true last cell, or
        // null when the list is empty.
        EXPECT_EQ(last, expected.empty() ? nullptr : cellAt(int(expected.size()) - 1));
    }
    // A null head pointer or a null last pointer is refused with 0.
    EXPECT_EQ(slDeleteDataKeepingLast(nullptr, &last, &values[0]), 0);
    EXPECT_EQ(slDeleteDataKeepingLast(&head, nullptr, &values[0]), 0);

    // A list emptied by other means leaves its kept cell behind: the next
    // append must not follow it.
    slDeleteList(&head, nullptr);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(slAppendAfterLast(&head, &last, &values[2]), 1);
    EXPECT_EQ(contents(), (std::vector<void*>{&values[2]}));
    EXPECT_EQ(last, head);
}

// Each row is one change made through the index, then the list and the cells
// the index finds are checked against the list walked by hand.
TEST_F(ListTest, IndexFollowsAppendsInsertsAndRemovals) {
    struct Step {
        // The operation codes are 'a' for append, 'i' for insert first and 'r' for remove.
        char operation; // 'a' append, 'i' insert first, 'r' remove
        int value;      // index into values
        int result;
        std::vector<int> after;
    };
    // Removing a value that is absent returns 0 and changes nothing, as in the first step and the
    // last.
    const Step steps[] = {
        {'r', 0, 0, {}},        {'a', 0, 1, {0}},          {'r', 0, 1, {}},
        {'a', 1, 1, {1}},       {'i', 0, 1, {0, 1}},       {'a', 2, 1, {0, 1, 2}},
        {'r', 1, 1, {0, 2}},    {'a', 1, 1, {0, 2, 1}},    {'r', 1, 1, {0, 2}},
        {'r', 0, 1, {2}},       {'i', 3, 1, {3, 2}},       {'a', 0, 1, {3, 2, 0}},
        {'r', 2, 1, {3, 0}},    {'r', 0, 1, {3}},          {'a', 1, 1, {3, 1}},
        {'r', 3, 1, {1}},       {'r', 1, 1, {}},           {'i', 2, 1, {2}},
        {'a', 3, 1, {2, 3}},    {'r', 1, 0, {2, 3}},
    };
    // A default-constructed index knows each cell by its data pointer, so find takes the data
    // address itself.
    SListIndex index;
    for (std::size_t n = 0; n < std::size(steps); ++n) {
        const Step& step = steps[n];
        SCOPED_TRACE(n);
        void* data = &values[step.value];
        int result = step.operation == 'a'   ? index.append(&head, data)
                     : step.operation == 'i' ? index.insertFirst(&head, data)
                                             : int(index.remove(&head, data));
        EXPECT_EQ(result, step.result);
        std::vector<void*> expected;
        for (int i : step.after)
            expected.push_back(&values[i]);
        EXPECT_EQ(contents(), expected);
        for (int i = 0; i < 4; ++i) {
            tagSNode* walked = nullptr;
            // The hand walk compares by pointer. A value that is absent leaves walked null, and
            // the index must then answer null too.
            slFindNode(head, &values[i], nullptr, &walked);
            EXPECT_EQ(index.find(&values[i]), walked) << i;
        }
    }
    // Null data and a null head pointer are refused with 0.
    EXPECT_EQ(index.append(&head, nullptr), 0);
    EXPECT_EQ(index.insertFirst(nullptr, &values[0]), 0);

    // Emptied by other means and cleared, the index starts over.
    slDeleteList(&head, nullptr);
    index.clear();
    EXPECT_EQ(index.find(&values[2]), nullptr);
    EXPECT_EQ(index.append(&head, &values[1]), 1);
    EXPECT_EQ(index.append(&head, &values[0]), 1);
    EXPECT_EQ(contents(), (std::vector<void*>{&values[1], &values[0]}));
}

// An index that knows each record by a key read from it, as the camera table
// knows its entries by their camera. Moving a cell to either end keeps every
// other cell findable and the end right for the next append.
TEST_F(ListTest, KeyedIndexMovesCellsToEitherEnd) {
    struct Record {
        int* key;
    };
    Record records[4] = {{&values[0]}, {&values[1]}, {&values[2]}, {&values[3]}};
    // The key function reads each record's key, so find, moveFirst, moveLast and remove take a key
    // (a values address), not the record.
    SListIndex index(
        [](const void* data) -> const void* { return static_cast<const Record*>(data)->key; });
    struct Step {
        char operation; // 'a' append, 'f' move first, 'l' move last, 'r' remove
        int record;
        int result;
        std::vector<int> after;
    };
    // As a worked step, from 0, 1, 2, moving record 2 first gives 2, 0, 1, and moving it last
    // again gives back 0, 1, 2. Moving in an empty list returns 0.
    const Step steps[] = {
        {'f', 0, 0, {}},           {'a', 0, 1, {0}},          {'f', 0, 1, {0}},
        {'l', 0, 1, {0}},          {'a', 1, 1, {0, 1}},       {'a', 2, 1, {0, 1, 2}},
        {'f', 2, 1, {2, 0, 1}},    {'l', 2, 1, {0, 1, 2}},    {'l', 1, 1, {0, 2, 1}},
        {'f', 2, 1, {2, 0, 1}},    {'a', 3, 1, {2, 0, 1, 3}}, {'f', 3, 1, {3, 2, 0, 1}},
        {'l', 3, 1, {2, 0, 1, 3}}, {'r', 3, 1, {2, 0, 1}},    {'l', 2, 1, {0, 1, 2}},
        {'r', 2, 1, {0, 1}},       {'a', 3, 1, {0, 1, 3}},    {'f', 1, 1, {1, 0, 3}},
        {'r', 0, 1, {1, 3}},       {'l', 1, 1, {3, 1}},       {'a', 0, 1, {3, 1, 0}},
    };
    for (std::size_t n = 0; n < std::size(steps); ++n) {
        const Step& step = steps[n];
        SCOPED_TRACE(n);
        Record* record = &records[step.record];
        const int result = step.operation == 'a'   ? index.append(&head, record)
                           : step.operation == 'f' ? int(index.moveFirst(&head, record->key))
                           : step.operation == 'l' ? int(index.moveLast(&head, record->key))
                                                   : int(index.remove(&head, record->key));
        EXPECT_EQ(result, step.result);
        std::vector<void*> expected;
        for (int i : step.after)
            expected.push_back(&records[i]);
        EXPECT_EQ(contents(), expected);
        for (int i = 0; i < 4; ++i) {
            tagSNode* walked = nullptr;
            // The hand walk looks for the record pointer, which is what the cells hold.
            slFindNode(head, &records[i], nullptr, &walked);
            EXPECT_EQ(index.find(&values[i]), walked) << i;
            // Looking up by the record's own address must miss, because the index is keyed by the
            // key field.
            EXPECT_EQ(index.find(&records[i]), nullptr) << "found by the record, not its key";
        }
    }
}

} // namespace
