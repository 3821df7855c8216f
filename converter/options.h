// The converter's command line and the option table that the writer and the
// inline recursion read.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

struct VpUrlList;

// What the command line asked for, and the folders derived from the file
// names. Cleared as a whole by krPF1to2dumpInitUrlList.
struct KrConverterOptions {
    int verbose = 0;
    int recursive = 0;
    int compress = 0;
    int sameFolder = 0; // source and destination are the same folder
    int childRun = 0;   // -MFILE given: the main file is the one a parent run handed down
    const char* programName = nullptr;
    const char* indentText = nullptr;  // -space as written, passed on to child runs
    std::optional<std::string> tmpDir; // made by this run's recursion, removed with the list
    std::optional<std::string> srcDir;
    std::optional<std::string> dstDir;
    const char* srcDirOption = nullptr; // -SDIR
    const char* dstDirOption = nullptr; // -DDIR
    std::optional<std::string> mainFile;
    std::string inputFile;  // absolute, as given on the command line
    std::string outputFile; // absolute; empty for standard output
    // The source files of the runs that led to this one, the top run's first
    // and this run's own last: an inline naming one of them is a cycle.
    std::vector<std::string> inlineChain;
    VpUrlList* urlHead = nullptr;
    VpUrlList* urlTail = nullptr;
};

KrConverterOptions& krPF1to2dumpOptions();

enum KrOptionKind : int {
    KR_OPTION_PROGRAM = 1,
    KR_OPTION_SPACE = 2,
    KR_OPTION_R = 3,
    KR_OPTION_Z = 4,
    KR_OPTION_V = 5,
    KR_OPTION_SDIR = 6,
    KR_OPTION_DDIR = 7,
    KR_OPTION_MFILE = 8,
    KR_OPTION_CHAIN = 9, // -CHAIN: one file of the chain of inlines, handed down by a parent run
};

enum KrDirKind : int { KR_DIR_INPUT = 1, KR_DIR_OUTPUT = 2 };

int krPF1to2dumpNewOpt(const char* value, int kind);
// Sets the source (input) or destination (output) folder; the destination is
// created. 0, -1 or -5.
int krPF1to2dumpNewDir(const char* name, int kind);
void krPF1to2dumpInitUrlList();
// 0 without r; 1 with r and without z; 2 with r and z.
int krPF1to2dumpIsOptionR();
const char* krPF1to2dumpGetSrcDir();
const char* krPF1to2dumpGetDstDir();
const char* krPF1to2dumpGetTmpDir();
const char* krPF1to2GetVersionDate();

// The file names a command line gave, both absolute; empty when not given.
struct KrCommandLineFiles {
    std::string input;
    std::string output;
};

// How the option step ends.
enum KrOptionResult : int {
    KR_OPTIONS_CONVERT = 0, // go on with the conversion
    KR_OPTIONS_SHOWN = 1,   // the usage or the version was asked for and printed
    KR_OPTIONS_REFUSED = 2, // a wrong command line: the reason and the usage printed
    KR_OPTIONS_FAILED = 3,  // a file or folder it names could not be prepared (reported)
};

// Reads the command line into the option table and files.
KrOptionResult optionVRML(int argc, char** argv, KrCommandLineFiles& files);
// The usage text on the standard error stream (on stream when given).
void usageVRML(const char* programName);
void usageVRML(const char* programName, std::FILE* stream);
