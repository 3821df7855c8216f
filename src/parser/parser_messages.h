// Diagnostics of the VRML reader: print routes that compose a report, name the
// VRML file being read and write it to standard error, and the stack of file
// names that supplies that name.
//
// No route ends the process or changes the reader's state; the caller
// decides what happens next. Reports alike but for their line numbers are
// shown a few times; the rest are counted and summed up in one line when the
// file they name has been read (popped from the stack).
#pragma once

#include "base/diagnostics.h"

// The file-name stack: bottom entry is the main file, top the file being read.
int krPFaddFileName(const char* name);
int krPFpopFileName();
void krPFdelFileName();
const char* krPFgetFileName();
const char* krPFgetMainFileName();

// Failures reported so far (KrError and numbered KrMessage reports). A
// caller that sees a reading fail compares it with the count from before, so
// that every failure is explained once and only once.
unsigned long krPFfailureReports();
// Counts a failure reported through another route (the converter's own
// error line), so that no second report follows it.
void krPFcountFailureReport();

// Routes with a caller-given format. Every report ends with "\nVRML file: " and
// the current file name (krPFwarningBox: "\nFILE:\t").
void krPFerror(const char* functionName, const char* format, ...) KR_PRINTF_LIKE(2, 3);
void krPFnotice(const char* functionName, const char* format, ...) KR_PRINTF_LIKE(2, 3);
void krPFwarning(const char* functionName, const char* format, ...) KR_PRINTF_LIKE(2, 3);
void krPFwarningBox(const char* functionName, const char* format, ...) KR_PRINTF_LIKE(2, 3);
void krPFverboseWarning(const char* functionName, const char* format, ...) KR_PRINTF_LIKE(2, 3);

// The rows of the message table that the reader reports with.
enum KrParserMessageId : int {
    kMsgCannotOpenVrmlFile = 12,
    kMsgCannotAttachToShape = 100,
    kMsgCannotJoinElementList = 101,
    kMsgUnknownFieldType = 102,
    kMsgIsFieldTypeMismatch = 103,
    kMsgIsEventTypeMismatch = 104,
    kMsgNoProtoForIs = 105,
    kMsgNoIsTarget = 106,
    kMsgCannotAnalyzeFile = 107,
    kMsgUseWithoutDef = 108,
    kMsgInvalidHeader = 109,
    kMsgCannotAddProtoField = 110,
    kMsgCannotCreateProtoWorld = 111,
    kMsgInvalidField = 112,
    kMsgUnknownFieldName = 113,
    kMsgInvalidFieldValue = 114,
    kMsgUnknownFieldTypeInNode = 115,
    kMsgNoEventInTable = 116,
    kMsgNoTypeInTable = 117,
    kMsgRouteWithoutSource = 118,
    kMsgRouteWithoutTo = 119,
    kMsgRouteWithoutDestination = 120,
    kMsgRouteUnknownDefName = 121,
    kMsgRouteTypeMismatch = 122,
    kMsgNoJavaFile = 124,
    kMsgUnsupportedUrlScheme = 125,
    kMsgCannotConvertText = 127,
    kMsgCannotSetFontStyle = 140,
    kMsgCannotRegisterProtoField = 141,
    kMsgCannotInitProtoField = 142,
    kMsgUnknownFieldIgnored = 202,
    kMsgUnknownNodeIgnored = 203,
    kMsgUnsupportedNodeIgnored = 204,
    kMsgMisplacedNode = 210,
};

// Numbered routes: the template is the message-table row `messageId`. Rows
// that begin "line %lu:" take the input line as an unsigned long.
void krPFtelopMessage(const char* functionName, int messageId, ...);
void krPFconsoleMessage(const char* functionName, int messageId, ...);
void krPFconsoleMessageWhenVerboseOn(const char* functionName, int messageId, ...);
int krPFpopupMessage(const char* functionName, int unused1, int unused2, int unused3, int messageId,
                     ...);
void krPFmessage(int sourceLine, const char* sourceFile, int level, int messageId, ...);
// krPFmessage with a line of its own after the row's text, for what the row
// cannot say.
void krPFmessageExplained(const char* explanation, int messageId, ...);
