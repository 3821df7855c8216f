/*
 * Checks the host's url and file-name helpers against tables of inputs and expected outputs. The
 * areas covered are resolving a url against a base, mime codes and strings for a name, the scheme
 * code of a url, turning file urls into local names and back, the name a loaded file gets, and the
 * stored root url. Parameterised suites carry the larger tables, and the other tests loop over
 * local case arrays. KrDiagnosticCapture collects what the helpers print, so a case can demand an
 * exact report or none.
 */
#include "host/url_names.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/diagnostics.h"

namespace {

// One resolution case for krParseAnchor.
struct ResolveCase {
    const char* base;
    const char* url;
    // Expected result; when null, the call must return null and print the refusal report naming
    // both inputs.
    const char* expected; // null: cannot be resolved
};

// gtest uses this overload to name a failing parameter, so reports show the url and base rather
// than raw pointer values.
void PrintTo(const ResolveCase& c, std::ostream* out) {
    *out << c.url << " against " << c.base;
}

class ResolveTest : public testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveTest, ResolvesAgainstBase) {
    const ResolveCase& c = GetParam();
    // Made before the call so everything the resolver prints is collected for the checks below.
    KrDiagnosticCapture capture;
    const char* resolved = krParseAnchor(c.base, c.url);
    if (!c.expected) {
        EXPECT_EQ(resolved, nullptr);
        // The refusal has a fixed shape: the base after "absolute :", the url after "relative :",
        // then a blank line.
        EXPECT_EQ(capture.text(), std::string("KrWarning: krDdeParseAnchor: absolute : ") + c.base +
                                      ", relative : " + c.url + "\n\n");
        return;
    }
    // Asserting stops the case before EXPECT_STREQ could read a null, and the message shows
    // whatever the resolver printed.
    ASSERT_NE(resolved, nullptr) << capture.text();
    EXPECT_STREQ(resolved, c.expected);
    EXPECT_EQ(capture.text(), "");
}

