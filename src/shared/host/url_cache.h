// The URL cache of a world.
//
// Every file a world refers to (main file, inlines, textures, sounds,
// scripts) is one entry, keyed by its absolute URL, so that asking twice for
// the same file from wherever it was named yields the same entry.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/mf_values.h"

struct KrWorld;

struct KrUrlHash {
    char* url;            // as the caller gave it; never null
    char* local_filename; // the file holding the contents; null while none is known
    int32_t mime_type;    // KrMimeType code; 14 means unknown
    char* abs_url;        // the cache key; never null
    KrUrlHash* parent;    // the entry url was resolved against, or null
    KrUrlHash* next;      // next entry of the same bucket
    // Non-zero when the library made local_filename itself (a temporary copy,
    // an unpacked or converted file): the file then goes with the entry.
    int32_t ownsLocalFile;
};

// The buckets grow with the entries, so that a world naming many files finds
// each at once; entries are spread by the keyed hash of their abs_url, so
// that no set of URLs shares one chain.
struct KrUrlHashTable {
    int32_t bucketCount;
    KrUrlHash** buckets;
    std::size_t entryCount;
};

// The url field of a node record: borrowed cache entries and, slot for slot,
// their url strings (borrowed from the entries as well).
struct KrMFUrlHash {
    int32_t count;
    KrUrlHash** entries;
    KrMFString urls;
};

// Besides an entry, the parent argument of krNewUrlHashEntry and krWwwLoadFile
// takes these two values: the url is absolute and used unchanged, or it is
// resolved against the current world's main entry.
inline KrUrlHash* krUrlParentAbsolute() {
    return reinterpret_cast<KrUrlHash*>(std::intptr_t{-1});
}
inline KrUrlHash* krUrlParentMainEntry() {
    return nullptr;
}

int krNewUrlHashTable(int bucketCount, KrUrlHashTable** out);
void krDeleteUrlHashTable(KrUrlHashTable* table);
KrUrlHash* krNewUrlHashEntry(KrUrlHashTable* table, const char* url, const char* localFile,
                             int mimeType, KrUrlHash* parent);
KrUrlHash* krLookupUrlHashEntry(const KrUrlHashTable* table, const char* absUrl);
void krDeleteUrlHashEntry(KrUrlHashTable* table, const char* absUrl);
// A world exit function: releases the world's URL cache.
void krDeleteUrlFileHashTable(KrWorld* world);

const char* krGetUrl(const KrUrlHash* entry);
const char* krGetAbsUrl(const KrUrlHash* entry);
KrUrlHash* krGetParentUrlHash(const KrUrlHash* entry);
const char* krGetLocalFileWithoutLoading(const KrUrlHash* entry);
int krLocalFileIsAvailable(const KrUrlHash* entry);
// The name of an existing local file, or null. A plain name is its own local
// file; the first failed attempt shows "Can't find URL" once.
const char* krGetLocalFile(KrUrlHash* entry);
int krGetMimeTypeFromUrlHash(KrUrlHash* entry);
// Entries live until their table goes; this does nothing.
void krDeleteUrlHash(KrUrlHash* entry);

int krGFinitMFUrlHash(KrMFUrlHash* list, int n);
void krGFclearMFUrlHash(KrMFUrlHash* list);
void krGFdeleteMFUrlHash(KrMFUrlHash* list);
KrMFUrlHash* krGFnewMFUrlHash(int n);
int krGFaddMFUrlHash(KrMFUrlHash* list, KrUrlHash* entry);
int krGFcopyMFUrlHash(KrMFUrlHash* dst, const KrMFUrlHash* src);
int krGFcheckMFUrlHash(const KrMFUrlHash* list);
