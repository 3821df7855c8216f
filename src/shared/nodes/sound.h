// AudioClip and Sound nodes, sound leaves and the sound world.
#pragma once

#include <cstddef>

struct KrWorld;
struct KrMwAudioClip;
struct KrMwSound;
struct KrLeaf;

int krGFdeleteKrMwAudioClip(KrMwAudioClip* clip);
int krGFdeleteKrMwSound(KrMwSound* sound);
KrMwSound* krGFnewCopyKrMwSound(const KrMwSound* sound);
int krGFremoveKrMwSound(KrMwSound* sound);

// VRML 1.0 sound leaves (leaf type 35).
int krDeleteSoundLeaf(KrLeaf* leaf);
std::size_t soundLeafSize();
// Makes the world the one whose sounds play; null for none.
int krSoundSetWorld(KrWorld* world);

struct KrNode;

int krSFsetAudioClipField(KrNode* node, int fieldKind, int dataType, void* value);
int krSFgetAudioClipField(KrNode* node, int fieldKind, int* pDataType, void** ppValue);
int krSFsetMwSoundField(KrNode* node, int fieldKind, int dataType, void* value);
int krSFgetMwSoundField(KrNode* node, int fieldKind, int* pDataType, void** ppValue);
