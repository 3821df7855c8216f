#include <csignal>

#include <malloc.h>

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

} // namespace

int main(int argc, char** argv) {
    keepFreedMemoryForTheRun();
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
