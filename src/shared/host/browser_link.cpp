/*
 * Carries the library's side of a request-and-answer link with a web browser, all kept in one
 * process-wide LinkState reached through link(). krWwwInit makes a client end, registers the
 * viewer through it, and only then makes the server end. The www functions send requests that the
 * client records in the state's request list. The browser's calls come in through ddecallback and
 * ddecallbackForVerb, which answer only the registered server end; a viewed document file is
 * preprocessed and posted as a load request. Text handed back as a const char* points into the
 * state's strings and holds until the next call that rewrites that string.
 */
#include "host/browser_link.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "host/folders.h"
#include "host/url_names.h"

namespace {

constexpr const char* kViewerName = "Lumora Browser";
// XTYP_REQUEST: every request of the link is one.
constexpr unsigned int kRequestTransaction = 8368;

struct LinkState {
    // state stays -1 until krWwwInit registers and goes back to -1 on failure or krWwwClose;
    // waiting is 1 while an answer from the browser is awaited.
    int state = -1; // 0 once registered
    int waiting = 0;
    std::unique_ptr<KrDDEClient> client;
    std::unique_ptr<KrDDEServer> server;
    // Counts WWW_BeginProgress calls; the callback answers with this field's address, which
    // outlives the call because the state is static.
    int32_t transactions = 0;
    std::string currentUrl;
    std::string urlOfFile; // the answer of krWwwFilenameToUrl
    std::vector<KrBrowserRequest> requests;
    KrBrowserLoadRequest loadRequest;
    // The callback's answer and the small values it points to.
    tagKrDDEResult result{};
    int16_t keepGoing = 0;
    int32_t alertAnswer = 0;
    std::string nthField;
};

// A function-local static, built on first use; every function of the link shares it.
LinkState& link() {
    static LinkState state;
    return state;
}

// The transport's fixed answers: no string handle names anything, and a
// posted message always arrives.
std::string queryString(uint32_t /*handle*/) {
    return {};
}

void postLoadRequest(std::string loadedFile, std::string url) {
    link().loadRequest = {std::move(loadedFile), std::move(url)};
}

// Measures with a null buffer first, then writes into a string of exactly that length; size()+1
// lets snprintf put its terminating null in the place std::string keeps after the text. A failed
// format gives an empty string.
std::string formatted(const char* format, const char* a, const char* b = "") {
    const int length = std::snprintf(nullptr, 0, format, a, b);
    std::string text(length > 0 ? std::size_t(length) : 0, '\0');
    std::snprintf(text.data(), text.size() + 1, format, a, b);
    return text;
}

// 0 when there is no client (before krWwwInit, after a failed one or after krWwwClose), else
// send2ns's result, which is 1.
int sendRequest(const char* verb, const std::string& data) {
    KrDDEClient* client = link().client.get();
    if (client == nullptr)
        return 0;
    return client->send2ns(verb, data.c_str(), kRequestTransaction);
}

} // namespace

// --- The link's two ends -------------------------------------------------------

int KrDDEObject::disconnect() {
    conversationHandle_ = 0;
    return 1;
}

void KrDDEObject::setMsgBuff(std::string_view text) {
    // Keeps at most kBufferSize - 1 characters, so a stored message is always shorter than
    // kBufferSize.
    messageBuffer_ = text.substr(0, kBufferSize - 1);
}

const char* KrDDEObject::getMimeType() {
    const std::string& m = messageBuffer_;
    if (m.size() > kBufferSize || m.empty() || m[0] != '"')
        return nullptr;
    // The third field, read past the second comma and one more character. For "f","u","m" the
    // second comma is at 7, start is 9 and the next quote is at 10, giving m.
    const std::size_t first = m.find(',');
    const std::size_t second = first == std::string::npos ? first : m.find(',', first + 1);
    if (second == std::string::npos)
        return nullptr;
    const std::size_t start = std::min(second + 2, m.size());
    const std::size_t end = m.find('"', start);
    resultBuffer_ = m.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return resultBuffer_.c_str();
}

const char* KrDDEObject::getTmpFileName() {
    const std::string& m = messageBuffer_;
    if (m.size() >= kBufferSize || m.empty() || m[0] != '"')
        return nullptr;
    const std::size_t comma = m.find(',');
    if (comma == std::string::npos)
        return nullptr;
    // The first field without its quotes.
    resultBuffer_ = comma >= 2 ? m.substr(1, comma - 2) : std::string();
    return resultBuffer_.c_str();
}

