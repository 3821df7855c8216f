/*
 * Checks two path helpers. absoluteFile resolves a name against the working folder and folds '.',
 * '..' and doubled slashes, giving nullopt when '..' climbs above the root. krPFdumpMkDir builds
 * every missing folder level, and removeFoldersMadeByRun later takes back only those levels.
 */
#include "paths.h"

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

// Runs the body with the working folder set to folder, then goes back.
class InFolder {
  public:
    // The current folder is saved before the target is created and entered, so the destructor can
    // go back even when the target did not exist.
    explicit InFolder(const std::string& folder) : saved_(std::filesystem::current_path()) {
        std::filesystem::create_directories(folder);
        std::filesystem::current_path(folder);
    }
    ~InFolder() { std::filesystem::current_path(saved_); }

  private:
    std::filesystem::path saved_;
};

TEST(AbsoluteFile, ResolvesAgainstTheWorkingFolderAndCollapsesDots) {
    const std::string base = std::filesystem::temp_directory_path().string() + "/quillet_paths_" +
                             std::to_string(getpid());
    const std::string working = base + "/u/p/q";
    InFolder in(working);
    const struct {
        const char* name;
        std::optional<std::string> expected;
    } cases[] = {
        {"a.wrl", working + "/a.wrl"},         {"../x/a.wrl", base + "/u/p/x/a.wrl"},
        {"./d/./a.wrl", working + "/d/a.wrl"}, {"/a/b/../c.wrl", "/a/c.wrl"},
        {"/a//b/./c.wrl", "/a/b/c.wrl"},       {"/c.wrl", "/c.wrl"},
        {"/a/../../c.wrl", std::nullopt},      {"/../c.wrl", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(absoluteFile(c.name), c.expected);
    }
    // The folder is left before it is removed, so the working folder is never deleted under the
    // process; the guard still restores the saved folder at scope end.
    std::filesystem::current_path("/");
    std::error_code ignored;
    std::filesystem::remove_all(base, ignored);
}

TEST(AbsoluteFile, TooManyParentsAboveTheWorkingFolderFail) {
    InFolder in("/");
    // At the root even one '..' climbs too far, while a plain name resolves to '/a.wrl' with a
    // single slash.
    EXPECT_EQ(absoluteFile("../a.wrl"), std::nullopt);
    EXPECT_EQ(absoluteFile("a.wrl"), std::optional<std::string>("/a.wrl"));
}

TEST(MkDir, MakesEveryLevelAndAFailedRunRemovesOnlyWhatItMade) {
    const std::string base = std::filesystem::temp_directory_path().string() + "/quillet_mkdir_" +
                             std::to_string(getpid());
    std::filesystem::create_directories(base + "/kept");
    EXPECT_EQ(krPFdumpMkDir((base + "/kept/new/deeper/").c_str()), 0);
    EXPECT_TRUE(std::filesystem::is_directory(base + "/kept/new/deeper"));
    removeFoldersMadeByRun();
    // new and deeper were made by this run and are removed; kept existed before the run and stays.
    EXPECT_FALSE(std::filesystem::exists(base + "/kept/new"));
    EXPECT_TRUE(std::filesystem::is_directory(base + "/kept"));
    std::filesystem::remove_all(base);
}

} // namespace
