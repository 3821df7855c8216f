#include "base/text_hash.h"

#include <cstring>
#include <exception>
#include <random>

namespace {

using Wide = unsigned __int128;

// The full product folded to one word: each half of the result depends on
// every bit of both factors, and a factor the caller does not know (the
// key's) leaves no way to steer the result.
std::uint64_t fold(std::uint64_t a, std::uint64_t b) {
    const Wide product = static_cast<Wide>(a) * b;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

std::uint64_t read64(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

std::uint64_t read32(const char* at) {
    std::uint32_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

std::uint64_t draw(std::random_device& source) {
    const std::uint64_t high = source();
    return high << 32 | source();
}

// A machine without a random source still gets a key that differs from run
// to run: the stack's and the code's places, which the system randomises.
TextHashKey drawnKey() {
    TextHashKey key{};
    try {
        std::random_device source;
        key.seed = draw(source);
        key.secret[0] = draw(source);
        key.secret[1] = draw(source);
    } catch (const std::exception&) {
        const auto stack = reinterpret_cast<std::uintptr_t>(&key);
        const auto code = reinterpret_cast<std::uintptr_t>(&drawnKey);
        key.seed = fold(stack ^ 0x243F6A8885A308D3ull, code ^ 0x13198A2E03707344ull);
        key.secret[0] = fold(key.seed ^ 0xA4093822299F31D0ull, 0x082EFA98EC4E6C89ull);
        key.secret[1] = fold(key.secret[0] ^ 0x452821E638D01377ull, 0xBE5466CF34E90C6Cull);
    }
    // Odd secrets never multiply a word away to nothing.
    key.secret[0] |= 1;
    key.secret[1] |= 1;
    key.seed = fold(key.seed ^ key.secret[0], key.secret[1]);
    return key;
}

// Every hash of the process asks for the key: inline, the ask is one test
// of the guard instead of a call.
[[gnu::always_inline]] inline TextHashKey& mutableKey() {
    static TextHashKey key = drawnKey();
    return key;
}

} // namespace

const TextHashKey& textHashKey() {
    return mutableKey();
}

std::uint64_t keyedTextHash(std::string_view text) {
    const TextHashKey& key = mutableKey();
    if (key.fixed != nullptr) [[unlikely]]
        return key.fixed(text);
    const char* at = text.data();
    const std::size_t length = text.size();
    std::uint64_t state = key.seed;
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    if (length <= 16) {
        // Two words that together hold every byte, read as at most four
        // overlapping pieces: names are mostly this short.
        if (length >= 4) {
            const std::size_t step = (length >> 3) << 2;
            first = read32(at) << 32 | read32(at + step);
            last = read32(at + length - 4) << 32 | read32(at + length - 4 - step);
        } else if (length > 0) {
            first = std::uint64_t{static_cast<unsigned char>(at[0])} << 16 |
                    std::uint64_t{static_cast<unsigned char>(at[length >> 1])} << 8 |
                    static_cast<unsigned char>(at[length - 1]);
        }
    } else {
        std::size_t rest = length;
        for (; rest > 16; rest -= 16, at += 16)
            state = fold(read64(at) ^ key.secret[1], read64(at + 8) ^ state);
        // The last sixteen bytes, overlapping what went before when fewer are left.
        first = read64(at + rest - 16);
        last = read64(at + rest - 8);
    }
    const Wide product = static_cast<Wide>(first ^ key.secret[1]) * (last ^ state);
    return fold(static_cast<std::uint64_t>(product) ^ key.secret[0] ^ length,
                static_cast<std::uint64_t>(product >> 64) ^ key.secret[1]);
}

// One fold leaves the low bits of words that differ only above them (records
// at regular distances) to the product's high half alone, which for some
// keys bunches them into a few buckets; a second fold spreads every bit.
std::uint64_t keyedWordHash(std::uint64_t word) {
    const TextHashKey& key = mutableKey();
    return fold(fold(word ^ key.seed, key.secret[1]) ^ key.secret[0], key.secret[1]);
}

FixedTextHashForTesting::FixedTextHashForTesting(FixedTextHash hash) : before_(mutableKey().fixed) {
    mutableKey().fixed = hash;
}

FixedTextHashForTesting::~FixedTextHashForTesting() {
    mutableKey().fixed = before_;
}
