// The bridge between the parser records of the VRML 2.0 attribute nodes
// (Material, Color, Coordinate, ...) and the shared node records of the world
// that shapes point to: it makes the world node of a record, copies values
// from the record into the node and back, puts the node into the world's list
// of its kind, attaches it to a shape and deletes it again.
#pragma once

struct KrNode;
struct KrObj;
struct VpNodeList;

// Makes the world node of the record, fills it from the record, adds it to
// the parser world and stores it in the record's VRML 2.0 node word. Every
// failure before the node joins the world deletes it again.
int krPFcreateKrMwNode(VpNodeList* record);

// A new node of the record's type with its head filled: version 1, the
// DEF/USE mark, the DEF name (of the DEF record for a USE record, registered
// in the current name table) and the record's line. 0, -5 for a type without
// a world node or when memory runs out, or the name table's failure.
int krPFnewKrMwNode(KrNode** node, VpNodeList* record);

// Parser record to world node and back, by the record's type; a USE record
// stands for its DEF record. Types without a copy give 0.
int krPFsetKrMwNodeVp2Kr(KrNode* node, VpNodeList* record);
int krPFsetKrMwNodeKr2Vp(VpNodeList* record, KrNode* node);

// Adds the node to the parser world's list of its kind; -1 without a world.
int krPFaddKrMwNodeToWorld(KrNode* node, VpNodeList* record);
int krPFattachKrMwNodeToShape(KrObj* shape, KrNode* node, VpNodeList* record);
// Deletes the node, forgets its DEF name and clears both the pointer and the
// record's VRML 2.0 node word; a null node gives 0.
int krPFdeleteKrMwNode(KrNode** node, VpNodeList* record);

// The record on top of the element slot of an attribute-node type, or null.
VpNodeList* krPFgetVpNodeListForKrMwNode(int type);
