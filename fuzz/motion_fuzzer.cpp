// libFuzzer entry: every input is a Kinemation motion file handed to the three
// readers in the order a figure runs them (body, capture, motion) on one open
// stream. Crashes, leaks, sanitizer reports and hangs are the findings; a
// refused file is an ordinary outcome.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "base/diagnostics.h"
#include "nodes/kinemation.h"
#include "nodes/kinemation_readers.h"

namespace {

// Reports are part of the outcome, not worth a write per input.
void silenceReports() {
    static const bool silenced = [] {
        krSetDiagnosticSink([](std::string_view) {});
        return true;
    }();
    (void)silenced;
}

void skipRestOfLine(std::FILE* stream) {
    for (int c; (c = std::getc(stream)) != EOF && c != '\n';) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    silenceReports();
    if (size == 0)
        return 0;
    std::FILE* stream = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (stream == nullptr)
        return 0;
    KrKinBody* body = krKinAllocBody();
    if (body != nullptr) {
        krInitTokenizer();
        if (krKinParseBody(stream, body) == 0) {
            krInitTokenizer();
            if (krParseCapFile(stream, body) == 0) {
                skipRestOfLine(stream);
                if (krLineCount(stream, body) == 0)
                    krLoadMov(stream, body);
            }
        }
        krKinFreeBody(body);
    }
    std::fclose(stream);
    return 0;
}
