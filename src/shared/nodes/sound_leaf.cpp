/*
 * Lets a host control VRML 1.0 sound objects, whose first leaf is a KrSoundLeaf, and turns their
 * requests into the state of each leaf's 3D sound source. Play, stop, volume, suspend and resume
 * only write the leaf's request fields, whether the object is found by name in the sound world or
 * passed directly. krSFrenderSeSound then copies those requests into each leaf's Kr3dSoundSource
 * once a frame, and the shared sound-source code sets its volume. krSoundObjInit, or
 * krSoundAutoPlayInit for a whole world, must run first, because it fills in the leaf's radius and
 * the source's intensity, file and media type.
 */
#include "nodes/sound_leaf.h"

#include <algorithm>
#include <cmath>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "host/url_cache.h"
#include "nodes/attr_node.h"
#include "nodes/sound_source.h"
#include "scene/bounding_cube.h"
#include "scene/leaf.h"
#include "scene/object.h"
#include "scene/transform.h"
#include "scene/world.h"

namespace {

// Used as a leaf's radius before krSoundObjInit measures its bounding cube, and as the radius of
// any object that has no cube.
constexpr double kDefaultRadius = 20.0;
// The top of the 0 to 255 volume scale; dividing by 255.0 maps it to an intensity of 1.
constexpr int kFullVolume = 255;

// Null for a null object or for any first leaf that is not a sound leaf, so callers can treat both
// cases the same.
KrSoundLeaf* soundLeafOf(KrObj* obj) {
    return obj != nullptr && krIsSoundLeaf(obj->firstLeaf)
               ? reinterpret_cast<KrSoundLeaf*>(obj->firstLeaf)
               : nullptr;
}

// The sound object of the name in the sound world, when that world is the
// current one and the object's first leaf is a sound leaf.
KrObj* soundObjectNamed(const char* name) {
    // Lookups by name only succeed while the current world is the one whose sounds play, so a name
    // never reaches an object in some other world.
    KrWorld* world = krGetCurrentWorld();
    if (world == nullptr || world != krSFgetSoundWorld())
        return nullptr;
    KrObj* obj = krGetSoundByName(world, name);
    if (obj == nullptr)
        return nullptr;
    if (obj->firstLeaf == nullptr) {
        krWarning("krAmbientSoundPlay: sound object %s has no sound leaf", name);
        return nullptr;
    }
    if (!krIsSoundLeaf(obj->firstLeaf)) {
        krWarning("krAmbientSoundPlay: obj is not a sound %s", name);
        return nullptr;
    }
    return obj;
}

// The sound leaf the play, stop and volume operations act on. Another kind of
// first leaf is refused as well: its record has no play state to write.
KrSoundLeaf* playableLeaf(KrObj* obj) {
    if (obj == nullptr)
        return nullptr;
    KrSoundLeaf* leaf = soundLeafOf(obj);
    if (leaf == nullptr)
        krWarning("krAmbientSoundPlay: sound object has no sound leaf");
    return leaf;
}

// Only records the request; the sound source starts playing at the next frame step, when
// renderSoundObject reads playState, spot and loop.
int play(KrObj* obj, int loop, int spot) {
    KrSoundLeaf* leaf = playableLeaf(obj);
    if (leaf == nullptr)
        return -1;
    leaf->playState = krSoundLeafPlaying;
    leaf->spot = spot;
    leaf->loop = loop;
    return 0;
}

// The operation runs only when the name resolves; otherwise the result is -1 and nothing changes.
template <typename Operation> int byName(const char* name, Operation operation) {
    KrObj* obj = soundObjectNamed(name);
    return obj != nullptr ? operation(obj) : -1;
}

// Walks the current world, not the sound world, and ignores each operation's result; -1 only when
// there is no current world.
template <typename Operation> int onEverySoundObject(Operation operation) {
    KrWorld* world = krGetCurrentWorld();
    if (world == nullptr)
        return -1;
    for (int i = 0; i < world->soundObjects.count; ++i)
        operation(world->soundObjects.obj[i]);
    return 0;
}

// The leaf's playState is the request and the source's state is what the device does with it. A
// Suspended or Stopped leaf leaves the source Idle, and file, loop and position are copied only
// for a source that is Playing.
void renderSoundObject(KrObj* obj) {
    KrSoundLeaf* leaf = soundLeafOf(obj);
    if (leaf == nullptr || leaf->source == nullptr)
        return;
    Kr3dSoundSource& source = *leaf->source;
    // A finished source is reported once: the leaf becomes Stopped, so it stays silent until
    // something asks it to play again.
    if (source.state == krSoundFinished) {
        leaf->playState = krSoundLeafStopped;
        source.state = krSoundIdle;
    } else {
        source.state = leaf->playState == krSoundLeafPlaying ? krSoundPlaying : krSoundIdle;
    }
    if (source.state != krSoundPlaying)
        return;
    source.soundFile = leaf->soundFile;
    source.loop = leaf->loop;
    // The source sits at the centre of the object's local bounding cube, carried into world space.
    // For example, a cube from (0,0,0) to (2,4,6) centres at (1,2,3) before the transform is
    // applied; with no cube the object's own origin is used.
    source.worldTransform = krGFgetWorldRT(obj);
    KrSFVec3f centre = {0, 0, 0};
    if (const boundingCube* cube = krGetBoundingCube(obj); cube != nullptr)
        centre = {(cube->local_min[0] + cube->local_max[0]) / 2,
                  (cube->local_min[1] + cube->local_max[1]) / 2,
                  (cube->local_min[2] + cube->local_max[2]) / 2};
    krMultTransRT(source.worldTransform, centre, source.worldTransform.t);
    // The kind is chosen on every frame, so whichever of the ambient or spot play calls came last
    // decides how the volume is computed.
    source.kind = leaf->spot != 0 ? krSoundKindSpot : krSoundKindAmbient;
}

} // namespace

