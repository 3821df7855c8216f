// Host folders, temporary files and the entry room.
//
// Installation folders are found from the program's file name, which no
// build asks the system for: a caller that wants them fills the buffer with
// that name first. Folder names below the installation use "\\" in every
// build. Temporary folders and files are made under the system's temporary
// folder with unpredictable names, readable by their owner only.
#pragma once

#include <ctime>
#include <string>
#include <vector>

inline constexpr int kKrInstallFolders = 10;
inline constexpr int kKrInstallTmpFolder = 7;

// The length of the program file's name already in buffer; nothing is written.
int krGetModuleFileName(char* buffer);
// Cuts the name in buffer after its last "\\"; the new length, or 0 when there
// is no name or no "\\".
int krGetModuleDirName(char* buffer);
// The installation folder of index ("bin\\" ... "usrfiles\\") into buffer,
// which holds the program's file name on entry; its length, or 0 with an
// empty buffer.
int krMFgetHxDirName(int index, char* buffer, int size);
// The system's temporary folder into buffer; non-zero on success.
int krGetSystemTmpDir(char* buffer, int size);
// The library's own temporary folder, made on first use and again when it
// has gone; null after an error.
const char* krMFGetTmpDir();
// Makes a new empty file in the library's temporary folder and puts its name
// into buffer; the buffer, or null.
char* krMFGetTmpFilename(char* buffer, int size);
void krTruncateFile(const char* name);

// One world of the entry room: its "entry.wrl" relative to the world folder.
struct KrEntryRoomWorld {
    std::time_t modificationTime;
    std::string name;
};

// Writes the entry room of the installed worlds; outputName receives its file
// name. 1 when the file was written, else 0.
int krEntryRoom(std::string& outputName);
// 1 when the two worlds' modification times differ, 0 when they are equal.
int krCompNameAndTime(const KrEntryRoomWorld* a, const KrEntryRoomWorld* b);
// Lays the worlds out side by side as inlines in a VRML 2.0 file; 1 when the
// file was written, 0 when there is no world or the file cannot be opened.
int writeEntryRoomFile(const std::string& fileName, const std::vector<KrEntryRoomWorld>& worlds);
