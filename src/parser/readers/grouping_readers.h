// Readers of the grouping nodes: Group, Separator, TransformSeparator,
// Transform, Switch, LOD, Billboard and Collision. Each grouping node becomes
// one scene object whose children are the objects of the nodes inside it;
// the VRML 1.0 ones also decide how much of the element stack their children
// may change for the nodes after them. A VRML 1.0 Transform makes no object:
// it composes its transform into the current level.
#pragma once

#include <cstdint>

#include "base/mf_values.h"
#include "base/sf_values.h"
#include "declarations.h"
#include "dispatch.h"
#include "value_readers.h"

struct KrObj;
struct VpNodeList;

// Node data of the records. The event records are kept for the interface;
// nothing reads a value given to them.
struct VpGroup {
    VpMFNode children;
    KrSFVec3f bboxCenter;
    KrSFVec3f bboxSize;
    VpSFEvent addChildren;
    VpSFEvent removeChildren;
    VpMFIS isList;
};

struct VpSeparator {
    int32_t renderCulling; // 0 ON, 1 OFF, 2 AUTO
};

struct VpTransformSeparator {
    int32_t unused; // the node has no fields
};

struct VpTransform {
    KrSFVec3f center;
    VpMFNode children;
    KrSFRotation rotation;
    KrSFVec3f scale;
    KrSFRotation scaleOrientation;
    KrSFVec3f translation;
    KrSFVec3f bboxCenter;
    KrSFVec3f bboxSize;
    VpSFEvent addChildren;
    VpSFEvent removeChildren;
    KrSFVec3f scaleFactor; // the VRML 1.0 name of the scale, kept as read
    VpMFIS isList;
};

struct VpSwitch {
    VpMFNode choice;
    int32_t whichChoice; // also the VRML 1.0 whichChild; -1 none
    VpMFIS isList;
};

struct VpLOD {
    VpMFNode level;
    KrSFVec3f center;
    KrMFFloat range;
    VpMFIS isList;
};

struct VpBillboard {
    KrSFVec3f axisOfRotation;
    VpMFNode children;
    KrSFVec3f bboxCenter;
    KrSFVec3f bboxSize;
    VpSFEvent addChildren;
    VpSFEvent removeChildren;
    VpMFIS isList;
};

struct VpCollision {
    VpMFNode children;
    int32_t collide;
    KrSFVec3f bboxCenter;
    KrSFVec3f bboxSize;
    VpSFNode proxy; // its records belong to the parser-node list
    VpSFEvent addChildren;
    VpSFEvent removeChildren;
    VpSFEvent collideTime;
    VpMFIS isList;
};

// Gives an object made from a VRML 2.0 Transform record the record's center
// and scaleOrientation, so that its local transform is taken apart around
// them; any other record leaves the object alone. Both must be given. 0.
int krPFsetScaleOrientationAndCenter(KrObj* object, const VpNodeList* record);

void* krPFnewGroup();
void krPFdelGroup(void* data);
int krPFsetGroup(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhGroup(VpFieldList* field);
int krPFtrvGroup(VpNodeList* record);
int krPFtrvRestGroup(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoGroup();

void* krPFnewSeparator();
void krPFdelSeparator(void* data);
int krPFsetSeparator(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhSeparator(VpFieldList* field);
int krPFtrvSeparator(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoSeparator();

void* krPFnewTransformSeparator();
void krPFdelTransformSeparator(void* data);
int krPFsetTransformSeparator(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhTransformSeparator(VpFieldList* field);
int krPFtrvTransformSeparator(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoTransformSeparator();

void* krPFnewTransform();
void krPFdelTransform(void* data);
int krPFsetTransform(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhTransform(VpFieldList* field);
int krPFtrvTransform(VpNodeList* record);
int krPFtrvRestTransform(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoTransform();

void* krPFnewSwitch();
void krPFdelSwitch(void* data);
int krPFsetSwitch(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhSwitch(VpFieldList* field);
int krPFtrvSwitch(VpNodeList* record);
int krPFtrvRestSwitch(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoSwitch();

void* krPFnewLOD();
void krPFdelLOD(void* data);
int krPFsetLOD(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhLOD(VpFieldList* field);
int krPFtrvLOD(VpNodeList* record);
int krPFtrvRestLOD(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoLOD();

void* krPFnewBillboard();
void krPFdelBillboard(void* data);
int krPFsetBillboard(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhBillboard(VpFieldList* field);
int krPFtrvBillboard(VpNodeList* record);
int krPFtrvRestBillboard(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoBillboard();

void* krPFnewCollision();
void krPFdelCollision(void* data);
int krPFsetCollision(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhCollision(VpFieldList* field);
int krPFtrvCollision(VpNodeList* record);
int krPFtrvRestCollision(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoCollision();

// The VRML 1.0 and VRML 2.0 group traversals, for the readers of the groups
// that add an extension of their own (SpinGroup, Anchor) in their trvRest
// slot.
int krPFtraverseGroup10(VpNodeList* record, const char* functionName,
                        const char* handlerFunctionName);
int krPFtraverseGroupMW(VpNodeList* record, VpMFNode* children, const char* functionName);
