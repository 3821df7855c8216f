/*
 * Routes each viewer, script and render call of the library through one process-wide table of
 * function pointers, which a host can change entry by entry through krViewerHooks and restore with
 * krResetViewerHooks. Until changed, each entry is a default made from the hook's own signature.
 * Most defaults return a value-initialized result after a warning that names the hook, the silent
 * ones return it quietly, and a few hand-written ones keep or compute a plain answer. The warning
 * is printed only while the flag set by krDummySetDebugFlags is non-zero. The same shared state
 * holds the current mouse cursor, chosen from a fixed table, and a few calls (solidity, direction,
 * navigation mode) are answered here directly instead of through the table.
 */
#include "host/hooks.h"

#include <cstddef>
#include <string>

#include "base/diagnostics.h"
#include "scene/object.h"
#include "scene/transform.h"
#include "scene/world.h"

namespace {

// Warns of a call to a default, when the debug flag asks for it.
void reportDummyCall(const char* name);

// A hook's name as a template argument, so that each default knows whom to
// name in its warning.
template <std::size_t N> struct HookName {
    // Holds N characters, the terminating null included, so text can be handed to reportDummyCall
    // as a C string. A literal type with a public array can serve as a class-type template
    // argument.
    char text[N];
    // Implicit from a string literal, so the stringized name in WARNS converts to it. Copying
    // every character makes two equal names the same template argument.
    constexpr HookName(const char (&name)[N]) {
        for (std::size_t i = 0; i < N; ++i)
            text[i] = name[i];
    }
};

// Left undefined. Only plain function pointer types are handled, so a hook of any other type fails
// to compile instead of getting a default.
template <HookName name, class Signature> struct Warns;
template <HookName name, class Result, class... Arguments>
struct Warns<name, Result (*)(Arguments...)> {
    // Takes the hook's exact parameters unnamed and ignores them. Result() value-initializes: 0
    // for int, 0.0 for double and null for pointers, while for void it is a plain return.
    static Result call(Arguments...) {
        reportDummyCall(name.text);
        return Result();
    }
};

// Same shape as Warns but without a name, for hooks whose default call is expected and needs no
// warning.
template <class Signature> struct Silent;
template <class Result, class... Arguments> struct Silent<Result (*)(Arguments...)> {
    static Result call(Arguments...) { return Result(); }
};

// Leaves buffer untouched and hands it back, so a caller that prints the result sees whatever the
// buffer held before.
char* scriptPointerToText(void*, char* buffer) {
    reportDummyCall("krScriptPtr2Str");
    return buffer;
}

// Hands the text back as the pointer itself; no stored pointer is looked up.
void* scriptTextToPointer(char* text) {
    reportDummyCall("krScriptStr2Ptr");
    return text;
}

// A world without objects has nothing left to build: its progress reads 0.
double progressOfConstruction(KrWorld* world) {
    reportDummyCall("krRenderCalcProgressOfConstructionInViewer");
    if (!world || world->objectCount == 0)
        return 0.0;
    // The ratio of constructed objects to all objects: 3 of 4 gives 0.75. The cast keeps the
    // division from truncating to 0.
    return static_cast<double>(world->constructionCount) / world->objectCount;
}

// Answers with the mode it was given, so a caller that stores the result keeps its own mode.
int keepLeafMode(int mode, KrLeaf*) {
    return mode;
}

// #hook turns the member name into the literal that the warning prints. decltype(&::hook) takes
// the signature from the global function of the same name, so each default matches its wrapper
// exactly.
#define WARNS(hook) .hook = Warns<#hook, decltype(&::hook)>::call
// Like WARNS, but the default takes no name and never warns.
#define SILENT(hook) .hook = Silent<decltype(&::hook)>::call

// Built at compile time and copied into the shared state on first use and on every reset.
// Designated initializers must follow KrViewerHooks' member order, so the entries here keep that
// order: the warning defaults first, then the silent ones.
constexpr KrViewerHooks kDoNothingHooks = {
    WARNS(krScriptInit),
    WARNS(krScriptExit),
    WARNS(krScriptEvalFile),
    WARNS(krScriptEvalStr),
    WARNS(krScriptEvalString),
    WARNS(krScriptEvalFunction),
    .krScriptPtr2Str = scriptPointerToText,
    .krScriptStr2Ptr = scriptTextToPointer,
    WARNS(krScriptRgb2KrColor),
    WARNS(krRenderConstructPartInViewer),
    WARNS(krRenderDestroyPartInViewer),
    WARNS(krRenderShowWorld),
    WARNS(krRenderCloseViewer),
    WARNS(krRenderConstructWorldInViewer),
    WARNS(krRenderBeginConstruction),
    WARNS(krRenderEndConstruction),
    WARNS(krRenderIsConstructed),
    WARNS(krRenderBeforeIncrementalLoading),
    WARNS(krRenderStartIncrementalLoading),
    WARNS(krRenderStopIncrementalLoading),
    WARNS(krRenderConstructPersonInViewer),
    WARNS(krRenderSetBoundingBoxInViewer),
    WARNS(krRenderDeleteBoundingBoxInViewer),
    WARNS(krRenderSetCameraViewport),
    WARNS(krRenderGetCameraViewport),
    WARNS(krRenderGetActiveCameraViewport),
    WARNS(krRenderGetCameraViewWindow),
    WARNS(krRenderGetActiveCameraViewWindow),
    WARNS(krRenderGetCameraNearClipping),
    WARNS(krRenderGetActiveCameraNearClipping),
    WARNS(krRenderGetCameraFarClipping),
    WARNS(krRenderGetActiveCameraFarClipping),
    WARNS(krRenderGetCameraLookAt),
    WARNS(krRenderGetActiveCameraLookAt),
    WARNS(krRenderGetCameraLookUp),
    WARNS(krRenderGetActiveCameraLookUp),
    WARNS(krRenderGetViewportPosition),
    WARNS(krRenderDeleteShape),
    WARNS(krRenderDeleteTexture),
    WARNS(krRenderDeleteLight),
    WARNS(krRenderDeleteCamera),
    WARNS(krRenderSetLeafMode),
    WARNS(krRenderSetObjectMode),
    WARNS(krRenderSetObjectState),
    WARNS(krRenderSetShapeStateRecursively),
    WARNS(krRenderSetLightState),
    WARNS(krRenderSetLightAttribute),
    WARNS(krRenderSetCameraAttribute),
    WARNS(krRenderSetMaterial),
    WARNS(krRenderSetObjTexture),
    WARNS(krRenderSetLeafTexture),
    WARNS(krVFloadWorldBgTexture),
    WARNS(krRenderVideoNextFrame),
    WARNS(krRenderVideoSetFrame),
    WARNS(krRenderMovieFormat),
    WARNS(krRenderApplyObjectLRT),
    WARNS(krRenderApplyObjectWRTToCameraAndLight),
    WARNS(krRenderApplyObjectWRTInViewer),
    WARNS(krRenderAddObjToTransferedObjList),
    WARNS(krDeleteObjFromTransferList),
    WARNS(krVFsetMirrorCameraDistance),
    WARNS(krSnaChangeSoundSet),
    WARNS(OpenURL),
    WARNS(krObjectResetTilt),
    WARNS(krSetNaviCamTilt),
    WARNS(krNaviInit),
    WARNS(krRestoreCameraWRT),
    WARNS(krTclGetCameraAttribute),
    .krRenderCalcProgressOfConstructionInViewer = progressOfConstruction,
    SILENT(krInitViewer),
    SILENT(krUFsetBrowserNavigationSpeed),
    SILENT(krAddPersonToWorld),
    SILENT(krConstructWorld),
    SILENT(krConstructWorldIncremental),
    SILENT(krConstructPart),
    SILENT(krConstructPersonInViewer),
    SILENT(krConstructPartInViewer),
    SILENT(krDestroyPartInViewer),
    SILENT(krShowWorld),
    SILENT(krCloseViewer),
    SILENT(krSetTexture),
    SILENT(krSetObjTexture),
    SILENT(krSetLeafTexture),
    SILENT(krVideoNextFrame),
    SILENT(krVideoSetFrame),
    SILENT(krSetBoundingBoxInViewer),
    SILENT(krDeleteBoundingBoxInViewer),
    SILENT(krGetViewportPosition),
    SILENT(krShowKrObj),
    SILENT(krHideKrObj),
    SILENT(krIsVisible),
    SILENT(krSwitchObj),
    SILENT(krGetSwitchObjNum),
    SILENT(krGetSwitchObjNo),
    SILENT(krGetSwitchObjByNo),
    SILENT(krViewerMovieFormat),
    SILENT(krCalcProgressOfConstructionInViewer),
    .krSetLeafMode = keepLeafMode,
    SILENT(krSetObjMode),
};

#undef WARNS
#undef SILENT

// Cursor ids with their names. Ids 5 and 6 have no entry, and the closing entry with id
// kCursorEndId is where krMouseCursorChange ends for any id it does not find.
constexpr KrCursorEntry kCursors[] = {
    {0, "IDC_ARROW", 0}, {1, "URL", 0},  {2, "PICK", 0},
    {3, "GRAB", 0},      {4, "DRAG", 0}, {7, "IDC_ARROW", 0},
};
// The id of the closing entry. The scan stops as soon as it reaches an entry with this id, so any
// entry placed after one with id 7 would never be reached.
constexpr int kCursorEndId = 7;

// Process-wide: the hooks stand in for the one viewer of the process, and
// its one debug flag and mouse cursor.
struct HookState {
    // A copy of the defaults, so entries can be changed without touching kDoNothingHooks.
    KrViewerHooks hooks = kDoNothingHooks;
    // 0 keeps the defaults quiet; any other value makes the warning defaults report each call.
    int debugFlag = 0;
    // Null until krMouseCursorChange or krMouseCursorSet picks an entry; from then on it points
    // into kCursors.
    const KrCursorEntry* cursor = nullptr;
};

// A function-local static, made on the first call from any function here, so the state exists
// before any hook runs.
HookState& hookState() {
    static HookState state;
    return state;
}

KrViewerHooks& current() {
    return hookState().hooks;
}

// The flag is checked at every call, so a change takes effect on the next default call. With the
// flag set, a call to the default of krScriptInit prints "krScriptInit(): The dummy function is
// called."
void reportDummyCall(const char* name) {
    if (hookState().debugFlag == 0)
        return;
    krWarning("%s: %s", (std::string(name) + "()").c_str(), "The dummy function is called.");
}

} // namespace

