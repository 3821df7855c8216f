// OrthographicCamera and PerspectiveCamera of VRML 1.0 and the VRML 2.0
// Viewpoint. Each becomes a scene object of its own with one camera leaf,
// placed by its position and orientation and registered in the world's
// camera table. A Viewpoint becomes a PerspectiveCamera object, so the
// writer treats both alike.
#pragma once

#include <cstdint>

#include "base/sf_values.h"
#include "declarations.h"

struct VpFieldInfo;
struct VpFieldList;
struct VpNodeList;

struct VpOrthographicCamera {
    KrSFVec3f position;
    KrSFRotation orientation;
    double focalDistance;
    double nearDistance;
    double farDistance;
    double height;
};

struct VpPerspectiveCamera {
    KrSFVec3f position;
    KrSFRotation orientation;
    double focalDistance;
    double nearDistance;
    double farDistance;
    double heightAngle;
};

// An event of the Viewpoint with the last value the file gave it.
struct VpBoolEventValue {
    VpSFEvent event;
    int32_t value;
};

struct VpTimeEventValue {
    VpSFEvent event;
    double value;
};

struct VpViewpoint {
    double fieldOfView;
    int32_t jump;
    KrSFRotation orientation;
    KrSFVec3f position;
    char* description; // owned, or null
    VpBoolEventValue setBind;
    VpTimeEventValue bindTime;
    VpBoolEventValue isBound;
    VpMFIS isList;
};

void* krPFnewOrthographicCamera();
void krPFdelOrthographicCamera(void* data);
int krPFsetOrthographicCamera(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhOrthographicCamera(VpFieldList* field);
int krPFtrvOrthographicCamera(VpNodeList* record);
int krPFnewLeafOrthographicCamera(VpNodeList* record);
void krPFsetRTOrthographicCamera(VpNodeList* record);
int krPFtrvRestOrthographicCamera(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoOrthographicCamera();

void* krPFnewPerspectiveCamera();
void krPFdelPerspectiveCamera(void* data);
int krPFsetPerspectiveCamera(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhPerspectiveCamera(VpFieldList* field);
int krPFtrvPerspectiveCamera(VpNodeList* record);
int krPFnewLeafPerspectiveCamera(VpNodeList* record);
void krPFsetRTPerspectiveCamera(VpNodeList* record);
int krPFtrvRestPerspectiveCamera(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoPerspectiveCamera();

void* krPFnewViewpoint();
void krPFdelViewpoint(void* data);
int krPFsetViewpoint(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhViewpoint(VpFieldList* field);
int krPFtrvViewpoint(VpNodeList* record);
int krPFnewLeafViewpoint(VpNodeList* record);
void krPFsetRTViewpoint(VpNodeList* record);
int krPFtrvRestViewpoint(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoViewpoint();
