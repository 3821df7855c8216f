/*
 * Checks that Info nodes named by DEF in VRML 1.0 files, and "key: value" entries of WorldInfo in
 * VRML 2.0 files, set the world's settings, and that a Kinemation entry ends the reading with a
 * motion file named. Each settings case reads a file through the world fixture and compares one
 * line built from the world by settings(). The Kinemation flag and motion file are process-wide
 * state, so both fixtures clear them before and after every test. A test sets the flag, reads,
 * then takes the stored name over.
 */
#include "readers/info_readers.h"

#include <cstdio>
#include <string>
#include <vector>

#include "base/memory.h"
#include "reader_fixture.h"
#include "world_reader_fixture.h"

namespace {

using reader_test::ReaderTest;

// kV1 files name their settings by the DEF of an Info node; kV2 files carry them as the info
// strings of a WorldInfo.
constexpr const char* kV1 = "#VRML V1.0 ascii\n";
constexpr const char* kV2 = "#VRML V2.0 utf8\n";

// Quotes a set string and writes an unset one as null, so an empty value ("\"\"") differs from a
// missing one.
std::string text(const char* value) {
    return value != nullptr ? std::string("\"") + value + "\"" : "null";
}

// The settings Info nodes can give, one line; settings still unset are left out.
std::string settings(const KrWorld* world) {
    // The order of parts is fixed here, not by the file. In AliasesShareTheirSetting the file
    // gives the location server first, yet the line starts with textureType.
    std::string line;
    // Only later parts get a separator, so "title" then "arm" gives "title \"T\"; arm 2".
    auto add = [&line](const std::string& part) { line += (line.empty() ? "" : "; ") + part; };
    if (world->title != nullptr)
        add("title " + text(world->title));
    // -1 marks an unset arm length. The first ArmLength, 1.5, is squared to 2.25 and kept as 2,
    // and the later 3 is not used.
    if (world->armLengthSquared != -1)
        add("arm " + std::to_string(world->armLengthSquared));
    // In the VRML 2.0 cases the world holds one black sky colour without any BackgroundColor, so
    // their expected lines carry "sky 0 0 0".
    for (int i = 0; i < world->background.skyColor.count; ++i) {
        const KrSFColor& sky = world->background.skyColor.array[i];
        // Holds the prefix and three %g values, each a few characters at most.
        char colour[96];
        std::snprintf(colour, sizeof colour, "sky %g %g %g", sky.r, sky.g, sky.b);
        add(colour);
    }
    if (world->background.textureType != 0)
        add("textureType " + std::to_string(world->background.textureType));
    if (world->gravity != 0)
        add("gravity " + std::to_string(world->gravity));
    for (int i = 0; i < world->archive.count; ++i)
        add("archive " + text(world->archive.array[i]));
    if (world->worldLocationServer != nullptr)
        add("locationServer " + text(world->worldLocationServer));
    if (world->server != nullptr)
        add("server " + text(world->server));
    if (world->avatarRoom != 0)
        add("avatarRoom " + std::to_string(world->avatarRoom));
    return line;
}

// name labels the case through PrintTo; result is what read() must return and settings the
// expected line from settings().
struct SettingsCase {
    const char* name;
    std::string file;
    int result;
    std::string settings;
};

// World readings with the Kinemation switch at rest before and after.
class InfoWorldTest : public world_test::WorldReaderTest {
  protected:
    // Clearing after the base setup and before its teardown keeps a flag or motion file left by
    // one test from reaching the next.
    void SetUp() override {
        WorldReaderTest::SetUp();
        krPFclrKinInfo();
    }
    void TearDown() override {
        krPFclrKinInfo();
        WorldReaderTest::TearDown();
    }
};

// Gives gtest the case name in place of a byte dump of the struct.
void PrintTo(const SettingsCase& c, std::ostream* out) {
    *out << c.name;
}

class InfoSettingsTest : public InfoWorldTest,
                         public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(InfoSettingsTest, ReachTheWorld) {
    const SettingsCase& c = GetParam();
    // capture.text() shows the reader's reports only when the result differs.
    EXPECT_EQ(read(c.file), c.result) << capture.text();
    EXPECT_EQ(settings(world), c.settings);
}

// First wins for Title, ArmLength and BackgroundColor; last wins for Gravity; every Archive is
// kept. Only the exact word "on" sets gravity, and a short colour is skipped without ending the
// file. In WorldInfo an entry splits at its first colon, and blanks before the value are dropped
// but trailing ones kept ("x.zip "). An entry with no value, or with an unreadable number, sets
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Files, InfoSettingsTest,
    ::testing::Values(
        SettingsCase{"FirstTitleCounts",
                     std::string(kV1) + "DEF Title Info { string \"Harbour\" }\n"
                                        "DEF Title Info { string \"Later\" }\n",
                     0, "title \"Harbour\""},
        SettingsCase{"ArmLengthIsStoredSquaredAndTruncated",
                     std::string(kV1) + "DEF ArmLength Info { string \"1.5\" }\n"
                                        "DEF ArmLength Info { string \"3\" }\n",
                     0, "arm 2"},
        SettingsCase{"NegativeArmLengthLeavesItUnset",
                     std::string(kV1) + "DEF ArmLength Info { string \"-1\" }\n", 0, ""},
        SettingsCase{"BackgroundColorGivesOneSkyColour",
                     std::string(kV1) + "DEF BackgroundColor Info { string \"0.1 0.2 0.3\" }\n"
                                        "DEF BackgroundColor Info { string \"1 1 1\" }\n",
                     0, "sky 0.1 0.2 0.3"},
        // A setting that cannot be read is reported and ignored; the file
        // goes on.
        SettingsCase{"ShortBackgroundColorIsIgnoredAndReadingGoesOn",
                     std::string(kV1) + "DEF BackgroundColor Info { string \"0.5\" }\n"
                                        "DEF Title Info { string \"still reached\" }\n",
                     0, "title \"still reached\""},
        SettingsCase{"OnlyLowerCaseOnTurnsGravityOn",
                     std::string(kV1) + "DEF Gravity Info { string \"on\" }\n"
                                        "DEF Gravity Info { string \"ON\" }\n",
                     0, ""},
        SettingsCase{"LastGravityCounts",
                     std::string(kV1) + "DEF Gravity Info { string \"off\" }\n"
                                        "DEF Gravity Info { string \"on\" }\n",
                     0, "gravity 1"},
        SettingsCase{"EveryArchiveIsCollected",
                     std::string(kV1) + "DEF Archive Info { string \"a.zip\" }\n"
                                        "DEF Archive Info { string \"b.zip\" }\n",
                     0, "archive \"a.zip\"; archive \"b.zip\""},
        SettingsCase{"AliasesShareTheirSetting",
                     std::string(kV1) + "DEF VAZarizeVEZ Info { string \"wls\" }\n"
                                        "DEF WorldLocationServer Info { string \"other\" }\n"
                                        "DEF REZudivi Info { string \"srv\" }\n"
                                        "DEF BackgroundTextureType Info { string \"3\" }\n"
                                        "DEF KavoAvatarRoom Info { string \"TRUE\" }\n",
                     0, "textureType 3; locationServer \"wls\"; server \"srv\"; avatarRoom 1"},
        // A USE of an Info holds no data of its own; its DEF has given the
        // setting already.
        SettingsCase{"UseOfAnInfoChangesNothing",
                     std::string(kV1) + "DEF Archive Info { string \"a.zip\" }\n"
                                        "Separator { USE Archive }\nUSE Archive\n",
                     0, "archive \"a.zip\""},
        SettingsCase{"InfoWithoutKnownKeySetsNothing",
                     std::string(kV1) + "DEF title Info { string \"lower case\" }\n"
                                        "Info { string \"no name\" }\n"
                                        "DEF Title Info { }\n",
                     0, ""},
        SettingsCase{"WorldInfoTitleComesFirst",
                     std::string(kV2) + "WorldInfo { info \"Title: from info\" title \"T\" }\n", 0,
                     "title \"T\"; sky 0 0 0"},
        SettingsCase{"InfoEntriesAreSplitAtTheFirstColon",
                     std::string(kV2) + "WorldInfo { info [ \"WorldLocationServer : host:4000\",\n"
                                        "  \"Archive\t:\t  x.zip \", \"ArmLength\", \"KrServer:\", "
                                        "\"Gravity:on\" ] }\n",
                     0, "sky 0 0 0; gravity 1; archive \"x.zip \"; locationServer \"host:4000\""},
        SettingsCase{"InfoEntryWithUnreadableNumberIsIgnored",
                     std::string(kV2) + "WorldInfo { info [ \"ArmLength: long\", "
                                        "\"Gravity:on\" ] }\n",
                     0, "sky 0 0 0; gravity 1"}));

