/*
 * Checks what krPF1to2dumpInfo writes for a world: a WorldInfo node with its title and info
 * strings, a Background node and a NavigationInfo node. Each node appears only when something in
 * the world differs from its unset state. The fixture builds a world whose settings all read as
 * unset, and each test compares the whole text written to WriterOutputTest's file. Field names and
 * keys are padded to the longest one in their node, and krPF1to2dumpNewIndent replaces the tab
 * indent with spaces.
 */
#include "writer_fixture.h"

#include <string>

#include "host/url_cache.h"
#include "scene/world.h"
#include "writer/world_info.h"

namespace {

// A world with every setting unset and the NavigationInfo that the parser
// gives a VRML 1.0 file without one.
class WorldInfoTest : public WriterOutputTest {
  protected:
    void SetUp() override {
        WriterOutputTest::SetUp();
        // -1 marks the arm length as unset, and nothing is written for it. A set value is the
        // square and is written as its root, so 2 gives 1.41421, while -7 is written as -1.
        world_.armLengthSquared = -1;
        // These are the parser's NavigationInfo defaults; while the world holds exactly these
        // values, no NavigationInfo node is written.
        world_.navigationInfo.avatarSize = {3, avatarSize_};
        world_.navigationInfo.type = {3, types_};
        world_.navigationInfo.speed = 1.0;
        world_.navigationInfo.visibilityLimit = 0.0;
        // A Background node read by an earlier test would change the form.
        krPF1to2dumpClearBackgroundNotice();
    }

    KrWorld world_{};
    double avatarSize_[3] = {0.25, 1.6, 0.75};
    char walk_[5] = "WALK", examine_[8] = "EXAMINE", fly_[4] = "FLY";
    char* types_[3] = {walk_, examine_, fly_};
};

TEST_F(WorldInfoTest, DefaultWorldWritesNothing) {
    krPF1to2dumpInfo(&world_);
    EXPECT_EQ(written(), "");
}

TEST_F(WorldInfoTest, TitleAlone) {
    char title[] = "My world";
    world_.title = title;
    krPF1to2dumpInfo(&world_);
    EXPECT_EQ(written(), "WorldInfo {\n\ttitle \"My world\"\n}\n");
}

TEST_F(WorldInfoTest, TitleAndOneSettingLineUp) {
    char title[] = "T";
    world_.title = title;
    world_.armLengthSquared = 2;
    krPF1to2dumpInfo(&world_);
    // With a title, both field names are padded to the width of "title". A single setting is
    // written as one string, here sqrt(2) to six significant digits.
    EXPECT_EQ(written(), "WorldInfo {\n\ttitle \"T\"\n\tinfo  \"ArmLength: 1.41421\"\n}\n");
}

TEST_F(WorldInfoTest, SingleSettingWithoutTitleAndNegativeArmLength) {
    world_.armLengthSquared = -7;
    krPF1to2dumpInfo(&world_);
    // Without a title, the lone info field gets no padding.
    EXPECT_EQ(written(), "WorldInfo {\n\tinfo \"ArmLength: -1\"\n}\n");
}

TEST_F(WorldInfoTest, SeveralSettingsFormAListWithWidenedKeys) {
    char first[] = "a.zip", second[] = "b.zip", server[] = "wls.example";
    char* archives[] = {first, second};
    world_.archive = {2, archives};
    world_.worldLocationServer = server;
    // Two spaces per level replace the tab. Each archive gets its own entry, and each key is
    // padded to the length of "WorldLocationServer:" plus one space.
    krPF1to2dumpNewIndent(2);
    krPF1to2dumpInfo(&world_);
    EXPECT_EQ(written(), "WorldInfo {\n"
                         "  info [\n"
                         "    \"Archive:             a.zip\",\n"
                         "    \"Archive:             b.zip\",\n"
                         "    \"WorldLocationServer: wls.example\"\n"
                         "  ]\n"
                         "}\n");
}

TEST_F(WorldInfoTest, EveryKeyInItsOrder) {
    char archive[] = "x.zip", location[] = "loc", server[] = "srv";
    char* archives[] = {archive};
    world_.server = server;
    world_.worldLocationServer = location;
    world_.archive = {1, archives};
    world_.background.textureType = 3;
    // 0 is a set arm length and is written as 0. The keys come out in a fixed order, whatever
    // order they were set in.
    world_.armLengthSquared = 0;
    krPF1to2dumpNewIndent(1);
    krPF1to2dumpInfo(&world_);
    EXPECT_EQ(written(), "WorldInfo {\n"
                         " info [\n"
                         "  \"ArmLength:             0\",\n"
                         "  \"BackgroundTextureType: 3\",\n"
                         "  \"Archive:               x.zip\",\n"
                         "  \"WorldLocationServer:   loc\",\n"
                         "  \"KrServer:              srv\"\n"
                         " ]\n"
                         "}\n");
}

// An Info BackgroundImage fills the Background's first image list; the
// writer names the image frontUrl.
TEST_F(WorldInfoTest, BackgroundImageIsWrittenAsFrontUrl) {
    char url[] = "sky.gif";
    KrUrlHash entry{};
    entry.url = url;
    KrUrlHash* entries[] = {&entry};
    world_.background.rightUrl.count = 1;
    world_.background.rightUrl.entries = entries;
    krPF1to2dumpInfo(&world_);
    // Cleared before the local array leaves scope, so the fixture's world holds no pointer to it.
    world_.background.rightUrl = {};
    EXPECT_EQ(written(), "Background {\n\tfrontUrl \"sky.gif\"\n}\n");
}

TEST_F(WorldInfoTest, BackgroundOnlyForAColouredSky) {
    KrSFColor black[] = {{0, 0, 0}, {1, 1, 1}};
    world_.background.skyColor = {2, black};
    krPF1to2dumpInfo(&world_);
    KrSFColor blue[] = {{0, 0, 1}};
    world_.background.skyColor = {1, blue};
    // The first call, with black then white, adds nothing; only the single blue sky colour writes
    // a Background.
    krPF1to2dumpInfo(&world_);
    EXPECT_EQ(written(), "Background {\n\tskyColor 0 0 1\n}\n");
}

TEST_F(WorldInfoTest, NavigationInfoWritesOnlyFieldsOffTheirDefaults) {
    double size[] = {0.5, 2, 1};
    char walk[] = "WALK";
    char* type[] = {walk};
    world_.navigationInfo.avatarSize = {3, size};
    world_.navigationInfo.type = {1, type};
    world_.navigationInfo.speed = 2.5;
    world_.navigationInfo.headlight = 0;
    world_.navigationInfo.traversedCount = 1;
    krPF1to2dumpInfo(&world_);
    // Headlight 0 is written as FALSE. visibilityLimit keeps its default and is left out, and the
    // field names are padded to the width of "avatarSize".
    EXPECT_EQ(written(), "NavigationInfo {\n"
                         "\tavatarSize [\n\t\t0.5,\n\t\t2,\n\t\t1\n\t]\n"
                         "\ttype       \"WALK\"\n"
                         "\theadlight  FALSE\n"
                         "\tspeed      2.5\n"
                         "}\n");
}

} // namespace
