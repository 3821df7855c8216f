#include "url_list.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <string_view>

#include "host/url_names.h"
#include "inline_recursion.h"
#include "interruption.h"
#include "options.h"
#include "parser_messages.h"
#include "paths.h"
#include "process_runner.h"
#include "run_ledger.h"
#include "writer_notices.h"

namespace fs = std::filesystem;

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

// A file converted into its own folder must not overwrite its source (nor
// any other file of the world), so "20" goes before the first "." of its
// name, or at its end when it has none.
std::string convertedName(const std::string& name) {
    const KrConverterOptions& options = krPF1to2dumpOptions();
    if (!options.sameFolder || !options.recursive)
        return name;
    const std::size_t dot = name.find('.');
    if (dot == std::string::npos)
        return name + "20";
    return name.substr(0, dot) + "20" + name.substr(dot);
}

// "scheme://" with a scheme of a letter followed by letters, digits, "+", "-"
// or ".": no local file, whatever the scheme.
bool isRemoteUrl(std::string_view url) {
    const std::size_t colon = url.find("://");
    if (colon == std::string_view::npos || colon == 0 ||
        !std::isalpha(static_cast<unsigned char>(url[0])))
        return false;
    for (char c : url.substr(0, colon))
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return false;
    return true;
}

// The reader keeps a string as written, escapes and all; a file name is the
// string's value. Only a quote or a backslash is escaped: any other
// backslash is a folder separator of the file's author.
std::string unescaped(std::string_view written) {
    std::string value;
    value.reserve(written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        if (written[i] == '\\' && i + 1 < written.size() &&
            (written[i + 1] == '"' || written[i + 1] == '\\'))
            ++i;
        value += written[i];
    }
    return value;
}

// A value as the output writes it between quotes.
std::string escaped(std::string_view value) {
    std::string written;
    written.reserve(value.size());
    for (char c : value) {
        if (c == '"' || c == '\\')
            written += '\\';
        written += c;
    }
    return written;
}

// A file name as a URL's path: what a URL reads otherwise ("%", "#", blanks
// and control characters) as "%XX".
std::string percentEncoded(std::string_view name) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    std::string path;
    path.reserve(name.size());
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '%' || c == '#' || byte <= ' ' || byte == 0x7f) {
            path += '%';
            path += kDigits[byte >> 4];
            path += kDigits[byte & 0xf];
        } else {
            path += c;
        }
    }
    return path;
}

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

// A path whose form names a folder: ending in a separator, "." or "..".
bool namesAFolder(std::string_view path) {
    if (path.empty() || isSeparator(path.back()))
        return true;
    std::size_t last = path.size();
    while (last > 0 && !isSeparator(path[last - 1]))
        --last;
    const std::string_view component = path.substr(last);
    return component == "." || component == "..";
}

bool isAbsoluteName(std::string_view url) {
    return isSeparator(url.front()) || (url.size() >= 2 && url[1] == ':');
}

