#include "base/dictionary.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/bucket_chains.h"
#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/text_hash.h"

// Process-wide: every world's names and words are interned in it, and the
// callers reach it by this name.
KrDictionary* pGlobalWordDictionary = nullptr;

namespace {

constexpr int kDefaultBucketCount = 131;

// Words come from the input (the fields of PROTOs and Scripts, ROUTE events,
// enumeration values): they are spread by the keyed hash, which no input can
// make collide, and the buckets grow with them.
std::size_t bucketIndex(std::string_view word, int bucketCount) {
    return static_cast<std::size_t>(keyedTextHash(word) % static_cast<std::uint32_t>(bucketCount));
}

KrDictionaryEntry** bucketOf(KrDictionary* dictionary, std::string_view word) {
    return &dictionary->buckets[bucketIndex(word, dictionary->bucketCount)];
}

// Chains stay at most this long on average.
constexpr std::size_t kMaxChain = 2;

// Twice the buckets, each chain keeping its order; when they cannot be had
// the dictionary stays as it was, only slower.
void grow(KrDictionary* dictionary) {
    if (dictionary->bucketCount > (INT32_MAX - 1) / 2)
        return;
    const int grownCount = dictionary->bucketCount * 2 + 1;
    KrDictionaryEntry** grown = rechainIntoGrownBuckets(
        dictionary->buckets, static_cast<std::size_t>(dictionary->bucketCount),
        static_cast<std::size_t>(grownCount),
        [grownCount](const KrDictionaryEntry& entry) { return bucketIndex(entry.word, grownCount); });
    if (!grown)
        return;
    std::free(dictionary->buckets);
    dictionary->buckets = grown;
    dictionary->bucketCount = grownCount;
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
    dictionary->wordCount = 0;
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
    dictionary->wordCount = 0;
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
    ++dictionary->wordCount;
    if (dictionary->wordCount / kMaxChain > static_cast<std::size_t>(dictionary->bucketCount))
        grow(dictionary);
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
