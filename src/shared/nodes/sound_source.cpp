/*
 * Keeps the shared list of 3D sound sources for the sound world and runs the per-frame mixing step
 * over it. krSFsetSoundWorld rebuilds the list from a world's VRML 2 Sound nodes and VRML 1.0
 * sound leaves. Sources created while the sound world is current join the list by themselves, and
 * clearing a source takes it off. Each frame, krSFupdateSound marks sources the device reports as
 * ended, runs the AudioClip, Sound and sound-leaf frame steps, and uses the active camera as the
 * ear. It then computes every source's volume (and pan for VRML 2) and rebuilds the sorted list
 * that krSF3dSoundSourceSorted hands out.
 */
#include "nodes/sound_source.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "base/diagnostics.h"
#include "base/matrix_reduce.h"
#include "base/memory.h"
#include "host/audio_device.h"
#include "host/url_cache.h"
#include "host/url_names.h"
#include "nodes/attr_node.h"
#include "nodes/camera.h"
#include "nodes/movie_texture.h"
#include "nodes/sound.h"
#include "nodes/sound_leaf.h"
#include "scene/box_containment.h"
#include "scene/leaf.h"
#include "scene/object.h"
#include "scene/scene_state.h"
#include "scene/transform.h"
#include "scene/world.h"

