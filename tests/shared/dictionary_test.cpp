/*
 * Checks the word dictionary, a table of buckets whose chains hold one entry per distinct word,
 * with the word copied into the entry. The tests cover the default bucket count, the sharing of
 * one entry by equal words, insertion at the head of a bucket, and growth under many words, both
 * with one forced hash value and with the real hash. They also cover unregistering, clearing and
 * re-initialising, the warnings for null arguments, and the global dictionary reached through
 * pGlobalWordDictionary. Each fixture frees the dictionary it holds in TearDown.
 */
#include "base/dictionary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/diagnostics.h"
#include "base/text_hash.h"

namespace {

class DictionaryTest : public ::testing::Test {
  protected:
    void SetUp() override { krResetFlags(); }
    void TearDown() override {
        // Tests that make a dictionary in a local variable delete it themselves; only the member
        // is freed here.
        if (dictionary)
            krGFdeleteKrDictionary(dictionary);
    }
    KrDictionary* dictionary = nullptr;
    KrDiagnosticCapture capture;
};

TEST_F(DictionaryTest, BucketCountBelowOneMeansTheDefault) {
    // Pairs of requested and expected bucket counts: zero or a negative count gives 131, and a
    // positive count is kept as given.
    const int counts[][2] = {{0, 131}, {-4, 131}, {1, 1}, {17, 17}};
    for (const auto& count : counts) {
        KrDictionary* made = krGFnewKrDictionary(count[0]);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->bucketCount, count[1]) << count[0];
        EXPECT_EQ(krGFdeleteKrDictionary(made), 0);
    }
}

TEST_F(DictionaryTest, EqualWordsShareOneEntry) {
    dictionary = krGFnewKrDictionary(0);
    std::string word = "translation";
    KrDictionaryEntry* first = krGFregisterWordInDictionary(dictionary, word.c_str());
    ASSERT_NE(first, nullptr);
    // The entry holds its own copy of the word: its pointer differs from the caller's, and
    // changing the caller's string afterwards leaves the entry's word as it was.
    EXPECT_NE(first->word, word.c_str());

    word[0] = 'T';
    // Words are compared with case, so "Translation" gets an entry of its own.
    KrDictionaryEntry* other = krGFregisterWordInDictionary(dictionary, word.c_str());
    EXPECT_NE(other, first);
    EXPECT_STREQ(first->word, "translation");

    EXPECT_EQ(krGFregisterWordInDictionary(dictionary, "translation"), first);
    EXPECT_EQ(capture.text(), "");
}

TEST_F(DictionaryTest, NewWordsGoBeforeOlderOnesOfTheirBucket) {
    dictionary = krGFnewKrDictionary(1);
    KrDictionaryEntry* older = krGFregisterWordInDictionary(dictionary, "set_fraction");
    KrDictionaryEntry* newer = krGFregisterWordInDictionary(dictionary, "value_changed");
    ASSERT_NE(older, nullptr);
    ASSERT_NE(newer, nullptr);
    // With one bucket every word shares a chain; the newer entry becomes the head and links to the
    // older one, and looking up the older word still finds it.
    EXPECT_EQ(dictionary->buckets[0], newer);
    EXPECT_EQ(newer->next, older);
    EXPECT_EQ(krGFregisterWordInDictionary(dictionary, "set_fraction"), older);
}

// Gives 3 for every word; installed through FixedTextHashForTesting so that all words fall into
// one chain.
std::uint64_t everyWordCollides(std::string_view) {
    return 3;
}

// Many words, first all in one chain (the keyed hash made to give one value),
// then spread by the real hash: the buckets grow with the words, and every
// word keeps its one entry through each growth.
TEST_F(DictionaryTest, ManyWordsGrowTheBucketsAndKeepTheirEntries) {
    for (const bool colliding : {true, false}) {
        SCOPED_TRACE(colliding ? "colliding" : "spread");
        // The override lives in an optional scoped to one pass of the loop, so it is created only
        // for the colliding pass and destroyed at that pass's end.
        std::optional<FixedTextHashForTesting> fixed;
        if (colliding)
            fixed.emplace(everyWordCollides);
        KrDictionary* words = krGFnewKrDictionary(0);
        ASSERT_NE(words, nullptr);
        std::vector<KrDictionaryEntry*> entries;
        for (int i = 0; i < 3000; ++i) {
            const std::string word = "field" + std::to_string(i);
            entries.push_back(krGFregisterWordInDictionary(words, word.c_str()));
            ASSERT_NE(entries.back(), nullptr) << word;
        }
        // 3000 words leave at least 1500 buckets, so the table must have grown from its default of
        // 131.
        EXPECT_GE(words->bucketCount, 3000 / 2);
        for (int i = 0; i < 3000; ++i) {
            const std::string word = "field" + std::to_string(i);
            // Registering each word again after all the growth returns the pointer handed out the
            // first time, so rebuilding the buckets keeps the same entry objects.
            EXPECT_EQ(krGFregisterWordInDictionary(words, word.c_str()), entries[i]) << word;
            EXPECT_STREQ(entries[i]->word, word.c_str());
        }
        EXPECT_EQ(krGFdeleteKrDictionary(words), 0);
    }
    EXPECT_EQ(capture.text(), "");
}

