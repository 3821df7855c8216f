// Background, NavigationInfo and Fog readers, and the world defaults they set.
// Background and NavigationInfo write into the records every world embeds
// (the last Background of a file stays; NavigationInfo nodes after the first
// add only their travel types); a Fog becomes a scene object with a Fog leaf.
// None of them binds anything.
#pragma once

#include <cstdint>

#include "base/mf_values.h"
#include "base/sf_values.h"
#include "declarations.h"
#include "dispatch.h"

struct KrWorld;
struct VpFieldList;
struct VpNodeList;

struct VpBackground {
    KrMFFloat groundAngle;
    KrMFColor groundColor;
    KrMFString backUrl;
    KrMFString bottomUrl;
    KrMFString frontUrl;
    KrMFString leftUrl;
    KrMFString rightUrl;
    KrMFString topUrl;
    KrMFFloat skyAngle;
    KrMFColor skyColor; // one colour 0 0 0 at creation
    VpMFIS isList;
};

struct VpNavigationInfo {
    KrMFFloat avatarSize; // 0.25, 1.6, 0.75 at creation
    int32_t headlight;
    double speed;
    KrMFString type; // one "WALK" at creation
    double visibilityLimit;
    VpMFIS isList;
};

struct VpFog {
    KrSFColor color;
    char* fogType; // "LINEAR" at creation
    double visibilityRange;
    VpMFIS isList;
};

void* krPFnewBackground();
void krPFdelBackground(void* data);
int krPFsetBackground(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhBackground(VpFieldList* field);
// Replaces the world's Background with the record's colours and images.
int krPFtrvBackground(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoBackground();

void* krPFnewNavigationInfo();
void krPFdelNavigationInfo(void* data);
int krPFsetNavigationInfo(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhNavigationInfo(VpFieldList* field);
int krPFtrvNavigationInfo(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoNavigationInfo();

void* krPFnewFog();
void krPFdelFog(void* data);
int krPFsetFog(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhFog(VpFieldList* field);
int krPFtrvFog(VpNodeList* record);
// A Fog leaf holding the record's colour, a copy of its fogType and its
// visibilityRange; 0 or -5.
int krPFnewLeafFog(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoFog();

// Before a file is read: clears the world's Background (a VRML 2.0 file gets
// a black sky) and lowers the texture-type flag.
int krPFsetDefaultBackground(KrWorld* world);
// After a successful traversal: a world without NavigationInfo gets the
// defaults of its file's version; one with NavigationInfo nodes gets "WALK"
// when none of them named a travel type.
int krPFsetDefaultNavigationInfo(KrWorld* world);
// Raised when an Info node sets the Background's texture type.
void krPFsetBoolBackgroundTextureType(int flag);
int krPFgetBoolBackgroundTextureType();
