// AmbientSound (the VRML 1.0 extension node) and Sound (VRML 2.0). Each makes
// a scene object of its own: an AmbientSound's holds a sound leaf playing a
// file, within the cube the node gives; a Sound's holds a Sound leaf whose
// source is the AudioClip or MovieTexture that the Sound names.
#pragma once

#include <cstdint>

#include "base/sf_values.h"
#include "declarations.h"
#include "value_readers.h"

struct VpFieldInfo;
struct VpFieldList;
struct VpNodeList;

struct VpAmbientSound {
    char* filename; // owned
    KrSFVec3f bboxSize;
    KrSFVec3f bboxCenter;
    int32_t autoPlay;
    int32_t loop;
};

struct VpSound {
    KrSFVec3f direction;
    double intensity;
    KrSFVec3f location;
    double maxBack;
    double maxFront;
    double minFront; // before minBack, as the node's record keeps them
    double minBack;
    double priority;
    VpSFNode source;
    int32_t spatialize;
    VpMFIS isList;
};

void* krPFnewAmbientSound();
void krPFdelAmbientSound(void* data);
int krPFsetAmbientSound(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhAmbientSound(VpFieldList* field);
int krPFtrvAmbientSound(VpNodeList* record);
int krPFnewLeafAmbientSound(VpNodeList* record);
int krPFtrvRestAmbientSound(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoAmbientSound();

void* krPFnewSound();
void krPFdelSound(void* data);
int krPFsetSound(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhSound(VpFieldList* field);
int krPFtrvSound(VpNodeList* record);
int krPFnewLeafSound(VpNodeList* record);
int krPFtrvRestSound(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoSound();
