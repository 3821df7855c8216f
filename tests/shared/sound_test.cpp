/*
 * Exercises the sound code at four levels. First, the ellipsoid gain of a 3D sound source for an
 * ear placed relative to the source's owner. Second, the per-frame update that sets each source's
 * volume and links the sources into a list sorted by priority and volume. Third, VRML 1.0 sound
 * objects found by name in the world chosen with krSoundSetWorld, whose leaves are driven by play,
 * suspend, volume and audio-device calls. Fourth, the VRML 2.0 AudioClip and Sound nodes, whose
 * clip turns active and inactive as a manual clock advances. The fixtures set and clear the
 * current world, the sound world and the global flags in a fixed order.
 */
#include "nodes/sound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "base/field_types.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "event_recorder.h"
#include "host/audio_device.h"
#include "host/authoring.h"
#include "host/links.h"
#include "host/startup.h"
#include "nodes/sound_leaf.h"
#include "nodes/sound_source.h"
#include "nodes/time_sensor.h"
#include "scene/leaf.h"
#include "scene/object.h"
#include "scene/world.h"

namespace {

using Events = std::vector<std::string>;

// Builds an identity rotation with translation only; it serves both as the owner's place and as
// the ear.
KrRotateTrans placeAt(KrSFVec3f position) {
    KrRotateTrans place;
    krRTIdentity(place);
    place.t = position;
    return place;
}

// --- Ellipsoid gain -------------------------------------------------------------------------

class SoundGainTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The source has inner extents of 1 to the front and back, and outer extents of 10 to the
        // front and 1 to the back. Behind it, the outer ellipse therefore coincides with the inner
        // one.
        krSFinitKr3dSoundSource(&source);
        source.minFront = 1;
        source.minBack = 1;
        source.maxFront = 10;
        source.maxBack = 1;
    }
    void TearDown() override { krSFclearKr3dSoundSource(&source); }

    float gainAt(KrSFVec3f ear, KrSFVec3f owner = {0, 0, 0}) {
        // The owner defaults to the origin, so the ear's position is its offset from the owner.
        return soundEllipsoidGain(source, placeAt(owner), ear);
    }

    Kr3dSoundSource source{};
};

TEST_F(SoundGainTest, FallsFromOneAtTheInnerEllipseToNothingAtTheOuterOne) {
    struct {
        double distance;
        float gain;
        float tolerance;
    } cases[] = {
        {0.0, 1.0f, 0},                                    // at the source
        {0.5, 1.0f, 0},                                    // inside the inner ellipse
        {2.0, 0.650f, 0.0005f}, {9.99, 0.1002f, 0.00005f}, // just above the cut the volume applies
        {10.0, 0.0f, 0},                                   // on the outer ellipse
        {12.0, 0.0f, 0},        {-2.0, 0.0f, 0},           // behind, beyond the back extent of 1
    };
    // The table expects a gain of 1 up to the inner front extent of 1. The gain falls through
    // 0.650 at 2 to about 0.1 just inside 10, and is 0 at and beyond the outer extent of 10. It is
    // also 0 at 2 behind, where the back extent is 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        EXPECT_NEAR(gainAt({0, 0, c.distance}), c.gain, c.tolerance);
    }
}

TEST_F(SoundGainTest, MeasuresAlongTheDirectionFromTheOwnersPlacePlusLocation) {
    // The call normalises the direction in place, turning x from 2 into 1.
    source.direction = {2, 0, 0}; // normalised in place
    // An ear 2 along the new axis gets the same 0.650 as 2 along the default z axis, so distance
    // is measured along the direction.
    EXPECT_NEAR(gainAt({2, 0, 0}), 0.650f, 0.0005f);
    EXPECT_EQ(source.direction.x, 1.0);
    EXPECT_EQ(gainAt({0, 0, 5}), 0.0f); // off the axis, outside the narrow ellipse
    source.location = {0, 1, 0};
    // The owner at y 3 plus the location at y 1 puts the source at y 4. The ear at (2, 4, 0) is
    // then 2 along the x axis, giving 0.650 again.
    EXPECT_NEAR(gainAt({2, 4, 0}, {0, 3, 0}), 0.650f, 0.0005f);
}

TEST_F(SoundGainTest, ZeroDirectionIsTakenAsTheDefaultAxis) {
    // A zero direction is replaced by the z axis in place, so the gain is a number, not a NaN.
    source.direction = {0, 0, 0};
    const float gain = gainAt({0, 0, 2});
    EXPECT_NEAR(gain, 0.650f, 0.0005f);
    EXPECT_FALSE(std::isnan(gain));
    EXPECT_EQ(source.direction.z, 1.0);
}

TEST_F(SoundGainTest, DegenerateEllipseGivesNothingUnlessTheEarIsWithinTheMinimum) {
    // With zero outer extents, an ear at 2 gets nothing, while an ear at 0.5, inside the inner
    // extent of 1, still gets full gain.
    source.maxFront = 0;
    source.maxBack = 0;
    EXPECT_EQ(gainAt({0, 0, 2}), 0.0f);
    EXPECT_EQ(gainAt({0, 0, 0.5}), 1.0f);
    // Once the inner extents are zero too, even 0.5 gets nothing.
    source.minFront = 0;
    source.minBack = 0;
    EXPECT_EQ(gainAt({0, 0, 0.5}), 0.0f);
}

