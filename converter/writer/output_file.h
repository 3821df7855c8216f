// The file the converted world goes to. A file is never left half written:
// the text goes to a new temporary file in the same folder, which takes the
// file's place only when the whole world was written, and is removed on every
// other road (an interruption by a signal too). A device or a pipe
// (such as /dev/null) is written directly; no other file is ever written
// through a symbolic link.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

// The permissions a file made by a plain open would get (the user's umask),
// or those of the regular file being replaced: every file a conversion puts
// in place gets them, also one first made under a private temporary name.
mode_t modeFor(const char* target);

// The stream to write target's text to, or null with the reason in whyNot.
std::FILE* openOutputFile(const char* target, std::string& whyNot);
// Closes the stream and puts what it holds in the target's place. 0, or the
// errno of the failed step; the target is then unchanged.
int commitOutputFile(std::FILE* stream);
// Closes the stream and drops what it holds; the target is unchanged.
void abandonOutputFile(std::FILE* stream);
