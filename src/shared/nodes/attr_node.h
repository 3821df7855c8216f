// The head of the VRML 2.0 attribute-node records (a node head and the list of
// the objects that use the node), and the family of record operations that
// every record kind offers under its own names.
//
// The family is written once here. A record kind describes itself (its VRML
// type, its own fields, its object slot and world list, its warning texts)
// and each of its named operations is a one-line call of a template below:
//
//   const AttrNodeKind<KrMwNormal> kNormalKind = {krGENormal, &KrObjSlots::pNormal,
//       &KrWorld::normalNodes, kNormalWorldTexts, initFields, releaseFields, copyFields};
//
//   KrMwNormal* krGFnewKrMwNormal() {
//       return newRecord(__func__, kNodeNoMemory, krGFinitKrMwNormal, krGFclearKrMwNormal);
//   }
//   int krGFinitKrMwNormal(KrMwNormal* n) { return initAttrNode(kNormalKind, n); }
//   int krGFaddNormalToWorld(KrWorld* w, KrMwNormal* n) {
//       return addNodeToWorld(kNormalKind, __func__, w, n);
//   }
//
// texture.cpp holds two complete kinds. A kind whose clear or attach does
// more (Material, Color) wraps the template call in its own few lines.
//
// An attribute-node record begins with `KrMwAttrNode head`; the templates rely
// on that member and on the record being a plain struct.
#pragma once

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/slist.h"
#include "nodes/node_head.h"
#include "scene/object.h"

#include <utility>

struct KrObj;
struct KrWorld;

// The world's own list operations (scene/world.h, which includes this header
// through the bindables): a kind's list keeps its end there.
int krAppendToWorldList(KrWorld* world, tagSNode* KrWorld::*list, void* record);
int krRemoveFromWorldList(KrWorld* world, tagSNode* KrWorld::*list, const void* record);

struct KrMwAttrNode {
    KrNode head;
    tagSNode* owners; // the objects the node is attached to, in attachment order; cells owned
};

int krGFinitKrMwAttrNode(KrMwAttrNode* node, int vrmlType);
int krGFclearKrMwAttrNode(KrMwAttrNode* node);
int krGFcopyKrMwAttrNode(KrMwAttrNode* dst, const KrMwAttrNode* src);
int krGFshallowCopyKrMwAttrNode(KrMwAttrNode* dst, const KrMwAttrNode* src);
int krGFattachAttrNodeToShape(KrObj* obj, KrMwAttrNode* node);
int krGFdetachAttrNodeFromShape(KrObj* obj, KrMwAttrNode* node);

