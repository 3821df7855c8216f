// The TouchSensor: its leaf, the pointer state each world keeps, and the
// three pointer operations a viewer calls after picking the object under the
// pointer.
#pragma once

#include <cstdint>

#include "base/sf_values.h"
#include "scene/leaf.h"

struct KrObj;
struct KrWorld;

// The leaf (type 28) of a TouchSensor object; enabled only when exactly 1.
struct KrTouchSensor {
    KrLeaf head;
    int32_t enabled;
    KrSFVec3f hitNormal;
    KrSFVec3f hitPoint;
    KrSFVec2f hitTexCoord;
    int32_t isActive;
    int32_t isOver;
    KrSFTime touchTime;
};

KrTouchSensor* krGFnewKrTouchSensor();
int krGFinitKrTouchSensor(KrTouchSensor* sensor);
int krGFclearKrTouchSensor(KrTouchSensor* sensor);
int krGFdeleteKrTouchSensor(KrTouchSensor* sensor);
int krGFcopyKrTouchSensor(KrTouchSensor* dst, const KrTouchSensor* src);
KrTouchSensor* krGFnewCopyKrTouchSensor(const KrTouchSensor* sensor);

// Where the pointer is and what it touches; refers to objects, owns nothing.
struct KrTouchSensorInfo {
    int32_t state; // 0 to 4
    KrObj* sensor;
    KrObj* nodeUnderCursor;
    KrObj* pRefHitNode; // under the pointer when the button went down
    double reserved[8];
};

int krGFinitKrTouchSensorInfo(KrTouchSensorInfo* info);
int krGFclearKrTouchSensorInfo(KrTouchSensorInfo* info);

// The nearest child of the given type of the object or of its ancestors,
// looking only where the has-TouchSensor-child flag is set.
KrObj* krGFsearchUpwardForGeometricSensor(KrObj* obj, int vrmlType);
// Keeps the touched object as the world's hit object; 0, or -1 without a world.
int krGFstoreTouchSensorInfo(KrObj* touched, KrLeaf* shape, const KrSFVec3f* point,
                             const KrSFVec3f* normal);
// One pointer move onto the object (null: nothing under the pointer), a
// button press and a button release; 0, or -1 for a move or press the
// state does not allow.
int krGFfireTouchSensorWhenMoved(KrObj* nodeUnderCursor, KrWorld* world);
int krGFfireTouchSensorWhenPressed(KrObj* nodeUnderCursor, KrWorld* world);
int krGFfireTouchSensorWhenReleased(KrObj* nodeUnderCursor, KrWorld* world);

struct KrNode;

int krGFsetTouchSensorField(KrNode* node, int fieldKind, int dataType, void* value);
int krGFgetTouchSensorField(KrNode* node, int fieldKind, int* pDataType, void** ppValue);
