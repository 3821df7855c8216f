#include "shared_vertices.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/text_hash.h"
#include "scene/extension_records.h"

namespace {

// Input index -> shared index, and the input indices in first-use order (the
// shared index of firstUse[i] is i). The input indices of a set are points of
// its coordinate list, so most are small and dense: they are looked up by
// position in a plain array (kUnseen where not yet checked in); only an index
// far beyond what the set can use goes to the hash table. The array never
// outgrows a small multiple of the set's size, so many small sets sharing a
// large coordinate list stay linear.
constexpr int32_t kUnseen = -1;
constexpr std::size_t kDenseFloor = 256;

struct SharedVertexTable {
    bool active = false;
    std::vector<int32_t> denseSharedOf;
    std::size_t denseLimit = kDenseFloor;
    std::unordered_map<int32_t, int32_t, KeyedIntegerHash> sharedOf;
    std::vector<int32_t> firstUse;
};

SharedVertexTable& table() {
    static SharedVertexTable instance;
    return instance;
}

KrExtIndexedFaceSet* newExtension(const char* functionName) {
    auto* extension = static_cast<KrExtIndexedFaceSet*>(krMalloc(sizeof(KrExtIndexedFaceSet)));
    if (extension == nullptr) {
        krWarning("%s: cannot allocate memory.", functionName);
        return nullptr;
    }
    *extension = KrExtIndexedFaceSet{};
    return extension;
}

} // namespace

void krPFinitHashTableForSubCoord3() {
    SharedVertexTable& current = table();
    current.denseSharedOf.clear();
    current.denseLimit = kDenseFloor;
    current.sharedOf.clear();
    current.firstUse.clear();
    current.active = true;
}

void krPFdestroyHashTableForSubCoord3() {
    SharedVertexTable& current = table();
    // Give the memory of a large set back rather than keep it for the next.
    current.denseSharedOf = {};
    current.sharedOf = {};
    current.firstUse = {};
    current.active = false;
}

void krPFreserveSharedVertices(std::size_t expected) {
    SharedVertexTable& current = table();
    if (!current.active)
        return;
    current.denseLimit = kDenseFloor + expected * 2;
    current.firstUse.reserve(expected);
}

int32_t krPFcheckInCoordIndex(int32_t index) {
    SharedVertexTable& current = table();
    if (!current.active) {
        krWarning("krNewKrObj: krNewHashEntry failed.");
        return -1;
    }
    const auto next = static_cast<int32_t>(current.firstUse.size());
    const auto position = static_cast<std::size_t>(index);
    if (index >= 0 && position < current.denseLimit) {
        std::vector<int32_t>& dense = current.denseSharedOf;
        if (position >= dense.size())
            dense.resize(std::min(std::max(position + 1, dense.size() * 2), current.denseLimit),
                         kUnseen);
        if (dense[position] == kUnseen) {
            dense[position] = next;
            current.firstUse.push_back(index);
        }
        return dense[position];
    }
    const auto [entry, added] = current.sharedOf.try_emplace(index, next);
    if (added)
        current.firstUse.push_back(index);
    return entry->second;
}

int32_t krPFgetNumSharedVertices() {
    return static_cast<int32_t>(table().firstUse.size());
}

KrExtIndexedFaceSet* krPFcreateSharedVertexInfo(const KrMFVec3f* points) {
    const SharedVertexTable& current = table();
    const auto count = static_cast<int32_t>(current.firstUse.size());
    if (count < 1)
        return nullptr;
    KrExtIndexedFaceSet* extension = newExtension("krPFcreateSharedVertexInfo");
    if (extension == nullptr)
        return nullptr;
    if (krGFinitMFVec3f(&extension->vertices, count) != 0) {
        krFree(extension);
        return nullptr;
    }
    extension->creaseAngle = 0.5;
    const int32_t available = points != nullptr && points->array != nullptr ? points->count : 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t input = current.firstUse[static_cast<std::size_t>(i)];
        extension->vertices.array[i] =
            input >= 0 && input < available ? points->array[input] : KrSFVec3f{0, 0, 0};
    }
    return extension;
}

KrExtIndexedFaceSet* krPFcreateSharedVertexInfoMW(const KrMFVec3f* points) {
    KrExtIndexedFaceSet* extension = newExtension("krPFcreateSharedVertexInfoMW");
    if (extension == nullptr)
        return nullptr;
    if (points != nullptr && points->count > 0 &&
        krGFcopyMFVec3f(&extension->vertices, points) != 0) {
        krFree(extension);
        return nullptr;
    }
    return extension;
}

void krPFdeleteSharedVertexInfo(KrExtIndexedFaceSet* extension) {
    if (extension == nullptr)
        return;
    krGFclearMFVec3f(&extension->vertices);
    krFree(extension);
}
