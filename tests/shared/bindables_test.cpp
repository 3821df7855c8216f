/*
 * Tests the bindable records Background, NavigationInfo and Fog. It checks their defaults when
 * made new, copies that own their own lists and strings, and how records go away with the world or
 * object that holds them. A fresh world is made for each test, and TearDown expects krDeleteWorld
 * to succeed. Records a test leaves in the world, including lists given to its embedded background
 * and navigation info, are therefore freed by the world; the test deletes anything else itself.
 */
#include "nodes/bindables.h"

#include <gtest/gtest.h>

#include <string>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "scene/object.h"
#include "scene/world.h"

namespace {

class BindablesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        krResetFlags();
        world = krNewWorld("file:///scene.wrl");
        ASSERT_NE(world, nullptr);
    }
    void TearDown() override {
        EXPECT_EQ(krDeleteWorld(world), 0);
        krResetFlags();
    }
    KrWorld* world = nullptr;
};

TEST_F(BindablesTest, NewBackgroundIsEmpty) {
    KrBackground* background = krGFnewKrBackground();
    ASSERT_NE(background, nullptr);
    // This type code is the same one the world's embedded background holds.
    EXPECT_EQ(background->head.head.vrmlType, 27);
    // All six image url lists start empty.
    for (const KrMFUrlHash* list :
         {&background->rightUrl, &background->leftUrl, &background->topUrl, &background->bottomUrl,
          &background->backUrl, &background->frontUrl})
        EXPECT_EQ(list->count, 0);
    EXPECT_EQ(background->groundColor.count + background->groundAngle.count +
                  background->skyColor.count + background->skyAngle.count,
              0);
    // textureType starts at 0.
    EXPECT_EQ(background->textureType, 0);
    EXPECT_EQ(krGFdeleteKrBackground(background), 0);
    // Deleting null is accepted and returns 0.
    EXPECT_EQ(krGFdeleteKrBackground(nullptr), 0);
}

TEST_F(BindablesTest, BackgroundCopyOwnsItsListsAndResetsTheSpareWord) {
    KrBackground* background = krGFnewKrBackground();
    // All four color and angle lists get entries; only the skyColor and skyAngle values are
    // checked in the copy.
    ASSERT_EQ(krGFinitMFColor(&background->skyColor, 2), 0);
    background->skyColor.array[1] = {0.0, 0.0, 1.0};
    ASSERT_EQ(krGFinitMFFloat(&background->skyAngle, 1), 0);
    background->skyAngle.array[0] = 1.25;
    ASSERT_EQ(krGFinitMFColor(&background->groundColor, 1), 0);
    ASSERT_EQ(krGFinitMFFloat(&background->groundAngle, 1), 0);
    background->textureType = 1;
    // spare is set so the copy can show it is not carried over.
    background->spare = 7;

    KrBackground* copy = krGFnewCopyKrBackground(background);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->textureType, 1);
    // The copy starts spare at 0 whatever the source holds.
    EXPECT_EQ(copy->spare, 0);
    ASSERT_EQ(copy->skyColor.count, 2);
    // The copy has its own array, so deleting both records below frees each array once.
    EXPECT_NE(copy->skyColor.array, background->skyColor.array);
    EXPECT_EQ(copy->skyColor.array[1].b, 1.0);
    EXPECT_EQ(copy->skyAngle.array[0], 1.25);
    EXPECT_EQ(krGFdeleteKrBackground(copy), 0);
    EXPECT_EQ(krGFdeleteKrBackground(background), 0);
}

TEST_F(BindablesTest, BackgroundJoinsAndLeavesTheWorldList) {
    KrBackground* background = krGFnewKrBackground();
    // Adding links the record at the head of the world's backgroundNodes and sets its world
    // pointer.
    EXPECT_EQ(krGFaddBackgroundToWorld(world, background), 0);
    ASSERT_NE(world->backgroundNodes, nullptr);
    EXPECT_EQ(world->backgroundNodes->data, background);
    EXPECT_EQ(background->head.head.world, world);
    EXPECT_EQ(krGFremoveBackgroundFromWorld(background), 0);
    // Removing the only record leaves the list null.
    EXPECT_EQ(world->backgroundNodes, nullptr);
    KrDiagnosticCapture capture;
    // A second removal fails with -1 and names the function in its warning.
    EXPECT_EQ(krGFremoveBackgroundFromWorld(background), -1);
    EXPECT_NE(capture.text().find("krGFremoveBackgroundFromWorld"), std::string::npos);
    EXPECT_EQ(krGFdeleteKrBackground(background), 0);

    // A listed record goes with its world.
    EXPECT_EQ(krGFaddBackgroundToWorld(world, krGFnewKrBackground()), 0);
}

