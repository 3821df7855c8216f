#include "host/url_names.h"

#include <array>
#include <cctype>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/diagnostics.h"
#include "host/folders.h"

namespace {

// --- URL resolution ----------------------------------------------------------

bool isSchemeCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

bool isDrive(std::string_view text) {
    return text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) &&
           (text[1] == '|' || text[1] == ':') && (text.size() == 2 || text[2] == '/');
}

// The part of a URL that dot segments never remove: the scheme and the site
// ("http://host"), and a drive that opens the path ("file:///C|"). A plain
// path has none.
std::size_t rootLength(std::string_view url) {
    const std::size_t scheme = urlSchemeLength(std::string(url).c_str());
    if (scheme == 0)
        return 0;
    std::size_t position = scheme + 1;
    if (url.substr(position, 2) == "//") {
        const std::size_t pathStart = url.find('/', position + 2);
        position = pathStart == std::string_view::npos ? url.size() : pathStart;
    }
    const std::string_view path = url.substr(position);
    const std::size_t driveAt = path.starts_with('/') ? 1 : 0;
    if (isDrive(path.substr(driveAt)))
        position += driveAt + 2;
    return position;
}

// Where the path segment that starts at `from` ends: at the next "/".
std::size_t segmentEnd(std::string_view text, std::size_t from) {
    const std::size_t slash = text.find('/', from);
    return slash == std::string_view::npos ? text.size() : slash;
}

// Takes "/./" and "<segment>/../" out of the path, reading it from the start;
// a step taken out lets the segment before it meet what follows. A parent
// step never climbs into the scheme, the site or the drive (the text before
// `lower`): where there is no segment above it to take away, the path is
// left as written from there on. A relative path stays relative. Each
// segment is copied or dropped once, so the time is linear.
std::string removeDotSegments(std::string_view text, std::size_t lower) {
    std::string out(text.substr(0, lower));
    std::vector<std::size_t> kept; // where each segment kept so far starts in out
    // The first segment of a relative path has no "/" in front.
    bool firstWithoutSlash = false;
    const auto keepFirstSegment = [&](std::size_t from) {
        const std::size_t end = segmentEnd(text, from);
        kept.push_back(out.size());
        out.append(text.substr(from, end - from));
        firstWithoutSlash = true;
        return end;
    };
    std::size_t at = lower;
    if (at < text.size() && text[at] != '/')
        at = keepFirstSegment(at);
    while (at < text.size()) {
        const std::size_t end = segmentEnd(text, at + 1);
        const std::string_view segment = text.substr(at, end - at);
        // Only a step with a "/" after it is one.
        const bool followed = end < text.size();
        if (followed && segment == "/.") {
            at = end;
            continue;
        }
        if (followed && segment == "/..") {
            if (kept.empty()) {
                out.append(text.substr(at));
                break;
            }
            // The first segment goes with the "/" after the step.
            const bool first = firstWithoutSlash && kept.size() == 1;
            out.resize(kept.back());
            kept.pop_back();
            firstWithoutSlash = firstWithoutSlash && !first;
            at = first ? end + 1 : end;
            if (first && at < text.size() && text[at] != '/')
                at = keepFirstSegment(at);
            continue;
        }
        kept.push_back(out.size());
        out.append(segment);
        at = end;
    }
    return out;
}

// The URL with the dot segments of its path removed; the query and the
// fragment are not a path and stay as they are.
std::string normalize(std::string_view url) {
    const std::size_t root = rootLength(url);
    std::size_t pathEnd = url.find_first_of("?#", root);
    if (pathEnd == std::string_view::npos)
        pathEnd = url.size();
    return removeDotSegments(url.substr(0, pathEnd), root) + std::string(url.substr(pathEnd));
}

// Each leading "../" of a relative url climbs one folder from the base's
// own; a url that climbs above the base's first folder, or would climb into
// its site, names nothing.
std::optional<std::string> resolveRelative(std::string_view base, std::size_t root,
                                           std::string_view url) {
    std::size_t steps = 0;
    while (url.substr(3 * steps, 3) == "../")
        ++steps;
    std::size_t climb = steps;
    std::optional<std::size_t> cut;
    for (std::size_t at = base.size(); at-- > root;) {
        if (base[at] != '/')
            continue;
        if (climb == 0) {
            cut = at + 1;
            break;
        }
        --climb;
    }
    const std::string rest(url.substr(3 * steps));
    if (cut)
        return normalize(std::string(base.substr(0, *cut)) + rest);
    // A site named without a path is its own top folder.
    if (root > 0 && root == base.size() && steps == 0)
        return normalize(std::string(base) + "/" + rest);
    return std::nullopt;
}

std::optional<std::string> resolve(std::string_view base, std::string_view url) {
    const std::string urlText(url);
    if (krGetProtocolType(urlText.c_str()) != KR_PROTOCOL_NONE)
        return normalize(url);
    if (base.empty())
        return std::nullopt;
    const std::size_t root = rootLength(base);
    if (url.starts_with('/')) {
        // A plain absolute path is already where it points.
        if (root == 0)
            return normalize(url);
        return normalize(std::string(base.substr(0, root)) + std::string(url));
    }
    return resolveRelative(base, root, url);
}

