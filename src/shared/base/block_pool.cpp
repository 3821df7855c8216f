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

// What a segment is to its class. A block given back to the segment its
// class hands blocks out from needs no more bookkeeping, and release tells
// that case by this one byte.
enum class SegmentRole : std::uint8_t {
    idle,     // full, or serving no class
    current,  // the one its class hands blocks out from
    withRoom, // in its class's list of other segments with room
};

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
    SegmentRole role;
};

// Stands for segment kNoSegment until the range is reserved, and the
// table's own entry for it does afterwards: neither has room, so a class
// that has no segment yet takes the same test and the same slow path as one
// whose segment is full, and the hot path needs no check of its own for
// either.
constexpr Segment kNoRoom{nullptr, 0, static_cast<std::uint32_t>(kSegmentBytes), kNoSegment,
                          kNoSegment, 0, false, SegmentRole::idle};
constinit Segment noSegmentYet = kNoRoom;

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
    // The range, read without the guard by blockPoolOwns: its size is
    // published after its start, so that a size seen is never paired with
    // a start not yet set.
    std::atomic<std::byte*> base{nullptr};
    std::atomic<std::size_t> rangeBytes{0};
    Segment* segments = &noSegmentYet;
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

// Blocks are whole granules: a block of size bytes is in class
// (size - 1) / kGranule. A size of 0 wraps around to a class past the last.
std::size_t classOf(std::size_t size) {
    return (size - 1) / kGranule;
}

std::size_t blockBytes(std::size_t sizeClass) {
    return (sizeClass + 1) * kGranule;
}

std::byte* segmentStart(SegmentNumber number) {
    return pool.base.load(std::memory_order_relaxed) + std::size_t{number} * kSegmentBytes;
}

// Whether the block lies in the range, and where; never before the range
// is reserved, nor for null.
bool locate(const void* block, std::size_t& offset) {
    const std::size_t bytes = pool.rangeBytes.load(std::memory_order_acquire);
    const auto start = reinterpret_cast<std::uintptr_t>(pool.base.load(std::memory_order_relaxed));
    offset = reinterpret_cast<std::uintptr_t>(block) - start;
    return offset < bytes;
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
        pool.segments[kNoSegment] = kNoRoom;
        pool.nextFresh = static_cast<SegmentNumber>(tableSegments);
        pool.segmentCount = static_cast<SegmentNumber>(segments);
        pool.base.store(base, std::memory_order_relaxed);
        pool.rangeBytes.store(bytes, std::memory_order_release);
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
    segment.role = SegmentRole::idle;
}

void linkWithRoom(SegmentNumber number, std::size_t sizeClass) {
    Segment& segment = pool.segments[number];
    segment.previous = kNoSegment;
    segment.next = pool.withRoom[sizeClass];
    if (segment.next != kNoSegment)
        pool.segments[segment.next].previous = number;
    pool.withRoom[sizeClass] = number;
    segment.role = SegmentRole::withRoom;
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
        if (!pool.reserved)
            reserveRange();
        if (pool.nextFresh >= pool.segmentCount)
            return kNoSegment;
        number = pool.nextFresh++;
        ++pool.freshSegmentsTaken;
        reused = false;
    }
    pool.segments[number] = Segment{nullptr, 0, 0, kNoSegment, kNoSegment,
                                    static_cast<std::uint8_t>(sizeClass + 1), reused,
                                    SegmentRole::idle};
    return number;
}

// Up to eight granules from at on, the last ones overlapping the first
// where fewer are asked for: a store per granule and a test per doubling.
[[gnu::always_inline]] inline void zeroGranules(std::byte* at, std::size_t bytes) {
    std::byte* end = at + bytes;
    std::memset(at, 0, kGranule);
    std::memset(end - kGranule, 0, kGranule);
    if (bytes <= 2 * kGranule)
        return;
    std::memset(at + kGranule, 0, kGranule);
    std::memset(end - 2 * kGranule, 0, kGranule);
    if (bytes <= 4 * kGranule)
        return;
    std::memset(at + 2 * kGranule, 0, 2 * kGranule);
    std::memset(end - 4 * kGranule, 0, 2 * kGranule);
}

