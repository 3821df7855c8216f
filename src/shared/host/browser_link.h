// The link to an external web browser, through which a viewer would fetch
// files and open URLs: the viewer registers itself for "x-world/x-vrml", asks
// the browser to open URLs, and is told when a document file is ready.
//
// No build has a real conversation with a browser: the transport below gives
// the fixed answers of a browser that accepts every request and never
// answers a query. Requests are kept as text so that a host (or a test) can
// see what would have been sent, and the browser's calls are handled by
// their verb names. The converter itself only stores its input's name here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct KrUrlHash;
class KrDDEObject;

// What the callback hands back to the browser: data and its byte count.
struct tagKrDDEResult {
    void* data;
    int32_t size;
};

using KrDDECallback = tagKrDDEResult* (*)(KrDDEObject* object, uint32_t verb, uint32_t data);

// Base of the link's two ends.
class KrDDEObject {
  public:
    static constexpr int kClientTag = 1;
    static constexpr int kServerTag = 2;
    // The fixed buffers the browser's messages and answers would fill.
    static constexpr std::size_t kBufferSize = 512;

    explicit KrDDEObject(int tag) : ddeTag_(tag) {}
    virtual ~KrDDEObject() = default;
    KrDDEObject(const KrDDEObject&) = delete;
    KrDDEObject& operator=(const KrDDEObject&) = delete;

    virtual int disconnect();
    virtual int init(unsigned int flags, KrDDECallback callback) = 0;

    // The data of the current call; kept to what its buffer holds.
    void setMsgBuff(std::string_view text);
    const char* getMsgBuff() const { return messageBuffer_.c_str(); }
    // The MIME type and the temporary file of a "WWW_ViewDocFile" message
    // ("file","url","type",...), or null when the message is malformed.
    const char* getMimeType();
    const char* getTmpFileName();

    int getDDETag() const { return ddeTag_; }
    uint32_t getConvHandle() const { return conversationHandle_; }
    void setConvHandle(uint32_t handle) { conversationHandle_ = handle; }
    KrDDECallback getCallFunc() const { return callback_; }
    uint32_t getInstanceId() const { return instanceId_; }

  protected:
    int ddeTag_;
    std::string messageBuffer_;
    uint32_t conversationHandle_ = 0;
    std::string resultBuffer_;
    uint32_t instanceId_ = 0;
    KrDDECallback callback_ = nullptr;
};

class KrDDEClient : public KrDDEObject {
  public:
    KrDDEClient() : KrDDEObject(kClientTag) {}
    ~KrDDEClient() override = default;

    int init(unsigned int flags, KrDDECallback callback) override;
    int connect(const char* service, const char* topic);
    int disconnect() override;
    int send(const char* data, unsigned int transactionType);
    // A request on the open conversation: kept in the request log; 1.
    int send2ns(const char* item, const char* data, unsigned int transactionType);
    // Copies the answer of the last request: the browser never answers, so
    // nothing is copied; the data word.
    int getData(char* buffer, int size);
    int callback(uint32_t verb, uint32_t data);

  private:
    int dataWord_ = 0;
};

class KrDDEServer : public KrDDEObject {
  public:
    // "KRDDESERVER" when no name is given; at most 31 characters are kept.
    explicit KrDDEServer(const char* serviceName = nullptr);
    ~KrDDEServer() override = default;

    int init(unsigned int flags, KrDDECallback callback) override;
    const std::string& serviceName() const { return serviceName_; }

  private:
    std::string serviceName_;
};

// Keeps url as the name of the document being shown; 0. A null url is
// refused with krStrcpy's warning and the name kept is unchanged.
int krWwwSetCurrentUrl(const char* url);
// Registers the viewer and makes the link's two ends: the link state, 0 when
// registered, else -1.
int krWwwInit();
// A local VRML file is loaded at once, anything else asked of the browser
// (registering first when needed); 0, or -1.
int krWwwOpenUrl(const char* url);
// Opens a file name through its absolute "file:" URL.
int krWwwOpenFile(const char* name);
int krWwwStopUrl();
// The URL under which the browser knows the file, else the file's "file:" URL.
const char* krWwwFilenameToUrl(const char* name);
// The name of a local file with the entry's contents: no build loads files
// through a browser, so always null.
const char* krWwwDoLoadFile(KrUrlHash* entry);
// Unregisters and drops both ends; does nothing unless registered; 0.
int krWwwClose();
int krWwwRegisterViewerForFile(const char* name);
int krWwwUnRegisterViewerForFile(const char* name);

// The browser's call with the verb's string handle: the transport names no
// handle, so the verb reads as empty and the empty result comes back.
tagKrDDEResult* ddecallback(KrDDEObject* object, uint32_t verb, uint32_t data);
// The same once the verb is known by name. Only the link's registered
// server end handles verbs, and a document file is removed after loading
// only when it lies in the library's own temporary folder.
tagKrDDEResult* ddecallbackForVerb(KrDDEObject* object, std::string_view verb);
// Field n of the object's message: a quoted field without its quotes, else
// the text up to the next ","; null with a warning when it is missing.
const char* getNthMessage(KrDDEObject* object, int n);
// The absolute form of name against the working folder ("" when it cannot be
// made); an absolute name is kept.
void krWwwOpenFileForUnix(const char* name, std::string& path);

// --- What the link did, for a host that drives it (and for tests) ------------

// One request the link's client sent: the verb and its data.
struct KrBrowserRequest {
    std::string verb;
    std::string data;
};
// The load request posted to the host: the file to read and its URL.
struct KrBrowserLoadRequest {
    std::string loadedFile;
    std::string url;
};

const std::string& browserLinkCurrentUrl();
int browserLinkState();
// 1 while a request to the browser is outstanding.
int browserLinkWaiting();
KrDDEClient* browserLinkClient();
KrDDEServer* browserLinkServer();
// Every request sent since the log was last cleared, oldest first.
const std::vector<KrBrowserRequest>& browserLinkRequests();
void clearBrowserLinkRequests();
// The last load request posted, empty when none was.
const KrBrowserLoadRequest& browserLinkLoadRequest();
