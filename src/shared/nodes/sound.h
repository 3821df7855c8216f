// The VRML 2.0 AudioClip and Sound nodes. An AudioClip holds a sound file and
// the timing of its playback; its play state follows the clock once a frame
// and its isActive is sent when it changes. A Sound is a leaf of the scene
// object made for the Sound node: it names its AudioClip (or MovieTexture)
// source and owns the 3D sound source into which it copies its values.
//
// The records keep pitch, intensity, priority and the four ranges as 32-bit
// floats while an SFFloat value is a double: a set narrows the double it is
// given, a get hands out a double that the record keeps beside the float.
#pragma once

#include <cstdint>

#include "base/sf_values.h"
#include "host/url_cache.h"
#include "nodes/attr_node.h"
#include "nodes/shape.h"

struct KrWorld;
struct KrNode;
struct KrObj;
struct KrLeaf;
struct KrMwMovieTexture;
struct Kr3dSoundSource;
struct tagSNode;

// Values of KrMwAudioClip::playState (and of a MovieTexture's).
enum KrMediaPlayState : int32_t {
    krMediaInactive = 0,
    krMediaActive = 1,
    krMediaEnded = 2,
};

struct KrMwAudioClip {
    KrMwAttrNode head; // VRML type 26
    KrMFUrlHash url;   // entries borrowed from the world's URL cache
    char* description; // own copy, or null
    int32_t loop;
    float pitch;
    double startTime;
    double stopTime;
    int32_t isActive; // the value last sent
    int32_t duration; // whole seconds, -1 unknown
    int32_t playState;
    double pitchReadOut; // what a get of pitch hands out
};

struct KrMwSound {
    KrShape shape;                  // leaf type 36
    KrMwAttrNode head;              // VRML type 64
    KrWorld* world;                 // whose Sound list holds the leaf
    KrMwAudioClip* audioClip;       // shared
    KrMwMovieTexture* movieTexture; // shared
    float intensity;
    float priority;
    float minFront;
    float maxFront;
    float minBack;
    float maxBack;
    int32_t spatialize;
    KrSFVec3f direction;
    KrSFVec3f location;
    Kr3dSoundSource* source; // owned
    // What gets of the six floats hand out, in the order above.
    double readOut[6];
};

// --- AudioClip ----------------------------------------------------------------------
KrMwAudioClip* krGFnewKrMwAudioClip();
int krGFinitKrMwAudioClip(KrMwAudioClip* clip);
int krGFclearKrMwAudioClip(KrMwAudioClip* clip);
int krGFdeleteKrMwAudioClip(KrMwAudioClip* clip);
int krGFcopyKrMwAudioClip(KrMwAudioClip* dst, const KrMwAudioClip* src);
KrMwAudioClip* krGFnewCopyKrMwAudioClip(const KrMwAudioClip* src);
int krGFshallowCopyKrMwAudioClip(KrMwAudioClip* dst, const KrMwAudioClip* src);
int krGFaddKrMwAudioClip(KrWorld* world, KrMwAudioClip* clip);
int krGFremoveKrMwAudioClip(KrMwAudioClip* clip);

int krSFsetAudioClipField(KrNode* node, int fieldKind, int dataType, void* value);
int krSFgetAudioClipField(KrNode* node, int fieldKind, int* pDataType, void** ppValue);
int krSFsetAudioClipStartTime(KrMwAudioClip* clip, int dataType, void* value);
int krSFsetAudioClipStopTime(KrMwAudioClip* clip, int dataType, void* value);
int krSFsetAudioClipLoop(KrMwAudioClip* clip, int dataType, void* value);
int krSFsetAudioClipPitch(KrMwAudioClip* clip, int dataType, void* value);
int krSFsetAudioClipDescription(KrMwAudioClip* clip, int dataType, void* value);
// Each answers as krSFgetAudioClipField does for its one field.
int krSFgetAudioClipStartTime(KrMwAudioClip* clip, int* pDataType, void** ppValue);
int krSFgetAudioClipStopTime(KrMwAudioClip* clip, int* pDataType, void** ppValue);
int krSFgetAudioClipLoop(KrMwAudioClip* clip, int* pDataType, void** ppValue);
int krSFgetAudioClipPitch(KrMwAudioClip* clip, int* pDataType, void** ppValue);
int krSFgetAudioClipDescription(KrMwAudioClip* clip, int* pDataType, void** ppValue);

// The frame update of a list of AudioClips (a world's); 0.
int krSFupdateAudioClip(tagSNode* clips);
// The play state at time now (seconds), from the previous one.
int audioClipPlayState(const KrMwAudioClip& clip, double now);

// --- Sound --------------------------------------------------------------------------
KrMwSound* krGFnewKrMwSound();
int krGFinitKrMwSound(KrMwSound* sound);
int krGFclearKrMwSound(KrMwSound* sound);
int krGFdeleteKrMwSound(KrMwSound* sound);
int krGFcopyKrMwSound(KrMwSound* dst, const KrMwSound* src);
KrMwSound* krGFnewCopyKrMwSound(const KrMwSound* src);
int krGFshallowCopyKrMwSound(KrMwSound* dst, const KrMwSound* src);
int krGFaddKrMwSound(KrWorld* world, KrMwSound* sound);
int krGFremoveKrMwSound(KrMwSound* sound);

// Reached through the object that carries the Sound leaf (its first leaf).
int krSFsetMwSoundField(KrNode* node, int fieldKind, int dataType, void* value);
int krSFgetMwSoundField(KrNode* node, int fieldKind, int* pDataType, void** ppValue);
// Store one value into the object's Sound leaf and its 3D sound source, with
// no authoring backup; -1 when the object carries no Sound leaf.
int krSFsetMwSoundIntensity(KrObj* obj, int dataType, void* value);
int krSFsetMwSoundPriority(KrObj* obj, int dataType, void* value);
int krSFsetMwSoundMinFront(KrObj* obj, int dataType, void* value);
int krSFsetMwSoundMaxFront(KrObj* obj, int dataType, void* value);
int krSFsetMwSoundMinBack(KrObj* obj, int dataType, void* value);
int krSFsetMwSoundMaxBack(KrObj* obj, int dataType, void* value);
int krSFsetMwSoundSpatialize(KrObj* obj, int dataType, void* value);
int krSFsetMwSoundDirection(KrObj* obj, int dataType, void* value);
int krSFsetMwSoundLocation(KrObj* obj, int dataType, void* value);

int krSFsetMw3dSound(KrMwSound* sound);
// The frame step of every Sound leaf of a list (a world's); 0.
int krSFrenderMwSound(tagSNode* sounds);
int krSFsetMwSoundLODState(KrMwSound* sound, int on);
int krSFsetMwSoundState(KrMwSound* sound, int on);
