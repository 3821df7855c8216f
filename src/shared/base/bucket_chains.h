#pragma once
// Growing a hash table whose buckets are chains linked through each entry's
// own next field.

#include <cstddef>
#include <cstdlib>

// A bucket array of grownCount chains holding every entry of the count
// buckets given, where bucketOf(entry) says which chain of the grown array an
// entry joins; each chain keeps the order its entries had before. Entries
// are relinked, never moved. Null, with the given chains untouched, when the
// memory cannot be had: the caller then keeps its table as it was, only
// slower.
template <typename Entry, typename BucketOf>
Entry** rechainIntoGrownBuckets(Entry* const* buckets, std::size_t count, std::size_t grownCount,
                                BucketOf bucketOf) {
    auto** grown = static_cast<Entry**>(std::calloc(grownCount, sizeof(Entry*)));
    auto** tails = static_cast<Entry***>(std::calloc(grownCount, sizeof(Entry**)));
    if (!grown || !tails) {
        std::free(grown);
        std::free(tails);
        return nullptr;
    }
    for (std::size_t i = 0; i < grownCount; ++i)
        tails[i] = &grown[i];
    for (std::size_t i = 0; i < count; ++i) {
        for (Entry* entry = buckets[i]; entry;) {
            Entry* next = entry->next;
            Entry**& tail = tails[bucketOf(*entry)];
            entry->next = nullptr;
            *tail = entry;
            tail = &entry->next;
            entry = next;
        }
    }
    std::free(tails);
    return grown;
}
