#pragma once
// The viewer, script and navigation hooks.
//
// Wherever the scene library needs a renderer, a script engine or navigation
// it calls one of these names. The converter has none of them: every hook
// sits in one table whose defaults do nothing and give fixed results, so the
// library runs unchanged. A host with a real viewer replaces entries of the
// table (krViewerHooks()), keeping the meaning of the results that the
// library's callers rely on.
//
// The "warning" defaults do nothing but, while the hook debug flag is set,
// warn "<name>(): The dummy function is called."; the "silent" defaults say
// nothing. Both give 0, null or nothing unless noted.

#include <cstdint>

#include "base/rotate_trans.h"
#include "base/sf_values.h"

struct KrEvent;
struct KrLeaf;
struct KrObj;
struct KrTexture;
struct KrTextureMovie;
struct KrWorld;

// --- Control -----------------------------------------------------------------

// Non-zero makes the warning defaults speak; the converter passes 0.
void krDummySetDebugFlags(int flag);
// The library runs in one thread: nothing to guard.
void krSetCriticalSection();

// --- Warning hooks -----------------------------------------------------------

// Script engine. `result` is the caller's result word, left as it was.
int krScriptInit(KrWorld* world, int scriptType);
int krScriptExit(KrWorld* world, int scriptType);
int krScriptEvalFile(KrWorld* world, int scriptType, const char* fileName, int* result);
int krScriptEvalStr(KrWorld* world, int scriptType, const char* procedure, int* result);
int krScriptEvalString(KrWorld* world, int scriptType, const char* text, int* result);
int krScriptEvalFunction(KrWorld* world, int scriptType, int flag, const char* functionName,
                         KrObj* object, KrEvent* event, const char* text, void* userData,
                         int* result);
char* krScriptPtr2Str(void* pointer, char* buffer); // gives buffer back unchanged
void* krScriptStr2Ptr(char* text);                  // gives its argument back
// Leaves the colour unchanged.
int krScriptRgb2KrColor(KrSFColor* colour, const char* red, const char* green, const char* blue);

// Building and showing the world, its parts and the person.
int krRenderConstructPartInViewer(KrObj* object);
int krRenderDestroyPartInViewer(KrObj* object);
int krRenderShowWorld(KrWorld* world);
int krRenderCloseViewer(KrWorld* world);
int krRenderConstructWorldInViewer(KrWorld* world);
int krRenderBeginConstruction(KrWorld* world);
int krRenderEndConstruction(KrWorld* world);
int krRenderIsConstructed(KrWorld* world);
int krRenderBeforeIncrementalLoading(KrWorld* world);
int krRenderStartIncrementalLoading(KrWorld* world);
int krRenderStopIncrementalLoading(KrWorld* world);
int krRenderConstructPersonInViewer(KrObj* person);
int krRenderSetBoundingBoxInViewer(KrObj* object);
int krRenderDeleteBoundingBoxInViewer(KrObj* object);

// Cameras: viewport and view window as (x, y, width, height); the outputs are
// left as they were.
int krRenderSetCameraViewport(KrObj* camera, const double viewport[4]);
int krRenderGetCameraViewport(KrObj* camera, double viewport[4]);
int krRenderGetActiveCameraViewport(KrWorld* world, double viewport[4]);
int krRenderGetCameraViewWindow(KrObj* camera, double window[4]);
int krRenderGetActiveCameraViewWindow(KrWorld* world, double window[4]);
int krRenderGetCameraNearClipping(KrObj* camera, double* distance);
int krRenderGetActiveCameraNearClipping(KrWorld* world, double* distance);
int krRenderGetCameraFarClipping(KrObj* camera, double* distance);
int krRenderGetActiveCameraFarClipping(KrWorld* world, double* distance);
int krRenderGetCameraLookAt(KrObj* camera, double direction[3]);
int krRenderGetActiveCameraLookAt(KrWorld* world, double direction[3]);
int krRenderGetCameraLookUp(KrObj* camera, double direction[3]);
int krRenderGetActiveCameraLookUp(KrWorld* world, double direction[3]);
int krRenderGetViewportPosition(KrWorld* world, int x, int y, double position[3]);

// The viewer's copies of leaves and textures.
int krRenderDeleteShape(KrLeaf* shape);
int krRenderDeleteTexture(KrTexture* texture);
int krRenderDeleteLight(KrLeaf* light);
int krRenderDeleteCamera(KrLeaf* camera);

