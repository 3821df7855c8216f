/*
 * Tests the per-world URL cache. krWwwLoadFile resolves a URL against an absolute marker, a given
 * entry or the main-entry marker, and returns the one entry kept for each absolute URL. Local
 * files are found on first request and warned about once when missing. Deletion removes an entry,
 * and also its file when the entry owns it. The hash table grows as it fills, including when every
 * URL collides. MFUrlHash lists hold borrowed entries and URL strings. SetUp makes a world current
 * and TearDown undoes the steps in reverse order.
 */
#include "host/url_cache.h"

#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/diagnostics.h"
#include "base/text_hash.h"
#include "host/links.h"
#include "host/messages.h"
#include "scene/world.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A current world whose main entry is the input file, as the converter sets
// it up, and a folder for files the tests need on disk.
class UrlCacheTest : public testing::Test {
  protected:
    void SetUp() override {
        krResetFlags();
        krGFinitMessageTable();
        // The folder is held in an optional so that TearDown can remove it with reset.
        folder_ = temp_.emplace("urlcache-").path();
        world_ = krNewWorld(nullptr);
        // krWwwLoadFile works on the current world; without one it refuses, as
        // UnresolvableUrlsMakeNoEntry shows.
        krSetCurrentWorld(world_);
    }
    void TearDown() override {
        krSetCurrentWorld(nullptr);
        krDeleteWorld(world_);
        krGFdeleteMessageTable();
        temp_.reset();
    }
    void setMainEntry(const char* path) {
        world_->mainEntry = krWwwLoadFile(path, krUrlParentAbsolute());
        ASSERT_NE(world_->mainEntry, nullptr);
    }
    std::string makeFile(const char* name) const {
        const std::string path = (folder_ / name).string();
        // Writes a VRML header, so the file exists on disk.
        std::ofstream(path) << "#VRML V1.0 ascii\n";
        return path;
    }
    // Walks every bucket chain directly, so the count does not depend on lookup.
    std::vector<KrUrlHash*> entries() const {
        std::vector<KrUrlHash*> all;
        const KrUrlHashTable* table = world_->urlCache;
        for (int32_t i = 0; i < table->bucketCount; ++i) {
            for (KrUrlHash* entry = table->buckets[i]; entry; entry = entry->next)
                all.push_back(entry);
        }
        return all;
    }

    KrWorld* world_ = nullptr;
    std::optional<TempFolder> temp_;
    fs::path folder_;
    KrDiagnosticCapture capture_;
};

// An entry records a parent only when given the main entry object itself; both markers leave the
// parent null.
enum class Parent { Absolute, MainEntry, Main };

struct ResolveCase {
    const char* url;
    Parent parent;
    const char* absUrl;
};

// Backslashes become slashes and dot segments are removed, so "../up.wrl" from /home/u gives
// /home/up.wrl. A drive path becomes a file URL. With the absolute marker, the string is kept as
// written. krGetUrl always returns the URL as passed in.
TEST_F(UrlCacheTest, AbsoluteUrlsOfEntries) {
    setMainEntry("/home/u/in.wrl");
    const ResolveCase cases[] = {
        {"sub/x.wrl", Parent::MainEntry, "/home/u/sub/x.wrl"},
        {"sub\\y.wrl", Parent::MainEntry, "/home/u/sub/y.wrl"},
        {"../up.wrl", Parent::Main, "/home/up.wrl"},
        {"/abs/z.wrl", Parent::MainEntry, "/abs/z.wrl"},
        {"C:\\a\\b.wrl", Parent::MainEntry, "file:///C|/a/b.wrl"},
        {"http://h/d/../x.wrl", Parent::Main, "http://h/x.wrl"},
        // Given as absolute: kept exactly as written.
        {"dir/../a.wrl", Parent::Absolute, "dir/../a.wrl"},
        {"C:\\a\\b.wrl", Parent::Absolute, "C:\\a\\b.wrl"},
    };
    for (const ResolveCase& c : cases) {
        KrUrlHash* parent = c.parent == Parent::Absolute    ? krUrlParentAbsolute()
                            : c.parent == Parent::MainEntry ? world_->mainEntry
                                                            : krUrlParentMainEntry();
        KrUrlHash* entry = krWwwLoadFile(c.url, parent);
        ASSERT_NE(entry, nullptr) << c.url;
        EXPECT_STREQ(krGetAbsUrl(entry), c.absUrl) << c.url;
        EXPECT_STREQ(krGetUrl(entry), c.url);
        EXPECT_EQ(krGetParentUrlHash(entry),
                  c.parent == Parent::MainEntry ? world_->mainEntry : nullptr);
        EXPECT_EQ(entry->mime_type, 14);
    }
    EXPECT_EQ(capture_.text(), "");
}

