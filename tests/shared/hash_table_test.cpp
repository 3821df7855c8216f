/*
 * Exercises the chained hash table, whose keys are byte strings of an explicit length and whose
 * entries hold a value pointer. The tests vary the table's hash function: the cube-weighted string
 * hash, a constant, or a hash over binary ids. Most tests share the HashTableTest fixture, which
 * builds a five-bucket string-hash table in SetUp and deletes it in TearDown. The growth and
 * collision tests build their own tables and delete them before returning. Hits are checked
 * through the fixture's find helper, which also verifies that a failed lookup leaves its output
 * alone. Warnings are collected by KrDiagnosticCapture and compared as whole text.
 */
#include "base/hash_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/diagnostics.h"
#include "base/text_hash.h"

namespace {

// The string hash written the long way, in 64 bits, then wrapped to 32.
int referenceStringHash(const std::string& text) {
    // Summing in 64 bits keeps the reference exact: for 3500 characters the weights add to about
    // 3.75e13, and at most 128 times that stays far below 2^63.
    std::int64_t sum = 0;
    std::int64_t position = 1;
    for (char c : text) {
        // Each character is read as signed, so bytes from 0x80 up count as negative, and it is
        // weighted by the cube of its 1-based position: "ab" gives 97*1 + 98*8 = 881.
        sum +=
            static_cast<std::int64_t>(static_cast<signed char>(c)) * position * position * position;
        ++position;
    }
    // Going through an unsigned 32-bit cast keeps only the low 32 bits, giving the
    // two's-complement wrap that krStringHash is expected to match.
    auto wrapped = static_cast<std::int32_t>(static_cast<std::uint32_t>(sum));
    // A negative wrapped sum is replaced by its magnitude, and the negation is done in unsigned
    // arithmetic; the "\x80" case, -128, becomes 128.
    return wrapped < 0 ? static_cast<int>(0u - static_cast<std::uint32_t>(wrapped)) : wrapped;
}

TEST(StringHashTest, SumsCubeWeightedSignedCharacters) {
    struct Case {
        std::string text;
        int hash;
    };
    // The same rule gives the other expected values: "a\xff" is 97*1 + (-1)*8 = 89, and "\xff\x01"
    // is -1*1 + 1*8 = 7.
    const Case cases[] = {
        {"", 0},
        {"a", 97},
        {"ab", 881},
        {"\x80", 128},     // -128, made non-negative
        {"a\xff", 97 - 8}, // a high-bit character subtracts
        {"\xff\x01", -1 + 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(krStringHash(c.text.c_str()), c.hash) << c.text;

    // Long texts wrap around 32 bits without undefined behaviour.
    std::string longText(3000, 'z');
    longText += std::string(500, '\xfe');
    EXPECT_EQ(krStringHash(longText.c_str()), referenceStringHash(longText));
    EXPECT_GE(krStringHash(longText.c_str()), 0);
}

// Sends every key to the same bucket, so lookups can only succeed by telling keys apart within one
// chain.
int constantHash(const void*) {
    return 7;
}

class HashTableTest : public ::testing::Test {
  protected:
    // krResetFlags clears any flag state that an earlier test may have left behind.
    void SetUp() override {
        krResetFlags();
        ASSERT_EQ(krNewHash(5, &table, krStringHash), 0);
    }
    // OneBucketTest replaces the table in its own SetUp and relies on this same TearDown to free
    // it.
    void TearDown() override { krDeleteHash(table); }

    // Passes strlen as the length, so the terminating zero is never part of a key stored through
    // this helper.
    void add(const char* key, void* value) {
        ASSERT_EQ(krNewHashEntry(table, key, static_cast<std::uint32_t>(std::strlen(key)), value),
                  0);
    }
    // Seeds the output with sentinel's address so that a lookup which fails but still writes can
    // be detected. A miss returns nullptr, which cannot be mistaken for a hit because no test
    // stores a null value through add.
    void* find(const char* key) {
        void* value = &sentinel;
        if (krLookupHashEntry(table, key, static_cast<std::uint32_t>(std::strlen(key)), &value) !=
            0) {
            EXPECT_EQ(value, &sentinel) << "a failed lookup wrote its output";
            return nullptr;
        }
        return value;
    }

    KrHash* table = nullptr;
    int sentinel = 0;
    // Stored values are the addresses of these elements, so a hit is checked by pointer identity;
    // the numbers 1..4 themselves matter only to OneBucketTest's visits.
    int values[4] = {1, 2, 3, 4};
    KrDiagnosticCapture capture;
};

TEST_F(HashTableTest, LookupNeedsTheSameBytesAndTheSameLength) {
    add("Cube", &values[0]);
    add("Cone", &values[1]);
    EXPECT_EQ(find("Cube"), &values[0]);
    EXPECT_EQ(find("Cone"), &values[1]);
    EXPECT_EQ(find("Sphere"), nullptr);

    void* value = &sentinel;
    // A length of 5 takes in the terminating zero and a length of 3 covers only "Cub", so both
    // differ from the stored 4-byte key; each must miss and leave value untouched.
    EXPECT_EQ(krLookupHashEntry(table, "Cube", 5, &value), -1);
    EXPECT_EQ(krLookupHashEntry(table, "Cube", 3, &value), -1);
    EXPECT_EQ(value, &sentinel);
}

TEST_F(HashTableTest, EntriesKeepTheirOwnKeyCopy) {
    char key[] = "Light";
    add(key, &values[0]);
    // Overwriting the caller's buffer after the add must not change the stored key, so the table
    // is expected to hold a key of its own.
    std::strcpy(key, "Xxxxx");
    EXPECT_EQ(find("Light"), &values[0]);
    EXPECT_EQ(find("Xxxxx"), nullptr);
}

TEST_F(HashTableTest, EqualKeysQueueBehindTheFirst) {
    add("Name", &values[0]);
    // A second add of an equal key is accepted; it neither fails nor replaces the first entry.
    add("Name", &values[1]);
    EXPECT_EQ(find("Name"), &values[0]);

    // Each delete removes only the front entry for the key, uncovering the one queued behind it.
    krDeleteHashEntry(table, "Name", 4);
    EXPECT_EQ(find("Name"), &values[1]);
    krDeleteHashEntry(table, "Name", 4);
    EXPECT_EQ(find("Name"), nullptr);
    // Deleting a key that is no longer present, or deleting from a null table, returns nothing to
    // check; the test only requires these calls to return.
    krDeleteHashEntry(table, "Name", 4);
    krDeleteHashEntry(nullptr, "Name", 4);
}

TEST_F(HashTableTest, DeleteMatchesLengthToo) {
    add("Name", &values[0]);
    // Length 3 names "Nam", which is a different key, so nothing is removed.
    krDeleteHashEntry(table, "Name", 3);
    EXPECT_EQ(find("Name"), &values[0]);
}

TEST_F(HashTableTest, BinaryKeysOfFourBytes) {
    KrHash* ids = nullptr;
    // The id hash squares the 4-byte key modulo 499. Both -1 and -500 give 1 (250000 = 499*501 +
    // 1), so two of these keys share a bucket and must be told apart by their bytes.
    ASSERT_EQ(krNewHash(499, &ids,
                        [](const void* key) {
                            std::int32_t id;
                            std::memcpy(&id, key, sizeof id);
                            return id * id % 499;
                        }),
              0);
    const std::int32_t idValues[] = {-1, -500, -10000, 0};
    for (const std::int32_t& id : idValues)
        ASSERT_EQ(krNewHashEntry(ids, &id, sizeof id, const_cast<std::int32_t*>(&id)), 0);
    for (const std::int32_t& id : idValues) {
        void* value = nullptr;
        // Looking up through a copy at another address requires the match to be made on the key's
        // bytes, not on the key's pointer.
        std::int32_t copy = id;
        ASSERT_EQ(krLookupHashEntry(ids, &copy, sizeof copy, &value), 0);
        EXPECT_EQ(value, &id);
    }
    krDeleteHash(ids);
}

TEST_F(HashTableTest, ReverseLookupGivesTheKeyCopy) {
    add("Alpha", &values[0]);
    add("Beta", &values[1]);
    void* key = nullptr;
    // A reverse lookup searches by value pointer and hands back the table's stored key. Only the
    // first four bytes are read, because the key was added with length 4.
    ASSERT_EQ(krReverseLookupHashEntry(table, &values[1], &key), 0);
    EXPECT_EQ(std::string(static_cast<char*>(key), 4), "Beta");
    // A value that was never stored yields -1.
    EXPECT_EQ(krReverseLookupHashEntry(table, &values[2], &key), -1);
}

// With every key in one bucket the visiting order is the insertion order.
// A table filled far past its buckets grows, and every key, even one queued
// behind an equal key, is found as before.
TEST_F(HashTableTest, LargeTableGrowsAndKeepsEqualKeysInOrder) {
    // Adding "same" both before and after the 20000 other keys means the order of its two entries
    // must survive every growth in between.
    add("same", &values[0]);
    std::vector<std::string> keys;
    for (int i = 0; i < 20000; ++i)
        keys.push_back("key" + std::to_string(i));
    for (int i = 0; i < 20000; ++i)
        add(keys[i].c_str(), &keys[i]);
    add("same", &values[1]);

    // More than 2500 buckets for 20000 entries means the table grew from its five starting
    // buckets, leaving fewer than eight entries per bucket on average.
    EXPECT_GT(table->bucketCount, 20000u / 8);
    // Stepping by 997 checks 21 keys spread over the whole insertion range, from key0 to key19940.
    for (int i = 0; i < 20000; i += 997)
        EXPECT_EQ(find(keys[i].c_str()), &keys[i]);
    EXPECT_EQ(find("same"), &values[0]);
    krDeleteHashEntry(table, "same", 4);
    EXPECT_EQ(find("same"), &values[1]);
    // 20002 entries were added and one was deleted.
    EXPECT_EQ(table->entryCount, 20001u);
}

// A table with a hash function of its own keeps the layout that function
// gives while it is small.
TEST(SmallHashTableTest, OwnHashFunctionKeepsItsBuckets) {
    KrHash* table = nullptr;
    // Wrapping krStringHash in a lambda gives the table a function other than krStringHash itself,
    // with results that differ only in the lowest bit.
    ASSERT_EQ(krNewHash(5, &table, [](const void* key) { return krStringHash(key) ^ 1; }), 0);
    std::vector<std::string> keys;
    for (int i = 0; i < 4000; ++i)
        keys.push_back("key" + std::to_string(i));
    for (std::string& key : keys)
        ASSERT_EQ(krNewHashEntry(table, key.c_str(), static_cast<std::uint32_t>(key.size()), &key),
                  0);
    // After 4000 entries, about 800 per bucket, the bucket count is expected to stay at the 5 the
    // table was created with.
    EXPECT_EQ(table->bucketCount, 5u);
    krDeleteHash(table);
}

// Finds the length of the longest bucket chain by following each bucket's next links; an empty
// table gives 0.
std::uint32_t longestChain(const KrHash* table) {
    std::uint32_t longest = 0;
    for (std::uint32_t bucket = 0; bucket < table->bucketCount; ++bucket) {
        std::uint32_t length = 0;
        for (const KrHashEntry* entry = table->buckets[bucket]; entry; entry = entry->next)
            ++length;
        longest = std::max(longest, length);
    }
    return longest;
}

// Names of one string-hash bucket, as a hostile file would pick them: a
// table of texts spreads them all the same and grows with them, where the
// string hash put every one into one chain that each new name walked.
TEST(TextHashTableTest, NamesOfOneStringHashBucketAreSpread) {
    constexpr std::uint32_t kBuckets = 499;
    std::vector<std::string> names;
    // Scanning N0, N1, … keeps only the names whose string hash is a multiple of 499, so by that
    // hash alone all 3000 would land in bucket 0 of a 499-bucket table.
    for (int i = 0; names.size() < 3000; ++i) {
        std::string name = std::string("N").append(std::to_string(i));
        if (static_cast<std::uint32_t>(krStringHash(name.c_str())) % kBuckets == 0)
            names.push_back(std::move(name));
    }
    KrHash* table = nullptr;
    ASSERT_EQ(krNewHash(kBuckets, &table, krStringHash), 0);
    for (std::string& name : names)
        ASSERT_EQ(krNewHashEntryUnlessPresent(table, name.data(),
                                              static_cast<std::uint32_t>(name.size()), &name),
                  0);
    // At least one bucket per name and chains of at most 12 show that the table did not keep the
    // string hash's placement, where a single chain would hold all 3000 names.
    EXPECT_GE(table->bucketCount, names.size());
    EXPECT_LE(longestChain(table), 12u);
    for (std::string& name : names) {
        void* value = nullptr;
        ASSERT_EQ(
            krLookupHashEntry(table, name.data(), static_cast<std::uint32_t>(name.size()), &value),
            0);
        EXPECT_EQ(value, &name);
    }
    krDeleteHash(table);
}

// Gives every text the same keyed hash value; installed through FixedTextHashForTesting, it makes
// every text key collide.
std::uint64_t everyTextCollides(std::string_view) {
    return 1;
}

// With the keyed hash made to give one value for every text, all names share
// one chain through every growth: each is still found, refused a second time
// and deleted on its own, and equal keys stay in the order they came.
TEST(TextHashTableTest, NamesForcedToCollideAreAllFound) {
    FixedTextHashForTesting colliding(everyTextCollides);
    KrHash* table = nullptr;
    ASSERT_EQ(krNewHash(7, &table, krStringHash), 0);
    constexpr int kCount = 1500;
    std::vector<std::string> names;
    for (int i = 0; i < kCount; ++i)
        names.push_back("Name" + std::to_string(i));
    auto length = [](const std::string& name) { return static_cast<std::uint32_t>(name.size()); };
    for (std::string& name : names)
        ASSERT_EQ(krNewHashEntryUnlessPresent(table, name.data(), length(name), &name), 0);
    int other = 0;
    // A second entry for names[0], holding &other, queues behind the first through plain
    // krNewHashEntry.
    ASSERT_EQ(krNewHashEntry(table, names[0].data(), length(names[0]), &other), 0);
    EXPECT_GT(table->bucketCount, 7u) << "the table grew";
    // All 1500 names plus the duplicate lie in one chain, which makes 1501 entries.
    EXPECT_EQ(longestChain(table), kCount + 1u);

    for (std::string& name : names)
        EXPECT_EQ(krNewHashEntryUnlessPresent(table, name.data(), length(name), &other), 1) << name;
    // For names[0], deleting by holder removes the entry holding &names[0] and leaves the one
    // holding &other.
    for (int i = 0; i < kCount; i += 2)
        EXPECT_TRUE(krDeleteHashEntryHolding(table, names[i].data(), length(names[i]), &names[i]))
            << names[i];
    for (int i = 0; i < kCount; ++i) {
        void* value = nullptr;
        const int found = krLookupHashEntry(table, names[i].data(), length(names[i]), &value);
        // names[0] is still found, through its queued duplicate; the other even-numbered names are
        // gone, and the odd-numbered names keep their own entries.
        if (i == 0) {
            ASSERT_EQ(found, 0) << "the equal key queued behind";
            EXPECT_EQ(value, &other);
        } else if (i % 2 == 0) {
            EXPECT_EQ(found, -1) << names[i];
        } else {
            ASSERT_EQ(found, 0) << names[i];
            EXPECT_EQ(value, &names[i]);
        }
    }
    // The count is the 750 odd-numbered names plus the duplicate of names[0].
    EXPECT_EQ(table->entryCount, kCount / 2 + 1u);
    krDeleteHash(table);
}

// A world's id hash has fewer than a thousand values and its string hash
// runs out of values for half a million generated names: once a table has
// grown, its chains must stay short whatever its hash function gives, or
// every lookup would walk further the larger the world.
TEST(GrownHashTableTest, ChainsStayShortWhateverTheHashFunctionGives) {
    KrHash* table = nullptr;
    // The constant hash gives all 50000 keys one value, so the expected bound of 16 per chain
    // relies on the grown table not placing keys by this function alone.
    ASSERT_EQ(krNewHash(499, &table, constantHash), 0);
    std::vector<std::string> keys;
    for (int i = 0; i < 50000; ++i)
        keys.push_back("Object" + std::to_string(i));
    for (std::string& key : keys)
        ASSERT_EQ(krNewHashEntry(table, key.data(), static_cast<std::uint32_t>(key.size()), &key),
                  0);

    EXPECT_LE(longestChain(table), 16u);
    for (std::string& key : keys) {
        void* value = nullptr;
        ASSERT_EQ(
            krLookupHashEntry(table, key.data(), static_cast<std::uint32_t>(key.size()), &value), 0)
            << key;
        ASSERT_EQ(value, &key);
    }
    krDeleteHash(table);
}

// Adding unless present and deleting only the holder's entry, each in one
// walk: the name tables' way of keeping one record per name.
TEST_F(HashTableTest, AddUnlessPresentAndDeleteOnlyTheHoldersEntry) {
    // The call returns 0 when it makes a new entry and 1 when the key is already present; in the
    // second case the stored value is not replaced.
    EXPECT_EQ(krNewHashEntryUnlessPresent(table, "Name", 4, &values[0]), 0);
    EXPECT_EQ(krNewHashEntryUnlessPresent(table, "Name", 4, &values[1]), 1);
    // "Nam" with length 3 is a distinct key.
    EXPECT_EQ(krNewHashEntryUnlessPresent(table, "Nam", 3, &values[2]), 0);
    EXPECT_EQ(find("Name"), &values[0]);
    EXPECT_EQ(find("Nam"), &values[2]);
    EXPECT_EQ(table->entryCount, 2u);

    // Deleting by holder needs both the key and the stored value; with the wrong value it returns
    // false and removes nothing.
    EXPECT_FALSE(krDeleteHashEntryHolding(table, "Name", 4, &values[1]));
    EXPECT_EQ(find("Name"), &values[0]);
    EXPECT_TRUE(krDeleteHashEntryHolding(table, "Name", 4, &values[0]));
    EXPECT_EQ(find("Name"), nullptr);
    // Once the entry is gone, the same call returns false.
    EXPECT_FALSE(krDeleteHashEntryHolding(table, "Name", 4, &values[0]));
    EXPECT_EQ(find("Nam"), &values[2]);
    EXPECT_EQ(table->entryCount, 1u);

    // A null table is refused by both calls, but only the add warns, and its warning names
    // krNewHashEntry.
    EXPECT_EQ(krNewHashEntryUnlessPresent(nullptr, "a", 1, nullptr), -1);
    EXPECT_FALSE(krDeleteHashEntryHolding(nullptr, "a", 1, nullptr));
    EXPECT_EQ(capture.take(), "KrWarning: krNewHashEntry: Invalid argument.\n");
}

class OneBucketTest : public HashTableTest {
  protected:
    // Rebuilds the table instead of calling the base SetUp. Three buckets under constantHash put
    // keys "a" to "d", holding values 1 to 4, into one chain in that order.
    void SetUp() override {
        krResetFlags();
        ASSERT_EQ(krNewHash(3, &table, constantHash), 0);
        for (int i = 0; i < 4; ++i)
            add(std::string(1, static_cast<char>('a' + i)).c_str(), &values[i]);
    }
    // Visits every entry with a callback that returns 1 to continue, collecting the ints the
    // values point to in visiting order.
    std::vector<int> remaining() {
        std::vector<int> seen;
        krIterateHash(
            table,
            [](void* value, void* argument) {
                static_cast<std::vector<int>*>(argument)->push_back(*static_cast<int*>(value));
                return 1;
            },
            &seen);
        return seen;
    }
};

TEST_F(OneBucketTest, IterateStopsOnTheFirstZero) {
    EXPECT_EQ(remaining(), (std::vector<int>{1, 2, 3, 4}));
    int calls = 0;
    // A callback result of 0 stops the walk at once, and krIterateHash then returns -1; value 2 is
    // the second one visited, so exactly two calls are made.
    EXPECT_EQ(krIterateHash(
                  table,
                  [](void* value, void* argument) {
                      ++*static_cast<int*>(argument);
                      return *static_cast<int*>(value) == 2 ? 0 : 1;
                  },
                  &calls),
              -1);
    EXPECT_EQ(calls, 2);
}

TEST_F(OneBucketTest, IterateAndDeleteFollowsEachDecision) {
    struct Case {
        const char* name;
        std::vector<int> decisions; // one per value 1..4, read by the visit
        int result;
        std::vector<int> remaining;
    };
    // As the cases show, 0 deletes and goes on, 1 deletes and stops, 2 keeps and goes on, and 3 or
    // any other value keeps and stops. The result is 0 when every entry was visited and -1 after a
    // stop. For example, {2, 1, 0, 0} keeps 1, deletes 2 and stops, so 3 and 4 survive because
    // their 0s are never read.
    const Case cases[] = {
        {"remove all", {0, 0, 0, 0}, 0, {}},
        {"keep all", {2, 2, 2, 2}, 0, {1, 2, 3, 4}},
        {"remove second and stop", {2, 1, 0, 0}, -1, {1, 3, 4}},
        {"stop on third, keeping it", {0, 2, 3, 0}, -1, {2, 3, 4}},
        {"unknown decision stops", {2, 9, 0, 0}, -1, {1, 2, 3, 4}},
        {"remove first and last", {0, 2, 2, 0}, 0, {2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh four-entry table, and TearDown frees the table left by the
        // last case.
        krDeleteHash(table);
        SetUp();
        auto decide = [](void* value, void* argument) {
            const auto* decisions = static_cast<const std::vector<int>*>(argument);
            // Values run from 1 to 4, so value - 1 indexes the decision for that entry.
            return (*decisions)[static_cast<std::size_t>(*static_cast<int*>(value) - 1)];
        };
        EXPECT_EQ(krIterateAndDelete(table, decide, const_cast<std::vector<int>*>(&c.decisions)),
                  c.result);
        EXPECT_EQ(remaining(), c.remaining);
    }
}

TEST_F(HashTableTest, UnusableArgumentsAreRefused) {
    KrHash* other = nullptr;
    // Zero buckets, a null output pointer and a null hash function are each refused with -1 and a
    // warning, and other stays null.
    EXPECT_EQ(krNewHash(0, &other, krStringHash), -1);
    EXPECT_EQ(krNewHash(3, nullptr, krStringHash), -1);
    EXPECT_EQ(krNewHash(3, &other, nullptr), -1);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(krNewHashEntry(nullptr, "a", 1, nullptr), -1);
    EXPECT_EQ(capture.take(), "KrWarning: krNewHash: Invalid argument.\n"
                              "KrWarning: krNewHash: Invalid argument.\n"
                              "KrWarning: krNewHash: Invalid argument.\n"
                              "KrWarning: krNewHashEntry: Invalid argument.\n");
    // Deleting a null table must return without effect.
    krDeleteHash(nullptr);
}

} // namespace
