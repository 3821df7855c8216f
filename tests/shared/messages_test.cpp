/*
 * Checks the message table built by krGFinitMessageTable. It covers text lookup by id, the walk
 * over its rows, and messages printed with a warning or error prefix through the diagnostics
 * capture. A second fixture covers the preference store, which is read and written by id. The
 * message fixture builds the table in SetUp and deletes it in TearDown, resetting flags and
 * preferences on both sides, so a test that turns warnings off or verbose on leaves nothing
 * behind. Lookups write into caller buffers of kKrResourceStringSize bytes.
 */
#include "host/messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/diagnostics.h"

namespace {

class MessagesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        krResetFlags();
        krResetPrefs();
        ASSERT_EQ(krGFinitMessageTable(), 0);
    }
    void TearDown() override {
        krGFdeleteMessageTable();
        krResetPrefs();
        krResetFlags();
    }

    // Fills the buffer with a marker first, so a lookup that reported success without writing
    // would come back as "untouched".
    static std::string text(int id) {
        char buffer[kKrResourceStringSize] = "untouched";
        EXPECT_EQ(krGFgetResourceString(id, buffer), 0) << id;
        return buffer;
    }

    KrDiagnosticCapture capture;
};

TEST_F(MessagesTest, TextsByIdKeepTheirExactBytes) {
    struct Case {
        int id;
        const char* text;
    };
    // Texts are compared byte for byte, so the format directives and escaped quotes below must
    // stay exactly as stored.
    const Case cases[] = {
        {0, "Can't find URL '%s'."},
        {12, "Can't open VRML file '%s'"},
        {50, "Connected to a Lumora Revuza WLS \\'%s:%4d\\'."},
        {102, "line %lu:Unknown field type '%s'."},
        {109, "LINE   1:Can't analyze for invalid or its old!!\nHEADER: %s"},
        {210, "line %lu: '%s' node should be located in '%s' node's '%s' field."},
        {312, "Nickname has been changed."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(c.id), c.text) << c.id;
    // Id 99 has a text; only its presence is checked.
    EXPECT_FALSE(text(99).empty());
    EXPECT_EQ(capture.take(), "");
}

TEST_F(MessagesTest, IdsWithoutTextWarnAndLeaveTheBufferAlone) {
    // Ids in gaps between stored ones, a negative id and ids past the last all return -1, warn
    // with the id, and leave the buffer as it was.
    for (int id : {13, 49, -1, 500, 1000, 1013}) {
        char buffer[kKrResourceStringSize] = "untouched";
        EXPECT_EQ(krGFgetResourceString(id, buffer), -1);
        EXPECT_STREQ(buffer, "untouched");
        EXPECT_EQ(capture.take(),
                  "KrWarning: InValidMessageNumber : can not read '" + std::to_string(id) + "'.\n");
    }
}

// Once deleted, the table is gone: a second delete returns -1, and a lookup empties the buffer
// silently, unlike a missing id.
TEST_F(MessagesTest, WithoutATableTheBufferIsEmptied) {
    ASSERT_EQ(krGFdeleteMessageTable(), 0);
    EXPECT_EQ(krGFdeleteMessageTable(), -1);
    char buffer[kKrResourceStringSize] = "untouched";
    EXPECT_EQ(krGFgetResourceString(0, buffer), -1);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(capture.take(), "");
}

// Walks rows by index until the row whose id is -1, which carries an empty text. Ids strictly
// ascend, each text fits a resource buffer with its terminator, and there are 90 rows. A negative
// index also gives -1.
TEST_F(MessagesTest, RowsAscendAndEndWithMinusOne) {
    int previous = -1;
    int rows = 0;
    for (int index = 0;; ++index) {
        int id = 0;
        const char* rowText = krGFgetHxMsgForUnix(index, &id);
        if (id == -1) {
            EXPECT_STREQ(rowText, "");
            break;
        }
        EXPECT_GT(id, previous);
        EXPECT_LT(std::strlen(rowText), static_cast<std::size_t>(kKrResourceStringSize));
        previous = id;
        ++rows;
    }
    EXPECT_EQ(rows, 90);
    int id = 0;
    krGFgetHxMsgForUnix(-5, &id);
    EXPECT_EQ(id, -1);
}

TEST_F(MessagesTest, ShownMessagesCarryThePrefixOfTheirKind) {
    // The popup prints its formatted text as an error, while console and telop messages both print
    // as warnings.
    EXPECT_EQ(krGFpopupMessage(181, "krwww", 1, 8, "a.wrl", "Anchor"), 0);
    EXPECT_EQ(capture.take(), "KrError: Can't load a.wrl from Anchor.\n");
    krGFconsoleMessage(0, "x.wrl");
    EXPECT_EQ(capture.take(), "KrWarning: Can't find URL 'x.wrl'.\n");
    krGFtelopMessage(300);
    EXPECT_EQ(capture.take(), "KrWarning: Connected.\n");

    // Console texts print whatever the flags.
    krOffFlags(KR_FLAG_WARNING);
    krGFconsoleMessage(6);
    EXPECT_EQ(capture.take(), "KrWarning: No node in VRML file.\n");
}

TEST_F(MessagesTest, AnIdWithoutTextIsShownEmpty) {
    // The missing-id warning comes first, then the message itself prints with an empty text.
    krGFconsoleMessage(13);
    EXPECT_EQ(capture.take(), "KrWarning: InValidMessageNumber : can not read '13'.\n"
                              "KrWarning: \n");
}

TEST_F(MessagesTest, LongMessagesAreCut) {
    const std::string name(3000, 'n');
    krGFconsoleMessage(0, name.c_str());
    const std::string shown = capture.take();
    // The shown text is cut at 1023 characters, plus the prefix and the newline.
    EXPECT_EQ(shown.size(), std::strlen("KrWarning: ") + 1023 + 1);
    EXPECT_EQ(shown.substr(0, 26), "KrWarning: Can't find URL ");
}

TEST_F(MessagesTest, VerboseMessagesFollowTheVerbosePreference) {
    // Silent until the verbose preference is set to 1.
    krGFconsoleMessageWhenVerboseOn(6);
    EXPECT_EQ(capture.take(), "");
    const int32_t on = 1;
    ASSERT_EQ(krSetPref(kKrPrefVerbose, &on), 0);
    krGFconsoleMessageWhenVerboseOn(6);
    EXPECT_EQ(capture.take(), "KrWarning: No node in VRML file.\n");
}

// Building the table again while one exists succeeds, and lookups still find their texts.
TEST_F(MessagesTest, RebuildingReplacesTheTables) {
    ASSERT_EQ(krGFinitMessageTable(), 0);
    EXPECT_EQ(text(7), "URL is too long.");
}

class PreferencesTest : public ::testing::Test {
  protected:
    void SetUp() override { krResetPrefs(); }
    void TearDown() override { krResetPrefs(); }
};

// Boolean ids fill an int32_t and text ids a char buffer. Ids with no preference return -1 and
// leave the value as it was.
TEST_F(PreferencesTest, DefaultsById) {
    struct Case {
        int id;
        int32_t flag;
    };
    const Case booleans[] = {{1, 0}, {2, 1}, {3, 1}, {5, 1}, {6, 1}, {7, 0}, {13, 0}, {14, 0}};
    for (const Case& c : booleans) {
        int32_t value = -7;
        EXPECT_EQ(krGetPref(c.id, &value), 0) << c.id;
        EXPECT_EQ(value, c.flag) << c.id;
    }
    struct TextCase {
        int id;
        const char* text;
    };
    const TextCase texts[] = {{8, "(nik)"}, {10, ""}, {11, ""}, {12, ""}};
    for (const TextCase& c : texts) {
        char value[1024] = "untouched";
        EXPECT_EQ(krGetPref(c.id, value), 0) << c.id;
        EXPECT_STREQ(value, c.text) << c.id;
    }
    for (int id : {0, 4, 9, 15, -1}) {
        int32_t value = -7;
        EXPECT_EQ(krGetPref(id, &value), -1) << id;
        EXPECT_EQ(value, -7);
    }
}

// Setting returns 0 only when the stored value changes. It returns -1 when the value is already
// stored or the id is not a preference; verbose starts at 0, so setting it off is no change.
TEST_F(PreferencesTest, SettingReportsOnlyChanges) {
    int32_t off = 0;
    int32_t on = 1;
    int32_t value = -1;
    EXPECT_EQ(krSetPref(kKrPrefVerbose, &off), -1);
    EXPECT_EQ(krSetPref(kKrPrefVerbose, &on), 0);
    EXPECT_EQ(krGetPref(kKrPrefVerbose, &value), 0);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(krSetPref(kKrPrefVerbose, &on), -1);

    // Any value but 1 means "no".
    int32_t two = 2;
    // 2 is stored as 0, which differs from the current 1, so this counts as a change.
    EXPECT_EQ(krSetPref(kKrPrefVerbose, &two), 0);
    EXPECT_EQ(krGetPref(kKrPrefVerbose, &value), 0);
    EXPECT_EQ(value, 0);

    EXPECT_EQ(krSetPref(9, &on), -1);
}

// With the warning flag off, krVerboseWarning still prints once verbose is on.
TEST_F(PreferencesTest, VerboseWarningsBecomeNotices) {
    KrDiagnosticCapture capture;
    krOffFlags(KR_FLAG_WARNING);
    krVerboseWarning("quiet");
    EXPECT_EQ(capture.take(), "");
    int32_t on = 1;
    krSetPref(kKrPrefVerbose, &on);
    krVerboseWarning("loud");
    EXPECT_EQ(capture.take(), "KrWarning: loud\n");
    krResetFlags();
}

TEST_F(PreferencesTest, TextsLongerThanTheRowAreCut) {
    const std::string nickname(100, 'k');
    // Text preferences keep at most 31 characters, so setting the same long text again reports no
    // change.
    EXPECT_EQ(krSetPref(8, nickname.c_str()), 0);
    char value[32];
    EXPECT_EQ(krGetPref(8, value), 0);
    EXPECT_EQ(std::string(value), std::string(31, 'k'));
    EXPECT_EQ(krSetPref(8, nickname.c_str()), -1);
    EXPECT_EQ(krSetPref(8, "(nik)"), 0);
}

} // namespace