// --- Leaves and the list -------------------------------------------------------------------

std::size_t soundLeafSize() {
    return sizeof(KrSoundLeaf);
}

// A new leaf is stopped, at full volume and with the default radius, and owns a fresh 3D sound
// source.
KrLeaf* krNewSoundLeaf() {
    KrLeaf* made = krNewShape(krSoundLeaf);
    if (made == nullptr)
        return nullptr;
    auto* leaf = reinterpret_cast<KrSoundLeaf*>(made);
    std::fill(std::begin(leaf->unused), std::end(leaf->unused), 0);
    leaf->soundFile = nullptr;
    leaf->autoPlay = 0;
    leaf->loop = 0;
    leaf->playState = krSoundLeafStopped;
    leaf->spot = 0;
    leaf->volume = kFullVolume;
    leaf->radius = kDefaultRadius;
    leaf->source = krSFnewKr3dSoundSource();
    return made;
}

// Takes the owning object out of its world's sound-object list before releasing the file and
// source, so the frame step never reaches a leaf with no source.
int krDeleteSoundLeaf(KrLeaf* made) {
    if (made == nullptr)
        return -1;
    auto* leaf = reinterpret_cast<KrSoundLeaf*>(made);
    if (KrObj* owner = made->owner; owner != nullptr && owner->head.world != nullptr)
        krRemoveKrObjFromKrMFObj(&owner->head.world->soundObjects, owner);
    krDeleteUrlHash(leaf->soundFile);
    leaf->soundFile = nullptr;
    krSFdeleteKr3dSoundSource(leaf->source);
    leaf->source = nullptr;
    return 0;
}

int krIsSoundLeaf(const KrLeaf* leaf) {
    return leaf != nullptr && leaf->leafType == krSoundLeaf ? 1 : 0;
}

// After the object joins the list, the URL cache is asked for the local copy of its sound file, so
// the file is fetched before anything plays.
int krAddSoundObj(KrWorld* world, KrObj* obj) {
    KR_RECORD_REQUIRE(world != nullptr && obj != nullptr);
    const int result = krAddKrObjToKrMFObj(&world->soundObjects, obj);
    if (KrSoundLeaf* leaf = soundLeafOf(obj); leaf != nullptr && leaf->soundFile != nullptr)
        krGetLocalFile(leaf->soundFile);
    return result;
}

// Returns the first object in list order whose second comment string equals the name; objects with
// no such string are skipped.
KrObj* krGetSoundByName(KrWorld* world, const char* name) {
    if (world == nullptr || name == nullptr)
        return nullptr;
    for (int i = 0; i < world->soundObjects.count; ++i) {
        KrObj* obj = world->soundObjects.obj[i];
        if (obj != nullptr && obj->head.comment[1] != nullptr &&
            krStrcmp(obj->head.comment[1], name) == 0)
            return obj;
    }
    return nullptr;
}

// --- Module entry points ---------------------------------------------------------------------

int krSoundInit() {
    return 0;
}

int krSoundExit() {
    // Dropping the sound world stops every source on the sound list and empties it.
    krSoundSetWorld(nullptr);
    return 0;
}

int krSoundSetWorld(KrWorld* world) {
    krSFsetSoundWorld(world);
    return 0;
}

int krSoundUpdate() {
    KrWorld* world = krSFgetSoundWorld();
    // -1 when no world has been chosen with krSoundSetWorld.
    return world != nullptr ? krSFupdateSound(world) : -1;
}

int krSoundAutoPlayInit(KrWorld* world) {
    if (world == nullptr) {
        krWarning("krSoundAutoPlay: world is NULL");
        return -1;
    }
    for (int i = 0; i < world->soundObjects.count; ++i)
        krSoundObjInit(world->soundObjects.obj[i]);
    return 0;
}

