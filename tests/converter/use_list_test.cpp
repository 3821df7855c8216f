/*
 * Checks the writer's shared bookkeeping: the use list, which records each USE name with its type,
 * the DEF-name test built on that list, the Live3D bits, the DEF names noticed in the file, and
 * resetWriterNotices, which clears all of these between conversions run in one process. The
 * fixture empties the use list around each test so that no entries carry over.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "base/diagnostics.h"
#include "scene/object.h"
#include "writer_notices.h"

namespace {

using namespace std::string_view_literals;

// Initialising before each test and deleting after it keeps the entries of one test from being
// found by the next.
class UseListTest : public ::testing::Test {
  protected:
    void SetUp() override { krPFdumpInitUseList(); }
    void TearDown() override { krPFdumpDeleteUseList(); }
};

TEST_F(UseListTest, ANameIsListedOnceWithTheTypeOfItsFirstUse) {
    ASSERT_EQ(krPFdumpAddUseList("Mat", 25), 0);
    ASSERT_EQ(krPFdumpAddUseList("Box", 5), 0);
    // A second add of a known name still returns 0 but changes nothing: the entry keeps type 25,
    // and the list keeps its two entries, Mat then Box.
    ASSERT_EQ(krPFdumpAddUseList("Mat", 17), 0);
    UseListEntry* mat = krPFdumpSearchUseList("Mat");
    ASSERT_NE(mat, nullptr);
    EXPECT_EQ(mat->vrmlType, 25);
    EXPECT_EQ(mat->written, 0);
    EXPECT_EQ(mat->previous, nullptr);
    EXPECT_EQ(mat->next, krPFdumpSearchUseList("Box"));
    EXPECT_EQ(krPFdumpSearchUseList("Box")->next, nullptr);
    // Lookup is case-sensitive, and a null name finds nothing instead of failing.
    EXPECT_EQ(krPFdumpSearchUseList("mat"), nullptr);
    EXPECT_EQ(krPFdumpSearchUseList(nullptr), nullptr);
}

// Init starts every world the parser reads and may find the last world's
// list still there: it must free it, or the sanitizers report the entries.
TEST_F(UseListTest, DeleteAndInitEmptyTheList) {
    // Each case pairs a label for failure messages with the function under test, so delete and
    // init go through the same steps.
    const struct {
        const char* name;
        void (*empty)();
    } cases[] = {{"delete", krPFdumpDeleteUseList}, {"init", krPFdumpInitUseList}};
    for (const auto& c : cases) {
        krPFdumpAddUseList("A", 5);
        krPFdumpAddUseList("B", 5);
        c.empty();
        EXPECT_EQ(krPFdumpSearchUseList("A"), nullptr) << c.name;
        // Adding again after emptying must give a fresh head entry with the new type and no link
        // back to a freed entry.
        ASSERT_EQ(krPFdumpAddUseList("A", 6), 0) << c.name;
        EXPECT_EQ(krPFdumpSearchUseList("A")->vrmlType, 6) << c.name;
        EXPECT_EQ(krPFdumpSearchUseList("A")->previous, nullptr) << c.name;
        c.empty();
    }
}

// The object's DEF name is taken from comment[1]. The answer is 0 for no name or an empty name, 1
// when the use list holds the name and 2 when it does not. A null object also gives 0.
TEST_F(UseListTest, DefNameTestOfAnObject) {
    krPFdumpAddUseList("Used", 17);
    char used[] = "Used", unused[] = "Alone", empty[] = "";
    struct Case {
        char* name;
        int expected;
    } cases[] = {{nullptr, 0}, {empty, 0}, {used, 1}, {unused, 2}};
    for (const Case& c : cases) {
        KrObj object{};
        object.head.comment[1] = c.name;
        EXPECT_EQ(krPFdumpIsDefNameKrObj(&object), c.expected) << (c.name ? c.name : "null");
    }
    EXPECT_EQ(krPFdumpIsDefNameKrObj(nullptr), 0);
}

// Set ORs its bits into the value: 1 set twice stays 1, adding 2 makes 3, and only Init brings the
// value back to 0.
TEST(Live3D, BitsAreOredUntilCleared) {
    krPF1to2dumpInitLive3D();
    EXPECT_EQ(krPF1to2dumpGetLive3D(), 0);
    krPF1to2dumpSetLive3D(1);
    krPF1to2dumpSetLive3D(1);
    EXPECT_EQ(krPF1to2dumpGetLive3D(), 1);
    krPF1to2dumpSetLive3D(2);
    EXPECT_EQ(krPF1to2dumpGetLive3D(), 3);
    krPF1to2dumpInitLive3D();
    EXPECT_EQ(krPF1to2dumpGetLive3D(), 0);
}

// Names noticed after a question are found by the next one, and a name is
// found only whole.
TEST(FileDefNames, EveryNameNoticedSoFarIsFound) {
    // Starts from nothing noticed, because earlier tests in the same process may have noticed
    // names.
    resetWriterNotices();
    noticeDefName("First");
    noticeDefName("");
    EXPECT_TRUE(isDefNameOfFile("First"));
    EXPECT_FALSE(isDefNameOfFile("Second"));
    noticeDefName("Second");
    noticeDefName("First");
    for (const char* name : {"First", "Second"})
        EXPECT_TRUE(isDefNameOfFile(name)) << name;
    // Only a whole name matches. The sv literal keeps the embedded NUL, so "First\0Second" is a
    // 12-byte name that must not match First.
    for (std::string_view name : {""sv, "Firs"sv, "FirstSecond"sv, "First\0Second"sv})
        EXPECT_FALSE(isDefNameOfFile(name)) << name;
    resetWriterNotices();
}

// A run that converts one file after another in one process (the fuzzer,
// the tests) starts each from notices as a new process finds them.
TEST(WriterNoticesReset, ForgetsEverythingNoticed) {
    KrObj object{};
    krPFdumpAddUseList("Used", 17);
    noticeDefName("Named");
    noticeMainFile("/worlds/main.wrl");
    krPF1to2dumpSetOnlyVrml10(true);
    krPF1to2dumpSetLive3D(3);
    krPF1to2dumpSetUseUnderOtherState(&object);
    krPF1to2dumpSetBackgroundTurn({1, 0, 0, 1}, {2, 2, 2}, {0, 0, 1, 0});
    krPF1to2dumpSetDblsideAttributes(1);
    krPF1to2dumpSetCommentAttributes(1);

    // This one call must undo every notice set above; each notice is checked below against its
    // unset value.
    resetWriterNotices();

    EXPECT_EQ(krPFdumpSearchUseList("Used"), nullptr);
    EXPECT_FALSE(isDefNameOfFile("Named"));
    EXPECT_EQ(writerMainFile(), "");
    EXPECT_FALSE(krPF1to2dumpIsOnlyVrml10());
    EXPECT_EQ(krPF1to2dumpGetLive3D(), 0);
    EXPECT_FALSE(writerUseUnderOtherState(&object));
    EXPECT_FALSE(writerBackgroundNotice().fromNode);
    EXPECT_EQ(krPF1to2dumpGetDblsideAttributes(), 0);
    EXPECT_EQ(krPF1to2dumpGetCommentAttributes(), 0);
}

// Each reported line gets its Error or Warning prefix and its printf-style arguments filled in,
// and it ends in a newline.
TEST(WriterReports, ErrorAndWarningLines) {
    KrDiagnosticCapture capture;
    krPFdumpError("cannot open '%s' file.", "x");
    krPFdumpWarning("'%s' is unsupported yet.", "Fog");
    EXPECT_EQ(capture.text(), "Error: cannot open 'x' file.\nWarning: 'Fog' is unsupported yet.\n");
}

} // namespace
