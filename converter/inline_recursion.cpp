#include "inline_recursion.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <list>
#include <memory>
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

std::string joined(const std::vector<std::string>& words, std::size_t from = 0) {
    std::string text;
    for (std::size_t i = from; i < words.size(); ++i) {
        if (!text.empty())
            text += ' ';
        text += words[i];
    }
    return text;
}

bool isInChain(const std::vector<std::string>& chain, const std::string& file) {
    return std::find(chain.begin(), chain.end(), file) != chain.end();
}

// The temporary folder of the unpacked files: a new hidden folder of a
// unique name inside the destination, so that nothing of anyone else is
// touched.
bool makeTemporaryFolder() {
    KrConverterOptions& options = krPF1to2dumpOptions();
    if (options.tmpDir)
        return true;
    std::string pattern;
    krPF1to2dumpSetDstDir(pattern);
    pattern += "._tmp_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        krPFdumpError("mkdtemp: cannot make a temporary folder %s.", pattern.c_str());
        return false;
    }
    options.tmpDir = pattern;
    removeOnInterruption(options.tmpDir->c_str());
    return true;
}

bool startsAsVrml1(std::string_view bytes) {
    return bytes.starts_with("#VRML V1.0");
}

// gzip's and compress's marks.
bool isPacked(std::string_view bytes) {
    return bytes.starts_with("\x1f\x8b") || bytes.starts_with("\x1f\x9d");
}

// A VRML 1.0 world at the place of a conversion is a source (of this run or
// of a later one): a conversion never replaces it, plain or packed. A packed
// file that gzip cannot look into is taken for one.
bool holdsVrml1World(const std::string& file) {
    const int descriptor = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    char start[16];
    const ssize_t got = read(descriptor, start, sizeof start);
    close(descriptor);
    const std::string_view bytes(start, got > 0 ? static_cast<std::size_t>(got) : 0);
    if (startsAsVrml1(bytes))
        return true;
    if (!isPacked(bytes))
        return false;
    const std::optional<std::string> unpacked =
        firstPrintedBytes("gzip", {"gzip", "-d", "-c", asPathWord(file)}, sizeof start);
    return !unpacked || startsAsVrml1(*unpacked);
}