// Display modes and states.
void krRenderSetLeafMode(KrLeaf* leaf, int mode);
void krRenderSetObjectMode(KrObj* object, int mode);
void krRenderSetObjectState(KrObj* object, int state);
void krRenderSetShapeStateRecursively(KrObj* object, int state);
int krRenderSetLightState(KrObj* light, int state);
int krRenderSetLightAttribute(KrObj* light, unsigned id, void* value);
int krRenderSetCameraAttribute(KrObj* camera, unsigned id, void* value);

// Materials, textures and movies. The movie format outputs are left as the
// caller set them (the replacement image included).
int krRenderSetMaterial(KrLeaf* leaf);
int krRenderSetObjTexture(KrObj* object);
int krRenderSetLeafTexture(KrLeaf* leaf);
int krVFloadWorldBgTexture(KrWorld* world);
int krRenderVideoNextFrame(KrObj* object, KrTextureMovie* movie);
int krRenderVideoSetFrame(KrObj* object, int frame);
int krRenderMovieFormat(void* image, int* width, int* height, int* frameCount, int* frameRate,
                        void** replacement);

// Transforms.
void krRenderApplyObjectLRT(KrObj* object);
void krRenderApplyObjectWRTToCameraAndLight(KrObj* object);
void krRenderApplyObjectWRTInViewer(KrObj* object);
int krRenderAddObjToTransferedObjList(KrObj* object);
int krDeleteObjFromTransferList(KrObj* object);

// Cameras, sound and navigation.
void krVFsetMirrorCameraDistance(double distance);
int krSnaChangeSoundSet(int soundSet);
int OpenURL(const char* url, KrRotateTrans* position);
void krObjectResetTilt(KrObj* camera);
void krSetNaviCamTilt(KrObj* camera, double tilt);
void krNaviInit(int flag, KrWorld* world);
int krRestoreCameraWRT(KrObj* person, const KrRotateTrans* worldTransform);
int krTclGetCameraAttribute(void* clientData, void* interpreter, int argumentCount,
                            char** arguments);
// Construction count / object count of the world as a ratio (0.0 for a null
// world or one without objects).
double krRenderCalcProgressOfConstructionInViewer(KrWorld* world);

// --- Silent hooks ------------------------------------------------------------

// Must give 0 for krInit to succeed.
int krInitViewer();
void krUFsetBrowserNavigationSpeed(double speed);
int krAddPersonToWorld(KrWorld* world, KrObj* person);
int krConstructWorld(KrWorld* world);
int krConstructWorldIncremental(KrWorld* world);
int krConstructPart(KrObj* object);
int krConstructPersonInViewer(KrObj* person);
int krConstructPartInViewer(KrObj* object);
int krDestroyPartInViewer(KrObj* object);
int krShowWorld(KrWorld* world);
int krCloseViewer(KrWorld* world);
int krSetTexture(KrLeaf* leaf);
int krSetObjTexture(KrObj* object);
int krSetLeafTexture(KrLeaf* leaf);
int krVideoNextFrame(KrObj* object, KrTextureMovie* movie);
int krVideoSetFrame(KrObj* object, int frame);
int krSetBoundingBoxInViewer(KrObj* object);
int krDeleteBoundingBoxInViewer(KrObj* object);
int krGetViewportPosition(KrWorld* world, int x, int y, double position[3]);
int krShowKrObj(KrObj* object);
int krHideKrObj(KrObj* object);
int krIsVisible(KrObj* object);
int krSwitchObj(KrObj* object, int whichChoice);
int krGetSwitchObjNum(KrObj* object);
int krGetSwitchObjNo(KrObj* object);
KrObj* krGetSwitchObjByNo(KrObj* object, int number);
int krViewerMovieFormat(void* image, int* width, int* height, int* frameCount, int* frameRate,
                        void** replacement);
double krCalcProgressOfConstructionInViewer(KrWorld* world);
int krSetLeafMode(int mode, KrLeaf* leaf); // gives the mode back
void krSetObjMode(KrObj* object, int mode);

// --- The table ---------------------------------------------------------------

