/*
 * Reads the AmbientSound and Sound nodes through their dispatch rows: the new, set and delete
 * slots keep a record of field values, the trv slot builds the node's scene object, the newLeaf
 * slot makes the leaf that object holds and the trvRest slot finishes it. Most fields are stored
 * through FieldStore tables matched by field id, while the AmbientSound's filename string and the
 * Sound's source node cell belong to the record and are freed with it. A Sound traverses its
 * source node inside its own level before its leaf is made, and that leaf gets fresh AudioClip and
 * MovieTexture nodes.
 */
#include "readers/sound_readers.h"

#include <cassert>
#include <cstddef>

#include "base/field_types.h"
#include "base/memory.h"
#include "dispatch.h"
#include "element_stack.h"
#include "node_list.h"
#include "nodes/sound.h"
#include "nodes/sound_leaf.h"
#include "parser_entry.h"
#include "parser_messages.h"
#include "readers/appearance_readers.h"
#include "readers/audio_clip_reader.h"
#include "readers/field_store.h"
#include "readers/leaf_objects.h"
#include "readers/movie_texture_readers.h"
#include "readers/reader_records.h"
#include "readers/reader_rows.h"
#include "scene/leaf.h"
#include "scene/object.h"
#include "traversal.h"

namespace {

// Returned by both newLeaf slots when the leaf itself cannot be allocated; other failures return
// -1 or the code of the call that failed.
constexpr int kNoMemory = -5;

// --- AmbientSound ---------------------------------------------------------------------------

constexpr VpFieldInfo kAmbientSoundFields[] = {
    {kFieldVrml10, krGEsfString, krGEfieldFilename, "filename"},
    {kFieldVrml10, krGEsfVec3f, krGEfieldBboxSize, "bboxSize"},
    {kFieldVrml10, krGEsfVec3f, krGEfieldBboxCenter, "bboxCenter"},
    {kFieldVrml10, krGEsfBool, krGEfieldAutoPlay, "autoPlay"},
    {kFieldVrml10, krGEsfBool, krGEfieldLoop, "loop"},
    {0, 0, 0, ""},
};
// The filename is missing here because krPFsetAmbientSound takes it itself, freeing the string it
// replaces.
constexpr FieldStore kAmbientSoundStores[] = {
    KR_FIELD_STORE(VpAmbientSound, krGEfieldBboxSize, Vec3, bboxSize),
    KR_FIELD_STORE(VpAmbientSound, krGEfieldBboxCenter, Vec3, bboxCenter),
    KR_FIELD_STORE(VpAmbientSound, krGEfieldAutoPlay, Int32, autoPlay),
    KR_FIELD_STORE(VpAmbientSound, krGEfieldLoop, Int32, loop),
};

// --- Sound -------------------------------------------------------------------------------------

constexpr VpFieldInfo kSoundFields[] = {
    {kExposedField, krGEsfVec3f, krGEfieldDirection, "direction"},
    {kExposedField, krGEsfFloat, krGEfieldIntensity, "intensity"},
    {kExposedField, krGEsfVec3f, krGEfieldLocation, "location"},
    {kExposedField, krGEsfFloat, krGEfieldMaxBack, "maxBack"},
    {kExposedField, krGEsfFloat, krGEfieldMaxFront, "maxFront"},
    {kExposedField, krGEsfFloat, krGEfieldMinBack, "minBack"},
    {kExposedField, krGEsfFloat, krGEfieldMinFront, "minFront"},
    {kExposedField, krGEsfFloat, krGEfieldPriority, "priority"},
    {kExposedField, krGEsfNode, krGEfieldSource, "source"},
    {kField, krGEsfBool, krGEfieldSpatialize, "spatialize"},
    {0, 0, 0, ""},
};
// Unlike kSoundFields, this table also routes IS fields, which go to isList; the source is kept as
// a node cell.
constexpr FieldStore kSoundStores[] = {
    KR_FIELD_STORE(VpSound, krGEfieldDirection, Vec3, direction),
    KR_FIELD_STORE(VpSound, krGEfieldIntensity, Float, intensity),
    KR_FIELD_STORE(VpSound, krGEfieldLocation, Vec3, location),
    KR_FIELD_STORE(VpSound, krGEfieldMaxBack, Float, maxBack),
    KR_FIELD_STORE(VpSound, krGEfieldMaxFront, Float, maxFront),
    KR_FIELD_STORE(VpSound, krGEfieldMinBack, Float, minBack),
    KR_FIELD_STORE(VpSound, krGEfieldMinFront, Float, minFront),
    KR_FIELD_STORE(VpSound, krGEfieldPriority, Float, priority),
    KR_FIELD_STORE(VpSound, krGEfieldSource, NodeCell, source),
    KR_FIELD_STORE(VpSound, krGEfieldSpatialize, Int32, spatialize),
    KR_FIELD_STORE(VpSound, krGEfieldIS, Interface, isList),
};

// The walk resumes after the last record of this node's subtree, or after the node itself when it
// has no subtree, so the source records traversed here are not visited again.
void setNextAfterSubtree(VpNodeList* record) {
    record->nextAfterSubtree =
        record->lastOfSubtree != nullptr ? record->lastOfSubtree->next : record->next;
}

// Deletes the half-built Sound node, reports which source node could not be made, and passes the
// callee's code back unchanged.
int failLeaf(const char* source, KrMwSound* sound, int result) {
    krGFdeleteKrMwSound(sound);
    krPFconsoleMessage("krPFnewLeafSound", kMsgCannotAttachToShape, source);
    return result;
}

} // namespace

