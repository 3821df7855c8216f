#include "host/folders.h"
#include "temp_folder.h"

#include <optional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct InstallFolderCase {
    const char* programName;
    int index;
    int size;
    const char* expected;
};

void PrintTo(const InstallFolderCase& c, std::ostream* out) {
    *out << c.programName << " index " << c.index << " size " << c.size;
}

class InstallFolderTest : public testing::TestWithParam<InstallFolderCase> {};

TEST_P(InstallFolderTest, FolderBelowTheProgramsParent) {
    const InstallFolderCase& c = GetParam();
    std::vector<char> buffer(static_cast<std::size_t>(c.size) + 8, '#');
    std::snprintf(buffer.data(), static_cast<std::size_t>(c.size), "%s", c.programName);
    const int length = krMFgetHxDirName(c.index, buffer.data(), c.size);
    EXPECT_STREQ(buffer.data(), c.expected);
    EXPECT_EQ(length, static_cast<int>(std::strlen(c.expected)));
    // Nothing is written past the size the caller gave.
    EXPECT_EQ(buffer[static_cast<std::size_t>(c.size)], '#');
}

INSTANTIATE_TEST_SUITE_P(
    Programs, InstallFolderTest,
    testing::Values(InstallFolderCase{"C:\\A\\bin\\prog.exe", 7, 64, "C:\\A\\tmp\\"},
                    InstallFolderCase{"C:\\A\\bin\\prog.exe", 0, 64, "C:\\A\\bin\\"},
                    InstallFolderCase{"C:\\A\\B\\bin\\p.exe", 9, 64, "C:\\A\\B\\usrfiles\\"},
                    InstallFolderCase{"C:\\A\\bin\\prog.exe", 10, 64, ""},
                    InstallFolderCase{"C:\\A\\bin\\prog.exe", -1, 64, ""},
                    InstallFolderCase{"", 7, 64, ""}, InstallFolderCase{"prog.exe", 7, 64, ""},
                    // Where the folder does not fit, the search goes on further left.
                    InstallFolderCase{"C:\\A\\bin\\prog.exe", 2, 15, "C:\\A\\lib\\java\\"},
                    InstallFolderCase{"C:\\A\\bin\\prog.exe", 2, 14, "C:\\lib\\java\\"},
                    InstallFolderCase{"C:\\A\\bin\\prog.exe", 2, 12, ""}));

