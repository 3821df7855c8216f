// The column in which the values of one node start: every field name the
// node writes is padded to the longest of them.
#pragma once

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <utility>

// The length of the longest name whose flag is set; 0 when none is.
inline int widestWrittenName(std::initializer_list<std::pair<bool, const char*>> names) {
    int width = 0;
    for (const auto& [written, name] : names)
        if (written)
            width = std::max(width, static_cast<int>(std::strlen(name)));
    return width;
}
