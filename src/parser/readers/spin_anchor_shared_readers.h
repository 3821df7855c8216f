// Readers of the groups that carry more than a group: SpinGroup, a VRML 1.0
// extension group that spins its children (object extension 16), and
// WWWAnchor / Anchor, whose children link to a URL (object extension 10); and
// Kavo_BindSharedNode, which gives its transformNode's object a shared-node id
// and binds a Script to it.
#pragma once

#include <cstdint>

#include "base/mf_values.h"
#include "base/sf_values.h"
#include "declarations.h"
#include "dispatch.h"
#include "value_readers.h"

struct VpNodeList;
struct VpFieldList;

struct VpSpinGroup {
    KrSFRotation rotation; // the axis spins by the angle
    int32_t local;
};

struct VpWWWAnchor {
    VpMFNode children;
    char* description; // owned, or null
    KrMFString parameter;
    KrMFString url; // also the VRML 1.0 name
    KrSFVec3f bboxCenter;
    KrSFVec3f bboxSize;
    VpSFEvent addChildren;
    VpSFEvent removeChildren;
    int32_t map; // 0 NONE, 1 POINT
    VpMFIS isList;
};

void* krPFnewSpinGroup();
void krPFdelSpinGroup(void* data);
int krPFsetSpinGroup(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhSpinGroup(VpFieldList* field);
int krPFtrvSpinGroup(VpNodeList* record);
int krPFtrvRestSpinGroup(VpNodeList* record);

void* krPFnewWWWAnchor();
void krPFdelWWWAnchor(void* data);
int krPFsetWWWAnchor(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhWWWAnchor(VpFieldList* field);
int krPFtrvWWWAnchor(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoWWWAnchor();

struct VpKavo_BindSharedNode {
    VpSFNode transformNode; // its records belong to the parser-node list
    VpSFNode scriptNode;
    VpMFIS isList;
};

void* krPFnewKavo_BindSharedNode();
void krPFdelKavo_BindSharedNode(void* data);
int krPFsetKavo_BindSharedNode(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhKavo_BindSharedNode(VpFieldList* field);
int krPFtrvKavo_BindSharedNode(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoKavo_BindSharedNode();
