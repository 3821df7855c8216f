// The inline files that the writer records, converted after the main file by
// running the converter again for each one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// How a recorded URL is converted.
struct VpUrlList;

enum VpUrlKind : int32_t {
    VP_URL_PLAIN = 0,
    VP_URL_GZIP = 1,     // the name ended in ".gz"
    VP_URL_COMPRESS = 2, // the name ended in ".Z"
    VP_URL_REMOTE = 3,   // a "scheme://" URL or an empty one: never converted
    VP_URL_OUTSIDE = 4,  // absolute, or lying outside the source folder: never converted
    VP_URL_MISSING = 5,  // no file where it points (with -r): never converted
    VP_URL_FOLDER = 6,   // names a folder, such as "." (with -r): never converted
    VP_URL_REFUSED = 7,  // a local file that this conversion cannot convert (reported)
};

// Whether the recursion converts the entry's file; the others are written
// with their URL as it stands.
bool isConvertedUrl(const VpUrlList& entry);

// One recorded URL, in the order the Inline nodes were written.
struct VpUrlList {
    VpUrlList* previous;
    VpUrlList* next;
    int32_t kind;
    // The URL's path as a file name (its string escapes and "%XX" escapes
    // undone, its "#" fragment cut off), cut at its last separator.
    std::string folder;     // before the last separator; empty when there is none
    std::string name;       // after it, without the compression suffix
    std::string outputName; // the converted file's name, or the whole URL (remote)
    // With -r, where the file lies (sourceName, relative to the file that
    // names it) and where its conversion goes: the place the first file
    // naming it fixed for the whole conversion (run_ledger.h); empty when it
    // is not converted.
    std::string source;
    std::string destination;
    // The URL the Inline writer prints, escaped as a string of the output,
    // with the fragment of the URL read.
    std::string writtenUrl;
};

// Records url at the tail. 0, or -5 (reported) when out of memory; a failed
// entry is not kept.
int krPF1to2dumpAddUrlList(const char* url);
int krPF1to2dumpNewUrlList(VpUrlList** entry);
int krPF1to2dumpSetUrlList(VpUrlList* entry, const char* url);
VpUrlList* krPF1to2dumpGetHeadUrlList();
VpUrlList* krPF1to2dumpGetTailUrlList();
// Appends folder with the platform's separators and a separator behind it;
// nothing for a null or empty folder.
void krPF1to2dumpSetPath(std::string& path, const char* folder);
void krPF1to2dumpModifyPath(std::string& path);

// The sources of the runs that led to this one (placedName), the top run's
// input first and this run's own source, the file holding the URLs it
// writes, last: an inline naming one of them is a cycle.
std::vector<std::string> chainOfThisRun();
// The top run's record of its own input, whose conversion it writes itself:
// a URL naming the input names the output. False (reported) when it cannot
// be recorded.
bool recordTopRunFiles();

// Frees the list, removes the temporary folder and clears the option table.
void krPF1to2dumpDeleteUrlList();
