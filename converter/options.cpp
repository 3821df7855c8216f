/*
 * Reads the converter's command line into the one option table that krPF1to2dumpOptions keeps, and
 * derives the source and destination folders from the file names. optionVRML clears the table and
 * the files, then readArguments walks the words in order: the first plain word is the input and
 * the second the output, each made absolute and handed to krPF1to2dumpNewDir, which sets the
 * folder and, for the output, creates it and compares the two resolved folders. Letter groups,
 * -space and the child-run options go through krPF1to2dumpNewOpt. After the walk, -r is refused
 * without an output or when the output is neither a regular file nor a new name.
 */
#include "options.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "parser_messages.h"
#include "paths.h"
#include "writer/output.h"
#include "writer_notices.h"

namespace {

// Only '/' separates folders here, so a name written with other separators has no folder part and
// folderOf gives "." for it.
constexpr char kSeparator = '/';

// The folder part of a file name: the text before its last separator, or "."
// when it has none.
std::string folderOf(std::string_view name) {
    // For example "/tmp/in/a.wrl" gives "/tmp/in" and a bare "a.wrl" gives ".".
    const std::size_t last = name.rfind(kSeparator);
    return last == std::string_view::npos ? std::string(".") : std::string(name.substr(0, last));
}

// The folder as the system resolves it; an empty or missing folder stands
// for the working folder.
std::optional<std::string> resolvedFolder(const std::optional<std::string>& folder) {
    std::error_code error;
    const std::filesystem::path path = folder && !folder->empty() ? *folder : ".";
    // canonical follows links and resolves "." and "..", but it needs the folder to exist, so a
    // missing folder is reported and gives nothing.
    std::filesystem::path resolved = std::filesystem::canonical(path, error);
    if (error) {
        krPFdumpError("chdir: %s", error.message().c_str());
        return std::nullopt;
    }
    return resolved.string();
}

// Sets sameFolder by comparing the resolved forms, so "/a/b" and "/a/./b" count as one folder; -1
// when either cannot be resolved, leaving sameFolder as it was. It runs only after the destination
// was created, since resolving needs it to exist.
int testSameFolder() {
    KrConverterOptions& options = krPF1to2dumpOptions();
    const std::optional<std::string> source = resolvedFolder(options.srcDir);
    if (!source) {
        return -1;
    }
    const std::optional<std::string> destination = resolvedFolder(options.dstDir);
    if (!destination) {
        return -1;
    }
    options.sameFolder = *source == *destination ? 1 : 0;
    return 0;
}

// Writes straight to the standard error stream rather than through krPFdumpError, so the text
// carries only the prefix it is given; the format takes at most one %s.
void optionError(const char* format, const char* argument = nullptr) {
    std::fprintf(stderr, format, argument);
    std::fflush(stderr);
}

// Any width an int holds: the writer bounds a line's indentation whatever
// the unit, so a huge one cannot make the output grow.
std::optional<int> parseSpace(const char* text) {
    // A null or empty text gives nothing.
    if (!text || !*text) {
        return std::nullopt;
    }
    char* end = nullptr;
    errno = 0;
    // errno is cleared first so that an ERANGE left by an earlier call is not taken for an
    // overflow here.
    const long value = std::strtol(text, &end, 10);
    // "4" gives 4; "4x", "0", "-2" or a value past INT_MAX give nothing.
    if (*end != '\0' || errno == ERANGE || value < 1 || value > INT_MAX) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

// "-" followed by any number of r, z and v. Sets the flags only when the
// whole group is valid.
bool optionLetters(const char* argument, bool& rSeen) {
    // The first pass checks every letter before any takes effect, so "-rq" sets nothing and the
    // caller reports it as an invalid option. A lone "-" has no letters, passes both passes and
    // counts as a letter group.
    for (const char* letter = argument + 1; *letter; ++letter) {
        if (std::strchr("rzv", *letter) == nullptr) {
            return false;
        }
    }
    for (const char* letter = argument + 1; *letter; ++letter) {
        switch (*letter) {
        case 'r':
            krPF1to2dumpNewOpt(nullptr, KR_OPTION_R);
            rSeen = true;
            break;
        case 'z':
            krPF1to2dumpNewOpt(nullptr, KR_OPTION_Z);
            break;
        // After the first pass only 'v' can reach here.
        default:
            krPF1to2dumpNewOpt(nullptr, KR_OPTION_V);
            break;
        }
    }
    return true;
}

// -r writes its inline files beside the output, and the output is written
// again when an inline fails: only a regular file (or a new name) can be
// written so. What the output is instead, or nothing.
std::optional<std::string> whatOutputIsInstead(const std::string& output) {
    // lstat does not follow a link, so a link is reported as a link. Any lstat failure, a missing
    // name among them, gives nothing and the name is taken as new.
    struct stat status;
    if (lstat(output.c_str(), &status) != 0 || S_ISREG(status.st_mode))
        return std::nullopt;
    if (S_ISLNK(status.st_mode))
        return "a symbolic link";
    if (S_ISDIR(status.st_mode))
        return "a folder";
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))
        return "a device";
    if (S_ISFIFO(status.st_mode))
        return "a pipe";
    return "not a regular file";
}