// One entry per hook, named like it.
struct KrViewerHooks {
    decltype(&::krScriptInit) krScriptInit;
    decltype(&::krScriptExit) krScriptExit;
    decltype(&::krScriptEvalFile) krScriptEvalFile;
    decltype(&::krScriptEvalStr) krScriptEvalStr;
    decltype(&::krScriptEvalString) krScriptEvalString;
    decltype(&::krScriptEvalFunction) krScriptEvalFunction;
    decltype(&::krScriptPtr2Str) krScriptPtr2Str;
    decltype(&::krScriptStr2Ptr) krScriptStr2Ptr;
    decltype(&::krScriptRgb2KrColor) krScriptRgb2KrColor;
    decltype(&::krRenderConstructPartInViewer) krRenderConstructPartInViewer;
    decltype(&::krRenderDestroyPartInViewer) krRenderDestroyPartInViewer;
    decltype(&::krRenderShowWorld) krRenderShowWorld;
    decltype(&::krRenderCloseViewer) krRenderCloseViewer;
    decltype(&::krRenderConstructWorldInViewer) krRenderConstructWorldInViewer;
    decltype(&::krRenderBeginConstruction) krRenderBeginConstruction;
    decltype(&::krRenderEndConstruction) krRenderEndConstruction;
    decltype(&::krRenderIsConstructed) krRenderIsConstructed;
    decltype(&::krRenderBeforeIncrementalLoading) krRenderBeforeIncrementalLoading;
    decltype(&::krRenderStartIncrementalLoading) krRenderStartIncrementalLoading;
    decltype(&::krRenderStopIncrementalLoading) krRenderStopIncrementalLoading;
    decltype(&::krRenderConstructPersonInViewer) krRenderConstructPersonInViewer;
    decltype(&::krRenderSetBoundingBoxInViewer) krRenderSetBoundingBoxInViewer;
    decltype(&::krRenderDeleteBoundingBoxInViewer) krRenderDeleteBoundingBoxInViewer;
    decltype(&::krRenderSetCameraViewport) krRenderSetCameraViewport;
    decltype(&::krRenderGetCameraViewport) krRenderGetCameraViewport;
    decltype(&::krRenderGetActiveCameraViewport) krRenderGetActiveCameraViewport;
    decltype(&::krRenderGetCameraViewWindow) krRenderGetCameraViewWindow;
    decltype(&::krRenderGetActiveCameraViewWindow) krRenderGetActiveCameraViewWindow;
    decltype(&::krRenderGetCameraNearClipping) krRenderGetCameraNearClipping;
    decltype(&::krRenderGetActiveCameraNearClipping) krRenderGetActiveCameraNearClipping;
    decltype(&::krRenderGetCameraFarClipping) krRenderGetCameraFarClipping;
    decltype(&::krRenderGetActiveCameraFarClipping) krRenderGetActiveCameraFarClipping;
    decltype(&::krRenderGetCameraLookAt) krRenderGetCameraLookAt;
    decltype(&::krRenderGetActiveCameraLookAt) krRenderGetActiveCameraLookAt;
    decltype(&::krRenderGetCameraLookUp) krRenderGetCameraLookUp;
    decltype(&::krRenderGetActiveCameraLookUp) krRenderGetActiveCameraLookUp;
    decltype(&::krRenderGetViewportPosition) krRenderGetViewportPosition;
    decltype(&::krRenderDeleteShape) krRenderDeleteShape;
    decltype(&::krRenderDeleteTexture) krRenderDeleteTexture;
    decltype(&::krRenderDeleteLight) krRenderDeleteLight;
    decltype(&::krRenderDeleteCamera) krRenderDeleteCamera;
    decltype(&::krRenderSetLeafMode) krRenderSetLeafMode;
    decltype(&::krRenderSetObjectMode) krRenderSetObjectMode;
    decltype(&::krRenderSetObjectState) krRenderSetObjectState;
    decltype(&::krRenderSetShapeStateRecursively) krRenderSetShapeStateRecursively;
    decltype(&::krRenderSetLightState) krRenderSetLightState;
    decltype(&::krRenderSetLightAttribute) krRenderSetLightAttribute;
    decltype(&::krRenderSetCameraAttribute) krRenderSetCameraAttribute;
    decltype(&::krRenderSetMaterial) krRenderSetMaterial;
    decltype(&::krRenderSetObjTexture) krRenderSetObjTexture;
    decltype(&::krRenderSetLeafTexture) krRenderSetLeafTexture;
    decltype(&::krVFloadWorldBgTexture) krVFloadWorldBgTexture;
    decltype(&::krRenderVideoNextFrame) krRenderVideoNextFrame;
    decltype(&::krRenderVideoSetFrame) krRenderVideoSetFrame;
    decltype(&::krRenderMovieFormat) krRenderMovieFormat;
    decltype(&::krRenderApplyObjectLRT) krRenderApplyObjectLRT;
    decltype(&::krRenderApplyObjectWRTToCameraAndLight) krRenderApplyObjectWRTToCameraAndLight;
    decltype(&::krRenderApplyObjectWRTInViewer) krRenderApplyObjectWRTInViewer;
    decltype(&::krRenderAddObjToTransferedObjList) krRenderAddObjToTransferedObjList;
    decltype(&::krDeleteObjFromTransferList) krDeleteObjFromTransferList;
    decltype(&::krVFsetMirrorCameraDistance) krVFsetMirrorCameraDistance;
    decltype(&::krSnaChangeSoundSet) krSnaChangeSoundSet;
    decltype(&::OpenURL) OpenURL;
    decltype(&::krObjectResetTilt) krObjectResetTilt;
    decltype(&::krSetNaviCamTilt) krSetNaviCamTilt;
    decltype(&::krNaviInit) krNaviInit;
    decltype(&::krRestoreCameraWRT) krRestoreCameraWRT;
    decltype(&::krTclGetCameraAttribute) krTclGetCameraAttribute;
    decltype(&::krRenderCalcProgressOfConstructionInViewer)
        krRenderCalcProgressOfConstructionInViewer;