int KrDDEClient::init(unsigned int /*flags*/, KrDDECallback callback) {
    callback_ = callback;
    return 1;
}

int KrDDEClient::connect(const char* /*service*/, const char* /*topic*/) {
    return 1;
}

int KrDDEClient::disconnect() {
    return 1;
}

int KrDDEClient::send(const char* data, unsigned int /*transactionType*/) {
    setMsgBuff(data != nullptr ? data : "");
    return 1;
}

int KrDDEClient::send2ns(const char* item, const char* data, unsigned int /*transactionType*/) {
    link().requests.push_back({item != nullptr ? item : "", data != nullptr ? data : ""});
    return 1;
}

int KrDDEClient::getData(char* /*buffer*/, int /*size*/) {
    return dataWord_;
}

int KrDDEClient::callback(uint32_t /*verb*/, uint32_t /*data*/) {
    return 0;
}

KrDDEServer::KrDDEServer(const char* serviceName)
    : KrDDEObject(kServerTag),
      serviceName_(
          std::string(serviceName != nullptr ? serviceName : "KRDDESERVER").substr(0, 31)) {}

int KrDDEServer::init(unsigned int /*flags*/, KrDDECallback callback) {
    callback_ = callback;
    return 1;
}

// --- The www functions -------------------------------------------------------------

int krWwwSetCurrentUrl(const char* url) {
    if (url == nullptr) {
        char unchanged[1] = {};
        krStrcpy(unchanged, url); // gives its warning for the null url
        return 0;
    }
    link().currentUrl = url;
    return 0;
}

int krWwwInit() {
    LinkState& s = link();
    // Returns the new state: 0 once registered, -1 when the request was not sent. On failure the
    // client is dropped, so later requests send nothing until the next init.
    s.waiting = 0;
    // A second registration replaces the ends of the first.
    s.server.reset();
    s.client = std::make_unique<KrDDEClient>();
    s.client->init(0, ddecallback);
    if (sendRequest("WWW_RegisterViewer", formatted("%s,x-world/x-vrml,0x4", kViewerName)) != 1) {
        s.client.reset();
        s.state = -1;
        return s.state;
    }
    s.server = std::make_unique<KrDDEServer>(kViewerName);
    s.server->init(0, ddecallback);
    s.state = 0;
    return s.state;
}

int krWwwOpenUrl(const char* url) {
    LinkState& s = link();
    const char* text = url != nullptr ? url : "";
    // Local VRML files skip the browser: they are preprocessed and posted at once. Any other URL
    // needs a registration, tried once more here, and leaves waiting at 1 until the browser
    // answers.
    if (krGetMimeType(text) == KR_MIME_VRML && krGetProtocolType(text) == KR_PROTOCOL_FILE) {
        const std::string fileName = krTransUrl2File(text);
        s.currentUrl = text;
        std::string loaded;
        if (krPreProcessFile(0, fileName.c_str(), loaded) != 0)
            return -1;
        s.waiting = 0;
        postLoadRequest(loaded, s.currentUrl);
        return 0;
    }
    if (s.state != 0)
        krWwwInit();
    if (s.state == -1) {
        krNotice("Please run Netscape Navigator, and try again.");
        return -1;
    }
    sendRequest("WWW_OpenURL", formatted("%s,,0xFFFFFFFF,0x04,,,%s", text, kViewerName));
    s.waiting = 1;
    return 0;
}