// Worked case: "x/../../y/./z.wrl" against "/a/b/in.wrl" starts in "/a/b/"; "x/.." cancels, the
// next ".." climbs to "/a/", "./" drops, giving "/a/y/z.wrl". Against "/a/b.wrl", "../../c.wrl"
// climbs from "/a/" to "/" and then has no folder left, so it is refused.
INSTANTIATE_TEST_SUITE_P(
    Urls, ResolveTest,
    testing::Values(
        // Relative names beside the base.
        ResolveCase{"/home/u/in.wrl", "sub/x.wrl", "/home/u/sub/x.wrl"},
        ResolveCase{"/home/u/in.wrl", "./b.wrl", "/home/u/b.wrl"},
        ResolveCase{"/home/u/in.wrl", "", "/home/u/"},
        ResolveCase{"dir/in.wrl", "x.wrl", "dir/x.wrl"},
        ResolveCase{"dir/../a/in.wrl", "x.wrl", "a/x.wrl"},
        // Each leading parent step climbs one folder of the base; the base's
        // folders run out before a site or the top folder is left.
        ResolveCase{"/home/u/in.wrl", "../y.wrl", "/home/y.wrl"},
        ResolveCase{"/a/b.wrl", "../c.wrl", "/c.wrl"},
        ResolveCase{"/a/b.wrl", "../../c.wrl", nullptr},
        ResolveCase{"/a/b/in.wrl", "../../c.wrl", "/c.wrl"},
        ResolveCase{"/a/b/in.wrl", "x/../../y/./z.wrl", "/a/y/z.wrl"},
        ResolveCase{"/a/b/in.wrl", ".../x.wrl", "/a/b/.../x.wrl"},
        ResolveCase{"http://site.example/d/in.wrl", "../x.wrl", "http://site.example/x.wrl"},
        ResolveCase{"http://site.example/d/in.wrl", "../../x.wrl", nullptr},
        ResolveCase{"file:///C|/d/in.wrl", "../z.wrl", "file:///C|/z.wrl"},
        ResolveCase{"file:///C|/d/in.wrl", "../../z.wrl", nullptr},
        // Dot segments inside the url: a parent step takes the segment before
        // it away, and where there is none the rest is left as written.
        ResolveCase{"/a/in.wrl", "sub/..", "/a/sub/.."},
        ResolveCase{"/a/in.wrl", "x/../../../y.wrl", "/../y.wrl"},
        ResolveCase{"http://site.example/in.wrl", "x/../../y.wrl", "http://site.example/../y.wrl"},
        // Absolute paths: a plain one stays itself, one under a site keeps the site.
        ResolveCase{"/home/u/in.wrl", "/z.wrl", "/z.wrl"},
        ResolveCase{"/home/u/in.wrl", "/home/u/in.wrl", "/home/u/in.wrl"},
        ResolveCase{"http://site.example/d/in.wrl", "/z.wrl", "http://site.example/z.wrl"},
        ResolveCase{"file:///C|/d/in.wrl", "/z.wrl", "file:///C|/z.wrl"},
        ResolveCase{"file:///home/u/in.wrl", "/z.wrl", "file:///z.wrl"},
        // http bases.
        ResolveCase{"http://site.example/d/in.wrl", "tex/a.gif", "http://site.example/d/tex/a.gif"},
        ResolveCase{"http://site.example", "a.wrl", "http://site.example/a.wrl"},
        // URLs with a scheme or a drive need no base; their paths are
        // normalised whatever the scheme, but never into the site.
        ResolveCase{"/a/in.wrl", "http://h/p/../q.wrl", "http://h/q.wrl"},
        ResolveCase{"", "http://h/p/./q.wrl", "http://h/p/q.wrl"},
        ResolveCase{"/a/in.wrl", "ftp://h/p/../q", "ftp://h/q"},
        ResolveCase{"/a/in.wrl", "ftp://h/../q", "ftp://h/../q"},
        ResolveCase{"/a/in.wrl", "http://h/../q.wrl", "http://h/../q.wrl"},
        ResolveCase{"/a/in.wrl", "C:/d/../e.wrl", "C:/e.wrl"},
        ResolveCase{"/a/in.wrl", "mailto:x@y", "mailto:x@y"},
        // The query and the fragment are not a path.
        ResolveCase{"/a/in.wrl", "x.wrl#v/../w", "/a/x.wrl#v/../w"},
        // No usable base.
        ResolveCase{"in.wrl", "x.gif", nullptr}, ResolveCase{"", "x.gif", nullptr},
        ResolveCase{"", "/x.gif", nullptr}));

// A url made of many dot segments is resolved in one pass.
TEST(ResolveHostileTest, ManyDotSegmentsTakeOnePass) {
    // The url is 200000 "./a/" then 200000 "../" then "z.wrl", 1400005 characters in all. Each
    // "./" vanishes and each "../" takes one "a/" away, so only z.wrl is left beside the base.
    std::string url;
    for (int i = 0; i < 200000; ++i)
        url += "./a/";
    for (int i = 0; i < 200000; ++i)
        url += "../";
    url += "z.wrl";
    const char* resolved = krParseAnchor("/home/u/in.wrl", url.c_str());
    ASSERT_NE(resolved, nullptr);
    EXPECT_STREQ(resolved, "/home/u/z.wrl");
}

// Expected results of krGetMimeType and krGetSecondMimeType for one name.
struct MimeCase {
    const char* name;
    int code;
    int secondCode;
};

void PrintTo(const MimeCase& c, std::ostream* out) {
    *out << c.name;
}

class MimeTypeTest : public testing::TestWithParam<MimeCase> {};

TEST_P(MimeTypeTest, CodesByExtension) {
    const MimeCase& c = GetParam();
    EXPECT_EQ(krGetMimeType(c.name), c.code);
    EXPECT_EQ(krGetSecondMimeType(c.name), c.secondCode);
}

