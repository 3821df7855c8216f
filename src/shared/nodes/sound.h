// AudioClip and Sound nodes, sound leaves and the sound world.
#pragma once

struct KrWorld;
struct KrMwAudioClip;
struct KrMwSound;

int krGFdeleteKrMwAudioClip(KrMwAudioClip* clip);
int krGFdeleteKrMwSound(KrMwSound* sound);
// Makes the world the one whose sounds play; null for none.
int krSoundSetWorld(KrWorld* world);

struct KrNode;

int krSFsetAudioClipField(KrNode* node, int fieldKind, int dataType, void* value);
int krSFgetAudioClipField(KrNode* node, int fieldKind, int* pDataType, void** ppValue);
int krSFsetMwSoundField(KrNode* node, int fieldKind, int dataType, void* value);
int krSFgetMwSoundField(KrNode* node, int fieldKind, int* pDataType, void** ppValue);
