/*
 * Creates, clears, copies and links into worlds the records of the Background, NavigationInfo and
 * Fog nodes. Background is handled through the kind table kBackgroundKind, which carries its type
 * code, world list, warning texts and three field callbacks and is handed to the shared
 * attribute-node helpers. NavigationInfo wraps a plain node head and Fog a leaf head, and each has
 * its own init, clear and copy. The new, delete and new-copy functions are built from these:
 * NavigationInfo and Background pass their own functions to the shared record helpers, while Fog
 * allocates, initialises and deletes on failure by hand.
 */
#include "nodes/bindables.h"

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "scene/leaf.h"
#include "scene/world.h"

namespace {

// --- Background ---------------------------------------------------------------------

void initBackgroundFields(KrBackground* background) {
    // Assigns empty lists without freeing any earlier contents; releaseBackgroundFields is the
    // step that frees list contents.
    background->groundColor = {};
    background->groundAngle = {};
    background->skyColor = {};
    background->skyAngle = {};
    for (KrMFUrlHash* list : {&background->rightUrl, &background->leftUrl, &background->topUrl,
                              &background->bottomUrl, &background->backUrl, &background->frontUrl})
        *list = {};
    background->textureType = 0;
    background->spare = 0;
    // No file has declared the node yet, so face URLs have nothing to resolve against.
    background->declaringEntry = nullptr;
}

// Frees list contents only; textureType, spare and declaringEntry are left as they are, and the
// URL-cache entry behind declaringEntry is never freed here because the record does not own it.
void releaseBackgroundFields(KrBackground* background) {
    krGFclearMFColor(&background->groundColor);
    krGFclearMFFloat(&background->groundAngle);
    krGFclearMFColor(&background->skyColor);
    krGFclearMFFloat(&background->skyAngle);
    for (KrMFUrlHash* list : {&background->rightUrl, &background->leftUrl, &background->topUrl,
                              &background->bottomUrl, &background->backUrl, &background->frontUrl})
        krGFclearMFUrlHash(list);
}

// Returns the first non-zero list result; lists copied before the failure stay replaced in dst.
int copyBackgroundFields(KrBackground* dst, const KrBackground* src) {
    // Each copy runs only while the ones before it succeeded.
    int result = krGFcopyMFColor(&dst->groundColor, &src->groundColor);
    if (result == 0)
        result = krGFcopyMFFloat(&dst->groundAngle, &src->groundAngle);
    if (result == 0)
        result = krGFcopyMFColor(&dst->skyColor, &src->skyColor);
    if (result == 0)
        result = krGFcopyMFFloat(&dst->skyAngle, &src->skyAngle);
    // Walks the six URL lists through pointers to members; after a failure each remaining step is
    // skipped by the result test.
    for (auto list : {&KrBackground::rightUrl, &KrBackground::topUrl, &KrBackground::backUrl,
                      &KrBackground::leftUrl, &KrBackground::bottomUrl, &KrBackground::frontUrl})
        if (result == 0)
            result = krGFcopyMFUrlHash(&(dst->*list), &(src->*list));
    // The scalar fields are copied only when every list copied, so a failed copy keeps dst's old
    // textureType and declaringEntry.
    if (result != 0)
        return result;
    dst->textureType = src->textureType;
    // The declaring entry is shared by pointer, in line with the record not owning URL-cache
    // entries.
    dst->declaringEntry = src->declaringEntry;
    dst->spare = 0;
    return 0;
}

// The two message formats take the calling function's name for %s, which add and remove pass as
// __func__.
const AttrNodeKind<KrBackground> kBackgroundKind = {
    krGEBackground,
    nullptr, // never attached to an object
    &KrWorld::backgroundNodes,
    {"%s : fail to add a Background to world.",
     "%s : cannot remove the Background from no world."},
    initBackgroundFields,
    releaseBackgroundFields,
    copyBackgroundFields};

// --- NavigationInfo -----------------------------------------------------------------

void setNavigationInfoDefaults(KrNavigationInfo* info) {
    // Shared by init and clear, so a cleared record holds the same values as a fresh one.
    info->avatarSize = {};
    info->headlight = 0;
    info->speed = 0.0;
    info->type = {};
    info->visibilityLimit = 0.0;
    info->state = -1;
    info->traversedCount = 0;
}

// --- Fog ------------------------------------------------------------------------------

void setFogDefaults(KrFog* fog) {
    // White fog, no fogType and a visibility range of 1000.
    fog->color = {1.0, 1.0, 1.0};
    fog->fogType = nullptr;
    fog->visibilityRange = 1000.0;
}

} // namespace

