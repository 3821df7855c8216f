// Background, NavigationInfo and Fog read from VRML 2.0 text: what lands in
// the world's own records and in the Fog leaves.

#include "bindable_readers.h"

#include "world_reader_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/node_types.h"
#include "nodes/bindables.h"
#include "scene/leaf.h"
#include "scene/names.h"
#include "scene/object.h"

namespace {

using world_test::kVrml2;

// Copies each C string of the list into a std::string, in list order.
std::vector<std::string> strings(const KrMFString& list) {
    std::vector<std::string> texts;
    for (int i = 0; i < list.count; ++i)
        texts.emplace_back(list.array[i]);
    return texts;
}

class BindableWorldTest : public world_test::WorldReaderTest {
  protected:
    int readVrml2(const std::string& body) { return read(std::string(kVrml2) + body); }

    // Collects the Fog leaves of every top object, in the order of the tops and then of each top's
    // leaves.
    std::vector<const KrFog*> fogLeaves() const {
        std::vector<const KrFog*> leaves;
        for (KrObj* top : tops())
            for (KrLeaf* leaf = top->firstLeaf; leaf != nullptr; leaf = leaf->next)
                if (leaf->leafType == krFogLeaf)
                    leaves.push_back(reinterpret_cast<const KrFog*>(leaf));
        return leaves;
    }
};

// The second Background wins. Its two sky colours, one angle and one ground colour fill the
// world's record, and its DEF name "Sky" lands in comment[1].
TEST_F(BindableWorldTest, LastBackgroundOfTheFileFillsTheWorldsBackground) {
    ASSERT_EQ(readVrml2("Background { skyColor 1 1 1 }\n"
                        "DEF Sky Background { skyColor [ 0 0 1, 1 1 1 ] skyAngle 1.2\n"
                        "                     groundColor 0 1 0 }\n"),
              0)
        << capture.text();
    const KrBackground& background = world->background;
    ASSERT_EQ(background.skyColor.count, 2);
    EXPECT_EQ(background.skyColor.array[0].b, 1.0);
    EXPECT_EQ(background.skyColor.array[0].r, 0.0);
    ASSERT_EQ(background.skyAngle.count, 1);
    EXPECT_EQ(background.skyAngle.array[0], 1.2);
    ASSERT_EQ(background.groundColor.count, 1);
    EXPECT_EQ(background.groundColor.array[0].g, 1.0);
    EXPECT_EQ(background.head.head.world, world);
    ASSERT_NE(background.head.head.comment[1], nullptr);
    EXPECT_STREQ(background.head.head.comment[1], "Sky");
}

// A Background that gives only a ground colour still gets one sky colour, black.
TEST_F(BindableWorldTest, BackgroundWithoutSkyColorGetsABlackSky) {
    ASSERT_EQ(readVrml2("Background { groundColor 0 1 0 }\n"), 0) << capture.text();
    ASSERT_EQ(world->background.skyColor.count, 1);
    EXPECT_EQ(world->background.skyColor.array[0].r, 0.0);
}

TEST_F(BindableWorldTest, FirstNavigationInfoSetsTheWorldAndLaterOnesAddTypes) {
    ASSERT_EQ(readVrml2("NavigationInfo { speed 3 headlight FALSE avatarSize [ 1, 2, 3 ]\n"
                        "                 type [ \"FLY\" ] visibilityLimit 50 }\n"
                        "NavigationInfo { speed 9 type [ \"HOVER\", \"EXAMINE\" ] }\n"),
              0)
        << capture.text();
    const KrNavigationInfo& info = world->navigationInfo;
    EXPECT_EQ(info.speed, 3);
    EXPECT_EQ(info.headlight, 0);
    EXPECT_EQ(info.visibilityLimit, 50);
    ASSERT_EQ(info.avatarSize.count, 3);
    EXPECT_EQ(info.avatarSize.array[2], 3);
    EXPECT_EQ(strings(info.type), (std::vector<std::string>{"FLY", "HOVER", "EXAMINE"}));
    EXPECT_EQ(info.traversedCount, 2);
    EXPECT_EQ(world->gravity, 0);
    EXPECT_NE(capture.text().find("line 4: Invalid 'HOVER' type field in NavigationInfo node."),
              std::string::npos)
        << capture.text();
}

// NONE alone gets WALK appended and gravity turned on.
TEST_F(BindableWorldTest, NavigationInfoWithoutTravelTypeWalks) {
    ASSERT_EQ(readVrml2("NavigationInfo { type \"NONE\" }\n"), 0) << capture.text();
    EXPECT_EQ(strings(world->navigationInfo.type), (std::vector<std::string>{"NONE", "WALK"}));
    EXPECT_EQ(world->gravity, 1);
}

// The first fog takes its given fields. The empty one gets the defaults: green 1.0, "LINEAR" and a
// range of 0.
TEST_F(BindableWorldTest, FogLeafTakesItsFieldsAndDefaults) {
    ASSERT_EQ(readVrml2("Fog { color 1 0 0 fogType \"EXPONENTIAL\" visibilityRange 20 }\n"
                        "Fog { }\n"),
              0)
        << capture.text();
    std::vector<const KrFog*> fogs = fogLeaves();
    ASSERT_EQ(fogs.size(), 2u) << capture.text();
    EXPECT_EQ(fogs[0]->color.g, 0.0);
    EXPECT_STREQ(fogs[0]->fogType, "EXPONENTIAL");
    EXPECT_EQ(fogs[0]->visibilityRange, 20);
    EXPECT_EQ(fogs[1]->color.g, 1.0);
    EXPECT_STREQ(fogs[1]->fogType, "LINEAR");
    EXPECT_EQ(fogs[1]->visibilityRange, 0.0);
}

// The fog type is copied into each leaf, so a USE still finds it.
TEST_F(BindableWorldTest, EveryUseOfAFogKeepsItsType) {
    // The DEF and the two USEs give three Fog leaves, each holding its own copy of the type
    // string.
    ASSERT_EQ(readVrml2("DEF Haze Fog { fogType \"EXPONENTIAL\" }\nUSE Haze\nUSE Haze\n"), 0)
        << capture.text();
    std::vector<const KrFog*> fogs = fogLeaves();
    ASSERT_EQ(fogs.size(), 3u) << capture.text();
    for (const KrFog* fog : fogs) {
        ASSERT_NE(fog->fogType, nullptr);
        EXPECT_STREQ(fog->fogType, "EXPONENTIAL");
    }
}

} // namespace
