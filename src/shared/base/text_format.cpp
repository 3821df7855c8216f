#include "base/text_format.h"

#include <cstdio>

// Nearly every text fits the stack buffer, so the format is run once; only a
// longer one is run again, into space of its exact size.
void appendFormattedV(std::string& text, const char* format, va_list arguments) {
    char buffer[512];
    va_list first;
    va_copy(first, arguments);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, first);
    va_end(first);
    if (length <= 0)
        return;
    const std::size_t added = static_cast<std::size_t>(length);
    if (added < sizeof buffer) {
        text.append(buffer, added);
        return;
    }
    const std::size_t start = text.size();
    // vsnprintf writes a terminator, so room for one more byte is made and dropped.
    text.resize(start + added + 1);
    std::vsnprintf(text.data() + start, added + 1, format, arguments);
    text.resize(start + added);
}

std::string formatTextV(const char* format, va_list arguments) {
    std::string text;
    appendFormattedV(text, format, arguments);
    return text;
}