void krWwwOpenFileForUnix(const char* name, std::string& path) {
    path.clear();
    const std::string_view text = name != nullptr ? name : "";
    // A drive name and a rooted name are absolute already.
    if ((text.size() > 1 && text[1] == ':') || text.starts_with('/')) {
        path = text;
        return;
    }
    std::array<char, 4096> buffer{};
    // Relative names are resolved against the working folder. With /home/u/w and ../a.wrl, folder
    // becomes /home/u/w/ (cut 10), rfind from 8 finds index 7, cut becomes 8, and the path is
    // /home/u/a.wrl. Climbing above the root leaves path empty.
    if (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        krError("krWwwOpenFileForUnix(): getcwd() failed.");
        return;
    }
    std::string folder = buffer.data();
    if (text.starts_with('\\')) {
        // A name starting with a backslash takes the first character of the working folder as its
        // drive: C:\x with \a gives C:\a.
        path = std::string(1, folder.empty() ? '\\' : folder[0]) + ":" + std::string(text);
        return;
    }
    // The separator the working folder uses: "/" here, "\" under a drive.
    const char separator = folder.find('\\') != std::string::npos ? '\\' : '/';
    std::string_view rest = text;
    int steps = 0;
    while (rest.starts_with("..") && rest.size() > 2 && (rest[2] == '/' || rest[2] == '\\')) {
        rest.remove_prefix(3);
        ++steps;
    }
    folder += separator;
    std::size_t cut = folder.size();
    for (; steps > 0; --steps) {
        if (cut < 2)
            return;
        const std::size_t found = folder.rfind(separator, cut - 2);
        if (found == std::string::npos)
            return;
        cut = found + 1;
    }
    path = folder.substr(0, cut) + std::string(rest);
}

int krWwwOpenFile(const char* name) {
    std::string path;
    krWwwOpenFileForUnix(name, path);
    const std::string url = krTransFile2Url(path.c_str());
    return krWwwOpenUrl(url.c_str());
}

int krWwwStopUrl() {
    // A stop request names the transaction; the browser is sent nothing.
    char transaction[16];
    // The formatted transaction is built but never sent; the call always returns 0.
    std::snprintf(transaction, sizeof transaction, "0x%X", unsigned(link().transactions));
    return 0;
}

const char* krWwwFilenameToUrl(const char* name) {
    LinkState& s = link();
    const char* text = name != nullptr ? name : "";
    const std::size_t length = std::string_view(text).size();
    if (length >= 256)
        krNotice("%s: FileLength=%u: url buffer 256 size is overflow.", "krWwwFilenameToUrl",
                 unsigned(length));
    s.waiting = 1;
    // What the browser answers; a browser that answers nothing leaves it
    // empty rather than showing an earlier answer again.
    std::array<char, 257> answer{};
    if (sendRequest("WWW_QueryURLFile", text) != 0 && s.client != nullptr)
        s.client->getData(answer.data(), 256);
    s.waiting = 0;
    const std::string_view given = answer.data();
    // Only an answer longer than two characters counts; anything shorter falls back to the
    // library's own file-to-URL translation.
    if (given.size() > 2) {
        s.urlOfFile = given.substr(1, given.size() - 2); // without the quotes
        return s.urlOfFile.c_str();
    }
    s.urlOfFile = krTransFile2Url(text);
    return s.urlOfFile.c_str();
}

const char* krWwwDoLoadFile(KrUrlHash* /*entry*/) {
    return nullptr;
}

int krWwwClose() {
    LinkState& s = link();
    // Does nothing unless registered; after it, the state is -1 and both ends are gone.
    if (s.state != 0)
        return 0;
    sendRequest("WWW_UnRegisterViewer", formatted("%s,x-world/x-vrml", kViewerName));
    s.client.reset();
    s.server.reset();
    s.state = -1;
    return 0;
}

int krWwwRegisterViewerForFile(const char* name) {
    const char* type = krGetMimeString(name);
    sendRequest("WWW_RegisterViewer", formatted("%s,%s,0x4", kViewerName, type ? type : ""));
    return 0;
}

int krWwwUnRegisterViewerForFile(const char* name) {
    const char* type = krGetMimeString(name);
    sendRequest("WWW_UnRegisterViewer", formatted("%s,%s", kViewerName, type ? type : ""));
    return 0;
}

// --- The browser's calls -------------------------------------------------------------

const char* getNthMessage(KrDDEObject* object, int n) {
    if (object == nullptr)
        return nullptr;
    // The message is copied first, so the result does not rest on the object's buffer. Field n
    // starts after the n-th comma. A quoted field ends at its closing quote, any other at the next
    // comma, so a last unquoted field without a trailing comma is not found. For "f","u" and n =
    // 1, start is 5 and the end is 6, giving u.
    const std::string message = object->getMsgBuff();
    std::size_t start = 0;
    for (int i = 0; i < n; ++i) {
        const std::size_t comma = message.find(',', start);
        if (comma == std::string::npos) {
            krWarning("getNthMessage : message buffer is invalid");
            return nullptr;
        }
        start = comma + 1;
    }
    const bool quoted = start < message.size() && message[start] == '"';
    if (quoted)
        ++start;
    const std::size_t end = message.find(quoted ? '"' : ',', start);
    if (end == std::string::npos) {
        krWarning("getNthMessage : message buffer is invalid");
        return nullptr;
    }
    link().nthField = message.substr(start, end - start);
    return link().nthField.c_str();
}

