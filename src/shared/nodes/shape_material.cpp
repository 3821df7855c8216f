#include "nodes/shape_material.h"

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/text_hash.h"
#include "host/hooks.h"
#include "nodes/attr_node.h"
#include "nodes/shape.h"
#include "scene/leaf.h"
#include "scene/object.h"
#include "scene/scene_state.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// --- Store of shared list arrays ------------------------------------------------------
//
// Shared arrays live in chunks of this module's own, so that any array can be
// told apart from a private one by its address alone. Each array is preceded
// by a header with its reference count; a chunk goes back to the system when
// its last array is released. Equal values are found again through a small
// table indexed by a hash of the bytes; it holds no references, and an array
// leaves it when its last reference goes.

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kOneArrayPerChunk = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kOneArrayPerChunk = true;
#else
constexpr bool kOneArrayPerChunk = false;
#endif
#else
constexpr bool kOneArrayPerChunk = false;
#endif

constexpr std::size_t kAlign = 16;
constexpr std::size_t kChunkBytes = std::size_t{64} << 10;
constexpr std::size_t kMemoSlots = 1024;
constexpr int32_t kNoSlot = -1;

constexpr std::size_t roundUp(std::size_t bytes) {
    return (bytes + kAlign - 1) / kAlign * kAlign;
}

struct Chunk {
    std::byte* end;     // one past the last usable byte
    std::byte* next;    // where the next array's header goes
    std::size_t arrays; // arrays alive in the chunk
};

struct alignas(kAlign) ArrayHead {
    Chunk* chunk;
    int32_t references;
    int32_t memoSlot; // its slot in the value table, or kNoSlot
    std::size_t bytes;
};

constexpr std::size_t kChunkHead = roundUp(sizeof(Chunk));

std::byte* firstArrayOf(Chunk* chunk) {
    return reinterpret_cast<std::byte*>(chunk) + kChunkHead;
}

ArrayHead* headOf(const void* array) {
    return reinterpret_cast<ArrayHead*>(
               const_cast<std::byte*>(static_cast<const std::byte*>(array))) -
           1;
}

class SharedArrays {
  public:
    // The array, with one reference taken, holding a copy of the bytes.
    void* share(const void* values, std::size_t bytes) {
        const std::uint64_t hash = hashOf(values, bytes);
        const std::size_t slot = static_cast<std::size_t>(hash >> 40) % kMemoSlots;
        // A world of many different materials mostly misses: the slot's own
        // copy of the hash and size tells so without a look at the array,
        // which has long left the caches by then.
        if (const Memo& memo = memo_[slot]; memo.array != nullptr && memo.hash == hash &&
                                            memo.bytes == bytes &&
                                            sameBytes(memo.array, values, bytes)) {
            ++headOf(memo.array)->references;
            return memo.array;
        }
        void* array = allocate(bytes);
        if (array == nullptr)
            return nullptr;
        std::memcpy(array, values, bytes);
        // The array the slot held before keeps its slot number: release
        // sees that the slot holds another array now.
        memo_[slot] = Memo{array, bytes, hash};
        headOf(array)->memoSlot = static_cast<int32_t>(slot);
        return array;
    }

    bool owns(const void* array) const {
        // Most arrays asked about are private ones, far from every chunk.
        const auto* at = static_cast<const std::byte*>(array);
        if (at < low_ || at >= high_)
            return false;
        auto after = std::upper_bound(chunks_.begin(), chunks_.end(), at,
                                      [](const std::byte* address, const Chunk* chunk) {
                                          return address < reinterpret_cast<const std::byte*>(chunk);
                                      });
        if (after == chunks_.begin())
            return false;
        Chunk* chunk = *(after - 1);
        return at >= firstArrayOf(chunk) && at < chunk->next;
    }

    void release(void* array) {
        ArrayHead* head = headOf(array);
        if (--head->references > 0)
            return;
        if (head->memoSlot != kNoSlot) {
            Memo& memo = memo_[static_cast<std::size_t>(head->memoSlot)];
            if (memo.array == array)
                memo = Memo{};
        }
        --live_;
        Chunk* chunk = head->chunk;
        if (--chunk->arrays > 0)
            return;
        if (chunk == current_) {
            // Emptied while still being filled: start it over.
            chunk->next = firstArrayOf(chunk);
            return;
        }
        freeChunk(chunk);
    }

    // One more reference to an array share() gave.
    void retain(void* array) { ++headOf(array)->references; }

    std::size_t live() const { return live_; }

    static std::uint64_t hashOf(const void* values, std::size_t bytes) {
        uint64_t hash = 0x9E3779B97F4A7C15ULL ^ bytes;
        const auto* at = static_cast<const std::byte*>(values);
        for (std::size_t i = 0; i + 8 <= bytes; i += 8) {
            uint64_t word = 0;
            std::memcpy(&word, at + i, 8);
            hash = (hash ^ word) * 0xFF51AFD7ED558CCDULL;
            hash ^= hash >> 32;
        }
        for (std::size_t i = bytes / 8 * 8; i < bytes; ++i)
            hash = (hash ^ static_cast<uint64_t>(at[i])) * 0x100000001B3ULL;
        return hash;
    }

    // Most lists hold one colour or one number: compared word by word
    // without a library call.
    static bool sameBytes(const void* a, const void* b, std::size_t bytes) {
        if (bytes > 32 || bytes % 8 != 0)
            return std::memcmp(a, b, bytes) == 0;
        const auto* x = static_cast<const std::byte*>(a);
        const auto* y = static_cast<const std::byte*>(b);
        for (std::size_t i = 0; i < bytes; i += 8) {
            uint64_t left = 0;
            uint64_t right = 0;
            std::memcpy(&left, x + i, 8);
            std::memcpy(&right, y + i, 8);
            if (left != right)
                return false;
        }
        return true;
    }

