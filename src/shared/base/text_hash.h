#pragma once
// The one hash for every table whose keys come from the input: DEF names,
// words, URLs, file names, reports, face-set indices. A fixed hash lets an
// input pick keys that all fall into one bucket, so that each lookup walks
// all the keys before it and reading becomes quadratic; this hash mixes a key
// chosen at random once per process into every value, so which keys collide
// cannot be known in advance. Values differ from one process to the next:
// nothing that reaches the output may depend on the order a table keeps its
// keys in.

#include <cstddef>
#include <cstdint>
#include <string_view>

using FixedTextHash = std::uint64_t (*)(std::string_view text);

// The process's key, drawn from std::random_device on first use.
struct TextHashKey {
    std::uint64_t seed;
    std::uint64_t secret[2];
    // Tests only: when set, keyedTextHash gives what this gives.
    FixedTextHash fixed;
};

const TextHashKey& textHashKey();

// Every bit of the result depends on every byte, so any bits of it (the low
// ones for a power-of-two table, a remainder for a prime one) spread keys.
std::uint64_t keyedTextHash(std::string_view text);
std::uint64_t keyedWordHash(std::uint64_t word);

// For standard tables keyed by whole numbers from the input.
struct KeyedIntegerHash {
    std::size_t operator()(std::int64_t number) const noexcept {
        return static_cast<std::size_t>(keyedWordHash(static_cast<std::uint64_t>(number)));
    }
};

// Tests only: while one lives, keyedTextHash is the given function, so that
// a test can make any names collide.
class FixedTextHashForTesting {
  public:
    explicit FixedTextHashForTesting(FixedTextHash hash);
    ~FixedTextHashForTesting();
    FixedTextHashForTesting(const FixedTextHashForTesting&) = delete;
    FixedTextHashForTesting& operator=(const FixedTextHashForTesting&) = delete;

  private:
    FixedTextHash before_;
};
