// Reader of PointSet. A VRML 2.0 point set in a Shape becomes an object with
// one point-set leaf: a copy of its Coordinate's points and a Color node of
// its colours, which also become the emissive colours of the Material in
// force. A VRML 1.0 PointSet is refused with a warning and skipped.
#pragma once

#include <cstdint>

#include "declarations.h"
#include "dispatch.h"
#include "value_readers.h"

struct VpFieldList;
struct VpNodeList;

struct VpPointSet {
    VpSFNode color;
    VpSFNode coord;
    int32_t startIndex; // VRML 1.0 only
    int32_t numPoints;  // VRML 1.0 only; -1 means all
    VpMFIS isList;
};

void* krPFnewPointSet();
void krPFdelPointSet(void* data);
int krPFsetPointSet(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhPointSet(VpFieldList* field);
int krPFtrvPointSet(VpNodeList* record);
int krPFnewLeafPointSet(VpNodeList* record);
int krPFtrvRestPointSet(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoPointSet();