bool isWithinFolder(const fs::path& path, const fs::path& folder) {
    const fs::path relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

// The destination folder, made; false (reported) when it would lie outside
// the destination root, through a symbolic link of the folder tree.
bool makeDestinationFolder(const LedgerClaim& claim) {
    std::error_code error;
    const fs::path folder = fs::path(claim.destination).parent_path();
    const fs::path root = fs::canonical(krPF1to2dumpGetDstDir(), error);
    const fs::path resolved = fs::weakly_canonical(folder, error);
    if (error || (resolved != root && !isWithinFolder(resolved, root))) {
        krPFdumpError("the conversion of '%s' would be written outside the destination folder, "
                      "to '%s': not converted.",
                      claim.source.c_str(), resolved.c_str());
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

// A hidden file (hiddenFilePattern beside the file it is for) with the
// permissions that file gets, known to the interruption until it is dropped
// or has taken its place. Its name lives on the heap, where the
// interruption finds it however the object moves.
class HiddenFile {
  public:
    HiddenFile() = default;
    // One the interruption knows by this very text already.
    explicit HiddenFile(std::unique_ptr<std::string> name) : name_(std::move(name)) {}
    ~HiddenFile() { drop(); }
    HiddenFile(HiddenFile&&) = default;
    HiddenFile& operator=(HiddenFile&& other) noexcept {
        if (this != &other) {
            drop();
            name_ = std::move(other.name_);
        }
        return *this;
    }
    HiddenFile(const HiddenFile&) = delete;
    HiddenFile& operator=(const HiddenFile&) = delete;

    // Made anew and closed; empty (reported) when it cannot be made.
    static HiddenFile beside(const std::string& file, struct stat* status = nullptr) {
        HiddenFile hidden;
        hidden.name_ = std::make_unique<std::string>(hiddenFilePattern(file));
        const int descriptor = createRemovedOnInterruption(*hidden.name_);
        if (descriptor < 0) {
            // The user knows the file by the name of its place.
            krPFdumpError("cannot write '%s': %s.", file.c_str(), std::strerror(errno));
            hidden.name_.reset();
            return hidden;
        }
        // Without these permissions the file stays its owner's alone: still sound.
        (void)fchmod(descriptor, modeFor(file.c_str()));
        if (status != nullptr)
            fstat(descriptor, status);
        close(descriptor);
        return hidden;
    }

    bool empty() const { return name_ == nullptr; }
    const std::string& name() const { return *name_; }
    void drop() {
        if (!name_)
            return;
        unlink(name_->c_str());
        forgetOnInterruption(name_->c_str());
        name_.reset();
    }
    // It took its place: its name is no file any more.
    void placed() {
        forgetOnInterruption(name_->c_str());
        name_.reset();
    }

  private:
    std::unique_ptr<std::string> name_;
};

// gzip of the hidden conversion into a new hidden file beside the named
// file; the plain one goes either way. Empty when it could not be packed.
HiddenFile packConversion(const LedgerClaim& claim, HiddenFile plain) {
    VpUrlList entry{};
    entry.destination = plain.name();
    KrCommand command = krPF1to2dumpMkCompress(entry);
    VpUrlList shown{};
    shown.destination = claim.destination;
    command.shown = krPF1to2dumpMkCompress(shown).shown;
    HiddenFile packed = HiddenFile::beside(claim.named);
    if (packed.empty())
        return packed;
    const int output = open(packed.name().c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (output < 0) {
        krPFdumpError("cannot write '%s': %s.", claim.named.c_str(), std::strerror(errno));
        packed.drop();
    } else if (!runIntoFile(command, output, -1, claim.destination)) {
        packed.drop();
    }
    return packed;
}

// Whether the child run replaced the hidden file it was given: the writer
// puts a new file in its place when the whole world was written.
bool wasReplaced(const std::string& file, const struct stat& before) {
    struct stat after;
    return lstat(file.c_str(), &after) == 0 && S_ISREG(after.st_mode) &&
           (after.st_ino != before.st_ino || after.st_dev != before.st_dev);
}

// How one child run went.
struct ChildRun {
    HiddenFile made;   // holds the conversion; empty when none was made
    bool clean = true; // the run reported no trouble
};

// The child run of this converter that writes source's conversion to
// output; the chain ends with the source.
KrCommand childCommand(const LedgerClaim& claim, const std::string& input,
                       const std::string& output, const std::vector<std::string>& chain) {
    VpUrlList entry{};
    entry.source = input;
    entry.destination = output;
    KrCommand command = krPF1to2dumpMkCommand(entry, false);
    // -v shows where the conversion goes, not the hidden file on its way.
    VpUrlList shown = entry;
    shown.destination = claim.destination;
    command.shown = krPF1to2dumpMkCommand(shown, false).shown;
    for (const std::string& link : chain) {
        command.words.push_back("-CHAIN");
        command.words.push_back(link);
    }
    return command;
}

// Shows the command with -v, runs it and waits: 0 when it exited normally
// with status 0, else -1.
int runCommand(const KrCommand& command, const KrSpawnSetting& setting) {
    if (krPF1to2dumpOptions().verbose) {
        std::fprintf(stderr, "%s ... wait\n", command.shown.c_str());
        std::fflush(stderr);
    }
    if (command.program.empty()) {
        krPFdumpError("cannot find the program to run for %s.", command.shown.c_str());
        return -1;
    }
    return spawnWithoutShell(command.program, command.words, command.stdoutFile, setting) ? 0 : -1;
}

// The child run converting the claim's source; one that cannot be started
// is reported under that name.
int runChild(const LedgerClaim& claim, const KrCommand& command, bool quiet,
             int* endingSignal = nullptr) {
    KrSpawnSetting setting;
    setting.environment.push_back(runLedgerEnvironmentEntry());
    setting.quiet = quiet;
    setting.endingSignal = endingSignal;
    int startError = 0;
    setting.startError = &startError;
    const int result = runCommand(command, setting);
    if (startError != 0)
        krPFdumpError("the conversion of '%s' could not be started (%s): not converted.",
                      claim.source.c_str(), std::strerror(startError));
    return result;
}

// A child run ended by a signal that it could not see (SIGKILL) leaves the
// file its writer was making beside the hidden file it was given, named
// after it by hiddenFilePattern. The name is this run's own only when the
// pattern holds the hidden name whole.
void clearAfterEndedChild(const LedgerClaim& claim, const std::string& hidden, int endingSignal) {
    krPFdumpError("the conversion of '%s' was ended by signal %d (%s): not converted.",
                  claim.source.c_str(), endingSignal, strsignal(endingSignal));
    const fs::path place(hidden);
    const std::string name = place.filename().native();
    std::string prefix = fs::path(hiddenFilePattern(hidden)).filename().native();
    prefix.resize(prefix.size() - std::string_view("XXXXXX").size());
    if (prefix != "." + name + ".")
        return;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(place.parent_path(), error)) {
        const std::string left = entry.path().filename().native();
        if (left.size() == prefix.size() + 6 && left.starts_with(prefix))
            unlink(entry.path().c_str());
    }
}

// Converts the claim's source in a child run of its own into a new hidden
// file beside its named file, packed with -rz. quiet: the run's messages
// were said by an earlier run of the same file.
ChildRun convertClaim(const LedgerClaim& claim, const std::vector<std::string>& chain, bool quiet) {
    ChildRun run;
    const LedgerClaim* written = claimOfFile(claim.source);
    if (written != nullptr && written->holder.empty()) {
        krPFdumpError("'%s' was written by this conversion: it is not converted again.",
                      claim.source.c_str());
        return run;
    }
    if (!makeDestinationFolder(claim))
        return run;
    VpUrlList entry{};
    entry.kind = claim.kind;
    entry.name = claim.name;
    entry.source = claim.source;
    // Alive until the file is gone: the interruption holds its text.
    std::string unpacked;
    if (std::optional<KrCommand> expand = krPF1to2dumpMkExpand(entry)) {
        if (!makeTemporaryFolder())
            return run;
        expand = krPF1to2dumpMkExpand(entry);
        unpacked = unpackedFile(entry);
        if (!unpackEntry(entry, *expand, unpacked))
            return run;
    }
    struct stat given {};
    HiddenFile hidden = HiddenFile::beside(claim.destination, &given);
    if (!hidden.empty()) {
        const std::string input = unpacked.empty() ? claim.source : unpacked;
        int endingSignal = 0;
        run.clean =
            runChild(claim,
                     childCommand(claim, asPathWord(input), asPathWord(hidden.name()), chain),
                     quiet, &endingSignal) == 0;
        if (wasReplaced(hidden.name(), given))
            run.made = std::move(hidden);
        else if (endingSignal != 0)
            clearAfterEndedChild(claim, hidden.name(), endingSignal);
    }
    if (!unpacked.empty()) {
        krPFdumpUnLink(unpacked.c_str());
        forgetOnInterruption(unpacked.c_str());
    }
    if (!run.made.empty() && krPF1to2dumpIsOptionR() == 2)
        run.made = packConversion(claim, std::move(run.made));
    return run;
}

// Puts a file under a name the converter made up, or at a place found free,
// only where no file is: one that appeared there meanwhile stays. 0, or the
// errno of the failure.
int publishWithoutReplacing(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    // A file system without it: a hard link is refused on a taken name too.
    if (link(from.c_str(), to.c_str()) != 0)
        return errno;
    unlink(from.c_str());
    return 0;
}

// A conversion waiting in its hidden file for its place.
struct WaitingFile {
    LedgerClaim claim;
    HiddenFile hidden;    // empty once it took its place
    bool checked = false; // its place was checked once every source was known
    bool placed = false;  // the named file holds a conversion of this run
    // No file was at its place when it was checked: one that appears there
    // while later files are converted stays.
    bool free = false;
};

// The top run's work on the whole conversion. The top output waits in its
// hidden file too, and takes its place last: an interruption before leaves
// the file that was there as it was, and it never names a file not made.
class ConversionQueue {
  public:
    ConversionQueue(std::vector<std::string> topChain, HiddenFile topOutput)
        : topChain_(std::move(topChain)), topOutput_(std::move(topOutput)) {
        if (const LedgerClaim* top = claimOfSource(topChain_.back()))
            top_ = *top;
        struct stat status;
        if (stat(top_.destination.c_str(), &status) == 0)
            topOutputFile_ = FileIdentity{status.st_dev, status.st_ino};
    }
    ConversionQueue(const ConversionQueue&) = delete;
    ConversionQueue& operator=(const ConversionQueue&) = delete;

    // Converts every file, puts each in its place, and writes again the
    // files naming one that was not converted. False when any was not.
    bool run() {
        for (;;) {
            const bool fresh = convertFreshClaims();
            if (readsTopOutput_)
                return false;
            checkPlaces();
            if (writeAgainWithoutFailures() || fresh)
                continue;
            if (placeWaitingFiles())
                break;
        }
        return clean_;
    }

  private:
    // The chain of inlines from the top run's file to the claim's source.
    std::vector<std::string> chainOf(const LedgerClaim& claim) const {
        std::vector<std::string> links{claim.source};
        // A holder was converted before what it names: the walk ends.
        for (auto holder = holders_.find(claim.holder);
             holder != holders_.end() && links.size() <= holders_.size();
             holder = holders_.find(holder->second))
            links.push_back(holder->first);
        links.insert(links.end(), topChain_.rbegin(), topChain_.rend());
        std::reverse(links.begin(), links.end());
        return links;
    }

    void fail(const std::string& source) {
        clean_ = false;
        if (!failed_.insert(source).second)
            return;
        failedInOrder_.push_back(source);
        recordFailure(source);
    }

    WaitingFile* waitingOf(const std::string& source) {
        const auto found = waitingBySource_.find(source);
        return found == waitingBySource_.end() ? nullptr : &*found->second;
    }

    void addWaiting(WaitingFile file) {
        waiting_.push_back(std::move(file));
        waitingBySource_[waiting_.back().claim.source] = std::prev(waiting_.end());
    }

    // Whether the claim's source is the top output, under any name.
    bool isTopOutput(const LedgerClaim& claim) const {
        struct stat status;
        return topOutputFile_ && stat(claim.source.c_str(), &status) == 0 &&
               status.st_dev == topOutputFile_->device && status.st_ino == topOutputFile_->inode;
    }

    // The top output would replace a file the conversion reads: like an
    // output that is the input itself, it is refused, and so is every file
    // of the conversion.
    void refuseTopOutput(const LedgerClaim& claim) {
        krPFdumpError("the output '%s' is a file this conversion reads (an inline of '%s'): it is "
                      "not overwritten, and no file is written.",
                      top_.destination.c_str(), claim.holder.c_str());
        readsTopOutput_ = true;
        clean_ = false;
        topOutput_.drop();
        waitingBySource_.clear();
        waiting_.clear();
    }

    // The claims no run converted yet, one child run each; true when there
    // were any.
    bool convertFreshClaims() {
        bool any = false;
        for (std::vector<LedgerClaim> fresh = claimsAfter(seen_); !fresh.empty();
             fresh = claimsAfter(seen_)) {
            for (const LedgerClaim& claim : fresh) {
                if (claim.holder.empty())
                    continue;
                if (isTopOutput(claim)) {
                    refuseTopOutput(claim);
                    return true;
                }
                any = true;
                holders_.emplace(claim.source, claim.holder);
                ChildRun converted = convertClaim(claim, chainOf(claim), false);
                if (!converted.clean)
                    clean_ = false;
                if (converted.made.empty()) {
                    fail(claim.source);
                    continue;
                }
                addWaiting(WaitingFile{claim, std::move(converted.made)});
            }
        }
        return any;
    }

    // Every source is known now: a conversion whose place is one of them,
    // or no longer one it may take, does not take it.
    void checkPlaces() {
        for (auto file = waiting_.begin(); file != waiting_.end();) {
            if (file->checked || file->placed) {
                ++file;
                continue;
            }
            file->checked = true;
            struct stat status;
            file->free = lstat(file->claim.named.c_str(), &status) != 0 && errno == ENOENT;
            if (mayTakeDestination(file->claim)) {
                ++file;
                continue;
            }
            fail(file->claim.source);
            waitingBySource_.erase(file->claim.source);
            file = waiting_.erase(file);
        }
    }

    // Each file naming a source that was not converted, written again: its
    // URL of that source is the inline's own. True when any failure was new.
    bool writeAgainWithoutFailures() {
        std::vector<std::string> holders;
        TextSet listed;
        bool any = false;
        // In the order they failed, so that a run repeats itself.
        for (; handled_ < failedInOrder_.size(); ++handled_) {
            any = true;
            for (const std::string& holder : holdersOf(failedInOrder_[handled_]))
                if (!failed_.contains(holder) && listed.insert(holder).second)
                    holders.push_back(holder);
        }
        for (const std::string& holder : holders)
            writeAgain(holder);
        return any;
    }

    void writeAgain(const std::string& holder) {
        const LedgerClaim* found = claimOfSource(holder);
        if (found == nullptr)
            return;
        const LedgerClaim claim = *found;
        if (claim.holder.empty()) {
            writeTopAgain(claim);
            return;
        }
        ChildRun converted = convertClaim(claim, chainOf(claim), true);
        WaitingFile* file = waitingOf(claim.source);
        if (converted.made.empty()) {
            reportNotWrittenAgain(claim);
            if (file != nullptr)
                file->hidden.drop();
            fail(claim.source);
            return;
        }
        if (file == nullptr) {
            addWaiting(WaitingFile{claim, {}, true});
            file = &waiting_.back();
        }
        file->hidden = std::move(converted.made);
    }

    // The top output, written by a child run of its own into a new hidden
    // file; it fails (reports) an inline that was not converted. Without it
    // the file that was there stays: the first one names files not made.
    void writeTopAgain(const LedgerClaim& top) {
        struct stat given {};
        HiddenFile hidden = HiddenFile::beside(top.destination, &given);
        topOutput_.drop();
        if (hidden.empty()) {
            reportNotWrittenAgain(top);
            return;
        }
        int endingSignal = 0;
        const KrCommand command =
            childCommand(top, asPathWord(top.source), asPathWord(hidden.name()), topChain_);
        runChild(top, command, true, &endingSignal);
        if (wasReplaced(hidden.name(), given)) {
            topOutput_ = std::move(hidden);
            return;
        }
        if (endingSignal != 0)
            clearAfterEndedChild(top, hidden.name(), endingSignal);
        reportNotWrittenAgain(top);
    }

    void reportNotWrittenAgain(const LedgerClaim& claim) {
        clean_ = false;
        krPFdumpError("'%s' could not be written again with the URLs of its inlines that were not "
                      "converted: it is not converted.",
                      claim.destination.c_str());
    }

    // Puts each waiting conversion in its place, and then the top output
    // once every one took it. True when every one did; one that did not is a
    // failure whose holders are written again. An interruption comes before
    // or after, never between two of them.
    bool placeWaitingFiles() {
        const InterruptionHeldBack whole;
        bool all = true;
        for (WaitingFile& file : waiting_) {
            if (file.hidden.empty())
                continue;
            const std::string& hidden = file.hidden.name();
            const int error =
                (file.claim.invented || file.free) && !file.placed
                    ? publishWithoutReplacing(hidden, file.claim.named)
                    : (rename(hidden.c_str(), file.claim.named.c_str()) == 0 ? 0 : errno);
            if (error == 0) {
                file.hidden.placed();
                file.placed = true;
                continue;
            }
            if (error == EEXIST)
                krPFdumpError("'%s' appeared while '%s' was converted: it stays, and the "
                              "conversion is not put there.",
                              file.claim.named.c_str(), file.claim.source.c_str());
            else
                krPFdumpError("cannot write '%s': %s.", file.claim.named.c_str(),
                              std::strerror(error));
            file.hidden.drop();
            if (!file.placed)
                fail(file.claim.source);
            all = false;
        }
        if (all)
            placeTopOutput();
        return all;
    }

    // Replaced as the writer replaces an output: the user named the file.
    void placeTopOutput() {
        if (topOutput_.empty())
            return;
        if (rename(topOutput_.name().c_str(), top_.destination.c_str()) == 0) {
            topOutput_.placed();
            return;
        }
        krPFdumpError("cannot write '%s': %s.", top_.destination.c_str(), std::strerror(errno));
        topOutput_.drop();
        clean_ = false;
    }

    struct FileIdentity {
        dev_t device;
        ino_t inode;
    };

    std::vector<std::string> topChain_;
    LedgerClaim top_;
    HiddenFile topOutput_;                      // empty once placed, or when it may not be
    std::optional<FileIdentity> topOutputFile_; // the file there now, if any
    bool readsTopOutput_ = false;
    // Each converted source and the file that named it first: the chain of
    // inlines a child run is handed, walked up to the top run's file.
    TextMap<std::string> holders_;
    std::list<WaitingFile> waiting_;
    TextMap<std::list<WaitingFile>::iterator> waitingBySource_;
    TextSet failed_;
    std::vector<std::string> failedInOrder_;
    std::size_t handled_ = 0; // the failures whose holders were written again
    std::size_t seen_ = 0;
    bool clean_ = true;
};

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
    const std::string main =
        options.childRun && options.mainFile ? *options.mainFile : writerMainFile();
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
    // The file packed is a hidden one: its name is no name to restore.
    command.words = {"gzip", "-n", "-c", asPathWord(entry.destination)};
    command.stdoutFile = entry.destination + ".gz";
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
    return runCommand(command, {});
}

bool mayTakeDestination(const LedgerClaim& claim) {
    const std::string& named = claim.named;
    if (claimOfSource(named) != nullptr) {
        krPFdumpError("converting '%s' would overwrite '%s', which this conversion reads: not "
                      "converted.",
                      claim.source.c_str(), named.c_str());
        return false;
    }
    struct stat status;
    if (claim.invented || lstat(named.c_str(), &status) != 0)
        return true;
    const char* whyNot = nullptr;
    if (S_ISLNK(status.st_mode))
        whyNot = "it is a symbolic link, and no output is written through one";
    else if (S_ISDIR(status.st_mode))
        whyNot = std::strerror(EISDIR);
    else if (!S_ISREG(status.st_mode))
        whyNot = "it is not a regular file";
    else if (holdsVrml1World(named)) {
        krPFdumpError("converting '%s' would overwrite '%s', a VRML 1.0 file: not converted.",
                      claim.source.c_str(), named.c_str());
        return false;
    } else if (access(named.c_str(), W_OK) != 0) {
        // A file its owner made read-only stays as it is.
        whyNot = std::strerror(errno);
    }
    if (whyNot == nullptr)
        return true;
    krPFdumpError("cannot open '%s': %s.", named.c_str(), whyNot);
    return false;
}

int krPF1to2dumpForInline() {
    int result = 0;
    if (krPF1to2dumpIsOptionR() != 0) {
        const std::vector<std::string> chain = chainOfThisRun();
        for (const VpUrlList* entry = krPF1to2dumpGetHeadUrlList(); entry != nullptr;
             entry = entry->next) {
            if (entry->kind == VP_URL_MISSING)
                reportMissing(*entry);
            if (entry->kind == VP_URL_MISSING || entry->kind == VP_URL_REFUSED)
                result = -1;
        }
        for (const VpUrlList* entry = krPF1to2dumpGetHeadUrlList(); entry != nullptr;
             entry = entry->next)
            if (isConvertedUrl(*entry) && isInChain(chain, entry->source))
                krPFdumpWarning(
                    "Inline \"%s\" is already being converted (a cycle of inlines): skipped.",
                    entry->source.c_str());
        // A child run only writes its own file; the top run converts what
        // the whole conversion names.
        if (isTopRun() && isRunLedgerOpen()) {
            if (!ConversionQueue(chain, HiddenFile(takeHeldOutput())).run())
                result = -1;
            // Folders made for files that could not be converted stay empty.
            removeFoldersMadeByRun();
        }
        if (runLedgerFailed())
            result = -1;
    }
    krPF1to2dumpDeleteUrlList();
    return result;
}
