// The IndexedLineSet reader of both VRML versions, on the plan of the
// IndexedFaceSet reader. At traversal the line set becomes one scene object
// with one line leaf per valid polyline, built through the line table, and
// the face-set extension (object extension 12) that holds its vertices; a
// VRML 2.0 line set also gets its Appearance, Coordinate and Color nodes
// attached.
#pragma once

#include <cstdint>

#include "base/mf_values.h"
#include "declarations.h"
#include "dispatch.h"
#include "value_readers.h"

struct VpFieldList;
struct VpNodeList;

// materialIndex, normalIndex and textureCoordIndex are VRML 1.0 fields; a
// VRML 2.0 line set fills materialIndex from colorIndex.
struct VpIndexedLineSet {
    VpSFNode color;
    VpSFNode coord;
    KrMFInt32 colorIndex;
    int32_t colorPerVertex;
    KrMFInt32 coordIndex;
    KrMFInt32 materialIndex;
    KrMFInt32 normalIndex;
    KrMFInt32 textureCoordIndex;
    VpSFEvent set_colorIndex;
    VpSFEvent set_coordIndex;
    VpMFIS isList;
};

void* krPFnewIndexedLineSet();
void krPFdelIndexedLineSet(void* data);
int krPFsetIndexedLineSet(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhIndexedLineSet(VpFieldList* field);
int krPFtrvIndexedLineSet(VpNodeList* record);
int krPFnewLeafIndexedLineSet(VpNodeList* record);
int krPFtrvRestIndexedLineSet(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoIndexedLineSet();
