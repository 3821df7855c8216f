#include "scene/object.h"

#include <bit>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "host/authoring.h"
#include "host/hooks.h"
#include "nodes/appearance.h"
#include "nodes/attr_node.h"
#include "nodes/camera.h"
#include "nodes/event_handler.h"
#include "nodes/geometry_props.h"
#include "nodes/movie_texture.h"
#include "nodes/proto.h"
#include "nodes/proximity_sensor.h"
#include "nodes/shape.h"
#include "nodes/texture.h"
#include "nodes/timeout.h"
#include "scene/extension.h"
#include "scene/leaf.h"
#include "scene/names.h"
#include "scene/scene_state.h"
#include "scene/world.h"

namespace {

constexpr int kTypeLOD = krGELOD;
constexpr int kTypeTouchSensor = krGETouchSensor;
constexpr int kFirstShapeLeafType = 1;
constexpr int kLastShapeLeafType = 13;

// Bits 0x40, 0x20 and 0x10 of both flag bytes never pass to a copy: the cache
// marks of the first byte, the TouchSensor-child and sprite marks of the second.
constexpr uint32_t kBitsDroppedByCopy = 0x70u | (0x70u << 8);

// --- Id index ----------------------------------------------------------------

KrObj* lookUpIdIndex(KrWorld* world, KrId id) {
    if (!world || !world->idIndex || !krIdisValid(id)) {
        return nullptr;
    }
    void* holder = nullptr;
    if (krLookupHashEntry(world->idIndex, &id, sizeof id, &holder) != 0) {
        return nullptr;
    }
    return static_cast<KrObj*>(holder);
}

// The entry leaves the index only when it maps to this very object: a copy or
// a stale holder of the same id must not take another object's entry away.
void dropOwnId(KrObj* obj) {
    if (!krIdisValid(obj->id)) {
        return;
    }
    KrWorld* world = obj->head.world;
    if (lookUpIdIndex(world, obj->id) == obj) {
        krDeleteHashEntry(world->idIndex, &obj->id, sizeof obj->id);
    }
    obj->id = krInvalidId;
}

// An id names one object: a holder that still has it loses it, as on an
// assignment. A second entry under the same key would stay hidden behind the
// first, outlive its object, and come to light once the first one leaves.
int enterIdIndex(KrWorld* world, KrId id, KrObj* obj) {
    if (KrObj* holder = lookUpIdIndex(world, id)) {
        krDeleteHashEntry(world->idIndex, &id, sizeof id);
        if (holder != obj && holder->id == id) {
            holder->id = krInvalidId;
        }
    }
    return krNewHashEntry(world->idIndex, &id, sizeof id, obj);
}

// --- Lists and links ------------------------------------------------------------

bool removeChildCell(KrObj* parent, KrObj* child) {
    KrChildList* previous = nullptr;
    for (KrChildList* cell = parent->firstChild; cell; previous = cell, cell = cell->next) {
        if (cell->obj != child) {
            continue;
        }
        (previous ? previous->next : parent->firstChild) = cell->next;
        if (parent->lastChild == cell) {
            parent->lastChild = previous;
        }
        --parent->childCount;
        krFree(cell);
        return true;
    }
    return false;
}

void removeTopObjCell(KrObj* obj) {
    KrWorld* world = obj->head.world;
    if (!world) {
        return;
    }
    krTopObjList* previous = nullptr;
    for (krTopObjList* cell = world->topObjects; cell; previous = cell, cell = cell->next) {
        if (cell->obj != obj) {
            continue;
        }
        (previous ? previous->next : world->topObjects) = cell->next;
        if (world->lastTopObject == cell) {
            world->lastTopObject = previous;
        }
        krFree(cell->fileName);
        krFree(cell);
        return;
    }
}

// Takes the object out of its parent's children or the world's top objects.
int unlinkFromTree(KrObj* obj) {
    if (!obj->parent) {
        removeTopObjCell(obj);
        return 0;
    }
    if (!removeChildCell(obj->parent, obj)) {
        krError("krDeleteKrObj: inconsistent object hierarchy.\n");
        return -1;
    }
    return 0;
}

// Every object list counts the objects it takes and lets go of; an object
// that cannot be counted is not taken, so that no list holds an object the
// count misses.
bool countListed(const KrObj* obj) noexcept {
    try {
        ++sceneState().objectListHolds[obj];
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void countUnlisted(const KrObj* obj) {
    auto& holds = sceneState().objectListHolds;
    if (const auto found = holds.find(obj); found != holds.end() && --found->second == 0) {
        holds.erase(found);
    }
}

// A list emptied as a whole leaves its objects counted: the count goes with
// the object.
void freeObjectBlock(KrObj* obj) {
    sceneState().objectListHolds.erase(obj);
    obj->slots.release();
    obj->placement.release();
    krFree(obj);
}

void removeFromListQuietly(KrMFObj* list, KrObj* obj) {
    if (list->count > 0) {
        krRemoveKrObjFromKrMFObj(list, obj);
    }
}

// Nothing that outlives the object may keep pointing at it.
void forgetObject(KrObj* obj) {
    if (KrObj*& lastTouchSensor = sceneState().lastTouchSensor; lastTouchSensor == obj) {
        lastTouchSensor = nullptr;
    }
    KrWorld* world = obj->head.world;
    if (!world) {
        return;
    }
    if (world->person == obj) {
        world->person = nullptr;
    }
    KrTouchSensorInfo& touch = world->touchSensorInfo;
    for (KrObj** held : {&touch.sensor, &touch.nodeUnderCursor, &touch.pRefHitNode}) {
        if (*held == obj) {
            *held = nullptr;
        }
    }
    // Only an object some list holds is looked for: looking through the
    // sound list and the caches for every object freed made freeing many
    // objects beside a long list quadratic.
    if (mayBeInObjectList(obj)) {
        removeFromListQuietly(&world->soundObjects, obj);
        for (KrMFObj& cache : world->eventHandlerCaches) {
            removeFromListQuietly(&cache, obj);
        }
    }
    // The LOD list holds LOD objects only, and each leaves it as it is
    // cleared (leaveLodList): looking through it for every object freed
    // made freeing a world of many LODs quadratic.
    krGFforgetProximitySensor(world, obj);
}

void leaveLodList(KrObj* obj) {
    if (obj->head.vrmlType == kTypeLOD && obj->head.world) {
        removeFromListQuietly(&obj->head.world->lodObjects, obj);
    }
}

// --- Attached VRML 2.0 nodes -----------------------------------------------------

bool isOwner(const void* node, const KrObj* obj) {
    tagSNode* found = nullptr;
    auto* head = static_cast<const KrMwAttrNode*>(node);
    return slFindNode(head->owners, obj, nullptr, &found) == 1;
}

template <typename Node> void detachSlot(KrObj* obj, Node*& slot, int (*detach)(KrObj*, Node*)) {
    if (slot && isOwner(slot, obj)) {
        detach(obj, slot);
    }
    slot = nullptr;
}

// A copy shares its source's nodes without being one of their owners, so only
// nodes that list the object are told; every slot ends up empty. The bound
// shared node and the viewer's handle stay, as they always have.
void detachAttachedNodes(KrObj* obj) {
    KrObjSlots* slots = obj->slots.made();
    if (!slots) {
        return;
    }
    detachSlot(obj, slots->pShape, krGFdetachShapeFromOwner);
    detachSlot(obj, slots->pAppearance, krGFdetachAppearanceFromShape);
    detachSlot(obj, slots->pColor, krGFdetachColorFromShape);
    detachSlot(obj, slots->pCoordinate, krGFdetachCoordinateFromShape);
    detachSlot(obj, slots->pImageTexture, krGFdetachImageTextureFromShape);
    detachSlot(obj, slots->pMaterial, krGFdetachMaterialFromShape);
    detachSlot(obj, slots->pMovieTexture, krGFdetachMovieTextureFromShape);
    detachSlot(obj, slots->pNormal, krGFdetachNormalFromShape);
    detachSlot(obj, slots->pTextureCoordinate, krGFdetachTextureCoordinateFromShape);
    detachSlot(obj, slots->pTextureTransform, krGFdetachTextureTransformFromShape);
    slots->pFontStyle = nullptr;
    slots->pPixelTexture = nullptr;
    if (*slots == KrObjSlots{}) {
        obj->slots.release();
    }
}

// The copy takes its source's attached nodes, keeps the shared node it is
// bound to and has no viewer handle yet; it gets a part of its own only when
// something is left to hold.
void copySlots(KrObj* dst, const KrObj* src) {
    KrObjSlots slots = src->slots.get();
    slots.boundSharedNode = dst->slots.get().boundSharedNode;
    slots.rendering = nullptr;
    if (slots == KrObjSlots{}) {
        dst->slots.release();
    } else {
        dst->slots.edit() = slots;
    }
}

int dropFromTransferList(KrObj* obj) {
    KrWorld* world = obj->head.world;
    if (!world || !world->transferFlag) {
        return 0;
    }
    return krDeleteObjFromTransferList(obj) != 0 ? -1 : 0;
}

// --- Clearing and freeing ---------------------------------------------------------

int clearContents(KrObj* obj) {
    dropOwnId(obj);
    krForgetObjectInWorld(obj);
    // A trial in progress must not write back into the freed object.
    krAFforgetNode(&obj->head);
    krGFclearKrMFRoute(&obj->head.routes);
    krDeleteTimeOutHandlerByObj(obj);
    leaveLodList(obj);
    krRemoveAllEventHandlers(obj);
    for (char*& comment : obj->head.comment) {
        krFree(comment);
        comment = nullptr;
    }
    if (obj->firstLeaf) {
        krDeleteAllLeaf(obj->firstLeaf);
    }
    obj->firstLeaf = obj->lastLeaf = nullptr;
    // The PROTO instance the object stands for goes with it.
    krGFdeleteKrProtoInstance(obj->head.pProtoInstance);
    obj->head.pProtoInstance = nullptr;
    obj->boundingCube.release();
    if (obj->extensions && krDeleteObjExtensionAndNode(obj) != 0) {
        return -1;
    }
    detachAttachedNodes(obj);
    return dropFromTransferList(obj);
}

int freeOneObject(KrObj* obj) {
    obj->lastChild = nullptr;
    obj->childCount = 0;
    krGFunregisterNodeName(&obj->head);
    krUnregisterCamera(obj);
    if (clearContents(obj) != 0) {
        return -1;
    }
    forgetObject(obj);
    freeObjectBlock(obj);
    return 0;
}

// Children go first, depth first. The walk keeps its own stack, so a deep tree
// read from a file cannot exhaust the call stack; a child that cannot be
// freed does not stop its parent.
int freeWithSubtree(KrObj* top) {
    std::vector<KrObj*> path{top};
    for (;;) {
        KrObj* obj = path.back();
        if (KrChildList* cell = obj->firstChild) {
            obj->firstChild = cell->next;
            if (cell->obj) {
                path.push_back(cell->obj);
            }
            krFree(cell);
            continue;
        }
        path.pop_back();
        const int result = freeOneObject(obj);
        if (path.empty()) {
            return result;
        }
    }
}

bool holdsShapeLeaf(const KrObj* obj) {
    const KrLeaf* leaf = obj->firstLeaf;
    return leaf && leaf->leafType >= kFirstShapeLeafType && leaf->leafType <= kLastShapeLeafType;
}

void pauseMovie(KrObj* obj) {
    if (holdsShapeLeaf(obj)) {
        krPauseTextureMovie(obj);
    }
}

void resumeMovie(KrObj* obj) {
    if (holdsShapeLeaf(obj)) {
        krSetupTextureMovie(obj);
    }
}

int failRecursiveCopy(KrObj* partial) {
    krWarning("%s : fail to copy a KrObj recursively.", "krGFnewCopyKrObjWithChildrenAndLeaves");
    if (partial) {
        krGFdeleteKrObjWithChildrenAndLeaves(partial);
    }
    return -1;
}

// What a new object holds besides zeros; its placement, not made yet,
// reads the initial values.
void setNonZeroDefaults(KrObj* obj) {
    obj->obj_flags = kKrObjInitialFlags;
}

bool holdsInitialValues(const KrObjPlacement& placement) {
    static constexpr KrObjPlacement kInitial{};
    return std::memcmp(&placement, &kInitial, sizeof kInitial) == 0;
}

// A copy is placed as its source is, in a part of its own, or without one
// when the source's values are all the initial ones.
void copyPlacement(KrObj* dst, const KrObj* src) {
    const KrObjPlacement& placement = src->placement.get();
    if (holdsInitialValues(placement)) {
        dst->placement.release();
    } else {
        dst->placement.edit() = placement;
    }
}

// Clearing resets the transforms and the scale but keeps the other fields,
// as it always has; the part goes when nothing else is left in it.
void clearPlacement(KrObj* obj) {
    KrObjPlacement* placement = obj->placement.made();
    if (!placement) {
        return;
    }
    const KrObjPlacement initial{};
    placement->worldTransform = initial.worldTransform;
    placement->localTransform = initial.localTransform;
    std::memcpy(placement->scale, initial.scale, sizeof placement->scale);
    if (holdsInitialValues(*placement)) {
        obj->placement.release();
    }
}

} // namespace

// --- Creation and lookup ---------------------------------------------------------------

int krNewKrObj(KrWorld* world, KrObj** out, int request) {
    assert(world && out);
    *out = nullptr;
    auto* obj = static_cast<KrObj*>(krMalloc(sizeof(KrObj)));
    if (!obj) {
        krError("krNewKrObj: krMalloc failed");
        return -5;
    }
    KrId id = krInvalidId;
    if (krNewId(&id, request) == -6) {
        krFree(obj);
        return -6;
    }
    // A world whose index could not be made hands out objects without ids.
    if (krIdisValid(id) && world->idIndex) {
        if (enterIdIndex(world, id, obj) != 0) {
            krFree(obj);
            krError("krNewKrObj: krNewHashEntry failed");
            return -5;
        }
        obj->id = id;
    }
    obj->head.world = world;
    ++world->objectCount;
    // The block came zero-filled: clearing it again would cost a second
    // pass over every new object of a world.
    setNonZeroDefaults(obj);
    *out = obj;
    return 0;
}

KrObj* krGetObj(KrWorld* world, KrId id) {
    return lookUpIdIndex(world, id);
}

KrObj* krGetParent(KrObj* obj) {
    return obj ? obj->parent : nullptr;
}

KrObj* krGFgetLastTouchSensor() {
    return sceneState().lastTouchSensor;
}

int krIsObjMobile(KrObj* obj) {
    return obj && (obj->obj_flags & KR_OBJ_MOBILE) ? 1 : 0;
}

KrObj* krGFnewKrObj(int type, const char* typeName) {
    auto* obj = static_cast<KrObj*>(krMalloc(sizeof(KrObj)));
    if (!obj) {
        krWarning("%s : can not allocate memory.", "krGFnewKrObj");
        return nullptr;
    }
    if (krGFinitKrObj(obj, type, typeName) != 0) {
        krFree(obj);
        return nullptr;
    }
    return obj;
}

int krGFinitKrObj(KrObj* obj, int type, const char* typeName) {
    assert(obj);
    if (krGFinitKrNode(&obj->head, type, typeName) != 0) {
        return -1;
    }
    obj->id = krInvalidId;
    return krGFinitKrObjCommonData(obj);
}

int krGFinitKrObjCommonData(KrObj* obj) {
    const KrNode head = obj->head;
    const KrId id = obj->id;
    *obj = KrObj{};
    obj->head = head;
    obj->id = id;
    setNonZeroDefaults(obj);
    return 0;
}

// --- Tree ----------------------------------------------------------------------------------

int krAddChild(KrObj* parent, KrObj* child) {
    assert(parent && child);
    auto* cell = static_cast<KrChildList*>(krMalloc(sizeof(KrChildList)));
    if (!cell) {
        krError("krAddChild: krMalloc failed\n");
        return -5;
    }
    cell->obj = child;
    if (child->head.vrmlType == kTypeTouchSensor) {
        // A TouchSensor goes first, so that the latest one added is found first.
        cell->next = parent->firstChild;
        parent->firstChild = cell;
        if (!parent->lastChild) {
            parent->lastChild = cell;
        }
        sceneState().lastTouchSensor = child;
        parent->obj_flags |= KR_OBJ_HAS_TOUCH_SENSOR_CHILD;
    } else {
        cell->next = nullptr;
        (parent->lastChild ? parent->lastChild->next : parent->firstChild) = cell;
        parent->lastChild = cell;
    }
    child->parent = parent;
    ++parent->childCount;
    return 0;
}

KrObj* krTraverseKrObj(KrChildList** cursor) {
    if (!cursor || !*cursor) {
        return nullptr;
    }
    KrObj* obj = (*cursor)->obj;
    *cursor = (*cursor)->next;
    return obj;
}

// --- Deletion and detaching ----------------------------------------------------------------

int krDeleteKrObj(KrObj* obj) {
    if (!obj) {
        return 0;
    }
    if (krDestroyPartInViewer(obj) != 0) {
        krWarning("krDeleteKrObj: fail to delete RW structure.");
        return -1;
    }
    if (unlinkFromTree(obj) != 0) {
        return -1;
    }
    return freeWithSubtree(obj);
}

int krCutKrObj(KrObj* obj) {
    assert(obj);
    if (krDestroyPartInViewer(obj) != 0) {
        krWarning("krCutKrObj: fail to delete RW structure.");
        return -1;
    }
    return unlinkFromTree(obj);
}

int krCutOnlyKrObj(KrObj* obj) {
    assert(obj);
    return unlinkFromTree(obj);
}

int krDetachKrObj(KrObj* obj) {
    assert(obj);
    return unlinkFromTree(obj);
}

int krClearKrObjContents(KrObj* obj) {
    assert(obj);
    if (krDestroyPartInViewer(obj) != 0) {
        krWarning("krClearKrObjContents: fail to delete RW structure.");
        return -1;
    }
    return clearContents(obj);
}

int krObjAssignId(KrObj* obj, KrId id) {
    assert(obj);
    KrWorld* world = obj->head.world;
    if (!world || !world->idIndex) {
        krError("krObjAssignId: world or object structure is wrong.");
        return -1;
    }
    KrObj* holder = lookUpIdIndex(world, id);
    if (holder && holder != obj) {
        dropOwnId(holder);
    }
    dropOwnId(obj);
    if (!krIdisValid(id)) {
        return 0;
    }
    if (enterIdIndex(world, id, obj) != 0) {
        krError("krObjAssignId: krNewHashEntry failed.");
        return -1;
    }
    obj->id = id;
    return 0;
}

// --- Object lists ----------------------------------------------------------------------

int krAddKrObjToKrMFObj(KrMFObj* list, KrObj* obj) {
    assert(list);
    const int count = list->count;
    void* grown = nullptr;
    if (count < INT16_MAX && countListed(obj)) {
        // Room for twice as many at each step, so that a list filled one
        // object at a time is copied a logarithmic number of times; the
        // resize leaves a block that is large enough as it is.
        const auto room = std::bit_ceil(static_cast<std::size_t>(count) + 1);
        grown = krRealloc(list->obj, sizeof(KrObj*) * room);
        if (!grown) {
            countUnlisted(obj);
        }
    }
    if (!grown) {
        krWarning("krAddKrObjToKrMFObj: can not allocate memory for sound node");
        return -1;
    }
    list->obj = static_cast<KrObj**>(grown);
    list->obj[count] = obj;
    list->count = static_cast<int16_t>(count + 1);
    return 0;
}

int krRemoveKrObjFromKrMFObj(KrMFObj* list, KrObj* obj) {
    assert(list);
    if (list->count <= 0) {
        krWarning("krRemoveObjToKrMFObj: try to remove obj from empty krMFobj");
        return -1;
    }
    const int count = list->count;
    int found = 0;
    while (found < count && list->obj[found] != obj) {
        ++found;
    }
    if (found == count) {
        return 0;
    }
    countUnlisted(obj);
    if (count == 1) {
        krFree(list->obj);
        list->obj = nullptr;
        list->count = 0;
        return 0;
    }
    // The others close up in place: a new array for every removal made
    // emptying a long list quadratic, and a removal that needs no memory
    // cannot fail for want of it.
    std::memmove(list->obj + found, list->obj + found + 1,
                 sizeof(KrObj*) * static_cast<std::size_t>(count - found - 1));
    list->count = static_cast<int16_t>(count - 1);
    return 0;
}

// --- Free-standing objects ------------------------------------------------------------------

int krGFdeleteKrObj(KrObj* obj) {
    if (!obj) {
        return 0;
    }
    forgetObject(obj);
    const int result = krGFclearKrObj(obj);
    freeObjectBlock(obj);
    return result;
}

int krGFclearKrObj(KrObj* obj) {
    assert(obj);
    int result = 0;
    dropOwnId(obj);
    obj->parent = nullptr;
    obj->firstChild = obj->lastChild = nullptr;
    clearPlacement(obj);
    obj->firstLeaf = obj->lastLeaf = nullptr;
    obj->boundingCube.release();
    if (obj->extensions && krDeleteObjExtensionAndNode(obj) != 0) {
        result = -1;
    }
    detachAttachedNodes(obj);
    obj->obj_flags = 0;
    krRemoveAllEventHandlers(obj);
    obj->eventMask = 0;
    krDeleteTimeOutHandlerByObj(obj);
    leaveLodList(obj);
    if (dropFromTransferList(obj) != 0) {
        result = -1;
    }
    if (krGFclearKrNode(&obj->head) != 0) {
        result = -1;
    }
    return result;
}

int krGFcopyKrObj(KrObj* dst, KrObj* src) {
    assert(dst && src);
    pauseMovie(src);
    pauseMovie(dst);
    if (krGFcopyKrNode(&dst->head, &src->head) != 0) {
        return -1;
    }
    // The id stays the destination's own: two objects under one id would let
    // clearing either of them take the other out of the world's index.
    copyPlacement(dst, src);
    dst->boundingCube.assign(src->boundingCube);
    if (src->extensions) {
        krAllocAndCopyKrObjExtensions(dst, src);
    }
    copySlots(dst, src);
    dst->eventMask = src->eventMask;
    if (src->eventHandlers) {
        krWarning("krGFcopyKrObj : krEventHandlerList is NOT NULL?");
    }
    dst->obj_flags = src->obj_flags & ~kBitsDroppedByCopy;
    resumeMovie(src);
    resumeMovie(dst);
    return 0;
}

KrObj* krGFnewCopyKrObj(KrObj* src) {
    assert(src);
    // The head copy brings the type name; a name given here as well would be
    // overwritten and lost.
    KrObj* copy = krGFnewKrObj(src->head.vrmlType, nullptr);
    if (!copy) {
        return nullptr;
    }
    if (krGFcopyKrObj(copy, src) != 0) {
        krGFdeleteKrObj(copy);
        return nullptr;
    }
    return copy;
}

int krGFshallowCopyKrObj(KrObj* dst, KrObj* src) {
    assert(dst && src);
    return krGFshallowCopyKrNode(&dst->head, &src->head) != 0 ? -1 : 0;
}

KrObj* krGFnewCopyKrObjWithChildrenAndLeaves(KrObj* src) {
    assert(src);
    KrObj* copy = krGFnewCopyKrObj(src);
    if (!copy) {
        failRecursiveCopy(nullptr);
        return nullptr;
    }
    for (KrChildList* cell = src->firstChild; cell; cell = cell->next) {
        KrObj* child = cell->obj ? krGFnewCopyKrObjWithChildrenAndLeaves(cell->obj) : nullptr;
        if (!child) {
            failRecursiveCopy(copy);
            return nullptr;
        }
        if (krAddChild(copy, child) != 0) {
            krGFdeleteKrObjWithChildrenAndLeaves(child);
            failRecursiveCopy(copy);
            return nullptr;
        }
    }
    for (KrLeaf* leaf = src->firstLeaf; leaf; leaf = leaf->next) {
        KrLeaf* leafCopy = krGFnewCopyKrLeafDescendant(leaf);
        if (!leafCopy) {
            failRecursiveCopy(copy);
            return nullptr;
        }
        leafCopy->next = nullptr;
        krAddLeaf(copy, 0, leafCopy);
    }
    return copy;
}

int krGFdeleteKrObjWithChildrenAndLeaves(KrObj* obj) {
    assert(obj);
    while (KrChildList* cell = obj->firstChild) {
        if (!cell->obj || krGFdeleteKrObjWithChildrenAndLeaves(cell->obj) != 0) {
            return -1;
        }
        obj->firstChild = cell->next;
        krFree(cell);
    }
    obj->lastChild = nullptr;
    while (KrLeaf* leaf = obj->firstLeaf) {
        KrLeaf* next = leaf->next;
        if (krGFdeleteKrLeafDescendant(leaf) != 0) {
            return -1;
        }
        obj->firstLeaf = next;
    }
    obj->lastLeaf = nullptr;
    return krGFdeleteKrObj(obj);
}

int krGFaddKrObjToWorld(KrObj* obj, KrWorld* world) {
    assert(obj && world);
    dropOwnId(obj);
    obj->head.world = world;
    const char* name = obj->head.comment[1];
    const int registered = krGFregisterNodeName(&obj->head);
    if (registered == -1) {
        krWarning("%s : the DEF name '%s' is already in use.", "krGFaddKrObjToWorld", name);
    } else if (registered != 0) {
        krWarning("%s : fail to register the DEF name '%s'.", "krGFaddKrObjToWorld", name);
    }
    int result = 0;
    for (KrChildList* cell = obj->firstChild; cell; cell = cell->next) {
        const int childResult = cell->obj ? krGFaddKrObjToWorld(cell->obj, world) : 0;
        if (result == 0) {
            result = childResult;
        }
    }
    return result;
}