  private:
    std::vector<Chunk*> chunks_; // sorted by address
    // Every chunk lies within [low_, high_); empty when there is none.
    const std::byte* low_ = nullptr;
    const std::byte* high_ = nullptr;
    Chunk* current_ = nullptr;
    // An array with equal values, as far as the table knows, per hash slot.
    struct Memo {
        void* array = nullptr;
        std::size_t bytes = 0;
        std::uint64_t hash = 0;
    };
    std::array<Memo, kMemoSlots> memo_{};
    std::size_t live_ = 0;

    void* allocate(std::size_t bytes) {
        const std::size_t needed = sizeof(ArrayHead) + roundUp(bytes);
        Chunk* chunk = current_;
        if (chunk == nullptr || chunk->end - chunk->next < static_cast<std::ptrdiff_t>(needed)) {
            chunk = newChunk(needed);
            if (chunk == nullptr)
                return nullptr;
        }
        auto* head = reinterpret_cast<ArrayHead*>(chunk->next);
        chunk->next += needed;
        ++chunk->arrays;
        ++live_;
        *head = ArrayHead{chunk, 1, kNoSlot, bytes};
        return head + 1;
    }

    // A chunk big enough for an array of needed bytes; an array larger than
    // a chunk, and every array in a sanitizer build, gets one of its own.
    Chunk* newChunk(std::size_t needed) {
        const bool alone = kOneArrayPerChunk || kChunkHead + needed > kChunkBytes;
        const std::size_t bytes = alone ? kChunkHead + needed : kChunkBytes;
        void* memory = std::aligned_alloc(kAlign, roundUp(bytes));
        if (memory == nullptr)
            return nullptr;
        auto* chunk = static_cast<Chunk*>(memory);
        *chunk = Chunk{static_cast<std::byte*>(memory) + bytes, nullptr, 0};
        chunk->next = firstArrayOf(chunk);
        chunks_.insert(std::upper_bound(chunks_.begin(), chunks_.end(), chunk), chunk);
        updateBounds();
        if (!alone) {
            if (current_ != nullptr && current_->arrays == 0)
                freeChunk(current_);
            current_ = chunk;
        }
        return chunk;
    }

    void freeChunk(Chunk* chunk) {
        if (chunk == current_)
            current_ = nullptr;
        chunks_.erase(std::lower_bound(chunks_.begin(), chunks_.end(), chunk));
        std::free(chunk);
        updateBounds();
    }

    void updateBounds() {
        if (chunks_.empty()) {
            low_ = high_ = nullptr;
            return;
        }
        low_ = reinterpret_cast<const std::byte*>(chunks_.front());
        high_ = chunks_.back()->end;
    }
};

constinit SharedArrays store;

SharedArrays& sharedArrays() {
    return store;
}

template <typename List> void releaseList(List& list) {
    // A leaf's deletion clears its lists several times over: the empty ones
    // cost nothing.
    if (list.array == nullptr) {
        list = List{};
        return;
    }
    if (sharedArrays().owns(list.array))
        sharedArrays().release(list.array);
    else
        krFree(list.array);
    list = List{};
}

template <typename List>
int shareList(List& list, const typename List::Element* values, int32_t count) {
    releaseList(list);
    if (count < 1)
        return 0;
    if (values == nullptr)
        return -5;
    void* array = sharedArrays().share(values, sizeof(*values) * static_cast<std::size_t>(count));
    if (array == nullptr)
        return -5;
    list.array = static_cast<typename List::Element*>(array);
    list.count = count;
    return 0;
}

// The list keeps its values in an array of its own.
template <typename List> int ownList(List& list) {
    if (!sharedArrays().owns(list.array))
        return 0;
    const std::size_t bytes = sizeof(*list.array) * static_cast<std::size_t>(list.count);
    auto* copy = static_cast<typename List::Element*>(krMalloc(bytes));
    if (copy == nullptr) {
        releaseList(list);
        return -5;
    }
    std::memcpy(copy, list.array, bytes);
    sharedArrays().release(list.array);
    list.array = copy;
    return 0;
}

// Each list with its name in the "is invalid" report of krDeleteMaterial.
template <typename Visit> void forEachList(KrMaterial& material, Visit visit) {
    visit(material.ambientColor, "ambient_color");
    visit(material.diffuseColor, "diffuse_color");
    visit(material.specularColor, "specular_color");
    visit(material.emissiveColor, "emmisive_color");
    visit(material.shininess, "shininess");
    visit(material.transparency, "transparency");
    visit(material.specularPower, "specularpower");
}

// Each list of the target with the same list of the source.
template <typename Visit>
void forEachListPair(KrMaterial& target, const KrMaterial& source, Visit visit) {
    visit(target.ambientColor, source.ambientColor);
    visit(target.diffuseColor, source.diffuseColor);
    visit(target.specularColor, source.specularColor);
    visit(target.emissiveColor, source.emissiveColor);
    visit(target.shininess, source.shininess);
    visit(target.transparency, source.transparency);
    visit(target.specularPower, source.specularPower);
}

void emptyLists(KrMaterial& material) {
    forEachList(material, [](auto& list, const char*) { releaseList(list); });
}

// --- Shared material records -------------------------------------------------------
//
// A shared record sits at the start of its entry, so that a leaf's part,
// which points at the record, leads to the count. The table finds a record
// by its values through an open-addressed array of entries and hashes.