// The main entry, b.wrl and B.wrl make three entries. The relative, "./" and absolute forms of b
// all resolve to one absolute URL.
TEST_F(UrlCacheTest, OneEntryPerAbsoluteUrl) {
    setMainEntry("/home/u/in.wrl");
    KrUrlHash* b = krWwwLoadFile("b.wrl", krUrlParentMainEntry());
    EXPECT_EQ(krWwwLoadFile("b.wrl", world_->mainEntry), b);
    EXPECT_EQ(krWwwLoadFile("./b.wrl", krUrlParentMainEntry()), b);
    EXPECT_EQ(krWwwLoadFile("/home/u/b.wrl", krUrlParentAbsolute()), b);
    // The main file named again by its own absolute path is the main entry.
    EXPECT_EQ(krWwwLoadFile("/home/u/in.wrl", krUrlParentMainEntry()), world_->mainEntry);
    // Letter case matters.
    EXPECT_NE(krWwwLoadFile("B.wrl", krUrlParentMainEntry()), b);
    EXPECT_EQ(entries().size(), 3u);

    // A later call does not change what the entry knows.
    EXPECT_EQ(
        krNewUrlHashEntry(world_->urlCache, "b.wrl", "/elsewhere/b.wrl", 4, krUrlParentMainEntry()),
        b);
    EXPECT_EQ(krGetLocalFileWithoutLoading(b), nullptr);
    EXPECT_EQ(b->mime_type, 14);
    EXPECT_EQ(krLookupUrlHashEntry(world_->urlCache, "/home/u/b.wrl"), b);
    // Lookup keys on the absolute URL only.
    EXPECT_EQ(krLookupUrlHashEntry(world_->urlCache, "b.wrl"), nullptr);
}

TEST_F(UrlCacheTest, ExistingLocalFileLoadsIntoOneEntry) {
    const std::string input = makeFile("in.wrl");
    KrUrlHash* entry = krWwwLoadFile(input.c_str(), krUrlParentAbsolute());
    ASSERT_NE(entry, nullptr);
    // The local file is found lazily, so it is available only after the first krGetLocalFile.
    EXPECT_EQ(krLocalFileIsAvailable(entry), 0);
    EXPECT_STREQ(krGetLocalFile(entry), input.c_str());
    EXPECT_EQ(krLocalFileIsAvailable(entry), 1);

    EXPECT_EQ(krWwwLoadFile(input.c_str(), krUrlParentAbsolute()), entry);
    EXPECT_EQ(entries(), std::vector<KrUrlHash*>{entry});
    EXPECT_EQ(capture_.text(), "");
}

TEST_F(UrlCacheTest, MissingLocalFileIsReportedOnce) {
    const std::string missing = (folder_ / "missing.wrl").string();
    KrUrlHash* entry = krWwwLoadFile(missing.c_str(), krUrlParentAbsolute());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(krGetLocalFile(entry), nullptr);
    // take() drains the capture, so the empty text after the second call shows that the warning is
    // not repeated.
    EXPECT_EQ(capture_.take(), "KrWarning: Can't find URL '" + missing + "'.\n");
    EXPECT_EQ(krGetLocalFile(entry), nullptr);
    EXPECT_EQ(capture_.take(), "");
    // An http URL has no local file either.
    KrUrlHash* remote = krWwwLoadFile("http://h/x.wrl", krUrlParentAbsolute());
    EXPECT_EQ(krGetLocalFile(remote), nullptr);
    EXPECT_EQ(capture_.take(), "KrWarning: Can't find URL 'http://h/x.wrl'.\n");
}

