#include "url_list.h"

#include <cctype>
#include <filesystem>
#include <new>
#include <string_view>

#include "options.h"
#include "parser_messages.h"
#include "paths.h"
#include "writer_notices.h"

namespace {

constexpr char kSeparator = '/';

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// A name this short is taken as it stands: "a.gz" is a plain file.
VpUrlKind compressionOf(std::string_view file) {
    if (file.size() >= 8 && endsWith(file, ".gz"))
        return VP_URL_GZIP;
    if (file.size() >= 7 && endsWith(file, ".Z"))
        return VP_URL_COMPRESS;
    return VP_URL_PLAIN;
}

// A file converted into its own folder must not overwrite its source, so
// "20" goes before the first "." of its name.
std::string convertedName(const std::string& name) {
    const KrConverterOptions& options = krPF1to2dumpOptions();
    if (!options.sameFolder || !options.recursive)
        return name;
    const std::size_t dot = name.find('.');
    if (dot == std::string::npos)
        return name;
    return name.substr(0, dot) + "20" + name.substr(dot);
}

// "scheme://" with a scheme of a letter followed by letters, digits, "+", "-"
// or ".": no local file, whatever the scheme.
bool isRemoteUrl(std::string_view url) {
    const std::size_t colon = url.find("://");
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0])))
        return false;
    for (char c : url.substr(0, colon))
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return false;
    return true;
}

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

// A file the recursion would read and write outside the source and
// destination folders: an absolute name, a drive letter, or ".." climbing
// above the folder the URL starts from.
bool leavesItsFolder(std::string_view url) {
    if (url.empty() || isSeparator(url.front()) || (url.size() >= 2 && url[1] == ':'))
        return true;
    int depth = 0;
    std::size_t start = 0;
    while (start <= url.size()) {
        std::size_t end = start;
        while (end < url.size() && !isSeparator(url[end]))
            ++end;
        const std::string_view component = url.substr(start, end - start);
        if (component == "..") {
            if (--depth < 0)
                return true;
        } else if (!component.empty() && component != ".") {
            ++depth;
        }
        start = end + 1;
    }
    return false;
}

void fillUrlEntry(VpUrlList* entry, std::string_view url) {
    if (url.empty() || isRemoteUrl(url)) {
        entry->kind = VP_URL_REMOTE;
        entry->outputName = url;
        return;
    }
    if (leavesItsFolder(url) || isSeparator(url.back())) {
        entry->kind = VP_URL_OUTSIDE;
        entry->outputName = url;
        if (krPF1to2dumpOptions().recursive)
            krPFdumpWarning("Inline \"%.*s\" lies outside the destination folder: not converted.",
                            static_cast<int>(url.size()), url.data());
        return;
    }
    std::size_t last = url.rfind('\\');
    if (last == std::string_view::npos)
        last = url.rfind('/');
    std::string_view file = url;
    if (last != std::string_view::npos) {
        entry->folder = url.substr(0, last);
        file = url.substr(last + 1);
    }
    entry->kind = compressionOf(file);
    if (entry->kind == VP_URL_GZIP)
        file.remove_suffix(3);
    else if (entry->kind == VP_URL_COMPRESS)
        file.remove_suffix(2);
    entry->name = file;
    entry->outputName = convertedName(entry->name);
}

void deleteUrlEntries() {
    KrConverterOptions& options = krPF1to2dumpOptions();
    for (VpUrlList* entry = options.urlHead; entry != nullptr;) {
        VpUrlList* next = entry->next;
        delete entry;
        entry = next;
    }
    options.urlHead = options.urlTail = nullptr;
}

} // namespace

bool isConvertedUrl(const VpUrlList& entry) {
    return entry.kind == VP_URL_PLAIN || entry.kind == VP_URL_GZIP || entry.kind == VP_URL_COMPRESS;
}

int krPF1to2dumpNewUrlList(VpUrlList** entry) {
    *entry = new (std::nothrow) VpUrlList{};
    if (*entry == nullptr) {
        krPFdumpError("krPFdumpNewUrlList: cannot allocate memory for VpUrlList.");
        return -5;
    }
    return 0;
}

int krPF1to2dumpSetUrlList(VpUrlList* entry, const char* url) {
    try {
        fillUrlEntry(entry, url != nullptr ? url : "");
    } catch (const std::bad_alloc&) {
        krPFdumpError("krPFdumpSetUrlList: cannot allocate memory.");
        return -5;
    }
    return 0;
}

int krPF1to2dumpAddUrlList(const char* url) {
    VpUrlList* entry = nullptr;
    if (int result = krPF1to2dumpNewUrlList(&entry); result != 0)
        return result;
    if (int result = krPF1to2dumpSetUrlList(entry, url); result != 0) {
        delete entry;
        return result;
    }
    KrConverterOptions& options = krPF1to2dumpOptions();
    entry->previous = options.urlTail;
    (options.urlTail != nullptr ? options.urlTail->next : options.urlHead) = entry;
    options.urlTail = entry;
    return 0;
}

VpUrlList* krPF1to2dumpGetHeadUrlList() {
    return krPF1to2dumpOptions().urlHead;
}

VpUrlList* krPF1to2dumpGetTailUrlList() {
    return krPF1to2dumpOptions().urlTail;
}

void krPF1to2dumpModifyPath(std::string& path) {
    for (char& c : path)
        if (c == '\\')
            c = kSeparator;
}

void krPF1to2dumpSetPath(std::string& path, const char* folder) {
    if (folder == nullptr || folder[0] == '\0')
        return;
    std::string platformFolder = folder;
    krPF1to2dumpModifyPath(platformFolder);
    path += platformFolder;
    path += kSeparator;
}

void krPF1to2dumpDeleteUrlList() {
    deleteUrlEntries();
    // Only a folder this run made is removed, with what it still holds.
    if (const char* temporary = krPF1to2dumpGetTmpDir()) {
        std::error_code ignored;
        std::filesystem::remove_all(temporary, ignored);
    }
    if (krPF1to2dumpOptions().childRun) {
        krPFpopFileName();
    }
    krPF1to2dumpInitUrlList();
}
