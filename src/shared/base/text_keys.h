#pragma once
// Hash tables keyed by text that are searched with any form of it (a C
// string, a view, a std::string) without copying it into a new string first:
// name tables are searched far more often than they grow.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

struct TextHash {
    using is_transparent = void;
    // Deliberately not noexcept: the standard library then keeps each key's
    // hash beside it, so that growing a large table or walking a bucket
    // compares hashes instead of hashing every key again.
    std::size_t operator()(std::string_view text) const {
        return std::hash<std::string_view>{}(text);
    }
};

template <typename Value>
using TextMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;
using TextSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;
