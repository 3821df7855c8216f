#include "base/text_keys.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

using namespace std::string_view_literals;

struct Named {
    std::string name;
    int number = 0;
};

struct NameOfNamed {
    std::string_view operator()(const Named& record) const { return record.name; }
};

// Four hash values for every name: runs of slots that share a hash, wrap
// around the end of the array and meet runs of other hashes, which only
// the names tell apart.
struct CollidingHash {
    std::size_t operator()(std::string_view text) const {
        return text.empty() ? 0 : (static_cast<unsigned char>(text.back()) % 4) * 5 + 3;
    }
};

using Index = TextIndex<Named, NameOfNamed, CollidingHash>;

std::string nameOf(int i) {
    return std::string("n").append(std::to_string(i));
}

TEST(TextIndex, FindsEveryNameWhateverTheHashesShare) {
    constexpr int kCount = 2000;
    std::deque<Named> records;
    Index index;
    EXPECT_EQ(index.find("n0"), nullptr) << "an index never entered into";
    for (int i = 0; i < kCount; ++i)
        index.assign(&records.emplace_back(Named{nameOf(i), i}));
    EXPECT_EQ(index.size(), std::size_t{kCount});
    for (int i = 0; i < kCount; ++i) {
        const Named* found = index.find(nameOf(i));
        ASSERT_NE(found, nullptr) << i;
        EXPECT_EQ(found->number, i);
    }
    for (std::string_view absent : {""sv, "n"sv, "n00"sv, "n1\0"sv, "m1"sv, "n2000"sv})
        EXPECT_EQ(index.find(absent), nullptr) << absent;

    index.clear();
    EXPECT_EQ(index.size(), 0u);
    EXPECT_EQ(index.find("n1"), nullptr);
    index.assign(&records[1]);
    EXPECT_EQ(index.find("n1"), &records[1]);
}

// A name entered again is found as the record entered last, in the one slot.
TEST(TextIndex, AssigningANameAgainReplacesItsRecord) {
    std::deque<Named> records;
    Index index;
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 100; ++i)
            index.assign(&records.emplace_back(Named{nameOf(i), round * 100 + i}));
    EXPECT_EQ(index.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(index.find(nameOf(i))->number, 200 + i) << i;
}

TEST(TextIndex, FindOrAddMakesARecordOnlyForANewName) {
    std::deque<Named> records;
    Index index;
    index.reserve(50);
    int made = 0;
    auto make = [&](std::string_view name) {
        return [&, name] {
            ++made;
            return &records.emplace_back(Named{std::string(name), made});
        };
    };
    for (std::string_view name : {"a"sv, "b"sv, "a"sv, ""sv, "b"sv, ""sv})
        EXPECT_EQ(index.findOrAdd(name, Index::hashOf(name), make(name))->name, name);
    EXPECT_EQ(made, 3);
    EXPECT_EQ(index.size(), 3u);

    // A record that cannot be made leaves the index as it was.
    EXPECT_THROW(index.findOrAdd("c", Index::hashOf("c"),
                                 []() -> Named* { throw std::runtime_error("no record"); }),
                 std::runtime_error);
    EXPECT_EQ(index.size(), 3u);
    EXPECT_EQ(index.find("c"), nullptr);
    EXPECT_EQ(index.find("a")->number, 1);
}

} // namespace
