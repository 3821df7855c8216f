/*
 * Exercises the allocation and guarded string functions of base/memory.h through a fixture that
 * resets the library's diagnostic flags around each test and records whatever warnings or errors
 * the library prints. Each check pairs a return value with the exact text that was printed. The
 * order matters: take() hands the text back and leaves the capture empty for the next check, while
 * text() only reads it. The later tests query the block pool's statistics and ownership. They show
 * that freed pooled memory is handed out again zero-filled, and that realloc keeps a block's
 * contents as it moves between pooled size classes and the general heap.
 */
#include "base/memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/block_pool.h"
#include "base/diagnostics.h"

namespace {

// Flags are reset both before and after each test, so a test that switches warnings or errors off
// cannot silence the next one. The capture member collects printed diagnostics for the whole test.
class MemoryTest : public ::testing::Test {
  protected:
    void SetUp() override { krResetFlags(); }
    void TearDown() override { krResetFlags(); }
    KrDiagnosticCapture capture;
};

// Scans byte by byte to prove that a freshly handed-out block is zero-filled. A size of 0 returns
// true without reading the block.
bool allZero(const void* block, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(block);
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] != 0)
            return false;
    }
    return true;
}

// A zero size is refused with a warning rather than given a minimal block. Realloc of null acts as
// a fresh zero-filled allocation. Realloc to zero returns null but leaves the old block alive and
// unchanged.
TEST_F(MemoryTest, AllocationsAreZeroFilledAndSizeZeroIsRefused) {
    EXPECT_EQ(krMalloc(0), nullptr);
    EXPECT_EQ(capture.take(), "KrWarning: krMalloc: arguemnt size is 0 value.\n");

    void* one = krMalloc(1);
    ASSERT_NE(one, nullptr);
    EXPECT_TRUE(allZero(one, 1));
    krFree(one);

    void* grown = krRealloc(nullptr, 8);
    ASSERT_NE(grown, nullptr);
    EXPECT_TRUE(allZero(grown, 8));
    EXPECT_EQ(capture.text(), "");

    std::memcpy(grown, "abcdefg", 8);
    // This null result does not release grown: the test reads it next and then grows it from 8 to
    // 4096 bytes.
    EXPECT_EQ(krRealloc(grown, 0), nullptr);
    EXPECT_EQ(capture.take(), "KrWarning: krRealloc: argument size is 0 value.\n");
    EXPECT_STREQ(static_cast<char*>(grown), "abcdefg");

    grown = krRealloc(grown, 4096);
    ASSERT_NE(grown, nullptr);
    EXPECT_STREQ(static_cast<char*>(grown), "abcdefg");
    krFree(grown);

    // Freeing null is silent, as the empty capture after it confirms.
    krFree(nullptr);
    EXPECT_EQ(capture.text(), "");
}

// Set by the handler installed in the exhaustion test, so the test can see which status the
// library reported.
int fatalStatus = 0;

// A request too large to satisfy reports the library error and calls the fatal handler with status
// 1. The call still returns null to the caller. A failed realloc leaves the original block and its
// text intact.
TEST_F(MemoryTest, ExhaustionIsTheLibraryErrorAndKeepsTheOldBlock) {
#if defined(KR_ADDRESS_SANITIZER)
    GTEST_SKIP() << "the address sanitizer aborts on impossible sizes";
#endif
    // Near the top of size_t, so no allocator can satisfy it.
    const std::size_t impossible = std::numeric_limits<std::size_t>::max() - 64;
    // The handler in place before is kept and restored at the end, so later tests run with it.
    KrFatalHandler previous = krSetFatalHandler([](int status) { fatalStatus = status; });

    EXPECT_EQ(krMalloc(impossible), nullptr);
    EXPECT_EQ(fatalStatus, 1);
    EXPECT_EQ(capture.take(), "KrError: Can not allocate memory.\n");

    char* block = krStrdup("kept");
    fatalStatus = 0;
    EXPECT_EQ(krRealloc(block, impossible), nullptr);
    EXPECT_EQ(fatalStatus, 1);
    EXPECT_EQ(capture.take(), "KrError: Can not allocate memory.\n");
    EXPECT_STREQ(block, "kept");
    krFree(block);

    // A host that switched the error flag off only sees the null result.
    krOffFlags(KR_FLAG_ERROR);
    fatalStatus = 0;
    EXPECT_EQ(krMalloc(impossible), nullptr);
    // Staying 0 shows the handler is not called at all once the error flag is off.
    EXPECT_EQ(fatalStatus, 0);
    EXPECT_EQ(capture.take(), "");
    krSetFatalHandler(previous);
}

