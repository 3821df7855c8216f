// What a whole -r conversion (the top run and every run it starts) has
// converted and written, and where each of its files goes. The runs share
// one unlinked temporary file, handed down by its descriptor (-LEDGER), so
// that each file is converted once per conversion, however many files name
// it, no two files are converted to one name, and no conversion overwrites a
// file that another one reads. The runs take turns (the top run waits for
// each child), so the file needs no lock.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Opens the ledger: the one handed down, or a new one for a top run. False
// (reported) when a new one cannot be made.
bool openRunLedger(int handedDown);
// The descriptor to hand down to a child run, or -1 without a ledger.
int runLedgerDescriptor();

// Both names are absolute and resolved.
bool isSourceOfRun(const std::string& file);
bool isDestinationOfRun(const std::string& file);
void recordSourceOfRun(const std::string& file);
void recordDestinationOfRun(const std::string& file);

// Where one source file of the conversion goes, fixed when the first file
// naming it is written: every URL naming the source names that file.
struct LedgerClaim {
    std::string source;      // absolute, resolved
    std::string destination; // the file its conversion writes
    std::string named;       // the file its URLs name: the destination, or its packed name
    int kind = 0;            // VpUrlKind: how the source is read
    std::string name;        // the source's file name without its folder and packing suffix
    // The source of the file that named it first; empty for the top run's
    // own input, which the top run itself writes.
    std::string holder;
};

// The claim of a source, or null; valid until the next ledger call.
const LedgerClaim* claimOfSource(const std::string& source);
// Whether a claim writes or names file (placed: its folder resolved).
bool isClaimedFile(const std::string& file);
void recordClaim(const LedgerClaim& claim);
// The claims after the first *seen ones, in the order they were made; *seen
// becomes the number of all claims.
std::vector<LedgerClaim> claimsAfter(std::size_t& seen);