struct SharedMaterial {
    KrMaterial material;
    std::uint64_t hash;
    int32_t references;
};
static_assert(std::is_standard_layout_v<SharedMaterial>);

SharedMaterial* entryOf(const KrMaterial& material) {
    return reinterpret_cast<SharedMaterial*>(const_cast<KrMaterial*>(&material));
}

template <typename List> std::size_t bytesOf(const List& list) {
    return sizeof(*list.array) * static_cast<std::size_t>(list.count);
}

// Whether the record owns nothing and reads as a new leaf's.
bool isBlank(const KrMaterial& material) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &material.ambientIntensity, sizeof bits);
    bool blank = material.entryCount == 0 && material.givenAs == 0 &&
                 material.defName == nullptr && bits == 0;
    forEachList(const_cast<KrMaterial&>(material), [&](auto& list, const char*) {
        blank = blank && list.count == 0 && list.array == nullptr;
    });
    return blank;
}

// A record whose every list is empty or holds its values can be shared;
// a list that counts values without an array stays with its leaf, which
// reports it when it goes.
template <typename List> bool holdsItsValues(const List& list) {
    return list.count > 0 ? list.array != nullptr : list.count == 0 && list.array == nullptr;
}

bool isSharable(const KrMaterial& material) {
    return holdsItsValues(material.ambientColor) && holdsItsValues(material.diffuseColor) &&
           holdsItsValues(material.specularColor) && holdsItsValues(material.emissiveColor) &&
           holdsItsValues(material.shininess) && holdsItsValues(material.transparency) &&
           holdsItsValues(material.specularPower);
}

// Every list element is a whole number of words, which the hash and the
// comparison read one by one.
std::uint64_t wordAt(const void* values, std::size_t index) {
    std::uint64_t word = 0;
    std::memcpy(&word, static_cast<const std::byte*>(values) + index * sizeof word, sizeof word);
    return word;
}

// The words of a record's values, each multiplied with the process's secret
// key into the state. The values come from the file, which could otherwise
// choose many materials that all probe one run of the table; the state goes
// through the keyed hash of text at the end, as any key of a table does.
class KeyedWords {
  public:
    KeyedWords() : key_(textHashKey()), state_(key_.seed) {}

    void add(std::uint64_t word) {
        const auto product =
            static_cast<unsigned __int128>(word ^ key_.secret[1]) * (state_ ^ key_.secret[0]);
        state_ = static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
    }

    // The count first, so that lists of different lengths never read alike.
    template <typename List> void addList(const List& list) {
        add(static_cast<uint32_t>(list.count));
        constexpr std::size_t kWords = sizeof(*list.array) / sizeof(std::uint64_t);
        static_assert(kWords * sizeof(std::uint64_t) == sizeof(*list.array));
        if (list.count == 1) {
            addEach(list.array, std::make_index_sequence<kWords>{});
            return;
        }
        const std::size_t words = list.count > 1 ? bytesOf(list) / sizeof(std::uint64_t) : 0;
        for (std::size_t i = 0; i < words; ++i)
            add(wordAt(list.array, i));
    }

    std::uint64_t finish() const {
        return keyedTextHash(std::string_view(reinterpret_cast<const char*>(&state_), sizeof state_));
    }

  private:
    const TextHashKey& key_;
    std::uint64_t state_;

    template <std::size_t... Index>
    void addEach(const void* values, std::index_sequence<Index...>) {
        (add(wordAt(values, Index)), ...);
    }
};

// Values compared bit for bit, as the writer prints them.
std::uint64_t hashOf(const KrMaterial& material) {
    KeyedWords words;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &material.ambientIntensity, sizeof bits);
    words.add(bits);
    words.add(static_cast<uint64_t>(static_cast<uint32_t>(material.entryCount)) << 32 |
              static_cast<uint32_t>(material.givenAs));
    words.addList(material.ambientColor);
    words.addList(material.diffuseColor);
    words.addList(material.specularColor);
    words.addList(material.emissiveColor);
    words.addList(material.shininess);
    words.addList(material.transparency);
    words.addList(material.specularPower);
    if (material.defName != nullptr)
        words.add(keyedTextHash(material.defName));
    return words.finish();
}

template <std::size_t... Index>
bool sameWords(const void* a, const void* b, std::index_sequence<Index...>) {
    return ((wordAt(a, Index) ^ wordAt(b, Index)) | ...) == 0;
}

// Lists of more than one value, which few records hold.
template <typename List> [[gnu::noinline]] bool sameLongList(const List& a, const List& b) {
    return a.array == b.array || SharedArrays::sameBytes(a.array, b.array, bytesOf(a));
}

// Most lists hold one colour or one number: compared word by word, without
// a call, as every record is compared at least once.
template <typename List> bool sameList(const List& a, const List& b) {
    if (a.count != b.count)
        return false;
    if (a.count == 1) {
        constexpr std::size_t kWords = sizeof(*a.array) / sizeof(std::uint64_t);
        static_assert(kWords * sizeof(std::uint64_t) == sizeof(*a.array));
        return sameWords(a.array, b.array, std::make_index_sequence<kWords>{});
    }
    return a.count <= 0 || sameLongList(a, b);
}

