/*
 * Checks the link to an outside browser: the stored current URL, registering and unregistering a
 * viewer, turning file names into URLs, opening URLs, how the server answers each verb, handing
 * over a downloaded document, reading message fields, and making file names absolute. Every
 * request the link sends is recorded as a verb and its data, and requestLog turns that record into
 * text to compare. The fixture closes any link and clears the record both before and after each
 * test, so each test starts unregistered with an empty log. Warnings are compared through a
 * capture whose take() returns what was logged since the previous take.
 */
#include "host/browser_link.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

#include "../temp_folder.h"
#include "base/diagnostics.h"
#include "host/url_names.h"

namespace {

class BrowserLink : public ::testing::Test {
  protected:
    void SetUp() override {
        // Flags are reset first, then any link left open is closed. The log is cleared after the
        // close, because a close can itself send WWW_UnRegisterViewer.
        krResetFlags();
        krWwwClose();
        clearBrowserLinkRequests();
    }
    void TearDown() override {
        // Closing here means no registered link reaches the next test. Clearing afterwards drops
        // the unregister request that the close sends.
        krWwwClose();
        clearBrowserLinkRequests();
    }

    // Writes each recorded request as "verb(data)" on its own line, in the order sent. It gives ""
    // when nothing was sent.
    static std::string requestLog() {
        std::string text;
        for (const KrBrowserRequest& r : browserLinkRequests())
            text += r.verb + "(" + r.data + ")\n";
        return text;
    }

