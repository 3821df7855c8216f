// The column in which the values of one node start: every field name the
// node writes is padded to the longest of them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <utility>

// The length of the longest name whose flag is set; 0 when none is.
inline int widestWrittenName(std::initializer_list<std::pair<bool, const char*>> names) {
    int width = 0;
    for (const auto& [written, name] : names)
        if (written)
            width = std::max(width, static_cast<int>(std::strlen(name)));
    return width;
}

// A field name padded with blanks to the node's column, as
// krPF1to2dumpGetFieldName pads it, held in the object itself rather than
// in a text shared by every caller. Field names are short words, and the
// column is the width of the longest of them.
class PaddedName {
  public:
    static constexpr std::size_t kLongest = 31;

    PaddedName(std::string_view name, int width) {
        text_[0] = '\0';
        if (name.empty())
            return;
        const std::size_t size = std::min(name.size(), kLongest);
        const std::size_t wanted = static_cast<std::size_t>(std::max(width, 0));
        const std::size_t padded = std::clamp(wanted, size, kLongest);
        std::memcpy(text_, name.data(), size);
        std::memset(text_ + size, ' ', padded - size);
        text_[padded] = '\0';
    }
    const char* c_str() const { return text_; }

  private:
    char text_[kLongest + 1];
};
