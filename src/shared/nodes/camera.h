// Cameras, viewpoint binding and lights: the camera and light leaves, the
// world's camera table (its default camera, the binding stack and the list of
// described viewpoints), camera position and direction queries, and the
// forwarders to the viewer's camera hooks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/sf_values.h"
#include "base/slist_index.h"
#include "scene/leaf.h"

struct KrObj;
struct KrWorld;
struct tagSNode;

// The part both camera leaves begin with.
struct KrOrthographicCamera {
    KrLeaf head;
    double focalDistance;
    double height; // the height of the view; a height angle in the perspective leaf
    double attribute7; // the near distance
    double attribute8; // the far distance
    double position[3];
    double orientation[4]; // axis and angle
};

// Also the leaf of a VRML 2.0 Viewpoint (heightAngle is its fieldOfView).
struct KrPerspectiveCamera {
    KrLeaf head;
    double focalDistance;
    double heightAngle;
    double attribute7; // the near distance
    double attribute8; // the far distance
    double position[3];
    double orientation[4]; // axis and angle
    int32_t jump;
    char* description; // own, or null
    KrSFTime bindTime;
    int32_t isBound;
};

// The location is also the translation of the light's object; the leaf
// keeps the value the file gave.
struct KrPointLight {
    KrLeaf head;
    int32_t on;
    double intensity;
    double location[3];
    double ambientIntensity;
    KrSFColor color;
    double radius;
    double attenuation[3];
};

struct KrSpotLight {
    KrLeaf head;
    int32_t on;
    double intensity;
    double location[3];
    double unused[3];
    double ambientIntensity;
    KrSFColor color;
    double dropOffRate;
    double cutOffAngle;
    double beamWidth;
    double radius;
    double attenuation[3];
    double direction[3];
};

struct KrDirectionalLight {
    KrLeaf head;
    int32_t on;
    double intensity;
    double unused[3];
    double ambientIntensity;
    KrSFColor color;
    double direction[3];
};

// Entry ids of the camera table.
enum KrCameraEntryId : int32_t {
    krDefaultCamera = 1,
    krPersonEyeCamera = 2,
    krWorldCamera = 3,
    krUnboundCamera = 5,
};

struct KrCameraEntry {
    int32_t id;
    KrObj* camera; // not owned
};

// Made by krSetCameraTableToWorld and freed by krGFdeleteKrCameraTable only:
// the indexes beside the lists make it more than plain memory.
struct KrCameraTable {
    KrObj* pDefaultCamera = nullptr; // owned
    tagSNode* list = nullptr;        // KrCameraEntry cells in binding order: the bound camera first
    tagSNode* viewpoints = nullptr;  // objects of described viewpoints; only the cells are owned

    // Every camera of a file is looked for as it is registered, and every
    // object that goes away as it is freed: the cells of both lists are found
    // through these, the entries by their camera, instead of by a walk.
    SListIndex entryOfCamera{[](const void* entry) -> const void* {
        return static_cast<const KrCameraEntry*>(entry)->camera;
    }};
    SListIndex viewpointCells;
};

// Byte size of a light (16 to 18) or camera (22, 23) leaf record; 0 otherwise.
std::size_t lightOrCameraLeafSize(int leafType);

KrLeaf* krNewOrthographicCameraLeaf();
KrLeaf* krNewPerspectiveCameraLeaf();
KrLeaf* krNewPointLightLeaf();
KrLeaf* krNewSpotLightLeaf();
KrLeaf* krNewDirectionalLightLeaf();

KrCameraEntry* krGFnewKrCameraEntry(int id, KrObj* camera);
int krGFdeleteKrCameraEntry(KrCameraEntry* entry);

int krSetCameraTableToWorld(KrWorld* world);
int krGFdeleteKrCameraTable(KrCameraTable* table);
int krRegisterCamera(KrObj* camera, int id);
// Takes the object's entry and viewpoint cell out of its world's table; called
// when the object is deleted so the table never holds a freed object.
void krUnregisterCamera(KrObj* obj);
int krGFbindCamera(KrObj* camera);
int krGFunbindCamera(KrObj* camera);
KrObj* krGFgetBoundCamera(KrWorld* world);
KrObj* krGFgetPersonEye(KrWorld* world);
KrObj* krGetActiveCamera(KrWorld* world);
// 0, or -1 when the world has no camera left to bind.
int krGFbindFirstCamera(KrWorld* world, KrObj* personEye);

int krGetCameraPosition(KrObj* camera, double position[3]);
int krGetCameraLookAt(KrObj* camera, double direction[3]);
int krGetCameraLookUp(KrObj* camera, double up[3]);
int krGetActiveCameraPosition(KrWorld* world, double position[3]);
int krGetActiveCameraLookAt(KrWorld* world, double direction[3]);
int krGetActiveCameraLookUp(KrWorld* world, double up[3]);
int krSetCameraLookAt(KrObj* camera, const double direction[3]);

int krSetCameraViewport(KrObj* camera, const double viewport[4]);
int krGetCameraViewport(KrObj* camera, double viewport[4]);
int krGetActiveCameraViewport(KrWorld* world, double viewport[4]);
int krGetCameraViewWindow(KrObj* camera, double window[4]);
int krGetActiveCameraViewWindow(KrWorld* world, double window[4]);
int krGetCameraNearClipping(KrObj* camera, double* distance);
int krGetActiveCameraNearClipping(KrWorld* world, double* distance);
int krGetCameraFarClipping(KrObj* camera, double* distance);
int krGetActiveCameraFarClipping(KrWorld* world, double* distance);

int krGFsetMirrorCamera(int show, double distance);
int krGFunsetMirrorCamera(int show);
