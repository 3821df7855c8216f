#pragma once
// Chained hash tables with byte-string keys. The table owns its entries and
// their key copies; values belong to the caller.

#include <cstdint>

// Maps a key to an integer; the bucket is that integer, taken unsigned,
// modulo the bucket count.
using KrHashFunction = int (*)(const void* key);

struct KrHashEntry {
    KrHashEntry* next;
    void* key;
    std::uint32_t keyLength;
    // In a table that hashesKeyBytes, the keyed hash of the key (its low
    // bits): growing places the entry again without hashing the key again,
    // and a walk along a chain compares the keys of matching hashes only.
    // It fills what was padding before the value.
    std::uint32_t keyHash;
    void* value;
};

struct KrHash {
    std::uint32_t bucketCount;
    KrHashEntry** buckets;
    KrHashFunction hashFunction;
    std::uint32_t entryCount;
    // A key's bucket comes from all its bytes and the process's keyed hash,
    // not from the hash function: from the start in a table made with
    // krStringHash (its keys are texts from the input, and that sum is easily
    // flooded), in any other once it has grown. The order of the buckets,
    // and so of a walk through them, then differs from run to run.
    bool hashesKeyBytes;
};

// The standard hash of a null-terminated string: the sum of c_i * i^3 over its
// characters (signed 8-bit), wrapped to 32 bits, made non-negative.
int krStringHash(const void* string);

int krNewHash(std::uint32_t bucketCount, KrHash** table, KrHashFunction hashFunction);
void krDeleteHash(KrHash* table);
int krNewHashEntry(KrHash* table, const void* key, std::uint32_t keyLength, void* value);
int krLookupHashEntry(const KrHash* table, const void* key, std::uint32_t keyLength, void** value);
void krDeleteHashEntry(KrHash* table, const void* key, std::uint32_t keyLength);
// The two steps of a name table in one walk along the chain. Adds the entry
// unless an entry with that key is there already (then 1, nothing added);
// otherwise as krNewHashEntry, and the entry added goes to *added when asked
// for: it stays where it is until it is deleted.
int krNewHashEntryUnlessPresent(KrHash* table, const void* key, std::uint32_t keyLength,
                                void* value, const KrHashEntry** added = nullptr);
// Deletes the first entry with the key only when it holds the value;
// whether it did.
bool krDeleteHashEntryHolding(KrHash* table, const void* key, std::uint32_t keyLength,
                              const void* value);
int krReverseLookupHashEntry(const KrHash* table, const void* value, void** key);

using KrHashVisit = int (*)(void* value, void* argument);
int krIterateHash(const KrHash* table, KrHashVisit visit, void* argument);
// The visit's result decides: 0 remove and go on, 1 remove and stop,
// 2 keep and go on, anything else keep and stop.
int krIterateAndDelete(KrHash* table, KrHashVisit visit, void* argument);