// Includes the empty string: each copy must be a distinct block holding the same text.
TEST_F(MemoryTest, StrdupCopiesIntoItsOwnBlock) {
    const char* texts[] = {"", "a", "Separator"};
    for (const char* text : texts) {
        char* copy = krStrdup(text);
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, text);
        EXPECT_STREQ(copy, text);
        krFree(copy);
    }
    EXPECT_EQ(capture.text(), "");
}

// One row of the null-argument table: the name the warning must carry, the call wrapped so every
// result compares as an integer, and the value expected back.
struct NullArgumentCase {
    const char* name;
    std::function<std::intptr_t()> call;
    std::intptr_t result;
};

// Turns a pointer or an integer result into intptr_t so one column can hold both; rows for
// pointer-returning functions expect 0 for a null result.
template <typename T> std::intptr_t asWord(T value) {
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<std::intptr_t>(value);
    else
        return static_cast<std::intptr_t>(value);
}

// Each guarded function given null warns "Invalid argument." under its own name and returns its
// refusal value. That value is 0 or null, or -1 for the comparisons. Flags are reset per row
// because the previous row switched warnings off; the second call shows the same value comes back
// silently with warnings off.
TEST_F(MemoryTest, NullArgumentsWarnWithTheFunctionNameAndTouchNothing) {
    char buffer[8] = "keep";
    const NullArgumentCase cases[] = {
        {"krStrdup", [] { return asWord(krStrdup(nullptr)); }, 0},
        {"krStrcmp", [] { return asWord(krStrcmp("a", nullptr)); }, -1},
        {"krStrcmp", [] { return asWord(krStrcmp(nullptr, "a")); }, -1},
        {"krStreq", [] { return asWord(krStreq(nullptr, "a")); }, 0},
        {"krStrlen", [] { return asWord(krStrlen(nullptr)); }, 0},
        {"krStrcpy", [&] { return asWord(krStrcpy(buffer, nullptr)); }, 0},
        {"krStrcat", [&] { return asWord(krStrcat(buffer, nullptr)); }, 0},
        {"krStrncmp", [] { return asWord(krStrncmp(nullptr, "a", 1)); }, -1},
        {"krStrncpy", [&] { return asWord(krStrncpy(buffer, nullptr, 2)); }, 0},
        {"krStrncat", [&] { return asWord(krStrncat(nullptr, buffer, 2)); }, 0},
        {"krMemcmp", [] { return asWord(krMemcmp("a", nullptr, 1)); }, -1},
        {"krMemeq", [] { return asWord(krMemeq(nullptr, nullptr, 1)); }, 0},
        {"krMemeq", [] { return asWord(krMemeq("a", nullptr, 1)); }, 0},
        {"krMemcpy", [&] { return asWord(krMemcpy(buffer, nullptr, 2)); }, 0},
    };
    for (const NullArgumentCase& c : cases) {
        SCOPED_TRACE(c.name);
        krResetFlags();
        EXPECT_EQ(c.call(), c.result);
        EXPECT_EQ(capture.take(), std::string("KrWarning: ") + c.name + ": Invalid argument.\n");

        krOffFlags(KR_FLAG_WARNING);
        EXPECT_EQ(c.call(), c.result);
        EXPECT_EQ(capture.take(), "");
    }
    // No refused call wrote into buffer, including the krStrncat row, where the null is the
    // destination.
    EXPECT_STREQ(buffer, "keep");
}

