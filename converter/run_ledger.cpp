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

// Each record is a kind letter and its fields, each ended by a NUL (which no
// file name holds): one file name for a source or a destination, the fields
// of a LedgerClaim in their order for a claim.
constexpr char kSource = 'S';
constexpr char kDestination = 'D';
constexpr char kClaim = 'C';
constexpr std::size_t kClaimFields = 6;

struct RunLedger {
    int descriptor = -1;
    off_t readUpTo = 0; // what the other runs wrote before is already in the sets
    TextSet sources;
    TextSet destinations;
    std::vector<LedgerClaim> claims;
    TextMap<std::size_t> claimOfSource; // index into claims
    TextSet claimedFiles;
};

RunLedger& runLedger() {
    static RunLedger ledger;
    return ledger;
}

void addClaim(LedgerClaim claim) {
    RunLedger& ledger = runLedger();
    if (ledger.claimOfSource.contains(claim.source))
        return;
    ledger.claimedFiles.insert(claim.destination);
    ledger.claimedFiles.insert(claim.named);
    ledger.claimOfSource.emplace(claim.source, ledger.claims.size());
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
    return claim;
}

// A file in the system's temporary folder that no one else can open and
// that goes when the last run closes it, even one that was killed.
int newLedgerFile() {
    const char* folder = std::getenv("TMPDIR");
    if (folder == nullptr || folder[0] == '\0')
        folder = "/tmp";
    const int descriptor = open(folder, O_TMPFILE | O_RDWR, 0600);
    if (descriptor >= 0)
        return descriptor;
    std::string pattern = std::string(folder) + "/quillet_ledger_XXXXXX";
    const int made = mkstemp(pattern.data());
    if (made >= 0)
        unlink(pattern.c_str());
    return made;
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
        if (got <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    // Only whole records; a run killed half way leaves a torn one at the end.
    std::string_view records(text);
    std::vector<std::string_view> fields;
    while (!records.empty()) {
        const char kind = records.front();
        const std::size_t count = kind == kClaim ? kClaimFields : 1;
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
        else if (!fields[0].empty())
            (kind == kSource ? ledger.sources : ledger.destinations).emplace(fields[0]);
    }
}

void append(const std::string& text) {
    RunLedger& ledger = runLedger();
    const off_t at = ledger.readUpTo;
    if (pwrite(ledger.descriptor, text.data(), text.size(), at) ==
        static_cast<ssize_t>(text.size()))
        ledger.readUpTo += static_cast<off_t>(text.size());
}

void record(char kind, const std::string& file) {
    RunLedger& ledger = runLedger();
    (kind == kSource ? ledger.sources : ledger.destinations).insert(file);
    if (ledger.descriptor < 0)
        return;
    catchUp();
    std::string text(1, kind);
    text += file;
    text += '\0';
    append(text);
}

} // namespace

bool openRunLedger(int handedDown) {
    RunLedger& ledger = runLedger();
    if (ledger.descriptor >= 0)
        return true;
    struct stat status;
    if (handedDown >= 0 && fstat(handedDown, &status) == 0 && S_ISREG(status.st_mode)) {
        ledger.descriptor = handedDown;
        return true;
    }
    ledger.descriptor = newLedgerFile();
    if (ledger.descriptor < 0) {
        krPFdumpError("cannot make the list of converted files: %s.", std::strerror(errno));
        return false;
    }
    return true;
}

int runLedgerDescriptor() {
    RunLedger& ledger = runLedger();
    return ledger.descriptor;
}

bool isSourceOfRun(const std::string& file) {
    RunLedger& ledger = runLedger();
    catchUp();
    return ledger.sources.contains(file);
}

bool isDestinationOfRun(const std::string& file) {
    RunLedger& ledger = runLedger();
    catchUp();
    return ledger.destinations.contains(file);
}

void recordSourceOfRun(const std::string& file) {
    record(kSource, file);
}

void recordDestinationOfRun(const std::string& file) {
    record(kDestination, file);
}

const LedgerClaim* claimOfSource(const std::string& source) {
    RunLedger& ledger = runLedger();
    catchUp();
    const auto found = ledger.claimOfSource.find(source);
    return found == ledger.claimOfSource.end() ? nullptr : &ledger.claims[found->second];
}

bool isClaimedFile(const std::string& file) {
    catchUp();
    return runLedger().claimedFiles.contains(file);
}

void recordClaim(const LedgerClaim& claim) {
    RunLedger& ledger = runLedger();
    catchUp();
    if (ledger.claimOfSource.contains(claim.source))
        return;
    addClaim(claim);
    if (ledger.descriptor < 0)
        return;
    std::string text(1, kClaim);
    for (const std::string* field : {&claim.source, &claim.destination, &claim.named}) {
        text += *field;
        text += '\0';
    }
    text += std::to_string(claim.kind);
    text += '\0';
    text += claim.name;
    text += '\0';
    text += claim.holder;
    text += '\0';
    append(text);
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