// Without the folders of a run: ".." climbing above the folder the URL
// starts from.
bool leavesItsFolder(std::string_view url) {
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

bool isWithin(const fs::path& path, const std::string& folder) {
    const std::string& text = path.native();
    if (folder == "/")
        return text.size() > 1 && text.front() == '/';
    return text.size() > folder.size() + 1 && text.compare(0, folder.size(), folder) == 0 &&
           text[folder.size()] == '/';
}

// The folders that place this run's inline files: each URL is relative to
// the file that names it (this run's source, which for a child run is the
// last file of the chain, never its unpacked copy); what lies below the
// source root goes to the same place below the destination root.
struct RunFolders {
    fs::path sourceFolder;
    fs::path outputFolder;
    std::string sourceRoot;
    std::string destinationRoot;
};

std::optional<RunFolders> runFolders() {
    const KrConverterOptions& options = krPF1to2dumpOptions();
    if (!options.recursive || options.inputFile.empty() || options.outputFile.empty() ||
        !options.srcDir || !options.dstDir)
        return std::nullopt;
    const std::string source = chainOfThisRun().back();
    std::error_code error;
    RunFolders folders;
    folders.sourceFolder = fs::weakly_canonical(fs::path(source).parent_path(), error);
    if (!error)
        folders.outputFolder =
            fs::weakly_canonical(fs::path(options.outputFile).parent_path(), error);
    if (!error)
        folders.sourceRoot = fs::canonical(*options.srcDir, error).native();
    if (!error)
        folders.destinationRoot = fs::canonical(*options.dstDir, error).native();
    if (error)
        return std::nullopt;
    return folders;
}

void keepAsWritten(VpUrlList* entry, std::string_view url, int kind) {
    entry->kind = kind;
    entry->outputName = unescaped(url);
    entry->writtenUrl = url;
    entry->source.clear();
    entry->destination.clear();
}

// The file a conversion's URLs name: its packed name with -rz.
std::string namedFile(const std::string& destination) {
    return krPF1to2dumpIsOptionR() == 2 ? destination + ".gz" : destination;
}

// "_<n>" before the first "." of the file name, or at its end.
std::string numberedName(const fs::path& file, std::size_t number) {
    std::string name = file.filename().native();
    const std::string mark = std::string("_").append(std::to_string(number));
    const std::size_t dot = name.find('.');
    name.insert(dot == std::string::npos ? name.size() : dot, mark);
    return (file.parent_path() / name).native();
}

bool isTakenByRun(const std::string& file) {
    return claimOfFile(file) != nullptr || claimOfSource(file) != nullptr;
}

// A name the converter makes up is only ever one that no file has yet and
// no file of this conversion takes; it is put in place without replacing a
// file that appears there meanwhile (inline_recursion.h). A name that cannot
// be looked at (too long, its folder no folder) is no free one, and neither
// is any later number: nothing then, with errno set.
std::optional<std::string> inventedDestination(const fs::path& natural) {
    for (std::size_t number = 1;; ++number) {
        const std::string candidate = numberedName(natural, number);
        const std::string named = namedFile(candidate);
        if (isTakenByRun(candidate) || isTakenByRun(named))
            continue;
        struct stat status;
        if (lstat(named.c_str(), &status) == 0)
            continue;
        if (errno != ENOENT)
            return std::nullopt;
        return candidate;
    }
}

// Whether gzip can be run; looked up once.
bool gzipIsRunnable() {
    static const bool runnable = isRunnable("gzip");
    return runnable;
}

// The claim of a source that no file named before: where its name puts it
// or, when a file of this conversion is already written or named there (the
// top output, a file of the same name packed and not), a free numbered name
// beside it. Nothing (reported) when it cannot be converted.
std::optional<LedgerClaim> newClaim(const VpUrlList& entry, const fs::path& source,
                                    const RunFolders& folders) {
    if ((entry.kind == VP_URL_GZIP || entry.kind == VP_URL_COMPRESS) && !gzipIsRunnable()) {
        krPFdumpError("gzip: %s: gzip is not on the PATH, and the inline '%s' needs it to be "
                      "unpacked: not converted.",
                      std::strerror(ENOENT), entry.source.c_str());
        return std::nullopt;
    }
    const fs::path below = source.lexically_relative(folders.sourceRoot).parent_path();
    LedgerClaim claim;
    claim.source = entry.source;
    claim.destination =
        placedName((fs::path(folders.destinationRoot) / below / entry.outputName).native());
    claim.named = namedFile(claim.destination);
    claim.kind = entry.kind;
    claim.name = entry.name;
    claim.holder = chainOfThisRun().back();
    if (claimOfFile(claim.destination) != nullptr || claimOfFile(claim.named) != nullptr) {
        const std::optional<std::string> invented = inventedDestination(claim.destination);
        if (!invented) {
            krPFdumpError("no free name is found for the conversion of '%s' beside '%s': %s: not "
                          "converted.",
                          entry.source.c_str(), claim.named.c_str(), std::strerror(errno));
            return std::nullopt;
        }
        claim.destination = *invented;
        claim.named = namedFile(claim.destination);
        claim.invented = true;
    } else if (!mayTakeDestination(claim)) {
        return std::nullopt;
    }
    return claim;
}

// Thrown out of the writer's walk: -rz cannot pack what it would convert,
// or the list of the conversion cannot be made (reported).
struct NoPacking {};
struct NoLedger {};

// Where the entry's file lies and where its conversion goes, and the URL
// that names the conversion from this run's output. False when the file
// lies outside the source root.
bool placeEntry(VpUrlList* entry, const std::string& path, std::string_view fragment,
                std::string_view url, const RunFolders& folders) {
    std::string relative(path);
    krPF1to2dumpModifyPath(relative);
    std::error_code error;
    const fs::path source = fs::weakly_canonical(folders.sourceFolder / relative, error);
    if (error || !isWithin(source, folders.sourceRoot))
        return false;
    const std::string sourceFile = sourceName(source.native());
    struct stat status;
    if (stat(sourceFile.c_str(), &status) != 0) {
        keepAsWritten(entry, url, VP_URL_MISSING);
        entry->source = sourceFile;
        return true;
    }
    entry->source = sourceFile;
    if (!isRunLedgerOpen() && (!openRunLedger() || (isTopRun() && !recordTopRunFiles())))
        throw NoLedger{};
    const LedgerClaim* claim = claimOfSource(sourceFile);
    if (claim == nullptr && !hasFailed(sourceFile)) {
        // Packing is checked for only when there is a file to pack, and
        // before any is written.
        if (krPF1to2dumpIsOptionR() == 2 && !gzipIsRunnable())
            throw NoPacking{};
        const std::optional<LedgerClaim> made = newClaim(*entry, source, folders);
        if (!made || !recordClaim(*made)) {
            // Said once: a file naming it later keeps its URL silently.
            if (!made)
                recordFailure(sourceFile);
            keepAsWritten(entry, url, VP_URL_REFUSED);
            entry->source = sourceFile;
            return true;
        }
    }
    // A URL names a conversion only while the record holds it made or
    // under way, and names this file as one to write again without it.
    if (hasFailed(sourceFile) || !recordNaming(chainOfThisRun().back(), sourceFile)) {
        keepAsWritten(entry, url, VP_URL_REFUSED);
        entry->source = sourceFile;
        return true;
    }
    claim = claimOfSource(sourceFile);
    entry->destination = claim->destination;
    entry->outputName = fs::path(claim->destination).filename().native();
    const std::string written =
        fs::path(claim->named).lexically_relative(folders.outputFolder).generic_string();
    entry->writtenUrl = escaped(percentEncoded(written) + std::string(fragment));
    return true;
}

void warnOutside(std::string_view url, const std::optional<RunFolders>& folders) {
    if (!krPF1to2dumpOptions().recursive)
        return;
    if (!folders) {
        krPFdumpWarning("Inline \"%.*s\" lies outside the destination folder: not converted.",
                        static_cast<int>(url.size()), url.data());
        return;
    }
    krPFdumpWarning("Inline \"%.*s\" lies outside the destination folder: not converted (only "
                    "the files below '%s', the input file's folder, are converted into '%s').",
                    static_cast<int>(url.size()), url.data(), folders->sourceRoot.c_str(),
                    folders->destinationRoot.c_str());
}

// A path that by its form names a folder: one inside the source root is
// said to be a folder, any other lies outside.
void keepFolder(VpUrlList* entry, std::string_view url, const std::string& path,
                const RunFolders& folders) {
    std::string relative(path);
    krPF1to2dumpModifyPath(relative);
    std::error_code error;
    std::string resolved = fs::weakly_canonical(folders.sourceFolder / relative, error).native();
    // A path ending in ".." of a folder that does not exist keeps a separator.
    while (resolved.size() > 1 && resolved.back() == kSeparator)
        resolved.pop_back();
    if (error || (resolved != folders.sourceRoot && !isWithin(resolved, folders.sourceRoot))) {
        keepAsWritten(entry, url, VP_URL_OUTSIDE);
        warnOutside(url, folders);
        return;
    }
    keepAsWritten(entry, url, VP_URL_FOLDER);
    krPFdumpWarning("Inline \"%.*s\" names a folder, not a file: not converted.",
                    static_cast<int>(url.size()), url.data());
}

// url is the string as the file wrote it.
void fillUrlEntry(VpUrlList* entry, std::string_view url) {
    const std::string value = unescaped(url);
    if (value.empty() || isRemoteUrl(value)) {
        keepAsWritten(entry, url, VP_URL_REMOTE);
        if (!value.empty() && krPF1to2dumpOptions().recursive)
            krPFdumpWarning("Inline \"%.*s\" is no local file: not converted.",
                            static_cast<int>(url.size()), url.data());
        return;
    }
    // A fragment names a place in the file, not a file: it stays in the URL.
    const std::size_t hash = value.find('#');
    const std::string_view fragment =
        hash == std::string::npos ? std::string_view{} : std::string_view(value).substr(hash);
    const std::string path = percentDecoded(std::string_view(value).substr(0, hash));
    // Only a place in the world that holds it.
    if (path.empty()) {
        keepAsWritten(entry, url, VP_URL_REMOTE);
        return;
    }
    const std::optional<RunFolders> folders = runFolders();
    // Without the folders of a run only the text can tell what climbs out.
    const bool climbsOut = folders ? false : leavesItsFolder(path);
    if (isAbsoluteName(path) || climbsOut || (!folders && isSeparator(path.back()))) {
        keepAsWritten(entry, url, VP_URL_OUTSIDE);
        warnOutside(url, folders);
        return;
    }
    if (folders && namesAFolder(path)) {
        keepFolder(entry, url, path, *folders);
        return;
    }
    // Either separator ends the folder part: a name holds neither.
    const std::size_t last = path.find_last_of("/\\");
    std::string_view file = path;
    if (last != std::string::npos) {
        entry->folder = path.substr(0, last);
        file = std::string_view(path).substr(last + 1);
    }
    entry->kind = compressionOf(file);
    if (entry->kind == VP_URL_GZIP)
        file.remove_suffix(3);
    else if (entry->kind == VP_URL_COMPRESS)
        file.remove_suffix(2);
    entry->name = file;
    entry->outputName = convertedName(entry->name);
    if (!folders) {
        std::string written;
        krPF1to2dumpSetPath(written, entry->folder.c_str());
        written += entry->outputName;
        if (krPF1to2dumpIsOptionR() == 2)
            written += ".gz";
        entry->writtenUrl = krPF1to2dumpIsOptionR() != 0
                                ? escaped(percentEncoded(written) + std::string(fragment))
                                : std::string(url);
        return;
    }
    if (!placeEntry(entry, path, fragment, url, *folders)) {
        keepAsWritten(entry, url, VP_URL_OUTSIDE);
        warnOutside(url, folders);
    }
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

std::vector<std::string> chainOfThisRun() {
    const KrConverterOptions& options = krPF1to2dumpOptions();
    // Only a run started by the top run was handed a chain: one given on a
    // user's command line would name files that no run records.
    if (!isTopRun() && !options.inlineChain.empty())
        return options.inlineChain;
    return {sourceName(options.inputFile)};
}

bool recordTopRunFiles() {
    const KrConverterOptions& options = krPF1to2dumpOptions();
    LedgerClaim top;
    top.source = sourceName(options.inputFile);
    top.destination = placedName(options.outputFile);
    top.named = top.destination;
    top.name = fs::path(options.inputFile).filename().native();
    return recordClaim(top);
}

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
    } catch (const NoLedger&) {
        return -1;
    } catch (const NoPacking&) {
        krPFdumpError("-rz packs the converted inline files with gzip, which is not found on the "
                      "PATH: nothing is converted.");
        return -1;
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
        forgetOnInterruption(temporary);
        std::error_code ignored;
        std::filesystem::remove_all(temporary, ignored);
    }
    if (krPF1to2dumpOptions().childRun) {
        krPFpopFileName();
    }
    krPF1to2dumpInitUrlList();
}
