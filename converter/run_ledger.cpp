#include "run_ledger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "base/text_keys.h"
#include "writer_notices.h"

namespace {

constexpr const char* kVariable = "QUILLET_LEDGER";
// What a ledger starts with: a descriptor that holds anything else was not
// made by a run of this converter.
constexpr std::string_view kHeader = "quillet ledger 1\n";

// Each record is a kind letter and its fields, each ended by a NUL (which no
// file name holds).
constexpr char kClaim = 'C';
constexpr char kNaming = 'N';
constexpr char kFailure = 'F';
constexpr std::size_t kClaimFields = 7;

std::size_t fieldsOf(char kind) {
    switch (kind) {
    case kClaim:
        return kClaimFields;
    case kNaming:
        return 2;
    default:
        return 1;
    }
}

struct RunLedger {
    int descriptor = -1;
    off_t readUpTo = 0; // what the runs wrote before is already in the records below
    bool failed = false;
    std::vector<LedgerClaim> claims;
    TextMap<std::size_t> claimOfSource; // index into claims
    TextMap<std::size_t> claimOfFile;
    TextMap<std::vector<std::string>> holders;
    TextSet namings;        // holder and source, each pair once
    TextSet namedByThisRun; // the pairs this run wrote
    TextSet failures;
};

RunLedger& runLedger() {
    static RunLedger ledger;
    return ledger;
}

std::string namingKey(std::string_view holder, std::string_view source) {
    std::string key(holder);
    key += '\0';
    key += source;
    return key;
}

// False when it was known.
bool addNaming(std::string_view holder, std::string_view source) {
    RunLedger& ledger = runLedger();
    if (!ledger.namings.insert(namingKey(holder, source)).second)
        return false;
    ledger.holders[std::string(source)].emplace_back(holder);
    return true;
}

void addClaim(LedgerClaim claim) {
    RunLedger& ledger = runLedger();
    if (ledger.claimOfSource.contains(claim.source))
        return;
    ledger.claimOfFile.emplace(claim.destination, ledger.claims.size());
    ledger.claimOfFile.emplace(claim.named, ledger.claims.size());
    ledger.claimOfSource.emplace(claim.source, ledger.claims.size());
    if (!claim.holder.empty())
        addNaming(claim.holder, claim.source);
    ledger.claims.push_back(std::move(claim));
}

LedgerClaim claimOfFields(const std::vector<std::string_view>& fields) {
    LedgerClaim claim;
    claim.source = fields[0];
    claim.destination = fields[1];
    claim.named = fields[2];
    std::from_chars(fields[3].data(), fields[3].data() + fields[3].size(), claim.kind);
    claim.name = fields[4];
    claim.holder = fields[5];
    claim.invented = fields[6] == "1";
    return claim;
}

// A file in the system's temporary folder that no one else can open and
// that goes when the last run closes it, even one that was killed. Handed
// down, so not closed on exec.
const char* ledgerFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder == nullptr || folder[0] == '\0' ? "/tmp" : folder;
}

int newLedgerFile() {
    const char* folder = ledgerFolder();
    const int descriptor = open(folder, O_TMPFILE | O_RDWR, 0600);
    if (descriptor >= 0)
        return descriptor;
    std::string pattern = std::string(folder) + "/.quillet_ledger_XXXXXX";
    const int made = mkstemp(pattern.data());
    if (made >= 0)
        unlink(pattern.c_str());
    return made;
}

void reportWriteFailure(int error) {
    RunLedger& ledger = runLedger();
    if (ledger.failed)
        return;
    ledger.failed = true;
    krPFdumpError("cannot write the list of converted files: %s.",
                  std::strerror(error != 0 ? error : EIO));
}

bool writeAt(int descriptor, std::string_view text, off_t at) {
    while (!text.empty()) {
        const ssize_t written = pwrite(descriptor, text.data(), text.size(), at);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
        at += written;
    }
    return true;
}

// Reads what other runs recorded since the last look.
void catchUp() {
    RunLedger& ledger = runLedger();
    if (ledger.descriptor < 0)
        return;
    std::string text;
    char buffer[8192];
    for (;;) {
        const ssize_t got = pread(ledger.descriptor, buffer, sizeof buffer,
                                  ledger.readUpTo + static_cast<off_t>(text.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    // Only whole records: a torn one is cut off by the run that wrote it,
    // and one killed half way leaves it at the end, where the next record
    // takes its place.
    std::string_view records(text);
    std::vector<std::string_view> fields;
    while (!records.empty()) {
        const char kind = records.front();
        const std::size_t count = fieldsOf(kind);
        std::size_t at = 1;
        fields.clear();
        while (fields.size() < count) {
            const std::size_t stop = records.find('\0', at);
            if (stop == std::string_view::npos)
                return;
            fields.push_back(records.substr(at, stop - at));
            at = stop + 1;
        }
        records.remove_prefix(at);
        ledger.readUpTo += static_cast<off_t>(at);
        if (kind == kClaim)
            addClaim(claimOfFields(fields));
        else if (kind == kNaming)
            addNaming(fields[0], fields[1]);
        else if (kind == kFailure)
            ledger.failures.emplace(fields[0]);
    }
}

// A short write is a failure: what was written of the record is cut off
// again, so that the next record starts where this one did. Each record is
// tried, also after one failed: one that is shorter may still fit, as a
// failure's record fits where the naming of that file in a later run would
// not.
bool append(const std::string& text) {
    RunLedger& ledger = runLedger();
    if (ledger.descriptor < 0) {
        reportWriteFailure(EBADF);
        return false;
    }
    catchUp();
    const off_t at = ledger.readUpTo;
    if (!writeAt(ledger.descriptor, text, at)) {
        const int error = errno;
        (void)ftruncate(ledger.descriptor, at);
        reportWriteFailure(error);
        return false;
    }
    ledger.readUpTo += static_cast<off_t>(text.size());
    return true;
}

std::string recordText(char kind, std::initializer_list<std::string_view> fields) {
    std::string text(1, kind);
    for (std::string_view field : fields) {
        text += field;
        text += '\0';
    }
    return text;
}

// The descriptor the environment hands down, or -1 when it names none that
// holds a ledger: an unlinked regular file starting with the header.
int handedDownLedger(const char* value) {
    int descriptor = -1;
    const std::string_view text(value);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), descriptor);
    if (error != std::errc{} || end != text.data() + text.size() || descriptor < 0)
        return -1;
    struct stat status;
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 0)
        return -1;
    char header[kHeader.size()];
    if (pread(descriptor, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header) ||
        std::string_view(header, sizeof header) != kHeader)
        return -1;
    return descriptor;
}

} // namespace

