// The one record of a whole -r conversion (the top run and every run it
// starts): each source file, the destination its conversion takes, the files
// that name it, and the sources whose conversion failed. The runs share one
// unlinked temporary file; the top run makes it before anything is written
// and hands its descriptor to each child run in the environment
// (QUILLET_LEDGER), which a command line cannot reach. The runs take turns
// (the top run waits for each child), so the file needs no lock.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Whether this run is the top run of a conversion: no run started it, so it
// was handed no ledger (a child run of -r is handed one); the one answer to
// "is this the top run".
bool isTopRun();

// Opens the ledger: a new one in the top run, the one handed down in a child
// run. False (reported, one message) when it cannot be made, or when what
// was handed down is not a ledger.
bool openRunLedger();
bool isRunLedgerOpen();
// The environment entry that hands the ledger to a child run.
std::string runLedgerEnvironmentEntry();
// Whether a write to the ledger failed in this run (reported once): what
// it did not record, no URL names.
bool runLedgerFailed();

// Where one source file of the conversion goes, fixed when the first file
// naming it is written: every URL naming the source names that file.
struct LedgerClaim {
    std::string source;      // placedName() of the file read
    std::string destination; // the file its conversion writes
    std::string named;       // the file its URLs name: the destination, or its packed name
    int kind = 0;            // VpUrlKind: how the source is read
    std::string name;        // the source's file name without its folder and packing suffix
    // The source of the file that named it first; empty for the top run's
    // own input, which the top run itself writes.
    std::string holder;
    bool invented = false; // a numbered name: published only where no file is
};

// The claim of a source, or null; valid until the next ledger call.
const LedgerClaim* claimOfSource(const std::string& source);
// The claim that writes or names file, or null; valid until the next call.
const LedgerClaim* claimOfFile(const std::string& file);
// Each is false (reported once) when the record could not be written; the
// claim then holds for no run.
bool recordClaim(const LedgerClaim& claim);
// holder's output names source's conversion; written in each run that
// names it, so that a URL is only written while the list can still be.
bool recordNaming(const std::string& holder, const std::string& source);
// source was not converted: a URL written from now on keeps its own text.
bool recordFailure(const std::string& source);
bool hasFailed(const std::string& source);
// The sources of the files whose output names source.
std::vector<std::string> holdersOf(const std::string& source);
// The claims after the first *seen ones, in the order they were made; *seen
// becomes the number of all claims.
std::vector<LedgerClaim> claimsAfter(std::size_t& seen);
