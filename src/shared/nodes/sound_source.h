// 3D sound sources: what an audio device would need to play one sound of the
// sound world at the right volume and stereo position. Every sound leaf owns
// one. Once a frame the sources of the one sound world are brought up to date
// from their leaves, the active camera is taken as the ear, each playing
// source gets its volume (and, where asked, its pan), and the sources are put
// in order of priority and volume. Nothing plays: the device is a do-nothing
// layer (host/audio_device.h).
#pragma once

#include <cstdint>
#include <span>

#include "base/rotate_trans.h"

struct KrObj;
struct KrUrlHash;
struct KrWorld;

// Values of Kr3dSoundSource::kind.
enum Kr3dSoundKind : int32_t {
    krSoundKindNone = 0,
    krSoundKindAmbient = 1, // VRML 1.0 sound, attenuated inside its object's cube
    krSoundKindSpot = 2,    // VRML 1.0 sound at full volume
    krSoundKindVrml2 = 3,   // VRML 2.0 Sound node
};

// Values of Kr3dSoundSource::state.
enum Kr3dSoundState : int32_t {
    krSoundIdle = 0,
    krSoundPlaying = 1,
    krSoundFinished = 2,
    krSoundOffByLevelOfDetail = 3,
    krSoundSuspended = 4,
};

struct Kr3dSoundSource {
    int32_t kind;
    int32_t mediaType; // 0 none or unknown, 1 WAV, 2 AVI, 3 MOD
    KrObj* owner;
    KrUrlHash* soundFile; // borrowed from the URL cache
    int32_t loop;
    double startTime;
    double stopTime;
    float pitch;
    char* description;            // own copy, or null
    KrRotateTrans worldTransform; // the owner's, copied each frame
    float intensity;
    float priority;
    float minFront;
    float maxFront;
    float minBack;
    float maxBack;
    int32_t spatialize;
    KrSFVec3f direction;
    KrSFVec3f location;
    double radius; // attenuation range of an ambient sound
    int32_t unused;
    int32_t state;
    int32_t started; // 1 while the device plays the sound
    double startedAt;
    double volume;
    double pan;
    int32_t length;        // whole seconds, -1 when unknown
    Kr3dSoundSource* next; // the sorted list
    double sortKey;
    int32_t deviceHandle; // -1 without a device channel
};

Kr3dSoundSource* krSFnewKr3dSoundSource();
int krSFinitKr3dSoundSource(Kr3dSoundSource* source);
int krSFclearKr3dSoundSource(Kr3dSoundSource* source);
int krSFdeleteKr3dSoundSource(Kr3dSoundSource* source);
// A record that copies nothing (as the copies below): zero-filled, without a
// device channel.
Kr3dSoundSource* krSFnewCopyKr3dSoundSource(const Kr3dSoundSource* source);
int krSFcopyKr3dSoundSource(Kr3dSoundSource* dst, const Kr3dSoundSource* src);
int krSFshallowCopyKr3dSoundSource(Kr3dSoundSource* dst, const Kr3dSoundSource* src);

// The world whose sounds play (null for none). Setting another world stops
// and drops every source of the old one and takes up those of the new one.
int krSFsetSoundWorld(KrWorld* world);
KrWorld* krSFgetSoundWorld();
// The frame update of the sound world; 0.
int krSFupdateSound(KrWorld* world);
// Volume and pan of every source for the ear (null for none), then the
// sorted list, which links the sources through their `next` word; 0.
int krSF3dSoundSourceUpdate(std::span<Kr3dSoundSource* const> sources, const KrRotateTrans* ear);
// The head of the sorted list that the last update made, highest key first.
Kr3dSoundSource* krSF3dSoundSourceSorted();
// How many sources the sound list holds, and whether it holds this one.
int soundListSize();
bool soundListHolds(const Kr3dSoundSource* source);

int krSF3dSoundSourceSetMediaType(Kr3dSoundSource* source);
void krSF3dSoundSourceSetDescription(Kr3dSoundSource* source, const char* text);

// Device interface.
int krSF3dSoundSourceStart(Kr3dSoundSource* source);
int krSF3dSoundSourceStop(Kr3dSoundSource* source);
int krSF3dSoundSourceStopCB(void* source);
int krSF3dSoundSourceSetVolume(Kr3dSoundSource* source);
int krSF3dSoundSourceSetPan(Kr3dSoundSource* source);
int krSF3dSoundSourceSetPitch(Kr3dSoundSource* source);
int krSF3dSoundSourceIsEnd(Kr3dSoundSource* source);

// The gain of a VRML 2.0 Sound for an ear at earPosition, the owner placed by
// ownerPlace: 1 inside the inner ellipsoid, falling towards 0.1 at the outer
// one, 0 beyond it. A zero direction is taken as 0 0 1.
float soundEllipsoidGain(Kr3dSoundSource& source, const KrRotateTrans& ownerPlace,
                         const KrSFVec3f& earPosition);
