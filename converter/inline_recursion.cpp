#include "inline_recursion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "base/text_keys.h"
#include "interruption.h"
#include "options.h"
#include "paths.h"
#include "process_runner.h"
#include "run_ledger.h"
#include "url_list.h"
#include "writer/output_file.h"
#include "writer_notices.h"

namespace fs = std::filesystem;

namespace {

constexpr char kSeparator = '/';

// A program reads a word starting with "-" as an option; a path never may.
std::string asPathWord(std::string path) {
    return !path.empty() && path.front() == '-' ? "./" + path : path;
}

void appendFolder(std::string& path, const char* folder) {
    if (folder == nullptr || folder[0] == '\0' || std::string_view(folder) == ".")
        return;
    path += folder;
    path += kSeparator;
}

std::string unpackedFile(const VpUrlList& entry) {
    std::string path;
    krPF1to2dumpSetTmpDir(path);
    return path + entry.name;
}

// The file an entry's conversion ends as: compressed with -rz.
std::string finalFile(const VpUrlList& entry) {
    return krPF1to2dumpIsOptionR() == 2 ? entry.destination + ".gz" : entry.destination;
}

std::string joined(const std::vector<std::string>& words, std::size_t from = 0) {
    std::string text;
    for (std::size_t i = from; i < words.size(); ++i) {
        if (!text.empty())
            text += ' ';
        text += words[i];
    }
    return text;
}

// The same file however it is named: both made absolute with "." and ".."
// resolved, links followed where they exist.
std::string comparableName(const std::string& name) {
    std::error_code error;
    fs::path resolved = fs::weakly_canonical(fs::absolute(name, error), error);
    return error ? name : resolved.string();
}

// The chain of source files from the top run to this one: a child run is
// handed it by its parent; the top run starts it with its main file.
std::vector<std::string> chainOfThisRun() {
    const KrConverterOptions& options = krPF1to2dumpOptions();
    if (!options.inlineChain.empty())
        return options.inlineChain;
    const std::string& main = options.childRun && options.mainFile ? *options.mainFile
                                                                    : writerMainFile();
    return {main.empty() ? options.inputFile : main};
}

bool isInChain(const std::vector<std::string>& chain, const std::string& file) {
    const std::string name = comparableName(file);
    for (const std::string& link : chain)
        if (comparableName(link) == name)
            return true;
    return false;
}

// The temporary folder of the unpacked files: a new folder of a unique name
// inside the destination, so that nothing of anyone else is touched.
bool makeTemporaryFolder() {
    KrConverterOptions& options = krPF1to2dumpOptions();
    if (options.tmpDir)
        return true;
    std::string pattern;
    krPF1to2dumpSetDstDir(pattern);
    pattern += "_tmp_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        krPFdumpError("mkdtemp: cannot make a temporary folder %s.", pattern.c_str());
        return false;
    }
    options.tmpDir = pattern;
    removeOnInterruption(options.tmpDir->c_str());
    return true;
}

// A VRML 1.0 world at the place of a conversion is a source (of this run or
// of a later one): a conversion never overwrites it.
bool holdsVrml1World(const std::string& file) {
    constexpr std::string_view kHeader = "#VRML V1.0";
    const int descriptor = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    char start[kHeader.size()];
    const ssize_t got = read(descriptor, start, sizeof start);
    close(descriptor);
    return got == static_cast<ssize_t>(kHeader.size()) &&
           std::string_view(start, sizeof start) == kHeader;
}

