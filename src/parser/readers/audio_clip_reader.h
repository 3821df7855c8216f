// The VRML 2.0 AudioClip: it becomes a world AudioClip node and the entry of
// its element slot, from where the Sound leaf builder takes it as its source.
#pragma once

#include <cstdint>

#include "base/mf_values.h"
#include "declarations.h"

struct KrNode;
struct VpFieldInfo;
struct VpFieldList;
struct VpNodeList;

struct VpAudioClip {
    char* description; // owned
    int32_t loop;
    double pitch;
    double startTime;
    double stopTime;
    KrMFString url;
    double durationChanged; // eventOut values: accepted, never read
    int32_t isActive;
    VpMFIS isList;
};

void* krPFnewAudioClip();
void krPFdelAudioClip(void* data);
int krPFsetAudioClip(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhAudioClip(VpFieldList* field);
int krPFtrvAudioClip(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoAudioClip();

// The world AudioClip node of the AudioClip in force, or null; always 0.
int krPFsetNewKrMwAudioClip(KrNode** node);