bool sameMaterial(const KrMaterial& a, const KrMaterial& b) {
    if (a.entryCount != b.entryCount || a.givenAs != b.givenAs ||
        std::memcmp(&a.ambientIntensity, &b.ambientIntensity, sizeof(double)) != 0)
        return false;
    if (!sameList(a.diffuseColor, b.diffuseColor) || !sameList(a.ambientColor, b.ambientColor) ||
        !sameList(a.specularColor, b.specularColor) ||
        !sameList(a.emissiveColor, b.emissiveColor) || !sameList(a.shininess, b.shininess) ||
        !sameList(a.transparency, b.transparency) || !sameList(a.specularPower, b.specularPower))
        return false;
    return a.defName == nullptr ? b.defName == nullptr
                                : b.defName != nullptr && std::strcmp(a.defName, b.defName) == 0;
}

// Frees what a record owns; the record reads as a new leaf's after.
void releaseContents(KrMaterial& material) {
    emptyLists(material);
    krFree(material.defName);
    material = KrMaterial{};
}

template <typename List> bool takeCopy(List& target, const List& source) {
    target = List{};
    if (source.count <= 0 || source.array == nullptr) {
        target.count = source.count;
        return true;
    }
    if (sharedArrays().owns(source.array)) {
        sharedArrays().retain(source.array);
        target = source;
        return true;
    }
    const std::size_t bytes = bytesOf(source);
    target.array = static_cast<typename List::Element*>(krMalloc(bytes));
    if (target.array == nullptr)
        return false;
    std::memcpy(target.array, source.array, bytes);
    target.count = source.count;
    return true;
}

template <typename List> bool takeShared(List& target, const List& source) {
    target = List{};
    if (source.count <= 0)
        return true;
    void* array = sharedArrays().share(source.array, bytesOf(source));
    if (array == nullptr)
        return false;
    target.array = static_cast<typename List::Element*>(array);
    target.count = source.count;
    return true;
}

// Fills `target`, which owns nothing, with the values of `source` and
// references or copies of its own. False when memory runs out: `target`
// then owns nothing.
template <typename TakeList>
bool copyValues(KrMaterial& target, const KrMaterial& source, TakeList takeList) {
    target = KrMaterial{};
    target.entryCount = source.entryCount;
    target.givenAs = source.givenAs;
    target.ambientIntensity = source.ambientIntensity;
    bool copied = true;
    forEachListPair(target, source, [&](auto& list, const auto& from) {
        copied = copied && takeList(list, from);
    });
    if (copied && source.defName != nullptr) {
        target.defName = krStrdup(source.defName);
        copied = target.defName != nullptr;
    }
    if (!copied)
        releaseContents(target);
    return copied;
}

class SharedMaterials {
  public:
    SharedMaterial* find(const KrMaterial& values, std::uint64_t hash) const {
        if (slots_ == nullptr)
            return nullptr;
        for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
            const Slot& slot = slots_[i];
            if (slot.entry == nullptr)
                return nullptr;
            if (slot.hash == hash && sameMaterial(slot.entry->material, values))
                return slot.entry;
        }
    }

    // The entry last looked up or made, when it holds the values: leaves
    // built one after another mostly take equal values (the faces of a
    // Cube, the faces of a set in one colour), and a comparison costs a
    // fraction of a hash.
    SharedMaterial* recent(const KrMaterial& values) const {
        return recent_ != nullptr && sameMaterial(recent_->material, values) ? recent_ : nullptr;
    }
    void remember(SharedMaterial* entry) { recent_ = entry; }

    // A new entry with one reference, indexed under the hash; its record
    // owns nothing yet. Null when memory runs out.
    SharedMaterial* add(std::uint64_t hash) {
        if ((used_ + 1) * 2 > capacity() && !grow())
            return nullptr;
        auto* entry = static_cast<SharedMaterial*>(krMalloc(sizeof(SharedMaterial)));
        if (entry == nullptr)
            return nullptr;
        *entry = SharedMaterial{KrMaterial{}, hash, 1};
        place(Slot{entry, hash});
        ++used_;
        return entry;
    }

    void release(SharedMaterial* entry) {
        assert(entry->references > 0);
        // Cheap enough to check in debug builds: a shared record written in
        // place would change the values every other leaf reads.
        assert(hashOf(entry->material) == entry->hash);
        if (--entry->references > 0)
            return;
        discard(entry);
    }

    // Unindexes and frees an entry whatever its count.
    void discard(SharedMaterial* entry) {
        if (entry == recent_)
            recent_ = nullptr;
        unindex(entry);
        releaseContents(entry->material);
        krFree(entry);
    }

    std::size_t live() const { return used_; }

    static void freeAll(void* table) {
        auto* materials = static_cast<SharedMaterials*>(table);
        for (std::size_t i = 0; i < materials->capacity(); ++i)
            if (SharedMaterial* entry = materials->slots_[i].entry) {
                releaseContents(entry->material);
                krFree(entry);
            }
        std::free(materials->slots_);
        materials->~SharedMaterials();
        std::free(materials);
    }

  private:
    struct Slot {
        SharedMaterial* entry;
        std::uint64_t hash;
    };
    Slot* slots_ = nullptr;
    std::size_t mask_ = 0;
    std::size_t used_ = 0;
    // Holds no reference: an entry that goes stops being the recent one,
    // and the table, which a reset of the scene state frees, takes it along.
    SharedMaterial* recent_ = nullptr;

    std::size_t capacity() const { return slots_ == nullptr ? 0 : mask_ + 1; }

    void place(Slot slot) {
        std::size_t i = slot.hash & mask_;
        while (slots_[i].entry != nullptr)
            i = (i + 1) & mask_;
        slots_[i] = slot;
    }

    bool grow() {
        const std::size_t old = capacity();
        const std::size_t size = old == 0 ? 64 : old * 2;
        auto* slots = static_cast<Slot*>(std::calloc(size, sizeof(Slot)));
        if (slots == nullptr)
            return false;
        Slot* previous = slots_;
        slots_ = slots;
        mask_ = size - 1;
        for (std::size_t i = 0; i < old; ++i)
            if (previous[i].entry != nullptr)
                place(previous[i]);
        std::free(previous);
        return true;
    }

    // Linear probing without tombstones: the entries after the hole that
    // probed past it move back into it.
    void unindex(const SharedMaterial* entry) {
        std::size_t hole = entry->hash & mask_;
        while (slots_[hole].entry != entry)
            hole = (hole + 1) & mask_;
        for (std::size_t next = (hole + 1) & mask_; slots_[next].entry != nullptr;
             next = (next + 1) & mask_) {
            const std::size_t home = slots_[next].hash & mask_;
            const bool reachesHole =
                hole <= next ? (home <= hole || home > next) : (home <= hole && home > next);
            if (reachesHole) {
                slots_[hole] = slots_[next];
                hole = next;
            }
        }
        slots_[hole] = Slot{};
        --used_;
    }
};

