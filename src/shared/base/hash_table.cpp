#include "base/hash_table.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "base/block_pool.h"
#include "base/bucket_chains.h"
#include "base/diagnostics.h"
#include "base/text_hash.h"

namespace {

// Keys by all their bytes, with the process's key: the record kinds' own hash
// functions have too few distinct values for a large table (the id hash
// gives fewer than a thousand, the string hash about 65,000 for a world's
// half a million generated names), and the string hash is easily flooded:
// texts of equal cube-weighted sums are easy to make, and a file of them
// would put every name into one chain.
std::uint32_t bytesHash(const void* key, std::uint32_t keyLength) {
    return static_cast<std::uint32_t>(
        keyedTextHash(std::string_view(static_cast<const char*>(key), keyLength)));
}

// Where a key goes: its bucket, and its keyed hash in a table that
// hashesKeyBytes (0 in any other, where entries' keyHash means nothing).
struct Place {
    KrHashEntry** bucket;
    std::uint32_t hash;
};

Place placeOf(const KrHash* table, const void* key, std::uint32_t keyLength) {
    if (table->hashesKeyBytes) {
        const std::uint32_t hash = bytesHash(key, keyLength);
        return {&table->buckets[hash % table->bucketCount], hash};
    }
    const auto hash = static_cast<std::uint32_t>(table->hashFunction(key));
    return {&table->buckets[hash % table->bucketCount], 0};
}

bool keyMatches(const KrHash* table, const KrHashEntry* entry, const void* key,
                std::uint32_t keyLength, std::uint32_t hash) {
    return (!table->hashesKeyBytes || entry->keyHash == hash) && entry->keyLength == keyLength &&
           (keyLength == 0 || std::memcmp(entry->key, key, keyLength) == 0);
}

// The link that points at the first entry of key's bucket holding that key,
// or the bucket's terminating null link.
KrHashEntry** findLink(const KrHash* table, const void* key, std::uint32_t keyLength) {
    const Place place = placeOf(table, key, keyLength);
    KrHashEntry** link = place.bucket;
    while (*link && !keyMatches(table, *link, key, keyLength, place.hash))
        link = &(*link)->next;
    return link;
}

// An entry and its key copy share one block, the key right behind the
// entry: one allocation instead of two, and a walk along a chain that
// compares keys touches one place per entry instead of two. The copy ends
// in a zero byte so that a string hash function can read it as a string.
KrHashEntry* newEntry(const void* key, std::uint32_t keyLength, std::uint32_t hash, void* value) {
    const std::size_t size = sizeof(KrHashEntry) + std::size_t{keyLength} + 1;
    void* block = blockPoolAllocate(size);
    if (!block)
        block = std::calloc(1, size);
    if (!block)
        return nullptr;
    auto* entry = static_cast<KrHashEntry*>(block);
    auto* keyCopy = reinterpret_cast<char*>(entry + 1);
    if (keyLength)
        std::memcpy(keyCopy, key, keyLength);
    entry->key = keyCopy;
    entry->keyLength = keyLength;
    entry->keyHash = hash;
    entry->value = value;
    return entry;
}

void freeEntry(KrHashEntry* entry) {
    if (!blockPoolRelease(entry))
        std::free(entry);
}

bool usable(const KrHash* table, const void* key, std::uint32_t keyLength) {
    return table && table->buckets && (key || keyLength == 0);
}

// A world holds one entry per object and per DEF name, far more than the few
// hundred buckets its tables start with: a table doubles its buckets whenever
// the chains grow longer than kMaxChain on average, so that reading a large
// world stays linear. A table with a hash function of its own keeps the
// layout it was made with up to kGrowthStart entries (its keys are not the
// input's to choose); a table of texts grows from the start.
constexpr std::uint32_t kGrowthStart = 4096;
constexpr std::uint32_t kMaxChain = 1;

bool wantsToGrow(const KrHash* table) {
    return table->entryCount / kMaxChain > table->bucketCount &&
           (table->hashesKeyBytes || table->entryCount > kGrowthStart);
}

// Moves every entry to a table of twice the buckets, keeping the order of
// each chain; a failed allocation leaves the table as it was. A table that
// starts keying by bytes now hashes each key once here; one that did
// already has every key's hash at hand.
void grow(KrHash* table) {
    if (table->bucketCount > (UINT32_MAX - 1) / 2)
        return;
    const std::uint32_t grownCount = table->bucketCount * 2 + 1;
    const bool hashed = table->hashesKeyBytes;
    KrHashEntry** grown = rechainIntoGrownBuckets(
        table->buckets, table->bucketCount, grownCount, [grownCount, hashed](KrHashEntry& entry) {
            if (!hashed)
                entry.keyHash = bytesHash(entry.key, entry.keyLength);
            return entry.keyHash % grownCount;
        });
    if (!grown)
        return;
    std::free(table->buckets);
    table->buckets = grown;
    table->bucketCount = grownCount;
    table->hashesKeyBytes = true;
}

// Links a new entry at the end of the chain of the place given, whose null
// link is end; the entry goes to *made when asked for. Growing relinks the
// entries but keeps every block where it is.
int appendEntry(KrHash* table, KrHashEntry** end, std::uint32_t hash, const void* key,
                std::uint32_t keyLength, void* value, const KrHashEntry** made = nullptr) {
    KrHashEntry* entry = newEntry(key, keyLength, hash, value);
    if (!entry) {
        krError("krNewHashEntry: Memory Allocation Failed.");
        return -5;
    }
    if (made)
        *made = entry;
    *end = entry;
    ++table->entryCount;
    if (wantsToGrow(table))
        grow(table);
    return 0;
}

} // namespace

