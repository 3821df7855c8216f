// Node reader of the VRML 2.0 Shape. A Shape makes no scene object of its
// own: its geometry's object takes its place in the tree, with a Shape node
// attached, and its appearance is in force while that geometry is built.
#pragma once

#include "declarations.h"
#include "dispatch.h"
#include "value_readers.h"

struct VpFieldList;
struct VpNodeList;

struct VpShape {
    VpSFNode appearance;
    VpSFNode geometry;
    VpMFIS isList;
};

void* krPFnewShape();
void krPFdelShape(void* data);
int krPFsetShape(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhShape(VpFieldList* field);
int krPFtrvShape(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoShape();
