#include "shared_vertices.h"

#include <unordered_map>
#include <vector>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "scene/extension_records.h"

namespace {

// Input index -> shared index, and the input indices in first-use order (the
// shared index of firstUse[i] is i).
struct SharedVertexTable {
    bool active = false;
    std::unordered_map<int32_t, int32_t> sharedOf;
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
    current.sharedOf.clear();
    current.firstUse.clear();
    current.active = true;
}

void krPFdestroyHashTableForSubCoord3() {
    SharedVertexTable& current = table();
    // Give the memory of a large set back rather than keep it for the next.
    current.sharedOf = {};
    current.firstUse = {};
    current.active = false;
}

void krPFreserveSharedVertices(std::size_t expected) {
    SharedVertexTable& current = table();
    if (!current.active)
        return;
    current.sharedOf.reserve(expected);
    current.firstUse.reserve(expected);
}

int32_t krPFcheckInCoordIndex(int32_t index) {
    SharedVertexTable& current = table();
    if (!current.active) {
        krWarning("krNewKrObj: krNewHashEntry failed.");
        return -1;
    }
    const auto next = static_cast<int32_t>(current.firstUse.size());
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