// --- Background ---------------------------------------------------------------------

KrBackground* krGFnewKrBackground() {
    // The shared helper gets this function's name for its messages, the no-memory text, and the
    // init and clear to run on the new record.
    return newRecord(__func__, kNodeNoMemory, krGFinitKrBackground, krGFclearKrBackground);
}
int krGFinitKrBackground(KrBackground* background) {
    return initAttrNode(kBackgroundKind, background);
}
int krGFclearKrBackground(KrBackground* background) {
    return clearAttrNode(kBackgroundKind, background);
}
int krGFdeleteKrBackground(KrBackground* background) {
    return deleteRecord(background, krGFclearKrBackground);
}
KrBackground* krGFnewCopyKrBackground(const KrBackground* src) {
    return newCopyRecord(src, krGFnewKrBackground, krGFcopyKrBackground, krGFdeleteKrBackground);
}
int krGFcopyKrBackground(KrBackground* dst, const KrBackground* src) {
    return copyAttrNode(kBackgroundKind, dst, src);
}
int krGFshallowCopyKrBackground(KrBackground* dst, const KrBackground* src) {
    // Goes straight to the shared shallow-copy helper; the kind table and its field callbacks are
    // not used.
    return shallowCopyAttrNode(dst, src);
}
int krGFaddBackgroundToWorld(KrWorld* world, KrBackground* background) {
    return addNodeToWorld(kBackgroundKind, __func__, world, background);
}
// Takes no world: the record itself is enough to find the world it is removed from.
int krGFremoveBackgroundFromWorld(KrBackground* background) {
    return removeNodeFromWorld(kBackgroundKind, __func__, background);
}

// --- NavigationInfo -----------------------------------------------------------------

KrNavigationInfo* krGFnewKrNavigationInfo() {
    return newRecord(__func__, kNodeNoMemory, krGFinitKrNavigationInfo, krGFclearKrNavigationInfo);
}

int krGFinitKrNavigationInfo(KrNavigationInfo* info) {
    KR_RECORD_REQUIRE(info != nullptr);
    // The head gets the NavigationInfo type with no owner list; on failure the fields are left
    // unset and -1 is returned.
    if (krGFinitKrNode(&info->head, krGENavigationInfo, nullptr) != 0)
        return -1;
    setNavigationInfoDefaults(info);
    return 0;
}

// Lists are freed and defaults restored before the head is cleared, so a -1 from the head still
// leaves the fields reset.
int krGFclearKrNavigationInfo(KrNavigationInfo* info) {
    KR_RECORD_REQUIRE(info != nullptr);
    krGFclearMFFloat(&info->avatarSize);
    krGFclearMFString(&info->type);
    setNavigationInfoDefaults(info);
    return krGFclearKrNode(&info->head) != 0 ? -1 : 0;
}

int krGFdeleteKrNavigationInfo(KrNavigationInfo* info) {
    return deleteRecord(info, krGFclearKrNavigationInfo);
}

KrNavigationInfo* krGFnewCopyKrNavigationInfo(const KrNavigationInfo* src) {
    return newCopyRecord(src, krGFnewKrNavigationInfo, krGFcopyKrNavigationInfo,
                         krGFdeleteKrNavigationInfo);
}

