/*
 * Exercises a world's life: creation defaults, id counters, the top-object list, finding objects
 * by id, the current world, clearing, and the per-kind node lists. Each test makes its own worlds
 * with krNewWorld and gives each back through krDeleteWorld. Objects come from newObject without
 * an id and get one from the range set by krSetupIdCounter when krMakeItTopObj or krAddChild
 * places them. The fixture resets the flags around every test and clears the current world
 * afterwards, because both outlive any single world.
 */
#include "scene/world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "nodes/camera.h"
#include "nodes/sound.h"

namespace {

class WorldTest : public ::testing::Test {
  protected:
    void SetUp() override { krResetFlags(); }
    void TearDown() override {
        krSetCurrentWorld(nullptr);
        krResetFlags();
    }
    KrDiagnosticCapture capture;
};

// Walks the list with krTraverseTopObj, which moves the cursor on and returns null at the end.
std::vector<KrObj*> topObjectsOf(KrWorld* world) {
    std::vector<KrObj*> objects;
    krTopObjList* cursor = world->topObjects;
    while (KrObj* obj = krTraverseTopObj(&cursor)) {
        objects.push_back(obj);
    }
    return objects;
}

// EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that returns a
// value.
KrObj* newObject(KrWorld* world) {
    KrObj* obj = nullptr;
    EXPECT_EQ(krNewKrObj(world, &obj, 0), 0);
    return obj;
}

TEST_F(WorldTest, ANewWorldHasItsDefaultSettings) {
    KrWorld* world = krNewWorld("file:///a.wrl");
    ASSERT_NE(world, nullptr);
    EXPECT_STREQ(world->url, "file:///a.wrl");
    EXPECT_EQ(world->armLengthSquared, -1);
    EXPECT_EQ(world->gravity, 0);
    EXPECT_EQ(world->archive.count, 0);
    EXPECT_EQ(world->viewTransform.t.x, 0.0);
    EXPECT_EQ(world->viewTransform.t.y, 0.0);
    EXPECT_EQ(world->viewTransform.t.z, 10.0);
    EXPECT_EQ(world->viewTransform.m[0][0] * world->viewTransform.m[1][1], 1.0);
    EXPECT_EQ(world->viewTransform.m[0][1], 0.0);
    EXPECT_EQ(world->background.head.head.vrmlType, krGEBackground);
    EXPECT_EQ(world->background.head.head.world, world);
    EXPECT_EQ(world->navigationInfo.head.vrmlType, krGENavigationInfo);
    EXPECT_EQ(world->navigationInfo.head.world, world);
    EXPECT_EQ(world->navigationInfo.state, -1);
    EXPECT_NE(world->idIndex, nullptr);
    EXPECT_EQ(krGetCurrentWorld(), nullptr) << "a new world is not made current";
    EXPECT_EQ(capture.text(), "");
    EXPECT_EQ(krDeleteWorld(world), 0);
}

// krNewWorld resets the counter set between the two worlds, so the second world's new object still
// has no id, and making it a top object succeeds.
TEST_F(WorldTest, CreatingAWorldResetsTheIdCounters) {
    KrWorld* first = krNewWorld(nullptr);
    ASSERT_EQ(krSetupIdCounter(-10000, -1, 0), 0);
    KrWorld* second = krNewWorld(nullptr);
    KrObj* obj = newObject(second);
    EXPECT_EQ(obj->id, krInvalidId);
    ASSERT_EQ(krMakeItTopObj(obj, "b.wrl"), 0);
    EXPECT_EQ(krDeleteWorld(second), 0);
    EXPECT_EQ(krDeleteWorld(first), 0);
}

// A counter left behind by an earlier world or host must not number the new
// world's default camera: that id would come round again from the host's
// own range, and the camera would shadow the object that gets it.
TEST_F(WorldTest, ANewWorldTakesNoIdFromACounterLeftBehind) {
    struct Case {
        const char* name;
        KrId first;
        KrId last;
        int idsUsed;
        bool clearInstead;
    };
    // The first range has ids to spare after two uses; the second holds only id 5, so one use
    // exhausts it.
    const Case cases[] = {
        {"range in use, new world", -10000, -1, 2, false},
        {"range used up, new world", 5, 5, 1, false},
        {"range in use, cleared world", -10000, -1, 2, true},
        {"range used up, cleared world", 5, 5, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KrWorld* earlier = krNewWorld(nullptr);
        ASSERT_EQ(krSetupIdCounter(c.first, c.last, 0), 0);
        for (int i = 0; i < c.idsUsed; ++i) {
            ASSERT_EQ(krMakeItTopObj(newObject(earlier), "a.wrl"), 0);
        }
        KrWorld* world = earlier;
        // A cleared world must reset the counter the same way a new world does.
        if (c.clearInstead) {
            ASSERT_EQ(krClearWorldContents(world), 0);
        } else {
            world = krNewWorld(nullptr);
            EXPECT_EQ(krDeleteWorld(earlier), 0);
        }
        ASSERT_NE(world->krCamera, nullptr);
        KrObj* camera = world->krCamera->pDefaultCamera;
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera->id, krInvalidId);

        // Setting the same range again restarts it, so each id handed out must find its own object
        // and never the default camera.
        ASSERT_EQ(krSetupIdCounter(c.first, c.last, 0), 0);
        std::vector<KrObj*> objects;
        for (int i = 0; i < c.idsUsed; ++i) {
            objects.push_back(newObject(world));
            ASSERT_EQ(krMakeItTopObj(objects.back(), "b.wrl"), 0);
            EXPECT_EQ(krGetObj(world, objects.back()->id), objects.back());
        }
        const KrId lastId = objects.back()->id;
        // Once the last object is deleted its id finds nothing, rather than falling back on the
        // camera.
        ASSERT_EQ(krDeleteKrObj(objects.back()), 0);
        EXPECT_EQ(krGetObj(world, lastId), nullptr);
        EXPECT_EQ(krDeleteWorld(world), 0);
    }
}

TEST_F(WorldTest, TopObjectsKeepTheOrderTheyWereAddedIn) {
    KrWorld* world = krNewWorld(nullptr);
    std::vector<KrObj*> added;
    for (const char* file : {"a.wrl", "b.wrl", "c.wrl"}) {
        added.push_back(newObject(world));
        ASSERT_EQ(krMakeItTopObj(added.back(), file), 0);
    }
    EXPECT_EQ(topObjectsOf(world), added);
    // The second cell carries the file name given for the second object.
    EXPECT_STREQ(world->topObjects->next->fileName, "b.wrl");
    EXPECT_EQ(krTraverseTopObj(nullptr), nullptr);

    // Deleting the last top object and adding another puts the new one after added[1].
    ASSERT_EQ(krDeleteKrObj(added[2]), 0);
    KrObj* late = newObject(world);
    ASSERT_EQ(krMakeItTopObj(late, "d.wrl"), 0);
    EXPECT_EQ(topObjectsOf(world), (std::vector<KrObj*>{added[0], added[1], late}));
    EXPECT_EQ(krDeleteWorld(world), 0);
}

TEST_F(WorldTest, ATopObjectWithoutFileNameIsRefused) {
    KrWorld* world = krNewWorld(nullptr);
    KrObj* obj = newObject(world);
    {
        KrFatalTrap trap;
        // With the error flag set, a null file name ends in the library's fatal exit, which the
        // trap turns into a throw.
        EXPECT_THROW(krMakeItTopObj(obj, nullptr), KrFatalExit);
    }
    EXPECT_EQ(capture.take(), "KrError: krAddTopObject: can't allocate file name\n");
    // With errors off, the same call returns -5, and the list stays empty until a named file is
    // given.
    krOffFlags(KR_FLAG_ERROR);
    EXPECT_EQ(krMakeItTopObj(obj, nullptr), -5);
    EXPECT_EQ(world->topObjects, nullptr);
    EXPECT_EQ(krMakeItTopObj(obj, "a.wrl"), 0);
    EXPECT_EQ(krDeleteWorld(world), 0);
}

TEST_F(WorldTest, ObjectsAreFoundByIdAcrossTheWholeRange) {
    // The world's default camera takes its id outside the range under test.
    ASSERT_EQ(krSetupIdCounter(-20000, -10001, 0), 0);
    KrWorld* world = krNewWorld(nullptr);
    // The 10000 ids of this range are handed out in creation order.
    ASSERT_EQ(krSetupIdCounter(-10000, -1, 0), 0);
    KrObj* root = newObject(world);
    ASSERT_EQ(krMakeItTopObj(root, "a.wrl"), 0);
    std::vector<KrObj*> objects{root};
    for (int i = 1; i < 10000; ++i) {
        objects.push_back(newObject(world));
        // objects[i / 4] makes the root parent three objects and each later one four, so the tree
        // is only a few levels deep.
        ASSERT_EQ(krAddChild(objects[i / 4], objects.back()), 0);
    }
    for (KrObj* obj : objects) {
        ASSERT_EQ(krGetObj(world, obj->id), obj);
    }
    // The 10000th object takes -1, the range's last id.
    EXPECT_EQ(objects.back()->id, -1);
    EXPECT_EQ(krGetObj(world, 5), nullptr);
    EXPECT_EQ(krGetObj(world, krInvalidId), nullptr);
    EXPECT_EQ(krGetObj(nullptr, -1), nullptr);
    // 10000 objects plus the default camera.
    EXPECT_EQ(world->objectCount, 10001); // with the default camera
    EXPECT_EQ(krDeleteWorld(world), 0);
}

TEST_F(WorldTest, DeletingTheCurrentWorldLeavesNoCurrentWorld) {
    KrWorld* kept = krNewWorld(nullptr);
    KrWorld* deleted = krNewWorld(nullptr);
    krSetCurrentWorld(kept);
    // Deleting a world that is not current leaves the current one alone.
    EXPECT_EQ(krDeleteWorld(deleted), 0);
    EXPECT_EQ(krGetCurrentWorld(), kept);
    EXPECT_EQ(krDeleteWorld(kept), 0);
    EXPECT_EQ(krGetCurrentWorld(), nullptr);
    // A null world is accepted and returns 0.
    EXPECT_EQ(krDeleteWorld(nullptr), 0);
}

TEST_F(WorldTest, ClearingLeavesAnEmptyUsableWorld) {
    KrWorld* world = krNewWorld("file:///a.wrl");
    ASSERT_EQ(krSetupIdCounter(1, 100, 0), 0);
    KrObj* obj = newObject(world);
    ASSERT_EQ(krMakeItTopObj(obj, "a.wrl"), 0);
    world->title = krStrdup("Title");
    world->armLengthSquared = 4;

    ASSERT_EQ(krClearWorldContents(world), 0);
    EXPECT_EQ(world->topObjects, nullptr);
    EXPECT_EQ(world->title, nullptr);
    EXPECT_STREQ(world->url, "foo");
    EXPECT_EQ(world->armLengthSquared, -1);
    // Clearing released id 1 along with its object.
    EXPECT_EQ(krGetObj(world, 1), nullptr);

    // The restarted counter gives id 1 again, now to the new object.
    ASSERT_EQ(krSetupIdCounter(1, 100, 0), 0);
    KrObj* again = newObject(world);
    EXPECT_EQ(krGetObj(world, 1), again);
    ASSERT_EQ(krMakeItTopObj(again, "a.wrl"), 0);
    // A null world is accepted and returns 0.
    EXPECT_EQ(krClearWorldContents(nullptr), 0);
    EXPECT_EQ(krDeleteWorld(world), 0);
}

// Copies each cell's data pointer out of a tagSNode chain, head first.
template <typename Data> std::vector<Data*> listed(tagSNode* head) {
    std::vector<Data*> data;
    for (tagSNode* cell = head; cell != nullptr; cell = cell->next)
        data.push_back(static_cast<Data*>(cell->data));
    return data;
}

// Every per-kind list keeps the order records were added in through removals
// at the head, in the middle and at the end, and adding after a removal at
// the end goes after the new last record. The writer's order rests on it.
TEST_F(WorldTest, NodeListsKeepTheirOrderThroughRemovals) {
    KrWorld* world = krNewWorld("file:///a.wrl");
    // Member pointers let one loop run the same sequence on every list.
    const std::pair<const char*, tagSNode* KrWorld::*> lists[] = {
        {"scriptNodes", &KrWorld::scriptNodes},
        {"timeSensorNodes", &KrWorld::timeSensorNodes},
        {"interpolatorNodes", &KrWorld::interpolatorNodes},
        {"soundNodes", &KrWorld::soundNodes},
        {"appearanceNodes", &KrWorld::appearanceNodes},
        {"audioClipNodes", &KrWorld::audioClipNodes},
        {"colorNodes", &KrWorld::colorNodes},
        {"coordinateNodes", &KrWorld::coordinateNodes},
        {"imageTextureNodes", &KrWorld::imageTextureNodes},
        {"materialNodes", &KrWorld::materialNodes},
        {"movieTextureNodes", &KrWorld::movieTextureNodes},
        {"normalNodes", &KrWorld::normalNodes},
        {"shapeNodes", &KrWorld::shapeNodes},
        {"textureCoordinateNodes", &KrWorld::textureCoordinateNodes},
        {"textureTransformNodes", &KrWorld::textureTransformNodes},
        {"backgroundNodes", &KrWorld::backgroundNodes},
        {"navigationInfoNodes", &KrWorld::navigationInfoNodes},
    };
    // Only the addresses of these ints are used, as seven distinct records.
    int r[7] = {};
    for (const auto& [name, list] : lists) {
        SCOPED_TRACE(name);
        // Trace: add 0 to 3; removing 1 (middle) and 3 (end) leaves 0, 2, and a second removal of
        // 3 returns 0. Adding 4 must follow 2, the new last; removing 0 (head) then adding 5 gives
        // 2, 4, 5.
        for (int* record : {&r[0], &r[1], &r[2], &r[3]})
            EXPECT_EQ(krAppendToWorldList(world, list, record), 1);
        EXPECT_EQ(krRemoveFromWorldList(world, list, &r[1]), 1);
        EXPECT_EQ(krRemoveFromWorldList(world, list, &r[3]), 1);
        EXPECT_EQ(krRemoveFromWorldList(world, list, &r[3]), 0);
        EXPECT_EQ(krAppendToWorldList(world, list, &r[4]), 1);
        EXPECT_EQ(krRemoveFromWorldList(world, list, &r[0]), 1);
        EXPECT_EQ(krAppendToWorldList(world, list, &r[5]), 1);
        EXPECT_EQ(listed<int>(world->*list), (std::vector<int*>{&r[2], &r[4], &r[5]}));
        // Emptied the way the world empties it, the list starts afresh.
        slDeleteList(&(world->*list), nullptr);
        EXPECT_EQ(krAppendToWorldList(world, list, &r[6]), 1);
        EXPECT_EQ(listed<int>(world->*list), std::vector<int*>{&r[6]});
        // Emptied again so the world is not left holding these ints when it is deleted.
        slDeleteList(&(world->*list), nullptr);
    }
    EXPECT_EQ(krDeleteWorld(world), 0);
}

// The same through a kind's own add and remove, with the records the world
// deletes.
TEST_F(WorldTest, SoundsKeepTheirOrderThroughRemovals) {
    KrWorld* world = krNewWorld("file:///a.wrl");
    KrMwSound* sounds[5] = {};
    for (KrMwSound*& sound : sounds) {
        sound = krGFnewKrMwSound();
        ASSERT_NE(sound, nullptr);
    }
    for (int i : {0, 1, 2, 3})
        ASSERT_EQ(krGFaddKrMwSound(world, sounds[i]), 0);
    for (int i : {2, 3}) {
        // Removal also unlinks the sound from its world.
        EXPECT_EQ(krGFremoveKrMwSound(sounds[i]), 0);
        EXPECT_EQ(sounds[i]->world, nullptr);
    }
    ASSERT_EQ(krGFaddKrMwSound(world, sounds[4]), 0);
    // Re-adding a removed sound puts it at the end, after 4.
    ASSERT_EQ(krGFaddKrMwSound(world, sounds[2]), 0);
    EXPECT_EQ(listed<KrMwSound>(world->soundNodes),
              (std::vector<KrMwSound*>{sounds[0], sounds[1], sounds[4], sounds[2]}));
    // Sound 3 was removed and is in no world, so the test deletes it itself; the world deletes the
    // rest.
    EXPECT_EQ(krGFdeleteKrMwSound(sounds[3]), 0);
    EXPECT_EQ(krDeleteWorld(world), 0);
}

} // namespace
