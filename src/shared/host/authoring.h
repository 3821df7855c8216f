// Authoring support: trying out changes on a loaded world and taking them
// back, and the ROUTEs of the nodes of one file as a list a tool can show
// and edit.
#pragma once

#include "base/slist.h"

struct KrNode;
struct KrUrlHash;

// --- Field backup ---------------------------------------------------------------
//
// Between Auth_BackUpStart and Auth_BackUpStop every setter that calls
// krAFbackupNodeField keeps the value its field had before the trial's first
// change; the stop writes those values back through krGFsetNodeField.

// One kept value. `value` is an own copy, or null for the types that cannot
// be copied (SFNode, SFString): those are not restored.
struct KrAuthBackup {
    int fieldKind;
    int dataType;
    void* value;
};

void Auth_BackUpStart();
// 0, or -1 when no copy of the value could be kept.
int krAFbackupNodeField(KrNode* node, int fieldKind, int dataType, void* value);
void Auth_BackUpStop();

// Drops everything authoring keeps of a node that is going away: its kept
// values and its places in the backup and route lists.
void krAFforgetNode(KrNode* node);

// --- Routes of one file -----------------------------------------------------------

struct KrRouteInfo {
    KrNode* node;
    int routeIndex;
};

// 0, or -1 with a warning for a null node.
int krAFaddKrNodeToRouteList(KrNode* node);
// Empties both lists and gives the route-info list: the place of its first
// cell, which stays valid across rebuilds.
tagSNode** krAFinitRouteList();
// Rebuilds the route-info list from the listed nodes that came from the file
// and still own their DEF name; 0, or -1.
int krAFupdateRouteInfoList(KrUrlHash* fileEntry);
// The list's first cell for a null cell, else the cell after it.
tagSNode* krAFslIterator(tagSNode** list, tagSNode* cell);
// "A.translation TO B.set_translation"; valid until the next call.
const char* krAFgetRouteInfoStr(tagSNode* cell);
void krAFremoveRouteInfo(int index);

// Forgets the viewer's script objects of every Script of the current world,
// so that the viewer makes them afresh; nothing without a current world.
void krAFupdateJavaObj();