// --- AmbientSound slots -----------------------------------------------------------------------

void* krPFnewAmbientSound() {
    // Defaults: no filename, zero box size and centre, autoPlay and loop both on.
    return newRecord("krPFnewAmbientSound", "VpAmbientSound",
                     VpAmbientSound{nullptr, {0, 0, 0}, {0, 0, 0}, 1, 1});
}

// The filename is freed before the record because the record owns it.
void krPFdelAmbientSound(void* data) {
    if (auto* sound = static_cast<VpAmbientSound*>(data); sound != nullptr)
        krFree(sound->filename);
    deleteRecord<VpAmbientSound>(data);
}

int krPFsetAmbientSound(VpNodeList* record, VpFieldList* field, void* value) {
    assert(record != nullptr && field != nullptr);
    auto* sound = recordDataOf<VpAmbientSound>(record);
    if (sound == nullptr)
        return -1;
    // The filename is taken over rather than copied; freeing is skipped when the same pointer
    // comes back, so a string the record still holds is never freed.
    if (field->fieldId == krGEfieldFilename) {
        auto* text = static_cast<char*>(value);
        if (sound->filename != text)
            krFree(sound->filename);
        sound->filename = text;
        return 0;
    }
    // All other fields go through the table.
    return storeFieldByTable(kAmbientSoundStores, record, field, value);
}

int krPFsrhAmbientSound(VpFieldList* field) {
    return krPFsearchFieldInfo(kAmbientSoundFields, field);
}

int krPFtrvAmbientSound(VpNodeList* record) {
    assert(record != nullptr);
    // The shared leaf-object traversal makes the object in the VRML 1.0 way.
    return traverseLeafObject("krPFtrvAmbientSound", record, ObjectMaking::Vrml10);
}

// A record without data makes no leaf and is not an error.
int krPFnewLeafAmbientSound(VpNodeList* record) {
    const auto* sound = recordDataOf<VpAmbientSound>(record);
    if (sound == nullptr)
        return 0;
    KrLeaf* made = krNewSoundLeaf();
    if (made == nullptr) {
        krPFwarning("krPFnewLeafAmbientSound", "krNewSoundLeaf( ) failed.");
        return kNoMemory;
    }
    auto* leaf = reinterpret_cast<KrSoundLeaf*>(made);
    // A missing filename and a failed load end alike: the new leaf is deleted and -1 returned, so
    // the record never holds a sound leaf without a file.
    leaf->soundFile = sound->filename != nullptr ? krPFwwwLoadFile(sound->filename) : nullptr;
    if (leaf->soundFile == nullptr) {
        krPFwarning("krPFnewLeafAmbientSound", "krPFwwwLoadFile( ) failed.");
        krDeleteLeaf(made);
        return -1;
    }
    leaf->autoPlay = sound->autoPlay;
    leaf->loop = sound->loop;
    // The leaf waits on the record until it is added to the object.
    record->leaves = made;
    return 0;
}