TEST_F(UrlCacheTest, UnresolvableUrlsMakeNoEntry) {
    // No main entry: a relative url has no base.
    EXPECT_EQ(krWwwLoadFile("x.wrl", krUrlParentMainEntry()), nullptr);
    EXPECT_EQ(capture_.take(), "KrWarning: krDdeParseAnchor: absolute : , relative : x.wrl\n\n");
    EXPECT_EQ(krNewUrlHashEntry(nullptr, "x.wrl", nullptr, 14, krUrlParentAbsolute()), nullptr);
    EXPECT_EQ(capture_.take(), "KrWarning: krNewUrlHashEntry: URL or pHashtable is NULL\n");
    EXPECT_TRUE(entries().empty());

    krSetCurrentWorld(nullptr);
    EXPECT_EQ(krWwwLoadFile("/a.wrl", krUrlParentAbsolute()), nullptr);
    EXPECT_EQ(capture_.take(), "KrWarning: krWwwLoadFile: krGetCurrentWorld returns is null.\n");
    // The table still exists here, but with no current world the entry is refused.
    EXPECT_EQ(krNewUrlHashEntry(world_->urlCache, "/a.wrl", nullptr, 14, krUrlParentMainEntry()),
              nullptr);
    EXPECT_EQ(capture_.take(), "KrWarning: krNewUrlHashEntry: world not created.\n"
                               "KrWarning: krDdeParseAnchor: absolute : , relative : /a.wrl\n\n");
}

TEST_F(UrlCacheTest, DeletingAnEntryRemovesOnlyFilesTheLibraryMade) {
    const std::string made = makeFile("made.wrl");
    const std::string given = makeFile("given.wrl");
    KrUrlHash* temporary =
        krNewUrlHashEntry(world_->urlCache, "t.wrl", made.c_str(), 4, krUrlParentAbsolute());
    // Only this entry owns its file, so only made.wrl should be removed from disk.
    temporary->ownsLocalFile = 1;
    krNewUrlHashEntry(world_->urlCache, "g.wrl", given.c_str(), 4, krUrlParentAbsolute());

    krDeleteUrlHashEntry(world_->urlCache, "t.wrl");
    krDeleteUrlHashEntry(world_->urlCache, "g.wrl");
    // Deleting a URL that is not cached makes no warning, as the final capture shows.
    krDeleteUrlHashEntry(world_->urlCache, "never.wrl");
    EXPECT_TRUE(entries().empty());
    EXPECT_FALSE(fs::exists(made));
    EXPECT_TRUE(fs::exists(given));

    krDeleteUrlHashEntry(nullptr, "t.wrl");
    krDeleteUrlHashEntry(world_->urlCache, nullptr);
    EXPECT_EQ(capture_.text(), "KrWarning: krDeleteUrlHashEntry: pHashtable is NULL\n"
                               "KrWarning: krDeleteUrlHashEntry: abs_url is NULL\n");
}

// Returns one value for every URL, so all entries share a single chain.
std::uint64_t everyUrlCollides(std::string_view) {
    return 11;
}

// A world naming many files: the cache grows past the buckets it was made
// with and gives every URL its one entry, whether the hash spreads the URLs
// or puts them all in one chain; deleting some leaves the others found.
TEST_F(UrlCacheTest, ManyUrlsGrowTheCacheAndAreAllFound) {
    setMainEntry("/home/u/in.wrl");
    const int32_t bucketsAtFirst = world_->urlCache->bucketCount;
    for (const bool colliding : {false, true}) {
        SCOPED_TRACE(colliding ? "colliding" : "spread");
        // Only the colliding round installs the fixed hash, and it goes away when the iteration
        // ends. The folders c/ and s/ keep the two rounds' URLs apart.
        std::optional<FixedTextHashForTesting> fixed;
        if (colliding)
            fixed.emplace(everyUrlCollides);
        const std::string folder = colliding ? "c/" : "s/";
        constexpr int kCount = 2000;
        std::vector<KrUrlHash*> made;
        for (int i = 0; i < kCount; ++i) {
            const std::string url = folder + "tex" + std::to_string(i) + ".gif";
            made.push_back(krWwwLoadFile(url.c_str(), world_->mainEntry));
            ASSERT_NE(made.back(), nullptr) << url;
        }
        EXPECT_GT(world_->urlCache->bucketCount, bucketsAtFirst);
        for (int i = 0; i < kCount; ++i) {
            const std::string url = folder + "tex" + std::to_string(i) + ".gif";
            EXPECT_EQ(krWwwLoadFile(url.c_str(), krUrlParentMainEntry()), made[i]) << url;
            EXPECT_EQ(krLookupUrlHashEntry(world_->urlCache, ("/home/u/" + url).c_str()), made[i]);
        }
        // Deletes i = 0, 3, …, 1998, which is 667 entries, and then checks that neighbours in the
        // same chain are still found.
        for (int i = 0; i < kCount; i += 3)
            krDeleteUrlHashEntry(world_->urlCache, made[i]->abs_url);
        for (int i = 1; i < kCount; i += 3) {
            const std::string absUrl = "/home/u/" + folder + "tex" + std::to_string(i) + ".gif";
            EXPECT_EQ(krLookupUrlHashEntry(world_->urlCache, absUrl.c_str()), made[i]) << absUrl;
        }
        EXPECT_EQ(
            krLookupUrlHashEntry(world_->urlCache, ("/home/u/" + folder + "tex0.gif").c_str()),
            nullptr);
    }
    // Two rounds each leave 2000 - 667 = 1333 entries, plus the main entry, giving 2667.
    EXPECT_EQ(entries().size(), 1u + 2u * (2000 - 667));
    // The table's own count must match the entries actually chained.
    EXPECT_EQ(world_->urlCache->entryCount, entries().size());
    EXPECT_EQ(capture_.text(), "");
}