// --- The Kinemation switch, while the file is read ------------------------------

class KinemationSwitchTest : public ReaderTest {
  protected:
    // Same clearing as InfoWorldTest, for reads that check the records rather than the world.
    void SetUp() override {
        ReaderTest::SetUp();
        krPFclrKinInfo();
    }
    void TearDown() override {
        krPFclrKinInfo();
        ReaderTest::TearDown();
    }

    // Takes the named motion file over, "" when none is stored.
    static std::string takeMotionFile() {
        // krPFgetKinFile hands the stored name over and leaves none behind, so it is freed here.
        // The test then expects a second call to return null.
        char* name = krPFgetKinFile();
        std::string taken = name != nullptr ? name : "";
        krFree(name);
        return taken;
    }
};

// flagBefore is set before the read; types lists the record types read, in order.
struct SwitchCase {
    const char* name;
    int flagBefore;
    std::string file;
    int result;
    std::string motionFile;
    std::vector<int> types; // records read
};

void PrintTo(const SwitchCase& c, std::ostream* out) {
    *out << c.name;
}

class KinemationSwitchCaseTest : public KinemationSwitchTest,
                                 public ::testing::WithParamInterface<SwitchCase> {};

// With flag 0, a Kinemation Info ends the reading with -11 right after its own record: Cube and
// Info are read, Sphere is not. With flag 2 the same Info is ordinary and reading goes on.
TEST_P(KinemationSwitchCaseTest, EndsTheReadingWithTheMotionFileNamed) {
    const SwitchCase& c = GetParam();
    // The flag is set after the fixture has cleared it, so only this value is in force during the
    // read.
    krPFsetKinFlag(c.flagBefore);
    EXPECT_EQ(read(c.file), c.result) << reports;
    EXPECT_EQ(takeMotionFile(), c.motionFile);
    EXPECT_EQ(krPFgetKinFile(), nullptr);
    EXPECT_EQ(types(), c.types);
}