// A null record or object where one is required is a caller fault, not bad
// input: it is reported with the place and the process stops.
[[noreturn]] void failRecordRequirement(const char* condition, const char* file, int line);
#define KR_RECORD_REQUIRE(condition)                                                               \
    ((condition) ? (void)0 : failRecordRequirement(#condition, __FILE__, __LINE__))

// Takes the object out of the node's owner list when it is there, silently.
// Used when an object's slot moves on to another node of the same kind.
void forgetAttrNodeOwner(KrMwAttrNode* node, KrObj* obj);

// The allocation warnings of the new operations ("%s" is the operation).
inline constexpr const char* kNodeNoMemory = "%s : can not allocate memory.";
inline constexpr const char* kRecordNoMemory = "%s: can not allocate memory.";

// --- Operations every record kind shares ---------------------------------------------

// A zero-filled record set up by init; null after the warning when no memory
// is left, or when init fails (the half-built record is deleted).
template <typename Record>
Record* newRecord(const char* operation, const char* noMemoryFormat, int (*init)(Record*),
                  int (*clear)(Record*)) {
    auto* record = static_cast<Record*>(krMalloc(sizeof(Record)));
    if (record == nullptr) {
        krWarning(noMemoryFormat, operation);
        return nullptr;
    }
    if (init(record) != 0) {
        clear(record);
        krFree(record);
        return nullptr;
    }
    return record;
}

// Clear and free; a null record gives 0. The clear's result is returned.
template <typename Record> int deleteRecord(Record* record, int (*clear)(Record*)) {
    if (record == nullptr)
        return 0;
    int result = clear(record);
    krFree(record);
    return result;
}

// A new record holding a deep copy of source; null when either step fails.
template <typename Record>
Record* newCopyRecord(const Record* source, Record* (*make)(), int (*copy)(Record*, const Record*),
                      int (*remove)(Record*)) {
    Record* record = make();
    if (record == nullptr)
        return nullptr;
    if (copy(record, source) != 0) {
        remove(record);
        return nullptr;
    }
    return record;
}

// --- Attribute-node records --------------------------------------------------------------

// What a kind reports when it cannot be added to a world, and when it is
// removed while in none ("%s" is the operation). The wording of each kind is
// its own, odd spellings included.
struct AttrNodeWorldTexts {
    const char* addFailure;
    const char* removeFromNoWorld;
};

inline constexpr AttrNodeWorldTexts kAppearanceWorldTexts = {
    "%s : fail to add a Appearance to world.", "%s : cannot remove the appearance from no world."};
inline constexpr AttrNodeWorldTexts kMaterialWorldTexts = {
    "%s : fail to add a Material to world.", "%s : cannot remove the material from no world."};
inline constexpr AttrNodeWorldTexts kColorWorldTexts = {
    "%s : fail to add a Color to world.", "%s : cannot remove the Color from no world."};
inline constexpr AttrNodeWorldTexts kCoordinateWorldTexts = {
    "%s : fail to add a Cordinate to world.", "%s : cannot remove the Coordinate from no world."};
inline constexpr AttrNodeWorldTexts kNormalWorldTexts = {
    "%s : fail to add a Normal to world.", "%s : cannot remove the normal from no world."};
inline constexpr AttrNodeWorldTexts kTextureCoordinateWorldTexts = {
    "%s : fail to add a TextureCoordinate to world.",
    "%s : cannot remove the TextureCoordinate from no world."};
inline constexpr AttrNodeWorldTexts kImageTextureWorldTexts = {
    "%s : fail to add a ImageTexture to world.",
    "%s : cannot remove the ImageTexture from no world."};
inline constexpr AttrNodeWorldTexts kTextureTransformWorldTexts = {
    "%s : fail to add a TextureTransform to world.",
    "%s : cannot remove the TextureTransform from no world."};
inline constexpr AttrNodeWorldTexts kMovieTextureWorldTexts = {
    "%s : fail to add a MovieTexture to world.",
    "%s : cannot remove the movieTexture from no world."};
inline constexpr AttrNodeWorldTexts kBackgroundWorldTexts = {
    "%s : fail to add a Background to world.", "%s : cannot remove the Background from no world."};

// What one attribute-node kind adds to the shared family.
template <typename Record> struct AttrNodeKind {
    int vrmlType;
    Record* KrObjSlots::*slot;     // the object's slot for this kind
    tagSNode* KrWorld::*worldList; // the world's list of this kind
    AttrNodeWorldTexts worldTexts;
    // The kind's own fields: set to their defaults (owning nothing), release
    // what they own, deep-copy them (0 or the failing copy's result).
    void (*initFields)(Record*);
    void (*releaseFields)(Record*);
    int (*copyFields)(Record*, const Record*);
};

template <typename Record> int initAttrNode(const AttrNodeKind<Record>& kind, Record* record) {
    KR_RECORD_REQUIRE(record != nullptr);
    if (krGFinitKrMwAttrNode(&record->head, kind.vrmlType) != 0)
        return -1;
    kind.initFields(record);
    return 0;
}

template <typename Record> int clearAttrNode(const AttrNodeKind<Record>& kind, Record* record) {
    KR_RECORD_REQUIRE(record != nullptr);
    kind.releaseFields(record);
    kind.initFields(record);
    return krGFclearKrMwAttrNode(&record->head) != 0 ? -1 : 0;
}

template <typename Record>
int copyAttrNode(const AttrNodeKind<Record>& kind, Record* dst, const Record* src) {
    KR_RECORD_REQUIRE(dst != nullptr && src != nullptr);
    if (krGFcopyKrMwAttrNode(&dst->head, &src->head) != 0)
        return -1;
    return kind.copyFields(dst, src);
}

// The head is shallow-copied; every field after it is taken over word for word,
// so lists and references end up shared.
template <typename Record> int shallowCopyAttrNode(Record* dst, const Record* src) {
    KR_RECORD_REQUIRE(dst != nullptr && src != nullptr);
    if (krGFshallowCopyKrMwAttrNode(&dst->head, &src->head) != 0)
        return -1;
    KrMwAttrNode head = dst->head;
    *dst = *src;
    dst->head = head;
    return 0;
}

// Adds the object to the node's owners and puts the node in the object's slot.
// A node of the same kind that held the slot before lets go of the object, so
// that an object is an owner of exactly the nodes its slots name; otherwise
// that node would keep the object after the object is deleted.
template <typename Record>
int attachNodeToShape(const AttrNodeKind<Record>& kind, KrObj* obj, Record* node) {
    KR_RECORD_REQUIRE(obj != nullptr && node != nullptr);
    if (krGFattachAttrNodeToShape(obj, &node->head) != 0)
        return -1;
    KrObjSlots& slots = obj->slots.edit();
    Record* previous = slots.*kind.slot;
    if (previous != nullptr && previous != node)
        forgetAttrNodeOwner(&previous->head, obj);
    slots.*kind.slot = node;
    return 0;
}

template <typename Record>
int detachNodeFromShape(const AttrNodeKind<Record>& kind, KrObj* obj, Record* node) {
    KR_RECORD_REQUIRE(obj != nullptr && node != nullptr);
    if (krGFdetachAttrNodeFromShape(obj, &node->head) != 0)
        return -1;
    if (KrObjSlots* slots = obj->slots.made())
        slots->*kind.slot = nullptr;
    return 0;
}

template <typename Record>
int addNodeToWorld(const AttrNodeKind<Record>& kind, const char* operation, KrWorld* world,
                   Record* node) {
    KR_RECORD_REQUIRE(world != nullptr && node != nullptr);
    node->head.head.world = world;
    if (krAppendToWorldList(world, kind.worldList, node) != 0)
        return 0;
    krWarning(kind.worldTexts.addFailure, operation);
    node->head.head.world = nullptr;
    return -1;
}

template <typename Record>
int removeNodeFromWorld(const AttrNodeKind<Record>& kind, const char* operation, Record* node) {
    KR_RECORD_REQUIRE(node != nullptr);
    KrWorld* world = node->head.head.world;
    if (world == nullptr) {
        krWarning(kind.worldTexts.removeFromNoWorld, operation);
        return -1;
    }
    if (krRemoveFromWorldList(world, kind.worldList, node) == 0)
        return -1;
    node->head.head.world = nullptr;
    return 0;
}

// Calls visit(obj) for every owner of the node in attachment order, skipping
// cells without an object; the result is the last visit's, 0 without owners.
template <typename Visit> int forEachOwner(const KrMwAttrNode& node, Visit visit) {
    int result = 0;
    for (tagSNode* cell = node.owners; cell != nullptr; cell = cell->next)
        if (cell->data != nullptr)
            result = visit(static_cast<KrObj*>(cell->data));
    return result;
}
