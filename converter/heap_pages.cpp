#include "heap_pages.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;
// The heap grown at start-up, before the input is known.
constexpr std::size_t kFirstStretch = std::size_t{64} << 20;
// A free that leaves more than this at the heap's top gives it back.
constexpr int kHeapTopKept = std::numeric_limits<int>::max();

// Grows the heap by `bytes` at once and offers the new stretch to the kernel
// for large pages, as the block pool's range is. The heap grows by the top
// pad when a block does not fit in what is free at its top, so a probe a
// little larger than that makes it grow now. Where the heap is not the one
// grown here (another allocator, or the growth failed and memory came from
// elsewhere), nothing is asked of the kernel.
void growHeapOnLargePages(std::size_t bytes) {
    constexpr std::size_t kProbe = std::size_t{1} << 20;
    constexpr int kDefaultTopPad = 128 << 10;
    const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
    mallopt(M_TOP_PAD, static_cast<int>(bytes));
    void* probe = std::malloc(mallinfo2().keepcost + kProbe);
    mallopt(M_TOP_PAD, kDefaultTopPad);
    if (probe == nullptr)
        return;
    const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
    std::free(probe);
    const std::uintptr_t first = (before + kLargePage - 1) & ~(kLargePage - 1);
    if (end > first && end - before <= bytes + 2 * kProbe)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

} // namespace

// A run reads a file, builds its world and writes it out, and then ends: the
// memory it frees along the way (the parse tree, the read buffers of long
// lists, tables outgrown, the copies a long name or string goes through) is
// best kept for what it builds next. By default the heap hands every block of
// 128 KB and more back to the kernel when it is freed, and maps the largest
// blocks on their own, so the next such block comes as fresh pages that the
// kernel zeroes again, one page fault per 4 KB. Every block now comes from
// the heap and stays with the process.
void prepareHeapForRun() {
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, kHeapTopKept);
    growHeapOnLargePages(kFirstStretch);
}

// A world takes a few times its file's size (a long name or string, a dozen
// times its length, as it is read, stored, named and written). Past the first
// stretch a heap on small pages cost a fault per 4 KB of that, which made a
// file of one 160 MB name take ten times as long per byte as one of 10 MB.
void prepareHeapForInput(std::size_t inputBytes) {
    constexpr std::size_t kHeapBytesPerInputByte = 8;
    // Well below kHeapTopKept, so that freeing the probe keeps it all.
    constexpr std::size_t kLargestStretch = std::size_t{1536} << 20;
    if (inputBytes <= kFirstStretch / kHeapBytesPerInputByte)
        return;
    const std::size_t wanted =
        std::min(inputBytes, kLargestStretch / kHeapBytesPerInputByte) * kHeapBytesPerInputByte;
    growHeapOnLargePages(wanted - kFirstStretch);
}
