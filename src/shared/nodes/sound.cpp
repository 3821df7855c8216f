/*
 * Implements the AudioClip and Sound nodes: each record's init, clear, delete, copy and shallow
 * copy, its entry in a world list, and field access through tables of NodeField rows, plus the
 * named setters and getters that share those rows. A Sound is reached as the first leaf of an
 * object, and every value set on it is mirrored into its Kr3dSoundSource when that source exists.
 * krSFupdateAudioClip recomputes each clip's playState from the current time and routes isActive
 * events when it changes. renderSound then carries that playState into the source's state and,
 * while the source plays, copies the clip's or movie's values into it.
 */
#include "nodes/sound.h"

#include <cstddef>
#include <span>

#include "base/diagnostics.h"
#include "base/field_types.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "base/slist.h"
#include "host/startup.h"
#include "nodes/movie_texture.h"
#include "nodes/node_head.h"
#include "nodes/routes.h"
#include "nodes/sound_source.h"
#include "nodes/time_sensor.h"
#include "scene/leaf.h"
#include "scene/object.h"
#include "scene/transform.h"
#include "scene/world.h"

namespace {

// Format for the AudioClip table's getNotImplemented message; it takes the operation name and the
// field name.
constexpr const char* kChangingNotImplemented = "%s : changing '%s' is not implemented yet.";

// Matches on kind alone, whatever the row's set and get rules, so rows marked NotImplemented or
// Invalid still count as listed.
bool listedKind(std::span<const NodeField> fields, int fieldKind) {
    for (const NodeField& field : fields)
        if (field.kind == fieldKind)
            return true;
    return false;
}

// An unknown kind is refused by a get in the words of a set.
int refuseUnlistedGet(const NodeFieldTable& table, int fieldKind, int* pDataType, void** ppValue) {
    *pDataType = krGEnoFieldType;
    *ppValue = nullptr;
    // Both outputs are cleared before refusing, so a caller never reads stale values after a
    // refusal.
    return refuseSettingFieldKind(table.getterName, fieldKind);
}

// Holds only when the node sits at the clip's address; the getters below pass &clip->head.head as
// that node.
KrMwAudioClip* clipOf(KrNode* node) {
    return reinterpret_cast<KrMwAudioClip*>(node);
}

// --- AudioClip records --------------------------------------------------------------------

void initClipFields(KrMwAudioClip* clip) {
    // Emptied without freeing; krGFclearKrMwAudioClip frees the list before calling here. isActive
    // and playState are not touched, so a clear keeps them.
    clip->url = {};
    clip->description = nullptr;
    clip->loop = 0;
    clip->pitch = 1.0f;
    clip->startTime = 0.0;
    clip->stopTime = 0.0;
    // audioClipPlayState treats a duration of -1 as never over; 0 makes a non-looping clip over at
    // its start time.
    clip->duration = 0;
    // Mirrors the pitch default, because the Pitch row reads pitchReadOut and not pitch.
    clip->pitchReadOut = 1.0;
}

// The url entries of the source, shared: the destination's own cells are
// overwritten first, the rest appended.
int shareUrlEntries(KrMFUrlHash& dst, const KrMFUrlHash& src) {
    // Copies entry pointers, not strings. For example, with dst holding 1 cell and src holding 3,
    // cell 0 is overwritten and 2 cells are appended; with dst holding 3 and src holding 2, dst's
    // third cell stays.
    for (int i = 0; i < src.count; ++i) {
        if (i < dst.count) {
            dst.entries[i] = src.entries[i];
            continue;
        }
        // The first failing append returns its code, and the cells already written stay.
        if (int result = krGFaddMFUrlHash(&dst, src.entries[i]); result != 0)
            return result;
    }
    return 0;
}

// --- AudioClip fields -------------------------------------------------------------------------

void* clipReadOut(KrNode* node) {
    // The Pitch row's where hook: it refreshes pitchReadOut from pitch before the table reads at
    // that offset, so a get reports the current pitch.
    KrMwAudioClip* clip = clipOf(node);
    clip->pitchReadOut = clip->pitch;
    return clip;
}

// Goes through the named setter, which also refreshes pitchReadOut.
int setClipPitch(KrNode* node, void* value) {
    return krSFsetAudioClipPitch(clipOf(node), krGEsfFloat, value);
}
int setClipDescription(KrNode* node, void* value) {
    return krSFsetAudioClipDescription(clipOf(node), krGEsfString, value);
}
// The changed hook of loop, startTime and stopTime. While stopTime is not after startTime,
// audioClipPlayState keeps any earlier state other than Inactive, so an Ended clip would stay
// Ended without this reset.
int restartClip(KrNode* node) {
    clipOf(node)->playState = krMediaInactive;
    return 0;
}

// Description, loop, pitch, startTime and stopTime are read and written by offset, with backup.
// Url, isActive and duration_changed are listed only so that a set is refused as invalid and a get
// as not implemented.
const NodeField kAudioClipFields[] = {
    {.kind = krGEfieldDescription,
     .dataType = krGEsfString,
     .offset = offsetof(KrMwAudioClip, description),
     .setValue = setClipDescription,
     .backup = true},
    {.kind = krGEfieldLoop,
     .dataType = krGEsfBool,
     .offset = offsetof(KrMwAudioClip, loop),
     .changed = restartClip,
     .backup = true},
    {.kind = krGEfieldPitch,
     .dataType = krGEsfFloat,
     .offset = offsetof(KrMwAudioClip, pitchReadOut),
     .where = clipReadOut,
     .setValue = setClipPitch,
     .backup = true},
    {.kind = krGEfieldStartTime,
     .dataType = krGEsfTime,
     .offset = offsetof(KrMwAudioClip, startTime),
     .changed = restartClip,
     .backup = true},
    {.kind = krGEfieldStopTime,
     .dataType = krGEsfTime,
     .offset = offsetof(KrMwAudioClip, stopTime),
     .changed = restartClip,
     .backup = true},
    {.kind = krGEfieldUrl, .set = FieldRule::Invalid, .get = FieldRule::NotImplemented},
    {.kind = krGEfieldIsActive, .set = FieldRule::Invalid, .get = FieldRule::NotImplemented},
    {.kind = krGEfieldDuration_changed,
     .set = FieldRule::Invalid,
     .get = FieldRule::NotImplemented},
};
const NodeFieldTable kAudioClipTable = {
    .setterName = "krSFsetAudioClipField",
    .getterName = "krSFgetAudioClipField",
    .fields = kAudioClipFields,
    .getNotImplemented = kChangingNotImplemented,
};

// Builds a temporary bool event and routes it from the sender. The event is cleared even when
// setting its value fails, and the first failure is returned.
int sendIsActive(KrNode* sender, int32_t isActive) {
    KrMwEvent event;
    krGFinitKrMwEvent(&event);
    event.fieldKind = krGEfieldIsActive;
    KrSFBool value = isActive;
    int result = krGFsetEventValue(&event, krGEsfBool, &value);
    if (result == 0)
        result = krGFrouteEvent(sender, &event);
    krGFclearKrMwEvent(&event);
    return result;
}

// --- Sound records -------------------------------------------------------------------------

KrMwSound* soundOf(KrNode* node) {
    // Reads the node as a KrObj; setSoundFieldByName passes &obj->head. Null comes back for a null
    // node, an object with no leaf, or a first leaf that is not a Sound.
    auto* obj = reinterpret_cast<KrObj*>(node);
    KrLeaf* leaf = obj != nullptr ? obj->firstLeaf : nullptr;
    return leaf != nullptr && leaf->leafType == krMwSoundLeaf ? reinterpret_cast<KrMwSound*>(leaf)
                                                              : nullptr;
}

// Leaves source alone, so krGFinitKrMwSound creates it afterwards and krGFclearKrMwSound deletes
// it.
void initSoundValues(KrMwSound* sound) {
    sound->world = nullptr;
    sound->audioClip = nullptr;
    sound->movieTexture = nullptr;
    sound->intensity = 1.0f;
    sound->priority = 0.0f;
    sound->minFront = 10.0f;
    sound->maxFront = 10.0f;
    sound->minBack = 1.0f;
    sound->maxBack = 1.0f;
    sound->spatialize = 0;
    sound->direction = {0, 0, 1};
    sound->location = {0, 0, 0};
    for (double& value : sound->readOut)
        value = 0.0;
}

// The clip and movie pointers are copied, not duplicated. world, source and readOut are not
// copied; callers set world themselves.
void copySoundValues(KrMwSound* dst, const KrMwSound* src) {
    dst->audioClip = src->audioClip;
    dst->movieTexture = src->movieTexture;
    dst->intensity = src->intensity;
    dst->priority = src->priority;
    dst->minFront = src->minFront;
    dst->maxFront = src->maxFront;
    dst->minBack = src->minBack;
    dst->maxBack = src->maxBack;
    dst->spatialize = src->spatialize;
    dst->direction = src->direction;
    dst->location = src->location;
}

// --- Sound fields ------------------------------------------------------------------------------

// The six floats in the order of KrMwSound::readOut, with the source field of
// the same name.
struct SoundFloat {
    // Member of the Sound leaf, which the getters read through readOut.
    float KrMwSound::*leaf;
    // Matching member of the 3D source, which each set mirrors.
    float Kr3dSoundSource::*source;
};
// The index of each row is its readOut slot. soundFloatRow<Index> and setSoundFloat<Index> must
// use the same index: MaxBack is 5, so it reads readOut[5] and writes maxBack.
constexpr SoundFloat kSoundFloats[] = {
    {&KrMwSound::intensity, &Kr3dSoundSource::intensity},
    {&KrMwSound::priority, &Kr3dSoundSource::priority},
    {&KrMwSound::minFront, &Kr3dSoundSource::minFront},
    {&KrMwSound::maxFront, &Kr3dSoundSource::maxFront},
    {&KrMwSound::minBack, &Kr3dSoundSource::minBack},
    {&KrMwSound::maxBack, &Kr3dSoundSource::maxBack},
};

// Widens all six floats into readOut on every get of a Sound row. The vector and spatialize rows
// read their own fields, so the refresh does not affect them.
void* soundReadOut(KrNode* node) {
    KrMwSound* sound = soundOf(node);
    for (std::size_t i = 0; i < std::size(kSoundFloats); ++i)
        sound->readOut[i] = sound->*kSoundFloats[i].leaf;
    return sound;
}

// The value arrives as a double and is narrowed to float once, so the leaf and the source hold the
// same float.
template <std::size_t Index> int setSoundFloat(KrNode* node, void* value) {
    KrMwSound* sound = soundOf(node);
    const float narrowed = static_cast<float>(*static_cast<const double*>(value));
    sound->*kSoundFloats[Index].leaf = narrowed;
    if (sound->source != nullptr)
        sound->source->*kSoundFloats[Index].source = narrowed;
    return 0;
}

// The leaf is written first, then its stored value is copied to the source.
template <KrSFVec3f KrMwSound::*Leaf, KrSFVec3f Kr3dSoundSource::*Source>
int setSoundVector(KrNode* node, void* value) {
    KrMwSound* sound = soundOf(node);
    sound->*Leaf = *static_cast<const KrSFVec3f*>(value);
    if (sound->source != nullptr)
        sound->source->*Source = sound->*Leaf;
    return 0;
}

int setSoundSpatialize(KrNode* node, void* value) {
    KrMwSound* sound = soundOf(node);
    sound->spatialize = *static_cast<const KrSFBool*>(value);
    if (sound->source != nullptr)
        sound->source->spatialize = sound->spatialize;
    return 0;
}

// Offset is the readOut base plus Index doubles; for example, Index 3 (maxFront) gives
// offsetof(readOut) + 3 * sizeof(double).
template <std::size_t Index> constexpr NodeField soundFloatRow(int kind, bool backup) {
    return {.kind = kind,
            .dataType = krGEsfFloat,
            .offset = offsetof(KrMwSound, readOut) + Index * sizeof(double),
            .where = soundReadOut,
            .setValue = setSoundFloat<Index>,
            .backup = backup};
}

// Priority alone is set without backup. Source is listed, but both its set and its get are refused
// as not implemented.
const NodeField kSoundFields[] = {
    {.kind = krGEfieldDirection,
     .dataType = krGEsfVec3f,
     .offset = offsetof(KrMwSound, direction),
     .where = soundReadOut,
     .setValue = setSoundVector<&KrMwSound::direction, &Kr3dSoundSource::direction>,
     .backup = true},
    soundFloatRow<0>(krGEfieldIntensity, true),
    {.kind = krGEfieldLocation,
     .dataType = krGEsfVec3f,
     .offset = offsetof(KrMwSound, location),
     .where = soundReadOut,
     .setValue = setSoundVector<&KrMwSound::location, &Kr3dSoundSource::location>,
     .backup = true},
    soundFloatRow<5>(krGEfieldMaxBack, true),
    soundFloatRow<3>(krGEfieldMaxFront, true),
    soundFloatRow<4>(krGEfieldMinBack, true),
    soundFloatRow<2>(krGEfieldMinFront, true),
    soundFloatRow<1>(krGEfieldPriority, false),
    {.kind = krGEfieldSource, .set = FieldRule::NotImplemented, .get = FieldRule::NotImplemented},
    {.kind = krGEfieldSpatialize,
     .dataType = krGEsfBool,
     .offset = offsetof(KrMwSound, spatialize),
     .where = soundReadOut,
     .setValue = setSoundSpatialize,
     .backup = true},
};
// Positional initialisation: setter name, getter name, rows. No getNotImplemented message is given
// here, unlike the AudioClip table.
const NodeFieldTable kSoundTable = {"krSFsetMwSoundField", "krSFgetMwSoundField", kSoundFields};

// Returns the first row of the kind whose set rule is Value, or null for unknown kinds and for
// rules such as Source's NotImplemented.
const NodeField* settableSoundField(int fieldKind) {
    for (const NodeField& field : kSoundFields)
        if (field.kind == fieldKind && field.set == FieldRule::Value)
            return &field;
    return nullptr;
}

// False for Source, although Source is listed, so Source never triggers the Sound-leaf check.
bool knownSoundField(int fieldKind) {
    return settableSoundField(fieldKind) != nullptr;
}

// A named setter stores the value into the Sound leaf and its 3D sound source
// as the field setter does, without the field setter's authoring backup.
int setSoundFieldByName(const char* operation, KrObj* obj, int fieldKind, int dataType,
                        void* value) {
    KR_RECORD_REQUIRE(obj != nullptr && value != nullptr);
    KrNode* node = &obj->head;
    // -1 without a warning when the object's first leaf is not a Sound.
    if (soundOf(node) == nullptr)
        return -1;
    // Each named setter below passes a kind whose row carries a setValue, so the lookup finds a
    // row.
    const NodeField* field = settableSoundField(fieldKind);
    // A value of another type would be read in the wrong layout.
    if (dataType != field->dataType) {
        krWarning("%s : wrong data type for '%s'.", operation, krGFVRMLFieldKind2Str(fieldKind));
        return -1;
    }
    return field->setValue(node, value);
}

// The frame step of one Sound leaf.
int renderSound(KrMwSound* sound) {
    // Called once per Sound each frame by krSFrenderMwSound, which ignores the result.
    Kr3dSoundSource* source = sound->source;
    KrMwAudioClip* clip = sound->audioClip;
    KrMwMovieTexture* movie = sound->movieTexture;
    // -1 when the leaf has no owning object, no source, or neither a clip nor a movie.
    if (sound->shape.head.owner == nullptr || source == nullptr ||
        (clip == nullptr && movie == nullptr))
        return -1;
    if (clip != nullptr)
        krSF3dSoundSourceSetDescription(source, clip->description);
    // Refers to the clip's state when a clip exists, otherwise the movie's; a clip wins when both
    // are set.
    int32_t& playState = clip != nullptr ? clip->playState : movie->playState;
    // A finished source reports Ended back to its media and goes idle; nothing else is updated
    // that frame.
    if (source->state == krSoundFinished) {
        playState = krMediaEnded;
        source->state = krSoundIdle;
        return 0;
    }
    // The source follows the media's state, except that level-of-detail off and suspended keep the
    // source's state, and an Ended media leaves it unchanged.
    if (source->state != krSoundOffByLevelOfDetail && source->state != krSoundSuspended &&
        playState != krMediaEnded)
        source->state = playState;
    // Only a playing source gets its file, timing and transform refreshed.
    if (source->state != krSoundPlaying)
        return 0;
    if (clip != nullptr) {
        // The first url entry, or null for an empty list.
        source->soundFile = clip->url.count > 0 ? clip->url.entries[0] : nullptr;
        source->loop = clip->loop;
        source->pitch = clip->pitch;
        source->startTime = clip->startTime;
        source->stopTime = clip->stopTime;
    } else {
        source->soundFile = movie->url.count > 0 ? movie->url.entries[0] : nullptr;
        source->loop = movie->loop;
        // A movie's speed serves as the pitch.
        source->pitch = movie->speed;
        source->startTime = movie->startTime;
        source->stopTime = movie->stopTime;
    }
    // Refreshed every playing frame, so the sound follows its object's movement.
    source->worldTransform = krGFgetWorldRT(sound->shape.head.owner);
    return 0;
}

} // namespace

