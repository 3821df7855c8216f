// TouchSensor state kept by each world.
#pragma once

#include <cstdint>

struct KrObj;
struct KrTouchSensor; // a TouchSensor leaf (leaf type 28)

int krGFdeleteKrTouchSensor(KrTouchSensor* sensor);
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

struct KrNode;

int krGFsetTouchSensorField(KrNode* node, int fieldKind, int dataType, void* value);
int krGFgetTouchSensorField(KrNode* node, int fieldKind, int* pDataType, void** ppValue);
