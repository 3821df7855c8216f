// DirectionalLight, PointLight and SpotLight of both VRML versions. Each
// light becomes a scene object of its own with one light leaf; its direction
// and location go into the object's transforms as well as into the leaf.
#pragma once

#include <cstdint>

#include "base/sf_values.h"
#include "declarations.h"

struct VpFieldInfo;
struct VpFieldList;
struct VpNodeList;

struct VpDirectionalLight {
    double ambientIntensity;
    KrSFColor color;
    KrSFVec3f direction;
    double intensity;
    int32_t on;
    VpMFIS isList;
};

struct VpPointLight {
    double ambientIntensity;
    KrSFVec3f attenuation;
    KrSFColor color;
    double intensity;
    KrSFVec3f location; // 0 0 1 in VRML 1.0, the origin in VRML 2.0
    int32_t on;
    double radius;
    VpMFIS isList;
};

struct VpSpotLight {
    double ambientIntensity;
    KrSFVec3f attenuation;
    double beamWidth; // read in both versions, given to the leaf in VRML 2.0 only
    KrSFColor color;
    double cutOffAngle;
    KrSFVec3f direction;
    double intensity;
    KrSFVec3f location;
    int32_t on;
    double radius;
    double dropOffRate; // VRML 1.0 only
    VpMFIS isList;
};

void* krPFnewDirectionalLight();
void krPFdelDirectionalLight(void* data);
int krPFsetDirectionalLight(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhDirectionalLight(VpFieldList* field);
int krPFtrvDirectionalLight(VpNodeList* record);
int krPFnewLeafDirectionalLight(VpNodeList* record);
void krPFsetRTDirectionalLight(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoDirectionalLight();

void* krPFnewPointLight();
void krPFdelPointLight(void* data);
int krPFsetPointLight(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhPointLight(VpFieldList* field);
int krPFtrvPointLight(VpNodeList* record);
int krPFnewLeafPointLight(VpNodeList* record);
void krPFsetRTPointLight(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoPointLight();

void* krPFnewSpotLight();
void krPFdelSpotLight(void* data);
int krPFsetSpotLight(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhSpotLight(VpFieldList* field);
int krPFtrvSpotLight(VpNodeList* record);
int krPFnewLeafSpotLight(VpNodeList* record);
void krPFsetRTSpotLight(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoSpotLight();
