/*
 * Checks the element stack that carries properties and transforms through nested levels.
 * krPFaddStackVpElement(1) opens a level that inherits nothing, and krPFaddStackVpElement(0) opens
 * one that sees the top entry of each slot below it. Entries are pushed, popped or consumed per
 * slot, and krPFpopStackVpElement drops a level together with everything pushed on it. Diagnostics
 * go to a sink that appends to reports, and teardown deletes the stack before putting the previous
 * sink back.
 */
#include "element_stack.h"

#include <gtest/gtest.h>

#include <string>

#include "base/diagnostics.h"
#include "base/rotate_trans.h"
#include "host/messages.h"

namespace {

// Records stand in for the parser-node records a property node would push.
int materialA = 0;
// Only the addresses of these ints matter, as entries that can be told apart.
int materialB = 0;
int coordinates = 0;

class ElementStackTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The previous sink is kept so TearDown can reinstate it.
        previousSink = krSetDiagnosticSink([this](std::string_view text) { reports += text; });
        krGFinitMessageTable();
    }
    void TearDown() override {
        // Deleting the whole stack means no level leaks into the next test.
        krPFdelStackVpElement();
        krSetDiagnosticSink(previousSink);
    }

    // The transform slots hold a KrRotateTrans, so this cast only holds for those slots and only
    // while the current level has one.
    static KrRotateTrans& transform(int slot) {
        return *static_cast<KrRotateTrans*>(krPFgetDataInVpElement(slot));
    }

    std::string reports;
    KrDiagnosticSink previousSink;
};

// Values written on an inner level vanish with it: the world transform's x goes back from 9 to 5,
// materialB gives way to materialA, and the coordinate slot is empty again.
TEST_F(ElementStackTest, GroupPropertiesStayInsideTheGroup) {
    ASSERT_EQ(krPFaddStackVpElement(1), 0);
    ASSERT_EQ(krPFaddVpElement(krPEelementMaterial, &materialA), 0);
    transform(krPEelementWorldRT).t.x = 5;

    ASSERT_EQ(krPFaddStackVpElement(0), 0);
    EXPECT_EQ(krPFgetDataInVpElement(krPEelementMaterial), &materialA) << "children see it";
    EXPECT_EQ(transform(krPEelementWorldRT).t.x, 5) << "world transform inherited";
    EXPECT_EQ(transform(krPEelementLocalRT).t.x, 0) << "local transform starts as identity";
    ASSERT_EQ(krPFaddVpElement(krPEelementMaterial, &materialB), 0);
    ASSERT_EQ(krPFaddVpElement(krPEelementCoordinate3, &coordinates), 0);
    EXPECT_EQ(krPFgetDataInVpElement(krPEelementMaterial), &materialB);
    transform(krPEelementWorldRT).t.x = 9;
    ASSERT_EQ(krPFpopStackVpElement(), 0);

    EXPECT_EQ(krPFgetDataInVpElement(krPEelementMaterial), &materialA);
    EXPECT_EQ(krPFgetDataInVpElement(krPEelementCoordinate3), nullptr);
    EXPECT_EQ(transform(krPEelementWorldRT).t.x, 5);
}

// The inner level sees only materialB, so popping it there leaves the slot empty. Back on the
// outer level, materialB is still there, and popping it uncovers materialA.
TEST_F(ElementStackTest, OnlyTopsAreInheritedAndPopsUncoverOlderOnes) {
    ASSERT_EQ(krPFaddStackVpElement(1), 0);
    ASSERT_EQ(krPFaddVpElement(krPEelementMaterial, &materialA), 0);
    ASSERT_EQ(krPFaddVpElement(krPEelementMaterial, &materialB), 0);
    ASSERT_EQ(krPFaddStackVpElement(0), 0);
    krPFpopVpElement(krPEelementMaterial);
    EXPECT_EQ(krPFgetDataInVpElement(krPEelementMaterial), nullptr);
    krPFpopVpElement(krPEelementMaterial); // an empty slot stays empty
    ASSERT_EQ(krPFpopStackVpElement(), 0);
    krPFpopVpElement(krPEelementMaterial);
    EXPECT_EQ(krPFgetDataInVpElement(krPEelementMaterial), &materialA);
    ASSERT_EQ(krPFaddStackVpElement(1), 0);
    EXPECT_EQ(krPFgetDataInVpElement(krPEelementMaterial), nullptr)
        << "a file level inherits nothing";
}

// An entry one object uses up leaves every level that passed it down (an
// inner level inherited only that top); an older entry of the level that
// pushed it, and the levels beyond, stay.
TEST_F(ElementStackTest, ConsumedEntryLeavesTheLevelsThatPassedItDown) {
    // Consuming on the innermost level removes materialA from every level that passed it down, and
    // from the one that pushed it. That level's older entry, materialB, stays, as does the file
    // level's.
    ASSERT_EQ(krPFaddStackVpElement(1), 0);
    ASSERT_EQ(krPFaddVpElement(krPEelementKavoAppearance, &materialB), 0);
    ASSERT_EQ(krPFaddStackVpElement(0), 0);
    ASSERT_EQ(krPFaddVpElement(krPEelementKavoAppearance, &materialA), 0);
    ASSERT_EQ(krPFaddStackVpElement(0), 0);
    ASSERT_EQ(krPFaddStackVpElement(0), 0);

    krPFconsumeVpElement(krPEelementKavoAppearance);
    EXPECT_EQ(krPFgetDataInVpElement(krPEelementKavoAppearance), nullptr);
    ASSERT_EQ(krPFpopStackVpElement(), 0);
    EXPECT_EQ(krPFgetDataInVpElement(krPEelementKavoAppearance), nullptr);
    ASSERT_EQ(krPFpopStackVpElement(), 0);
    EXPECT_EQ(krPFgetDataInVpElement(krPEelementKavoAppearance), &materialB);
    ASSERT_EQ(krPFpopStackVpElement(), 0);
    EXPECT_EQ(krPFgetDataInVpElement(krPEelementKavoAppearance), &materialB);
}

// With no level open, lookups give null, pushes fail with -1, and popping a level still returns 0,
// while the push failure is reported in the diagnostics.
TEST_F(ElementStackTest, PushWithoutLevelIsRefused) {
    EXPECT_EQ(krPFgetDataInVpElement(krPEelementMaterial), nullptr);
    EXPECT_EQ(krPFaddVpElement(krPEelementMaterial, &materialA), -1);
    EXPECT_EQ(krPFaddKrRotateTrans(krPEelementLocalRT), -1); // its transform is freed
    EXPECT_EQ(krPFpopStackVpElement(), 0);
    EXPECT_NE(reports.find("Can't joint an element list."), std::string::npos) << reports;
}

// Slots past the named ones, and -1, give an empty name rather than null.
TEST(ElementSlotNames, NameTheFirst27Slots) {
    EXPECT_STREQ(krPFVRMLNodeIndex2Str(krPEelementLocalRT), "LocalRT");
    EXPECT_STREQ(krPFVRMLNodeIndex2Str(krPEelementTextureCoordinate2), "TextureCoordinate2");
    EXPECT_STREQ(krPFVRMLNodeIndex2Str(krPEelementColor), "Color");
    EXPECT_STREQ(krPFVRMLNodeIndex2Str(krPEelementImageTexture), "");
    EXPECT_STREQ(krPFVRMLNodeIndex2Str(-1), "");
}

} // namespace