// Prepares one sound object: the play request comes from autoPlay, the radius is half the bounding
// cube's diagonal, and the values are copied into the source.
int krSoundObjInit(KrObj* obj) {
    if (obj == nullptr)
        return -1;
    if (obj->firstLeaf == nullptr) {
        krWarning("krSoundAutoPlay: sound is NULL");
        return -1;
    }
    KrSoundLeaf* leaf = soundLeafOf(obj);
    if (leaf == nullptr)
        return -1; // another kind of leaf has no sound to prepare
    leaf->playState = leaf->autoPlay != 0 ? krSoundLeafPlaying : krSoundLeafStopped;
    leaf->radius = kDefaultRadius;
    if (const boundingCube* cube = krGetBoundingCube(obj); cube != nullptr) {
        double squares = 0.0;
        for (int axis = 0; axis < 3; ++axis) {
            const double side = cube->local_max[axis] - cube->local_min[axis];
            squares += side * side;
        }
        // For example, a 2 by 2 by 2 cube has a diagonal of sqrt(12), about 3.46, which gives a
        // radius of about 1.73; ambient volume falls to zero at that distance.
        leaf->radius = std::sqrt(squares) / 2;
    }
    krSFsetSe3dSound(leaf);
    return 0;
}

int krSFsetSe3dSound(KrSoundLeaf* leaf) {
    KR_RECORD_REQUIRE(leaf != nullptr);
    Kr3dSoundSource* source = leaf->source;
    if (source == nullptr)
        return 0;
    source->owner = leaf->shape.head.owner;
    // A volume of 128 gives an intensity of about 0.502.
    source->intensity = static_cast<float>(leaf->volume / 255.0);
    source->radius = leaf->radius;
    source->soundFile = leaf->soundFile;
    // Always ambient here; renderSoundObject switches to spot each frame when the leaf's spot flag
    // is set.
    source->kind = krSoundKindAmbient;
    return krSF3dSoundSourceSetMediaType(source);
}

// --- Playing by name ---------------------------------------------------------------------------

int krAmbientSoundPlayObj(KrObj* obj, int loop) {
    return play(obj, loop, 0);
}

int krSpotSoundPlayObj(KrObj* obj, int loop) {
    return play(obj, loop, 1);
}

int krSoundStopObj(KrObj* obj) {
    KrSoundLeaf* leaf = playableLeaf(obj);
    if (leaf == nullptr)
        return -1;
    leaf->playState = krSoundLeafStopped;
    return 0;
}

// Out-of-range volumes are clamped rather than refused: 300 becomes 255 and -5 becomes 0.
int krSoundSetVolumeObj(KrObj* obj, int volume) {
    KrSoundLeaf* leaf = playableLeaf(obj);
    if (leaf == nullptr)
        return -1;
    // The device takes 0 to 255; anything else would make an intensity
    // outside 0 to 1.
    leaf->volume = std::clamp(volume, 0, kFullVolume);
    // The clamped volume is kept on the leaf even when there is no source to receive it.
    if (leaf->source == nullptr)
        return -1;
    leaf->source->intensity = static_cast<float>(leaf->volume / 255.0);
    return 0;
}

// Only Playing and CountedPlaying leaves are suspended; any other state is left alone and the call
// still returns 0.
int krSoundSuspendObj(KrObj* obj) {
    KrSoundLeaf* leaf = soundLeafOf(obj);
    if (leaf == nullptr)
        return -1;
    if (leaf->playState == krSoundLeafPlaying || leaf->playState == krSoundLeafCountedPlaying)
        leaf->playState = krSoundLeafSuspended;
    return 0;
}

// Resuming always gives plain Playing, even for a leaf that was CountedPlaying before it was
// suspended.
int krSoundResumeObj(KrObj* obj) {
    KrSoundLeaf* leaf = soundLeafOf(obj);
    if (leaf == nullptr)
        return -1;
    if (leaf->playState == krSoundLeafSuspended)
        leaf->playState = krSoundLeafPlaying;
    return 0;
}

int krAmbientSoundPlay(const char* name, int loop) {
    return byName(name, [loop](KrObj* obj) { return krAmbientSoundPlayObj(obj, loop); });
}
int krSpotSoundPlay(const char* name, int loop) {
    return byName(name, [loop](KrObj* obj) { return krSpotSoundPlayObj(obj, loop); });
}
int krSoundStop(const char* name) {
    return byName(name, krSoundStopObj);
}
int krSoundSetVolume(const char* name, int volume) {
    return byName(name, [volume](KrObj* obj) { return krSoundSetVolumeObj(obj, volume); });
}
int krSoundSuspend(const char* name) {
    return byName(name, krSoundSuspendObj);
}
int krSoundResume(const char* name) {
    return byName(name, krSoundResumeObj);
}
int krSoundSuspendAll() {
    return onEverySoundObject(krSoundSuspendObj);
}
int krSoundResumeAll() {
    return onEverySoundObject(krSoundResumeObj);
}

// --- Frame step ----------------------------------------------------------------------------------

int krSFrenderSeSound(KrWorld* world) {
    if (world == nullptr)
        return 0;
    for (int i = 0; i < world->soundObjects.count; ++i)
        renderSoundObject(world->soundObjects.obj[i]);
    return 0;
}