// In these cases the second code follows the extension before the last one: scene.wrl.gz and
// a.wrl.bak both give 4 there, as scene.wrl does first. A name whose only dot leads it, as ".wrl",
// or whose dot sits in a folder, as "dir.wrl/file", gets the same codes as README.
INSTANTIATE_TEST_SUITE_P(
    Names, MimeTypeTest,
    testing::Values(MimeCase{"scene.wrl", 4, 14}, MimeCase{"scene.wrl.gz", 9, 4},
                    MimeCase{"a.WRL", 4, 14}, MimeCase{"a.WRL.gz", 9, 14},
                    MimeCase{"Applet.class", 12, 14}, MimeCase{"Applet.class.gz", 9, 12},
                    MimeCase{"pic.jpeg", 7, 14}, MimeCase{"pic.JPE", 7, 14},
                    MimeCase{"b.jpeg.gz", 9, 7}, MimeCase{"a.gif.gz", 9, 8},
                    MimeCase{"x.tar.gz", 9, 14}, MimeCase{"a.lzh", 10, 14},
                    MimeCase{"a.lzh.gz", 9, 14}, MimeCase{"tune.mod", 11, 14},
                    MimeCase{"notes.txt", 13, 14}, MimeCase{"README", 14, 14},
                    MimeCase{".wrl", 14, 14}, MimeCase{"x", 14, 14}, MimeCase{"", 14, 14},
                    MimeCase{"a.wrl.bak", 14, 4}, MimeCase{"dir.wrl/file", 14, 14}));

TEST(MimeStringTest, ListsEveryStringOfTheNamesType) {
    struct Case {
        const char* name;
        std::vector<std::string> strings;
    };
    const Case cases[] = {
        {"Applet.class", {"application/x-java", "application/octet-stream", "application/java"}},
        {"scene.wrl.gz", {"application/x-gzip", "text/plain"}},
        {"scene.wrl", {"x-world/x-vrml"}},
        {"README", {}},
    };
    for (const Case& c : cases) {
        // The cursor starts at zero and each call moves it on; a null return ends the list, and
        // README lists nothing at all.
        int cursor = 0;
        std::vector<std::string> listed;
        while (const char* mime = krGetMimeStringCnt(c.name, &cursor))
            listed.push_back(mime);
        EXPECT_EQ(listed, c.strings) << c.name;
    }
    // A cursor started at 18, beyond the single string a .wrl name lists, must give null rather
    // than read on.
    int outside = 18;
    EXPECT_EQ(krGetMimeStringCnt("a.wrl", &outside), nullptr);
    EXPECT_STREQ(krGetMimeString("a.gif"), "image/gif");
}

TEST(MimeStringTest, CodeOfAMimeString) {
    // The reverse lookup maps a listed mime string back to its code; "text/html" and a null string
    // both get 14, the code README's name gets.
    EXPECT_EQ(krGetMimeTypeFromString("text/plain"), 13);
    EXPECT_EQ(krGetMimeTypeFromString("application/java"), 12);
    EXPECT_EQ(krGetMimeTypeFromString("image/x-MS-bmp"), 0);
    EXPECT_EQ(krGetMimeTypeFromString("text/html"), 14);
    EXPECT_EQ(krGetMimeTypeFromString(nullptr), 14);
}

TEST(ProtocolTest, SchemeBeforeTheFirstColon) {
    // The scheme compare ignores case, as "FILE" and "Http" show, and needs the whole word, so
    // "files:x" gets the same code as ftp and the drive "C:". Null, empty and scheme-less urls
    // share one code.
    const std::pair<const char*, int> cases[] = {
        {"", 3},      {"a/b.wrl", 3}, {"FILE:x", 0},  {"Http://h/", 1},
        {"C:\\a", 2}, {"ftp://x", 2}, {"files:x", 2}, {nullptr, 3},
    };
    for (const auto& [url, code] : cases)
        EXPECT_EQ(krGetProtocolType(url), code) << (url ? url : "null");
}

TEST(FileUrlTest, UrlsToFileNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"file:///C|/My%20Docs/a.wrl", "C:\\My Docs\\a.wrl"},
        {"file:////srv/s", "\\\\srv\\s"},
        {"file:/a/b", "a\\b"},
        {"file:///a%2Fb", "a\\b"},
        // Escapes that are cut short or would end the name stay as written.
        {"file:///a%2", "a%2"},
        {"file:///a%zz", "a%zz"},
        {"file:///a%00.wrl", "a%00.wrl"},
        {"file", ""},
    };
    for (const auto& [url, name] : cases)
        EXPECT_STREQ(krTransUrl2File(url), name) << url;
}