// Blocks are whole granules, and most are a few granules long, for which a
// call to memset, or the string instruction the compiler makes of it, costs
// more than the stores themselves.
[[gnu::always_inline]] inline void zeroBlock(void* block, std::size_t bytes) {
    auto* at = static_cast<std::byte*>(block);
    if (bytes <= 8 * kGranule) {
        zeroGranules(at, bytes);
        return;
    }
    if (bytes <= 16 * kGranule) {
        std::memset(at, 0, 8 * kGranule);
        zeroGranules(at + 8 * kGranule, bytes - 8 * kGranule);
        return;
    }
    std::memset(at, 0, bytes);
}

// A block from the segment, which has room. Inline, as it is most of what
// an allocation does.
[[gnu::always_inline]] inline void* takeBlock(Segment& segment, SegmentNumber number, std::size_t bytes) {
    ++segment.live;
    if (FreeBlock* block = segment.freeBlocks) {
        segment.freeBlocks = block->next;
        zeroBlock(block, bytes);
        return block;
    }
    std::byte* block = segmentStart(number) + segment.carved;
    segment.carved += static_cast<std::uint32_t>(bytes);
    // A fresh segment is still the zeros the kernel mapped.
    if (segment.reused)
        zeroBlock(block, bytes);
    return block;
}

// The class's segment is full, or it has none yet: the full segment leaves
// the class's hands until a block of it comes back. Called inside the
// guard, and leaves it, so that the caller may end in a jump here.
[[gnu::noinline]] void* takeFromNextSegment(std::size_t sizeClass, std::size_t bytes) {
    void* block = nullptr;
    if (const SegmentNumber number = nextSegmentFor(sizeClass); number != kNoSegment) {
        pool.segments[pool.current[sizeClass]].role = SegmentRole::idle;
        pool.current[sizeClass] = number;
        Segment& segment = pool.segments[number];
        segment.role = SegmentRole::current;
        block = takeBlock(segment, number, bytes);
    }
    pool.guard.leave();
    return block;
}

} // namespace

void* blockPoolAllocate(std::size_t size) {
    const std::size_t sizeClass = classOf(size);
    if (!kPoolOn || sizeClass >= kClassCount)
        return nullptr;
    const std::size_t bytes = blockBytes(sizeClass);
    // Entered and left by hand: nothing in between throws.
    pool.guard.enter();
    const SegmentNumber number = pool.current[sizeClass];
    Segment& segment = pool.segments[number];
    if (segment.freeBlocks == nullptr && segment.carved + bytes > kSegmentBytes) [[unlikely]]
        return takeFromNextSegment(sizeClass, bytes);
    void* block = takeBlock(segment, number, bytes);
    pool.guard.leave();
    return block;
}

bool blockPoolOwns(const void* block) {
    std::size_t offset = 0;
    return locate(block, offset);
}

bool blockPoolRelease(void* block) {
    std::size_t offset = 0;
    if (!locate(block, offset))
        return false;
    GuardedCall call(pool.guard);
    const auto number = static_cast<SegmentNumber>(offset / kSegmentBytes);
    Segment& segment = pool.segments[number];
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = segment.freeBlocks;
    segment.freeBlocks = freed;
    --segment.live;
    if (segment.role == SegmentRole::current)
        return true;
    const std::size_t sizeClass = segment.sizeClass - 1U;
    if (segment.live != 0) {
        if (segment.role == SegmentRole::idle)
            linkWithRoom(number, sizeClass);
        return true;
    }
    // Wholly free: any class may take it now.
    if (segment.role == SegmentRole::withRoom)
        unlinkWithRoom(number, sizeClass);
    segment.sizeClass = 0;
    segment.next = pool.freeSegments;
    pool.freeSegments = number;
    ++pool.freeSegmentCount;
    return true;
}

std::size_t blockPoolCapacity(const void* block) {
    std::size_t offset = 0;
    locate(block, offset);
    const auto number = static_cast<SegmentNumber>(offset / kSegmentBytes);
    return blockBytes(pool.segments[number].sizeClass - 1U);
}

BlockPoolStatistics blockPoolStatistics() {
    GuardedCall call(pool.guard);
    return {pool.freshSegmentsTaken, pool.freeSegmentCount, pool.freeSegmentsTaken, kSegmentBytes};
}