// Without an object or data there is nothing to finish, and 0 is returned.
int krPFtrvRestAmbientSound(VpNodeList* record) {
    KrObj* object = record->obj;
    const auto* sound = recordDataOf<VpAmbientSound>(record);
    if (object == nullptr || sound == nullptr)
        return 0;
    // The node gives the cube; the later computation keeps it.
    object->obj_flags |= KR_OBJ_HAS_BOUNDING_CUBE | KR_OBJ_LOCAL_CUBE_VALID;
    const double centre[3] = {sound->bboxCenter.x, sound->bboxCenter.y, sound->bboxCenter.z};
    const double size[3] = {sound->bboxSize.x, sound->bboxSize.y, sound->bboxSize.z};
    boundingCube& cube = object->boundingCube.edit();
    for (int axis = 0; axis < 3; ++axis) {
        // Each axis spans half the size on either side of the centre: centre (0,1,0) with size
        // (2,2,2) gives min (-1,0,-1) and max (1,2,1).
        cube.local_min[axis] = centre[axis] - size[axis] * 0.5;
        cube.local_max[axis] = centre[axis] + size[axis] * 0.5;
    }
    // The object joins the world's sounds only after its cube is set.
    if (int result = krAddSoundObj(krPFgetKrWorld(), object); result != 0) {
        krPFwarning("krPFtrvRestAmbientSound", "krAddSoundObj( ) failed.");
        return result;
    }
    return 0;
}

const VpFieldInfo* krPFgetFieldInfoAmbientSound() {
    return kAmbientSoundFields;
}

// --- Sound slots ------------------------------------------------------------------------------

void* krPFnewSound() {
    // Defaults: direction (0,0,1), intensity 1, ranges of 1 to 10 at front and back, priority 0
    // and spatialize on.
    VpSound defaults{};
    defaults.direction = {0, 0, 1};
    defaults.intensity = 1.0;
    defaults.location = {0, 0, 0};
    defaults.maxBack = 10.0;
    defaults.maxFront = 10.0;
    defaults.minFront = 1.0;
    defaults.minBack = 1.0;
    defaults.priority = 0.0;
    krPFinitSFNode(&defaults.source);
    defaults.spatialize = 1;
    krPFinitMFIS(&defaults.isList);
    return newRecord("krPFnewSound", "VpSound", defaults);
}

// The source cell is cleared before the record is freed.
void krPFdelSound(void* data) {
    if (auto* sound = static_cast<VpSound*>(data); sound != nullptr)
        krPFclearSFNode(&sound->source);
    deleteRecord<VpSound>(data);
}

int krPFsetSound(VpNodeList* record, VpFieldList* field, void* value) {
    return storeFieldByTable(kSoundStores, record, field, value);
}

int krPFsrhSound(VpFieldList* field) {
    return krPFsearchFieldInfo(kSoundFields, field);
}

// Order matters: the object exists before the level opens and the source is traversed, the leaf
// and appearance are set next, and the cube is computed only after the level closes. Once the
// object is made, every failure that returns deletes it.
int krPFtrvSound(VpNodeList* record) {
    assert(record != nullptr);
    constexpr const char* kName = "krPFtrvSound";
    if (int result = krPFnewKrObj(record); result != 0)
        return result;
    ScopedLevel level;
    if (int result = level.open(); result != 0) {
        krPFdelKrObjForVpNodeList(kName, record);
        return result;
    }
    auto* sound = recordDataOf<VpSound>(record);
    // The source is traversed only when the cell holds a node.
    if (sound != nullptr && sound->source.count >= 1 && sound->source.first != nullptr) {
        if (int result = krPFtrvStackingSFNodeMW(record, &sound->source); result != 0) {
            krPFdelKrObjForVpNodeList(kName, record);
            return result;
        }
    }
    // A failed leaf or appearance only warns; the traversal goes on and the object is kept.
    if (krPFnewKrLeaf(record) != 0)
        krPFwarning(kName, "krPFnewKrLeaf( ) failed.");
    if (krPFsetKrKavoAppearance(record) != 0)
        krPFwarning("\"krPFtrvSound\"", "%s( ) failed.", "krPFsetKrKavoAppearance");
    krPFsetRTInKrObj(record);
    krPFaddKrLeaf(record);
    if (int result = krPFtrvRestMW(record); result != 0) {
        krPFdelKrObjForVpNodeList(kName, record);
        return result;
    }
    if (int result = level.close(); result != 0) {
        krPFdelKrObjForVpNodeList(kName, record);
        return result;
    }
    krPFsetBoundingCube(record);
    setNextAfterSubtree(record);
    return 0;
}