// --- AudioClip -------------------------------------------------------------------------------

KrMwAudioClip* krGFnewKrMwAudioClip() {
    return newRecord(__func__, kNodeNoMemory, krGFinitKrMwAudioClip, krGFclearKrMwAudioClip);
}

int krGFinitKrMwAudioClip(KrMwAudioClip* clip) {
    KR_RECORD_REQUIRE(clip != nullptr);
    // On a head failure -1 is returned before any field is set.
    if (krGFinitKrMwAttrNode(&clip->head, krGEAudioClip) != 0)
        return -1;
    initClipFields(clip);
    // Set here and not in initClipFields, so a clear keeps both.
    clip->isActive = 0;
    clip->playState = krMediaInactive;
    return 0;
}

int krGFclearKrMwAudioClip(KrMwAudioClip* clip) {
    KR_RECORD_REQUIRE(clip != nullptr);
    krGFclearMFUrlHash(&clip->url);
    krFree(clip->description);
    initClipFields(clip);
    // The head is cleared last, and -1 comes only from its failure.
    return krGFclearKrMwAttrNode(&clip->head) != 0 ? -1 : 0;
}

int krGFdeleteKrMwAudioClip(KrMwAudioClip* clip) {
    return deleteRecord(clip, krGFclearKrMwAudioClip);
}

