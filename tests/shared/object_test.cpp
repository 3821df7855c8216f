/*
 * Tests a world's object tree. Objects get ids from the counter and are linked as top objects or
 * children, then cut, detached or deleted as subtrees, and freed objects must leave the world's
 * object lists. Each object has optional parts (placement, bounding cube and VRML 2.0 slots) that
 * are made only when a value other than the initial one is written, and copies and clears must
 * take or give back these parts. The fixture gives each test a world and the id range -10000..-1,
 * while some tests use free-standing objects with no world or id. The dump test fixes the exact
 * text written for one object.
 */
#include "scene/object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "nodes/appearance.h"
#include "scene/names.h"
#include "scene/object_dump.h"
#include "scene/scene_state.h"
#include "scene/transform.h"
#include "scene/world.h"

namespace {

class ObjectTest : public ::testing::Test {
  protected:
    void SetUp() override {
        krResetFlags();
        world = krNewWorld("file:///scene.wrl");
        ASSERT_NE(world, nullptr);
        // The first object drawn gets -10000 and the second -9999, and several tests count on
        // this.
        ASSERT_EQ(krSetupIdCounter(-10000, -1, 0), 0);
    }
    void TearDown() override {
        EXPECT_EQ(krDeleteWorld(world), 0);
        // A DEF name entered with no scope open opens one; it goes with the test.
        krGFdeleteNodeNameTable(krGFgetCurrentNodeNameTable());
        // Clears scene-wide state kept outside the world, such as the per-object list holds
        // checked below.
        resetSceneState();
        krResetFlags();
    }

    // Makes an object in the world without linking it anywhere. A DEF name goes into comment slot
    // 1, which the dump prints and copies keep.
    KrObj* make(int type = 0, const char* defName = nullptr) {
        KrObj* obj = nullptr;
        EXPECT_EQ(krNewKrObj(world, &obj, 0), 0);
        obj->head.vrmlType = type;
        if (defName) {
            obj->head.comment[1] = krStrdup(defName);
        }
        return obj;
    }
    KrObj* makeTop(int type = 0, const char* defName = nullptr) {
        KrObj* obj = make(type, defName);
        EXPECT_EQ(krMakeItTopObj(obj, "scene.wrl"), 0);
        return obj;
    }
    KrObj* makeChild(KrObj* parent, int type = 0, const char* defName = nullptr) {
        KrObj* obj = make(type, defName);
        EXPECT_EQ(krAddChild(parent, obj), 0);
        return obj;
    }