// Only the first Kinemation entry of a WorldInfo counts. Its blanks around the colon are dropped,
// so " :  run.mtn" gives "run.mtn", and the Transform after it is not read. Without a colon the
// word is not taken as a key.
INSTANTIATE_TEST_SUITE_P(
    Files, KinemationSwitchCaseTest,
    ::testing::Values(
        SwitchCase{"KinemationInfo",
                   0,
                   std::string(kV1) + "Cube { }\nDEF Kinemation Info { string \"walk.mtn\" }\n"
                                      "Sphere { }\n",
                   -11,
                   "walk.mtn",
                   {krGECube, krGEInfo}},
        SwitchCase{"KinemationInfoWhileTheFigureIsRead",
                   2,
                   std::string(kV1) + "DEF Kinemation Info { string \"walk.mtn\" }\nCube { }\n",
                   0,
                   "",
                   {krGEInfo, krGECube}},
        SwitchCase{"KinemationInfoWithoutStringLeavesTheNextInfoOrdinary",
                   0,
                   std::string(kV1) + "DEF Kinemation Info { }\nInfo { string \"not.mtn\" }\n",
                   0,
                   "",
                   {krGEInfo, krGEInfo}},
        SwitchCase{"FirstKinemationEntryOfAWorldInfo",
                   0,
                   std::string(kV2) + "WorldInfo { info [ \"Title: x\", \"Kinemation :  run.mtn\","
                                      " \"Kinemation: other.mtn\" ] }\nTransform { }\n",
                   -11,
                   "run.mtn",
                   {krGEWorldInfo}},
        SwitchCase{"KinemationWordWithoutColon",
                   0,
                   std::string(kV2) + "WorldInfo { info \"Kinemation run.mtn\" }\n",
                   0,
                   "",
                   {krGEWorldInfo}}));

// A read that ends with -11 leaves the flag at 2. krPFclrKinInfo puts it back to 0 and drops the
// stored file.
TEST_F(KinemationSwitchTest, FlagFollowsTheKinemationInfo) {
    ASSERT_EQ(read(std::string(kV1) + "DEF Kinemation Info { string \"a.mtn\" }\n"), -11);
    EXPECT_EQ(krPFgetKinFlag(), 2);
    krPFclrKinInfo();
    EXPECT_EQ(krPFgetKinFlag(), 0);
    EXPECT_EQ(krPFgetKinFile(), nullptr);
}

// A file that names a motion file is read again as an ordinary world when no
// figure can be built from it (by a host whose errors do not end it).
TEST_F(InfoWorldTest, KinemationFileWithoutFigureIsReadAsAnOrdinaryWorld) {
    // With KR_FLAG_ERROR off, a motion file that gives no figure lets the file be read again as an
    // ordinary world, so the Title after it is still reached. The flag is turned back on before
    // any expectation runs.
    krOffFlags(KR_FLAG_ERROR);
    int result = read(std::string(kV1) + "DEF Kinemation Info { string \"walk.mtn\" }\n"
                                         "DEF Title Info { string \"Dancer\" }\n");
    krOnFlags(KR_FLAG_ERROR);
    EXPECT_EQ(result, 0) << capture.text();
    EXPECT_EQ(settings(world), "title \"Dancer\"");
    // After the second reading the switch is back at rest, with no motion file left stored.
    EXPECT_EQ(krPFgetKinFlag(), 0);
    EXPECT_EQ(krPFgetKinFile(), nullptr);
}

} // namespace