tagKrDDEResult* ddecallback(KrDDEObject* object, uint32_t verb, uint32_t /*data*/) {
    // The verb handle is turned into text by queryString before dispatch.
    return ddecallbackForVerb(object, queryString(verb));
}

namespace {

// Whether a file lies inside the library's own temporary folder, so that
// removing it after loading can touch nothing of the user's.
bool isLibraryTemporary(const std::string& file) {
    namespace fs = std::filesystem;
    const char* folder = krMFGetTmpDir();
    if (folder == nullptr || file.empty())
        return false;
    const fs::path inside = fs::path(file).lexically_normal();
    const fs::path root = fs::path(folder).lexically_normal();
    // Only a file directly inside the folder counts, compared after lexical normalisation.
    // symlink_status does not follow a link, so a link is never taken for a regular file; an error
    // also yields false.
    if (!inside.is_absolute() || inside.parent_path() != root)
        return false;
    std::error_code error;
    return fs::is_regular_file(fs::symlink_status(inside, error));
}

void viewDocumentFile(KrDDEObject* object) {
    LinkState& s = link();
    const char* temporary = object->getTmpFileName();
    // Field 0 is the temporary file and field 1 the document's URL. Passing 1 to krPreProcessFile
    // is kept for files inside the library's temporary folder. waiting is cleared only when
    // preprocessing succeeds.
    const char* url = temporary != nullptr ? getNthMessage(object, 1) : nullptr;
    if (temporary == nullptr || url == nullptr)
        return;
    const std::string file = temporary;
    const std::string documentUrl = url;
    std::string loaded;
    if (krPreProcessFile(isLibraryTemporary(file) ? 1 : 0, file.c_str(), loaded) != 0)
        return;
    postLoadRequest(loaded, documentUrl);
    s.waiting = 0;
}

} // namespace

tagKrDDEResult* ddecallbackForVerb(KrDDEObject* object, std::string_view verb) {
    LinkState& s = link();
    static char empty[1] = {};
    // Every call starts from the empty answer, so a rejected object or an unknown verb answers
    // with length 0.
    s.result = {empty, 0};
    // Files and answers go only to the conversation the link registered.
    if (object == nullptr || object->getDDETag() != KrDDEObject::kServerTag ||
        object != s.server.get())
        return &s.result;
    if (verb == "WWW_ViewDocFile") {
        viewDocumentFile(object);
    } else if (verb == "WWW_BeginProgress") {
        // The lengths 4 and 2 below match the 32-bit and 16-bit fields whose addresses are handed
        // out.
        ++s.transactions;
        s.result = {&s.transactions, 4};
    } else if (verb == "WWW_MakingProgress") {
        s.keepGoing = 0;
        s.result = {&s.keepGoing, 2};
    } else if (verb == "WWW_Alert") {
        const char* field = getNthMessage(object, 0);
        // 1 when field 0 mentions x-gzip, else 0, which also covers a message that cannot be
        // split.
        s.alertAnswer =
            field != nullptr && std::string_view(field).find("x-gzip") != std::string_view::npos
                ? 1
                : 0;
        s.result = {&s.alertAnswer, 4};
    }
    return &s.result;
}

// --- What the link did -------------------------------------------------------------

const std::string& browserLinkCurrentUrl() {
    return link().currentUrl;
}
int browserLinkState() {
    return link().state;
}
int browserLinkWaiting() {
    return link().waiting;
}
KrDDEClient* browserLinkClient() {
    return link().client.get();
}
KrDDEServer* browserLinkServer() {
    return link().server.get();
}
// References into the shared state; a test clears the request list between checks with
// clearBrowserLinkRequests.
const std::vector<KrBrowserRequest>& browserLinkRequests() {
    return link().requests;
}
void clearBrowserLinkRequests() {
    link().requests.clear();
}
const KrBrowserLoadRequest& browserLinkLoadRequest() {
    return link().loadRequest;
}