int krStringHash(const void* string) {
    const auto* text = static_cast<const signed char*>(string);
    std::uint32_t hash = 0;
    for (std::uint32_t position = 1; *text; ++text, ++position) {
        auto character = static_cast<std::uint32_t>(static_cast<std::int32_t>(*text));
        hash += character * (position * position * position);
    }
    if (static_cast<std::int32_t>(hash) < 0)
        hash = 0u - hash;
    return static_cast<int>(hash);
}

int krNewHash(std::uint32_t bucketCount, KrHash** table, KrHashFunction hashFunction) {
    // Without a bucket or a hash function no key could ever be placed.
    if (!table || bucketCount == 0 || !hashFunction) {
        krWarning("krNewHash: Invalid argument.");
        return -1;
    }
    auto* created = static_cast<KrHash*>(std::calloc(1, sizeof(KrHash)));
    auto** buckets = static_cast<KrHashEntry**>(std::calloc(bucketCount, sizeof(KrHashEntry*)));
    if (!created || !buckets) {
        std::free(created);
        std::free(buckets);
        krError("krNewHash: Memory Allocation Failed.");
        return -5;
    }
    created->bucketCount = bucketCount;
    created->buckets = buckets;
    created->hashFunction = hashFunction;
    created->hashesKeyBytes = hashFunction == krStringHash;
    *table = created;
    return 0;
}

void krDeleteHash(KrHash* table) {
    if (!table)
        return;
    for (std::uint32_t i = 0; i < table->bucketCount; ++i) {
        KrHashEntry* entry = table->buckets[i];
        while (entry) {
            KrHashEntry* next = entry->next;
            freeEntry(entry);
            entry = next;
        }
    }
    std::free(table->buckets);
    std::free(table);
}

int krNewHashEntry(KrHash* table, const void* key, std::uint32_t keyLength, void* value) {
    if (!usable(table, key, keyLength)) {
        krWarning("krNewHashEntry: Invalid argument.");
        return -1;
    }
    const Place place = placeOf(table, key, keyLength);
    KrHashEntry** link = place.bucket;
    while (*link)
        link = &(*link)->next;
    return appendEntry(table, link, place.hash, key, keyLength, value);
}

int krNewHashEntryUnlessPresent(KrHash* table, const void* key, std::uint32_t keyLength,
                                void* value, const KrHashEntry** added) {
    if (!usable(table, key, keyLength)) {
        krWarning("krNewHashEntry: Invalid argument.");
        return -1;
    }
    const Place place = placeOf(table, key, keyLength);
    KrHashEntry** link = place.bucket;
    for (; *link; link = &(*link)->next) {
        if (keyMatches(table, *link, key, keyLength, place.hash))
            return 1;
    }
    return appendEntry(table, link, place.hash, key, keyLength, value, added);
}

int krLookupHashEntry(const KrHash* table, const void* key, std::uint32_t keyLength, void** value) {
    if (!usable(table, key, keyLength) || !value)
        return -1;
    KrHashEntry* entry = *findLink(table, key, keyLength);
    if (!entry)
        return -1;
    *value = entry->value;
    return 0;
}

void krDeleteHashEntry(KrHash* table, const void* key, std::uint32_t keyLength) {
    if (!usable(table, key, keyLength))
        return;
    KrHashEntry** link = findLink(table, key, keyLength);
    KrHashEntry* entry = *link;
    if (!entry)
        return;
    *link = entry->next;
    freeEntry(entry);
    --table->entryCount;
}

bool krDeleteHashEntryHolding(KrHash* table, const void* key, std::uint32_t keyLength,
                              const void* value) {
    if (!usable(table, key, keyLength))
        return false;
    KrHashEntry** link = findLink(table, key, keyLength);
    KrHashEntry* entry = *link;
    if (!entry || entry->value != value)
        return false;
    *link = entry->next;
    freeEntry(entry);
    --table->entryCount;
    return true;
}

int krReverseLookupHashEntry(const KrHash* table, const void* value, void** key) {
    if (!table || !table->buckets || !key)
        return -1;
    for (std::uint32_t i = 0; i < table->bucketCount; ++i) {
        for (KrHashEntry* entry = table->buckets[i]; entry; entry = entry->next) {
            if (entry->value == value) {
                *key = entry->key;
                return 0;
            }
        }
    }
    return -1;
}

int krIterateHash(const KrHash* table, KrHashVisit visit, void* argument) {
    if (!table || !table->buckets || !visit)
        return -1;
    for (std::uint32_t i = 0; i < table->bucketCount; ++i) {
        for (KrHashEntry* entry = table->buckets[i]; entry; entry = entry->next) {
            if (visit(entry->value, argument) == 0)
                return -1;
        }
    }
    return 0;
}

int krIterateAndDelete(KrHash* table, KrHashVisit visit, void* argument) {
    enum : int { kRemoveAndGoOn = 0, kRemoveAndStop = 1, kKeepAndGoOn = 2 };
    if (!table || !table->buckets || !visit)
        return -1;
    for (std::uint32_t i = 0; i < table->bucketCount; ++i) {
        KrHashEntry** link = &table->buckets[i];
        while (KrHashEntry* entry = *link) {
            int decision = visit(entry->value, argument);
            if (decision == kKeepAndGoOn) {
                link = &entry->next;
                continue;
            }
            if (decision != kRemoveAndGoOn && decision != kRemoveAndStop)
                return -1;
            *link = entry->next;
            freeEntry(entry);
            --table->entryCount;
            if (decision == kRemoveAndStop)
                return -1;
        }
    }
    return 0;
}