int krGFcopyKrMwAudioClip(KrMwAudioClip* dst, const KrMwAudioClip* src) {
    KR_RECORD_REQUIRE(dst != nullptr && src != nullptr);
    // On a head failure nothing else is copied.
    if (krGFcopyKrMwAttrNode(&dst->head, &src->head) != 0)
        return -1;
    // The url entries are replaced before the description is duplicated, so a failed duplicate
    // returns -1 with dst's urls already changed.
    if (int result = shareUrlEntries(dst->url, src->url); result != 0)
        return result;
    char* description = nullptr;
    if (src->description != nullptr && (description = krStrdup(src->description)) == nullptr)
        return -1;
    // The old description is freed only once the new copy exists.
    krFree(dst->description);
    dst->description = description;
    dst->loop = src->loop;
    dst->pitch = src->pitch;
    dst->startTime = src->startTime;
    dst->stopTime = src->stopTime;
    // duration, isActive and playState are not copied.
    return 0;
}

KrMwAudioClip* krGFnewCopyKrMwAudioClip(const KrMwAudioClip* src) {
    return newCopyRecord(src, krGFnewKrMwAudioClip, krGFcopyKrMwAudioClip, krGFdeleteKrMwAudioClip);
}

// The url list header and the description are shared with the source, as a
// shallow copy shares every list.
int krGFshallowCopyKrMwAudioClip(KrMwAudioClip* dst, const KrMwAudioClip* src) {
    KR_RECORD_REQUIRE(dst != nullptr && src != nullptr);
    if (krGFshallowCopyKrMwAttrNode(&dst->head, &src->head) != 0)
        return -1;
    // Copies the list header itself, so both records hold the same entries array.
    dst->url = src->url;
    dst->description = src->description;
    dst->loop = src->loop;
    dst->pitch = src->pitch;
    dst->startTime = src->startTime;
    dst->stopTime = src->stopTime;
    return 0;
}