// The first file word is the input and the next the output; readArguments refuses a third before
// calling. The count rises before krPF1to2dumpNewDir runs, so a failure there still counts the
// word.
int fileArgument(const char* argument, KrCommandLineFiles& files, int& fileCount) {
    KrConverterOptions& options = krPF1to2dumpOptions();
    const int kind = fileCount == 0 ? KR_DIR_INPUT : KR_DIR_OUTPUT;
    std::optional<std::string> name = absoluteFile(argument);
    if (!name) {
        krPFdumpError("cannot make an absolute file name of %s.", argument);
        return -1;
    }
    (kind == KR_DIR_INPUT ? files.input : files.output) = *name;
    (kind == KR_DIR_INPUT ? options.inputFile : options.outputFile) = *name;
    ++fileCount;
    return krPF1to2dumpNewDir(name->c_str(), kind);
}

} // namespace

// A function-local static: one table for the whole process, built on first use.
KrConverterOptions& krPF1to2dumpOptions() {
    static KrConverterOptions options;
    return options;
}

// Always 0; an unknown kind changes nothing. The const char* fields keep the pointer given, so the
// caller's text must outlive the table; mainFile and inlineChain hold copies.
int krPF1to2dumpNewOpt(const char* value, int kind) {
    KrConverterOptions& options = krPF1to2dumpOptions();
    switch (kind) {
    case KR_OPTION_PROGRAM:
        options.programName = value;
        break;
    case KR_OPTION_SPACE:
        options.indentText = value;
        break;
    case KR_OPTION_R:
        options.recursive = 1;
        break;
    case KR_OPTION_Z:
        options.compress = 1;
        break;
    case KR_OPTION_V:
        options.verbose = 1;
        break;
    case KR_OPTION_SDIR:
        options.srcDirOption = value;
        break;
    case KR_OPTION_DDIR:
        options.dstDirOption = value;
        break;
    case KR_OPTION_CHAIN:
        options.inlineChain.emplace_back(value);
        break;
    case KR_OPTION_MFILE:
        // The run is marked a child run only when krPFaddFileName accepts the name.
        if (krPFaddFileName(value) == 0) {
            options.childRun = 1;
            options.mainFile = value;
        }
        break;
    default:
        break;
    }
    return 0;
}

int krPF1to2dumpNewDir(const char* name, int kind) {
    KrConverterOptions& options = krPF1to2dumpOptions();
    if (kind == KR_DIR_INPUT) {
        // -SDIR and -DDIR are read here, when the file word is met, so they take effect only when
        // they come before the file word on the command line.
        options.srcDir = options.srcDirOption ? options.srcDirOption : folderOf(name);
        return 0;
    }
    if (kind != KR_DIR_OUTPUT) {
        return -1;
    }
    options.dstDir = options.dstDirOption ? options.dstDirOption : folderOf(name);
    // The destination is created before the comparison because resolving it requires it to exist.
    if (krPFdumpMkDir(options.dstDir->c_str()) != 0) {
        return -1;
    }
    return testSameFolder();
}

void krPF1to2dumpInitUrlList() {
    krPF1to2dumpOptions() = KrConverterOptions{};
}

int krPF1to2dumpIsOptionR() {
    const KrConverterOptions& options = krPF1to2dumpOptions();
    if (!options.recursive) {
        return 0;
    }
    // Compression without -r gives 0.
    return options.compress ? 2 : 1;
}

const char* krPF1to2dumpGetSrcDir() {
    const KrConverterOptions& options = krPF1to2dumpOptions();
    // Null until the input file word has set the folder.
    return options.srcDir ? options.srcDir->c_str() : nullptr;
}

const char* krPF1to2dumpGetDstDir() {
    const KrConverterOptions& options = krPF1to2dumpOptions();
    return options.dstDir ? options.dstDir->c_str() : nullptr;
}

const char* krPF1to2dumpGetTmpDir() {
    const KrConverterOptions& options = krPF1to2dumpOptions();
    // Null while no temporary folder is recorded.
    return options.tmpDir ? options.tmpDir->c_str() : nullptr;
}

const char* krPF1to2GetVersionDate() {
    return "Sep 20, 1996";
}

// Used for refusals; -help passes stdout to the other overload instead.
void usageVRML(const char* programName) {
    usageVRML(programName, stderr);
}

void usageVRML(const char* programName, std::FILE* stream) {
    std::fprintf(stream, "Usage: %s infile [outfile] [-space N] [-r[z][v]] [-help] [--version]\n",
                 programName);
    std::fputs("\n"
               " infile    the VRML 1.0 file name\n"
               " outfile   the VRML 2.0 file name\n"
               "           If this option is not specified, the result is outputed to stdout.\n"
               " -space N  indents each level by N blanks instead of a tab.\n"
               " -r[z][v]  r -- If WWWInline node exists in input file, the recursive running.\n"
               "                It must be specified output file.\n"
               "           z -- It is compressed output file.\n"
               "           v -- verbose. show running message.\n"
               " -help     show this message (also -h, --help).\n"
               " --version show the version.\n"
               "\n"
               " Exit status: 0 converted, 1 a file that cannot be converted, 2 a wrong\n"
               " command line.\n"
               "\n",
               stream);
    std::fprintf(stream, " version %s - %s\n\n", krPF1to2GetVersionNo(), krPF1to2GetVersionDate());
    std::fflush(stream);
}

