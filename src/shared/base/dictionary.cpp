#include "base/dictionary.h"

#include <cstdint>
#include <cstdlib>

#include "base/diagnostics.h"
#include "base/hash_table.h"
#include "base/memory.h"

// Process-wide: every world's names and words are interned in it, and the
// callers reach it by this name.
KrDictionary* pGlobalWordDictionary = nullptr;

namespace {

constexpr int kDefaultBucketCount = 131;

KrDictionaryEntry** bucketOf(KrDictionary* dictionary, const char* word) {
    auto hash = static_cast<std::uint32_t>(krStringHash(word));
    return &dictionary->buckets[hash % static_cast<std::uint32_t>(dictionary->bucketCount)];
}

KrDictionaryEntry* newKrDictionaryEntry(const char* word) {
    if (!word) {
        krWarning("newKrDictionaryEntry: word is NULL.");
        return nullptr;
    }
    auto* entry = static_cast<KrDictionaryEntry*>(std::calloc(1, sizeof(KrDictionaryEntry)));
    if (!entry) {
        krWarning("newKrDictionaryEntry: cannot allocate memory.");
        return nullptr;
    }
    entry->word = krStrdup(word);
    if (!entry->word) {
        std::free(entry);
        krWarning("newKrDictionaryEntry: fail to copy the word.");
        return nullptr;
    }
    return entry;
}

int deleteKrDictionaryEntry(KrDictionaryEntry* entry) {
    if (!entry) {
        krWarning("deleteKrDictionaryEntry: null arg.");
        return -1;
    }
    krFree(entry->word);
    std::free(entry);
    return 0;
}

} // namespace

KrDictionary* krGFnewKrDictionary(int bucketCount) {
    auto* dictionary = static_cast<KrDictionary*>(std::calloc(1, sizeof(KrDictionary)));
    if (!dictionary)
        return nullptr;
    if (krGFinitKrDictionary(dictionary, bucketCount) != 0) {
        std::free(dictionary);
        return nullptr;
    }
    return dictionary;
}

int krGFinitKrDictionary(KrDictionary* dictionary, int bucketCount) {
    if (!dictionary)
        return -1;
    if (bucketCount < 1)
        bucketCount = kDefaultBucketCount;
    auto** buckets = static_cast<KrDictionaryEntry**>(
        std::calloc(static_cast<std::size_t>(bucketCount), sizeof(KrDictionaryEntry*)));
    if (!buckets)
        return -1;
    dictionary->bucketCount = bucketCount;
    dictionary->buckets = buckets;
    return 0;
}

int krGFclearKrDictionary(KrDictionary* dictionary) {
    if (!dictionary) {
        krWarning("krGFclearKrDictionary: null arg.");
        return -1;
    }
    for (int i = 0; i < dictionary->bucketCount && dictionary->buckets; ++i) {
        KrDictionaryEntry* entry = dictionary->buckets[i];
        while (entry) {
            KrDictionaryEntry* next = entry->next;
            deleteKrDictionaryEntry(entry);
            entry = next;
        }
    }
    std::free(dictionary->buckets);
    dictionary->buckets = nullptr;
    dictionary->bucketCount = 0;
    return 0;
}

int krGFdeleteKrDictionary(KrDictionary* dictionary) {
    if (krGFclearKrDictionary(dictionary) != 0)
        return -1;
    std::free(dictionary);
    return 0;
}

KrDictionaryEntry* krGFregisterWordInDictionary(KrDictionary* dictionary, const char* word) {
    if (!dictionary || !word) {
        krWarning("krGFregisterWordInDictionary: null args.");
        return nullptr;
    }
    // A cleared dictionary has no buckets left to choose from.
    if (dictionary->bucketCount < 1 || !dictionary->buckets) {
        krWarning("krGFregisterWordInDictionary: dictionary has no buckets.");
        return nullptr;
    }
    KrDictionaryEntry** bucket = bucketOf(dictionary, word);
    for (KrDictionaryEntry* entry = *bucket; entry; entry = entry->next) {
        if (krStrcmp(entry->word, word) == 0)
            return entry;
    }
    KrDictionaryEntry* entry = newKrDictionaryEntry(word);
    if (!entry)
        return nullptr;
    entry->next = *bucket;
    *bucket = entry;
    return entry;
}

int krGFunregisterWordInDictionary(KrDictionary* dictionary, KrDictionaryEntry* entry) {
    if (!dictionary || !entry) {
        krWarning("krGFunregisterWordInDictionary: null arg");
        return -5;
    }
    // Words are shared by pointer, so an entry lives until its dictionary is cleared.
    return 0;
}

KrDictionaryEntry* krGFregisterGlobalWord(const char* word) {
    if (!pGlobalWordDictionary || !word) {
        krWarning("krGFregisterGlobalWord : null args.");
        return nullptr;
    }
    return krGFregisterWordInDictionary(pGlobalWordDictionary, word);
}

int krGFunregisterGlobalWord(KrDictionaryEntry* entry) {
    if (!pGlobalWordDictionary || !entry) {
        krWarning("krGFunregisterGlobalWord : null args.");
        return -1;
    }
    return krGFunregisterWordInDictionary(pGlobalWordDictionary, entry);
}
