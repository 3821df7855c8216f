// Parts of records that few records fill, made at their first write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

// A zero-filled block for a lazily made part; ends the process, like every
// record allocation, when none can be had.
void* krNewLazyPart(std::size_t size);
void krDeleteLazyPart(void* part);

// A part of a record that few records fill: made at its first write, so that
// the many records that never fill it do not carry its bytes. Until then it
// reads as a value-initialised Part (`Part{}`, all zeros unless the Part's
// members say otherwise), or as a read-only value it was told to share.
// Zero-filled memory is a part not yet made, so the part needs no
// constructor; the record's init, clear, copy and delete operations look
// after it.
template <typename Part> class KrLazyPart {
  public:
    const Part& get() const { return word_ == 0 ? kDefault : *address(); }

    // The part when this record has its own, else null: for callers that
    // only ever change a part some earlier write has made.
    Part* made() { return isMade() ? address() : nullptr; }
    bool isMade() const { return word_ != 0 && (word_ & kSharedBit) == 0; }

    // The record's own part, made from what the part read until now.
    Part& edit() {
        if (!isMade()) {
            const Part& current = get();
            Part* part = new (krNewLazyPart(sizeof(Part))) Part(current);
            word_ = reinterpret_cast<std::uintptr_t>(part);
        }
        return *address();
    }

    // Reads give `readOnly` until the next edit, which copies it. The value
    // must outlive the record and own nothing the record could free.
    void share(const Part& readOnly) {
        release();
        word_ = reinterpret_cast<std::uintptr_t>(&readOnly) | kSharedBit;
    }

    void assign(const KrLazyPart& source) {
        if (source.isMade()) {
            edit() = *source.address();
            return;
        }
        release();
        word_ = source.word_;
    }

    // Frees the block of a made part; what the part itself owns is the
    // record's to release first.
    void release() {
        if (isMade())
            krDeleteLazyPart(address());
        word_ = 0;
    }

    // Sets up a part in memory that holds nothing yet (not zero-filled, or
    // bytes copied from another record): it owns nothing afterwards.
    void init() { word_ = 0; }

  private:
    // A shared value is marked in the low bit of its address, which every
    // Part's alignment leaves free.
    static constexpr std::uintptr_t kSharedBit = 1;
    static_assert(alignof(Part) > 1);

    Part* address() const { return reinterpret_cast<Part*>(word_ & ~kSharedBit); }

    static constexpr Part kDefault{};
    std::uintptr_t word_;
};
