#include "base/block_pool.h"

#include <sys/mman.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPoolOn = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPoolOn = false;
#else
constexpr bool kPoolOn = true;
#endif
#else
constexpr bool kPoolOn = true;
#endif

constexpr std::size_t kGranule = 16;
constexpr std::size_t kClassCount = kBlockPoolLargest / kGranule;
// A segment serves one size class at a time; small enough that a small
// world, which touches a few dozen classes, stays small, and that a freed
// stretch of the parse tree comes back as whole segments.
constexpr std::size_t kSegmentBytes = std::size_t{64} << 10;
constexpr std::size_t kLargePage = std::size_t{2} << 20;
// Address space only: nothing is committed until a page is touched. Smaller
// ranges are tried where the system refuses a large one.
constexpr std::array<std::size_t, 4> kReservations = {std::size_t{64} << 30, std::size_t{16} << 30,
                                                      std::size_t{4} << 30, std::size_t{1} << 30};

struct FreeBlock {
    FreeBlock* next;
};

// Segments are named by their number in the range. Number 0 lies in the
// table of segments itself, so it stands for "none".
using SegmentNumber = std::uint32_t;
constexpr SegmentNumber kNoSegment = 0;

// The bookkeeping of one segment, kept in a table at the start of the range
// so that a block needs no header: its address gives its segment.
struct Segment {
    FreeBlock* freeBlocks;   // given back, to be handed out again first
    std::uint32_t live;      // handed out and not given back
    std::uint32_t carved;    // bytes handed out from the start, in order
    SegmentNumber previous;  // neighbours in the class's list of segments
    SegmentNumber next;      // with room, or in the list of free segments
    std::uint8_t sizeClass;  // 1-based; 0 while the segment serves no class
    bool reused;             // served before: its bytes are no longer zeros
    bool listed;             // in its class's list of segments with room
};

// The scene library is single-threaded: worlds, name tables and the current
// world are process-wide and unguarded, and nothing calls into the library
// from a second thread (the server does not link it; the converter, its
// fuzz target and the tests call it from one thread). A lock per call was
// paid millions of times for nothing, so the pool only checks that no two
// calls overlap, with plain loads and stores: use from two threads at once
// stops the program with a message instead of mixing up the free lists.
// Handing the library from one thread to another in turn stays allowed.
class OverlapGuard {
  public:
    void enter() {
        if (busy_.load(std::memory_order_relaxed)) [[unlikely]]
            overlapped();
        busy_.store(true, std::memory_order_relaxed);
    }
    void leave() { busy_.store(false, std::memory_order_release); }

  private:
    [[noreturn]] static void overlapped() {
        std::fputs("Block pool used from two threads at once: the scene library is "
                   "single-threaded.\n",
                   stderr);
        std::abort();
    }
    std::atomic<bool> busy_{false};
};

class GuardedCall {
  public:
    explicit GuardedCall(OverlapGuard& guard) : guard_(guard) { guard_.enter(); }
    ~GuardedCall() { guard_.leave(); }
    GuardedCall(const GuardedCall&) = delete;
    GuardedCall& operator=(const GuardedCall&) = delete;

  private:
    OverlapGuard& guard_;
};

struct Pool {
    OverlapGuard guard;
    bool reserved = false;
    std::atomic<std::byte*> base{nullptr};
    std::atomic<std::byte*> limit{nullptr};
    Segment* segments = nullptr;
    SegmentNumber nextFresh = kNoSegment;
    SegmentNumber segmentCount = kNoSegment;
    // Wholly free segments, for any class; the last one freed first, as its
    // pages are the likeliest still in the caches.
    SegmentNumber freeSegments = kNoSegment;
    std::size_t freeSegmentCount = 0;
    std::size_t freshSegmentsTaken = 0;
    std::size_t freeSegmentsTaken = 0;
    // Per class: the segment blocks are handed out from, and the list of
    // other segments that have room again.
    std::array<SegmentNumber, kClassCount> current{};
    std::array<SegmentNumber, kClassCount> withRoom{};
};

constinit Pool pool;

std::size_t classOf(std::size_t size) {
    return (size + kGranule - 1) / kGranule - 1;
}

std::size_t blockBytes(std::size_t sizeClass) {
    return (sizeClass + 1) * kGranule;
}

std::byte* segmentStart(SegmentNumber number) {
    return pool.base.load(std::memory_order_relaxed) + std::size_t{number} * kSegmentBytes;
}

SegmentNumber segmentOf(const void* block) {
    const auto offset = static_cast<std::size_t>(static_cast<const std::byte*>(block) -
                                                 pool.base.load(std::memory_order_relaxed));
    return static_cast<SegmentNumber>(offset / kSegmentBytes);
}

