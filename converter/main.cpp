#include <csignal>
#include <cstdint>
#include <cstdlib>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include "conversion.h"

// Freeing a large world object by object takes a tenth of a run and more,
// and ending the process frees it at once. A build with AddressSanitizer
// keeps the teardown, so that its leak check still sees every object.
#if defined(__SANITIZE_ADDRESS__)
#define QUILLET_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define QUILLET_LEAK_CHECKED 1
#endif
#endif

namespace {

// A run reads a file, builds its world and writes it out, and then ends: the
// memory it frees along the way (the parse tree, the read buffers of long
// lists, tables outgrown) is best kept for what it builds next. By default
// the heap hands every block of 128 KB and more back to the kernel when it
// is freed, and trims the heap top as well, so the next such block comes as
// fresh pages that the kernel zeroes again, one page fault per 4 KB: on a
// large world that was a fifth of the run. Blocks below 32 MB now come from
// the heap and stay with the process.
void keepFreedMemoryForTheRun() {
    constexpr int kLargestHeapBlock = 32 << 20;
    constexpr int kHeapTopKept = 1 << 30;
    mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
    mallopt(M_TRIM_THRESHOLD, kHeapTopKept);
}

// The lists of a large world (its coordinates and indices, read and then
// copied into the scene) and the name tables are tens of MB of heap, and
// each 4 KB of it used to cost a page fault of its own. The heap is grown
// once here by kHeapOnLargePages and that stretch is offered to the kernel
// for large pages, as the block pool's range is: a 40 MB world then takes
// a few hundred faults instead of eight thousand. The heap grows on with
// small pages past it. Where the heap is not the one grown here (another
// allocator, or the growth failed and memory came from elsewhere), nothing
// is asked of the kernel.
void heapOnLargePages() {
    constexpr std::size_t kLargePage = std::size_t{2} << 20;
    constexpr std::size_t kHeapOnLargePages = std::size_t{64} << 20;
    // Larger than what is left at the heap's top after start-up, so that
    // taking it grows the heap now, by the pad set just before.
    constexpr std::size_t kProbe = std::size_t{1} << 20;
    constexpr int kDefaultTopPad = 128 << 10;
    mallopt(M_TOP_PAD, static_cast<int>(kHeapOnLargePages));
    void* probe = std::malloc(kProbe);
    mallopt(M_TOP_PAD, kDefaultTopPad);
    if (probe == nullptr)
        return;
    const auto start = reinterpret_cast<std::uintptr_t>(probe);
    const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
    std::free(probe);
    const std::uintptr_t first = (start + kLargePage - 1) & ~(kLargePage - 1);
    if (end > first && end - first <= kHeapOnLargePages + kProbe)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

} // namespace

int main(int argc, char** argv) {
    keepFreedMemoryForTheRun();
    heapOnLargePages();
    // An output that reaches the file-size limit (ulimit -f) would end the
    // process by SIGXFSZ with the half-written temporary file left behind;
    // ignored, the write fails with EFBIG, which the run reports and clears
    // up after like a full disk. Child runs and gzip inherit it.
    std::signal(SIGXFSZ, SIG_IGN);
#ifdef QUILLET_LEAK_CHECKED
    return runConverter(argc, argv, WorldAtExit::Delete);
#else
    return runConverter(argc, argv, WorldAtExit::Leave);
#endif
}