    KrWorld* world = nullptr;
    KrDiagnosticCapture capture;
};

// krTraverseKrObj gives the cursor's object, moves the cursor on, and gives null at the end, so
// the vector follows list order.
std::vector<KrObj*> childrenOf(KrObj* parent) {
    std::vector<KrObj*> children;
    KrChildList* cursor = parent->firstChild;
    while (KrObj* child = krTraverseKrObj(&cursor)) {
        children.push_back(child);
    }
    return children;
}

// The new object takes id -10000 and is indexed in the world. With no placement part made, get()
// still gives the initial values: a z-axis rotation, unit scale and identity matrices.
TEST_F(ObjectTest, ANewObjectHasItsCreationValues) {
    KrObj* obj = makeTop();
    EXPECT_EQ(obj->id, -10000);
    EXPECT_EQ(obj->head.world, world);
    EXPECT_EQ(world->objectCount, 2); // the object and the world's default camera
    EXPECT_EQ(obj->obj_flags, kKrObjInitialFlags);
    EXPECT_EQ(obj->placement.get().rotation[2], 1.0);
    EXPECT_EQ(obj->placement.get().scaleOrientation[2], 1.0);
    EXPECT_FALSE(obj->placement.isMade());
    EXPECT_EQ(obj->placement.get().scale[0] * obj->placement.get().scale[1] *
                  obj->placement.get().scale[2],
              1.0);
    EXPECT_EQ(obj->placement.get().localTransform.m[1][1], 1.0);
    EXPECT_EQ(obj->placement.get().worldTransform.m[2][2], 1.0);
    EXPECT_EQ(krGetObj(world, -10000), obj);
}

// A TouchSensor child goes to the front of the list, ahead of earlier ones, and other children go
// to the end, so lastChild is b. The parent is flagged for the sensor, and the latest sensor is
// remembered globally until it is deleted.
TEST_F(ObjectTest, TouchSensorsGoFirstAndTheLatestIsRemembered) {
    KrObj* parent = makeTop();
    KrObj* a = makeChild(parent);
    KrObj* t1 = makeChild(parent, krGETouchSensor);
    KrObj* b = makeChild(parent);
    KrObj* t2 = makeChild(parent, krGETouchSensor);
    EXPECT_EQ(childrenOf(parent), (std::vector<KrObj*>{t2, t1, a, b}));
    EXPECT_EQ(parent->childCount, 4);
    EXPECT_EQ(parent->lastChild->obj, b);
    EXPECT_EQ(krGFgetLastTouchSensor(), t2);
    EXPECT_TRUE(parent->obj_flags & KR_OBJ_HAS_TOUCH_SENSOR_CHILD);
    EXPECT_EQ(krGetParent(t1), parent);

    ASSERT_EQ(krDeleteKrObj(t2), 0);
    EXPECT_EQ(krGFgetLastTouchSensor(), nullptr) << "must not point at a deleted object";
    EXPECT_EQ(childrenOf(parent), (std::vector<KrObj*>{t1, a, b}));
}

// On a used-up range, one ending at -1 still makes an object, with the invalid id, and returns 0.
// Any other used-up range returns -6 and writes null.
TEST_F(ObjectTest, CreationFollowsTheIdCounter) {
    struct Case {
        const char* name;
        KrId first;
        KrId last;
        int expectedResult;
        bool expectObject;
    };
    const Case cases[] = {
        {"range ending at -1 used up: an object without id", -1, -1, 0, true},
        {"other range used up: no object", -20000, -20000, -6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(krSetupIdCounter(c.first, c.last, 0), 0);
        KrObj* first = makeTop();
        EXPECT_EQ(first->id, c.first);
        // The sentinel address shows whether the call wrote the out-parameter, null included.
        KrObj sentinel{};
        KrObj* second = &sentinel;
        EXPECT_EQ(krNewKrObj(world, &second, 0), c.expectedResult);
        ASSERT_EQ(second != nullptr, c.expectObject);
        if (second) {
            EXPECT_EQ(second->id, krInvalidId);
            EXPECT_EQ(krMakeItTopObj(second, "scene.wrl"), 0);
        }
    }
}

// Taking an id that another object holds leaves the holder with the invalid id, and drops other's
// own former id, -9999, from the index. A free id such as 77 is simply taken.
TEST_F(ObjectTest, AssigningAHeldIdMovesIt) {
    KrObj* holder = makeTop();
    KrObj* other = makeTop();
    const KrId id = holder->id;
    ASSERT_EQ(krObjAssignId(other, id), 0);
    EXPECT_EQ(krGetObj(world, id), other);
    EXPECT_EQ(holder->id, krInvalidId);
    EXPECT_EQ(other->id, id);
    EXPECT_EQ(krGetObj(world, -9999), nullptr) << "the new holder's own id left the index";

    ASSERT_EQ(krObjAssignId(holder, 77), 0);
    EXPECT_EQ(krGetObj(world, 77), holder);
}

// Deleting middle frees its subtree. Both ids leave the index, and root's list, count and last
// child are updated. Deleting the only top object empties the world's top list, and deleting null
// returns 0.
TEST_F(ObjectTest, DeletingASubtreeTakesItsIdsAndItsCellAway) {
    KrObj* root = makeTop();
    KrObj* keep = makeChild(root);
    KrObj* middle = makeChild(root);
    KrObj* leaf = makeChild(middle, 0, "LEAF");
    const KrId middleId = middle->id;
    const KrId leafId = leaf->id;

    ASSERT_EQ(krDeleteKrObj(middle), 0);
    EXPECT_EQ(childrenOf(root), (std::vector<KrObj*>{keep}));
    EXPECT_EQ(root->childCount, 1);
    EXPECT_EQ(root->lastChild->obj, keep);
    EXPECT_EQ(krGetObj(world, middleId), nullptr);
    EXPECT_EQ(krGetObj(world, leafId), nullptr);

    ASSERT_EQ(krDeleteKrObj(root), 0);
    EXPECT_EQ(world->topObjects, nullptr);
    EXPECT_EQ(world->lastTopObject, nullptr);
    EXPECT_EQ(krDeleteKrObj(nullptr), 0);
}

// Setting up the same range again hands out -10000 a second time. The newer object takes the id,
// so deleting either object later leaves no stale index entry.
TEST_F(ObjectTest, AnIdHandedOutAgainNamesOnlyItsNewestObject) {
    KrObj* earlier = makeTop();
    const KrId id = earlier->id;
    ASSERT_EQ(krSetupIdCounter(-10000, -1, 0), 0); // the same range once more
    KrObj* later = makeTop();
    ASSERT_EQ(later->id, id);
    EXPECT_EQ(krGetObj(world, id), later);
    EXPECT_EQ(earlier->id, krInvalidId) << "the id moved, as on an assignment";

    ASSERT_EQ(krDeleteKrObj(later), 0);
    EXPECT_EQ(krGetObj(world, id), nullptr) << "no entry of either object stays behind";
    ASSERT_EQ(krDeleteKrObj(earlier), 0);
    EXPECT_EQ(krGetObj(world, id), nullptr);
}

// A chain 100000 deep, which deletion must handle without one stack frame per level.
TEST_F(ObjectTest, AVeryDeepTreeIsDeletedWithoutExhaustingTheStack) {
    ASSERT_EQ(krSetupIdCounter(1, 1, 1), 0);
    KrObj* root = makeTop();
    KrObj* tip = root;
    int failures = 0;
    for (int depth = 0; depth < 100000; ++depth) {
        KrObj* child = nullptr;
        // Failures are summed rather than asserted at each step, so 100000 steps stay cheap and a
        // failure is reported once.
        failures += krNewKrObj(world, &child, 0) != 0 || krAddChild(tip, child) != 0;
        tip = child;
    }
    ASSERT_EQ(failures, 0);
    EXPECT_EQ(krDeleteKrObj(root), 0);
    EXPECT_EQ(world->topObjects, nullptr);
}

// Deleting a subtree that holds the world's person clears world->person.
TEST_F(ObjectTest, DeletingTheUsersPersonForgetsIt) {
    KrObj* root = makeTop();
    world->person = makeChild(root);
    ASSERT_EQ(krDeleteKrObj(root), 0);
    EXPECT_EQ(world->person, nullptr);
}

// stray names parent but is missing from parent's child list. With the error flag on, deletion
// reports the inconsistency and takes the fatal path, which KrFatalTrap turns into a KrFatalExit
// throw. With the flag off, it returns -1 and frees nothing, so stray can still be linked
// properly.
TEST_F(ObjectTest, AChildItsParentDoesNotListIsAnInconsistentHierarchy) {
    KrObj* parent = makeTop();
    KrObj* stray = make();
    stray->parent = parent;
    {
        KrFatalTrap trap;
        EXPECT_THROW(krDeleteKrObj(stray), KrFatalExit);
    }
    EXPECT_EQ(capture.take(), "KrError: krDeleteKrObj: inconsistent object hierarchy.\n\n");

    krOffFlags(KR_FLAG_ERROR);
    EXPECT_EQ(krDeleteKrObj(stray), -1);
    EXPECT_EQ(krGetObj(world, stray->id), stray) << "nothing was freed";
    EXPECT_EQ(krAddChild(parent, stray), 0);
}

// Cutting unlinks a child so that another parent can take it. Detaching takes a top object off the
// world's list, after which it can be made top again under another file name.
TEST_F(ObjectTest, ACutObjectCanBeLinkedElsewhere) {
    KrObj* first = makeTop();
    KrObj* second = makeTop();
    KrObj* moved = makeChild(first);
    ASSERT_EQ(krCutKrObj(moved), 0);
    EXPECT_EQ(first->childCount, 0);
    ASSERT_EQ(krAddChild(second, moved), 0);
    EXPECT_EQ(childrenOf(second), (std::vector<KrObj*>{moved}));

    ASSERT_EQ(krDetachKrObj(second), 0);
    KrObj* walked[2] = {};
    krTopObjList* cursor = world->topObjects;
    walked[0] = krTraverseTopObj(&cursor);
    walked[1] = krTraverseTopObj(&cursor);
    EXPECT_EQ(walked[0], first);
    EXPECT_EQ(walked[1], nullptr);
    ASSERT_EQ(krMakeItTopObj(second, "other.wrl"), 0);
}

// Removing from an empty list warns and returns -1, and removing an object the list lacks returns
// 0 and changes nothing. A removal keeps the others in order, and the last removal frees the array
// to null.
TEST_F(ObjectTest, ObjectListsKeepOrderAndRefuseRemovingFromEmpty) {
    KrObj* a = make();
    KrObj* b = make();
    KrObj* c = make();
    KrMFObj list{};
    EXPECT_EQ(krRemoveKrObjFromKrMFObj(&list, a), -1);
    EXPECT_EQ(capture.take(),
              "KrWarning: krRemoveObjToKrMFObj: try to remove obj from empty krMFobj\n");
    for (KrObj* obj : {a, b, c}) {
        ASSERT_EQ(krAddKrObjToKrMFObj(&list, obj), 0);
    }
    KrObj* stranger = make();
    EXPECT_EQ(krRemoveKrObjFromKrMFObj(&list, stranger), 0);
    EXPECT_EQ(list.count, 3);
    ASSERT_EQ(krRemoveKrObjFromKrMFObj(&list, b), 0);
    ASSERT_EQ(list.count, 2);
    EXPECT_EQ(list.obj[0], a);
    EXPECT_EQ(list.obj[1], c);
    ASSERT_EQ(krRemoveKrObjFromKrMFObj(&list, a), 0);
    ASSERT_EQ(krRemoveKrObjFromKrMFObj(&list, c), 0);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.obj, nullptr);
    EXPECT_EQ(capture.text(), "");
    for (KrObj* obj : {a, b, c, stranger}) {
        EXPECT_EQ(krMakeItTopObj(obj, "scene.wrl"), 0);
    }
}

// A world's LOD list is filled one object at a time and emptied as the
// objects are freed, in any order: the others stay in order throughout, and
// freeing objects that are not LODs leaves the list alone.
TEST_F(ObjectTest, ALongLodListEmptiesInAnyOrderKeepingTheRest) {
    KrObj* root = makeTop(krGESeparator);
    std::vector<KrObj*> lods;
    for (int i = 0; i < 3000; ++i) {
        KrObj* lod = makeChild(root, krGELOD);
        makeChild(lod, krGECube);
        ASSERT_EQ(krAddKrObjToKrMFObj(&world->lodObjects, lod), 0);
        lods.push_back(lod);
    }
    std::vector<KrObj*> expected = lods;
    auto listed = [&] {
        return std::vector<KrObj*>(world->lodObjects.obj,
                                   world->lodObjects.obj + world->lodObjects.count);
    };
    // Every third one, then the last, then the first: front, middle and end.
    for (std::size_t i = 0; i < lods.size(); i += 3) {
        ASSERT_EQ(krDeleteKrObj(lods[i]), 0);
        std::erase(expected, lods[i]);
    }
    ASSERT_EQ(listed(), expected);
    for (KrObj* lod : {expected.back(), expected.front()}) {
        ASSERT_EQ(krDeleteKrObj(lod), 0);
        std::erase(expected, lod);
    }
    ASSERT_EQ(listed(), expected);
    // An object added after the removals joins at the end.
    KrObj* late = makeChild(root, krGELOD);
    ASSERT_EQ(krAddKrObjToKrMFObj(&world->lodObjects, late), 0);
    expected.push_back(late);
    ASSERT_EQ(listed(), expected);

    // Deleting the root frees every LOD that is left, emptying the list down to a null array.
    ASSERT_EQ(krDeleteKrObj(root), 0);
    EXPECT_EQ(world->lodObjects.count, 0);
    EXPECT_EQ(world->lodObjects.obj, nullptr);
    EXPECT_EQ(capture.text(), "");
}

// Freeing an object looks through the world's sound list and caches only
// when some list holds it. Objects are freed at the head, in the middle and
// at the end of the lists, beside objects no list holds and after being
// taken out of one of two lists by hand; the rest keep their order, and a
// late object joins at the end.
TEST_F(ObjectTest, FreedObjectsLeaveTheWorldsListsKeepingTheRestInOrder) {
    KrObj* root = makeTop(krGESeparator);
    KrMFObj& sounds = world->soundObjects;
    KrMFObj& cache = world->eventHandlerCaches[0];
    std::vector<KrObj*> listed;
    for (int i = 0; i < 6; ++i) {
        makeChild(root); // in no list
        KrObj* obj = makeChild(root);
        ASSERT_EQ(krAddKrObjToKrMFObj(&sounds, obj), 0);
        ASSERT_EQ(krAddKrObjToKrMFObj(&cache, obj), 0);
        listed.push_back(obj);
    }
    auto contents = [](const KrMFObj& list) {
        return std::vector<KrObj*>(list.obj, list.obj + list.count);
    };
    std::vector<KrObj*> expectedSounds = listed;
    std::vector<KrObj*> expectedCache = listed;
    // Out of the sound list by hand, still in the cache.
    ASSERT_EQ(krRemoveKrObjFromKrMFObj(&sounds, listed[2]), 0);
    std::erase(expectedSounds, listed[2]);
    // Taking it out by hand still leaves it counted, because the cache holds it too.
    EXPECT_TRUE(mayBeInObjectList(listed[2]));
    for (KrObj* obj : {listed[0], listed[2], listed[3], listed[5]}) {
        ASSERT_EQ(krDeleteKrObj(obj), 0);
        std::erase(expectedSounds, obj);
        std::erase(expectedCache, obj);
        ASSERT_EQ(contents(sounds), expectedSounds);
        ASSERT_EQ(contents(cache), expectedCache);
    }
    KrObj* late = makeChild(root);
    ASSERT_EQ(krAddKrObjToKrMFObj(&sounds, late), 0);
    expectedSounds.push_back(late);
    EXPECT_EQ(contents(sounds), expectedSounds);
    EXPECT_EQ(contents(cache), expectedCache);

    ASSERT_EQ(krDeleteKrObj(root), 0);
    EXPECT_EQ(sounds.count, 0);
    EXPECT_EQ(cache.count, 0);
    // Nothing is left counted for objects that are gone.
    EXPECT_TRUE(sceneState().objectListHolds.empty());
    EXPECT_EQ(capture.text(), "");
}

// An object taken by a list counts until every list that took it has let it
// go; a list that refuses it does not count it.
TEST_F(ObjectTest, AnObjectCountsAsListedWhileAnyListHoldsIt) {
    KrObj* obj = makeTop();
    EXPECT_FALSE(mayBeInObjectList(obj));
    KrMFObj first{};
    KrMFObj second{};
    ASSERT_EQ(krAddKrObjToKrMFObj(&first, obj), 0);
    ASSERT_EQ(krAddKrObjToKrMFObj(&second, obj), 0);
    ASSERT_EQ(krRemoveKrObjFromKrMFObj(&first, obj), 0);
    EXPECT_TRUE(mayBeInObjectList(obj));
    ASSERT_EQ(krRemoveKrObjFromKrMFObj(&first, obj), -1); // empty: nothing let go
    capture.take();
    EXPECT_TRUE(mayBeInObjectList(obj));
    ASSERT_EQ(krRemoveKrObjFromKrMFObj(&second, obj), 0);
    EXPECT_FALSE(mayBeInObjectList(obj));

    // The count alone is at the 16-bit limit, and no array is given.
    KrMFObj full{INT16_MAX, nullptr};
    EXPECT_EQ(krAddKrObjToKrMFObj(&full, obj), -1);
    capture.take();
    EXPECT_FALSE(mayBeInObjectList(obj));
}

// From INT16_MAX - 1 entries, one add still succeeds and reaches INT16_MAX; the next add is
// refused with a warning, and the count stays at INT16_MAX.
TEST_F(ObjectTest, AnObjectListStopsGrowingAtItsSixteenBitCount) {
    KrObj* obj = makeTop();
    // Room for INT16_MAX - 1 pointers, so the add must grow the array to store its entry at index
    // INT16_MAX - 1.
    KrMFObj list{INT16_MAX - 1, static_cast<KrObj**>(krMalloc(sizeof(KrObj*) * (INT16_MAX - 1)))};
    ASSERT_EQ(krAddKrObjToKrMFObj(&list, obj), 0);
    EXPECT_EQ(krAddKrObjToKrMFObj(&list, obj), -1);
    EXPECT_EQ(capture.take(),
              "KrWarning: krAddKrObjToKrMFObj: can not allocate memory for sound node\n");
    EXPECT_EQ(list.count, INT16_MAX);
    EXPECT_EQ(list.obj[INT16_MAX - 1], obj);
    krFree(list.obj);
}

// The cube is made only where one is written: a copy takes the source's
// cube or none, and an object cleared or never given one reads as zeros.
TEST_F(ObjectTest, ACopyTakesTheSourcesBoundingCubeOrNone) {
    KrObj* withCube = krGFnewKrObj(krGESeparator, nullptr);
    KrObj* without = krGFnewKrObj(krGESeparator, nullptr);
    ASSERT_TRUE(withCube != nullptr && without != nullptr);
    // edit() makes the cube part on this write, while get() on an object without one reads zeros.
    withCube->boundingCube.edit().local_max[1] = 2.5;
    EXPECT_EQ(without->boundingCube.get().local_max[1], 0.0);

    KrObj* copy = krGFnewCopyKrObj(withCube);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->boundingCube.get().local_max[1], 2.5);
    copy->boundingCube.edit().local_min[0] = -1.0;
    EXPECT_EQ(withCube->boundingCube.get().local_min[0], 0.0) << "the copy has a cube of its own";
    // Copying a cubeless object over one with a cube leaves the copy reading zeros in every value.
    ASSERT_EQ(krGFcopyKrObj(copy, without), 0);
    EXPECT_EQ(copy->boundingCube.get().local_max[1], 0.0);
    EXPECT_EQ(copy->boundingCube.get().local_min[0], 0.0);