TEST_F(SoundGainTest, CircleReducesTheInnerTestToTheDistance) {
    // With equal inner extents of 3 on both sides, any ear within distance 3 gets full gain: in
    // front, sideways, or 2.9 behind. Sideways at 3.1 it falls below 1.
    source.minFront = 3;
    source.minBack = 3;
    source.maxFront = 10;
    source.maxBack = 10;
    for (KrSFVec3f ear : {KrSFVec3f{0, 0, 3}, KrSFVec3f{0, 3, 0}, KrSFVec3f{0, 0, -2.9}})
        EXPECT_EQ(gainAt(ear), 1.0f);
    EXPECT_LT(gainAt({0, 3.1, 0}), 1.0f);
}

// --- Volumes and the sorted list ----------------------------------------------------------------

class SoundSourceUpdateTest : public ::testing::Test {
  protected:
    void TearDown() override {
        for (Kr3dSoundSource& source : sources)
            krSFclearKr3dSoundSource(&source);
    }

    // emplace_back may reallocate and move earlier sources, so tests reserve room first to keep
    // the returned pointers valid.
    Kr3dSoundSource* spot(float priority, float intensity) {
        Kr3dSoundSource& source = sources.emplace_back();
        krSFinitKr3dSoundSource(&source);
        source.kind = krSoundKindSpot;
        source.state = krSoundPlaying;
        source.priority = priority;
        source.intensity = intensity;
        return &source;
    }

    std::vector<Kr3dSoundSource> sources = std::vector<Kr3dSoundSource>();
};

TEST_F(SoundSourceUpdateTest, PriorityComesBeforeVolumeAndEqualKeysKeepTheirOrder) {
    // Four spots are made below, so four places are reserved.
    sources.reserve(4);
    Kr3dSoundSource* quiet = spot(0, 0.9f);
    Kr3dSoundSource* important = spot(1, 0.1f);
    Kr3dSoundSource* alsoQuiet = spot(0, 0.9f);
    Kr3dSoundSource* loud = spot(0, 1.0f);
    const KrRotateTrans ear = placeAt({0, 0, 0});
    std::vector<Kr3dSoundSource*> list = {quiet, important, alsoQuiet, loud};
    // The ear sits at the spots' own origin.
    ASSERT_EQ(krSF3dSoundSourceUpdate(list, &ear), 0);
    std::vector<Kr3dSoundSource*> order;
    // The sorted list is linked through each source's next.
    for (Kr3dSoundSource* s = krSF3dSoundSourceSorted(); s != nullptr; s = s->next)
        order.push_back(s);
    // Priority 1 comes first despite its low intensity. Among priority 0, intensity 1.0 leads, and
    // the two equal 0.9 sources keep their order in the input list.
    EXPECT_EQ(order, (std::vector<Kr3dSoundSource*>{important, loud, quiet, alsoQuiet}));
    // The expected key for priority 1 and intensity 0.1 is 10000.1.
    EXPECT_NEAR(important->sortKey, 10000.1, 1e-4);
}

TEST_F(SoundSourceUpdateTest, WithoutAnEarOrWhenNotPlayingEverySourceIsSilent) {
    sources.reserve(2);
    Kr3dSoundSource* playing = spot(0, 0.8f);
    Kr3dSoundSource* idle = spot(0, 0.8f);
    idle->state = krSoundIdle;
    std::vector<Kr3dSoundSource*> list = {playing, idle};
    const KrRotateTrans ear = placeAt({0, 0, 0});
    ASSERT_EQ(krSF3dSoundSourceUpdate(list, &ear), 0);
    // A playing spot at the ear gets its intensity, 0.8, as its volume, while an idle one gets 0.
    EXPECT_NEAR(playing->volume, 0.8, 1e-6);
    EXPECT_EQ(idle->volume, 0.0);
    // With no ear, even the playing source drops to 0.
    ASSERT_EQ(krSF3dSoundSourceUpdate(list, nullptr), 0);
    EXPECT_EQ(playing->volume, 0.0);
}

TEST(SoundSourceTest, MediaTypeFollowsTheExtensionWhateverItsCase) {
    // A current world is set for the whole test and cleared before the world is deleted.
    KrWorld* world = krNewWorld("file:///scene.wrl");
    krSetCurrentWorld(world);
    KrDiagnosticCapture capture;
    Kr3dSoundSource* source = krSFnewKr3dSoundSource();
    struct {
        const char* url;
        int mediaType;
        int result;
    } cases[] = {
        {"file:///s/BELL.WAV", 1, 0},
        {"file:///s/film.avi", 2, 0},
        {"file:///s/tune.mod", 3, 0},
        {"file:///s/photo.png", 0, -1},
    };
    // The extension decides the type in any case: BELL.WAV gives 1, avi 2, mod 3. A png is refused
    // with -1 and leaves the type 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        source->soundFile = krWwwLoadFile(c.url, krUrlParentAbsolute());
        EXPECT_EQ(krSF3dSoundSourceSetMediaType(source), c.result);
        EXPECT_EQ(source->mediaType, c.mediaType);
    }
    // Only the png writes a warning.
    EXPECT_EQ(capture.take(),
              "KrWarning: krSF3dSoundSourceSetMediaType: unknown sound media type\n");
    // A source with no file is refused.
    source->soundFile = nullptr;
    EXPECT_EQ(krSF3dSoundSourceSetMediaType(source), -1);
    // A copy copies nothing and has no device channel.
    Kr3dSoundSource* copy = krSFnewCopyKr3dSoundSource(source);
    EXPECT_EQ(copy->deviceHandle, -1);
    EXPECT_EQ(krSF3dSoundSourceStop(copy), -1);
    krFree(copy);
    // Discards whatever warnings the calls since the last take wrote.
    capture.take();
    EXPECT_EQ(krSFdeleteKr3dSoundSource(source), 0);
    krSetCurrentWorld(nullptr);
    EXPECT_EQ(krDeleteWorld(world), 0);
}

