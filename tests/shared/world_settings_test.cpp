/*
 * Feeds key and text pairs to krPFsetTravInfo on a fresh world and checks the world's fields, the
 * return value and the printed warnings. SetUp resets the flags and makes the world. TearDown
 * removes any installed readers, empties the sky-colour and background-url lists itself, then
 * deletes the world. apply runs settings in order and checks each return, so a case reads as the
 * sequence a file would set.
 */
#include "scene/world_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "host/hooks.h"
#include "host/url_cache.h"
#include "scene/world.h"

namespace {

// Shows a null field as "(unset)", so a failed comparison prints a readable value.
std::string text(const char* value) {
    return value ? value : "(unset)";
}

class WorldSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        krResetFlags();
        world = krNewWorld("file:///settings.wrl");
        ASSERT_NE(world, nullptr);
    }
    void TearDown() override {
        // Readers a test installs are not tied to this world and must not reach the next test.
        krSetTravInfoReaders(nullptr);
        // The lists these settings fill, released here whatever the
        // Background's own clear does with them.
        krGFclearMFColor(&world->background.skyColor);
        krGFclearMFUrlHash(&world->background.rightUrl);
        EXPECT_EQ(krDeleteWorld(world), 0);
    }
    struct Info {
        const char* key;
        const char* text;
        int result;
    };
    // Each setting's return is checked in turn, and the key and text name the one that failed.
    void apply(const std::vector<Info>& infos) {
        for (const Info& info : infos) {
            EXPECT_EQ(krPFsetTravInfo(info.key, info.text, world), info.result)
                << info.key << " " << info.text;
        }
    }

    KrWorld* world = nullptr;
    // Built with the fixture, before SetUp runs, so it also catches anything SetUp prints.
    KrDiagnosticCapture capture;
};

TEST_F(WorldSettingsTest, TextSettingsKeepTheFirstValue) {
    // Text keys keep their first non-empty value and Archive adds each non-empty one. KrServer and
    // REZudivi both write server, and VAZarizeVEZ and WorldLocationServer both write
    // worldLocationServer. Keys are case-sensitive, and unknown keys return 0 and print nothing.
    apply({
        {"Title", "", 0}, // empty texts change nothing
        {"Title", "First", 0},
        {"Title", "Second", 0},
        {"KrServer", "alpha:5126", 0},
        {"REZudivi", "beta:5126", 0},
        {"VAZarizeVEZ", "locations.example", 0},
        {"WorldLocationServer", "other.example", 0},
        {"Archive", "one.wrl", 0},
        {"Archive", "", 0},
        {"Archive", "two.wrl", 0},
        {"Kinemation", "walk.wkn", 0}, // acts while reading, not here
        {"title", "lower case is no key", 0},
        {"Nonsense", "x", 0},
    });
    EXPECT_EQ(text(world->title), "First");
    EXPECT_EQ(text(world->server), "alpha:5126");
    EXPECT_EQ(text(world->worldLocationServer), "locations.example");
    ASSERT_EQ(world->archive.count, 2);
    EXPECT_EQ(text(world->archive.array[0]), "one.wrl");
    EXPECT_EQ(text(world->archive.array[1]), "two.wrl");
    EXPECT_EQ(capture.text(), "");
}

TEST_F(WorldSettingsTest, FlagsKeepTheLastValue) {
    struct Case {
        const char* gravity;
        const char* avatarRoom;
        int gravityFlag, avatarRoomFlag;
    };
    // Gravity is set only by exactly "on" and the avatar room only by exactly "TRUE". Any other
    // non-empty text, even with a trailing space, clears the flag, and the fourth case shows it
    // can be set again.
    const Case cases[] = {
        {"on", "TRUE", 1, 1}, {"ON", "true", 0, 0}, {"on ", "TRUE ", 0, 0},
        {"on", "TRUE", 1, 1}, {"", "", 1, 1}, // empty texts leave the flags as they were
    };
    for (const Case& c : cases) {
        apply({{"Gravity", c.gravity, 0}, {"KavoAvatarRoom", c.avatarRoom, 0}});
        EXPECT_EQ(world->gravity, c.gravityFlag) << "'" << c.gravity << "'";
        EXPECT_EQ(world->avatarRoom, c.avatarRoomFlag) << "'" << c.avatarRoom << "'";
    }
}