// Returns the live table by reference. Assigning one member, such as krShowWorld, to a host
// function redirects every later krShowWorld call.
KrViewerHooks& krViewerHooks() {
    return current();
}

// Replaces the whole state at once: the hooks go back to their defaults, the debug flag to 0 and
// the cursor to null.
void krResetViewerHooks() {
    hookState() = HookState{};
}

// Any non-zero value turns the warnings on.
void krDummySetDebugFlags(int flag) {
    hookState().debugFlag = flag;
}

// Does nothing; none of the calls here take a lock.
void krSetCriticalSection() {}

// Each wrapper below reads the table at the moment of the call instead of binding an entry once,
// so an entry changed at any time is used by the next call. Arguments are passed on unchanged and
// the entry's result is returned as is.
int krScriptInit(KrWorld* world, int scriptType) {
    return current().krScriptInit(world, scriptType);
}
int krScriptExit(KrWorld* world, int scriptType) {
    return current().krScriptExit(world, scriptType);
}
int krScriptEvalFile(KrWorld* world, int scriptType, const char* fileName, int* result) {
    return current().krScriptEvalFile(world, scriptType, fileName, result);
}
int krScriptEvalStr(KrWorld* world, int scriptType, const char* procedure, int* result) {
    return current().krScriptEvalStr(world, scriptType, procedure, result);
}
int krScriptEvalString(KrWorld* world, int scriptType, const char* text, int* result) {
    return current().krScriptEvalString(world, scriptType, text, result);
}
int krScriptEvalFunction(KrWorld* world, int scriptType, int flag, const char* functionName,
                         KrObj* object, KrEvent* event, const char* text, void* userData,
                         int* result) {
    return current().krScriptEvalFunction(world, scriptType, flag, functionName, object, event,
                                          text, userData, result);
}
// Goes to scriptPointerToText unless the entry has been changed.
char* krScriptPtr2Str(void* pointer, char* buffer) {
    return current().krScriptPtr2Str(pointer, buffer);
}
// Goes to scriptTextToPointer unless the entry has been changed.
void* krScriptStr2Ptr(char* text) {
    return current().krScriptStr2Ptr(text);
}
int krScriptRgb2KrColor(KrSFColor* colour, const char* red, const char* green, const char* blue) {
    return current().krScriptRgb2KrColor(colour, red, green, blue);
}
int krRenderConstructPartInViewer(KrObj* object) {
    return current().krRenderConstructPartInViewer(object);
}
int krRenderDestroyPartInViewer(KrObj* object) {
    return current().krRenderDestroyPartInViewer(object);
}
int krRenderShowWorld(KrWorld* world) {
    return current().krRenderShowWorld(world);
}
int krRenderCloseViewer(KrWorld* world) {
    return current().krRenderCloseViewer(world);
}
int krRenderConstructWorldInViewer(KrWorld* world) {
    return current().krRenderConstructWorldInViewer(world);
}
int krRenderBeginConstruction(KrWorld* world) {
    return current().krRenderBeginConstruction(world);
}
int krRenderEndConstruction(KrWorld* world) {
    return current().krRenderEndConstruction(world);
}
int krRenderIsConstructed(KrWorld* world) {
    return current().krRenderIsConstructed(world);
}
int krRenderBeforeIncrementalLoading(KrWorld* world) {
    return current().krRenderBeforeIncrementalLoading(world);
}
int krRenderStartIncrementalLoading(KrWorld* world) {
    return current().krRenderStartIncrementalLoading(world);
}
int krRenderStopIncrementalLoading(KrWorld* world) {
    return current().krRenderStopIncrementalLoading(world);
}
int krRenderConstructPersonInViewer(KrObj* person) {
    return current().krRenderConstructPersonInViewer(person);
}
int krRenderSetBoundingBoxInViewer(KrObj* object) {
    return current().krRenderSetBoundingBoxInViewer(object);
}
int krRenderDeleteBoundingBoxInViewer(KrObj* object) {
    return current().krRenderDeleteBoundingBoxInViewer(object);
}
int krRenderSetCameraViewport(KrObj* camera, const double viewport[4]) {
    return current().krRenderSetCameraViewport(camera, viewport);
}
int krRenderGetCameraViewport(KrObj* camera, double viewport[4]) {
    return current().krRenderGetCameraViewport(camera, viewport);
}
int krRenderGetActiveCameraViewport(KrWorld* world, double viewport[4]) {
    return current().krRenderGetActiveCameraViewport(world, viewport);
}
int krRenderGetCameraViewWindow(KrObj* camera, double window[4]) {
    return current().krRenderGetCameraViewWindow(camera, window);
}
int krRenderGetActiveCameraViewWindow(KrWorld* world, double window[4]) {
    return current().krRenderGetActiveCameraViewWindow(world, window);
}
int krRenderGetCameraNearClipping(KrObj* camera, double* distance) {
    return current().krRenderGetCameraNearClipping(camera, distance);
}
int krRenderGetActiveCameraNearClipping(KrWorld* world, double* distance) {
    return current().krRenderGetActiveCameraNearClipping(world, distance);
}
int krRenderGetCameraFarClipping(KrObj* camera, double* distance) {
    return current().krRenderGetCameraFarClipping(camera, distance);
}
int krRenderGetActiveCameraFarClipping(KrWorld* world, double* distance) {
    return current().krRenderGetActiveCameraFarClipping(world, distance);
}
int krRenderGetCameraLookAt(KrObj* camera, double direction[3]) {
    return current().krRenderGetCameraLookAt(camera, direction);
}
int krRenderGetActiveCameraLookAt(KrWorld* world, double direction[3]) {
    return current().krRenderGetActiveCameraLookAt(world, direction);
}
int krRenderGetCameraLookUp(KrObj* camera, double direction[3]) {
    return current().krRenderGetCameraLookUp(camera, direction);
}
int krRenderGetActiveCameraLookUp(KrWorld* world, double direction[3]) {
    return current().krRenderGetActiveCameraLookUp(world, direction);
}
int krRenderGetViewportPosition(KrWorld* world, int x, int y, double position[3]) {
    return current().krRenderGetViewportPosition(world, x, y, position);
}
int krRenderDeleteShape(KrLeaf* shape) {
    return current().krRenderDeleteShape(shape);
}
int krRenderDeleteTexture(KrTexture* texture) {
    return current().krRenderDeleteTexture(texture);
}
int krRenderDeleteLight(KrLeaf* light) {
    return current().krRenderDeleteLight(light);
}
int krRenderDeleteCamera(KrLeaf* camera) {
    return current().krRenderDeleteCamera(camera);
}
void krRenderSetLeafMode(KrLeaf* leaf, int mode) {
    current().krRenderSetLeafMode(leaf, mode);
}
void krRenderSetObjectMode(KrObj* object, int mode) {
    current().krRenderSetObjectMode(object, mode);
}
void krRenderSetObjectState(KrObj* object, int state) {
    current().krRenderSetObjectState(object, state);
}
void krRenderSetShapeStateRecursively(KrObj* object, int state) {
    current().krRenderSetShapeStateRecursively(object, state);
}
int krRenderSetLightState(KrObj* light, int state) {
    return current().krRenderSetLightState(light, state);
}
int krRenderSetLightAttribute(KrObj* light, unsigned id, void* value) {
    return current().krRenderSetLightAttribute(light, id, value);
}
int krRenderSetCameraAttribute(KrObj* camera, unsigned id, void* value) {
    return current().krRenderSetCameraAttribute(camera, id, value);
}
int krRenderSetMaterial(KrLeaf* leaf) {
    return current().krRenderSetMaterial(leaf);
}
int krRenderSetObjTexture(KrObj* object) {
    return current().krRenderSetObjTexture(object);
}
int krRenderSetLeafTexture(KrLeaf* leaf) {
    return current().krRenderSetLeafTexture(leaf);
}
int krVFloadWorldBgTexture(KrWorld* world) {
    return current().krVFloadWorldBgTexture(world);
}
int krRenderVideoNextFrame(KrObj* object, KrTextureMovie* movie) {
    return current().krRenderVideoNextFrame(object, movie);
}
int krRenderVideoSetFrame(KrObj* object, int frame) {
    return current().krRenderVideoSetFrame(object, frame);
}
int krRenderMovieFormat(void* image, int* width, int* height, int* frameCount, int* frameRate,
                        void** replacement) {
    return current().krRenderMovieFormat(image, width, height, frameCount, frameRate, replacement);
}
void krRenderApplyObjectLRT(KrObj* object) {
    current().krRenderApplyObjectLRT(object);
}
void krRenderApplyObjectWRTToCameraAndLight(KrObj* object) {
    current().krRenderApplyObjectWRTToCameraAndLight(object);
}
void krRenderApplyObjectWRTInViewer(KrObj* object) {
    current().krRenderApplyObjectWRTInViewer(object);
}
int krRenderAddObjToTransferedObjList(KrObj* object) {
    return current().krRenderAddObjToTransferedObjList(object);
}
int krDeleteObjFromTransferList(KrObj* object) {
    return current().krDeleteObjFromTransferList(object);
}
void krVFsetMirrorCameraDistance(double distance) {
    current().krVFsetMirrorCameraDistance(distance);
}
int krSnaChangeSoundSet(int soundSet) {
    return current().krSnaChangeSoundSet(soundSet);
}
int OpenURL(const char* url, KrRotateTrans* position) {
    return current().OpenURL(url, position);
}
void krObjectResetTilt(KrObj* camera) {
    current().krObjectResetTilt(camera);
}
void krSetNaviCamTilt(KrObj* camera, double tilt) {
    current().krSetNaviCamTilt(camera, tilt);
}
void krNaviInit(int flag, KrWorld* world) {
    current().krNaviInit(flag, world);
}
int krRestoreCameraWRT(KrObj* person, const KrRotateTrans* worldTransform) {
    return current().krRestoreCameraWRT(person, worldTransform);
}
int krTclGetCameraAttribute(void* clientData, void* interpreter, int argumentCount,
                            char** arguments) {
    return current().krTclGetCameraAttribute(clientData, interpreter, argumentCount, arguments);
}
// Defaults to progressOfConstruction. krCalcProgressOfConstructionInViewer below is a separate
// entry whose default quietly returns 0.0.
double krRenderCalcProgressOfConstructionInViewer(KrWorld* world) {
    return current().krRenderCalcProgressOfConstructionInViewer(world);
}
// From here on the defaults are silent: each returns 0, null or nothing, without a warning.
int krInitViewer() {
    return current().krInitViewer();
}
void krUFsetBrowserNavigationSpeed(double speed) {
    current().krUFsetBrowserNavigationSpeed(speed);
}
int krAddPersonToWorld(KrWorld* world, KrObj* person) {
    return current().krAddPersonToWorld(world, person);
}
int krConstructWorld(KrWorld* world) {
    return current().krConstructWorld(world);
}
int krConstructWorldIncremental(KrWorld* world) {
    return current().krConstructWorldIncremental(world);
}
int krConstructPart(KrObj* object) {
    return current().krConstructPart(object);
}
int krConstructPersonInViewer(KrObj* person) {
    return current().krConstructPersonInViewer(person);
}
int krConstructPartInViewer(KrObj* object) {
    return current().krConstructPartInViewer(object);
}
int krDestroyPartInViewer(KrObj* object) {
    return current().krDestroyPartInViewer(object);
}
int krShowWorld(KrWorld* world) {
    return current().krShowWorld(world);
}
int krCloseViewer(KrWorld* world) {
    return current().krCloseViewer(world);
}
int krSetTexture(KrLeaf* leaf) {
    return current().krSetTexture(leaf);
}
int krSetObjTexture(KrObj* object) {
    return current().krSetObjTexture(object);
}
int krSetLeafTexture(KrLeaf* leaf) {
    return current().krSetLeafTexture(leaf);
}
int krVideoNextFrame(KrObj* object, KrTextureMovie* movie) {
    return current().krVideoNextFrame(object, movie);
}
int krVideoSetFrame(KrObj* object, int frame) {
    return current().krVideoSetFrame(object, frame);
}
int krSetBoundingBoxInViewer(KrObj* object) {
    return current().krSetBoundingBoxInViewer(object);
}
int krDeleteBoundingBoxInViewer(KrObj* object) {
    return current().krDeleteBoundingBoxInViewer(object);
}
int krGetViewportPosition(KrWorld* world, int x, int y, double position[3]) {
    return current().krGetViewportPosition(world, x, y, position);
}
int krShowKrObj(KrObj* object) {
    return current().krShowKrObj(object);
}
int krHideKrObj(KrObj* object) {
    return current().krHideKrObj(object);
}
int krIsVisible(KrObj* object) {
    return current().krIsVisible(object);
}
int krSwitchObj(KrObj* object, int whichChoice) {
    return current().krSwitchObj(object, whichChoice);
}
int krGetSwitchObjNum(KrObj* object) {
    return current().krGetSwitchObjNum(object);
}
int krGetSwitchObjNo(KrObj* object) {
    return current().krGetSwitchObjNo(object);
}
KrObj* krGetSwitchObjByNo(KrObj* object, int number) {
    return current().krGetSwitchObjByNo(object, number);
}
int krViewerMovieFormat(void* image, int* width, int* height, int* frameCount, int* frameRate,
                        void** replacement) {
    return current().krViewerMovieFormat(image, width, height, frameCount, frameRate, replacement);
}
double krCalcProgressOfConstructionInViewer(KrWorld* world) {
    return current().krCalcProgressOfConstructionInViewer(world);
}
// Unlike krRenderSetLeafMode, this takes the mode first and returns an int; its default returns
// the mode unchanged through keepLeafMode.
int krSetLeafMode(int mode, KrLeaf* leaf) {
    return current().krSetLeafMode(mode, leaf);
}
void krSetObjMode(KrObj* object, int mode) {
    current().krSetObjMode(object, mode);
}