    ASSERT_EQ(krGFclearKrObj(withCube), 0);
    EXPECT_EQ(withCube->boundingCube.get().local_max[1], 0.0);
    for (KrObj* obj : {copy, withCube, without})
        EXPECT_EQ(krGFdeleteKrObj(obj), 0);
}

// The VRML 2.0 slots are made only where one is written. A copy takes the
// source's attached nodes, keeps the shared node it is bound to and gets a
// part of its own, or none when nothing is left to hold; clearing gives the
// part back unless a bound node or a viewer handle stays.
TEST_F(ObjectTest, ACopyTakesTheSourcesSlotsInAPartOfItsOwnOrNone) {
    KrMwMaterial* material = krGFnewKrMwMaterial();
    ASSERT_NE(material, nullptr);
    KrObj* attached = krGFnewKrObj(krGESphere, nullptr);
    KrObj* plain = krGFnewKrObj(krGESeparator, nullptr);
    ASSERT_TRUE(attached != nullptr && plain != nullptr);
    EXPECT_FALSE(plain->slots.isMade());
    EXPECT_EQ(plain->slots.get().pMaterial, nullptr);
    ASSERT_EQ(krGFattachMaterialToShape(attached, material), 0);

    struct Case {
        const char* what;
        KrObj* source;
        void* boundBefore;
        bool partAfter;
    };
    int bound = 0;
    // boundBefore binds the destination to a shared node before the copy. The binding must survive
    // the copy and keep a part even when the source has nothing to give.
    const Case cases[] = {
        {"nodes onto nothing", attached, nullptr, true},
        {"nothing onto nothing", plain, nullptr, false},
        {"nothing onto a bound object", plain, &bound, true},
        {"nodes onto a bound object", attached, &bound, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KrObj* copy = krGFnewKrObj(krGESeparator, nullptr);
        ASSERT_NE(copy, nullptr);
        if (c.boundBefore)
            copy->slots.edit().boundSharedNode = c.boundBefore;
        ASSERT_EQ(krGFcopyKrObj(copy, c.source), 0);
        EXPECT_EQ(copy->slots.isMade(), c.partAfter);
        // The Material pointer is shared rather than duplicated.
        EXPECT_EQ(copy->slots.get().pMaterial, c.source->slots.get().pMaterial);
        EXPECT_EQ(copy->slots.get().boundSharedNode, c.boundBefore);
        if (copy->slots.isMade()) {
            // A pointer written into the copy's own slots must not show in the source, and it is
            // cleared again before deletion.
            copy->slots.edit().pColor = reinterpret_cast<KrMwColor*>(&bound);
            EXPECT_EQ(c.source->slots.get().pColor, nullptr) << "the copy has slots of its own";
            copy->slots.edit().pColor = nullptr;
        }
        // Copying an object without nodes over the copy empties its slots.
        ASSERT_EQ(krGFcopyKrObj(copy, plain), 0);
        EXPECT_EQ(copy->slots.get().pMaterial, nullptr);
        // After this emptying copy, only a bound destination keeps a part, holding its binding.
        EXPECT_EQ(copy->slots.isMade(), c.boundBefore != nullptr);
        EXPECT_EQ(krGFdeleteKrObj(copy), 0);
    }

    // The copy is no owner of the source's Material: deleting it first
    // leaves the source attached, and clearing the source detaches it.
    KrObj* copy = krGFnewCopyKrObj(attached);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(krGFdeleteKrObj(copy), 0);
    EXPECT_EQ(attached->slots.get().pMaterial, material);
    ASSERT_EQ(krGFclearKrObj(attached), 0);
    EXPECT_FALSE(attached->slots.isMade());
    // Clearing the source leaves the material with no owners, so it can be deleted on its own.
    EXPECT_EQ(material->head.owners, nullptr);

    // A binding alone keeps the part through a clear.
    plain->slots.edit().boundSharedNode = &bound;
    ASSERT_EQ(krGFclearKrObj(plain), 0);
    EXPECT_EQ(plain->slots.get().boundSharedNode, &bound);
    for (KrObj* obj : {attached, plain})
        EXPECT_EQ(krGFdeleteKrObj(obj), 0);
    EXPECT_EQ(krGFdeleteKrMwMaterial(material), 0);
}

// Compares byte for byte, so -0.0 and 0.0 differ.
bool samePlacement(const KrObjPlacement& a, const KrObjPlacement& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The identity, moved only by its translation.
KrRotateTrans movedBy(double x, double y, double z) {
    KrRotateTrans rt = KrObjPlacement::kIdentity;
    rt.t = {x, y, z};
    return rt;
}

// An object keeps no placement of its own while every value is the initial
// one: writing such a value, through any of the writers, leaves it without
// the part, and it reads the initial values. Values are compared bit by bit,
// so that a -0.0 is kept as written.
TEST_F(ObjectTest, OnlyAPlacementOtherThanTheInitialOneMakesThePart) {
    const KrRotateTrans identity = KrObjPlacement::kIdentity;
    struct Case {
        const char* what;
        void (*write)(KrObj*);
        bool partAfter;
    };
    const Case cases[] = {
        {"nothing written", [](KrObj*) {}, false},
        {"identity local transform",
         [](KrObj* obj) { krGFsetLocalRT(obj, KrObjPlacement::kIdentity); }, false},
        {"identity world transform",
         [](KrObj* obj) { krGFsetWorldRT(obj, KrObjPlacement::kIdentity); }, false},
        {"initial fields",
         [](KrObj* obj) {
             krGFsetKrObjTranslation(obj, {0.0, 0.0, 0.0});
             krGFsetKrObjRotation(obj, {0.0, 0.0, 1.0, 0.0});
             krGFsetKrObjScale(obj, {1.0, 1.0, 1.0});
             krGFsetKrObjCenter(obj, {0.0, 0.0, 0.0});
         },
         false},
        {"moved in the object's frame",
         [](KrObj* obj) {
             // A zero translation in the object's own frame changes nothing, so no part is made.
             krObjectTranslate(obj, {0.0, 0.0, 0.0}, krObjectFrame, 0);
         },
         false},
        {"a negative zero",
         [](KrObj* obj) {
             // -0.0 differs from the initial 0.0 bit for bit, so it makes the part.
             krGFsetKrObjTranslation(obj, {-0.0, 0.0, 0.0});
         },
         true},
        {"a scale",
         [](KrObj* obj) {
             krGFsetKrObjScale(obj, {2.0, 2.0, 2.0});
         },
         true},
        {"a moved local transform", [](KrObj* obj) { krGFsetLocalRT(obj, movedBy(1, 2, 3)); },
         true},
        {"a moved world transform", [](KrObj* obj) { krGFsetWorldRT(obj, movedBy(0, 0, -4)); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KrObj* obj = makeTop(krGESeparator);
        c.write(obj);
        EXPECT_EQ(obj->placement.isMade(), c.partAfter);
        if (!c.partAfter) {
            // With no part, get() gives a default-constructed placement, and both transform
            // getters give the identity bit for bit.
            EXPECT_TRUE(samePlacement(obj->placement.get(), KrObjPlacement{}));
            const KrRotateTrans local = krGFgetLocalRT(obj);
            const KrRotateTrans world = krGFgetWorldRT(obj);
            EXPECT_EQ(std::memcmp(&local, &identity, sizeof identity), 0);
            EXPECT_EQ(std::memcmp(&world, &identity, sizeof identity), 0);
            EXPECT_EQ(krGFgetKrObjRotation(obj).z, 1.0);
            EXPECT_EQ(krGFgetKrObjScaleOrientation(obj).z, 1.0);
            EXPECT_EQ(krGFgetKrObjScale(obj).y, 1.0);
        }
        EXPECT_EQ(krDeleteKrObj(obj), 0);
    }
    KrObj* negative = makeTop();
    krGFsetKrObjTranslation(negative, {-0.0, 0.0, 0.0});
    // The sign of -0.0 survives the write and the read.
    EXPECT_TRUE(std::signbit(krGFgetKrObjTranslation(negative).x));
    EXPECT_EQ(capture.text(), "");
}

// The world transform cached for an object placed by the identity is the one
// of its parent: only objects under a moved parent get a part for it, at the
// query that computes it, and the cache stays valid afterwards.
TEST_F(ObjectTest, AnUnmovedObjectGetsAPartForAMovedParentsWorldTransform) {
    KrObj* moved = makeTop(krGESeparator);
    KrObj* still = makeTop(krGESeparator);
    ASSERT_EQ(krObjectRotateTrans(moved, movedBy(5, 0, 0), krParentFrame, 0), 0);
    KrObj* under = makeChild(moved, krGECube);
    KrObj* below = makeChild(under, krGECube);
    KrObj* unmoved = makeChild(still, krGECube);
    // Writing the identity as a local transform makes no part.
    for (KrObj* child : {under, below, unmoved}) {
        krGFsetLocalRT(child, KrObjPlacement::kIdentity);
        EXPECT_FALSE(child->placement.isMade());
    }

    // below sits two levels under moved, which is translated by 5 on x, so its world translation
    // is 5. unmoved, under an unmoved parent, reads 0 with no part made.
    EXPECT_EQ(krGFgetWorldRT(below).t.x, 5.0);
    EXPECT_EQ(krGFgetWorldRT(unmoved).t.x, 0.0);
    for (KrObj* obj : {under, below, unmoved})
        EXPECT_TRUE(obj->obj_flags & KR_OBJ_WORLD_TRANSFORM_VALID);
    EXPECT_TRUE(under->placement.isMade()) << "filled on the way down to the query";
    EXPECT_TRUE(below->placement.isMade());
    EXPECT_FALSE(unmoved->placement.isMade());
    EXPECT_EQ(under->placement.get().worldTransform.t.x, 5.0);
    EXPECT_EQ(under->placement.get().localTransform.t.x, 0.0);

    // Moving the parent back to the identity leaves the parts and the caches
    // exact: the children read the identity once more.
    ASSERT_EQ(krObjectRotateTrans(moved, KrObjPlacement::kIdentity, krParentFrame, 0), 0);
    // Moving the parent invalidates the cached world transforms of its descendants.
    EXPECT_FALSE(below->obj_flags & KR_OBJ_WORLD_TRANSFORM_VALID);
    EXPECT_EQ(krGFgetWorldRT(below).t.x, 0.0);
    EXPECT_EQ(capture.text(), "");
}

// A copy holds its source's placement in a part of its own, or none when the
// source holds the initial values; clearing resets the transforms and the
// scale and gives the part back when nothing else is left in it.
TEST_F(ObjectTest, ACopyTakesTheSourcesPlacementInAPartOfItsOwnOrNone) {
    KrObj* placed = krGFnewKrObj(krGESeparator, nullptr);
    KrObj* plain = krGFnewKrObj(krGESeparator, nullptr);
    ASSERT_TRUE(placed != nullptr && plain != nullptr);
    ASSERT_EQ(krGFsetKrObjTranslation(placed, {1.0, 2.0, 3.0}), 0);
    ASSERT_TRUE(placed->placement.isMade());

    struct Case {
        const char* what;
        KrObj* source;
        bool destinationPlaced;
    };
    const Case cases[] = {
        {"placed onto plain", placed, false},
        {"placed onto placed", placed, true},
        {"plain onto plain", plain, false},
        {"plain onto placed", plain, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KrObj* copy = krGFnewKrObj(krGESeparator, nullptr);
        ASSERT_NE(copy, nullptr);
        // Even a destination with a scale of its own must end byte-equal to the source. It gives
        // its part back when the source is plain.
        if (c.destinationPlaced)
            krGFsetKrObjScale(copy, {3.0, 3.0, 3.0});
        ASSERT_EQ(krGFcopyKrObj(copy, c.source), 0);
        EXPECT_EQ(copy->placement.isMade(), c.source == placed);
        EXPECT_TRUE(samePlacement(copy->placement.get(), c.source->placement.get()));
        if (copy->placement.isMade()) {
            // A different address shows that the copy made its own part.
            EXPECT_NE(copy->placement.made(), c.source->placement.made());
            copy->placement.edit().center[1] = 7.0;
            EXPECT_EQ(c.source->placement.get().center[1], 0.0) << "the copy has a part of its own";
        }
        EXPECT_EQ(krGFdeleteKrObj(copy), 0);
    }

    KrObj* scaled = krGFnewKrObj(krGESeparator, nullptr);
    ASSERT_NE(scaled, nullptr);
    ASSERT_EQ(krGFsetKrObjScale(scaled, {2.0, 1.0, 1.0}), 0);
    // A placement holding only a scale returns to initial values when cleared, so the part goes.
    ASSERT_EQ(krGFclearKrObj(scaled), 0);
    EXPECT_FALSE(scaled->placement.isMade());
    ASSERT_EQ(krGFclearKrObj(placed), 0);
    ASSERT_TRUE(placed->placement.isMade()) << "the translation stays, as it always has";
    EXPECT_EQ(placed->placement.get().translation[2], 3.0);
    // The local and world transforms are reset, while the translation field stays at 3.
    EXPECT_EQ(placed->placement.get().localTransform.t.z, 0.0);
    EXPECT_EQ(placed->placement.get().worldTransform.t.z, 0.0);
    for (KrObj* obj : {placed, plain, scaled})
        EXPECT_EQ(krGFdeleteKrObj(obj), 0);
}

// The copy keeps the attribute bits and drops the validity, sprite and touch-sensor bits. It takes
// the placement values, type and DEF name, but not the rendering pointer, the world or the id.
TEST_F(ObjectTest, ACopyKeepsTheAttributeFlagsButNotTheCachesOrTheId) {
    KrObj* source = makeTop(krGESeparator, "SOURCE");
    // Every bit is set, so each kept or dropped bit below is tested.
    source->obj_flags = 0xffffffffu;
    source->placement.edit().translation[0] = 4.0;
    source->placement.edit().rotation[3] = 0.5;
    source->slots.edit().rendering = source;

    KrObj* copy = krGFnewCopyKrObj(source);
    ASSERT_NE(copy, nullptr);
    for (uint32_t kept : {KR_OBJ_HAS_BOUNDING_CUBE, KR_OBJ_VISIBLE, KR_OBJ_GRASP, KR_OBJ_SOLID,
                          KR_OBJ_COLLISION, KR_OBJ_MOBILE, KR_OBJ_UNIFORM_SCALE}) {
        EXPECT_TRUE(copy->obj_flags & kept) << std::hex << kept;
    }
    for (uint32_t dropped :
         {KR_OBJ_LOCAL_CUBE_VALID, KR_OBJ_PARENT_CUBE_VALID, KR_OBJ_WORLD_TRANSFORM_VALID,
          KR_OBJ_SPRITE, KR_OBJ_HAS_TOUCH_SENSOR_CHILD}) {
        EXPECT_FALSE(copy->obj_flags & dropped) << std::hex << dropped;
    }
    EXPECT_EQ(krIsObjMobile(copy), 1);
    EXPECT_EQ(copy->placement.get().translation[0], 4.0);
    EXPECT_EQ(copy->placement.get().rotation[3], 0.5);
    EXPECT_EQ(copy->slots.get().rendering, nullptr);
    EXPECT_EQ(copy->head.vrmlType, krGESeparator);
    EXPECT_STREQ(copy->head.comment[1], "SOURCE");
    EXPECT_EQ(copy->head.world, nullptr);
    EXPECT_EQ(copy->id, krInvalidId);

    // Even a copy that came to hold the source's id must leave the source's
    // index entry alone when it goes.
    ASSERT_EQ(krGFaddKrObjToWorld(copy, world), 0);
    copy->id = source->id;
    EXPECT_EQ(krGFdeleteKrObj(copy), 0);
    EXPECT_EQ(krGetObj(world, source->id), source);
}

// The deep copy repeats the tree, with the TouchSensor first as in any add, the DEF names copied
// and no ids. Names are gathered in preorder from an explicit stack, with children pushed in
// reverse so that the first child comes out next.
TEST_F(ObjectTest, ADeepCopyRepeatsTheTreeAndIsDeletedOnItsOwn) {
    KrObj* root = makeTop(krGESeparator, "ROOT");
    KrObj* a = makeChild(root, krGETransform, "A");
    makeChild(a, krGEGroup, "A1");
    makeChild(root, krGETouchSensor, "T");
    makeChild(root, krGEGroup, "B");

    KrObj* copy = krGFnewCopyKrObjWithChildrenAndLeaves(root);
    ASSERT_NE(copy, nullptr);
    std::vector<std::string> names;
    std::vector<KrObj*> pending{copy};
    while (!pending.empty()) {
        KrObj* obj = pending.back();
        pending.pop_back();
        names.push_back(obj->head.comment[1]);
        EXPECT_EQ(obj->id, krInvalidId);
        std::vector<KrObj*> children = childrenOf(obj);
        EXPECT_EQ(obj->childCount, static_cast<int>(children.size()));
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"ROOT", "T", "A", "A1", "B"}));

    // Adding the copy to the world reaches its children as well.
    ASSERT_EQ(krGFaddKrObjToWorld(copy, world), 0);
    EXPECT_EQ(copy->firstChild->obj->head.world, world);
    EXPECT_EQ(krGFdeleteKrObjWithChildrenAndLeaves(copy), 0);
    // Deleting the copy's tree leaves the original's id and its three children in place.
    EXPECT_EQ(krGetObj(world, root->id), root);
    EXPECT_EQ(root->childCount, 3);
    EXPECT_EQ(krGFgetLastTouchSensor(), nullptr) << "the copy's TouchSensor was the last one";
}

// Clearing the contents drops the DEF name and the id, which takes the index entry away, but keeps
// the child links.
TEST_F(ObjectTest, ClearingKeepsThePlaceInTheTree) {
    KrObj* root = makeTop(0, "ROOT");
    KrObj* child = makeChild(root);
    const KrId id = root->id;
    ASSERT_EQ(krClearKrObjContents(root), 0);
    EXPECT_EQ(root->head.comment[1], nullptr);
    EXPECT_EQ(root->id, krInvalidId);
    EXPECT_EQ(krGetObj(world, id), nullptr);
    EXPECT_EQ(childrenOf(root), (std::vector<KrObj*>{child}));
}

// A free-standing object keeps its own copy of the given type name. A copy of it duplicates the
// string, so the two pointers differ.
TEST_F(ObjectTest, AFreeStandingObjectHasNoWorldAndNoId) {
    KrObj* obj = krGFnewKrObj(krGEShape, "Shape");
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->head.world, nullptr);
    EXPECT_EQ(obj->id, krInvalidId);
    EXPECT_STREQ(obj->head.typeName, "Shape");
    EXPECT_EQ(obj->obj_flags, kKrObjInitialFlags);

    KrObj* copy = krGFnewCopyKrObj(obj);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->head.typeName, "Shape");
    EXPECT_NE(copy->head.typeName, obj->head.typeName);
    EXPECT_EQ(krGFdeleteKrObj(copy), 0);
    EXPECT_EQ(krGFdeleteKrObj(obj), 0);
    EXPECT_EQ(krGFdeleteKrObj(nullptr), 0);
}

// Formats a pointer with %p, matching the pointer text the dump prints on this platform.
std::string pointerText(const void* pointer) {
    char text[64];
    std::snprintf(text, sizeof text, "%p", pointer);
    return text;
}

// Builds the exact dump of a child object: id -9999 as the second object drawn, its links, four
// comment slots, the bounding cube values and the flag word. With no path the debug dump writes
// the same text as a warning, and with a path it appends to the file. When the file cannot be
// opened it warns instead.
TEST_F(ObjectTest, ADumpOfABareObjectPrintsEveryHeading) {
    KrObj* root = makeTop();
    KrObj* obj = makeChild(root, 0, "NAME");
    obj->boundingCube.edit().local_max[1] = 2.5;
    const std::string expected =
        "<pKrObj = " + pointerText(obj) + ">\n" + "id = -9999\n" + "world = " + pointerText(world) +
        "\n" + "parent = " + pointerText(root) + "\n" + "child = " + pointerText(nullptr) + "\n" +
        "event handlers:\n" + "comment[0] = null\n" + "comment[1] = 'NAME'\n" +
        "comment[2] = null\n" + "comment[3] = null\n" +
        "boundingCube.local_min = (0.000000, 0.000000, 0.000000)\n" +
        "boundingCube.local_max = (0.000000, 2.500000, 0.000000)\n" +
        "boundingCube.p_local_min = (0.000000, 0.000000, 0.000000)\n" +
        "boundingCube.p_local_max = (0.000000, 0.000000, 0.000000)\n" + "extensions:\n" +
        "obj_flags = 80f\n" + "rendering = " + pointerText(nullptr) + "\n" + "timeout handlers:\n";
    EXPECT_EQ(krFormatKrObjDump(obj), expected);

    krDebugDumpKrObj(nullptr, obj);
    EXPECT_EQ(capture.take(), "KrWarning: " + expected + "\n");

    const std::string path = testing::TempDir() + "object_dump.txt";
    // Removed first, so the two appended dumps are all the file holds.
    std::remove(path.c_str());
    krDebugDumpKrObj(path.c_str(), obj);
    krDebugDumpKrObj(path.c_str(), obj);
    std::ifstream file(path);
    std::stringstream written;
    written << file.rdbuf();
    EXPECT_EQ(written.str(), expected + expected);
    std::remove(path.c_str());

    krDebugDumpKrObj("/nonexistent-folder/dump.txt", obj);
    EXPECT_EQ(capture.take(),
              "KrWarning: krDebugDumpKrObj : can not open '/nonexistent-folder/dump.txt'.\n");
}

} // namespace
