#include "inline_recursion.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "options.h"
#include "paths.h"
#include "process_runner.h"
#include "url_list.h"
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

std::string compressedSuffix(const VpUrlList& entry) {
    return entry.kind == VP_URL_GZIP ? ".gz" : entry.kind == VP_URL_COMPRESS ? ".Z" : "";
}

// Where the entry's file is read from and its converted file written to.
std::string sourceFile(const VpUrlList& entry) {
    std::string path;
    krPF1to2dumpSetSrcDir(path);
    krPF1to2dumpSetPath(path, entry.folder.c_str());
    return path + entry.name + compressedSuffix(entry);
}

std::string destinationFolder(const VpUrlList& entry) {
    std::string path;
    krPF1to2dumpSetDstDir(path);
    krPF1to2dumpSetPath(path, entry.folder.c_str());
    return path;
}

std::string destinationFile(const VpUrlList& entry) {
    return destinationFolder(entry) + entry.outputName;
}

std::string unpackedFile(const VpUrlList& entry) {
    std::string path;
    krPF1to2dumpSetTmpDir(path);
    return path + entry.name;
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
    if (main.empty())
        return {};
    return {main};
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
    return true;
}

// Converts one entry; true when it was converted.
bool convertEntry(const VpUrlList& entry, const std::vector<std::string>& chain) {
    const std::string source = sourceFile(entry);
    if (isInChain(chain, source)) {
        krPFdumpWarning("Inline \"%s\" is already being converted (a cycle of inlines): skipped.",
                        source.c_str());
        return true;
    }
    if (krPFdumpMkDir(destinationFolder(entry).c_str()) != 0)
        return false;
    bool unpacked = false;
    if (std::optional<KrCommand> expand = krPF1to2dumpMkExpand(entry)) {
        if (!makeTemporaryFolder())
            return false;
        expand = krPF1to2dumpMkExpand(entry);
        unpacked = true;
        if (krPF1to2dumpSystem(*expand) != 0) {
            krPFdumpUnLink(unpackedFile(entry).c_str());
            return false;
        }
    }
    KrCommand child = krPF1to2dumpMkCommand(entry, unpacked);
    for (const std::string& link : chain) {
        child.words.push_back("-CHAIN");
        child.words.push_back(link);
    }
    child.words.push_back("-CHAIN");
    child.words.push_back(source);
    bool converted = krPF1to2dumpSystem(child) == 0;
    if (converted && krPF1to2dumpIsOptionR() == 2)
        converted = krPF1to2dumpSystem(krPF1to2dumpMkCompress(entry)) == 0;
    if (unpacked)
        krPFdumpUnLink(unpackedFile(entry).c_str());
    return converted;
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
    command.words = {"gzip", "-d", "-c", asPathWord(sourceFile(entry))};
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
                     asPathWord(unpacked ? unpackedFile(entry) : sourceFile(entry)),
                     asPathWord(destinationFile(entry))};
    krPF1to2dumpSetOptionRZV(command.words);
    krPF1to2dumpSetOptionS(command.words);
    // -v leaves out the folders and the main file handed down.
    command.shown = name + " " + joined(command.words, 7);
    return command;
}

KrCommand krPF1to2dumpMkCompress(const VpUrlList& entry) {
    KrCommand command;
    command.program = "gzip";
    command.words = {"gzip", "-f", asPathWord(destinationFile(entry))};
    command.shown = joined(command.words);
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
    if (krPF1to2dumpIsOptionR() != 0) {
        const std::vector<std::string> chain = chainOfThisRun();
        for (const VpUrlList* entry = krPF1to2dumpGetHeadUrlList(); entry != nullptr;
             entry = entry->next)
            if (isConvertedUrl(*entry) && !convertEntry(*entry, chain))
                result = -1;
        // Folders made for files that could not be converted stay empty.
        removeFoldersMadeByRun();
    }
    krPF1to2dumpDeleteUrlList();
    return result;
}