// Answered here, not through the table: 1 when the object's KR_OBJ_SOLID flag is set, 0 when the
// flag is clear or the object is null.
int krIsSolid(KrObj* object) {
    if (!object)
        return 0;
    return (object->obj_flags & KR_OBJ_SOLID) != 0 ? 1 : 0;
}

// Reads direction as given, with no normalising. For example, (0,0,1) gives the identity rows, and
// (1,0,0) gives side (0,0,-1), up (0,1,0) and direction (1,0,0).
int krObjectSetDir(KrObj* object, const double direction[3]) {
    const double dx = direction[0], dy = direction[1], dz = direction[2];
    // Rows: side = up x direction, up, direction.
    const double rotation[3][3] = {{dz, 0.0, -dx}, {0.0, 1.0, 0.0}, {dx, dy, dz}};
    constexpr int kWorldFrame = 1;
    // krObjectRotate's result becomes this function's result.
    return krObjectRotate(object, rotation, kWorldFrame, 0);
}

// Only reports the two flags through krEmitDiagnostic and changes nothing else. Only exactly 1
// reads as krTrue; 2 or -1 print krFalse.
void SetNaviMode(int intersect, int floorCheck) {
    const auto spelled = [](int flag) { return flag == 1 ? "krTrue" : "krFalse"; };
    krEmitDiagnostic(std::string("SetNaviMode: bNewInterSect  = ") + spelled(intersect) + "\n");
    krEmitDiagnostic(std::string("SetNaviMode: bNewFloorCheck = ") + spelled(floorCheck) + "\n");
}

// Walks kCursors in order and moves the cursor onto each entry before testing it, so the scan
// always ends on a real entry. Id 3 stops at GRAB, while an unknown id such as 5 runs on to the
// closing id-7 entry and selects IDC_ARROW.
void krMouseCursorChange(int id) {
    for (const KrCursorEntry& entry : kCursors) {
        hookState().cursor = &entry;
        if (entry.id == id || entry.id == kCursorEndId)
            return;
    }
}

// Picks the first entry (id 0, IDC_ARROW) only when no cursor has been chosen yet; an earlier
// choice stays. The reference lets the if statement both test and fill the stored pointer.
void krMouseCursorSet() {
    if (const KrCursorEntry*& cursor = hookState().cursor; !cursor)
        cursor = &kCursors[0];
}

// Null before the first krMouseCursorChange or krMouseCursorSet, and again after
// krResetViewerHooks.
const KrCursorEntry* krGetCurrentCursor() {
    return hookState().cursor;
}