// --- VRML 1.0 sound objects
// -------------------------------------------------------------------------

class SoundObjectTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Resetting the flags on both sides keeps flag state from crossing between tests.
        krResetFlags();
        world = krNewWorld("file:///scene.wrl");
        ASSERT_NE(world, nullptr);
        krSetCurrentWorld(world);
    }
    void TearDown() override {
        // The sound world is released before the world is deleted. The final check then shows that
        // deleting the world left no source in the sound list.
        krSoundSetWorld(nullptr);
        audioDeviceSetFinished(1);
        EXPECT_EQ(krDeleteWorld(world), 0);
        krSetCurrentWorld(nullptr);
        EXPECT_EQ(soundListSize(), 0);
        krResetFlags();
    }

    // A sound object named `name` whose cube runs from min to max (none when
    // both are null).
    KrObj* soundObject(const char* name, const double* min = nullptr, const double* max = nullptr) {
        KrObj* obj = nullptr;
        EXPECT_EQ(krNewKrObj(world, &obj, 1), 0);
        EXPECT_EQ(krMakeItTopObj(obj, "scene.wrl"), 0);
        // comment[1] holds the name that krGetSoundByName and the by-name calls look up.
        obj->head.comment[1] = krStrdup(name);
        KrLeaf* leaf = krNewSoundLeaf();
        auto* sound = reinterpret_cast<KrSoundLeaf*>(leaf);
        // The wav file, autoPlay and loop give each object a playing-ready ambient leaf.
        sound->soundFile = krWwwLoadFile("file:///s/bell.wav", krUrlParentAbsolute());
        sound->autoPlay = 1;
        sound->loop = 1;
        krAddLeaf(obj, 0, leaf);
        if (min != nullptr && max != nullptr) {
            for (int axis = 0; axis < 3; ++axis) {
                // Writing the cube marks it as present and locally valid, and clears the
                // parent-valid flag so it is recomputed from these bounds.
                obj->boundingCube.edit().local_min[axis] = min[axis];
                obj->boundingCube.edit().local_max[axis] = max[axis];
            }
            obj->obj_flags |= KR_OBJ_HAS_BOUNDING_CUBE | KR_OBJ_LOCAL_CUBE_VALID;
            obj->obj_flags &= ~KR_OBJ_PARENT_CUBE_VALID;
        }
        // Registers the object in the world's list of sound objects.
        EXPECT_EQ(krAddSoundObj(world, obj), 0);
        return obj;
    }

    static KrSoundLeaf* leafOf(KrObj* obj) {
        // The sound leaf is the object's first leaf.
        return reinterpret_cast<KrSoundLeaf*>(obj->firstLeaf);
    }

    KrWorld* world = nullptr;
    KrDiagnosticCapture capture;
};

TEST_F(SoundObjectTest, NewLeafHoldsTheDefaultsAndASource) {
    KrObj* obj = soundObject("Bell");
    KrSoundLeaf* leaf = leafOf(obj);
    EXPECT_EQ(krIsSoundLeaf(obj->firstLeaf), 1);
    EXPECT_EQ(leaf->playState, krSoundLeafStopped);
    EXPECT_EQ(leaf->spot, 0);
    EXPECT_EQ(leaf->volume, 255);
    EXPECT_EQ(leaf->radius, 20.0);
    ASSERT_NE(leaf->source, nullptr);
    // A new source has no device channel, shown by a handle of -1.
    EXPECT_EQ(leaf->source->deviceHandle, -1);
    EXPECT_EQ(krGetSoundByName(world, "Bell"), obj);
    EXPECT_EQ(krGetSoundByName(world, "Gong"), nullptr);
}

TEST_F(SoundObjectTest, InitSetsPlayStateAndTheRadiusOfTheCube) {
    const double min[3] = {0, 0, 0}, max[3] = {2, 2, 1};
    KrObj* boxed = soundObject("Boxed", min, max);
    KrObj* loose = soundObject("Loose");
    // Without autoPlay or a cube, this object stays stopped after init.
    leafOf(loose)->autoPlay = 0;
    ASSERT_EQ(krSoundAutoPlayInit(world), 0);
    // The boxed object's 2 by 2 by 1 cube sets its radius to 1.5.
    EXPECT_EQ(leafOf(boxed)->radius, 1.5);
    EXPECT_EQ(leafOf(boxed)->playState, krSoundLeafPlaying);
    EXPECT_EQ(leafOf(loose)->playState, krSoundLeafStopped);
    EXPECT_EQ(leafOf(boxed)->source->kind, krSoundKindAmbient);
    // The type 1 comes from the .wav extension.
    EXPECT_EQ(leafOf(boxed)->source->mediaType, 1);
    EXPECT_EQ(leafOf(boxed)->source->owner, boxed);
}

