#include "base/text_format.h"

#include <cstdio>

void appendFormattedV(std::string& text, const char* format, va_list arguments) {
    va_list measuring;
    va_copy(measuring, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    if (length <= 0)
        return;
    const std::size_t start = text.size();
    const std::size_t added = static_cast<std::size_t>(length);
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