int krGFaddKrMwAudioClip(KrWorld* world, KrMwAudioClip* clip) {
    KR_RECORD_REQUIRE(world != nullptr && clip != nullptr);
    // The world is set before appending; an append reporting 0 counts as failure and undoes it.
    clip->head.head.world = world;
    if (krAppendToWorldList(world, &KrWorld::audioClipNodes, clip) != 0)
        return 0;
    krWarning("%s : fail to add a AudioClip.", "krGFaddAudioClip");
    clip->head.head.world = nullptr;
    return -1;
}

int krGFremoveKrMwAudioClip(KrMwAudioClip* clip) {
    // The clip must already be in a world.
    KR_RECORD_REQUIRE(NULL != clip && NULL != clip->head.head.world);
    KrWorld* world = clip->head.head.world;
    // A removal reporting 0 leaves the clip's world set.
    if (krRemoveFromWorldList(world, &KrWorld::audioClipNodes, clip) == 0)
        return -1;
    clip->head.head.world = nullptr;
    return 0;
}

int krSFsetAudioClipField(KrNode* node, int fieldKind, int dataType, void* value) {
    KR_RECORD_REQUIRE(node != nullptr && value != nullptr);
    return setFieldFromTable(kAudioClipTable, node, fieldKind, dataType, value);
}