// The table of the scene state, made at the first share; null when memory
// runs out.
SharedMaterials* sharedMaterials() {
    SceneStateTable& kept = sceneState().sharedMaterials;
    if (kept.table == nullptr) {
        void* memory = std::malloc(sizeof(SharedMaterials));
        if (memory == nullptr)
            return nullptr;
        kept.table = new (memory) SharedMaterials;
        kept.free = SharedMaterials::freeAll;
    }
    return static_cast<SharedMaterials*>(kept.table);
}

KrLeafMaterial& leafMaterial(KrLeaf* leaf) {
    return reinterpret_cast<KrShape*>(leaf)->material;
}

KrMFColor* colorList(KrMaterial& material, int attribute) {
    switch (attribute) {
    case KR_MATERIAL_AMBIENT:
        return &material.ambientColor;
    case KR_MATERIAL_DIFFUSE:
        return &material.diffuseColor;
    case KR_MATERIAL_SPECULAR:
        return &material.specularColor;
    case KR_MATERIAL_EMISSIVE:
        return &material.emissiveColor;
    default:
        return nullptr;
    }
}

KrMFFloat* floatList(KrMaterial& material, int attribute) {
    switch (attribute) {
    case KR_MATERIAL_SHININESS:
        return &material.shininess;
    case KR_MATERIAL_TRANSPARENCY:
        return &material.transparency;
    default:
        return nullptr;
    }
}

// Gives the leaf's list the count and the values of the given one, reusing its
// array when the counts agree. An empty list leaves the leaf's list empty.
template <typename List> int storeList(List& target, const List& source, const char* noMemoryText) {
    // A shared array is never written: the leaf takes an array of its own.
    // The values given may be the leaf's own list or a copy by value of it:
    // that list already holds them and keeps its array, which the caller may
    // read on; values from elsewhere are copied before the leaf gives its
    // array back, as they may lie in it.
    if (sharedArrays().owns(target.array)) {
        if (source.array == target.array && source.count == target.count)
            return 0;
        List own{};
        if (source.count > 0) {
            own.array = static_cast<typename List::Element*>(
                krMalloc(sizeof(*own.array) * source.count));
            if (own.array == nullptr) {
                releaseList(target);
                krError("%s", noMemoryText);
                return -1;
            }
            std::copy_n(source.array, source.count, own.array);
            own.count = source.count;
        }
        releaseList(target);
        target = own;
        return 0;
    }
    if (target.count != source.count) {
        releaseList(target);
        if (source.count > 0) {
            target.array = static_cast<typename List::Element*>(
                krMalloc(sizeof(*target.array) * source.count));
            if (target.array == nullptr) {
                krError("%s", noMemoryText);
                return -1;
            }
            target.count = source.count;
        }
    }
    for (int32_t i = 0; i < source.count; ++i)
        target.array[i] = source.array[i];
    return 0;
}

template <typename List>
int setLeafList(KrLeaf* leaf, const List* list, int attribute, const char* operation,
                List* (*select)(KrMaterial&, int)) {
    KR_RECORD_REQUIRE(leaf != nullptr && list != nullptr);
    if (krIsShapeLeaf(leaf) == 0) {
        krWarning("%s: LeafType is invalid\n", operation);
        return -1;
    }
    KrMaterial probe{};
    if (select(probe, attribute) == nullptr) {
        krWarning("%s: attribute is invalid\n", operation);
        return -1;
    }
    std::string noMemory = std::string(operation) + " : krMalloc Failure\n";
    // The host may keep the list it wrote: the leaf keeps a record of its own.
    KrMaterial* own = editLeafMaterial(leafMaterial(leaf));
    if (own == nullptr) {
        krError("%s", noMemory.c_str());
        return -1;
    }
    if (storeList(*select(*own, attribute), *list, noMemory.c_str()) != 0)
        return -1;
    return krRenderSetMaterial(leaf);
}

template <typename Visit> int forEachChild(KrObj* obj, Visit visit) {
    for (KrChildList* cell = obj->firstChild; cell != nullptr; cell = cell->next) {
        int result = visit(cell->obj);
        if (result != 0)
            return result;
    }
    return 0;
}

template <typename Visit> int forEachLeaf(KrObj* obj, Visit visit) {
    for (KrLeaf* leaf = obj->firstLeaf; leaf != nullptr; leaf = leaf->next) {
        int result = visit(leaf);
        if (result != 0)
            return result;
    }
    return 0;
}

} // namespace

// --- Record family ---------------------------------------------------------------

KrMaterial* krGFnewKrMaterial() {
    return newRecord(__func__, kRecordNoMemory, krGFinitKrMaterial, krGFclearKrMaterial);
}

