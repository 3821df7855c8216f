#include "nodes/shape_material.h"

#include "base/diagnostics.h"
#include "base/memory.h"
#include "host/hooks.h"
#include "nodes/attr_node.h"
#include "nodes/shape.h"
#include "scene/leaf.h"
#include "scene/object.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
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

    std::size_t live() const { return live_; }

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

KrMaterial& leafMaterial(KrLeaf* leaf) {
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
    List* target = select(leafMaterial(leaf), attribute);
    if (target == nullptr) {
        krWarning("%s: attribute is invalid\n", operation);
        return -1;
    }
    std::string noMemory = std::string(operation) + " : krMalloc Failure\n";
    if (storeList(*target, *list, noMemory.c_str()) != 0)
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
    KrMaterial& material = leafMaterial(leaf);
    if (krOwnMaterialLists(&material) != 0)
        return nullptr;
    if (KrMFColor* colors = colorList(material, attribute))
        return colors;
    if (KrMFFloat* values = floatList(material, attribute))
        return values;
    krWarning("krGetLeafMaterial: attribute is invalid\n");
    return nullptr;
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
