// The file the converted world goes to. A file is never left half written:
// the text goes to a new temporary file in the same folder, which takes the
// file's place only when the whole world was written, and is removed on every
// other road (an interruption by a signal too). A device or a pipe
// (such as /dev/null) is written directly; no other file is ever written
// through a symbolic link.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

// The permissions a file made by a plain open would get (the user's umask),
// or those of the regular file being replaced: every file a conversion puts
// in place gets them, also one first made under a private temporary name.
mode_t modeFor(const char* target);

// The mkstemp pattern of a hidden file beside target: ".NAME.XXXXXX" in its
// folder, NAME cut at 200 bytes so that the whole stays a valid file name.
// Every hidden file of a conversion is named so.
std::string hiddenFilePattern(std::string_view target);

// The stream to write target's text to, or null with the reason in whyNot.
std::FILE* openOutputFile(const char* target, std::string& whyNot);
// Closes the stream and puts what it holds in the target's place. 0, or the
// errno of the failed step; the target is then unchanged.
int commitOutputFile(std::FILE* stream);
// Closes the stream and drops what it holds; the target is unchanged.
void abandonOutputFile(std::FILE* stream);

// While held, an output committed from now on stays in its hidden file
// (still removed on an interruption) instead of taking its place: for a file
// whose place must wait until other files are known.
void holdCommittedOutput(bool held);
// The hidden file of the output held, handed over: the caller then answers
// for it. Its text is the one the interruption knows, so it must stay alive
// and unchanged until forgotten. Null when none is held.
std::unique_ptr<std::string> takeHeldOutput();
// Puts the output held in its place. 0 (also when none is held), or the
// errno of the failure; the hidden file is removed either way.
int placeHeldOutput();
// Removes the output held, if any; its target stays as it was.
void dropHeldOutput();
