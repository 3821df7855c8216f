// Info and WorldInfo nodes: descriptive nodes whose keyed texts become the
// world's settings (title, background colour, arm length, ...), and the
// Kinemation switch they can throw while a file is read.
#pragma once

#include <cstdint>

#include "base/mf_values.h"
#include "declarations.h"

struct VpFieldInfo;
struct VpFieldList;
struct VpNodeList;

struct VpInfo {
    char* string; // owned, or null
};

struct VpWorldInfo {
    char* title;     // owned, or null
    KrMFString info; // owns its texts
    VpMFIS isList;
};

// What ends the reading of a file whose Info names a Kinemation motion file.
inline constexpr int krPEkinemationSwitch = -11;

// --- Node reader slots ----------------------------------------------------------

void* krPFnewInfo();
void krPFdelInfo(void* data);
int krPFsetInfo(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhInfo(VpFieldList* field);
int krPFtrvInfo(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoInfo();

void* krPFnewWorldInfo();
void krPFdelWorldInfo(void* data);
int krPFsetWorldInfo(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhWorldInfo(VpFieldList* field);
int krPFtrvWorldInfo(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoWorldInfo();

// --- The Kinemation switch ---------------------------------------------------------
// Flag 0: no switch; 1: the Info being read is DEF'd "Kinemation"; 2: the
// motion file has been named. While the flag is 2 a Kinemation Info or info
// entry is read as an ordinary one, so the same file can be read again.

// Kinemation flag back to 0 and the stored motion file name freed.
void krPFclrKinInfo();
void krPFsetKinFlag(int flag);
int krPFgetKinFlag();
// Stores an own copy of the motion file name; 0 or -5.
int krPFsetKinFile(const char* name);
// Hands the stored motion file name over (an own copy; the stored one is
// freed), or null when none is stored.
char* krPFgetKinFile();
