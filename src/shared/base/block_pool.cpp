#include "base/block_pool.h"

#include <sys/mman.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>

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
// Each segment serves one size class; small enough that a small world, which
// touches a few dozen classes, stays small.
constexpr std::size_t kSegmentBytes = std::size_t{64} << 10;
constexpr std::size_t kLargePage = std::size_t{2} << 20;
// Address space only: nothing is committed until a page is touched. Smaller
// ranges are tried where the system refuses a large one.
constexpr std::array<std::size_t, 4> kReservations = {std::size_t{64} << 30, std::size_t{16} << 30,
                                                      std::size_t{4} << 30, std::size_t{1} << 30};

struct FreeBlock {
    FreeBlock* next;
};

// The converter is single-threaded and takes this lock millions of times: a
// flag costs one exchange where a mutex costs two library calls.
class SpinLock {
  public:
    void lock() {
        while (held_.test_and_set(std::memory_order_acquire))
            std::this_thread::yield();
    }
    void unlock() { held_.clear(std::memory_order_release); }

  private:
    std::atomic_flag held_;
};

struct Pool {
    SpinLock lock;
    bool reserved = false;
    // The first segments hold the class number (1-based, 0 = unassigned) of
    // every segment of the range, so a block needs no header.
    std::atomic<std::byte*> base{nullptr};
    std::atomic<std::byte*> limit{nullptr};
    std::byte* firstBlock = nullptr;
    std::byte* nextSegment = nullptr;
    std::array<FreeBlock*, kClassCount> freeBlocks{};
    std::array<std::byte*, kClassCount> carveNext{};
    std::array<std::byte*, kClassCount> carveEnd{};
};

constinit Pool pool;

std::size_t classOf(std::size_t size) {
    return (size + kGranule - 1) / kGranule - 1;
}

std::size_t blockBytes(std::size_t sizeClass) {
    return (sizeClass + 1) * kGranule;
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
        const std::size_t tableSegments = (segments + kSegmentBytes - 1) / kSegmentBytes;
        pool.firstBlock = base + tableSegments * kSegmentBytes;
        pool.nextSegment = pool.firstBlock;
        pool.limit.store(base + bytes, std::memory_order_release);
        pool.base.store(base, std::memory_order_release);
        return;
    }
}

std::uint8_t& segmentClass(const std::byte* base, const void* block) {
    const auto offset = static_cast<std::size_t>(static_cast<const std::byte*>(block) - base);
    return reinterpret_cast<std::uint8_t*>(const_cast<std::byte*>(base))[offset / kSegmentBytes];
}

// A fresh stretch of blocks of the class; false when the range is used up.
bool newSegment(std::size_t sizeClass) {
    std::byte* base = pool.base.load(std::memory_order_relaxed);
    if (base == nullptr || pool.nextSegment + kSegmentBytes > pool.limit.load())
        return false;
    std::byte* segment = pool.nextSegment;
    pool.nextSegment += kSegmentBytes;
    segmentClass(base, segment) = static_cast<std::uint8_t>(sizeClass + 1);
    const std::size_t size = blockBytes(sizeClass);
    pool.carveNext[sizeClass] = segment;
    pool.carveEnd[sizeClass] = segment + kSegmentBytes / size * size;
    return true;
}

} // namespace

void* blockPoolAllocate(std::size_t size) {
    if (!kPoolOn || size == 0 || size > kBlockPoolLargest)
        return nullptr;
    const std::size_t sizeClass = classOf(size);
    const std::size_t bytes = blockBytes(sizeClass);
    std::lock_guard guard(pool.lock);
    if (FreeBlock* block = pool.freeBlocks[sizeClass]) {
        pool.freeBlocks[sizeClass] = block->next;
        std::memset(static_cast<void*>(block), 0, bytes);
        return block;
    }
    if (!pool.reserved)
        reserveRange();
    const bool exhausted =
        pool.carveNext[sizeClass] == nullptr ||
        pool.carveEnd[sizeClass] - pool.carveNext[sizeClass] < static_cast<std::ptrdiff_t>(bytes);
    if (exhausted && !newSegment(sizeClass))
        return nullptr;
    // Never handed out before, so still the zeros the kernel mapped.
    std::byte* block = pool.carveNext[sizeClass];
    pool.carveNext[sizeClass] += bytes;
    return block;
}

bool blockPoolOwns(const void* block) {
    const std::byte* base = pool.base.load(std::memory_order_acquire);
    const auto* at = static_cast<const std::byte*>(block);
    return base != nullptr && at >= base && at < pool.limit.load(std::memory_order_relaxed);
}

void blockPoolRelease(void* block) {
    std::lock_guard guard(pool.lock);
    const std::size_t sizeClass = segmentClass(pool.base.load(), block) - 1U;
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = pool.freeBlocks[sizeClass];
    pool.freeBlocks[sizeClass] = freed;
}

std::size_t blockPoolCapacity(const void* block) {
    return blockBytes(segmentClass(pool.base.load(), block) - 1U);
}