bool isTopRun() {
    static const bool top = std::getenv(kVariable) == nullptr;
    return top;
}

bool openRunLedger() {
    RunLedger& ledger = runLedger();
    if (ledger.descriptor >= 0)
        return true;
    if (!isTopRun()) {
        ledger.descriptor = handedDownLedger(std::getenv(kVariable));
        if (ledger.descriptor < 0) {
            krPFdumpError("%s names no list of converted files of a run of this converter: "
                          "nothing is converted.",
                          kVariable);
            return false;
        }
        ledger.readUpTo = static_cast<off_t>(kHeader.size());
        return true;
    }
    const int made = newLedgerFile();
    if (made < 0 || !writeAt(made, kHeader, 0)) {
        const int error = errno;
        if (made >= 0)
            close(made);
        krPFdumpError("cannot make the list of converted files in '%s': %s: nothing is "
                      "converted.",
                      ledgerFolder(), std::strerror(error));
        return false;
    }
    ledger.descriptor = made;
    ledger.readUpTo = static_cast<off_t>(kHeader.size());
    return true;
}

bool isRunLedgerOpen() {
    return runLedger().descriptor >= 0;
}

std::string runLedgerEnvironmentEntry() {
    return std::string(kVariable) + "=" + std::to_string(runLedger().descriptor);
}

bool runLedgerFailed() {
    return runLedger().failed;
}

const LedgerClaim* claimOfSource(const std::string& source) {
    RunLedger& ledger = runLedger();
    catchUp();
    const auto found = ledger.claimOfSource.find(source);
    return found == ledger.claimOfSource.end() ? nullptr : &ledger.claims[found->second];
}

const LedgerClaim* claimOfFile(const std::string& file) {
    RunLedger& ledger = runLedger();
    catchUp();
    const auto found = ledger.claimOfFile.find(file);
    return found == ledger.claimOfFile.end() ? nullptr : &ledger.claims[found->second];
}

bool recordClaim(const LedgerClaim& claim) {
    RunLedger& ledger = runLedger();
    catchUp();
    if (ledger.claimOfSource.contains(claim.source))
        return true;
    const std::string kind = std::to_string(claim.kind);
    if (!append(recordText(kClaim, {claim.source, claim.destination, claim.named, kind, claim.name,
                                    claim.holder, claim.invented ? "1" : "0"})))
        return false;
    addClaim(claim);
    return true;
}

bool recordNaming(const std::string& holder, const std::string& source) {
    RunLedger& ledger = runLedger();
    catchUp();
    // Written by every run that names it, even when another run did: a run
    // whose list can no longer be written names no conversion, which the
    // top run could not tell it had failed.
    std::string key = namingKey(holder, source);
    if (ledger.namedByThisRun.contains(key))
        return true;
    if (!append(recordText(kNaming, {holder, source})))
        return false;
    ledger.namedByThisRun.insert(std::move(key));
    addNaming(holder, source);
    return true;
}

bool recordFailure(const std::string& source) {
    RunLedger& ledger = runLedger();
    catchUp();
    if (ledger.failures.contains(source))
        return true;
    // Known to this run whatever the file says.
    ledger.failures.insert(source);
    return append(recordText(kFailure, {source}));
}

bool hasFailed(const std::string& source) {
    catchUp();
    return runLedger().failures.contains(source);
}

std::vector<std::string> holdersOf(const std::string& source) {
    RunLedger& ledger = runLedger();
    catchUp();
    const auto found = ledger.holders.find(source);
    return found == ledger.holders.end() ? std::vector<std::string>{} : found->second;
}

std::vector<LedgerClaim> claimsAfter(std::size_t& seen) {
    RunLedger& ledger = runLedger();
    catchUp();
    std::vector<LedgerClaim> fresh;
    if (seen < ledger.claims.size())
        fresh.assign(ledger.claims.begin() + static_cast<std::ptrdiff_t>(seen),
                     ledger.claims.end());
    seen = ledger.claims.size();
    return fresh;
}