// --- MIME types ----------------------------------------------------------------

struct MimeRow {
    int code;
    const char* mimeString;
};

// Several rows share a code: a name lists them all, in this order.
constexpr std::array<MimeRow, 18> kMimeRows = {{
    {0, "image/x-MS-bmp"},
    {1, "image/x-cmu-raster"},
    {2, "video/x-msvideo"},
    {3, "audio/x-wav"},
    {4, "x-world/x-vrml"},
    {5, "application/x-tcl"},
    {6, "application/x-kinemation"},
    {7, "image/jpeg"},
    {8, "image/gif"},
    {9, "application/x-gzip"},
    {10, "application/x-lha"},
    {11, "audio/x-mod"},
    {12, "application/x-java"},
    {12, "application/octet-stream"},
    {12, "application/java"},
    {13, "text/plain"},
    {9, "text/plain"},
    {14, nullptr},
}};

struct ExtensionWord {
    const char* word;
    int code;
};

// The last extension of a name, compared in any letter case.
constexpr ExtensionWord kLastExtensions[] = {
    {"bmp", 0},  {"ras", 1},  {"avi", 2},    {"wav", 3},  {"wrl", 4}, {"tcl", 5},
    {"wkn", 6},  {"jpeg", 7}, {"jpe", 7},    {"jpg", 7},  {"gif", 8}, {"gz", 9},
    {"lzh", 10}, {"mod", 11}, {"class", 12}, {"txt", 13},
};

// The extension before the last one, compared in exact case, dot included.
constexpr ExtensionWord kInnerExtensions[] = {
    {"bmp.", 0}, {"ras.", 1},  {"avi.", 2}, {"wav.", 3}, {"wrl.", 4}, {"tcl.", 5},    {"wkn.", 6},
    {"gif.", 8}, {"jpeg.", 7}, {"jpe.", 7}, {"jpg.", 7}, {"gz.", 9},  {"class.", 12}, {"txt.", 13},
};

// The extension a file of each code gets, by code; empty for none.
constexpr std::array<const char*, 15> kExtensionOfCode = {
    ".bmp", "", ".avi", ".wav", ".wrl",   ".tcl", ".wkn", ".jpg",
    ".gif", "", "",     ".mod", ".class", ".txt", "",
};

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

int lastExtensionCode(std::string_view rest) {
    for (const ExtensionWord& row : kLastExtensions) {
        if (equalsIgnoringCase(rest, row.word))
            return row.code;
    }
    return KR_MIME_UNKNOWN;
}

int innerExtensionCode(std::string_view rest) {
    for (const ExtensionWord& row : kInnerExtensions) {
        if (rest.starts_with(row.word))
            return row.code;
    }
    return KR_MIME_UNKNOWN;
}

// --- File names --------------------------------------------------------------

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string percentDecoded(std::string_view path) {
    std::string name;
    name.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '%' && i + 2 < path.size() && hexValue(path[i + 1]) >= 0 &&
            hexValue(path[i + 2]) >= 0) {
            const char byte = static_cast<char>(hexValue(path[i + 1]) * 16 + hexValue(path[i + 2]));
            if (byte != '\0') {
                name += byte;
                i += 2;
                continue;
            }
        }
        name += path[i];
    }
    return name;
}

namespace {

std::size_t lastSeparator(std::string_view name) {
    return name.find_last_of("\\/");
}

// Cuts a name at the first "." of its last component that is not the
// component's first character; the folders keep their dots.
void cutExtensions(std::string& name) {
    const std::size_t separator = lastSeparator(name);
    const std::size_t start = separator == std::string::npos ? 0 : separator + 1;
    const std::size_t dot = name.find('.', start + 1);
    if (dot != std::string::npos)
        name.resize(dot);
}

std::string& installationTmpFolder() {
    static std::string folder;
    return folder;
}

// Process-wide: the host's one starting place, which outlives every world.
std::string gRootUrl;

} // namespace

std::size_t urlSchemeLength(const char* text) {
    if (!text || !std::isalpha(static_cast<unsigned char>(text[0])))
        return 0;
    std::size_t length = 1;
    while (isSchemeCharacter(text[length]))
        ++length;
    return text[length] == ':' ? length : 0;
}

char* krParseAnchor(const char* base, const char* url) {
    static std::string result;
    const std::optional<std::string> resolved = resolve(base ? base : "", url ? url : "");
    if (!resolved) {
        const std::string text = std::string("absolute : ") + (base ? base : "") +
                                 ", relative : " + (url ? url : "") + "\n";
        krWarning("krDdeParseAnchor: %s", text.c_str());
        return nullptr;
    }
    result = *resolved;
    return result.data();
}