TEST_F(SoundObjectTest, NameOperationsActOnlyInTheSoundWorld) {
    KrObj* obj = soundObject("Bell");
    // Until this world is the sound world, play by name is refused and the leaf stays stopped.
    EXPECT_EQ(krAmbientSoundPlay("Bell", 0), -1);
    EXPECT_EQ(leafOf(obj)->playState, krSoundLeafStopped);
    krSoundSetWorld(world);
    EXPECT_TRUE(soundListHolds(leafOf(obj)->source));
    EXPECT_EQ(krAmbientSoundPlay("Bell", 0), 0);
    EXPECT_EQ(leafOf(obj)->playState, krSoundLeafPlaying);
    // The second argument sets loop: playing with 0 clears the 1 given at creation.
    EXPECT_EQ(leafOf(obj)->loop, 0);
    EXPECT_EQ(krAmbientSoundPlay("Gong", 0), -1);
}

TEST_F(SoundObjectTest, VolumeIsKeptWithinTheDevicesRange) {
    KrObj* obj = soundObject("Bell");
    krSoundSetWorld(world);
    ASSERT_EQ(krSoundSetVolume("Bell", 128), 0);
    // 128 of the device's 255 gives an intensity of 128/255, about 0.502.
    EXPECT_NEAR(leafOf(obj)->source->intensity, 0.502f, 0.0005f);
    // Values are clamped to 0..255: 300 becomes 255, giving intensity 1, and -4 becomes 0.
    ASSERT_EQ(krSoundSetVolume("Bell", 300), 0);
    EXPECT_EQ(leafOf(obj)->volume, 255);
    EXPECT_EQ(leafOf(obj)->source->intensity, 1.0f);
    ASSERT_EQ(krSoundSetVolume("Bell", -4), 0);
    EXPECT_EQ(leafOf(obj)->volume, 0);
}

TEST_F(SoundObjectTest, SuspendAndResumeLeaveAStoppedSoundStopped) {
    KrObj* obj = soundObject("Bell");
    krSoundSetWorld(world);
    // Suspending or resuming a stopped sound leaves it stopped.
    EXPECT_EQ(krSoundSuspend("Bell"), 0);
    EXPECT_EQ(leafOf(obj)->playState, krSoundLeafStopped);
    EXPECT_EQ(krSoundResume("Bell"), 0);
    EXPECT_EQ(leafOf(obj)->playState, krSoundLeafStopped);
    ASSERT_EQ(krAmbientSoundPlay("Bell", 1), 0);
    // A playing sound is suspended and then resumed to playing.
    EXPECT_EQ(krSoundSuspendAll(), 0);
    EXPECT_EQ(leafOf(obj)->playState, krSoundLeafSuspended);
    EXPECT_EQ(krSoundResumeAll(), 0);
    EXPECT_EQ(leafOf(obj)->playState, krSoundLeafPlaying);
}

TEST_F(SoundObjectTest, ObjectWhoseFirstLeafIsNoSoundIsRefusedByName) {
    KrObj* obj = nullptr;
    ASSERT_EQ(krNewKrObj(world, &obj, 1), 0);
    ASSERT_EQ(krMakeItTopObj(obj, "scene.wrl"), 0);
    obj->head.comment[1] = krStrdup("Lamp");
    krAddLeaf(obj, 0, krNewSphereLeaf());
    // Added straight to the world's list, so the object is found by name although its first leaf
    // is a sphere.
    ASSERT_EQ(krAddKrObjToKrMFObj(&world->soundObjects, obj), 0);
    krSoundSetWorld(world);
    EXPECT_EQ(krAmbientSoundPlay("Lamp", 1), -1);
    EXPECT_EQ(krSoundSuspend("Lamp"), -1);
    EXPECT_EQ(krSoundSetVolumeObj(obj, 10), -1);
    // One warning is written per refused call.
    EXPECT_EQ(capture.take(), "KrWarning: krAmbientSoundPlay: obj is not a sound Lamp\n"
                              "KrWarning: krAmbientSoundPlay: obj is not a sound Lamp\n"
                              "KrWarning: krAmbientSoundPlay: sound object has no sound leaf\n");
}

