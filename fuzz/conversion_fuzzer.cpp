// libFuzzer entry: every input is a VRML file handed to the whole converter
// road, reader to writer. Crashes, leaks, sanitizer reports and hangs are the
// findings; a refused input or a fatal report is an ordinary outcome.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "conversion_road.h"
#include "traversal.h"

namespace {

// One input file per fuzzing process, so that parallel jobs never share it;
// it goes when the process ends normally.
struct InputFile {
    InputFile()
        : path((std::filesystem::temp_directory_path() /
                ("quillet_fuzz_" + std::to_string(::getpid()) + ".wrl"))
                   .string()) {}
    ~InputFile() {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    std::string path;
};

const std::string& inputPath() {
    static const InputFile file;
    return file.path;
}

} // namespace

// A few lines of USE inside USE may ask for the half million nodes the
// converter allows every world, a gigabyte and many seconds under the
// sanitizers: past the fuzzer's memory and time limits, though no fault. The
// fuzzer keeps the small allowance; the count that enforces it is the same.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    constexpr unsigned long long kFuzzedVisitsForAnyWorld = 2048;
    setVisitsForAnyWorld(kFuzzedVisitsForAnyWorld);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    convertBytesInProcess(bytes, inputPath(), "/dev/null");
    return 0;
}