TEST_F(BindablesTest, NavigationInfoDefaultsAndCopy) {
    KrNavigationInfo* info = krGFnewKrNavigationInfo();
    ASSERT_NE(info, nullptr);
    // A new NavigationInfo has headlight 0, speed and visibilityLimit 0, empty lists, state -1 and
    // traversedCount 0.
    EXPECT_EQ(info->head.vrmlType, 51);
    EXPECT_EQ(info->headlight, 0);
    EXPECT_EQ(info->speed, 0.0);
    EXPECT_EQ(info->visibilityLimit, 0.0);
    EXPECT_EQ(info->avatarSize.count + info->type.count, 0);
    EXPECT_EQ(info->state, -1);
    EXPECT_EQ(info->traversedCount, 0);

    // An empty source type list leaves the destination's own list alone.
    KrNavigationInfo* copy = krGFnewKrNavigationInfo();
    ASSERT_EQ(krGFaddMFString(&copy->type, krStrdup("FLY")), 0);
    info->speed = 2.5;
    ASSERT_EQ(krGFinitMFFloat(&info->avatarSize, 3), 0);
    info->avatarSize.array[2] = 0.75;
    // The copy takes speed and avatarSize from info. Because info's type list is empty, the
    // destination keeps its FLY entry.
    EXPECT_EQ(krGFcopyKrNavigationInfo(copy, info), 0);
    ASSERT_EQ(copy->type.count, 1);
    EXPECT_STREQ(copy->type.array[0], "FLY");
    EXPECT_EQ(copy->speed, 2.5);
    ASSERT_EQ(copy->avatarSize.count, 3);
    EXPECT_EQ(copy->avatarSize.array[2], 0.75);

    ASSERT_EQ(krGFaddMFString(&info->type, krStrdup("WALK")), 0);
    // Once info's type list has an entry, copying replaces the destination's list, so WALK is now
    // first.
    EXPECT_EQ(krGFcopyKrNavigationInfo(copy, info), 0);
    EXPECT_STREQ(copy->type.array[0], "WALK");
    EXPECT_EQ(krGFdeleteKrNavigationInfo(copy), 0);
    EXPECT_EQ(krGFdeleteKrNavigationInfo(info), 0);
}

TEST_F(BindablesTest, WorldEmbedsClearedRecords) {
    // The embedded records carry the same type codes as new ones, and the navigation info the same
    // state -1.
    EXPECT_EQ(world->background.head.head.vrmlType, 27);
    EXPECT_EQ(world->navigationInfo.head.vrmlType, 51);
    EXPECT_EQ(world->navigationInfo.state, -1);
    // Lists the parser gives the embedded records go with the world.
    ASSERT_EQ(krGFinitMFColor(&world->background.skyColor, 1), 0);
    ASSERT_EQ(krGFaddMFString(&world->navigationInfo.type, krStrdup("EXAMINE")), 0);
}

TEST_F(BindablesTest, FogDefaultsAndCopies) {
    KrFog* fog = krGFnewKrFog();
    ASSERT_NE(fog, nullptr);
    // Fog is a leaf, typed by leafType, not by a node head.
    EXPECT_EQ(fog->head.leafType, 19);
    EXPECT_EQ(fog->color.r + fog->color.g + fog->color.b, 3.0);
    EXPECT_EQ(fog->fogType, nullptr);
    // visibilityRange defaults to 1000 and fogType to null.
    EXPECT_EQ(fog->visibilityRange, 1000.0);

    // No fogType is the default, so a copy of it must succeed.
    fog->visibilityRange = 50.0;
    KrFog* copy = krGFnewCopyKrFog(fog);
    ASSERT_NE(copy, nullptr);
    // A null fogType is copied as null.
    EXPECT_EQ(copy->fogType, nullptr);
    EXPECT_EQ(copy->visibilityRange, 50.0);
    EXPECT_EQ(krGFdeleteKrFog(copy), 0);

    fog->fogType = krStrdup("EXPONENTIAL");
    copy = krGFnewCopyKrFog(fog);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->fogType, "EXPONENTIAL");
    // A set fogType is duplicated rather than shared, and the copy has no owner.
    EXPECT_NE(copy->fogType, fog->fogType);
    EXPECT_EQ(copy->head.owner, nullptr);
    EXPECT_EQ(krGFdeleteKrFog(copy), 0);

    // A Fog leaf goes with the object that holds it.
    KrObj* obj = nullptr;
    ASSERT_EQ(krNewKrObj(world, &obj, 0), 0);
    krAddLeaf(obj, 0, &fog->head);
    // krIsLightObj returns 1 for an object whose leaf is a Fog.
    EXPECT_EQ(krIsLightObj(obj), 1);
    EXPECT_EQ(krDeleteKrObj(obj), 0);
}

} // namespace
