#pragma once
// Storage for the scene library's small blocks (records, leaves, short lists
// and strings). A world is made of millions of them; taking each from the
// general heap cost more than reading the file, in allocator bookkeeping and
// in first-touch page faults. Blocks up to kBlockPoolLargest bytes come from
// 64 KB segments of one large reserved address range that the kernel may
// back with large pages; larger blocks are left to the heap. A segment
// serves one size class while any block of it is in use; once all its
// blocks are back, any class may take it, so the memory of a freed parse
// tree carries the scene built after it instead of fresh pages.
//
// Single-threaded, like the rest of the scene library: calls from two
// threads at once stop the program with a message.
//
// The pool is off (every call declines) in builds with AddressSanitizer, so
// that those builds keep seeing every block on its own.

#include <cstddef>

inline constexpr std::size_t kBlockPoolLargest = 2048;

// A zero-filled block of at least size bytes, or null when the pool does not
// serve that size (0, too large, pool off or full).
void* blockPoolAllocate(std::size_t size);

// Whether the block came from blockPoolAllocate.
bool blockPoolOwns(const void* block);

// Gives back the block when blockPoolOwns it; false, and nothing done,
// otherwise (null included), so that a caller freeing a block of either
// kind asks once.
bool blockPoolRelease(void* block);

// The usable size of a block that blockPoolOwns.
std::size_t blockPoolCapacity(const void* block);

// What the pool has taken from its range, for tests and measurements.
struct BlockPoolStatistics {
    std::size_t freshSegmentsTaken; // never-used segments put to use so far
    std::size_t freeSegments;       // wholly given back, waiting for any class
    std::size_t freeSegmentsTaken;  // given-back segments put to use again
    std::size_t segmentBytes;
};
BlockPoolStatistics blockPoolStatistics();
