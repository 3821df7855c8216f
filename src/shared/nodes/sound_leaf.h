// VRML 1.0 sound leaves: the AmbientSound extension node becomes a scene
// object whose first leaf plays a sound file, kept in its world's
// sound-object list. A host plays, stops, suspends and resumes such a sound
// by the object's DEF name; the frame step turns a leaf's play request into
// the state of its 3D sound source. Also the module's entry points through
// which a host picks the sound world and runs the sound frame update.
#pragma once

#include <cstddef>
#include <cstdint>

#include "nodes/shape.h"

struct KrLeaf;
struct KrObj;
struct KrUrlHash;
struct KrWorld;
struct Kr3dSoundSource;

// Values of KrSoundLeaf::playState.
enum KrSoundPlayState : int32_t {
    krSoundLeafStopped = 1,
    krSoundLeafPlaying = 2,
    krSoundLeafCountedPlaying = 3,
    krSoundLeafSuspended = 4,
};

struct KrSoundLeaf {
    KrShape shape; // leaf type 35
    int32_t unused[4];
    KrUrlHash* soundFile; // borrowed from the URL cache
    int32_t autoPlay;
    int32_t loop;
    int32_t playState;
    int32_t spot;   // 1 played as spot sound, 0 as ambient sound
    int32_t volume; // 0 to 255
    double radius;
    Kr3dSoundSource* source; // owned
};

KrLeaf* krNewSoundLeaf();
// Releases what the leaf holds (the leaf itself goes with krDeleteLeaf); -1
// for null.
int krDeleteSoundLeaf(KrLeaf* leaf);
int krIsSoundLeaf(const KrLeaf* leaf);
std::size_t soundLeafSize();
int krAddSoundObj(KrWorld* world, KrObj* obj);
KrObj* krGetSoundByName(KrWorld* world, const char* name);

int krSoundInit();
int krSoundExit();
// Makes the world the one whose sounds play; null for none.
int krSoundSetWorld(KrWorld* world);
int krSoundUpdate();
int krSoundAutoPlayInit(KrWorld* world);
int krSoundObjInit(KrObj* obj);
int krSFsetSe3dSound(KrSoundLeaf* leaf);

int krAmbientSoundPlay(const char* name, int loop);
int krSpotSoundPlay(const char* name, int loop);
int krSoundStop(const char* name);
int krSoundSetVolume(const char* name, int volume);
int krSoundSuspend(const char* name);
int krSoundResume(const char* name);
int krAmbientSoundPlayObj(KrObj* obj, int loop);
int krSpotSoundPlayObj(KrObj* obj, int loop);
int krSoundStopObj(KrObj* obj);
int krSoundSetVolumeObj(KrObj* obj, int volume);
int krSoundSuspendObj(KrObj* obj);
int krSoundResumeObj(KrObj* obj);
int krSoundSuspendAll();
int krSoundResumeAll();

// The frame step of every sound object of the world; 0.
int krSFrenderSeSound(KrWorld* world);