void reserveRange() {
    pool.reserved = true;
    for (std::size_t bytes : kReservations) {
        void* mapped = mmap(nullptr, bytes + kLargePage, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (mapped == MAP_FAILED)
            continue;
        const auto address = reinterpret_cast<std::uintptr_t>(mapped);
        auto* base = reinterpret_cast<std::byte*>((address + kLargePage - 1) & ~(kLargePage - 1));
        // Large pages cut the page faults of a big world several hundredfold;
        // where the kernel declines, small pages serve as before.
        madvise(base, bytes, MADV_HUGEPAGE);
        const std::size_t segments = bytes / kSegmentBytes;
        const std::size_t tableBytes = segments * sizeof(Segment);
        const std::size_t tableSegments = (tableBytes + kSegmentBytes - 1) / kSegmentBytes;
        pool.segments = reinterpret_cast<Segment*>(base);
        pool.nextFresh = static_cast<SegmentNumber>(tableSegments);
        pool.segmentCount = static_cast<SegmentNumber>(segments);
        pool.limit.store(base + bytes, std::memory_order_release);
        pool.base.store(base, std::memory_order_release);
        return;
    }
}

void unlinkWithRoom(SegmentNumber number, std::size_t sizeClass) {
    Segment& segment = pool.segments[number];
    if (segment.previous != kNoSegment)
        pool.segments[segment.previous].next = segment.next;
    else
        pool.withRoom[sizeClass] = segment.next;
    if (segment.next != kNoSegment)
        pool.segments[segment.next].previous = segment.previous;
    segment.listed = false;
}

void linkWithRoom(SegmentNumber number, std::size_t sizeClass) {
    Segment& segment = pool.segments[number];
    segment.previous = kNoSegment;
    segment.next = pool.withRoom[sizeClass];
    if (segment.next != kNoSegment)
        pool.segments[segment.next].previous = number;
    pool.withRoom[sizeClass] = number;
    segment.listed = true;
}

// A segment to serve the class from: one of its own with room, else a
// wholly free one that any class gave back, else a fresh one from the range
// (still the kernel's zeros). kNoSegment when the range is used up.
SegmentNumber nextSegmentFor(std::size_t sizeClass) {
    if (SegmentNumber number = pool.withRoom[sizeClass]; number != kNoSegment) {
        unlinkWithRoom(number, sizeClass);
        return number;
    }
    SegmentNumber number = pool.freeSegments;
    bool reused = true;
    if (number != kNoSegment) {
        pool.freeSegments = pool.segments[number].next;
        --pool.freeSegmentCount;
        ++pool.freeSegmentsTaken;
    } else {
        if (pool.segments == nullptr || pool.nextFresh >= pool.segmentCount)
            return kNoSegment;
        number = pool.nextFresh++;
        ++pool.freshSegmentsTaken;
        reused = false;
    }
    pool.segments[number] = Segment{nullptr, 0, 0, kNoSegment, kNoSegment,
                                    static_cast<std::uint8_t>(sizeClass + 1), reused, false};
    return number;
}

bool hasRoom(const Segment& segment, std::size_t bytes) {
    return segment.freeBlocks != nullptr || segment.carved + bytes <= kSegmentBytes;
}

void* takeBlock(SegmentNumber number, std::size_t bytes) {
    Segment& segment = pool.segments[number];
    ++segment.live;
    if (FreeBlock* block = segment.freeBlocks) {
        segment.freeBlocks = block->next;
        std::memset(static_cast<void*>(block), 0, bytes);
        return block;
    }
    std::byte* block = segmentStart(number) + segment.carved;
    segment.carved += static_cast<std::uint32_t>(bytes);
    // A fresh segment is still the zeros the kernel mapped.
    if (segment.reused)
        std::memset(block, 0, bytes);
    return block;
}

} // namespace

void* blockPoolAllocate(std::size_t size) {
    if (!kPoolOn || size == 0 || size > kBlockPoolLargest)
        return nullptr;
    const std::size_t sizeClass = classOf(size);
    const std::size_t bytes = blockBytes(sizeClass);
    GuardedCall call(pool.guard);
    if (!pool.reserved)
        reserveRange();
    SegmentNumber number = pool.current[sizeClass];
    if (number == kNoSegment || !hasRoom(pool.segments[number], bytes)) {
        // The full segment leaves the class's hands until a block of it
        // comes back.
        number = nextSegmentFor(sizeClass);
        if (number == kNoSegment)
            return nullptr;
        pool.current[sizeClass] = number;
    }
    return takeBlock(number, bytes);
}

bool blockPoolOwns(const void* block) {
    const std::byte* base = pool.base.load(std::memory_order_acquire);
    const auto* at = static_cast<const std::byte*>(block);
    return base != nullptr && at >= base && at < pool.limit.load(std::memory_order_relaxed);
}

void blockPoolRelease(void* block) {
    GuardedCall call(pool.guard);
    const SegmentNumber number = segmentOf(block);
    Segment& segment = pool.segments[number];
    const std::size_t sizeClass = segment.sizeClass - 1U;
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = segment.freeBlocks;
    segment.freeBlocks = freed;
    --segment.live;
    if (number == pool.current[sizeClass])
        return;
    if (segment.live != 0) {
        if (!segment.listed)
            linkWithRoom(number, sizeClass);
        return;
    }
    // Wholly free: any class may take it now.
    if (segment.listed)
        unlinkWithRoom(number, sizeClass);
    segment.sizeClass = 0;
    segment.next = pool.freeSegments;
    pool.freeSegments = number;
    ++pool.freeSegmentCount;
}

std::size_t blockPoolCapacity(const void* block) {
    return blockBytes(pool.segments[segmentOf(block)].sizeClass - 1U);
}

BlockPoolStatistics blockPoolStatistics() {
    GuardedCall call(pool.guard);
    return {pool.freshSegmentsTaken, pool.freeSegmentCount, pool.freeSegmentsTaken, kSegmentBytes};
}