int krGFinitKrMaterial(KrMaterial* material) {
    KR_RECORD_REQUIRE(material != nullptr);
    krInitMaterial(material);
    return 0;
}

int krGFclearKrMaterial(KrMaterial* material) {
    KR_RECORD_REQUIRE(material != nullptr);
    emptyLists(*material);
    material->entryCount = 0;
    material->ambientIntensity = 0.0;
    return 0;
}

int krGFdeleteKrMaterial(KrMaterial* material) {
    if (material != nullptr) {
        krFree(material->defName);
        material->defName = nullptr;
    }
    return deleteRecord(material, krGFclearKrMaterial);
}

int krGFcopyKrMaterial(KrMaterial* dst, const KrMaterial* src) {
    KR_RECORD_REQUIRE(dst != nullptr && src != nullptr);
    if (dst == src)
        return 0;
    // The copy writes into the target's arrays: a shared one must not take
    // the values. An array the target got by a copy by value is the one of
    // the same list of the source, and the list copy gives the target its
    // own. The same array in another list of the source is no such copy but
    // the target's own reference (equal values of different lists, such as
    // a black specular and a black emissive colour, share one array): it is
    // given back, never written.
    forEachListPair(*dst, *src, [](auto& list, const auto& from) {
        if (list.array != from.array && sharedArrays().owns(list.array))
            releaseList(list);
    });
    dst->entryCount = src->entryCount;
    dst->ambientIntensity = src->ambientIntensity;
    int results[] = {
        krGFcopyMFColor(&dst->ambientColor, &src->ambientColor),
        krGFcopyMFColor(&dst->diffuseColor, &src->diffuseColor),
        krGFcopyMFColor(&dst->specularColor, &src->specularColor),
        krGFcopyMFColor(&dst->emissiveColor, &src->emissiveColor),
        krGFcopyMFFloat(&dst->shininess, &src->shininess),
        krGFcopyMFFloat(&dst->transparency, &src->transparency),
        krGFcopyMFFloat(&dst->specularPower, &src->specularPower),
    };
    for (int result : results)
        if (result != 0)
            return result;
    return 0;
}

KrMaterial* krGFnewCopyKrMaterial(const KrMaterial* src) {
    return newCopyRecord(src, krGFnewKrMaterial, krGFcopyKrMaterial, krGFdeleteKrMaterial);
}

int krGFshallowCopyKrMaterial(KrMaterial* dst, const KrMaterial* src) {
    KR_RECORD_REQUIRE(dst != nullptr && src != nullptr);
    dst->entryCount = src->entryCount;
    dst->ambientIntensity = src->ambientIntensity;
    dst->ambientColor = src->ambientColor;
    dst->diffuseColor = src->diffuseColor;
    dst->specularColor = src->specularColor;
    dst->emissiveColor = src->emissiveColor;
    dst->shininess = src->shininess;
    dst->transparency = src->transparency;
    dst->specularPower = src->specularPower;
    return 0;
}

void krInitMaterial(KrMaterial* material) {
    KR_RECORD_REQUIRE(material != nullptr);
    material->entryCount = 0;
    forEachList(*material, [](auto& list, const char*) { list = {}; });
    material->ambientIntensity = 0.0;
}

void krDeleteMaterial(KrMaterial* material) {
    KR_RECORD_REQUIRE(material != nullptr);
    forEachList(*material, [](auto& list, const char* name) {
        if (list.count != 0 && list.array == nullptr)
            krWarning("krDeleteMaterial: %s is invalid\n", name);
        releaseList(list);
    });
    material->entryCount = 0;
    krFree(material->defName);
    material->defName = nullptr;
}

// --- Shared lists ----------------------------------------------------------------

int krShareMaterialColors(KrMFColor* list, const KrSFColor* values, int32_t count) {
    KR_RECORD_REQUIRE(list != nullptr);
    return shareList(*list, values, count);
}

int krShareMaterialFloats(KrMFFloat* list, const double* values, int32_t count) {
    KR_RECORD_REQUIRE(list != nullptr);
    return shareList(*list, values, count);
}

int krOwnMaterialLists(KrMaterial* material) {
    KR_RECORD_REQUIRE(material != nullptr);
    int result = 0;
    forEachList(*material, [&](auto& list, const char*) {
        if (ownList(list) != 0)
            result = -5;
    });
    return result;
}

int krIsSharedMaterialList(const void* array) {
    return sharedArrays().owns(array) ? 1 : 0;
}

std::size_t krCountSharedMaterialLists() {
    return sharedArrays().live();
}

// --- The material part of shape leaves ----------------------------------------------

void krUnshareMaterial(const KrMaterial& material) {
    if (SharedMaterials* table = sharedMaterials())
        table->release(entryOf(material));
}

KrMaterial* editLeafMaterial(KrLeafMaterial& material) {
    if (KrMaterial* own = material.made())
        return own;
    auto* own = static_cast<KrMaterial*>(krMalloc(sizeof(KrMaterial)));
    if (own == nullptr)
        return nullptr;
    if (!copyValues(*own, material.get(), [](auto& list, const auto& from) {
            return takeCopy(list, from);
        })) {
        krFree(own);
        return nullptr;
    }
    material.adopt(own);
    return own;
}