int krGetProtocolType(const char* url) {
    if (!url)
        return KR_PROTOCOL_NONE;
    const char* colon = std::strchr(url, ':');
    if (!colon)
        return KR_PROTOCOL_NONE;
    const std::string_view scheme(url, static_cast<std::size_t>(colon - url));
    if (equalsIgnoringCase(scheme, "file"))
        return KR_PROTOCOL_FILE;
    if (equalsIgnoringCase(scheme, "http"))
        return KR_PROTOCOL_HTTP;
    return KR_PROTOCOL_OTHER;
}

int krGetMimeType(const char* name) {
    const std::string_view text = name ? name : "";
    for (std::size_t i = text.size(); i-- > 1;) {
        if (text[i] != '.')
            continue;
        if (const int code = lastExtensionCode(text.substr(i + 1)); code != KR_MIME_UNKNOWN)
            return code;
    }
    return KR_MIME_UNKNOWN;
}

int krGetSecondMimeType(const char* name) {
    const std::string_view text = name ? name : "";
    bool passedLast = false;
    for (std::size_t i = text.size(); i-- > 1;) {
        if (text[i] != '.')
            continue;
        if (!passedLast) {
            passedLast = true;
            continue;
        }
        if (const int code = innerExtensionCode(text.substr(i + 1)); code != KR_MIME_UNKNOWN)
            return code;
    }
    return KR_MIME_UNKNOWN;
}

const char* krGetMimeString(const char* name) {
    return krGetMimeStringCnt(name, nullptr);
}

const char* krGetMimeStringCnt(const char* name, int* cursor) {
    const int code = krGetMimeType(name);
    const int start = cursor ? *cursor : 0;
    if (start < 0 || start >= static_cast<int>(kMimeRows.size()))
        return nullptr;
    for (int row = start; row < static_cast<int>(kMimeRows.size()); ++row) {
        if (kMimeRows[static_cast<std::size_t>(row)].code != code)
            continue;
        if (cursor)
            *cursor = row + 1;
        return kMimeRows[static_cast<std::size_t>(row)].mimeString;
    }
    return nullptr;
}

int krGetMimeTypeFromString(const char* mimeString) {
    if (!mimeString)
        return KR_MIME_UNKNOWN;
    for (const MimeRow& row : kMimeRows) {
        if (row.mimeString && std::strcmp(row.mimeString, mimeString) == 0)
            return row.code;
    }
    return KR_MIME_UNKNOWN;
}

const char* krTransUrl2File(const char* url) {
    static std::string name;
    const std::string_view text = url ? url : "";
    std::size_t start = std::min<std::size_t>(5, text.size());
    std::size_t slashes = 0;
    while (start + slashes < text.size() && text[start + slashes] == '/')
        ++slashes;
    // Three slashes open a local path; a fourth and fifth mark a network name.
    start += slashes <= 3 ? slashes : slashes - 2;

    name = percentDecoded(text.substr(start));
    for (char& c : name) {
        if (c == '/')
            c = '\\';
        else if (c == '|')
            c = ':';
    }
    return name.c_str();
}

const char* krTransFile2Url(const char* name) {
    static std::string url;
    std::string_view text = name ? name : "";
    url = text.starts_with("\\\\") ? "file://" : "file:///";
    for (char c : text) {
        if (c == ':')
            c = '|';
        else if (c == '\\')
            c = '/';
        url += c;
    }
    return url.c_str();
}

char* krMakeFilenameFromMime(int flag, const char* name, std::string& output, int mimeType) {
    const std::string_view text = name ? name : "";
    if (flag != 0) {
        output = text;
    } else {
        std::string& folder = installationTmpFolder();
        if (folder.empty()) {
            std::array<char, 1024> buffer{};
            if (krMFgetHxDirName(7, buffer.data(), static_cast<int>(buffer.size())) <= 0) {
                krError("krMakeFilenameFromMime: krMFgetHxDirName failed");
                return nullptr;
            }
            folder = buffer.data();
        }
        const std::size_t separator = lastSeparator(text);
        const std::string_view last =
            separator == std::string_view::npos ? text : text.substr(separator + 1);
        if (last.empty()) {
            krError("krMakeFilenameFromMime: invalid filename");
            return nullptr;
        }
        output = folder + std::string(last);
    }
    cutExtensions(output);
    if (mimeType >= 0 && mimeType < static_cast<int>(kExtensionOfCode.size()))
        output += kExtensionOfCode[static_cast<std::size_t>(mimeType)];
    return output.data();
}

int krPreProcessFile(int flag, const char* name, std::string& output) {
    const int code = krGetMimeType(name);
    if (code != KR_MIME_GIF && code != KR_MIME_JPEG) {
        output = name ? name : "";
        return 0;
    }
    // No build carries an image converter, so the input is never replaced and
    // never removed: only the name the shown file would get is made.
    if (!krMakeFilenameFromMime(flag, name, output, KR_MIME_BMP))
        return -1;
    return 0;
}

int krWwwSetRootUrl(const char* url) {
    gRootUrl = url ? url : "";
    return 0;
}

const char* krWwwGetRootUrl() {
    return gRootUrl.c_str();
}