int krSFgetAudioClipField(KrNode* node, int fieldKind, int* pDataType, void** ppValue) {
    KR_RECORD_REQUIRE(node != nullptr && pDataType != nullptr && ppValue != nullptr);
    // Kinds not in the rows are refused in the set wording through refuseUnlistedGet.
    if (!listedKind(kAudioClipFields, fieldKind))
        return refuseUnlistedGet(kAudioClipTable, fieldKind, pDataType, ppValue);
    return getFieldFromTable(kAudioClipTable, node, fieldKind, pDataType, ppValue);
}

// The int argument is ignored, so the data type is not checked. Like restartClip on the table
// path, this makes the next update recompute the play state from Inactive.
int krSFsetAudioClipStartTime(KrMwAudioClip* clip, int, void* value) {
    KR_RECORD_REQUIRE(clip != nullptr && value != nullptr);
    clip->startTime = *static_cast<const double*>(value);
    clip->playState = krMediaInactive;
    return 0;
}

int krSFsetAudioClipStopTime(KrMwAudioClip* clip, int, void* value) {
    KR_RECORD_REQUIRE(clip != nullptr && value != nullptr);
    clip->stopTime = *static_cast<const double*>(value);
    clip->playState = krMediaInactive;
    return 0;
}

int krSFsetAudioClipLoop(KrMwAudioClip* clip, int, void* value) {
    KR_RECORD_REQUIRE(clip != nullptr && value != nullptr);
    clip->loop = *static_cast<const KrSFBool*>(value);
    clip->playState = krMediaInactive;
    return 0;
}