// With valid arguments the guarded functions match the C library: the equality helpers return 1 or
// 0, and the comparisons keep their sign.
TEST_F(MemoryTest, GuardedFunctionsBehaveAsTheCFunctions) {
    struct EqualityCase {
        const char* a;
        const char* b;
        int equal;
    };
    const EqualityCase cases[] = {
        {"", "", 1},      {"abc", "abc", 1}, {"abc", "abd", 0},
        {"abc", "ab", 0}, {"", "a", 0},      {"b", "a", 0},
    };
    for (const EqualityCase& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(krStreq(c.a, c.b), c.equal);
        EXPECT_EQ(krStrcmp(c.a, c.b) == 0, c.equal == 1);
        // Comparing the shorter length plus one includes that string's terminator, so "abc"
        // against "ab" compares 3 bytes and differs at the last one; no byte past either string is
        // read.
        EXPECT_EQ(krMemeq(c.a, c.b, std::min(std::strlen(c.a), std::strlen(c.b)) + 1), c.equal);
    }
    EXPECT_LT(krStrcmp("a", "b"), 0);
    EXPECT_GT(krStrncmp("abd", "abc", 3), 0);
    EXPECT_EQ(krStrncmp("abd", "abc", 2), 0);
    EXPECT_EQ(krStrlen("four"), 4u);

    char buffer[16] = {};
    EXPECT_EQ(krStrcpy(buffer, "ab"), buffer);
    EXPECT_EQ(krStrcat(buffer, "cd"), buffer);
    // Only 2 bytes of "efgh" are appended, giving "abcdef" with its terminator.
    EXPECT_EQ(krStrncat(buffer, "efgh", 2), buffer);
    EXPECT_STREQ(buffer, "abcdef");
    // strncpy of "xy" with a count of 4 pads with zeros, so bytes 2 and 3 become 0 while "ef"
    // after them stays; hence the 7-byte memcmp instead of a string compare.
    EXPECT_EQ(krStrncpy(buffer, "xy", 4), buffer);
    EXPECT_EQ(std::memcmp(buffer, "xy\0\0ef", 7), 0);
    EXPECT_EQ(krMemcpy(buffer, "12", 2), buffer);
    EXPECT_EQ(krMemcmp(buffer, "12", 2), 0);
    EXPECT_EQ(capture.text(), "");
}

// Blocks of every size class and some beyond the pooled sizes, filled with a
// pattern of their own: a block handed out twice or overlapping another
// shows as a wrong pattern; a given-back block handed out again must come
// back zero-filled as the first time.
TEST_F(MemoryTest, BlocksOfMixedSizesStayApartAndComeBackZeroFilled) {
    // A fixed seed makes the sizes and the shuffle repeat from run to run. Sizes reach 600 past
    // the largest pooled size, so both pooled and heap blocks are drawn.
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> sizes(1, kBlockPoolLargest + 600);
    struct Block {
        unsigned char* bytes;
        std::size_t size;
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::vector<Block> blocks;
        for (int i = 0; i < 4000; ++i) {
            const std::size_t size = sizes(random);
            auto* bytes = static_cast<unsigned char*>(krMalloc(size));
            ASSERT_NE(bytes, nullptr);
            ASSERT_TRUE(allZero(bytes, size)) << size;
            // The pattern i % 251 + 1 is never 0, so a block zeroed or written by another shows.
            // For example, block 3 holds 4 and block 251 holds 1.
            std::memset(bytes, i % 251 + 1, size);
            blocks.push_back({bytes, size});
        }
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const auto expected = static_cast<unsigned char>(i % 251 + 1);
            ASSERT_TRUE(std::all_of(blocks[i].bytes, blocks[i].bytes + blocks[i].size,
                                    [&](unsigned char b) { return b == expected; }))
                << "block " << i << " of " << blocks[i].size << " bytes";
        }
        // Freeing in a random order, over three rounds, makes the later rounds draw from blocks
        // released in mixed order.
        std::shuffle(blocks.begin(), blocks.end(), random);
        for (const Block& block : blocks)
            krFree(block.bytes);
    }
    EXPECT_EQ(capture.text(), "");
}

