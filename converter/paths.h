// File names and folders of the converter: absolute names, and the folder
// operations that the option step and the inline recursion share.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Absolute when it begins with "/" or holds a drive letter's ":\".
bool isAbsoluteFile(std::string_view name);
// The name made absolute against the working folder, with "." and ".."
// components resolved. Nothing when the working folder cannot be read or
// ".." climbs above the root.
std::optional<std::string> absoluteFile(std::string_view name);

// The one name under which the converter records a file: absolute, its
// folder resolved ("." and "..", links), the file itself not followed, so a
// link there stays the link. The same file however the folders are named.
std::string placedName(const std::string& file);
// The name of the file that reading file reads: a link there followed.
std::string sourceName(const std::string& file);

// 0 for a null or empty folder; -1 (reported) when the change fails.
int krPFdumpChDir(const char* folder);
// Reads the working folder into buffer (size bytes), or into a new buffer of
// size + 1 bytes when buffer is null. Null (reported) on failure.
char* krPFdumpGetCwd(char* buffer, std::size_t size);
// Creates every folder of path in turn; existing ones are accepted. 0 or -1.
int krPFdumpMkDir(const char* path);
// Remove an empty folder or a file; every failure is ignored. Always 0.
int krPFdumpRmDir(const char* folder);
int krPFdumpUnLink(const char* file);

// Removes, newest first, the folders that krPFdumpMkDir created in this run
// and that are still empty, so that a failed run leaves nothing behind.
void removeFoldersMadeByRun();
// Forgets them: a successful run keeps what it made.
void keepFoldersMadeByRun();