namespace {

// The whole walk of the arguments; the caller clears up after a refusal.
KrOptionResult readArguments(int argc, char** argv, KrCommandLineFiles& files,
                             const char* programName) {
    // fileCount counts file words; lettersSeen and rSeen shape the checks after the walk.
    int fileCount = 0;
    bool lettersSeen = false;
    bool rSeen = false;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        const std::string_view word(argument);
        // A word that is empty or does not begin with '-' is a file name.
        if (word.empty() || word.front() != '-') {
            if (fileCount == 2) {
                optionError("Error: Invalid option - %s\n\n", argument);
                return KR_OPTIONS_REFUSED;
            }
            // FAILED rather than REFUSED: the cause was already reported, and no usage follows.
            if (fileArgument(argument, files, fileCount) != 0)
                return KR_OPTIONS_FAILED;
        } else if (word == "-help" || word == "-h" || word == "--help") {
            usageVRML(programName, stdout);
            return KR_OPTIONS_SHOWN;
        } else if (word == "--version") {
            std::printf("%s version %s - %s\n", programName, krPF1to2GetVersionNo(),
                        krPF1to2GetVersionDate());
            std::fflush(stdout);
            return KR_OPTIONS_SHOWN;
        } else if (word == "-space") {
            // -space needs a following word, which is taken as its value and skipped by the loop.
            if (i + 1 >= argc) {
                optionError("Error: Not value after -space option.\n\n");
                return KR_OPTIONS_REFUSED;
            }
            const char* value = argv[++i];
            const std::optional<int> spaces = parseSpace(value);
            if (!spaces) {
                optionError("Error: Invalid value for -space option.\n\n");
                return KR_OPTIONS_REFUSED;
            }
            // The indentation is set first; the value is then recorded as written so child runs
            // get the same text.
            if (krPF1to2dumpNewIndent(*spaces) != 0)
                return KR_OPTIONS_FAILED;
            krPF1to2dumpNewOpt(value, KR_OPTION_SPACE);
        } else if (word == "-SDIR" || word == "-DDIR" || word == "-MFILE" || word == "-CHAIN") {
            // These take the next word as their value; without one the refusal prints only the
            // usage. For example "-DDIR /out" records "/out" as the destination folder option.
            if (i + 1 >= argc)
                return KR_OPTIONS_REFUSED;
            const int kind = word == "-SDIR"    ? KR_OPTION_SDIR
                             : word == "-DDIR"  ? KR_OPTION_DDIR
                             : word == "-CHAIN" ? KR_OPTION_CHAIN
                                                : KR_OPTION_MFILE;
            krPF1to2dumpNewOpt(argv[++i], kind);
        } else if (optionLetters(argument, rSeen)) {
            lettersSeen = true;
        } else {
            optionError("Error: Invalid option - %s\n\n", argument);
            return KR_OPTIONS_REFUSED;
        }
    }
    // Without a file the command line is refused; a letter group alone adds its own reason before
    // the usage.
    if (fileCount == 0) {
        // Without a file and a letter group the usage alone says it all.
        if (lettersSeen)
            optionError("Error: No input file is given.\n\n");
        return KR_OPTIONS_REFUSED;
    }
    // -r needs an output file to write its inline files beside.
    if (files.output.empty() && rSeen) {
        optionError("Error: If -r option is specified, it must be specified output file.\n\n");
        return KR_OPTIONS_REFUSED;
    }
    // The kind of the output is checked only with -r.
    if (rSeen)
        if (const std::optional<std::string> instead = whatOutputIsInstead(files.output)) {
            const std::string reason = "Error: -r writes the inline files beside the output, "
                                       "which must be a regular file or a new name: '" +
                                       files.output + "' is " + *instead + ".\n\n";
            optionError("%s", reason.c_str());
            return KR_OPTIONS_REFUSED;
        }
    return KR_OPTIONS_CONVERT;
}

} // namespace

// The table and files are cleared first, so each call starts from nothing whatever an earlier call
// left.
KrOptionResult optionVRML(int argc, char** argv, KrCommandLineFiles& files) {
    krPF1to2dumpInitUrlList();
    files = KrCommandLineFiles{};
    // A fixed name stands in when argv[0] is missing, for the usage and version texts.
    const char* programName = argc > 0 && argv[0] ? argv[0] : "quillet";
    const KrOptionResult result = readArguments(argc, argv, files, programName);
    // Only a refusal prints the usage here: SHOWN has already printed its text and FAILED was
    // reported.
    if (result == KR_OPTIONS_REFUSED)
        usageVRML(programName);
    if (result == KR_OPTIONS_CONVERT)
        krPF1to2dumpNewOpt(argv[0], KR_OPTION_PROGRAM);
    return result;
}
