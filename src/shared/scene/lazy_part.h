// Parts of records that few records fill, made at their first write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

// A zero-filled block for a lazily made part; ends the process, like every
// record allocation, when none can be had.
void* krNewLazyPart(std::size_t size);
void krDeleteLazyPart(void* part);

// How a part's shared values are held. By default a shared value outlives
// every record that reads it and owns nothing a record could free, so a
// record takes no reference and edit() copies the value as it reads. A part
// whose shared values are counted, or whose copy must take references of its
// own, specialises this: its module then makes the record's own part
// (adopt()), and every record that stops reading a shared value tells it.
template <typename Part> struct KrLazyPartTraits {
    static constexpr bool kPlainCopy = true;
    static void unshare(const Part&) {}
};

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
        static_assert(KrLazyPartTraits<Part>::kPlainCopy,
                      "a part with counted shared values is made by its module (adopt)");
        if (!isMade()) {
            const Part& current = get();
            Part* part = new (krNewLazyPart(sizeof(Part))) Part(current);
            word_ = reinterpret_cast<std::uintptr_t>(part);
        }
        return *address();
    }

    // Reads give `readOnly` until the next edit, which copies it. The value
    // must outlive the record and own nothing the record could free; a
    // counted one comes with the reference this record holds.
    void share(const Part& readOnly) {
        release();
        word_ = reinterpret_cast<std::uintptr_t>(&readOnly) | kSharedBit;
    }

    // The shared value this record reads, or null.
    const Part* shared() const { return isShared() ? address() : nullptr; }

    // Makes `own`, a block from krNewLazyPart holding a part the record owns
    // from now on, this record's part; what it read before is let go.
    void adopt(Part* own) {
        release();
        word_ = reinterpret_cast<std::uintptr_t>(own);
    }

    void assign(const KrLazyPart& source) {
        static_assert(KrLazyPartTraits<Part>::kPlainCopy,
                      "a part with counted shared values is copied by its module");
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
        else if (isShared())
            KrLazyPartTraits<Part>::unshare(*address());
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

    bool isShared() const { return (word_ & kSharedBit) != 0; }
    Part* address() const { return reinterpret_cast<Part*>(word_ & ~kSharedBit); }

    static constexpr Part kDefault{};
    std::uintptr_t word_;
};