// The parse tree is freed while the scene is built from it: its memory must
// carry the scene's blocks, whatever their sizes, instead of fresh pages.
TEST_F(MemoryTest, FreedSegmentsServeBlocksOfAnotherSize) {
    // A 16-byte probe tells whether the pool serves requests at all. A null means this build sends
    // everything to the heap, and the test is skipped.
    void* probe = blockPoolAllocate(16);
    if (probe == nullptr)
        GTEST_SKIP() << "the block pool is off in this build";
    blockPoolRelease(probe);

    const std::size_t segmentBytes = blockPoolStatistics().segmentBytes;
    constexpr std::size_t kSmall = 48;
    constexpr std::size_t kLarge = 1000;
    constexpr std::size_t kSegments = 20;
    std::vector<void*> small;
    // Enough 48-byte blocks to fill kSegments segments of their class: 20 times segmentBytes / 48.
    for (std::size_t i = 0; i < kSegments * (segmentBytes / kSmall); ++i) {
        void* block = krMalloc(kSmall);
        ASSERT_NE(block, nullptr);
        // Writing 0xA5 dirties every small block, so large blocks carved from the same memory pass
        // allZero only if the pool zeroes them again.
        std::memset(block, 0xA5, kSmall);
        small.push_back(block);
    }
    for (void* block : small)
        krFree(block);
    // Taken after the small blocks are freed; it is the baseline the large allocations are
    // measured against.
    const BlockPoolStatistics freed = blockPoolStatistics();
    // All but the segment the class still serves from, and the two its
    // first and last blocks may share with older blocks.
    EXPECT_GE(freed.freeSegments, kSegments - 3);

    // Four segments fewer than were filled, so the large blocks fit into the freed segments
    // counted above; each segment holds segmentBytes / 1000 of them.
    const std::size_t largeCount = (kSegments - 4) * (segmentBytes / kLarge);
    std::vector<void*> large;
    for (std::size_t i = 0; i < largeCount; ++i) {
        auto* block = static_cast<unsigned char*>(krMalloc(kLarge));
        ASSERT_NE(block, nullptr);
        ASSERT_TRUE(allZero(block, kLarge)) << "block " << i;
        std::memset(block, static_cast<int>(i % 251 + 1), kLarge);
        large.push_back(block);
    }
    const BlockPoolStatistics reused = blockPoolStatistics();
    // No fresh segment may be taken while freed ones remain, and at least 15 freed segments must
    // have gone to the 1000-byte blocks.
    EXPECT_EQ(reused.freshSegmentsTaken, freed.freshSegmentsTaken);
    EXPECT_GE(reused.freeSegmentsTaken - freed.freeSegmentsTaken, kSegments - 5);
    for (std::size_t i = 0; i < large.size(); ++i) {
        const auto expected = static_cast<unsigned char>(i % 251 + 1);
        const auto* bytes = static_cast<const unsigned char*>(large[i]);
        ASSERT_TRUE(std::all_of(bytes, bytes + kLarge, [&](unsigned char b) { return b == expected; }))
            << "block " << i;
        // A 1000-byte request lands in a class whose blocks hold 1008 bytes, the capacity the pool
        // reports for each.
        EXPECT_EQ(blockPoolCapacity(large[i]), 1008U);
    }
    for (void* block : large)
        krFree(block);
    EXPECT_EQ(capture.text(), "");
}

TEST_F(MemoryTest, ReallocKeepsTheContentsAcrossBlockSizes) {
    // From a small pooled block through a larger class to a heap block and
    // back down: the first bytes survive every move.
    const std::size_t steps[] = {1,      16, 17, 300, kBlockPoolLargest, kBlockPoolLargest + 1,
                                 100000, 40, 8};
    auto* block = static_cast<char*>(krMalloc(8));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, "abcdefg", 8);
    for (std::size_t size : steps) {
        SCOPED_TRACE(size);
        // Sizes below 8 are raised to 8 so the seven letters and the terminator always fit; the
        // first step, 1, becomes 8.
        block = static_cast<char*>(krRealloc(block, std::max<std::size_t>(size, 8)));
        ASSERT_NE(block, nullptr);
        EXPECT_STREQ(block, "abcdefg");
    }
    krFree(block);

    // A block the general heap made is given back to it.
    void* fromHeap = std::malloc(24);
    // A block from std::malloc is not the pool's, so krFree must hand it back to the heap.
    EXPECT_FALSE(blockPoolOwns(fromHeap));
    krFree(fromHeap);
    EXPECT_EQ(capture.text(), "");
}

} // namespace
