/*
 * Tests the record-list helpers of the parser. The first suite checks which USE records count as
 * borrowing their definition, by version, node type and kind. NodeListTest builds a five-record
 * chain, numbered 1 to 5 through the line field, with the allocate and joint calls. Its tests
 * delete a record together with its subtree and relink the rest, and copy a record's names and
 * fields. TearDown frees the chain from whatever tail the test leaves set.
 */
#include "node_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/memory.h"
#include "base/node_types.h"

namespace {

// One row: the record's version, type and kind, and the value krPFisUseVpNodeList must return (1
// or 0).
struct UseCase {
    int version;
    int type;
    int kind;
    int borrowsDefinition;
};

// Names a failing row in gtest output; the expected value is left out.
void PrintTo(const UseCase& c, std::ostream* out) {
    *out << "version " << c.version << " type " << c.type << " kind " << c.kind;
}

class BorrowTest : public ::testing::TestWithParam<UseCase> {};

TEST_P(BorrowTest, TellsWhichUseRecordsBorrowTheirDefinition) {
    // Value-initialised, so every field except the three set below is zero.
    VpNodeList record{};
    record.version = GetParam().version;
    record.type = GetParam().type;
    record.kind = GetParam().kind;
    EXPECT_EQ(krPFisUseVpNodeList(&record), GetParam().borrowsDefinition);
}

// Under MovingWorlds only Transform borrows, not Appearance or Material. Under VRML10 Cube and
// Separator borrow, Transform and Material do not. A DEF record of a Cube does not borrow.
INSTANTIATE_TEST_SUITE_P(
    Types, BorrowTest,
    ::testing::Values(UseCase{krGEversionMovingWorlds, krGETransform, krPEnodeUSE, 1},
                      UseCase{krGEversionMovingWorlds, krGEAppearance, krPEnodeUSE, 0},
                      UseCase{krGEversionMovingWorlds, krGEKavo_Appearance, krPEnodeUSE, 0},
                      UseCase{krGEversionMovingWorlds, krGEMaterial, krPEnodeUSE, 0},
                      UseCase{krGEversionVRML10, krGETransform, krPEnodeUSE, 0},
                      UseCase{krGEversionVRML10, krGEMaterial, krPEnodeUSE, 0},
                      UseCase{krGEversionVRML10, krGECube, krPEnodeUSE, 1},
                      UseCase{krGEversionVRML10, krGESeparator, krPEnodeUSE, 1},
                      UseCase{krGEversionVRML10, krGECube, krPEnodeDEF, 0}));

class NodeListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (int i = 0; i < 5; ++i) {
            VpNodeList* record = nullptr;
            // ASSERT here stops SetUp at the first failed allocation, so the chain is never half
            // built.
            ASSERT_EQ(krPFallocVpNodeList(&record), 0);
            record->line = static_cast<unsigned long>(i + 1);
            // Appends at the tail and updates head and tail, so lines() reads 1, 2, 3, 4, 5.
            krPFjointVpNodeList(&head, &tail, record);
            all.push_back(record);
        }
    }
    // Frees backwards from tail, so a test that removes records must leave tail on a live record
    // (see the reset in DeletingRecordWithoutSubtreeRunsToTheEnd).
    void TearDown() override { krPFdelVpNodeListFromTail(tail); }

    std::vector<unsigned long> lines() const {
        std::vector<unsigned long> result;
        for (VpNodeList* record = head; record != nullptr; record = record->next)
            result.push_back(record->line);
        return result;
    }

    VpNodeList* head = nullptr;
    VpNodeList* tail = nullptr;
    std::vector<VpNodeList*> all;
};

TEST_F(NodeListTest, DeletingSubtreeRelinksTheRest) {
    all[1]->lastOfSubtree = all[3];
    all[1]->defName = krStrdup("A");
    EXPECT_EQ(krPFdelVpNodeListFromHead(all[1]), all[4]);
    EXPECT_EQ(lines(), (std::vector<unsigned long>{1, 5}));
    EXPECT_EQ(all[4]->prev, all[0]);
}

TEST_F(NodeListTest, DeletingRecordWithoutSubtreeRunsToTheEnd) {
    EXPECT_EQ(krPFdelVpNodeListFromHead(all[2]), nullptr);
    EXPECT_EQ(lines(), (std::vector<unsigned long>{1, 2}));
    tail = all[1];
}

TEST_F(NodeListTest, CopyGivesOwnNamesAndKeepsIsList) {
    all[0]->defName = krStrdup("D");
    all[0]->protoName = krStrdup("P");
    all[0]->type = krGECube;
    all[0]->indent = 3;
    // The pointer serves only as an identity to compare after the copy; the test never reads
    // through it.
    VpMFIS* isList = reinterpret_cast<VpMFIS*>(all[1]);
    all[1]->isList = isList;
    ASSERT_EQ(krPFcpyVpNodeList(all[1], all[0]), 0);
    // A different pointer with the same text shows the copy made its own defName string.
    EXPECT_NE(all[1]->defName, all[0]->defName);
    EXPECT_STREQ(all[1]->defName, "D");
    EXPECT_STREQ(all[1]->protoName, "P");
    EXPECT_EQ(all[1]->type, krGECube);
    EXPECT_EQ(all[1]->indent, 3);
    EXPECT_EQ(all[1]->isList, isList);
    // The borrowed marker is cleared before the record is copied over again.
    all[1]->isList = nullptr;

    // Copying from nullptr resets the record: names become null, type 0 and indent -1.
    ASSERT_EQ(krPFcpyVpNodeList(all[1], nullptr), 0);
    EXPECT_EQ(all[1]->defName, nullptr);
    EXPECT_EQ(all[1]->type, 0);
    EXPECT_EQ(all[1]->indent, -1);
}

} // namespace