// Reads a KrSFFloat, narrows it to float and keeps the read-out in step.
int krSFsetAudioClipPitch(KrMwAudioClip* clip, int, void* value) {
    KR_RECORD_REQUIRE(clip != nullptr && value != nullptr);
    clip->pitch = static_cast<float>(*static_cast<const KrSFFloat*>(value));
    clip->pitchReadOut = clip->pitch;
    return 0;
}

int krSFsetAudioClipDescription(KrMwAudioClip* clip, int, void* value) {
    KR_RECORD_REQUIRE(clip != nullptr && value != nullptr);
    // The string is copied before the old one is freed, so a failed copy leaves the old
    // description in place.
    char* copy = krStrdup(static_cast<const char*>(value));
    if (copy == nullptr)
        return -1;
    krFree(clip->description);
    clip->description = copy;
    return 0;
}

// These getters go through the field table by kind, so table refusals apply to them too.
int krSFgetAudioClipStartTime(KrMwAudioClip* clip, int* pDataType, void** ppValue) {
    return krSFgetAudioClipField(&clip->head.head, krGEfieldStartTime, pDataType, ppValue);
}
int krSFgetAudioClipStopTime(KrMwAudioClip* clip, int* pDataType, void** ppValue) {
    return krSFgetAudioClipField(&clip->head.head, krGEfieldStopTime, pDataType, ppValue);
}
int krSFgetAudioClipLoop(KrMwAudioClip* clip, int* pDataType, void** ppValue) {
    return krSFgetAudioClipField(&clip->head.head, krGEfieldLoop, pDataType, ppValue);
}
int krSFgetAudioClipPitch(KrMwAudioClip* clip, int* pDataType, void** ppValue) {
    return krSFgetAudioClipField(&clip->head.head, krGEfieldPitch, pDataType, ppValue);
}
int krSFgetAudioClipDescription(KrMwAudioClip* clip, int* pDataType, void** ppValue) {
    return krSFgetAudioClipField(&clip->head.head, krGEfieldDescription, pDataType, ppValue);
}

// Example with start 10, stop 20, duration 5 and no loop: at now 12 durationOver is false, so
// Active; at now 16 durationOver is true, so Inactive. With stop 0 instead, at now 16 the clip is
// Ended.
int audioClipPlayState(const KrMwAudioClip& clip, double now) {
    if (now < clip.startTime)
        return krMediaInactive;
    // A duration of -1 is never over.
    const bool durationOver = clip.duration != -1 && now >= clip.startTime + clip.duration;
    if (clip.startTime < clip.stopTime) {
        if (now >= clip.stopTime)
            return krMediaInactive;
        if (clip.loop != 0 || clip.duration == -1)
            return krMediaActive;
        return durationOver ? krMediaInactive : krMediaActive;
    }
    // The stop time does not count when it is not after the start.
    if (clip.loop != 0 || !durationOver)
        return clip.playState != krMediaInactive ? clip.playState : krMediaActive;
    return krMediaEnded;
}

int krSFupdateAudioClip(tagSNode* clips) {
    // One time is read for the whole pass, so every clip is judged at the same instant.
    const double now = currentSFTime();
    for (tagSNode* cell = clips; cell != nullptr; cell = cell->next) {
        auto* clip = static_cast<KrMwAudioClip*>(cell->data);
        if (clip == nullptr)
            continue;
        clip->playState = audioClipPlayState(*clip, now);
        const int32_t isActive = clip->playState == krMediaActive ? 1 : 0;
        // An event goes out only when isActive changes, and sendIsActive's result is ignored.
        if (isActive == clip->isActive)
            continue;
        clip->isActive = isActive;
        sendIsActive(&clip->head.head, isActive);
    }
    return 0;
}