TEST_F(SoundObjectTest, AmbientVolumeFallsOffWithinTheCubeAndSpotPlaysFull) {
    const double min[3] = {-30, -30, -30}, max[3] = {30, 30, 30};
    KrObj* obj = soundObject("Bell", min, max);
    krSoundSetWorld(world);
    // Init sets the radius from the cube, and it is then overridden to 20 before the leaf's source
    // is set.
    krSoundObjInit(obj);
    leafOf(obj)->radius = 20.0;
    krSFsetSe3dSound(leafOf(obj));
    ASSERT_EQ(krAmbientSoundPlay("Bell", 1), 0);
    ASSERT_EQ(krSFrenderSeSound(world), 0);
    Kr3dSoundSource* source = leafOf(obj)->source;
    EXPECT_EQ(source->state, krSoundPlaying);
    Kr3dSoundSource* list[] = {source};
    struct {
        double distance;
        double volume;
    } cases[] = {{0.5, 1.0}, {5, 0.75}, {25, 0.0}, {40, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        const KrRotateTrans ear = placeAt({c.distance, 0, 0});
        ASSERT_EQ(krSF3dSoundSourceUpdate(list, &ear), 0);
        EXPECT_NEAR(source->volume, c.volume, 1e-9);
    }
    // Replaying as a spot changes the source's kind, and the volume at 25 becomes full.
    ASSERT_EQ(krSpotSoundPlay("Bell", 1), 0);
    ASSERT_EQ(krSFrenderSeSound(world), 0);
    EXPECT_EQ(source->kind, krSoundKindSpot);
    const KrRotateTrans far = placeAt({25, 0, 0});
    ASSERT_EQ(krSF3dSoundSourceUpdate(list, &far), 0);
    EXPECT_EQ(source->volume, 1.0);
}

TEST_F(SoundObjectTest, DeviceFinishingStopsTheLeafUntilItIsPlayedAgain) {
    KrObj* obj = soundObject("Bell");
    krSoundSetWorld(world);
    ASSERT_EQ(krAmbientSoundPlay("Bell", 1), 0);
    Kr3dSoundSource* source = leafOf(obj)->source;
    // While the device reports not finished, an update keeps the source playing.
    audioDeviceSetFinished(0);
    ASSERT_EQ(krSoundUpdate(), 0);
    EXPECT_EQ(source->state, krSoundPlaying);
    // With started set and the device finished, two updates are run before the leaf reads stopped
    // and the source idle.
    source->started = 1;
    audioDeviceSetFinished(1);
    ASSERT_EQ(krSoundUpdate(), 0);
    ASSERT_EQ(krSoundUpdate(), 0);
    EXPECT_EQ(leafOf(obj)->playState, krSoundLeafStopped);
    EXPECT_EQ(source->state, krSoundIdle);
    ASSERT_EQ(krAmbientSoundPlay("Bell", 1), 0);
    // After a new play, with started cleared, an update plays again even though the device still
    // reports finished.
    source->started = 0;
    ASSERT_EQ(krSoundUpdate(), 0);
    EXPECT_EQ(source->state, krSoundPlaying);
}

TEST_F(SoundObjectTest, AnotherSoundWorldDropsTheSourcesOfTheOldOne) {
    KrObj* obj = soundObject("Bell");
    krSoundSetWorld(world);
    EXPECT_EQ(soundListSize(), 1);
    // Setting the same world again leaves the list as it was.
    krSoundSetWorld(world); // the same world: nothing happens
    EXPECT_EQ(soundListSize(), 1);
    KrWorld* other = krNewWorld("file:///other.wrl");
    // A different world drops the old world's sources from the sound list.
    krSoundSetWorld(other);
    EXPECT_FALSE(soundListHolds(leafOf(obj)->source));
    EXPECT_EQ(soundListSize(), 0);
    krSoundSetWorld(nullptr);
    EXPECT_EQ(krDeleteWorld(other), 0);
    // With no sound world, an update is refused.
    EXPECT_EQ(krSoundUpdate(), -1);
}

TEST_F(SoundObjectTest, DeletingTheObjectTakesItOutOfTheSoundLists) {
    KrObj* obj = soundObject("Bell");
    krSoundSetWorld(world);
    ASSERT_EQ(soundListSize(), 1);
    // Deleting the object removes it both from the world's sound objects and from the sound list.
    ASSERT_EQ(krDeleteKrObj(obj), 0);
    EXPECT_EQ(world->soundObjects.count, 0);
    EXPECT_EQ(soundListSize(), 0);
}

// --- AudioClip
// --------------------------------------------------------------------------------------

class AudioClipTest : public ::testing::Test {
  protected:
    void SetUp() override {
        krResetFlags();
        world = krNewWorld("file:///scene.wrl");
        ASSERT_NE(world, nullptr);
        clip = krGFnewKrMwAudioClip();
        ASSERT_NE(clip, nullptr);
        ASSERT_EQ(krGFaddKrMwAudioClip(world, clip), 0);
        // The recorder keeps each SFBool isActive event the clip sends.
        recorder.listenTo(&clip->head.head, krGEfieldIsActive, krGEsfBool);
    }
    void TearDown() override {
        EXPECT_EQ(krDeleteWorld(world), 0);
        krResetFlags();
    }

    void set(int kind, int dataType, void* value) {
        // Goes through the generic field setter and asserts that it accepts the value.
        ASSERT_EQ(krGFsetNodeField(&clip->head.head, nullptr, kind, dataType, value), 0);
    }

    Events frameAt(double seconds) {
        // Converts seconds to the clock's time, sets the manual clock, runs one update over the
        // world's clips and returns the events of that frame.
        KrTime time{};
        krGFconvKrSFTime2KrTime(&time, &seconds);
        clock.set(time);
        EXPECT_EQ(krSFupdateAudioClip(world->audioClipNodes), 0);
        return recorder.take();
    }

    KrManualClock clock;
    EventRecorder recorder;
    KrWorld* world = nullptr;
    KrMwAudioClip* clip = nullptr;
    KrDiagnosticCapture capture;
};

TEST_F(AudioClipTest, NewClipHasEndedAtOnceAndNeverSaysItIsActive) {
    // With default times, the clip ends at its first update without ever sending isActive.
    EXPECT_EQ(frameAt(5), Events{});
    EXPECT_EQ(clip->playState, krMediaEnded);
    EXPECT_EQ(frameAt(6), Events{});
}

TEST_F(AudioClipTest, LoopingClipIsActiveBetweenStartAndStopAndSaysSoOncePerChange) {
    double start = 10, stop = 20;
    KrSFBool loop = 1;
    set(krGEfieldStartTime, krGEsfTime, &start);
    set(krGEfieldStopTime, krGEsfTime, &stop);
    set(krGEfieldLoop, krGEsfBool, &loop);
    // Before the start it is inactive. At 15 it sends TRUE once, at 16 nothing, and at the stop
    // time of 20 FALSE.
    EXPECT_EQ(frameAt(9), Events{});
    EXPECT_EQ(clip->playState, krMediaInactive);
    EXPECT_EQ(frameAt(15), (Events{"isActive TRUE"}));
    EXPECT_EQ(frameAt(16), Events{});
    EXPECT_EQ(frameAt(20), (Events{"isActive FALSE"}));
}

TEST_F(AudioClipTest, StopBeforeStartPlaysForTheDurationThenEnds) {
    double start = 10, stop = 5;
    set(krGEfieldStartTime, krGEsfTime, &start);
    set(krGEfieldStopTime, krGEsfTime, &stop);
    // A stop time before the start is not used: the clip plays for the duration of 3 from 10, so
    // it ends at 13.
    clip->duration = 3;
    EXPECT_EQ(frameAt(11), (Events{"isActive TRUE"}));
    EXPECT_EQ(frameAt(13), (Events{"isActive FALSE"}));
    EXPECT_EQ(clip->playState, krMediaEnded);
    KrSFBool loop = 1;
    set(krGEfieldLoop, krGEsfBool, &loop);
    EXPECT_EQ(clip->playState, krMediaInactive);
    EXPECT_EQ(frameAt(14), (Events{"isActive TRUE"}));
}

TEST_F(AudioClipTest, PitchCrossesTheSingleFloatFieldAsADouble) {
    double pitch = 1.5;
    set(krGEfieldPitch, krGEsfFloat, &pitch);
    // Set from a double, pitch is stored as a float.
    EXPECT_EQ(clip->pitch, 1.5f);
    int dataType = 0;
    void* value = nullptr;
    ASSERT_EQ(krGFgetNodeField(&clip->head.head, nullptr, krGEfieldPitch, &dataType, &value), 0);
    EXPECT_EQ(dataType, krGEsfFloat);
    // Read back, pitch is given as a double.
    EXPECT_EQ(*static_cast<double*>(value), 1.5);
    set(krGEfieldDescription, krGEsfString, const_cast<char*>("chime"));
    ASSERT_EQ(krGFgetNodeField(&clip->head.head, nullptr, krGEfieldDescription, &dataType, &value),
              0);
    EXPECT_STREQ(static_cast<char*>(value), "chime");
}

TEST_F(AudioClipTest, UrlIsNotGivenOutAndUnknownKindsAreRefused) {
    int dataType = 7;
    void* value = &dataType;
    // A refused get also clears both outputs, dataType and value.
    EXPECT_EQ(krGFgetNodeField(&clip->head.head, nullptr, krGEfieldUrl, &dataType, &value), -1);
    EXPECT_EQ(dataType, 0);
    EXPECT_EQ(value, nullptr);
    double anything = 0;
    EXPECT_EQ(krGFsetNodeField(&clip->head.head, nullptr, krGEfieldUrl, krGEsfFloat, &anything),
              -1);
    // One warning is written for the get and one for the set.
    EXPECT_EQ(capture.take(),
              "KrWarning: krSFgetAudioClipField : changing 'url' is not implemented yet.\n"
              "KrWarning: krSFsetAudioClipField : invalid field kind. 'url'\n");
}

TEST_F(AudioClipTest, EachFieldHasANamedGetter) {
    double start = 10, stop = 20, pitch = 1.5;
    KrSFBool loop = 1;
    set(krGEfieldStartTime, krGEsfTime, &start);
    set(krGEfieldStopTime, krGEsfTime, &stop);
    set(krGEfieldLoop, krGEsfBool, &loop);
    set(krGEfieldPitch, krGEsfFloat, &pitch);
    set(krGEfieldDescription, krGEsfString, const_cast<char*>("chime"));
    struct {
        const char* name;
        // Each getter returns a pointer to the clip's own field, which the table compares by
        // address.
        int (*getter)(KrMwAudioClip*, int*, void**);
        int dataType;
        const void* place;
    } cases[] = {
        {"startTime", krSFgetAudioClipStartTime, krGEsfTime, &clip->startTime},
        {"stopTime", krSFgetAudioClipStopTime, krGEsfTime, &clip->stopTime},
        {"loop", krSFgetAudioClipLoop, krGEsfBool, &clip->loop},
        {"pitch", krSFgetAudioClipPitch, krGEsfFloat, &clip->pitchReadOut},
        {"description", krSFgetAudioClipDescription, krGEsfString, clip->description},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int dataType = 0;
        void* value = nullptr;
        ASSERT_EQ(c.getter(clip, &dataType, &value), 0);
        EXPECT_EQ(dataType, c.dataType);
        EXPECT_EQ(value, c.place);
    }
    EXPECT_EQ(clip->pitchReadOut, 1.5);
    EXPECT_STREQ(clip->description, "chime");
}

// --- Sound node
// -----------------------------------------------------------------------------------

class SoundNodeTest : public AudioClipTest {
  protected:
    void SetUp() override {
        AudioClipTest::SetUp();
        krSetCurrentWorld(world);
        ASSERT_EQ(krNewKrObj(world, &obj, 1), 0);
        // Marked as a Sound object so that the node-field calls on it reach the Sound handler.
        obj->head.vrmlType = krGESound;
        ASSERT_EQ(krMakeItTopObj(obj, "scene.wrl"), 0);
        sound = krGFnewKrMwSound();
        ASSERT_NE(sound, nullptr);
        sound->audioClip = clip;
        ASSERT_EQ(krGFaddKrMwSound(world, sound), 0);
        // The sound node is the object's first leaf.
        krAddLeaf(obj, 0, &sound->shape.head);
    }
    void TearDown() override {
        // The sound and current worlds are cleared before the base fixture deletes the world.
        krSoundSetWorld(nullptr);
        krSetCurrentWorld(nullptr);
        AudioClipTest::TearDown();
    }

    KrObj* obj = nullptr;
    KrMwSound* sound = nullptr;
};

TEST_F(SoundNodeTest, FloatFieldsGoToTheLeafAndItsSourceAndComeBackAsDoubles) {
    struct {
        int kind;
        double value;
        // Member pointers let one loop check the same field on the node and on its source.
        float KrMwSound::*leaf;
        float Kr3dSoundSource::*source;
    } cases[] = {
        {krGEfieldIntensity, 0.25, &KrMwSound::intensity, &Kr3dSoundSource::intensity},
        {krGEfieldPriority, 0.5, &KrMwSound::priority, &Kr3dSoundSource::priority},
        {krGEfieldMinFront, 2, &KrMwSound::minFront, &Kr3dSoundSource::minFront},
        {krGEfieldMaxFront, 20, &KrMwSound::maxFront, &Kr3dSoundSource::maxFront},
        {krGEfieldMinBack, 3, &KrMwSound::minBack, &Kr3dSoundSource::minBack},
        {krGEfieldMaxBack, 30, &KrMwSound::maxBack, &Kr3dSoundSource::maxBack},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // Each float is passed as a double, stored as a float on both the node and its source, and
        // read back as a double.
        ASSERT_EQ(krGFsetNodeField(&obj->head, nullptr, c.kind, krGEsfFloat, &c.value), 0);
        EXPECT_EQ(sound->*c.leaf, float(c.value));
        EXPECT_EQ(sound->source->*c.source, float(c.value));
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        int dataType = 0;
        void* value = nullptr;
        ASSERT_EQ(krGFgetNodeField(&obj->head, nullptr, c.kind, &dataType, &value), 0);
        EXPECT_EQ(dataType, krGEsfFloat);
        EXPECT_EQ(*static_cast<double*>(value), c.value);
    }
    KrSFVec3f direction = {1, 0, 0};
    ASSERT_EQ(krGFsetNodeField(&obj->head, nullptr, krGEfieldDirection, krGEsfVec3f, &direction),
              0);
    EXPECT_EQ(sound->source->direction.x, 1.0);
}

TEST_F(SoundNodeTest, NamedSettersReachTheLeafAndItsSourceWithoutABackup) {
    using Setter = int (*)(KrObj*, int, void*);
    struct {
        const char* name;
        Setter setter;
        double value;
        float KrMwSound::*leaf;
        float Kr3dSoundSource::*source;
    } floats[] = {
        {"intensity", krSFsetMwSoundIntensity, 0.25, &KrMwSound::intensity,
         &Kr3dSoundSource::intensity},
        {"priority", krSFsetMwSoundPriority, 0.5, &KrMwSound::priority, &Kr3dSoundSource::priority},
        {"minFront", krSFsetMwSoundMinFront, 2, &KrMwSound::minFront, &Kr3dSoundSource::minFront},
        {"maxFront", krSFsetMwSoundMaxFront, 20, &KrMwSound::maxFront, &Kr3dSoundSource::maxFront},
        {"minBack", krSFsetMwSoundMinBack, 3, &KrMwSound::minBack, &Kr3dSoundSource::minBack},
        {"maxBack", krSFsetMwSoundMaxBack, 30, &KrMwSound::maxBack, &Kr3dSoundSource::maxBack},
    };
    // The field setter keeps old values for an authoring trial; the named
    // setters are what it calls after that, and keep nothing.
    Auth_BackUpStart();
    for (auto& c : floats) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.setter(obj, krGEsfFloat, &c.value), 0);
        EXPECT_EQ(sound->*c.leaf, float(c.value));
        EXPECT_EQ(sound->source->*c.source, float(c.value));
    }
    KrSFBool spatialize = 1;
    ASSERT_EQ(krSFsetMwSoundSpatialize(obj, krGEsfBool, &spatialize), 0);
    EXPECT_EQ(sound->spatialize, 1);
    EXPECT_EQ(sound->source->spatialize, 1);
    KrSFVec3f direction{1, 0, 0}, location{0, 2, 0};
    ASSERT_EQ(krSFsetMwSoundDirection(obj, krGEsfVec3f, &direction), 0);
    ASSERT_EQ(krSFsetMwSoundLocation(obj, krGEsfVec3f, &location), 0);
    EXPECT_EQ(sound->direction.x, 1.0);
    EXPECT_EQ(sound->source->direction.x, 1.0);
    EXPECT_EQ(sound->location.y, 2.0);
    EXPECT_EQ(sound->source->location.y, 2.0);
    EXPECT_EQ(obj->head.backupList, nullptr);
    Auth_BackUpStop();
    EXPECT_EQ(sound->intensity, 0.25f);

    // A value of another type is refused, and so is an object without its leaf.
    EXPECT_EQ(krSFsetMwSoundDirection(obj, krGEsfFloat, &location), -1);
    EXPECT_EQ(capture.take(), "KrWarning: krSFsetMwSoundDirection : wrong data type for "
                              "'direction'.\n");
    KrObj* bare = nullptr;
    ASSERT_EQ(krNewKrObj(world, &bare, 1), 0);
    ASSERT_EQ(krMakeItTopObj(bare, "scene.wrl"), 0);
    // An object with no leaf is refused without any warning.
    EXPECT_EQ(krSFsetMwSoundLocation(bare, krGEsfVec3f, &location), -1);
    EXPECT_EQ(capture.take(), "");
}

