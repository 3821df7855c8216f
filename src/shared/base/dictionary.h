#pragma once
// The word dictionary: names are registered once and afterwards compared by
// the address of their entry.

#include <cstddef>

struct KrDictionaryEntry {
    char* word;
    KrDictionaryEntry* next;
};

struct KrDictionary {
    int bucketCount;
    KrDictionaryEntry** buckets;
    // Words registered; the buckets grow with them.
    std::size_t wordCount;
};

// The process-wide dictionary; made by krInit, deleted by krExit.
extern KrDictionary* pGlobalWordDictionary;

KrDictionary* krGFnewKrDictionary(int bucketCount);
int krGFinitKrDictionary(KrDictionary* dictionary, int bucketCount);
int krGFclearKrDictionary(KrDictionary* dictionary);
int krGFdeleteKrDictionary(KrDictionary* dictionary);
KrDictionaryEntry* krGFregisterWordInDictionary(KrDictionary* dictionary, const char* word);
int krGFunregisterWordInDictionary(KrDictionary* dictionary, KrDictionaryEntry* entry);
KrDictionaryEntry* krGFregisterGlobalWord(const char* word);
int krGFunregisterGlobalWord(KrDictionaryEntry* entry);
