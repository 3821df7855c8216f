// The TimeSensor node.
#pragma once

struct KrTimeSensor;

int krGFdeleteKrTimeSensor(KrTimeSensor* sensor);

struct KrNode;

int krGFsetTimeSensorField(KrNode* node, int fieldKind, int dataType, void* value);
int krGFgetTimeSensorField(KrNode* node, int fieldKind, int* pDataType, void** ppValue);
