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
#include <utility>
#include <vector>

#include "base/text_hash.h"

// The process's keyed hash (base/text_hash.h): the keys come from the input,
// and with a fixed hash an input could put them all into one bucket.
struct TextHash {
    using is_transparent = void;
    // Deliberately not noexcept: the standard library then keeps each key's
    // hash beside it, so that growing a large table or walking a bucket
    // compares hashes instead of hashing every key again.
    std::size_t operator()(std::string_view text) const {
        return static_cast<std::size_t>(keyedTextHash(text));
    }
};


template <typename Value>
using TextMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;
using TextSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

// An index of records by a name each record holds itself (NameOf gives it as
// a std::string_view). A slot keeps a record and its name's hash and nothing
// else, in one open-addressed array: entering a name allocates nothing but
// the array's doublings, a search compares hashes along a short run of
// slots and reads a record's name only where the hash matches, and dropping
// the index frees one block. Names are not copied, so a record's name must
// stay as it was while the record is indexed; records are never removed one
// by one, only all together.
template <typename Record, typename NameOf, typename Hash = TextHash> class TextIndex {
  public:
    TextIndex() = default;
    explicit TextIndex(NameOf nameOf) : nameOf_(std::move(nameOf)) {}

    static std::size_t hashOf(std::string_view name) { return Hash{}(name); }

    Record* find(std::string_view name) const { return find(name, hashOf(name)); }
    // With the name's hashOf, for a caller that looks the name up more than once.
    Record* find(std::string_view name, std::size_t hash) const {
        if (count_ == 0)
            return nullptr;
        return slots_[slotOf(name, hash)].record;
    }

    // Enters the record under its name in place of any record entered under
    // that name before. Throws std::bad_alloc when the array cannot grow;
    // then the index is as it was.
    void assign(Record* record) {
        const std::string_view name = nameOf_(*record);
        const std::size_t hash = hashOf(name);
        makeRoomForOneMore();
        Slot& slot = slots_[slotOf(name, hash)];
        if (slot.record == nullptr)
            ++count_;
        slot = Slot{hash, record};
    }

    // The record entered under the name, or the one make() gives (a record
    // holding that name, never null), entered now. Throws what make throws
    // and std::bad_alloc; the index is then as it was.
    template <typename Make> Record* findOrAdd(std::string_view name, std::size_t hash, Make make) {
        if (count_ != 0)
            if (Record* found = slots_[slotOf(name, hash)].record)
                return found;
        makeRoomForOneMore();
        Slot& slot = slots_[slotOf(name, hash)];
        slot = Slot{hash, make()};
        ++count_;
        return slot.record;
    }

    // Room for that many records without growing again.
    void reserve(std::size_t count) {
        std::size_t size = kFirstSize;
        while (size / 2 < count)
            size *= 2;
        if (size > slots_.size())
            rehash(size);
    }

    std::size_t size() const { return count_; }

    // Forgets every record and gives the array back.
    void clear() {
        std::vector<Slot>().swap(slots_);
        count_ = 0;
    }

  private:
    struct Slot {
        std::size_t hash = 0;
        Record* record = nullptr; // null: the slot is free
    };

    static constexpr std::size_t kFirstSize = 16;

    // The slot holding the name, or the free slot that ends its run. The
    // array is never more than half full, so a run ends soon.
    std::size_t slotOf(std::string_view name, std::size_t hash) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t index = hash & mask;
        while (slots_[index].record != nullptr &&
               (slots_[index].hash != hash || nameOf_(*slots_[index].record) != name))
            index = (index + 1) & mask;
        return index;
    }

    void makeRoomForOneMore() {
        if ((count_ + 1) * 2 > slots_.size())
            rehash(slots_.empty() ? kFirstSize : slots_.size() * 2);
    }

    // Names are unique in the array, so each slot moves to the first free
    // slot of its run without comparing names.
    void rehash(std::size_t size) {
        std::vector<Slot> grown(size);
        const std::size_t mask = size - 1;
        for (const Slot& slot : slots_) {
            if (slot.record == nullptr)
                continue;
            std::size_t index = slot.hash & mask;
            while (grown[index].record != nullptr)
                index = (index + 1) & mask;
            grown[index] = slot;
        }
        slots_.swap(grown);
    }

    NameOf nameOf_{};
    std::vector<Slot> slots_; // a power of two in size, at most half full
    std::size_t count_ = 0;
};
