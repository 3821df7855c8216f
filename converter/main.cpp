#include <csignal>

#include "conversion.h"
#include "heap_pages.h"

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

int main(int argc, char** argv) {
    prepareHeapForRun();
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