// Values of the record are copied into a new Sound node; its AudioClip and MovieTexture nodes are
// made fresh here, AudioClip first.
int krPFnewLeafSound(VpNodeList* record) {
    const auto* values = recordDataOf<VpSound>(record);
    if (values == nullptr)
        return 0;
    KrMwSound* sound = krGFnewKrMwSound();
    if (sound == nullptr) {
        krPFwarning("krPFnewLeafSound", "cannot allocate memory for KrMwSound.");
        return kNoMemory;
    }
    KrNode* clip = nullptr;
    if (int result = krPFsetNewKrMwAudioClip(&clip); result != 0)
        return failLeaf("AudioClip", sound, result);
    sound->audioClip = reinterpret_cast<KrMwAudioClip*>(clip);
    KrNode* movie = nullptr;
    if (int result = krPFsetNewKrMwMovieTexture(&movie); result != 0)
        return failLeaf("MovieTexture", sound, result);
    sound->movieTexture = reinterpret_cast<KrMwMovieTexture*>(movie);
    // The record keeps doubles while the node keeps floats, so these values are narrowed.
    sound->intensity = static_cast<float>(values->intensity);
    sound->priority = static_cast<float>(values->priority);
    sound->minFront = static_cast<float>(values->minFront);
    sound->maxFront = static_cast<float>(values->maxFront);
    sound->minBack = static_cast<float>(values->minBack);
    sound->maxBack = static_cast<float>(values->maxBack);
    sound->spatialize = values->spatialize;
    sound->direction = values->direction;
    sound->location = values->location;
    // Only a record that has an object adds the node to the world; on failure the node is deleted
    // and -1 returned.
    if (record->obj != nullptr && krGFaddKrMwSound(krPFgetKrWorld(), sound) != 0) {
        krPFwarning("krPFnewLeafSound", "cannot added KrMwSound at World.");
        krGFdeleteKrMwSound(sound);
        return -1;
    }
    // The record's leaves point at the node's embedded leaf header.
    record->leaves = &sound->shape.head;
    return 0;
}

int krPFtrvRestSound(VpNodeList* record) {
    KrObj* object = record->obj;
    // The 3D sound is set up only when the object's first leaf is a Sound leaf.
    if (object != nullptr && object->firstLeaf != nullptr &&
        object->firstLeaf->leafType == krMwSoundLeaf)
        krSFsetMw3dSound(reinterpret_cast<KrMwSound*>(object->firstLeaf));
    if (object == nullptr)
        return 0;
    // A failed attachment of the MovieTexture to the object's shape is reported and its code
    // returned.
    if (int result = krPFattachMovieTextureToShape(object); result != 0) {
        krPFconsoleMessage("krPFtrvRestSound", kMsgCannotAttachToShape, "MovieTexture");
        return result;
    }
    return 0;
}

const VpFieldInfo* krPFgetFieldInfoSound() {
    return kSoundFields;
}

// --- Dispatch rows -------------------------------------------------------------------------

const VpNodeReader krPFAmbientSoundReader = {krPFnewAmbientSound,
                                             krPFdelAmbientSound,
                                             krPFsetAmbientSound,
                                             krPFsrhAmbientSound,
                                             krPFtrvAmbientSound,
                                             krPFnewLeafAmbientSound,
                                             nullptr,
                                             krPFtrvRestAmbientSound,
                                             krPFgetFieldInfoAmbientSound};

// Slots in the same order as the AmbientSound row: new, delete, set, search, traverse, newLeaf, an
// empty seventh slot, trvRest and the field table.
const VpNodeReader krPFSoundReader = {krPFnewSound, krPFdelSound,     krPFsetSound,
                                      krPFsrhSound, krPFtrvSound,     krPFnewLeafSound,
                                      nullptr,      krPFtrvRestSound, krPFgetFieldInfoSound};
