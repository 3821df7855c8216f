#include "scene/lazy_part.h"

#include <cstdlib>

#include "base/diagnostics.h"
#include "base/memory.h"

void* krNewLazyPart(std::size_t size) {
    void* part = krMalloc(size);
    if (part == nullptr) {
        krError("krNewLazyPart: krMalloc failed");
        std::abort(); // reached only when a test keeps the process alive
    }
    return part;
}

void krDeleteLazyPart(void* part) {
    krFree(part);
}