TEST(InstallFolderTest, ANameThatFillsTheBufferIsRefused) {
    char buffer[8];
    std::memcpy(buffer, "C:\\A\\b\\x", sizeof buffer); // no terminator inside
    EXPECT_EQ(krMFgetHxDirName(7, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
}

class TmpFolderTest : public testing::Test {
  protected:
    void SetUp() override {
        parent_ = temp_.emplace("tmpfolder-").path();
        const char* old = std::getenv("TMPDIR");
        oldTmpDir_ = old ? old : "";
        hadTmpDir_ = old != nullptr;
        ::setenv("TMPDIR", parent_.c_str(), 1);
    }
    void TearDown() override {
        if (hadTmpDir_)
            ::setenv("TMPDIR", oldTmpDir_.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        temp_.reset();
    }
    static unsigned permissions(const std::string& path) {
        struct stat status {};
        EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
        return status.st_mode & 0777u;
    }
    std::optional<TempFolder> temp_;
    fs::path parent_;
    std::string oldTmpDir_;
    bool hadTmpDir_ = false;
};

TEST_F(TmpFolderTest, FolderIsPrivateAndMadeAgainWhenGone) {
    // An earlier test of this process may have made one elsewhere: start afresh.
    if (const char* earlier = krMFGetTmpDir())
        fs::remove_all(earlier);
    const std::string first = krMFGetTmpDir();
    EXPECT_EQ(fs::path(first).parent_path(), parent_);
    EXPECT_EQ(permissions(first), 0700u);
    EXPECT_EQ(std::string(krMFGetTmpDir()), first);

    fs::remove(first);
    const std::string second = krMFGetTmpDir();
    EXPECT_TRUE(fs::is_directory(second));
    EXPECT_EQ(fs::path(second).parent_path(), parent_);
}

TEST_F(TmpFolderTest, FilesAreMadeWithFreshNames) {
    char first[1024];
    char second[1024];
    ASSERT_EQ(krMFGetTmpFilename(first, sizeof first), first);
    ASSERT_EQ(krMFGetTmpFilename(second, sizeof second), second);
    EXPECT_STRNE(first, second);
    for (const char* name : {first, second}) {
        EXPECT_TRUE(fs::is_regular_file(name)) << name;
        EXPECT_EQ(fs::file_size(name), 0u);
        EXPECT_EQ(permissions(name) & 0077u, 0u) << name;
        EXPECT_EQ(fs::path(name).filename().string().rfind("hx", 0), 0u) << name;
    }
    char tooSmall[8] = "keep";
    EXPECT_EQ(krMFGetTmpFilename(tooSmall, sizeof tooSmall), nullptr);
    EXPECT_STREQ(tooSmall, "keep");
    fs::remove_all(fs::path(first).parent_path());
}

TEST_F(TmpFolderTest, TruncateEmptiesAFile) {
    const std::string name = (parent_ / "full.txt").string();
    std::ofstream(name) << "contents";
    krTruncateFile(name.c_str());
    EXPECT_EQ(fs::file_size(name), 0u);
}

class EntryRoomTest : public testing::Test {
  protected:
    void SetUp() override {
        file_ = (fs::temp_directory_path() / ("entryroom-" + std::to_string(::getpid()) + ".wrl"))
                    .string();
    }
    void TearDown() override { fs::remove(file_); }
    std::string written() const {
        std::ifstream in(file_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static std::vector<KrEntryRoomWorld> worlds(int count) {
        std::vector<KrEntryRoomWorld> list;
        for (int i = 0; i < count; ++i)
            list.push_back({0, "w" + std::to_string(i) + "/entry.wrl"});
        return list;
    }
    std::string file_;
};

TEST_F(EntryRoomTest, OneWorldAtTheOrigin) {
    ASSERT_EQ(writeEntryRoomFile(file_, worlds(1)), 1);
    EXPECT_EQ(written(), "#VRML V2.0 utf8\n#\n# NOTICE\n#\n"
                         "# This file is automatically generated by Lumora.\n"
                         "# DO NOT edit this file.\n#\n"
                         "WorldInfo { title \"Entry Room\"}\n"
                         "NavigationInfo{ headlight TRUE }\n"
                         "Transform {\n\ttranslation 0.000000 0.000000 0\n\tchildren [\n"
                         "\t\tInline { url \"w0/entry.wrl\" }\n\t]\n}\n"
                         // y is (3.3 - 3.3) / -2, a negative zero.
                         "Viewpoint {\n\tposition 0.000000 -0.000000 5.633453\n"
                         "\tfieldOfView 0.785398\n}\n");
}

TEST_F(EntryRoomTest, WorldsFillRowsOfTheGrid) {
    struct Case {
        int count;
        const char* lastTranslation;
        const char* viewpoint;
    };
    const Case cases[] = {
        // Two columns of two rows.
        {4, "translation 3.300000 -3.300000 0", "position 1.650000 -1.650000 9.616907"},
        // Four columns: the tenth world opens the third row.
        {10, "translation 3.300000 -6.600000 0", nullptr},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(writeEntryRoomFile(file_, worlds(c.count)), 1);
        const std::string text = written();
        const std::size_t last = text.rfind("translation");
        EXPECT_EQ(text.substr(last, std::strlen(c.lastTranslation)), c.lastTranslation) << c.count;
        if (c.viewpoint) {
            EXPECT_NE(text.find(c.viewpoint), std::string::npos) << text;
        }
    }
}

TEST_F(EntryRoomTest, NothingWithoutWorldsOrFolderSearch) {
    EXPECT_EQ(writeEntryRoomFile(file_, {}), 0);
    EXPECT_FALSE(fs::exists(file_));
    // Unix builds have no folder search, so the entry room is never written.
    std::string output = "unchanged";
    EXPECT_EQ(krEntryRoom(output), 0);
    EXPECT_EQ(output, "unchanged");
}

TEST(WorldTimesTest, TellEqualTimesFromDifferentOnes) {
    const KrEntryRoomWorld a{100, "a"}, b{100, "b"}, c{200, "a"};
    EXPECT_EQ(krCompNameAndTime(&a, &b), 0);
    EXPECT_EQ(krCompNameAndTime(&a, &c), 1);
}

} // namespace
