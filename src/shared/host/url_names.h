// URL names: resolution of a url against a base, protocol and MIME type codes,
// file names and "file:" URLs, names for loaded files and the root URL.
//
// The functions that give a name return it in a buffer of this module that
// the next call of the same function overwrites.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum KrMimeType : int32_t {
    KR_MIME_BMP = 0,
    KR_MIME_RASTER = 1,
    KR_MIME_AVI = 2,
    KR_MIME_WAV = 3,
    KR_MIME_VRML = 4,
    KR_MIME_TCL = 5,
    KR_MIME_KINEMATION = 6,
    KR_MIME_JPEG = 7,
    KR_MIME_GIF = 8,
    KR_MIME_GZIP = 9,
    KR_MIME_LHA = 10,
    KR_MIME_MOD = 11,
    KR_MIME_JAVA = 12,
    KR_MIME_TEXT = 13,
    KR_MIME_UNKNOWN = 14,
};

enum KrProtocolType : int32_t {
    KR_PROTOCOL_FILE = 0,
    KR_PROTOCOL_HTTP = 1,
    KR_PROTOCOL_OTHER = 2, // any other scheme; a drive letter counts as one
    KR_PROTOCOL_NONE = 3,
};

// The absolute URL of url against base, or null after a warning when a
// relative url has no usable base. URLs with a scheme of their own need no
// base; dot segments are removed and never climb above the root.
char* krParseAnchor(const char* base, const char* url);
int krGetProtocolType(const char* url);

int krGetMimeType(const char* name);
int krGetSecondMimeType(const char* name);
const char* krGetMimeString(const char* name);
// Lists the MIME strings of the name's type one by one: each call moves the
// cursor past the row it returns. Null after the last one.
const char* krGetMimeStringCnt(const char* name, int* cursor);
int krGetMimeTypeFromString(const char* mimeString);

const char* krTransUrl2File(const char* url);
const char* krTransFile2Url(const char* name);

// The name a loaded file of the given MIME code gets: beside the name (flag
// non-zero) or in the installation's temporary folder (flag 0), with its
// extensions replaced. output.c_str() as a writable pointer, or null.
char* krMakeFilenameFromMime(int flag, const char* name, std::string& output, int mimeType);
// The name under which a loaded image is shown; 0, or -1 when it cannot be made.
int krPreProcessFile(int flag, const char* name, std::string& output);

int krWwwSetRootUrl(const char* url);
const char* krWwwGetRootUrl();

// The length of the URL scheme that begins text when a ':' ends it, else 0.
// A single letter is a drive rather than a scheme to most callers.
std::size_t urlSchemeLength(const char* text);

// A URL's path as a file name: "%XX" stands for the byte XX. A "%" without
// two hexadecimal digits, and "%00" (which would cut the name short), stay
// as written.
std::string percentDecoded(std::string_view path);
