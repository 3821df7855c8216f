#include <gtest/gtest.h>

#include <string>

#include "options.h"
#include "url_list.h"

namespace {

class UrlListTest : public ::testing::Test {
  protected:
    void TearDown() override { krPF1to2dumpDeleteUrlList(); }
};

// How a recorded URL is split into what the recursion needs.
TEST_F(UrlListTest, EntriesSplitTheUrlIntoFolderNameAndConvertedName) {
    struct Case {
        const char* url;
        int sameFolder;
        int kind;
        const char* folder;
        const char* name;
        const char* outputName;
    } cases[] = {
        {"a.wrl", 1, VP_URL_PLAIN, "", "a.wrl", "a20.wrl"},
        {"a.wrl", 0, VP_URL_PLAIN, "", "a.wrl", "a.wrl"},
        {"models/b.x.wrl", 1, VP_URL_PLAIN, "models", "b.x.wrl", "b20.x.wrl"},
        {"w/c.wrl.gz", 1, VP_URL_GZIP, "w", "c.wrl", "c20.wrl"},
        {"w/c.wrl.Z", 0, VP_URL_COMPRESS, "w", "c.wrl", "c.wrl"},
        // Names too short to hold a file name and a suffix stand as they are.
        {"x.gz", 1, VP_URL_PLAIN, "", "x.gz", "x20.gz"},
        {"ab.Z", 0, VP_URL_PLAIN, "", "ab.Z", "ab.Z"},
        // A name without "." could otherwise be converted onto itself.
        {"readme", 1, VP_URL_PLAIN, "", "readme", "readme20"},
        {"readme", 0, VP_URL_PLAIN, "", "readme", "readme"},
        {"d\\e\\f.wrl", 0, VP_URL_PLAIN, "d\\e", "f.wrl", "f.wrl"},
        // An escaped backslash is a backslash, and so a separator.
        {"d\\\\f.wrl", 0, VP_URL_PLAIN, "d", "f.wrl", "f.wrl"},
        {"http://host/g.wrl.gz", 1, VP_URL_REMOTE, "", "", "http://host/g.wrl.gz"},
        {"", 1, VP_URL_REMOTE, "", "", ""},
        // Any scheme names a remote file, not only http.
        {"ftp://host/g.wrl", 1, VP_URL_REMOTE, "", "", "ftp://host/g.wrl"},
        {"file:///tmp/g.wrl", 1, VP_URL_REMOTE, "", "", "file:///tmp/g.wrl"},
        // Files the recursion would read or write outside its folders are
        // written as they stand and never converted.
        {"/etc/g.wrl", 1, VP_URL_OUTSIDE, "", "", "/etc/g.wrl"},
        {"../g.wrl", 1, VP_URL_OUTSIDE, "", "", "../g.wrl"},
        {"a/../../g.wrl", 1, VP_URL_OUTSIDE, "", "", "a/../../g.wrl"},
        {"..\\g.wrl", 1, VP_URL_OUTSIDE, "", "", "..\\g.wrl"},
        {"c:\\g.wrl", 1, VP_URL_OUTSIDE, "", "", "c:\\g.wrl"},
        {"models/", 1, VP_URL_OUTSIDE, "", "", "models/"},
        {"a/../g.wrl", 1, VP_URL_PLAIN, "a/..", "g.wrl", "g20.wrl"},
        {"x;touch p.wrl", 1, VP_URL_PLAIN, "", "x;touch p.wrl", "x;touch p20.wrl"},
        // A URL's fragment is no part of the file name, and "%XX" is a byte
        // of it; a "%" without two hexadecimal digits stands as it is.
        {"m/a.wrl#view", 1, VP_URL_PLAIN, "m", "a.wrl", "a20.wrl"},
        {"a%20b%2ewrl.gz", 0, VP_URL_GZIP, "", "a b.wrl", "a b.wrl"},
        {"50%.wrl", 0, VP_URL_PLAIN, "", "50%.wrl", "50%.wrl"},
        {"#view", 1, VP_URL_REMOTE, "", "", "#view"},
        // The file name is the string's value, its escapes undone.
        {"say\\\"hi\\\".wrl", 1, VP_URL_PLAIN, "", "say\"hi\".wrl", "say\"hi\"20.wrl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        krPF1to2dumpOptions().recursive = 1;
        krPF1to2dumpOptions().sameFolder = c.sameFolder;
        ASSERT_EQ(krPF1to2dumpAddUrlList(c.url), 0);
        const VpUrlList* entry = krPF1to2dumpGetTailUrlList();
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->kind, c.kind);
        EXPECT_EQ(entry->folder, c.folder);
        EXPECT_EQ(entry->name, c.name);
        EXPECT_EQ(entry->outputName, c.outputName);
        EXPECT_EQ(isConvertedUrl(*entry), c.kind <= VP_URL_COMPRESS);
    }
}

TEST_F(UrlListTest, EntriesKeepTheOrderTheyWereRecordedIn) {
    for (const char* url : {"one.wrl", "two.wrl", "one.wrl"})
        ASSERT_EQ(krPF1to2dumpAddUrlList(url), 0);
    std::string forward, backward;
    for (const VpUrlList* entry = krPF1to2dumpGetHeadUrlList(); entry; entry = entry->next)
        forward += entry->name + " ";
    for (const VpUrlList* entry = krPF1to2dumpGetTailUrlList(); entry; entry = entry->previous)
        backward += entry->name + " ";
    EXPECT_EQ(forward, "one.wrl two.wrl one.wrl ");
    EXPECT_EQ(backward, "one.wrl two.wrl one.wrl ");

    krPF1to2dumpDeleteUrlList();
    EXPECT_EQ(krPF1to2dumpGetHeadUrlList(), nullptr);
    EXPECT_EQ(krPF1to2dumpGetTailUrlList(), nullptr);
}

TEST(UrlPath, FoldersAreAppendedWithThePlatformSeparator) {
    std::string path = "out/";
    krPF1to2dumpSetPath(path, "a\\b");
    EXPECT_EQ(path, "out/a/b/");
    krPF1to2dumpSetPath(path, "");
    krPF1to2dumpSetPath(path, nullptr);
    EXPECT_EQ(path, "out/a/b/");
}

} // namespace
