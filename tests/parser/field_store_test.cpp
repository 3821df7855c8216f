/*
 * Tests storeFieldByTable with a table whose rows each map a field id to a slot of Sample and a
 * kind of value. The fixture's store sets the field id on a shared field list and passes the
 * record, whose nodeData points at the fixture's sample, plus a pointer to the value. A return of
 * 0 means the value was taken and -1 that the id has no row. List slots start empty, and TearDown
 * releases the range and children lists the record holds, so a test hands its lists to the record
 * rather than freeing them itself.
 */
#include "readers/field_store.h"

#include <gtest/gtest.h>

#include <cstddef>

#include "base/field_types.h"
#include "base/memory.h"
#include "base/mf_values.h"
#include "node_list.h"
#include "value_readers.h"

namespace {

// One slot per kind of row in the table below.
struct Sample {
    double radius;
    KrSFVec3f size;
    KrSFVec3f scale;
    KrMFFloat range;
    VpMFNode children;
};

// Two rows target children: Nodes stores a list into the slot, while NodeEvent, as the last test
// shows, takes a list without storing it.
constexpr FieldStore kSampleStores[] = {
    KR_FIELD_STORE(Sample, krGEfieldRadius, Float, radius),
    KR_FIELD_STORE(Sample, krGEfieldSize, Vec3, size),
    KR_FIELD_STORE(Sample, krGEfieldScale, JudgedScale, scale),
    KR_FIELD_STORE(Sample, krGEfieldRange, Floats, range),
    KR_FIELD_STORE(Sample, krGEfieldChildren, Nodes, children),
    KR_FIELD_STORE(Sample, krGEfieldAddChildren, NodeEvent, children),
};

// Holds the values 1 to count, so stored lists are told apart by their length.
KrMFFloat floatsOf(int count) {
    KrMFFloat list{0, nullptr};
    krGFinitMFFloat(&list, count);
    for (int i = 0; i < count; ++i)
        list.array[i] = i + 1;
    return list;
}

// Allocated with krMalloc and filled with empty nodes, so the record can release them with
// krPFclearMFNode.
VpMFNode nodesOf(int count) {
    auto* nodes = static_cast<VpSFNode*>(krMalloc(sizeof(VpSFNode) * count));
    for (int i = 0; i < count; ++i)
        nodes[i] = VpSFNode{};
    return VpMFNode{count, nodes};
}

class FieldStoreTest : public ::testing::Test {
  protected:
    void TearDown() override {
        krGFclearMFFloat(&sample.range);
        krPFclearMFNode(&sample.children);
    }

    int store(int fieldId, void* value) {
        field.fieldId = fieldId;
        return storeFieldByTable(kSampleStores, &record, &field, value);
    }

    // Lists start empty, so TearDown may clear them even when a test stores none.
    Sample sample{2.0, {1, 1, 1}, {1, 1, 1}, {0, nullptr}, {0, nullptr}};
    VpNodeList record = [this] {
        VpNodeList list{};
        list.nodeData = &sample;
        return list;
    }();
    VpFieldList field{};
};

TEST_F(FieldStoreTest, ValuesLandInTheirRowsSlotAndAFieldOutsideTheTableIsRefused) {
    double radius = 4.5;
    KrSFVec3f size{1, 2, 3};
    ASSERT_EQ(store(krGEfieldRadius, &radius), 0);
    ASSERT_EQ(store(krGEfieldSize, &size), 0);
    EXPECT_EQ(sample.radius, 4.5);
    EXPECT_EQ(sample.size.z, 3);

    double ignored = 9;
    // krGEfieldHeight has no row in kSampleStores, so the call is refused and no slot changes.
    EXPECT_EQ(store(krGEfieldHeight, &ignored), -1);
    EXPECT_EQ(sample.radius, 4.5);
}

TEST_F(FieldStoreTest, AZeroScaleComponentBecomesTheSmallestScale) {
    KrSFVec3f scale{0, 2, 3};
    ASSERT_EQ(store(krGEfieldScale, &scale), 0);
    // A zero component is raised to a positive value, while nonzero ones are kept as given.
    EXPECT_GT(sample.scale.x, 0);
    EXPECT_EQ(sample.scale.y, 2);
}

// The sanitizers see a replaced list that is not released, or a list
// released twice.
TEST_F(FieldStoreTest, AListReadReplacesAndReleasesTheOldOne) {
    KrMFFloat first = floatsOf(3);
    KrMFFloat second = floatsOf(2);
    ASSERT_EQ(store(krGEfieldRange, &first), 0);
    // The second store takes over the range slot; the first list is released by the store and the
    // second by TearDown.
    ASSERT_EQ(store(krGEfieldRange, &second), 0);
    EXPECT_EQ(sample.range.count, 2);

    VpMFNode nodes = nodesOf(2);
    VpMFNode more = nodesOf(1);
    ASSERT_EQ(store(krGEfieldChildren, &nodes), 0);
    // Likewise the children slot ends with the one-node list.
    ASSERT_EQ(store(krGEfieldChildren, &more), 0);
    EXPECT_EQ(sample.children.count, 1);
}

TEST_F(FieldStoreTest, ANodeListGivenToAnEventIsReleasedAndLeavesTheRecordAlone) {
    VpMFNode kept = nodesOf(1);
    ASSERT_EQ(store(krGEfieldChildren, &kept), 0);
    VpMFNode given = nodesOf(2);
    ASSERT_EQ(store(krGEfieldAddChildren, &given), 0);
    // The event empties the given list, and children keeps the one node stored before.
    EXPECT_EQ(given.count, 0);
    EXPECT_EQ(sample.children.count, 1);
}

} // namespace
