/*
 * Tests KrLazyPart, a part that reads a value it doesn't own until the first write, and only then
 * makes a copy of its own. Holder zero-fills the part instead of constructing it, and releases it
 * at the end, as a record holding one would. The tests cover four steps: a zero-filled part reads
 * Sample's defaults; edit() makes the part; share() points reads at an outside value and gives
 * back a made part; assign() copies a made source or reads whatever an unmade source reads.
 */
#include "scene/lazy_part.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A part whose default is not all zeros.
struct Sample {
    // Non-zero defaults let the tests tell a part that reads the default apart from raw zero
    // bytes.
    int count = 7;
    double scale = 1.5;
};

// The part as a record holds it: in zero-filled memory, never constructed.
struct Holder {
    // The part is never constructed, so these tests show that all-zero bytes alone are a valid
    // unmade part.
    Holder() { std::memset(static_cast<void*>(&part), 0, sizeof part); }
    // Release gives back any part that edit() made during the test.
    ~Holder() { part.release(); }
    KrLazyPart<Sample> part;
};

TEST(LazyPartTest, ZeroFilledPartReadsAsTheDefaultWithoutBeingMade) {
    Holder holder;
    EXPECT_EQ(holder.part.get().count, 7);
    EXPECT_EQ(holder.part.get().scale, 1.5);
    EXPECT_FALSE(holder.part.isMade());
    EXPECT_EQ(holder.part.made(), nullptr);

    holder.part.edit().count = 3;
    EXPECT_TRUE(holder.part.isMade());
    EXPECT_EQ(holder.part.get().count, 3);
    EXPECT_EQ(holder.part.get().scale, 1.5) << "a made part starts from the default";
}

TEST(LazyPartTest, ASharedValueIsReadAndCopiedAtTheFirstWriteButNeverWritten) {
    const Sample shared{2, 4.0};
    Holder holder;
    holder.part.edit().count = 9;
    holder.part.share(shared); // gives the made part back
    EXPECT_FALSE(holder.part.isMade());
    // Reads go straight to the shared object and not to a copy, so the two addresses are equal.
    EXPECT_EQ(&holder.part.get(), &shared);

    // The first edit copies shared, so count keeps 2 from it while scale takes 8.0, and shared
    // itself still reads 4.0.
    holder.part.edit().scale = 8.0;
    EXPECT_TRUE(holder.part.isMade());
    EXPECT_EQ(holder.part.get().count, 2);
    EXPECT_EQ(holder.part.get().scale, 8.0);
    EXPECT_EQ(shared.scale, 4.0);
}

TEST(LazyPartTest, AssignGivesTheTargetItsOwnCopyOrWhatTheSourceReads) {
    const Sample shared{5, 0.5};
    struct Case {
        const char* name;
        void (*setUp)(KrLazyPart<Sample>& source, const Sample& shared);
        bool made;
        int count;
    } cases[] = {
        {"default", [](KrLazyPart<Sample>&, const Sample&) {}, false, 7},
        {"shared", [](KrLazyPart<Sample>& source, const Sample& value) { source.share(value); },
         false, 5},
        {"made", [](KrLazyPart<Sample>& source, const Sample&) { source.edit().count = 11; }, true,
         11},
    };
    // Each source state (default, shared, made) is assigned onto an unmade target and onto a made
    // one, which makes six runs.
    for (const Case& c : cases) {
        for (bool targetMade : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (targetMade ? " onto a made part" : ""));
            Holder source;
            Holder target;
            c.setUp(source.part, shared);
            if (targetMade)
                target.part.edit().count = -1;
            target.part.assign(source.part);
            EXPECT_EQ(target.part.isMade(), c.made);
            EXPECT_EQ(target.part.get().count, c.count);
            if (c.made) {
                // A made source leaves the target with a separate made copy, so writing 0 through
                // the target leaves the source at 11.
                EXPECT_NE(&target.part.get(), &source.part.get());
                target.part.edit().count = 0;
                EXPECT_EQ(source.part.get().count, c.count);
            }
        }
    }
}

} // namespace