TEST(FileUrlTest, FileNamesToUrls) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\a\\b.wrl", "file:///C|/a/b.wrl"},
        {"\\\\srv\\s", "file:////srv/s"},
        {"", "file:///"},
    };
    for (const auto& [name, url] : cases)
        EXPECT_STREQ(krTransFile2Url(name), url) << name;
}

TEST(LoadedFileNameTest, ReplacesExtensionsOfTheLastComponentOnly) {
    struct Case {
        const char* name;
        int code;
        const char* expected;
    };
    // Only the last component changes: dots in folder names stay, and x.tar.gz loses both
    // extensions. ".hidden" counts as having none, so ".wrl" is added; with code 9 a.b's extension
    // goes and none is added.
    const Case cases[] = {
        {"x.tar.gz", 0, "x.bmp"},
        {"/home/a.b/x.tar.gz", 0, "/home/a.b/x.bmp"},
        {"C:\\d.e\\pic.gif", 0, "C:\\d.e\\pic.bmp"},
        {"/d/.hidden", 4, "/d/.hidden.wrl"},
        {"/d/a.b", 9, "/d/a"},
        {"/d/a", 7, "/d/a.jpg"},
    };
    for (const Case& c : cases) {
        std::string output;
        // With a first argument of 1 the call goes ahead; the next test shows 0 ending in a
        // library error instead.
        ASSERT_NE(krMakeFilenameFromMime(1, c.name, output, c.code), nullptr);
        EXPECT_EQ(output, c.expected) << c.name;
    }
}

TEST(LoadedFileNameTest, NoInstallationTmpFolderIsAnError) {
    // The trap turns the library's fatal exit into a thrown KrFatalExit, so the test survives and
    // can read the exit status.
    KrFatalTrap trap;
    KrDiagnosticCapture capture;
    std::string output;
    try {
        krMakeFilenameFromMime(0, "/d/a.gif", output, 0);
        // Reaching this line means the call returned instead of exiting.
        FAIL() << "expected the library error";
    } catch (const KrFatalExit& exit) {
        EXPECT_EQ(exit.status, 1);
    }
    EXPECT_EQ(capture.text(), "KrError: krMakeFilenameFromMime: krMFgetHxDirName failed\n");
}

TEST(PreProcessTest, ImagesGetTheirShownNameAndTheInputStays) {
    // The folder is named by gtest's random seed, so runs with different seeds do not share it.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("preprocess-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(folder);
    const std::string image = (folder / "img.gif").string();
    // Only the GIF header is written; the call must still leave this input file in place.
    std::ofstream(image) << "GIF89a";

    std::string output;
    // For an image the output names a ".bmp" beside the input, while a .wrl name comes back
    // unchanged and is not looked for on disk.
    EXPECT_EQ(krPreProcessFile(1, image.c_str(), output), 0);
    EXPECT_EQ(output, (folder / "img.bmp").string());
    EXPECT_TRUE(std::filesystem::exists(image));

    EXPECT_EQ(krPreProcessFile(1, "/d/scene.wrl", output), 0);
    EXPECT_EQ(output, "/d/scene.wrl");
    std::filesystem::remove_all(folder);
}

TEST(RootUrlTest, KeepsTheWholeUrl) {
    EXPECT_STREQ(krWwwGetRootUrl(), "");
    // The url is 420 characters long and must come back whole.
    const std::string longUrl = "http://site.example/" + std::string(400, 'a');
    EXPECT_EQ(krWwwSetRootUrl(longUrl.c_str()), 0);
    EXPECT_EQ(krWwwGetRootUrl(), longUrl);
    // The root url is kept outside any object, so it is emptied again for the first expectation to
    // hold on a repeated run.
    krWwwSetRootUrl("");
}

} // namespace
