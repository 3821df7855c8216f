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

int main(int argc, char** argv) {
#ifdef QUILLET_LEAK_CHECKED
    return runConverter(argc, argv, WorldAtExit::Delete);
#else
    return runConverter(argc, argv, WorldAtExit::Leave);
#endif
}