TEST_F(SoundNodeTest, ObjectWithoutItsSoundLeafRefusesTheFields) {
    KrObj* bare = nullptr;
    ASSERT_EQ(krNewKrObj(world, &bare, 1), 0);
    bare->head.vrmlType = krGESound;
    ASSERT_EQ(krMakeItTopObj(bare, "scene.wrl"), 0);
    double value = 1;
    // Without its sound leaf, both set and get are refused silently.
    EXPECT_EQ(krSFsetMwSoundField(&bare->head, krGEfieldIntensity, krGEsfFloat, &value), -1);
    int dataType = 0;
    void* out = nullptr;
    EXPECT_EQ(krSFgetMwSoundField(&bare->head, krGEfieldIntensity, &dataType, &out), -1);
    EXPECT_EQ(capture.take(), "");
    // Changing the source field is refused with a warning.
    EXPECT_EQ(krSFsetMwSoundField(&obj->head, krGEfieldSource, krGEsfNode, clip), -1);
    EXPECT_EQ(capture.take(),
              "KrWarning: krSFsetMwSoundField : changing 'source' is not implemented yet.\n");
}

TEST_F(SoundNodeTest, CopyHasItsOwnSourceNoWorldAndTheSameClip) {
    KrMwSound* copy = krGFnewCopyKrMwSound(sound);
    ASSERT_NE(copy, nullptr);
    // The copy gets a source of its own, is in no world, and points at the same clip.
    EXPECT_NE(copy->source, nullptr);
    EXPECT_NE(copy->source, sound->source);
    EXPECT_EQ(copy->world, nullptr);
    EXPECT_EQ(copy->audioClip, clip);
    EXPECT_EQ(krGFdeleteKrMwSound(copy), 0);
}