    decltype(&::krInitViewer) krInitViewer;
    decltype(&::krUFsetBrowserNavigationSpeed) krUFsetBrowserNavigationSpeed;
    decltype(&::krAddPersonToWorld) krAddPersonToWorld;
    decltype(&::krConstructWorld) krConstructWorld;
    decltype(&::krConstructWorldIncremental) krConstructWorldIncremental;
    decltype(&::krConstructPart) krConstructPart;
    decltype(&::krConstructPersonInViewer) krConstructPersonInViewer;
    decltype(&::krConstructPartInViewer) krConstructPartInViewer;
    decltype(&::krDestroyPartInViewer) krDestroyPartInViewer;
    decltype(&::krShowWorld) krShowWorld;
    decltype(&::krCloseViewer) krCloseViewer;
    decltype(&::krSetTexture) krSetTexture;
    decltype(&::krSetObjTexture) krSetObjTexture;
    decltype(&::krSetLeafTexture) krSetLeafTexture;
    decltype(&::krVideoNextFrame) krVideoNextFrame;
    decltype(&::krVideoSetFrame) krVideoSetFrame;
    decltype(&::krSetBoundingBoxInViewer) krSetBoundingBoxInViewer;
    decltype(&::krDeleteBoundingBoxInViewer) krDeleteBoundingBoxInViewer;
    decltype(&::krGetViewportPosition) krGetViewportPosition;
    decltype(&::krShowKrObj) krShowKrObj;
    decltype(&::krHideKrObj) krHideKrObj;
    decltype(&::krIsVisible) krIsVisible;
    decltype(&::krSwitchObj) krSwitchObj;
    decltype(&::krGetSwitchObjNum) krGetSwitchObjNum;
    decltype(&::krGetSwitchObjNo) krGetSwitchObjNo;
    decltype(&::krGetSwitchObjByNo) krGetSwitchObjByNo;
    decltype(&::krViewerMovieFormat) krViewerMovieFormat;
    decltype(&::krCalcProgressOfConstructionInViewer) krCalcProgressOfConstructionInViewer;
    decltype(&::krSetLeafMode) krSetLeafMode;
    decltype(&::krSetObjMode) krSetObjMode;
};

// The table in force; a host assigns its own functions to entries.
KrViewerHooks& krViewerHooks();
// Puts back the do-nothing table, the hook debug flag 0 and no current cursor.
void krResetViewerHooks();

// --- Hooks with work of their own ---------------------------------------------

// 1 when the object's solid flag is set; 0 for a null object.
int krIsSolid(KrObj* object);
// Turns the object to face the direction (not normalised) with (0, 1, 0) up,
// through krObjectRotate in the world frame; its result.
int krObjectSetDir(KrObj* object, const double direction[3]);
// Reports the two navigation switches. The text goes to the diagnostics sink,
// not to standard output, which may carry the converter's VRML output.
void SetNaviMode(int intersect, int floorCheck);

struct KrCursorEntry {
    int32_t id;
    const char* name;
    int32_t reserved; // 0
};

// Makes the row with id current, or the end row ("IDC_ARROW") when no row has it.
void krMouseCursorChange(int id);
// Makes the first row current when no cursor is.
void krMouseCursorSet();
// The cursor a host with a window should show; null before the first change.
const KrCursorEntry* krGetCurrentCursor();
