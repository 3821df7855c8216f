// Node readers of the five primitive shapes: Cone, Cylinder and Sphere of both
// VRML versions, the VRML 1.0 Cube and the VRML 2.0 Box. Each node becomes one
// scene object whose leaf chain carries the dimensions, the material in force
// and the texture in force; a Cube or Box also shares its eight corners among
// its six face leaves as the object's extension 12.
#pragma once

#include <cstdint>

#include "base/sf_values.h"
#include "declarations.h"
#include "dispatch.h"

struct KrLeaf;
struct VpFieldList;
struct VpNodeList;

// Bits of a VRML 1.0 `parts` mask.
enum VpPrimitivePart : uint32_t {
    krPEpartsAll = 1,
    krPEpartsSides = 2,
    krPEpartsTop = 4,
    krPEpartsBottom = 8,
};

// Parser records; flags are 1 (TRUE) or 0 (FALSE).
struct VpCone {
    double bottomRadius;
    double height;
    int32_t side;
    int32_t bottom;
    KrSFBitMask parts;
    VpMFIS isList;
};

struct VpCylinder {
    int32_t bottom;
    double height;
    double radius;
    int32_t side;
    int32_t top;
    KrSFBitMask parts;
    VpMFIS isList;
};

struct VpSphere {
    double radius;
    VpMFIS isList;
};

struct VpCube {
    double width;
    double height;
    double depth;
};

struct VpBox {
    KrSFVec3f size;
    VpMFIS isList;
};

// --- Cone ----------------------------------------------------------------------
void* krPFnewCone();
void krPFdelCone(void* data);
int krPFsetCone(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhCone(VpFieldList* field);
int krPFtrvCone(VpNodeList* record);
int krPFnewLeafCone(VpNodeList* record);
int krPFtrvRestCone(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoCone();

// --- Cylinder ------------------------------------------------------------------
void* krPFnewCylinder();
void krPFdelCylinder(void* data);
int krPFsetCylinder(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhCylinder(VpFieldList* field);
int krPFtrvCylinder(VpNodeList* record);
int krPFnewLeafCylinder(VpNodeList* record);
int krPFtrvRestCylinder(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoCylinder();

// --- Sphere --------------------------------------------------------------------
void* krPFnewSphere();
void krPFdelSphere(void* data);
int krPFsetSphere(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhSphere(VpFieldList* field);
int krPFtrvSphere(VpNodeList* record);
int krPFnewLeafSphere(VpNodeList* record);
int krPFtrvRestSphere(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoSphere();

// --- Cube ----------------------------------------------------------------------
void* krPFnewCube();
void krPFdelCube(void* data);
int krPFsetCube(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhCube(VpFieldList* field);
int krPFtrvCube(VpNodeList* record);
int krPFnewLeafCube(VpNodeList* record);
int krPFtrvRestCube(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoCube();

// --- Box -----------------------------------------------------------------------
void* krPFnewBox();
void krPFdelBox(void* data);
int krPFsetBox(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhBox(VpFieldList* field);
int krPFtrvBox(VpNodeList* record);
int krPFnewLeafBox(VpNodeList* record);
int krPFtrvRestBox(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoBox();

// --- Shared with the text readers ------------------------------------------------
// The VRML 1.0 road of a primitive: its leaves, its object, the extension
// nodes in force, its transform, the rest step and its bounding cube.
int traverseVrml10Primitive(const char* functionName, VpNodeList* record);
// A new shape leaf takes the texture (by the file version: 1 the ImageTexture,
// 2 the Texture2 in force) and the material in force; 0 or the failure.
int fillShapeLeafParts(int version, KrLeaf* leaf);
