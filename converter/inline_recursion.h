// Converting the inline files the writer recorded: each by a run of this
// converter of its own, once per whole conversion (run_ledger.h), compressed
// ones unpacked with gzip first (to a bounded size) and, with -rz, each
// converted file compressed afterwards. The top run starts every one of
// these runs from one queue, one at a time, so that the number of processes
// stays the same however deep the inlines go. Each conversion goes to a
// hidden file beside its place, and takes that place only once every file
// the conversion reads is known: no conversion replaces a file that another
// one reads. A file naming an inline that could not be converted is written
// again with the inline's own URL. Programs are started from argument
// vectors, never through a shell, and write no file through a symbolic link.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct VpUrlList;
struct LedgerClaim;

// One program to run: its arguments (the first names the program), the file
// its standard output goes to (none when empty) and the text -v shows.
struct KrCommand {
    std::string program;
    std::vector<std::string> words;
    std::string stdoutFile;
    std::string shown;
};

// Append the folder and a separator, unless the folder is unset or "." (the
// temporary folder: unset or empty).
void krPF1to2dumpSetSrcDir(std::string& path);
void krPF1to2dumpSetDstDir(std::string& path);
void krPF1to2dumpSetTmpDir(std::string& path);

// gzip -d -c into the temporary folder for a compressed entry; nothing for
// the others.
std::optional<KrCommand> krPF1to2dumpMkExpand(const VpUrlList& entry);
// The child run of this converter that converts the entry.
KrCommand krPF1to2dumpMkCommand(const VpUrlList& entry, bool unpacked);
// gzip -c of the converted file into its compressed name.
KrCommand krPF1to2dumpMkCompress(const VpUrlList& entry);
// The letter group (only with r) and the -space option of the child run.
void krPF1to2dumpSetOptionRZV(std::vector<std::string>& words);
void krPF1to2dumpSetOptionS(std::vector<std::string>& words);
// Shows the command with -v ("%s ... wait"), runs it and waits. 0 when it
// exited normally with status 0, else -1.
int krPF1to2dumpSystem(const KrCommand& command);

// Whether the claim's conversion may take the place of its named file, as
// far as the sources recorded so far tell; false (reported) when that file
// is one this conversion reads, holds a VRML 1.0 world (looked inside when
// it is packed), is a link, a folder or no regular file, or may not be
// written. A numbered name is checked at the moment it is put in place.
bool mayTakeDestination(const LedgerClaim& claim);

// With -r reports the recorded files that are missing, refused or form a
// cycle, and in the top run converts every file of the whole conversion;
// then deletes the list. 0, or -1 when any inline file is missing or could
// not be converted (every one is still attempted).
int krPF1to2dumpForInline();
