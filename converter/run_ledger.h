// What a whole -r conversion (the top run and every run it starts) has
// converted and written. The runs share one unlinked temporary file, handed
// down by its descriptor (-LEDGER), so that each file is converted once per
// conversion, however many files name it, and no conversion overwrites a
// file that another one reads. The runs take turns (a parent waits for its
// child), so the file needs no lock.
#pragma once

#include <string>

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