bool isWithinFolder(const fs::path& path, const fs::path& folder) {
    const fs::path relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

// The destination folder, made; false (reported) when it would lie outside
// the destination root, through a symbolic link of the folder tree.
bool makeDestinationFolder(const VpUrlList& entry) {
    std::error_code error;
    const fs::path folder = fs::path(entry.destination).parent_path();
    const fs::path root = fs::canonical(krPF1to2dumpGetDstDir(), error);
    const fs::path resolved = fs::weakly_canonical(folder, error);
    if (error || (resolved != root && !isWithinFolder(resolved, root))) {
        krPFdumpError("the conversion of '%s' would be written outside the destination folder, "
                      "to '%s': not converted.",
                      entry.source.c_str(), resolved.c_str());
        return false;
    }
    return krPFdumpMkDir(folder.c_str()) == 0;
}

// Runs command with its standard output into the new file open as output,
// which it closes. A packed inline may unpack to at most mostBytes.
bool runIntoFile(const KrCommand& command, int output, long long mostBytes,
                 const std::string& packed) {
    if (krPF1to2dumpOptions().verbose) {
        std::fprintf(stderr, "%s ... wait\n", command.shown.c_str());
        std::fflush(stderr);
    }
    bool tooMuch = false;
    const bool done = spawnIntoFile(command.program, command.words, output, mostBytes, &tooMuch);
    if (close(output) != 0)
        return false;
    if (tooMuch)
        krPFdumpError("'%s' unpacks to more than %lld bytes (64 times its size, at least 16 MB "
                      "and at most 1 GB): not converted.",
                      packed.c_str(), mostBytes);
    return done;
}

// What a packed file may unpack to: text packs well, a bomb far better.
long long mostUnpackedBytes(const std::string& packed) {
    constexpr long long kLeast = 16LL << 20;
    constexpr long long kMost = 1LL << 30;
    std::error_code error;
    const auto size = static_cast<long long>(fs::file_size(packed, error));
    if (error)
        return kLeast;
    return std::min(kMost, std::max(kLeast, size * 64));
}

// unpacked is the entry's unpacked file; the interruption keeps its text
// until the caller forgets it.
bool unpackEntry(const VpUrlList& entry, const KrCommand& expand, const std::string& unpacked) {
    // The name lies in the run's own temporary folder: known to the
    // interruption before the file exists, it can be no one else's file.
    removeOnInterruption(unpacked.c_str());
    const int output =
        open(unpacked.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (output < 0) {
        krPFdumpError("%s: %s", unpacked.c_str(), std::strerror(errno));
        forgetOnInterruption(unpacked.c_str());
        return false;
    }
    const bool done = runIntoFile(expand, output, mostUnpackedBytes(entry.source), entry.source);
    if (!done) {
        krPFdumpUnLink(unpacked.c_str());
        forgetOnInterruption(unpacked.c_str());
    }
    return done;
}

// gzip into a new file beside the converted one, which then takes the place
// of the compressed name: nothing is written through a link found there.
bool compressEntry(const VpUrlList& entry) {
    const KrCommand command = krPF1to2dumpMkCompress(entry);
    const std::string packed = finalFile(entry);
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on a
    // literal added to a temporary string.
    std::string hidden = ".";
    hidden += fs::path(packed).filename().string();
    hidden += ".XXXXXX";
    std::string temporary = fs::path(packed).parent_path() / hidden;
    const int made = createRemovedOnInterruption(temporary);
    if (made < 0) {
        krPFdumpError("%s: %s", temporary.c_str(), std::strerror(errno));
        return false;
    }
    // Without these permissions the file stays its owner's alone: still sound.
    (void)fchmod(made, modeFor(packed.c_str()));
    bool done = runIntoFile(command, made, -1, entry.destination);
    if (done && rename(temporary.c_str(), packed.c_str()) != 0) {
        krPFdumpError("cannot write '%s': %s.", packed.c_str(), std::strerror(errno));
        done = false;
    }
    if (done)
        krPFdumpUnLink(entry.destination.c_str());
    else
        krPFdumpUnLink(temporary.c_str());
    forgetOnInterruption(temporary.c_str());
    return done;
}

// Whether this conversion may write the entry's file; false (reported) when
// the file to read was written by this conversion or the file to write is
// one that a conversion reads.
bool mayConvert(const VpUrlList& entry) {
    if (isDestinationOfRun(entry.source)) {
        krPFdumpError("'%s' was written by this conversion: it is not converted again.",
                      entry.source.c_str());
        return false;
    }
    if (isSourceOfRun(entry.destination) || isSourceOfRun(finalFile(entry)) ||
        holdsVrml1World(entry.destination)) {
        krPFdumpError("converting '%s' would overwrite '%s', a VRML 1.0 file: not converted.",
                      entry.source.c_str(), entry.destination.c_str());
        return false;
    }
    return true;
}

// Converts one entry in a child run of its own; chain ends with the entry's
// source. True when it was converted.
bool convertEntry(const VpUrlList& entry, const std::vector<std::string>& chain) {
    if (!mayConvert(entry))
        return false;
    recordSourceOfRun(entry.source);
    recordDestinationOfRun(entry.destination);
    recordDestinationOfRun(finalFile(entry));
    if (!makeDestinationFolder(entry))
        return false;
    bool unpacked = false;
    // Alive until the file is gone: the interruption holds its text, and the
    // top run unpacks file after file.
    std::string unpackedName;
    if (std::optional<KrCommand> expand = krPF1to2dumpMkExpand(entry)) {
        if (!makeTemporaryFolder())
            return false;
        expand = krPF1to2dumpMkExpand(entry);
        unpackedName = unpackedFile(entry);
        if (!unpackEntry(entry, *expand, unpackedName))
            return false;
        unpacked = true;
    }
    KrCommand child = krPF1to2dumpMkCommand(entry, unpacked);
    for (const std::string& link : chain) {
        child.words.push_back("-CHAIN");
        child.words.push_back(link);
    }
    if (runLedgerDescriptor() >= 0) {
        child.words.push_back("-LEDGER");
        child.words.push_back(std::to_string(runLedgerDescriptor()));
    }
    bool converted = krPF1to2dumpSystem(child) == 0;
    if (converted && krPF1to2dumpIsOptionR() == 2)
        converted = compressEntry(entry);
    if (unpacked) {
        krPFdumpUnLink(unpackedName.c_str());
        forgetOnInterruption(unpackedName.c_str());
    }
    return converted;
}

// The top run converts every file of the conversion, one child run at a
// time, in the order the files were first named; a child run only writes
// its own file, naming its inline files in the ledger, which puts them at
// the end of the queue. So a conversion holds two processes at a time
// however deep its inlines go. False when any file was not converted.
bool convertQueue(const std::vector<std::string>& topChain) {
    // Each converted source and the file that named it first: the chain of
    // inlines a child run is handed, walked up to the top run's file.
    TextMap<std::string> holders;
    const auto chainOf = [&](const LedgerClaim& claim) {
        std::vector<std::string> links{claim.source};
        // A holder was converted before what it names: the walk ends.
        for (auto holder = holders.find(claim.holder);
             holder != holders.end() && links.size() <= holders.size();
             holder = holders.find(holder->second))
            links.push_back(holder->first);
        links.insert(links.end(), topChain.rbegin(), topChain.rend());
        std::reverse(links.begin(), links.end());
        return links;
    };
    bool converted = true;
    std::size_t seen = 0;
    for (std::vector<LedgerClaim> fresh = claimsAfter(seen); !fresh.empty();
         fresh = claimsAfter(seen)) {
        for (const LedgerClaim& claim : fresh) {
            if (claim.holder.empty())
                continue;
            VpUrlList entry{};
            entry.kind = claim.kind;
            entry.name = claim.name;
            entry.source = claim.source;
            entry.destination = claim.destination;
            if (!convertEntry(entry, chainOf(claim)))
                converted = false;
            holders.emplace(claim.source, claim.holder);
        }
    }
    return converted;
}

// A file the writer recorded that is converted by no run: reported here,
// after the writing, as a failure of the conversion.
void reportMissing(const VpUrlList& entry) {
    krPFdumpError("inline \"%s\" names '%s', which does not exist: its URL is kept as it "
                  "stands.",
                  entry.outputName.c_str(), entry.source.c_str());
}

} // namespace

void krPF1to2dumpSetSrcDir(std::string& path) {
    appendFolder(path, krPF1to2dumpGetSrcDir());
}

void krPF1to2dumpSetDstDir(std::string& path) {
    appendFolder(path, krPF1to2dumpGetDstDir());
}

void krPF1to2dumpSetTmpDir(std::string& path) {
    const char* folder = krPF1to2dumpGetTmpDir();
    if (folder == nullptr || folder[0] == '\0')
        return;
    path += folder;
    path += kSeparator;
}

std::optional<KrCommand> krPF1to2dumpMkExpand(const VpUrlList& entry) {
    if (entry.kind != VP_URL_GZIP && entry.kind != VP_URL_COMPRESS)
        return std::nullopt;
    KrCommand command;
    command.program = "gzip";
    command.words = {"gzip", "-d", "-c", asPathWord(entry.source)};
    command.stdoutFile = unpackedFile(entry);
    command.shown = joined(command.words) + " > " + command.stdoutFile;
    return command;
}

KrCommand krPF1to2dumpMkCommand(const VpUrlList& entry, bool unpacked) {
    const KrConverterOptions& options = krPF1to2dumpOptions();
    KrCommand command;
    command.program = currentProgramFile();
    const std::string name = options.programName != nullptr ? options.programName : "quillet";
    const std::string main = options.childRun && options.mainFile ? *options.mainFile
                                                                   : writerMainFile();
    command.words = {name,
                     "-SDIR",
                     options.srcDirOption ? options.srcDirOption : krPF1to2dumpGetSrcDir(),
                     "-DDIR",
                     options.dstDirOption ? options.dstDirOption : krPF1to2dumpGetDstDir(),
                     "-MFILE",
                     main,
                     asPathWord(unpacked ? unpackedFile(entry) : entry.source),
                     asPathWord(entry.destination)};
    krPF1to2dumpSetOptionRZV(command.words);
    krPF1to2dumpSetOptionS(command.words);
    // -v leaves out the folders and the main file handed down.
    command.shown = name + " " + joined(command.words, 7);
    return command;
}

KrCommand krPF1to2dumpMkCompress(const VpUrlList& entry) {
    KrCommand command;
    command.program = "gzip";
    command.words = {"gzip", "-c", asPathWord(entry.destination)};
    command.stdoutFile = finalFile(entry);
    command.shown = joined(command.words) + " > " + command.stdoutFile;
    return command;
}

void krPF1to2dumpSetOptionRZV(std::vector<std::string>& words) {
    const KrConverterOptions& options = krPF1to2dumpOptions();
    if (!options.recursive)
        return;
    std::string letters = "-r";
    if (options.compress)
        letters += 'z';
    if (options.verbose)
        letters += 'v';
    words.push_back(letters);
}

void krPF1to2dumpSetOptionS(std::vector<std::string>& words) {
    const char* indent = krPF1to2dumpOptions().indentText;
    if (indent == nullptr)
        return;
    words.push_back("-space");
    words.push_back(indent);
}

int krPF1to2dumpSystem(const KrCommand& command) {
    if (krPF1to2dumpOptions().verbose) {
        std::fprintf(stderr, "%s ... wait\n", command.shown.c_str());
        std::fflush(stderr);
    }
    if (command.program.empty()) {
        krPFdumpError("cannot find the program to run for %s.", command.shown.c_str());
        return -1;
    }
    return spawnWithoutShell(command.program, command.words, command.stdoutFile) ? 0 : -1;
}

int krPF1to2dumpForInline() {
    int result = 0;
    const KrConverterOptions& options = krPF1to2dumpOptions();
    if (krPF1to2dumpIsOptionR() != 0 && krPF1to2dumpGetHeadUrlList() != nullptr) {
        if (!openRunLedger(options.ledgerDescriptor))
            result = -1;
        // A run handed the ledger is a child of the top run, which converts
        // what it names.
        const bool topRun = options.ledgerDescriptor < 0;
        if (topRun) {
            recordSourceOfRun(comparableName(options.inputFile));
            recordDestinationOfRun(comparableName(options.outputFile));
        }
        const std::vector<std::string> chain = chainOfThisRun();
        for (const VpUrlList* entry = krPF1to2dumpGetHeadUrlList(); entry != nullptr;
             entry = entry->next) {
            if (entry->kind == VP_URL_MISSING) {
                reportMissing(*entry);
                result = -1;
            }
        }
        for (const VpUrlList* entry = krPF1to2dumpGetHeadUrlList(); entry != nullptr;
             entry = entry->next)
            if (isConvertedUrl(*entry) && isInChain(chain, entry->source))
                krPFdumpWarning(
                    "Inline \"%s\" is already being converted (a cycle of inlines): skipped.",
                    entry->source.c_str());
        if (topRun) {
            if (!convertQueue(chain))
                result = -1;
            // Folders made for files that could not be converted stay empty.
            removeFoldersMadeByRun();
        }
    }
    krPF1to2dumpDeleteUrlList();
    return result;
}
