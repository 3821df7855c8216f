#include "scene/scene_state.h"

#include <gtest/gtest.h>

#include "base/diagnostics.h"
#include "nodes/script.h"
#include "nodes/sound_source.h"
#include "scene/names.h"
#include "scene/object_ids.h"
#include "scene/world.h"

namespace {

class SceneStateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        krResetFlags();
        resetSceneState();
        world = krNewWorld("file:///scene.wrl");
        ASSERT_NE(world, nullptr);
    }
    void TearDown() override {
        resetSceneState();
        krGFdeleteKrMwScript(script);
        krGFdeleteNodeNameTable(table);
        EXPECT_EQ(krDeleteWorld(world), 0);
        krResetFlags();
    }

    KrWorld* world = nullptr;
    KrMwScript* script = nullptr;
    KrNodeNameTable* table = nullptr;
};

// A test that leaves a world, a name scope, an id range or a sound world
// behind must not change what the next one sees: one reset clears them all.
TEST_F(SceneStateTest, OneResetPutsTheWholeSceneBackAsAtStart) {
    krSetCurrentWorld(world);
    krGFuseJava(1);
    ASSERT_EQ(krSetupIdCounter(1, 10, 0), 0);
    ASSERT_EQ(krPushIdCounter(11, 20, 0), 0);
    ASSERT_EQ(krGFpushNodeNameTable(), 0);
    table = krGFgetCurrentNodeNameTable();
    ASSERT_EQ(krSFsetSoundWorld(world), 0);
    script = krGFnewKrMwScript(nullptr, 0, 0, 0);
    ASSERT_EQ(krGFgetLastScript(), script);

    resetSceneState();

    EXPECT_EQ(krGetCurrentWorld(), nullptr);
    EXPECT_EQ(sceneState().useJava, 0);
    EXPECT_EQ(krGFgetCurrentNodeNameTable(), nullptr);
    EXPECT_EQ(krSFgetSoundWorld(), nullptr);
    EXPECT_EQ(krGFgetLastScript(), nullptr);
    EXPECT_EQ(krPopIdCounter(), -1) << "the bottom counter is current again";
    KrId id = 1;
    EXPECT_EQ(krNewId(&id, 1), -1) << "no range is set up";
    EXPECT_EQ(id, krInvalidId);
}

// A world made while another is read (a PROTO body's) starts the counters
// afresh; the keeper gives the reader back every counter and which is current.
TEST_F(SceneStateTest, TheCounterKeeperGivesBackTheWholeStack) {
    ASSERT_EQ(krSetupIdCounter(-100, -1, 0), 0);
    ASSERT_EQ(krPushIdCounter(-300, -201, 0), 0);
    KrId id = krInvalidId;
    ASSERT_EQ(krNewId(&id, 0), 0);
    ASSERT_EQ(id, -300);
    {
        KrIdCounterStackKeeper keeper;
        krInitKrId();
        ASSERT_EQ(krPushIdCounter(1, 5, 0), 0);
        ASSERT_EQ(krNewId(&id, 0), 0);
    }
    ASSERT_EQ(krNewId(&id, 0), 0);
    EXPECT_EQ(id, -299);
    ASSERT_EQ(krPopIdCounter(), 0);
    ASSERT_EQ(krNewId(&id, 0), 0);
    EXPECT_EQ(id, -100);
}

} // namespace