// --- Sound -----------------------------------------------------------------------------------

KrMwSound* krGFnewKrMwSound() {
    return newRecord(__func__, kNodeNoMemory, krGFinitKrMwSound, krGFclearKrMwSound);
}

int krGFinitKrMwSound(KrMwSound* sound) {
    KR_RECORD_REQUIRE(sound != nullptr);
    // The shape is initialised with the Sound leaf type, then the head; either failure returns -1
    // before the values are set.
    if (krGFinitKrShape(&sound->shape, krMwSoundLeaf) != 0 ||
        krGFinitKrMwAttrNode(&sound->head, krGESound) != 0)
        return -1;
    initSoundValues(sound);
    // Creation may give null; the setters, krSFsetMw3dSound and renderSound all check source for
    // null.
    sound->source = krSFnewKr3dSoundSource();
    return 0;
}

int krGFclearKrMwSound(KrMwSound* sound) {
    KR_RECORD_REQUIRE(sound != nullptr);
    // The shape and the head are both cleared even if the first fails, and either failure gives
    // -1.
    initSoundValues(sound);
    krSFdeleteKr3dSoundSource(sound->source);
    sound->source = nullptr;
    const int shape = krGFclearKrShape(&sound->shape);
    const int head = krGFclearKrMwAttrNode(&sound->head);
    return shape != 0 || head != 0 ? -1 : 0;
}

int krGFdeleteKrMwSound(KrMwSound* sound) {
    return deleteRecord(sound, krGFclearKrMwSound);
}

int krGFcopyKrMwSound(KrMwSound* dst, const KrMwSound* src) {
    KR_RECORD_REQUIRE(dst != nullptr && src != nullptr);
    if (krGFcopyKrShape(&dst->shape, &src->shape) != 0 ||
        krGFcopyKrMwAttrNode(&dst->head, &src->head) != 0)
        return -1;
    // dst keeps its own source; the copied values reach it only through krSFsetMw3dSound.
    copySoundValues(dst, src);
    // A copy belongs to no world list until krGFaddKrMwSound.
    dst->world = nullptr;
    return 0;
}

KrMwSound* krGFnewCopyKrMwSound(const KrMwSound* src) {
    return newCopyRecord(src, krGFnewKrMwSound, krGFcopyKrMwSound, krGFdeleteKrMwSound);
}

int krGFshallowCopyKrMwSound(KrMwSound* dst, const KrMwSound* src) {
    KR_RECORD_REQUIRE(dst != nullptr && src != nullptr);
    if (krGFshallowCopyKrShape(&dst->shape, &src->shape) != 0 ||
        krGFshallowCopyKrMwAttrNode(&dst->head, &src->head) != 0)
        return -1;
    copySoundValues(dst, src);
    // Unlike the full copy, the shallow copy keeps the source's world.
    dst->world = src->world;
    return 0;
}

int krGFaddKrMwSound(KrWorld* world, KrMwSound* sound) {
    KR_RECORD_REQUIRE(world != nullptr && sound != nullptr);
    sound->world = world;
    // Same protocol as krGFaddKrMwAudioClip: a nonzero append result means success.
    if (krAppendToWorldList(world, &KrWorld::soundNodes, sound) != 0)
        return 0;
    krWarning("%s : fail to add a MwSound.", "krGFaddMwSound");
    sound->world = nullptr;
    return -1;
}

int krGFremoveKrMwSound(KrMwSound* sound) {
    KR_RECORD_REQUIRE(NULL != sound && NULL != sound->world);
    KrWorld* world = sound->world;
    if (krRemoveFromWorldList(world, &KrWorld::soundNodes, sound) == 0)
        return -1;
    sound->world = nullptr;
    return 0;
}

int krSFsetMwSoundField(KrNode* node, int fieldKind, int dataType, void* value) {
    KR_RECORD_REQUIRE(node != nullptr && value != nullptr);
    // A field of an object without its Sound leaf has nowhere to go; the
    // refusals of the table come first.
    if (knownSoundField(fieldKind) && soundOf(node) == nullptr)
        return -1;
    return setFieldFromTable(kSoundTable, node, fieldKind, dataType, value);
}