// The head copies first; a failing list copy returns its own result, and the fields after it keep
// dst's old values.
int krGFcopyKrNavigationInfo(KrNavigationInfo* dst, const KrNavigationInfo* src) {
    KR_RECORD_REQUIRE(dst != nullptr && src != nullptr);
    if (krGFcopyKrNode(&dst->head, &src->head) != 0)
        return -1;
    if (src->avatarSize.count > 0) {
        const int result = krGFcopyMFFloat(&dst->avatarSize, &src->avatarSize);
        if (result != 0)
            return result;
    }
    dst->headlight = src->headlight;
    dst->speed = src->speed;
    if (src->type.count > 0) {
        const int result = krGFcopyMFString(&dst->type, &src->type);
        if (result != 0)
            return result;
    }
    dst->visibilityLimit = src->visibilityLimit;
    dst->state = src->state;
    dst->traversedCount = src->traversedCount;
    return 0;
}

int krGFshallowCopyKrNavigationInfo(KrNavigationInfo* dst, const KrNavigationInfo* src) {
    KR_RECORD_REQUIRE(dst != nullptr && src != nullptr);
    if (krGFshallowCopyKrNode(&dst->head, &src->head) != 0)
        return -1;
    // The whole struct is assigned from src and then dst's head, already shallow-copied, is put
    // back, so the list fields are taken over by plain assignment rather than through the list
    // copy functions.
    const KrNode head = dst->head;
    *dst = *src;
    dst->head = head;
    return 0;
}

// --- Fog ------------------------------------------------------------------------------

KrFog* krGFnewKrFog() {
    auto* fog = static_cast<KrFog*>(krMalloc(sizeof(KrFog)));
    if (fog == nullptr) {
        krWarning("krGFnewKrFog: can not allocate memory.");
        return nullptr;
    }
    // A record whose leaf head failed to initialise is deleted at once, and null is returned.
    if (krGFinitKrFog(fog) != 0) {
        krGFdeleteKrFog(fog);
        return nullptr;
    }
    return fog;
}

int krGFinitKrFog(KrFog* fog) {
    KR_RECORD_REQUIRE(fog != nullptr);
    if (krGFinitKrLeaf(&fog->head, krFogLeaf) != 0)
        return -1;
    setFogDefaults(fog);
    return 0;
}

int krGFclearKrFog(KrFog* fog) {
    KR_RECORD_REQUIRE(fog != nullptr);
    // When the head fails to clear, fogType is kept and -1 is returned.
    if (krGFclearKrLeaf(&fog->head) != 0)
        return -1;
    krFree(fog->fogType);
    // Nulled so the record no longer points at the freed string.
    fog->fogType = nullptr;
    return 0;
}

int krGFdeleteKrFog(KrFog* fog) {
    return deleteRecord(fog, krGFclearKrFog);
}

int krGFcopyKrFog(KrFog* dst, const KrFog* src) {
    KR_RECORD_REQUIRE(dst != nullptr && src != nullptr);
    if (krGFcopyKrLeaf(&dst->head, &src->head) != 0)
        return -1;
    // No fogType is the default, not a failure: the copy has none either.
    char* fogType = nullptr;
    if (src->fogType != nullptr) {
        fogType = krStrdup(src->fogType);
        if (fogType == nullptr) {
            krWarning("krGFcopyKrFog: cannot allocate memory for fogType.");
            return -5;
        }
    }
    krFree(dst->fogType);
    dst->fogType = fogType;
    dst->color = src->color;
    dst->visibilityRange = src->visibilityRange;
    return 0;
}

KrFog* krGFnewCopyKrFog(const KrFog* src) {
    KR_RECORD_REQUIRE(src != nullptr);
    // Starts from a default Fog and deep-copies over it; a failed copy deletes the new record and
    // gives null.
    KrFog* fog = krGFnewKrFog();
    if (fog == nullptr) {
        krWarning("krGFnewCopyKrFog: can not allocate memory.");
        return nullptr;
    }
    if (krGFcopyKrFog(fog, src) != 0) {
        krGFdeleteKrFog(fog);
        return nullptr;
    }
    return fog;
}

// The leaf head is untouched and fogType becomes the very pointer src holds.
int krGFshallowCopyKrFog(KrFog* dst, const KrFog* src) {
    KR_RECORD_REQUIRE(dst != nullptr && src != nullptr);
    dst->color = src->color;
    dst->fogType = src->fogType;
    dst->visibilityRange = src->visibilityRange;
    return 0;
}