TEST_F(SoundNodeTest, FinishedSourceEndsItsClip) {
    krSoundSetWorld(world);
    // Choosing the sound world makes the node's source the VRML 2.0 kind.
    EXPECT_EQ(sound->source->kind, krSoundKindVrml2);
    double start = 10, stop = 5;
    set(krGEfieldStartTime, krGEsfTime, &start);
    set(krGEfieldStopTime, krGEsfTime, &stop);
    // The duration of -1 is used with the stop time of 5, before the start of 10.
    clip->duration = -1;
    // The frame at 11 starts the clip.
    frameAt(11);
    ASSERT_EQ(krSFrenderMwSound(world->soundNodes), 0);
    EXPECT_EQ(sound->source->state, krSoundPlaying);
    // Forcing the source to finished makes the next render end the clip and turn the source idle.
    sound->source->state = krSoundFinished;
    ASSERT_EQ(krSFrenderMwSound(world->soundNodes), 0);
    EXPECT_EQ(clip->playState, krMediaEnded);
    EXPECT_EQ(sound->source->state, krSoundIdle);
    recorder.take();
    // The following frame sends FALSE once, and the clip stays ended.
    EXPECT_EQ(frameAt(12), (Events{"isActive FALSE"}));
    EXPECT_EQ(clip->playState, krMediaEnded);
}

TEST_F(SoundNodeTest, LevelOfDetailNeverEndsASuspension) {
    // State 0 and then level-of-detail state 0 leave the source suspended.
    ASSERT_EQ(krSFsetMwSoundState(sound, 0), 0);
    ASSERT_EQ(krSFsetMwSoundLODState(sound, 0), 0);
    EXPECT_EQ(sound->source->state, krSoundSuspended);
    // Level of detail 1 leaves the suspension in place; only state 1 ends it, leaving the source
    // idle.
    ASSERT_EQ(krSFsetMwSoundLODState(sound, 1), 0);
    EXPECT_EQ(sound->source->state, krSoundSuspended);
    ASSERT_EQ(krSFsetMwSoundState(sound, 1), 0);
    EXPECT_EQ(sound->source->state, krSoundIdle);
}

} // namespace