namespace {

SoundWorld& soundWorld() {
    return sceneState().sound;
}

// Null and duplicate pointers are ignored, so a source is listed at most once however often it is
// added.
void putOnSoundList(Kr3dSoundSource* source) {
    std::vector<Kr3dSoundSource*>& sources = soundWorld().sources;
    if (source != nullptr && std::find(sources.begin(), sources.end(), source) == sources.end())
        sources.push_back(source);
}

// Removes the source from both the vector and the linked list that sortSources last built through
// each source's next pointer.
void takeOffSoundList(const Kr3dSoundSource* source) {
    SoundWorld& sound = soundWorld();
    std::erase(sound.sources, source);
    // The sorted list of the last frame must not lead to a source that goes.
    for (Kr3dSoundSource** link = &sound.sortedHead; *link != nullptr; link = &(*link)->next)
        if (*link == source) {
            *link = source->next;
            break;
        }
}

KrSFVec3f sum(const KrSFVec3f& a, const KrSFVec3f& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
KrSFVec3f difference(const KrSFVec3f& a, const KrSFVec3f& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
double length(const KrSFVec3f& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// How far the ear's offset (z along the axis, r off it) must be scaled to
// reach the ellipse with front extent f and back extent b; 1 or more means
// inside. The sums and products of the extents are single precision, as the
// extents are. An ellipse without extent holds no ear: 0. An ear at the
// source is inside every ellipse that has one.
double ellipseFactor(double z, double r, float f, float b) {
    // a is half the ellipse's length along the axis and c is how far its centre lies from the
    // source toward the front; its semi-minor axis squared is f times b. The result is the larger
    // root t of t*t*A + 2*t*B + C = 0, where t scales the ear's offset onto the ellipse. For
    // example, with f = b = 10, an ear at z = 5 gives A = 0.25, B = 0, C = -1 and t = 2 (inside),
    // and an ear at z = 20 gives t = 0.5 (outside).
    const float a = (f + b) * 0.5f;
    const float c = (f - b) * 0.5f;
    const float fb = f * b;
    const float aa = a * a;
    if (!(fb > 0.0f) || !(aa > 0.0f))
        return 0.0;
    const double A = z * z / double(aa) + r * r / double(fb);
    if (A <= 0.0)
        return HUGE_VAL;
    const double B = -z * double(c) / double(aa);
    const double C = double(c * c) / double(aa) - 1.0;
    const double discriminant = B * B - A * C;
    if (discriminant < 0.0)
        return 0.0;
    return (-B + std::sqrt(discriminant)) / A;
}

// The angles of the direction: theta from the z axis, phi around it.
void directionAngles(const KrSFVec3f& d, double& theta, double& phi) {
    // The clamp keeps acos defined when rounding pushes a unit component just past 1.
    theta = std::acos(std::clamp(d.z, -1.0, 1.0));
    if (d.x > 0)
        phi = std::atan(d.y / d.x);
    else if (d.x < 0)
        phi = std::atan(d.y / d.x) + std::numbers::pi;
    else if (d.y > 0)
        phi = std::numbers::pi / 2;
    else if (d.y < 0)
        phi = 4.71238898038469;
    else
        phi = 0.0;
}

// Writes the volume for this frame; nothing without an ear or when the source is not Playing is
// heard.
void computeVolumeAndPan(Kr3dSoundSource& source, const KrRotateTrans* ear) {
    if (ear == nullptr || source.state != krSoundPlaying) {
        source.volume = 0.0;
        return;
    }
    const KrSFVec3f& earPosition = ear->t;
    const KrSFVec3f& position = source.worldTransform.t;
    switch (source.kind) {
    case krSoundKindAmbient: {
        // An ambient sound is heard only while the ear lies inside the bounding cube of the
        // source's owner object.
        if (source.owner == nullptr || krIntersectPointAndBCube(earPosition, source.owner) == 0) {
            source.volume = 0.0;
            return;
        }
        const double d = length(difference(position, earPosition));
        if (d < 1.0) {
            source.volume = source.intensity;
            return;
        }
        // Falls off linearly from full intensity within 1 unit to zero at the radius. For example,
        // with intensity 1, radius 20 and a distance of 5, the volume is 0.75; beyond the radius
        // it is held at 0.
        const double volume =
            source.radius > 0.0 ? source.intensity * (source.radius - d) / source.radius : 0.0;
        source.volume = std::max(volume, 0.0);
        return;
    }
    // Spot sounds play at full intensity wherever the ear is.
    case krSoundKindSpot:
        source.volume = source.intensity;
        return;
    case krSoundKindVrml2: {
        const float gain = soundEllipsoidGain(source, source.worldTransform, earPosition);
        // At the outer ellipse soundEllipsoidGain returns exactly 0.1, so a gain at or below 0.1
        // is treated as outside and silent.
        if (gain <= 0.1f) {
            source.volume = 0.0;
            return;
        }
        source.volume = source.intensity * gain;
        if (source.spatialize == 0)
            return;
        const double d = length(difference(position, earPosition));
        KrRotateTrans toEar;
        krRTInverse(*ear, toEar);
        KrSFVec3f q;
        krMultTransRT(toEar, sum(position, source.location), q);
        // The pan is the source's sideways coordinate in the ear's frame divided by its distance;
        // a source practically at the ear is centred.
        source.pan = d < 0.001 ? 0.0 : q.x / d;
        return;
    }
    default:
        return;
    }
}

// Highest key first; a source goes before the first one whose key is smaller,
// so equal keys keep the order of the list.
void sortSources(std::span<Kr3dSoundSource* const> sources) {
    // Rebuilds the linked list from scratch through each source's next pointer, with the most
    // important source first. Priority outweighs volume: a priority of 1 with volume 0.5 gives key
    // 10000.5, which ranks above priority 0 with volume 1 (key 1).
    Kr3dSoundSource*& sortedHead = soundWorld().sortedHead;
    sortedHead = nullptr;
    for (Kr3dSoundSource* source : sources) {
        source->sortKey = source->priority * 10000.0 + source->volume;
        Kr3dSoundSource** link = &sortedHead;
        while (*link != nullptr && (*link)->sortKey >= source->sortKey)
            link = &(*link)->next;
        source->next = *link;
        *link = source;
    }
}

// Resets every field and then sets the non-zero defaults. A length of -1 means not yet measured,
// and a device handle of -1 means no device channel.
void initFields(Kr3dSoundSource& source) {
    source = Kr3dSoundSource{};
    krRTIdentity(source.worldTransform);
    source.pitch = 1.0f;
    source.intensity = 1.0f;
    source.priority = 1.0f;
    source.minFront = 1.0f;
    source.maxFront = 10.0f;
    source.minBack = 1.0f;
    source.maxBack = 10.0f;
    source.spatialize = 1;
    source.direction = {0, 0, 1};
    source.unused = 1;
    source.length = -1;
    source.deviceHandle = -1;
}

} // namespace

// --- Records ----------------------------------------------------------------------------

Kr3dSoundSource* krSFnewKr3dSoundSource() {
    // A new source joins the sound list only while the sound world is the current world; otherwise
    // krSFsetSoundWorld picks it up when that world is chosen.
    Kr3dSoundSource* source =
        newRecord(__func__, kNodeNoMemory, krSFinitKr3dSoundSource, krSFclearKr3dSoundSource);
    if (KrWorld* world = soundWorld().world;
        source != nullptr && world != nullptr && krGetCurrentWorld() == world)
        putOnSoundList(source);
    return source;
}

int krSFinitKr3dSoundSource(Kr3dSoundSource* source) {
    KR_RECORD_REQUIRE(source != nullptr);
    initFields(*source);
    return 0;
}

int krSFclearKr3dSoundSource(Kr3dSoundSource* source) {
    KR_RECORD_REQUIRE(source != nullptr);
    // Only a source holding a device channel is stopped. initFields then resets the handle to -1,
    // so clearing twice never stops the source twice.
    if (source->deviceHandle >= 0)
        krSF3dSoundSourceStop(source);
    takeOffSoundList(source);
    krFree(source->description);
    initFields(*source);
    return 0;
}

int krSFdeleteKr3dSoundSource(Kr3dSoundSource* source) {
    if (source == nullptr)
        return 0;
    // The record is freed only after a clear that succeeded.
    if (krSFclearKr3dSoundSource(source) != 0)
        return -1;
    krFree(source);
    return 0;
}

Kr3dSoundSource* krSFnewCopyKr3dSoundSource(const Kr3dSoundSource* source) {
    KR_RECORD_REQUIRE(source != nullptr);
    auto* copy = static_cast<Kr3dSoundSource*>(krMalloc(sizeof(Kr3dSoundSource)));
    if (copy == nullptr) {
        krWarning("krSFnewCopyKr3dSoundSource: can not allocate memory.");
        return nullptr;
    }
    *copy = Kr3dSoundSource{};
    krSFcopyKr3dSoundSource(copy, source);
    // A zero handle would name a device channel that the copy does not have.
    copy->deviceHandle = -1;
    return copy;
}

int krSFcopyKr3dSoundSource(Kr3dSoundSource* dst, const Kr3dSoundSource* src) {
    KR_RECORD_REQUIRE(dst != nullptr && src != nullptr);
    krWarning("%s : not implemented yet.", "krSFcopyKr3dSoundSource");
    return 0;
}

int krSFshallowCopyKr3dSoundSource(Kr3dSoundSource* dst, const Kr3dSoundSource* src) {
    KR_RECORD_REQUIRE(dst != nullptr && src != nullptr);
    krWarning("%s : not implemented yet.", "krSFshallowCopyKr3dSoundSource");
    return 0;
}

// --- Sound world and frame ---------------------------------------------------------------

int krSFsetSoundWorld(KrWorld* world) {
    // Choosing the same world again keeps the list and leaves playback as it is. Any change stops
    // every listed source and builds the list again from the new world.
    SoundWorld& sound = soundWorld();
    if (world == sound.world)
        return 0;
    sound.world = world;
    for (Kr3dSoundSource* source : sound.sources)
        krSF3dSoundSourceStopCB(source);
    sound.sources.clear();
    sound.sortedHead = nullptr;
    if (world == nullptr)
        return 0;
    for (tagSNode* cell = world->soundNodes; cell != nullptr; cell = cell->next) {
        auto* sound = static_cast<KrMwSound*>(cell->data);
        if (sound == nullptr)
            continue;
        // Each VRML 2 Sound first copies its field values into its source, then the source is
        // listed.
        krSFsetMw3dSound(sound);
        putOnSoundList(sound->source);
    }
    for (int i = 0; i < world->soundObjects.count; ++i) {
        KrObj* object = world->soundObjects.obj[i];
        if (object == nullptr || !krIsSoundLeaf(object->firstLeaf))
            continue;
        putOnSoundList(reinterpret_cast<KrSoundLeaf*>(object->firstLeaf)->source);
    }
    return 0;
}

KrWorld* krSFgetSoundWorld() {
    return soundWorld().world;
}

int krSFupdateSound(KrWorld* world) {
    KR_RECORD_REQUIRE(world != nullptr);
    // Ends are marked before the frame steps run, so renderSoundObject sees Finished this same
    // frame and resets the leaf to Stopped.
    for (Kr3dSoundSource* source : soundWorld().sources)
        if (source->started != 0 && krSF3dSoundSourceIsEnd(source) != 0)
            source->state = krSoundFinished;
    krSFupdateAudioClip(world->audioClipNodes);
    krSFrenderMwSound(world->soundNodes);
    krSFrenderSeSound(world);
    KrRotateTrans ear;
    const KrRotateTrans* earPlace = nullptr;
    // Without an active camera the ear is null, and computeVolumeAndPan silences every source.
    if (KrObj* camera = krGetActiveCamera(world); camera != nullptr) {
        ear = krGFgetWorldRT(camera);
        earPlace = &ear;
    }
    // The frame steps above may have made or dropped sources: walk a copy.
    const std::vector<Kr3dSoundSource*> sources = soundWorld().sources;
    return krSF3dSoundSourceUpdate(sources, earPlace);
}

int krSF3dSoundSourceUpdate(std::span<Kr3dSoundSource* const> sources, const KrRotateTrans* ear) {
    for (Kr3dSoundSource* source : sources)
        computeVolumeAndPan(*source, ear);
    sortSources(sources);
    // The device step: there is no device to hand the sources to.
    return 0;
}

Kr3dSoundSource* krSF3dSoundSourceSorted() {
    return soundWorld().sortedHead;
}

int soundListSize() {
    return static_cast<int>(soundWorld().sources.size());
}

bool soundListHolds(const Kr3dSoundSource* source) {
    const std::vector<Kr3dSoundSource*>& sources = soundWorld().sources;
    return std::find(sources.begin(), sources.end(), source) != sources.end();
}

// --- Source settings -----------------------------------------------------------------------

int krSF3dSoundSourceSetMediaType(Kr3dSoundSource* source) {
    KR_RECORD_REQUIRE(source != nullptr);
    // Media type 0 with -1 marks a source with no file or an unrecognised one; WAV, AVI and MOD
    // files map to 1, 2 and 3.
    if (source->soundFile == nullptr) {
        source->mediaType = 0;
        return -1;
    }
    switch (krGetMimeType(krGetUrl(source->soundFile))) {
    case KR_MIME_WAV:
        source->mediaType = 1;
        return 0;
    case KR_MIME_AVI:
        source->mediaType = 2;
        return 0;
    case KR_MIME_MOD:
        source->mediaType = 3;
        return 0;
    default:
        source->mediaType = 0;
        krWarning("krSF3dSoundSourceSetMediaType: unknown sound media type");
        return -1;
    }
}

void krSF3dSoundSourceSetDescription(Kr3dSoundSource* source, const char* text) {
    KR_RECORD_REQUIRE(source != nullptr);
    // Setting the same text again does nothing. Otherwise the old text is withdrawn from the audio
    // device before it is freed, and a null text leaves the source with no description.
    if (source->description != nullptr && text != nullptr &&
        std::strcmp(source->description, text) == 0)
        return;
    if (source->description != nullptr) {
        audioDeviceDescriptionRemoved(source->description);
        krFree(source->description);
        source->description = nullptr;
    }
    if (text == nullptr)
        return;
    source->description = krStrdup(text);
    if (source->description != nullptr)
        audioDeviceDescriptionSet(source->description);
}

// --- Device interface ----------------------------------------------------------------------

int krSF3dSoundSourceStart(Kr3dSoundSource* source) {
    KR_RECORD_REQUIRE(source != nullptr);
    // The source is marked started so that krSFupdateSound begins asking the device whether it has
    // ended.
    source->started = 1;
    source->startedAt = source->startTime;
    // The length is looked up only once, while it is still -1, and only for the source that
    // belongs to a VRML 2 Sound leaf of its owner. That value is then written into the Sound's
    // AudioClip, or failing that its MovieTexture, as its duration.
    if (source->length != -1 || source->owner == nullptr)
        return 0;
    KrLeaf* leaf = source->owner->firstLeaf;
    if (leaf == nullptr || leaf->leafType != krMwSoundLeaf)
        return 0;
    auto* sound = reinterpret_cast<KrMwSound*>(leaf);
    if (sound->source != source)
        return 0;
    source->length = audioDeviceSoundLength(
        source->soundFile != nullptr ? krGetLocalFileWithoutLoading(source->soundFile) : nullptr);
    if (sound->audioClip != nullptr)
        sound->audioClip->duration = source->length;
    else if (sound->movieTexture != nullptr)
        sound->movieTexture->duration = source->length;
    return 0;
}

int krSF3dSoundSourceStop(Kr3dSoundSource* source) {
    KR_RECORD_REQUIRE(source != nullptr);
    source->started = 0;
    return audioDeviceStop(source->deviceHandle);
}

int krSF3dSoundSourceStopCB(void* source) {
    return krSF3dSoundSourceStop(static_cast<Kr3dSoundSource*>(source));
}

int krSF3dSoundSourceSetVolume(Kr3dSoundSource* source) {
    KR_RECORD_REQUIRE(source != nullptr);
    return audioDeviceSetVolume(source->deviceHandle, source->volume);
}

int krSF3dSoundSourceSetPan(Kr3dSoundSource* source) {
    KR_RECORD_REQUIRE(source != nullptr);
    return audioDeviceSetPan(source->deviceHandle, source->pan);
}

int krSF3dSoundSourceSetPitch(Kr3dSoundSource* source) {
    KR_RECORD_REQUIRE(source != nullptr);
    return audioDeviceSetPitch(source->deviceHandle, source->pitch);
}

int krSF3dSoundSourceIsEnd(Kr3dSoundSource* source) {
    KR_RECORD_REQUIRE(source != nullptr);
    return audioDeviceHasFinished(source->deviceHandle);
}

// --- Gain ----------------------------------------------------------------------------------

float soundEllipsoidGain(Kr3dSoundSource& source, const KrRotateTrans& ownerPlace,
                         const KrSFVec3f& earPosition) {
    // Works in the source's own frame: the ear's offset from the source's location is turned so
    // that the sound's direction becomes the z axis.
    const KrSFVec3f position = sum(ownerPlace.t, source.location);
    const KrSFVec3f offset = difference(earPosition, position);

    // A zero direction has no axis to measure along; the field's default
    // stands in for it rather than a division by zero.
    const double size = length(source.direction);
    // The direction is normalised in place, so the source keeps the unit vector for later frames.
    if (!(size > 0.0) || !std::isfinite(size))
        source.direction = {0, 0, 1};
    else
        source.direction = {source.direction.x / size, source.direction.y / size,
                            source.direction.z / size};
    double theta = 0.0, phi = 0.0;
    directionAngles(source.direction, theta, phi);

    KrMatrix3 frame;
    krAngleXYZ2Rotate(0.0, theta, phi, frame);
    krRotateMult1(ownerPlace.m, frame);
    KrMatrix3 inverse;
    krRotateInverse(frame, inverse);
    KrSFVec3f local;
    krMultTransRotate(inverse, offset, local);
    const double z = local.z;
    const double r = std::sqrt(local.x * local.x + local.y * local.y);

    // The gain is 1 inside the inner ellipse and 0 outside the outer one. In between it falls from
    // 1 at the inner edge to 0.1 at the outer edge. For example, with min 1 and max 10 in both
    // directions and the ear 5 units ahead, inner = 0.2 and outer = 2. That gives a ratio of 1.8 /
    // (3.162 * 0.8 + 1), about 0.51, so the gain is about 0.26.
    const double inner = ellipseFactor(z, r, source.minFront, source.minBack);
    if (inner >= 1.0)
        return 1.0f;
    const double outer = ellipseFactor(z, r, source.maxFront, source.maxBack);
    if (outer <= 1.0)
        return 0.0f;
    const double ratio = (outer - inner) / (std::sqrt(10.0) * (1.0 - inner) + (outer - 1.0));
    return static_cast<float>(ratio * ratio);
}