int krSFgetMwSoundField(KrNode* node, int fieldKind, int* pDataType, void** ppValue) {
    KR_RECORD_REQUIRE(node != nullptr && pDataType != nullptr && ppValue != nullptr);
    // An unlisted kind is refused. A listed settable kind needs a Sound leaf, while Source goes
    // straight to the table's refusal.
    if (!listedKind(kSoundFields, fieldKind))
        return refuseUnlistedGet(kSoundTable, fieldKind, pDataType, ppValue);
    if (knownSoundField(fieldKind) && soundOf(node) == nullptr)
        return -1;
    return getFieldFromTable(kSoundTable, node, fieldKind, pDataType, ppValue);
}

// These named setters skip the table's backup and check the data type themselves.
int krSFsetMwSoundIntensity(KrObj* obj, int dataType, void* value) {
    return setSoundFieldByName(__func__, obj, krGEfieldIntensity, dataType, value);
}
int krSFsetMwSoundPriority(KrObj* obj, int dataType, void* value) {
    return setSoundFieldByName(__func__, obj, krGEfieldPriority, dataType, value);
}
int krSFsetMwSoundMinFront(KrObj* obj, int dataType, void* value) {
    return setSoundFieldByName(__func__, obj, krGEfieldMinFront, dataType, value);
}
int krSFsetMwSoundMaxFront(KrObj* obj, int dataType, void* value) {
    return setSoundFieldByName(__func__, obj, krGEfieldMaxFront, dataType, value);
}
int krSFsetMwSoundMinBack(KrObj* obj, int dataType, void* value) {
    return setSoundFieldByName(__func__, obj, krGEfieldMinBack, dataType, value);
}
int krSFsetMwSoundMaxBack(KrObj* obj, int dataType, void* value) {
    return setSoundFieldByName(__func__, obj, krGEfieldMaxBack, dataType, value);
}
int krSFsetMwSoundSpatialize(KrObj* obj, int dataType, void* value) {
    return setSoundFieldByName(__func__, obj, krGEfieldSpatialize, dataType, value);
}
int krSFsetMwSoundDirection(KrObj* obj, int dataType, void* value) {
    return setSoundFieldByName(__func__, obj, krGEfieldDirection, dataType, value);
}
int krSFsetMwSoundLocation(KrObj* obj, int dataType, void* value) {
    return setSoundFieldByName(__func__, obj, krGEfieldLocation, dataType, value);
}

// Pushes every leaf value into the source in one pass. A clip wins over a movie, and only a clip
// sets length.
int krSFsetMw3dSound(KrMwSound* sound) {
    KR_RECORD_REQUIRE(sound != nullptr);
    Kr3dSoundSource* source = sound->source;
    if (source == nullptr)
        return 0;
    source->owner = sound->shape.head.owner;
    for (const SoundFloat& value : kSoundFloats)
        source->*value.source = sound->*value.leaf;
    source->spatialize = sound->spatialize;
    source->direction = sound->direction;
    source->location = sound->location;
    if (const KrMwAudioClip* clip = sound->audioClip; clip != nullptr) {
        source->soundFile = clip->url.count > 0 ? clip->url.entries[0] : nullptr;
        source->length = clip->duration;
        source->pitch = clip->pitch;
    } else if (const KrMwMovieTexture* movie = sound->movieTexture; movie != nullptr) {
        source->soundFile = movie->url.count > 0 ? movie->url.entries[0] : nullptr;
        source->pitch = movie->speed;
    } else {
        source->soundFile = nullptr;
    }
    // The kind and soundFile are set before the media type is worked out from them, and that
    // call's result is returned.
    source->kind = krSoundKindVrml2;
    return krSF3dSoundSourceSetMediaType(source);
}

// Null cells are skipped, and each Sound's result is ignored.
int krSFrenderMwSound(tagSNode* sounds) {
    for (tagSNode* cell = sounds; cell != nullptr; cell = cell->next)
        if (cell->data != nullptr)
            renderSound(static_cast<KrMwSound*>(cell->data));
    return 0;
}

int krSFsetMwSoundLODState(KrMwSound* sound, int on) {
    KR_RECORD_REQUIRE(sound != nullptr);
    if (sound->source == nullptr)
        return -1;
    // A suspended source stays suspended; otherwise on means idle and off means off by level of
    // detail, which renderSound keeps.
    if (sound->source->state != krSoundSuspended)
        sound->source->state = on != 0 ? krSoundIdle : krSoundOffByLevelOfDetail;
    return 0;
}

int krSFsetMwSoundState(KrMwSound* sound, int on) {
    KR_RECORD_REQUIRE(sound != nullptr);
    if (sound->source == nullptr)
        return -1;
    // Overrides any state, including level of detail; renderSound keeps Suspended until this is
    // called again with on.
    sound->source->state = on != 0 ? krSoundIdle : krSoundSuspended;
    return 0;
}