TEST_F(UrlCacheTest, MimeTypeNeedsALocalFile) {
    KrUrlHash* withFile =
        krNewUrlHashEntry(world_->urlCache, "a.gif", "/tmp/a.gif", 8, krUrlParentAbsolute());
    KrUrlHash* withoutFile =
        krNewUrlHashEntry(world_->urlCache, "b.gif", nullptr, 8, krUrlParentAbsolute());
    // Without a local file the type falls back to 14, and a warning is logged for each of the two
    // fallbacks below.
    EXPECT_EQ(krGetMimeTypeFromUrlHash(withFile), 8);
    EXPECT_EQ(krGetMimeTypeFromUrlHash(withoutFile), 14);
    EXPECT_EQ(krGetMimeTypeFromUrlHash(nullptr), 14);
    EXPECT_EQ(capture_.text(),
              "KrWarning: krGetLocalFile(): NULL\n"
              "KrWarning: krGetMimeType: argument pointer to KrUrlHash is null.\n");
}

TEST_F(UrlCacheTest, ListsBorrowEntriesAndTheirUrls) {
    KrUrlHash* a = krWwwLoadFile("/d/a.wrl", krUrlParentAbsolute());
    KrUrlHash* b = krWwwLoadFile("/d/b.wrl", krUrlParentAbsolute());
    KrMFUrlHash* list = krGFnewMFUrlHash(0);
    ASSERT_NE(list, nullptr);
    // An empty list checks as 0 and a filled one as 1.
    EXPECT_EQ(krGFcheckMFUrlHash(list), 0);
    ASSERT_EQ(krGFaddMFUrlHash(list, a), 0);
    ASSERT_EQ(krGFaddMFUrlHash(list, b), 0);
    ASSERT_EQ(list->count, 2);
    EXPECT_EQ(list->urls.count, 2);
    // Each list's urls array points at its entries' own strings.
    EXPECT_EQ(list->urls.array[1], b->url) << "the url is borrowed, not copied";
    EXPECT_EQ(krGFcheckMFUrlHash(list), 1);

    KrMFUrlHash copy{};
    krGFinitMFUrlHash(&copy, 0);
    ASSERT_EQ(krGFcopyMFUrlHash(&copy, list), 0);
    EXPECT_EQ(copy.count, 2);
    EXPECT_EQ(copy.entries[0], a);
    EXPECT_EQ(copy.urls.array[0], a->url);
    // The copy has its own entries array but points at the same entries.
    EXPECT_NE(copy.entries, list->entries);

    // Copying an empty list leaves a filled one as it was.
    KrMFUrlHash empty{};
    krGFinitMFUrlHash(&empty, 0);
    EXPECT_EQ(krGFcopyMFUrlHash(&copy, &empty), 0);
    EXPECT_EQ(copy.count, 2);

    // Clearing and deleting the lists leave the entries and their strings alone.
    krGFclearMFUrlHash(&copy);
    krGFdeleteMFUrlHash(list);
    // The entries keep their strings.
    EXPECT_STREQ(a->url, "/d/a.wrl");
}

// A list whose only entry has an empty URL checks as 0, like an empty list.
TEST_F(UrlCacheTest, ListOfEmptyUrlsNamesNothing) {
    KrUrlHash* blank = krNewUrlHashEntry(world_->urlCache, "", nullptr, 14, krUrlParentAbsolute());
    ASSERT_NE(blank, nullptr);
    KrMFUrlHash list{};
    krGFinitMFUrlHash(&list, 0);
    krGFaddMFUrlHash(&list, blank);
    EXPECT_EQ(krGFcheckMFUrlHash(&list), 0);
    krGFclearMFUrlHash(&list);
}

} // namespace