void shareLeafMaterial(KrLeafMaterial& material) {
    KrMaterial* own = material.made();
    if (own == nullptr)
        return;
    if (isBlank(*own)) {
        material.release();
        return;
    }
    SharedMaterials* table = sharedMaterials();
    if (table == nullptr || !isSharable(*own))
        return;
    SharedMaterial* entry = table->recent(*own);
    if (entry == nullptr) {
        const std::uint64_t hash = hashOf(*own);
        entry = table->find(*own, hash);
        if (entry == nullptr) {
            entry = table->add(hash);
            if (entry == nullptr)
                return;
            // The entry takes over what the record owns; only its block goes.
            entry->material = *own;
            table->remember(entry);
            material.share(entry->material);
            return;
        }
        table->remember(entry);
    }
    ++entry->references;
    releaseContents(*own);
    material.share(entry->material);
}

int shareLeafMaterialValues(KrLeafMaterial& material, const KrMaterial& values) {
    if (isBlank(values)) {
        releaseLeafMaterial(material);
        return 0;
    }
    SharedMaterials* table = isSharable(values) ? sharedMaterials() : nullptr;
    if (table == nullptr)
        return -5;
    SharedMaterial* entry = table->recent(values);
    if (entry != nullptr) {
        if (material.shared() == &entry->material)
            return 0;
        ++entry->references;
    } else {
        const std::uint64_t hash = hashOf(values);
        entry = table->find(values, hash);
        if (entry != nullptr) {
            ++entry->references;
        } else {
            entry = table->add(hash);
            if (entry == nullptr)
                return -5;
            if (!copyValues(entry->material, values, [](auto& list, const auto& from) {
                    return takeShared(list, from);
                })) {
                table->discard(entry);
                return -5;
            }
        }
        table->remember(entry);
    }
    // The values may be read from the record the leaf lets go here.
    releaseLeafMaterial(material);
    material.share(entry->material);
    return 0;
}

void releaseLeafMaterial(KrLeafMaterial& material) {
    if (KrMaterial* own = material.made())
        krDeleteMaterial(own);
    material.release();
}

int clearLeafMaterial(KrLeafMaterial& material) {
    KrMaterial cleared{};
    cleared.givenAs = material.get().givenAs;
    releaseLeafMaterial(material);
    return shareLeafMaterialValues(material, cleared) == 0 ? 0 : -1;
}

int copyLeafMaterial(KrLeafMaterial& material, const KrMaterial& source) {
    return changeLeafMaterial(material, [&](KrMaterial& own) {
        // The record's references are its own, not copies by value: a list
        // that holds the source's array gives its reference back before the
        // copy gives it an array of its own.
        forEachListPair(own, source, [](auto& list, const auto& from) {
            if (from.count > 0 && from.array != nullptr && list.array == from.array &&
                sharedArrays().owns(list.array))
                releaseList(list);
        });
        return krGFcopyKrMaterial(&own, &source);
    });
}

int shallowCopyLeafMaterial(KrLeafMaterial& material, const KrMaterial& source) {
    KrMaterial values = source; // only read: it holds no references
    const KrMaterial& current = material.get();
    values.givenAs = current.givenAs;
    values.defName = current.defName;
    if (isSharable(values))
        return shareLeafMaterialValues(material, values);
    KrMaterial* own = editLeafMaterial(material);
    if (own == nullptr)
        return -5;
    // Lists without values own nothing: the record takes them as they are.
    return krGFshallowCopyKrMaterial(own, &source);
}

std::size_t krCountSharedMaterials() {
    const SceneStateTable& kept = sceneState().sharedMaterials;
    return kept.table == nullptr ? 0 : static_cast<const SharedMaterials*>(kept.table)->live();
}

// --- Colour lists ----------------------------------------------------------------

KrSFColor* krNewKrColor(int n) {
    return krGFnewSFColor(n);
}

KrMFColor* krNewKrMFColor(int n) {
    auto* list = static_cast<KrMFColor*>(n >= 0 ? krMalloc(sizeof(KrMFColor)) : nullptr);
    KrSFColor* array = list != nullptr && n > 0 ? krNewKrColor(n) : nullptr;
    if (list == nullptr || (n > 0 && array == nullptr)) {
        krFree(list);
        krError("krNewKrMFColor: krMalloc failed\n");
        return nullptr;
    }
    list->count = n;
    list->array = array;
    return list;
}

void krDeleteKrMFColor(KrMFColor* list) {
    if (list == nullptr)
        return;
    if (list->count != 0)
        krFree(list->array);
    krFree(list);
}

int krSetKrMFColor(KrMFColor* list, int index, double red, double green, double blue) {
    if (list == nullptr || index < 0 || index >= list->count || list->array == nullptr) {
        krWarning("krSetKrMFColor: index %d is out of range\n", index);
        return -1;
    }
    list->array[index] = {red, green, blue};
    return 0;
}

int krGetKrMFColor(const KrMFColor* list, int index, double* red, double* green, double* blue) {
    KR_RECORD_REQUIRE(red != nullptr && green != nullptr && blue != nullptr);
    if (list == nullptr || index < 0 || index >= list->count || list->array == nullptr) {
        krWarning("krGetKrMFColor: index %d is out of range\n", index);
        return -1;
    }
    *red = list->array[index].r;
    *green = list->array[index].g;
    *blue = list->array[index].b;
    return 0;
}

// --- Attribute accessors -----------------------------------------------------------

int krSetLeafMaterial(KrLeaf* leaf, void* list, int attribute) {
    if (attribute >= KR_MATERIAL_AMBIENT && attribute <= KR_MATERIAL_EMISSIVE)
        return krSetLeafMaterialColor(leaf, static_cast<KrMFColor*>(list), attribute);
    if (attribute == KR_MATERIAL_SHININESS || attribute == KR_MATERIAL_TRANSPARENCY)
        return krSetLeafMaterialFloat(leaf, static_cast<KrMFFloat*>(list), attribute);
    krWarning("krSetLeafMaterial: attribute is invalid\n");
    return -1;
}

