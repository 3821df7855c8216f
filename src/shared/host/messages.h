#pragma once
// The message table and the preferences.
//
// The library shows its user-facing texts by number: an id selects a printf
// format of the message table, which is filled with the caller's arguments and
// shown as an error box, a console line or a caption line. Console builds
// print all of them through the diagnostics sink.
//
// Preferences are a fixed table of named settings read and written by id. No
// build has a persistent store behind them, so every value starts from its
// default and lives for the process.

#include <cstdint>

#include "base/mf_values.h"

inline constexpr int kKrMessageSlots = 500;
inline constexpr int kKrLanguageEnglish = 0;
inline constexpr int kKrLanguageJapanese = 1000;
// Texts fetched with krGFgetResourceString need a buffer of this size.
inline constexpr int kKrResourceStringSize = 512;

// English ids 0..499 at index id; Japanese ids 1000..1499 at index id - 1000.
// Null until krGFinitMessageTable builds them.
extern KrMFString* pMsgTableEng;
extern KrMFString* pMsgTableJpn;

// 0, or -5 when a table or a text cannot be allocated. Builds afresh when the
// tables exist already.
int krGFinitMessageTable();
// 0; -1 (nothing freed) when either table is missing.
int krGFdeleteMessageTable();
int krGFcurrentLanguage();
// Copies the text of id into buffer (at least kKrResourceStringSize bytes).
// -1 with an empty buffer when there is no table; -1 with a warning and the
// buffer untouched for an id without text.
int krGFgetResourceString(int id, char* buffer);
// The built-in rows by index: the row's text and id; past the last row an
// empty text and id -1.
const char* krGFgetHxMsgForUnix(int index, int* id);

// Each formats the text of id with the arguments (cut at 1023 characters).
// The console builds ignore line, file and box kind of the pop-up, print it as
// "KrError: ..." and go on.
int krGFpopupMessage(int line, const char* file, int boxKind, int id, ...);
void krGFconsoleMessage(int id, ...);
// Only while preference 7 (Verbose) reads 1.
void krGFconsoleMessageWhenVerboseOn(int id, ...);
void krGFtelopMessage(int id, ...);

enum KrPrefType : int32_t {
    KR_PREF_BOOLEAN = 0, // held as the text "yes" or "no", read and written as a 32-bit 1 or 0
    KR_PREF_STRING = 1,
    KR_PREF_BINARY = 2,
};

struct KrPrefEntry {
    const char* section;
    const char* key;
    void* value; // the value buffer, null until the preference is first used
    int32_t size;
    int32_t type;
    int32_t id;
};

inline constexpr int kKrPrefVerbose = 7;

// 0 and the value: boolean as a 32-bit int 1 or 0, string copied (at most
// the row's size, terminator included), binary the row's size in bytes.
// -1 for an id without a row.
int krGetPref(int id, void* value);
// Stores a new value (boolean: a 32-bit int, 1 meaning yes; a string longer
// than the row holds is cut). The store's result when the value changed, -1
// when it was equal already or the id has no row.
int krSetPref(int id, const void* value);
// Puts every preference back to its default, as before first use.
void krResetPrefs();

// The registry hooks. No build keeps a store: reads leave the buffer as it is
// and, like writes, report success.
const char* krWFregAppKeyPath();
int krWFregGetValue(const char* section, const char* key, void* buffer, int32_t size, int kind);
int krWFregSetValue(const char* section, const char* key, const void* buffer, int32_t size,
                    int kind);
