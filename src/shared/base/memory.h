#pragma once
// Allocation and guarded C string functions of the scene library. Blocks are
// zero-filled; a null pointer argument is a warning, never a crash.

#include <cstddef>

#include "base/block_pool.h"

// The exported symbols carry the prefix twice; everyone calls the short names.
void* kr_krMalloc(std::size_t size);
void* kr_krRealloc(void* block, std::size_t size);
void kr_krFree(void* block);
char* kr_krStrdup(const char* string);

// Most blocks come from the block pool, asked here so that they cost one
// call; kr_krMalloc covers every other case (and asks the pool again).
inline void* krMalloc(std::size_t size) {
    if (void* block = blockPoolAllocate(size))
        return block;
    return kr_krMalloc(size);
}
inline void* krRealloc(void* block, std::size_t size) {
    return kr_krRealloc(block, size);
}
// Most calls clear fields that were never set (two in three while a world
// is freed): those cost no call, and a pool block costs one.
inline void krFree(void* block) {
    if (block && !blockPoolRelease(block))
        kr_krFree(block);
}
inline char* krStrdup(const char* string) {
    return kr_krStrdup(string);
}

int krStrcmp(const char* a, const char* b);
int krStreq(const char* a, const char* b);
std::size_t krStrlen(const char* string);
char* krStrcpy(char* destination, const char* source);
char* krStrcat(char* destination, const char* source);
int krStrncmp(const char* a, const char* b, std::size_t n);
char* krStrncpy(char* destination, const char* source, std::size_t n);
char* krStrncat(char* destination, const char* source, std::size_t n);
int krMemcmp(const void* a, const void* b, std::size_t n);
int krMemeq(const void* a, const void* b, std::size_t n);
void* krMemcpy(void* destination, const void* source, std::size_t n);
