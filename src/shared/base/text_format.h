#pragma once
// printf-style formatting into a std::string with no size limit, so a long
// name or path is kept whole. The caller owns the va_list and ends it.

#include <cstdarg>
#include <string>

// Appends the formatted text to `text`; a failed format appends nothing.
void appendFormattedV(std::string& text, const char* format, va_list arguments);

// The formatted text alone; empty when the format fails.
std::string formatTextV(const char* format, va_list arguments);
