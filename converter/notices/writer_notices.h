// What the parser tells the VRML 1.0 to 2.0 writer while it reads: the DEF
// names that USE statements name again, the main file's folder, the Live3D
// flag and the headlight. The writer's module, in a library of its own below
// the parser and the writer, so that the parser never depends on the rest of
// the writer; the writer's two report routes live here for the same reason.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/diagnostics.h"
#include "base/sf_values.h"

struct KrObj;

// One DEF name that a USE statement refers to.
struct UseListEntry {
    UseListEntry* previous; // added before this one, toward the head
    UseListEntry* next;     // added after this one, toward the tail
    char* defName;          // the entry's own copy, in the entry's block
    int32_t vrmlType;       // KrVRMLType of the first USE of the name
    int32_t written;        // 1 once the node or a USE of it was written
};

// Everything noticed goes, the use list's names with it: the notices are as
// at the start of the program.
void resetWriterNotices();

// "Error: %s\n" and "Warning: %s\n" through the diagnostic sink.
void krPFdumpError(const char* format, ...) KR_PRINTF_LIKE(1, 2);
void krPFdumpWarning(const char* format, ...) KR_PRINTF_LIKE(1, 2);

// Frees the names of the last world, so every world the parser reads starts
// from an empty list whether or not the writer freed it.
void krPFdumpInitUseList();
// 0, or -5 when out of memory; a name already listed changes nothing.
int krPFdumpAddUseList(const char* defName, int type);
// The entry of the name, searched from the tail, or null.
UseListEntry* krPFdumpSearchUseList(const char* name);
void krPFdumpDeleteUseList();
// 0 without a DEF name, 1 when a USE names it, 2 otherwise.
int krPFdumpIsDefNameKrObj(const KrObj* object);

// Every DEF name the file holds, noticed as its DEF statements are read, so
// that a name the writer makes up for a node of its own is never one of
// them; forgotten with the use list. 0, or -5 when out of memory.
int noticeDefName(const char* name);
bool isDefNameOfFile(std::string_view name);

// Keeps the name of the file the parser read as its main file, for the
// conversion of the inline files after it (the parser's
// krPF1to2dumpSetMainDir hands it in). 0, or -5 when out of memory.
int noticeMainFile(const char* name);
// The name kept by the last noticeMainFile; empty before it.
const std::string& writerMainFile();

// The converter reads VRML 1.0 only: with this on, the reader refuses a file
// whose header names VRML 2.0 as soon as it has read the header line,
// instead of reading the whole file only to find nothing to convert.
void krPF1to2dumpSetOnlyVrml10(bool on);
bool krPF1to2dumpIsOnlyVrml10();

// Bit 1: the input holds a SpinGroup; bit 2: a non-solid face set was written
// while no SpinGroup was read.
void krPF1to2dumpInitLive3D();
void krPF1to2dumpSetLive3D(int bits);
int krPF1to2dumpGetLive3D();

// The objects built for a VRML 1.0 USE where the properties in force differ
// from those at its definition: VRML 1.0 draws such a USE with the
// properties at its own place, so the writer writes a copy instead of USE.
// Forgotten when the next world's reading starts.
void krPF1to2dumpSetUseUnderOtherState(const KrObj* object);
bool writerUseUnderOtherState(const KrObj* object);

// Whether the file holds a Background node, and how the transforms in force
// where the last one stood turn it. VRML 2.0 turns a Background by the
// rotations above it and leaves it where it is whatever moves or scales it.
// A scale along axes that a later rotation turned leaves no rotation of its
// own: that scale and its orientation stay with the rotation, so a browser
// finds the turn in them as it does in the original.
struct BackgroundNotice {
    bool fromNode = false;
    KrSFRotation rotation{0, 0, 1, 0};
    KrSFVec3f scale{1, 1, 1};
    KrSFRotation scaleOrientation{0, 0, 1, 0};
};
// Each file starts without one; every Background node read replaces it.
void krPF1to2dumpClearBackgroundNotice();
void krPF1to2dumpSetBackgroundTurn(const KrSFRotation& rotation, const KrSFVec3f& scale,
                                   const KrSFRotation& scaleOrientation);
const BackgroundNotice& writerBackgroundNotice();

// Set to 1 when a VRML 1.0 Attributes node sets dblside, or gets a comment
// that is not empty. Kept for the writer, which writes from the objects.
void krPF1to2dumpSetDblsideAttributes(int flag);
int krPF1to2dumpGetDblsideAttributes();
void krPF1to2dumpSetCommentAttributes(int flag);
int krPF1to2dumpGetCommentAttributes();
