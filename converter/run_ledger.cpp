#include "run_ledger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "base/text_keys.h"
#include "writer_notices.h"

namespace {

// Each record is a kind letter and a file name, ended by a NUL (which no
// file name holds).
constexpr char kSource = 'S';
constexpr char kDestination = 'D';

struct RunLedger {
    int descriptor = -1;
    off_t readUpTo = 0; // what the other runs wrote before is already in the sets
    TextSet sources;
    TextSet destinations;
};

RunLedger& runLedger() {
    static RunLedger ledger;
    return ledger;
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
    const std::size_t end = text.rfind('\0');
    if (end == std::string::npos)
        return;
    std::string_view records(text.data(), end + 1);
    ledger.readUpTo += static_cast<off_t>(records.size());
    while (!records.empty()) {
        const std::size_t stop = records.find('\0');
        const std::string_view record = records.substr(0, stop);
        records.remove_prefix(stop + 1);
        if (record.size() < 2)
            continue;
        (record.front() == kSource ? ledger.sources : ledger.destinations)
            .emplace(record.substr(1));
    }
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
    const off_t at = ledger.readUpTo;
    if (pwrite(ledger.descriptor, text.data(), text.size(), at) ==
        static_cast<ssize_t>(text.size()))
        ledger.readUpTo += static_cast<off_t>(text.size());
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
