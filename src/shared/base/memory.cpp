/*
 * Implements the allocation and null-guarded string and memory functions declared in memory.h.
 * Allocation asks the block pool first and falls back to calloc, realloc and free, so a live block
 * may belong to either. Reallocation and freeing therefore ask the pool whether it owns a block
 * before the heap sees it. A null string or memory argument gives a warning and a fixed return
 * value (null, 0 or -1) instead of a call into the C library.
 */
#include "base/memory.h"

#include <cstdlib>
#include <cstring>

#include "base/block_pool.h"
#include "base/diagnostics.h"

namespace {

void warnInvalidArgument(const char* functionName) {
    krWarning("%s: Invalid argument.", functionName);
}

// Zero-filled; null when neither the block pool nor the heap has room.
void* allocateZeroed(std::size_t size) {
    // Issues no message of its own: kr_krRealloc reports a null result itself, while kr_krStrdup
    // passes it on silently.
    if (void* block = blockPoolAllocate(size))
        return block;
    return std::calloc(1, size);
}

// Everything but a block the pool hands out: a refused size, a block too
// large for the pool, no room left. Kept out of line so that the common case
// is a call to the pool and a return.
[[gnu::noinline]] void* allocateElsewhere(std::size_t size) {
    // A size of 0 is refused here rather than passed to calloc, which may return either null or a
    // unique pointer for it.
    if (size == 0) {
        krWarning("krMalloc: arguemnt size is 0 value.");
        return nullptr;
    }
    void* block = std::calloc(1, size);
    if (!block)
        krError("Can not allocate memory.");
    return block;
}

} // namespace

// The fast path is one pool call; allocateElsewhere handles every size the pool declines,
// including 0.
void* kr_krMalloc(std::size_t size) {
    // The pool declines a size of 0 as it declines one too large.
    if (void* block = blockPoolAllocate(size)) [[likely]]
        return block;
    return allocateElsewhere(size);
}

void* kr_krRealloc(void* block, std::size_t size) {
    // The block is not released on a size of 0, so it still belongs to the caller.
    if (size == 0) {
        krWarning("krRealloc: argument size is 0 value.");
        return nullptr;
    }
    // A null block makes this behave like kr_krMalloc.
    if (!block)
        return kr_krMalloc(size);
    if (blockPoolOwns(block)) {
        // Pool blocks must go back to the pool, so they are never passed to std::realloc.
        const std::size_t capacity = blockPoolCapacity(block);
        // A shrink or a same-size request keeps the block as it is.
        if (size <= capacity)
            return block;
        void* moved = allocateZeroed(size);
        if (!moved) {
            krError("Can not allocate memory.");
            return nullptr;
        }
        // Since size > capacity, copying the whole old capacity stays inside both blocks; for
        // example, with capacity 32 and size 48, 32 bytes are copied and the last 16 are left as
        // allocateZeroed made them.
        std::memcpy(moved, block, capacity);
        blockPoolRelease(block);
        return moved;
    }
    // On failure std::realloc leaves the original block valid, and null is returned.
    void* resized = std::realloc(block, size);
    if (!resized)
        krError("Can not allocate memory.");
    return resized;
}

void kr_krFree(void* block) {
    // Null lies outside the pool's range, and freeing it is nothing.
    if (!blockPoolRelease(block))
        std::free(block);
}

char* kr_krStrdup(const char* string) {
    if (!string) {
        warnInvalidArgument("krStrdup");
        return nullptr;
    }
    // The +1 copies the terminating zero as well.
    std::size_t size = std::strlen(string) + 1;
    char* copy = static_cast<char*>(allocateZeroed(size));
    if (copy)
        std::memcpy(copy, string, size);
    return copy;
}

int krStrcmp(const char* a, const char* b) {
    if (!a || !b) {
        warnInvalidArgument("krStrcmp");
        return -1;
    }
    return std::strcmp(a, b);
}

int krStreq(const char* a, const char* b) {
    if (!a || !b) {
        warnInvalidArgument("krStreq");
        return 0;
    }
    // Comparing the first characters first skips the strcmp call when the strings already differ
    // there.
    return a[0] == b[0] && std::strcmp(a, b) == 0;
}

std::size_t krStrlen(const char* string) {
    if (!string) {
        warnInvalidArgument("krStrlen");
        return 0;
    }
    return std::strlen(string);
}

char* krStrcpy(char* destination, const char* source) {
    if (!destination || !source) {
        warnInvalidArgument("krStrcpy");
        return nullptr;
    }
    return std::strcpy(destination, source);
}

char* krStrcat(char* destination, const char* source) {
    if (!destination || !source) {
        warnInvalidArgument("krStrcat");
        return nullptr;
    }
    return std::strcat(destination, source);
}

int krStrncmp(const char* a, const char* b, std::size_t n) {
    if (!a || !b) {
        warnInvalidArgument("krStrncmp");
        return -1;
    }
    return std::strncmp(a, b, n);
}

char* krStrncpy(char* destination, const char* source, std::size_t n) {
    if (!destination || !source) {
        warnInvalidArgument("krStrncpy");
        return nullptr;
    }
    return std::strncpy(destination, source, n);
}

char* krStrncat(char* destination, const char* source, std::size_t n) {
    if (!destination || !source) {
        warnInvalidArgument("krStrncat");
        return nullptr;
    }
    return std::strncat(destination, source, n);
}

int krMemcmp(const void* a, const void* b, std::size_t n) {
    if (!a || !b) {
        warnInvalidArgument("krMemcmp");
        return -1;
    }
    return std::memcmp(a, b, n);
}

int krMemeq(const void* a, const void* b, std::size_t n) {
    if (!a || !b) {
        warnInvalidArgument("krMemeq");
        return 0;
    }
    return std::memcmp(a, b, n) == 0;
}

void* krMemcpy(void* destination, const void* source, std::size_t n) {
    if (!destination || !source) {
        warnInvalidArgument("krMemcpy");
        return nullptr;
    }
    return std::memcpy(destination, source, n);
}