TEST_F(DictionaryTest, UnregisteringKeepsTheEntry) {
    dictionary = krGFnewKrDictionary(0);
    KrDictionaryEntry* entry = krGFregisterWordInDictionary(dictionary, "center");
    // Unregistering answers 0, and a pointer held across it still compares equal to the entry that
    // a new registration returns.
    EXPECT_EQ(krGFunregisterWordInDictionary(dictionary, entry), 0);
    EXPECT_EQ(krGFregisterWordInDictionary(dictionary, "center"), entry);
    EXPECT_STREQ(entry->word, "center");
}

TEST_F(DictionaryTest, AClearedDictionaryTakesNoWordsUntilInitialised) {
    dictionary = krGFnewKrDictionary(3);
    krGFregisterWordInDictionary(dictionary, "a");
    krGFregisterWordInDictionary(dictionary, "b");
    EXPECT_EQ(krGFclearKrDictionary(dictionary), 0);
    // Clearing frees the buckets and zeroes the count, while the dictionary struct itself stays
    // usable for krGFinitKrDictionary.
    EXPECT_EQ(dictionary->bucketCount, 0);
    EXPECT_EQ(dictionary->buckets, nullptr);

    EXPECT_EQ(krGFregisterWordInDictionary(dictionary, "a"), nullptr);
    EXPECT_EQ(capture.take(),
              "KrWarning: krGFregisterWordInDictionary: dictionary has no buckets.\n");

    // Initialising with 0 gives the same default of 131 as krGFnewKrDictionary.
    EXPECT_EQ(krGFinitKrDictionary(dictionary, 0), 0);
    EXPECT_EQ(dictionary->bucketCount, 131);
    EXPECT_NE(krGFregisterWordInDictionary(dictionary, "a"), nullptr);
}

TEST_F(DictionaryTest, NullArgumentsWarn) {
    dictionary = krGFnewKrDictionary(0);
    KrDictionaryEntry* entry = krGFregisterWordInDictionary(dictionary, "w");
    struct Case {
        const char* name;
        int result;
        const char* warning;
    };
    // Each result records whether the call gave its error value: null for register, -5 for
    // unregister and -1 for clear and delete. Delete warns under krGFclearKrDictionary's name.
    const Case cases[] = {
        {"register without a dictionary", krGFregisterWordInDictionary(nullptr, "w") == nullptr,
         "KrWarning: krGFregisterWordInDictionary: null args.\n"},
        {"register without a word", krGFregisterWordInDictionary(dictionary, nullptr) == nullptr,
         "KrWarning: krGFregisterWordInDictionary: null args.\n"},
        {"unregister without a dictionary", krGFunregisterWordInDictionary(nullptr, entry) == -5,
         "KrWarning: krGFunregisterWordInDictionary: null arg\n"},
        {"unregister without an entry", krGFunregisterWordInDictionary(dictionary, nullptr) == -5,
         "KrWarning: krGFunregisterWordInDictionary: null arg\n"},
        {"clear", krGFclearKrDictionary(nullptr) == -1,
         "KrWarning: krGFclearKrDictionary: null arg.\n"},
        {"delete", krGFdeleteKrDictionary(nullptr) == -1,
         "KrWarning: krGFclearKrDictionary: null arg.\n"},
    };
    // The calls ran in table order while the table was built.
    std::string expected;
    for (const Case& c : cases) {
        EXPECT_TRUE(c.result) << c.name;
        expected += c.warning;
    }
    EXPECT_EQ(capture.take(), expected);
    // Initialising a null dictionary answers -1.
    EXPECT_EQ(krGFinitKrDictionary(nullptr, 3), -1);
}

class GlobalDictionaryTest : public DictionaryTest {
  protected:
    void TearDown() override {
        if (pGlobalWordDictionary)
            krGFdeleteKrDictionary(pGlobalWordDictionary);
        pGlobalWordDictionary = saved;
        DictionaryTest::TearDown();
    }
    // Initialised at construction, before SetUp, so each test starts with no global dictionary.
    // TearDown deletes whatever the test made and puts the saved dictionary back.
    KrDictionary* saved = std::exchange(pGlobalWordDictionary, nullptr);
};

TEST_F(GlobalDictionaryTest, GlobalWordsNeedTheGlobalDictionary) {
    // Without a global dictionary, the global calls warn with "null args" and answer null and -1.
    EXPECT_EQ(krGFregisterGlobalWord("url"), nullptr);
    EXPECT_EQ(krGFunregisterGlobalWord(nullptr), -1);
    EXPECT_EQ(capture.take(), "KrWarning: krGFregisterGlobalWord : null args.\n"
                              "KrWarning: krGFunregisterGlobalWord : null args.\n");

    pGlobalWordDictionary = krGFnewKrDictionary(0);
    KrDictionaryEntry* entry = krGFregisterGlobalWord("url");
    ASSERT_NE(entry, nullptr);
    // A global word is the same entry as the word registered straight into pGlobalWordDictionary.
    EXPECT_EQ(krGFregisterWordInDictionary(pGlobalWordDictionary, "url"), entry);
    EXPECT_EQ(krGFunregisterGlobalWord(entry), 0);
    EXPECT_EQ(krGFregisterGlobalWord(nullptr), nullptr);
    EXPECT_EQ(capture.take(), "KrWarning: krGFregisterGlobalWord : null args.\n");
}

} // namespace
