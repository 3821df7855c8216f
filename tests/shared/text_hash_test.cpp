#include "base/text_hash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Every byte of a text of any length reaches the hash: the short texts are
// read as overlapping pieces and the long ones block by block with a tail
// that overlaps, and a piece read from the wrong place would leave a byte
// out, making texts that differ only there collide. Lengths and trailing
// zero bytes count as well.
TEST(KeyedTextHash, EveryByteAndTheLengthCount) {
    for (std::size_t length = 0; length <= 70; ++length) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i)
            text.push_back(static_cast<char>('a' + i % 26));
        const std::uint64_t hash = keyedTextHash(text);
        EXPECT_EQ(keyedTextHash(std::string(text)), hash) << length;
        for (std::size_t at = 0; at < length; ++at) {
            for (unsigned char bit : {0x01, 0x80}) {
                std::string changed = text;
                changed[at] = static_cast<char>(static_cast<unsigned char>(changed[at]) ^ bit);
                EXPECT_NE(keyedTextHash(changed), hash) << "length " << length << " byte " << at;
            }
        }
        EXPECT_NE(keyedTextHash(text + '\0'), hash) << length;
    }
}

// Tables take the low bits (a power-of-two array) or a remainder: names that
// differ only in a counter, and records that lie at regular distances, must
// still spread over all the buckets.
TEST(KeyedTextHash, LowBitsSpreadCountersAndAddresses) {
    constexpr std::size_t kBuckets = 4096;
    struct Case {
        const char* what;
        std::uint64_t (*hashOf)(std::size_t i);
    };
    const Case cases[] = {
        {"short names",
         [](std::size_t i) { return keyedTextHash(std::string("n").append(std::to_string(i))); }},
        {"long names",
         [](std::size_t i) { return keyedTextHash(std::string(40, 'x') + std::to_string(i)); }},
        {"addresses 4096 apart",
         [](std::size_t i) { return keyedWordHash(0x7f0000000000ull + i * 4096); }},
        {"small numbers", [](std::size_t i) { return keyedWordHash(i); }},
    };
    for (const Case& c : cases) {
        std::vector<int> perBucket(kBuckets);
        for (std::size_t i = 0; i < kBuckets; ++i)
            ++perBucket[c.hashOf(i) % kBuckets];
        // Random buckets give at most about 7; one bad bit would double that.
        EXPECT_LE(*std::max_element(perBucket.begin(), perBucket.end()), 14) << c.what;
    }
}

std::uint64_t alwaysSeven(std::string_view) {
    return 7;
}

TEST(KeyedTextHash, AFixedHashLastsWhileItsHolderLives) {
    const std::uint64_t keyed = keyedTextHash("door");
    {
        FixedTextHashForTesting fixed(alwaysSeven);
        EXPECT_EQ(keyedTextHash("door"), 7u);
        EXPECT_EQ(keyedTextHash("lamp"), 7u);
    }
    EXPECT_EQ(keyedTextHash("door"), keyed);
}

} // namespace
