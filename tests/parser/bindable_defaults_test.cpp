/*
 * Checks the navigation and background values a world gets when its file leaves them out. Reading
 * a VRML 1.0 file gives WALK EXAMINE FLY, no headlight and no sky colour. Reading a VRML 2.0 file
 * gives WALK, a headlight and one black sky colour. krPFsetDefaultNavigationInfo is also called
 * directly on a world set up by hand.
 */
#include <string>

#include "bindable_readers.h"
#include "nodes/bindables.h"
#include "world_reader_fixture.h"

namespace {

// Joins the strings with single spaces. An empty list gives "".
std::string joined(const KrMFString& list) {
    std::string text;
    for (int i = 0; i < list.count; ++i)
        text.append(i > 0 ? " " : "").append(list.array[i]);
    return text;
}

// Each float is cut to the first four characters of std::to_string. For example 1.6 gives
// "1.600000" and then "1.60", while 0.25 gives "0.25".
std::string joined(const KrMFFloat& list) {
    std::string text;
    for (int i = 0; i < list.count; ++i)
        text.append(i > 0 ? " " : "").append(std::to_string(list.array[i]).substr(0, 4));
    return text;
}

class BindableDefaultsTest : public world_test::WorldReaderTest {};

TEST_F(BindableDefaultsTest, Vrml1WorldWithoutNavigationInfoGetsTheVersionDefaults) {
    ASSERT_EQ(read("#VRML V1.0 ascii\nSeparator { Cube {} }\n"), 0);

    const KrNavigationInfo& info = world->navigationInfo;
    EXPECT_EQ(joined(info.type), "WALK EXAMINE FLY");
    EXPECT_EQ(joined(info.avatarSize), "0.25 1.60 0.75");
    EXPECT_EQ(info.speed, 1.0);
    EXPECT_EQ(info.visibilityLimit, 0.0);
    EXPECT_EQ(info.headlight, 0);
    EXPECT_EQ(world->background.skyColor.count, 0);
}

TEST_F(BindableDefaultsTest, Vrml2WorldGetsAHeadlightAWalkAndABlackSky) {
    ASSERT_EQ(read("#VRML V2.0 utf8\nGroup {}\n"), 0);

    EXPECT_EQ(joined(world->navigationInfo.type), "WALK");
    EXPECT_EQ(world->navigationInfo.headlight, 1);
    ASSERT_EQ(world->background.skyColor.count, 1);
    EXPECT_EQ(world->background.skyColor.array[0].r, 0.0);
}

// The world is set up as if one NavigationInfo had been traversed, with only NONE as its type and
// gravity off. The default pass appends WALK and turns gravity on.
TEST_F(BindableDefaultsTest, TraversedNavigationInfoWithoutTravelTypeGetsWalk) {
    world->navigationInfo.traversedCount = 1;
    char* none = krStrdup("NONE");
    ASSERT_EQ(krGFaddMFString(&world->navigationInfo.type, none), 0);
    world->gravity = 0;

    EXPECT_EQ(krPFsetDefaultNavigationInfo(world), 0);
    EXPECT_EQ(joined(world->navigationInfo.type), "NONE WALK");
    EXPECT_EQ(world->gravity, 1);
    // A second pass finds WALK and adds nothing.
    EXPECT_EQ(krPFsetDefaultNavigationInfo(world), 0);
    EXPECT_EQ(joined(world->navigationInfo.type), "NONE WALK");
}

// The flag is raised before the read, so the 0 afterwards shows that filling the background
// defaults lowered it.
TEST_F(BindableDefaultsTest, BackgroundDefaultsLowerTheTextureTypeFlag) {
    krPFsetBoolBackgroundTextureType(1);
    ASSERT_EQ(read("#VRML V1.0 ascii\nSeparator { Cube {} }\n"), 0);
    EXPECT_EQ(krPFgetBoolBackgroundTextureType(), 0);
}

} // namespace