int krSetLeafMaterialColor(KrLeaf* leaf, const KrMFColor* list, int attribute) {
    return setLeafList(leaf, list, attribute, __func__, colorList);
}

int krSetLeafMaterialFloat(KrLeaf* leaf, const KrMFFloat* list, int attribute) {
    return setLeafList(leaf, list, attribute, __func__, floatList);
}

int krSetObjMaterial(KrObj* obj, void* list, int attribute) {
    KR_RECORD_REQUIRE(obj != nullptr);
    if (krIsShapeObj(obj) == 0) {
        forEachChild(obj, [&](KrObj* child) {
            krSetObjMaterial(child, list, attribute);
            return 0;
        });
        return 0;
    }
    return forEachLeaf(
        obj, [&](KrLeaf* leaf) { return krSetLeafMaterial(leaf, list, attribute) != 0 ? -1 : 0; });
}

int krSetObjAllMaterial(KrObj* obj, void* list, int attribute) {
    KR_RECORD_REQUIRE(obj != nullptr);
    if (krSetObjMaterial(obj, list, attribute) != 0)
        return -1;
    return forEachChild(obj, [&](KrObj* child) {
        return krSetObjAllMaterial(child, list, attribute) != 0 ? -1 : 0;
    });
}

void* krGetLeafMaterial(KrLeaf* leaf, int attribute) {
    if (leaf == nullptr || krIsShapeLeaf(leaf) == 0)
        return nullptr;
    KrMaterial probe{};
    if (colorList(probe, attribute) == nullptr && floatList(probe, attribute) == nullptr) {
        krWarning("krGetLeafMaterial: attribute is invalid\n");
        return nullptr;
    }
    // The caller may write into the list: the leaf keeps a record of its own.
    KrMaterial* material = editLeafMaterial(leafMaterial(leaf));
    if (material == nullptr || krOwnMaterialLists(material) != 0)
        return nullptr;
    if (KrMFColor* colors = colorList(*material, attribute))
        return colors;
    return floatList(*material, attribute);
}

void* krGetObjMaterial(KrObj* obj, int attribute) {
    KR_RECORD_REQUIRE(obj != nullptr);
    for (KrLeaf* leaf = obj->firstLeaf; leaf != nullptr; leaf = leaf->next)
        if (void* list = krGetLeafMaterial(leaf, attribute))
            return list;
    return nullptr;
}

void* krGetObjAllMaterial(KrObj* obj, int attribute) {
    KR_RECORD_REQUIRE(obj != nullptr);
    if (void* list = krGetObjMaterial(obj, attribute))
        return list;
    for (KrChildList* cell = obj->firstChild; cell != nullptr; cell = cell->next)
        if (void* list = krGetObjAllMaterial(cell->obj, attribute))
            return list;
    return nullptr;
}

int krSetAllMaterial(KrLeaf* leaf) {
    return krRenderSetMaterial(leaf);
}

int krSetAllMaterialToObj(KrObj* obj) {
    KR_RECORD_REQUIRE(obj != nullptr);
    if (krIsShapeObj(obj) == 0)
        return 0;
    return forEachLeaf(obj, [](KrLeaf* leaf) { return krSetAllMaterial(leaf) != 0 ? -1 : 0; });
}

int krSetAllMaterialToAllObjInHierarchy(KrObj* obj) {
    if (krSetAllMaterialToObj(obj) != 0)
        return -1;
    return forEachChild(obj,
                        [](KrObj* child) { return krSetAllMaterialToObj(child) != 0 ? -1 : 0; });
}

// --- One accessor per attribute ------------------------------------------------------

#define KR_MATERIAL_ACCESSORS(Name, List, attribute)                                               \
    int krSetLeaf##Name(KrLeaf* leaf, List* list) {                                                \
        return krSetLeafMaterial(leaf, list, attribute);                                           \
    }                                                                                              \
    int krSetObj##Name(KrObj* obj, List* list) {                                                   \
        return krSetObjMaterial(obj, list, attribute);                                             \
    }                                                                                              \
    int krSetObjAll##Name(KrObj* obj, List* list) {                                                \
        return krSetObjAllMaterial(obj, list, attribute);                                          \
    }                                                                                              \
    List* krGetLeaf##Name(KrLeaf* leaf) {                                                          \
        return static_cast<List*>(krGetLeafMaterial(leaf, attribute));                             \
    }                                                                                              \
    List* krGetObj##Name(KrObj* obj) {                                                             \
        return static_cast<List*>(krGetObjMaterial(obj, attribute));                               \
    }                                                                                              \
    List* krGetObjAll##Name(KrObj* obj) {                                                          \
        return static_cast<List*>(krGetObjAllMaterial(obj, attribute));                            \
    }

KR_MATERIAL_ACCESSORS(Ambient, KrMFColor, KR_MATERIAL_AMBIENT)
KR_MATERIAL_ACCESSORS(Diffuse, KrMFColor, KR_MATERIAL_DIFFUSE)
KR_MATERIAL_ACCESSORS(Specular, KrMFColor, KR_MATERIAL_SPECULAR)
KR_MATERIAL_ACCESSORS(Emissive, KrMFColor, KR_MATERIAL_EMISSIVE)
KR_MATERIAL_ACCESSORS(Shininess, KrMFFloat, KR_MATERIAL_SHININESS)
KR_MATERIAL_ACCESSORS(Transparency, KrMFFloat, KR_MATERIAL_TRANSPARENCY)
