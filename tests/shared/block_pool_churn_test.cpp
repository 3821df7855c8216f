// Allocation, release and growth interleaved at random, as a world's build
// does while its parse tree is freed: segments go back and forth between
// size classes while blocks of other classes stay live around them. Every
// live block carries a pattern of its own, so a block handed out twice, an
// overlap, a lost zero fill or a move that drops bytes shows at once.
#include "base/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "base/block_pool.h"
#include "base/diagnostics.h"

namespace {

struct LiveBlock {
    unsigned char* bytes;
    std::size_t size;
    unsigned char tag;
};

bool holdsOnly(const unsigned char* bytes, std::size_t size, unsigned char value) {
    for (std::size_t i = 0; i < size; ++i)
        if (bytes[i] != value)
            return false;
    return true;
}

class BlockPoolChurn : public ::testing::Test {
  protected:
    void SetUp() override { krResetFlags(); }
    void TearDown() override {
        for (const LiveBlock& block : live)
            krFree(block.bytes);
        krResetFlags();
    }

    void checkAll() {
        for (std::size_t i = 0; i < live.size(); ++i)
            ASSERT_TRUE(holdsOnly(live[i].bytes, live[i].size, live[i].tag))
                << "live block " << i << " of " << live[i].size << " bytes was overwritten";
    }

    std::vector<LiveBlock> live;
    KrDiagnosticCapture capture;
};

TEST_F(BlockPoolChurn, InterleavedUseOfEverySizeKeepsBlocksApartAndZeroFilled) {
    std::mt19937 random(20261213);
    // Sizes in phases: one class for a while (whole segments fill and empty),
    // then mixed, so freed segments change class while others stay live.
    std::uniform_int_distribution<std::size_t> anySize(1, kBlockPoolLargest + 300);
    std::uniform_int_distribution<int> action(0, 99);
    unsigned char nextTag = 1;
    auto tagOf = [&] {
        unsigned char tag = nextTag;
        nextTag = static_cast<unsigned char>(nextTag % 250 + 1);
        return tag;
    };
    for (int phase = 0; phase < 12; ++phase) {
        SCOPED_TRACE(phase);
        const std::size_t phaseSize = anySize(random);
        const bool onlyOneSize = phase % 3 != 2;
        const int steps = 30000;
        for (int step = 0; step < steps; ++step) {
            const int what = action(random);
            // Grow in the first half of a phase, shrink in the second.
            const int allocateBelow = step < steps / 2 ? 60 : 35;
            if (what < allocateBelow || live.empty()) {
                const std::size_t size = onlyOneSize ? phaseSize : anySize(random);
                auto* bytes = static_cast<unsigned char*>(krMalloc(size));
                ASSERT_NE(bytes, nullptr);
                ASSERT_TRUE(holdsOnly(bytes, size, 0)) << "a fresh block of " << size
                                                       << " bytes is not zero-filled";
                const unsigned char tag = tagOf();
                std::memset(bytes, tag, size);
                live.push_back({bytes, size, tag});
            } else if (what < 90) {
                std::uniform_int_distribution<std::size_t> pick(0, live.size() - 1);
                const std::size_t i = pick(random);
                ASSERT_TRUE(holdsOnly(live[i].bytes, live[i].size, live[i].tag))
                    << "block of " << live[i].size << " bytes overwritten before its release";
                krFree(live[i].bytes);
                live[i] = live.back();
                live.pop_back();
            } else {
                // Growth or shrinking, across classes and out of the pool.
                std::uniform_int_distribution<std::size_t> pick(0, live.size() - 1);
                LiveBlock& block = live[pick(random)];
                const std::size_t size = anySize(random);
                auto* bytes = static_cast<unsigned char*>(krRealloc(block.bytes, size));
                ASSERT_NE(bytes, nullptr);
                const std::size_t kept = std::min(size, block.size);
                ASSERT_TRUE(holdsOnly(bytes, kept, block.tag))
                    << "realloc from " << block.size << " to " << size << " lost bytes";
                const unsigned char tag = tagOf();
                std::memset(bytes, tag, size);
                block = {bytes, size, tag};
            }
        }
        checkAll();
        if (HasFatalFailure())
            return;
    }
    EXPECT_EQ(capture.text(), "");
}

} // namespace