    KrDiagnosticCapture capture;
};

TEST_F(BrowserLink, CurrentUrlKeepsWhatItIsGiven) {
    EXPECT_EQ(krWwwSetCurrentUrl("/home/me/world.wrl"), 0);
    EXPECT_EQ(browserLinkCurrentUrl(), "/home/me/world.wrl");
    // A null URL still returns 0, but the copy routine warns and the stored URL stays as it was.
    EXPECT_EQ(krWwwSetCurrentUrl(nullptr), 0);
    EXPECT_EQ(capture.take(), "KrWarning: krStrcpy: Invalid argument.\n");
    EXPECT_EQ(browserLinkCurrentUrl(), "/home/me/world.wrl");
    // Closing a link that was never registered does nothing.
    EXPECT_EQ(krWwwClose(), 0);
    EXPECT_EQ(requestLog(), "");
}

TEST_F(BrowserLink, RegisteringAndClosingSendTheViewerVerbs) {
    EXPECT_EQ(krWwwInit(), 0);
    // Init registers at once: the state becomes 0, and a client and a server both exist.
    EXPECT_EQ(browserLinkState(), 0);
    ASSERT_NE(browserLinkClient(), nullptr);
    ASSERT_NE(browserLinkServer(), nullptr);
    EXPECT_EQ(browserLinkServer()->serviceName(), "Lumora Browser");
    // The server and the client carry different tags, 2 and 1, which tells their callbacks apart.
    EXPECT_EQ(browserLinkServer()->getDDETag(), 2);
    EXPECT_EQ(browserLinkClient()->getDDETag(), 1);
    EXPECT_EQ(krWwwClose(), 0);
    // After the close the state is -1 and both endpoints are gone. The log holds the register
    // request and then the matching unregister request for the same service and type.
    EXPECT_EQ(browserLinkState(), -1);
    EXPECT_EQ(browserLinkClient(), nullptr);
    EXPECT_EQ(browserLinkServer(), nullptr);
    EXPECT_EQ(requestLog(), "WWW_RegisterViewer(Lumora Browser,x-world/x-vrml,0x4)\n"
                            "WWW_UnRegisterViewer(Lumora Browser,x-world/x-vrml)\n");
    // A server built with no name falls back to its own default service name.
    EXPECT_EQ(KrDDEServer().serviceName(), "KRDDESERVER");
}

TEST_F(BrowserLink, FileNameBecomesAFileUrlWhenTheBrowserDoesNotAnswer) {
    ASSERT_EQ(krWwwInit(), 0);
    EXPECT_STREQ(krWwwFilenameToUrl("C:\\a\\b.wrl"), "file:///C|/a/b.wrl");
    // Asked again, the earlier answer is not taken for the browser's.
    EXPECT_STREQ(krWwwFilenameToUrl("C:\\a\\b.wrl"), "file:///C|/a/b.wrl");
    // The query is sent but leaves the link not waiting, and the raw file name is the data of the
    // last request.
    EXPECT_EQ(browserLinkWaiting(), 0);
    EXPECT_EQ(browserLinkRequests().back().verb, "WWW_QueryURLFile");
    EXPECT_EQ(browserLinkRequests().back().data, "C:\\a\\b.wrl");

    // "C:\" plus 300 characters is 303 long, over the 256 buffer. The warning reports it, yet the
    // whole converted URL still comes back.
    const std::string longName = "C:\\" + std::string(300, 'x');
    EXPECT_EQ(krWwwFilenameToUrl(longName.c_str()), "file:///C|/" + std::string(300, 'x'));
    EXPECT_EQ(capture.take(),
              "KrWarning: krWwwFilenameToUrl: FileLength=303: url buffer 256 size is overflow.\n");
}

TEST_F(BrowserLink, LocalVrmlFileIsLoadedAndAnythingElseAskedOfTheBrowser) {
    // A file URL is loaded locally. Its load request holds the URL and the translated file, and
    // nothing is sent to the browser.
    EXPECT_EQ(krWwwOpenUrl("file:///C|/w/a.wrl"), 0);
    EXPECT_EQ(browserLinkLoadRequest().url, "file:///C|/w/a.wrl");
    EXPECT_EQ(browserLinkLoadRequest().loadedFile, krTransUrl2File("file:///C|/w/a.wrl"));
    EXPECT_EQ(browserLinkCurrentUrl(), "file:///C|/w/a.wrl");
    EXPECT_EQ(browserLinkWaiting(), 0);
    EXPECT_EQ(requestLog(), "");

    // Registers on demand first.
    EXPECT_EQ(krWwwOpenUrl("http://host/world.wrl"), 0);
    // Any other URL makes the link register first (state 0), send WWW_OpenURL and wait for the
    // answer (waiting 1).
    EXPECT_EQ(browserLinkState(), 0);
    EXPECT_EQ(browserLinkWaiting(), 1);
    EXPECT_EQ(requestLog(),
              "WWW_RegisterViewer(Lumora Browser,x-world/x-vrml,0x4)\n"
              "WWW_OpenURL(http://host/world.wrl,,0xFFFFFFFF,0x04,,,Lumora Browser)\n");
    EXPECT_EQ(krWwwStopUrl(), 0);
}

TEST_F(BrowserLink, ViewerRegistersForTheTypeOfAFile) {
    ASSERT_EQ(krWwwInit(), 0);
    // The registration request from init is dropped so that only the two file requests remain.
    clearBrowserLinkRequests();
    // The expected type comes from the same MIME lookup, not from a written literal.
    const std::string type = krGetMimeString("a.wrl");
    EXPECT_EQ(krWwwRegisterViewerForFile("a.wrl"), 0);
    EXPECT_EQ(krWwwUnRegisterViewerForFile("a.wrl"), 0);
    EXPECT_EQ(requestLog(), "WWW_RegisterViewer(Lumora Browser," + type + ",0x4)\n" +
                                "WWW_UnRegisterViewer(Lumora Browser," + type + ")\n");
}

// One verb handed to the server callback: the message placed in its buffer, and the size and value
// expected in the answer.
struct VerbCase {
    std::string name;
    std::string verb;
    std::string message;
    int32_t size;
    int32_t value; // what the result points to, when it has a size
};

// Lets the test output show each case by its name alone.
void PrintTo(const VerbCase& c, std::ostream* out) {
    *out << c.name;
}

class BrowserVerbs : public BrowserLink, public ::testing::WithParamInterface<VerbCase> {};

TEST_P(BrowserVerbs, ServerAnswersEachVerb) {
    const VerbCase& c = GetParam();
    ASSERT_EQ(krWwwInit(), 0);
    KrDDEServer* server = browserLinkServer();
    server->setMsgBuff(c.message);
    const tagKrDDEResult* result = ddecallbackForVerb(server, c.verb);
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->size, c.size);
    // The size decides how the answer's data is read: 4 means an int32_t, 2 means an int16_t, and
    // 0 means there is no data to read.
    if (c.size == 4) {
        EXPECT_EQ(*static_cast<const int32_t*>(result->data), c.value);
    } else if (c.size == 2) {
        EXPECT_EQ(*static_cast<const int16_t*>(result->data), c.value);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrowserVerbs,
    ::testing::Values(VerbCase{"AlertOfAGzipFile", "WWW_Alert", "application/x-gzip,1,1", 4, 1},
                      VerbCase{"AlertOfAnotherType", "WWW_Alert", "text/plain,1,1", 4, 0},
                      VerbCase{"MakingProgressSaysGoOn", "WWW_MakingProgress", "", 2, 0},
                      VerbCase{"EndProgress", "WWW_EndProgress", "", 0, 0},
                      VerbCase{"SetProgressRange", "WWW_SetProgressRange", "", 0, 0},
                      VerbCase{"UnknownVerb", "WWW_Exit", "", 0, 0}),
    [](const auto& info) { return info.param.name; });

// Only the step of one between calls is compared, so whatever value the counter held before this
// test does not matter.
TEST_F(BrowserLink, EachBeginProgressCountsATransaction) {
    ASSERT_EQ(krWwwInit(), 0);
    const tagKrDDEResult* first = ddecallbackForVerb(browserLinkServer(), "WWW_BeginProgress");
    const int32_t before = *static_cast<const int32_t*>(first->data);
    const tagKrDDEResult* second = ddecallbackForVerb(browserLinkServer(), "WWW_BeginProgress");
    EXPECT_EQ(second->size, 4);
    EXPECT_EQ(*static_cast<const int32_t*>(second->data), before + 1);
}

// Points TMPDIR at a folder while it lives, then puts back what was there.
class ScopedTmpDir {
  public:
    // Both whether TMPDIR was set and its old value are kept. An unset variable is unset again
    // instead of being left empty.
    explicit ScopedTmpDir(const std::filesystem::path& folder) {
        const char* old = std::getenv("TMPDIR");
        had_ = old != nullptr;
        old_ = old != nullptr ? old : "";
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~ScopedTmpDir() {
        if (had_)
            ::setenv("TMPDIR", old_.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    // Copying is deleted so that only one object restores the variable.
    ScopedTmpDir(const ScopedTmpDir&) = delete;
    ScopedTmpDir& operator=(const ScopedTmpDir&) = delete;

  private:
    bool had_ = false;
    std::string old_;
};

TEST_F(BrowserLink, OnlyTheRegisteredServerTakesADocument) {
    // Taking a document looks for the library's temporary folder, made on first use.
    TempFolder folder("browserlink-");
    ScopedTmpDir tmpDir(folder.path());
    ASSERT_EQ(krWwwInit(), 0);
    // The fields are the temporary file, the URL, the MIME type and a last number, each quoted as
    // the browser writes them.
    const std::string message = "\"/nowhere/doc.wrl\",\"http://h/a.wrl\",\"x-world/x-vrml\",0";
    const std::string urlBefore = browserLinkLoadRequest().url;
    // This server has the same service name but is not the registered one. It answers empty and
    // the load request is untouched.
    KrDDEServer stranger("Lumora Browser");
    stranger.setMsgBuff(message);
    EXPECT_EQ(ddecallbackForVerb(&stranger, "WWW_ViewDocFile")->size, 0);
    EXPECT_EQ(browserLinkLoadRequest().url, urlBefore);
    // The client answers WWW_BeginProgress empty too: only the registered server serves verbs.
    browserLinkClient()->setMsgBuff(message);
    EXPECT_EQ(ddecallbackForVerb(browserLinkClient(), "WWW_BeginProgress")->size, 0);

    // A browser's string handle names no verb here: the empty answer.
    EXPECT_EQ(ddecallback(browserLinkServer(), 1234, 0)->size, 0);

    browserLinkServer()->setMsgBuff(message);
    // From the registered server the document is taken as sent: field 0 becomes the loaded file
    // and field 1 the URL, and the link is no longer waiting.
    EXPECT_EQ(ddecallbackForVerb(browserLinkServer(), "WWW_ViewDocFile")->size, 0);
    EXPECT_EQ(browserLinkLoadRequest().loadedFile, "/nowhere/doc.wrl");
    EXPECT_EQ(browserLinkLoadRequest().url, "http://h/a.wrl");
    EXPECT_EQ(browserLinkWaiting(), 0);
}

TEST_F(BrowserLink, DocumentFileOfTheUserIsLeftInPlace) {
    TempFolder folder("browserlink-");
    ScopedTmpDir tmpDir(folder.path());
    const std::string userFile = (folder.path() / "mine.wrl").string();
    // A real file is written so that the test can check afterwards that viewing left it on disk.
    std::ofstream(userFile) << "#VRML V1.0 ascii\n";
    ASSERT_EQ(krWwwInit(), 0);
    browserLinkServer()->setMsgBuff("\"" + userFile + "\",\"http://h/mine.wrl\",\"x\",0");
    ddecallbackForVerb(browserLinkServer(), "WWW_ViewDocFile");
    EXPECT_EQ(browserLinkLoadRequest().loadedFile, userFile);
    EXPECT_TRUE(std::filesystem::exists(userFile));
}

TEST_F(BrowserLink, MessageFieldsAreReadAsTheBrowserWritesThem) {
    KrDDEServer server;
    // Fields are double-quoted and split by commas, and backslashes inside them are kept as they
    // are.
    server.setMsgBuff("\"C:\\tmp\\x.wrl\",\"http://h/x.wrl\"");
    EXPECT_STREQ(getNthMessage(&server, 0), "C:\\tmp\\x.wrl");
    EXPECT_STREQ(getNthMessage(&server, 1), "http://h/x.wrl");
    EXPECT_EQ(capture.take(), "");
    // Asking past the last field gives null, together with a warning.
    EXPECT_EQ(getNthMessage(&server, 2), nullptr);
    EXPECT_EQ(capture.take(), "KrWarning: getNthMessage : message buffer is invalid\n");
    EXPECT_STREQ(server.getTmpFileName(), "C:\\tmp\\x.wrl");
    EXPECT_EQ(server.getMimeType(), nullptr) << "fewer than two commas";

    server.setMsgBuff("\"/t/x.wrl\",\"http://h/x.wrl\",\"x-world/x-vrml\",0");
    EXPECT_STREQ(server.getMimeType(), "x-world/x-vrml");
    // In an unquoted message, "plain" ends at its comma, but "text" has no end, so field 1 is
    // null. The file name and MIME type are null as well.
    server.setMsgBuff("plain,text");
    EXPECT_STREQ(getNthMessage(&server, 0), "plain");
    EXPECT_EQ(getNthMessage(&server, 1), nullptr) << "a last field without its end";
    EXPECT_EQ(server.getTmpFileName(), nullptr);
    EXPECT_EQ(server.getMimeType(), nullptr);
    // A message longer than the buffer is cut to it.
    server.setMsgBuff(std::string(600, 'a'));
    // The buffer keeps kBufferSize - 1 characters, which leaves room for the terminator.
    EXPECT_EQ(std::string(server.getMsgBuff()).size(), KrDDEObject::kBufferSize - 1);
}

TEST_F(BrowserLink, FileNamesAreMadeAbsoluteAgainstTheWorkingFolder) {
    const std::string cwd = std::filesystem::current_path().string();
    const std::string parent = std::filesystem::current_path().parent_path().string();
    std::string path;
    // Relative names are joined to the working folder and ".." climbs one level. Absolute paths
    // and drive-letter names come back unchanged.
    krWwwOpenFileForUnix("a.wrl", path);
    EXPECT_EQ(path, cwd + "/a.wrl");
    krWwwOpenFileForUnix("../b.wrl", path);
    EXPECT_EQ(path, parent + "/b.wrl");
    krWwwOpenFileForUnix("/abs/c.wrl", path);
    EXPECT_EQ(path, "/abs/c.wrl");
    krWwwOpenFileForUnix("C:\\d.wrl", path);
    EXPECT_EQ(path, "C:\\d.wrl");
    // Two hundred levels of ".." climb past the root, and the result is an empty path.
    std::string tooFar = "a.wrl";
    for (int i = 0; i < 200; ++i)
        tooFar = "../" + tooFar;
    krWwwOpenFileForUnix(tooFar.c_str(), path);
    EXPECT_EQ(path, "");
    EXPECT_EQ(krWwwDoLoadFile(nullptr), nullptr);
}

} // namespace