TEST_F(WorldSettingsTest, ArmLengthIsStoredSquaredOnceWhenItFits) {
    struct Case {
        const char* text;
        int result;
        int32_t squared; // afterwards, on a fresh world
        const char* report;
    };
    // The text's leading number is squared and truncated: 1.5 gives 2.25, stored as 2, and 46340.9
    // gives 2147479012.81, under the int32 limit 2147483647. 46341 squared is 2147488281, too
    // large, so the value warns and stays -1. Negative and nan values leave -1 without a warning.
    const Case cases[] = {
        {"1.5", 0, 2, ""},
        {"0", 0, 0, ""},
        {"  3 metres", 0, 9, ""},
        {"-1", 0, -1, ""},
        {"46340.9", 0, 2147479012, ""},
        {"46341", 0, -1, "KrWarning: trvArmLength: arm length '46341' is too long.\n"},
        {"1e300", 0, -1, "KrWarning: trvArmLength: arm length '1e300' is too long.\n"},
        {"nan", 0, -1, ""},
        {"far", -1, -1, "KrWarning: krPFsetTravInfo: 'far' is not a number.\n"},
    };
    for (const Case& c : cases) {
        // A set length blocks later ones, so every case starts from the unset value -1.
        world->armLengthSquared = -1;
        // Emptied so each case compares only its own report.
        capture.take();
        EXPECT_EQ(krPFsetTravInfo("ArmLength", c.text, world), c.result) << c.text;
        EXPECT_EQ(world->armLengthSquared, c.squared) << c.text;
        EXPECT_EQ(capture.text(), c.report) << c.text;
    }
    // Once set, later values are ignored.
    world->armLengthSquared = -1;
    apply({{"ArmLength", "2", 0}, {"ArmLength", "5", 0}});
    // The first value, 2, squared.
    EXPECT_EQ(world->armLengthSquared, 4);
}

TEST_F(WorldSettingsTest, BackgroundColorFillsAnEmptySkyOnce) {
    struct Case {
        const char* text;
        int result;
        KrSFColor sky;
    };
    // Leading carriage returns, newlines, tabs and spaces are skipped, and text after the third
    // number is ignored.
    const Case cases[] = {
        {"0.5 0.25 1", 0, {0.5, 0.25, 1}},
        {"\r\n 0.1\t0.2  0.3 extra", 0, {0.1, 0.2, 0.3}},
    };
    for (const Case& c : cases) {
        // Only an empty sky takes the colour, so each case clears it first.
        krGFclearMFColor(&world->background.skyColor);
        EXPECT_EQ(krPFsetTravInfo("BackgroundColor", c.text, world), c.result) << c.text;
        ASSERT_EQ(world->background.skyColor.count, 1) << c.text;
        const KrSFColor got = world->background.skyColor.array[0];
        EXPECT_EQ(got.r, c.sky.r) << c.text;
        EXPECT_EQ(got.g, c.sky.g) << c.text;
        EXPECT_EQ(got.b, c.sky.b) << c.text;
    }
    apply({{"BackgroundColor", "0 0 1", 0}});
    // The sky already holds the second case's colour, so "0 0 1" is dropped.
    EXPECT_EQ(world->background.skyColor.array[0].r, 0.1) << "the first colour stays";
}

// A colour read only in part is refused whole: the sky stays empty.
TEST_F(WorldSettingsTest, BackgroundColorReadInPartSetsNothing) {
    for (const char* text : {"1 0", "1 x 1"}) {
        krGFclearMFColor(&world->background.skyColor);
        EXPECT_EQ(krPFsetTravInfo("BackgroundColor", text, world), -1) << text;
        EXPECT_EQ(world->background.skyColor.count, 0) << text;
    }
}

TEST_F(WorldSettingsTest, TextureTypeKeepsTheLastReadableValue) {
    // Both keys write textureType; a text that is not a number, or one too big for an int, returns
    // -1 and leaves the last good value.
    apply({
        {"BackgroundImageType", "2", 0},
        {"BackgroundTextureType", "3", 0},
        {"BackgroundTextureType", "99999999999", -1},
        {"BackgroundImageType", "tiled", -1},
    });
    EXPECT_EQ(world->background.textureType, 3);
}

// The hook lambda captures nothing, so the speed it receives is handed out through this global.
double handedSpeed = 0.0;

TEST_F(WorldSettingsTest, ViewerSpeedGoesToTheNavigationHook) {
    krViewerHooks().krUFsetBrowserNavigationSpeed = [](double speed) { handedSpeed = speed; };
    apply({{"ViewerSpeed", "2.5", 0}, {"ViewerSpeed", "fast", -1}});
    // Reset before the check so a failing expectation never leaves the hook installed; "fast"
    // returned -1 without changing the speed.
    krResetViewerHooks();
    EXPECT_EQ(handedSpeed, 2.5);
}

KrUrlHash skyEntry{};

// Reader that knows only sky.gif, returning the shared entry for it and null for any other url.
KrUrlHash* loadKnownUrl(const char* url) {
    return std::string(url) == "sky.gif" ? &skyEntry : nullptr;
}

TEST_F(WorldSettingsTest, BackgroundImageLoadsOnlyTheFirstUrl) {
    char url[] = "sky.gif";
    skyEntry.url = url;
    // Only the url-loading slot is filled; the others stay null.
    const KrTravInfoReaders readers{nullptr, nullptr, loadKnownUrl, nullptr, nullptr};
    krSetTravInfoReaders(&readers);

    // An unknown url returns -1 and adds nothing, so a later image key can still set the
    // background.
    EXPECT_EQ(krPFsetTravInfo("BackgroundImage", "missing.gif", world), -1);
    EXPECT_EQ(world->background.rightUrl.count, 0);
    // Once sky.gif is in the list, a later image url is ignored and still returns 0.
    apply({{"BackgroundTexture", "sky.gif", 0}, {"BackgroundImage", "missing.gif", 0}});
    ASSERT_EQ(world->background.rightUrl.count, 1);
    EXPECT_EQ(world->background.rightUrl.entries[0], &skyEntry);
}

} // namespace
