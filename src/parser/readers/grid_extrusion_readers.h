// Readers of the VRML 2.0 ElevationGrid and Extrusion geometry. A grid in a
// Shape becomes an object with one ElevationGrid leaf holding its values and
// copies of its colours, normals and texture coordinates; an Extrusion is
// read but reported as unsupported and skipped.
#pragma once

#include <cstdint>

#include "base/mf_values.h"
#include "declarations.h"
#include "dispatch.h"
#include "value_readers.h"

struct VpFieldList;
struct VpNodeList;

struct VpElevationGrid {
    VpSFNode color;
    VpSFNode normal;
    VpSFNode texCoord;
    KrMFFloat height;
    int32_t ccw;
    int32_t colorPerVertex;
    double creaseAngle;
    int32_t normalPerVertex;
    int32_t solid;
    int32_t xDimension;
    double xSpacing;
    int32_t zDimension;
    double zSpacing;
    VpMFIS isList;
};

struct VpExtrusion {
    int32_t beginCap;
    int32_t ccw;
    int32_t convex;
    double creaseAngle;
    KrMFVec2f crossSection;
    int32_t endCap;
    KrMFRotation orientation;
    KrMFVec2f scale;
    int32_t solid;
    KrMFVec3f spine;
    VpMFIS isList;
};

void* krPFnewElevationGrid();
void krPFdelElevationGrid(void* data);
int krPFsetElevationGrid(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhElevationGrid(VpFieldList* field);
// A VRML 1.0 record is reported (message 204) and skipped: the node is VRML
// 2.0 geometry only.
int krPFtrvElevationGrid(VpNodeList* record);
// Refuses a grid whose dimensions ask for more heights than it has.
int krPFnewLeafElevationGrid(VpNodeList* record);
int krPFtrvRestElevationGrid(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoElevationGrid();

void* krPFnewExtrusion();
void krPFdelExtrusion(void* data);
int krPFsetExtrusion(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhExtrusion(VpFieldList* field);
// Message 204 with the record's line; no object is made. 0.
int krPFtrvExtrusion(VpNodeList* record);
int krPFnewLeafExtrusion(VpNodeList* record);
int krPFtrvRestExtrusion(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoExtrusion();
