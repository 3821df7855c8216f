// ROUTE statements, and the flag that tells a node type's field search that
// the field is followed by IS. A ROUTE becomes a record of its own; its
// traversal looks both DEF names up in the current name table, checks that
// the two events carry the same data type and adds a route to the source.
#pragma once

struct KrNode;

// The node data of a ROUTE record: the four names and the line.
struct VpRoute {
    char* srcNode;  // owned
    char* srcEvent; // owned
    char* dstNode;  // owned
    char* dstEvent; // owned
    unsigned long line;
};

// Reads the rest of a ROUTE statement and makes its record.
int krPFreadRoute(unsigned long line);
void krPFsetRouteBool(int flag);
int krPFgetRouteBool();

// The field kind and data type of an event of a node; 0, or -1 after a
// message when the node's type has no such event.
int krPFsearchEventType(KrNode* node, const char* eventName, int* fieldKind, int* dataType);
// The data type both events carry, with their field kinds; 0 when either is
// unknown or the two differ.
int krPFmatchEventDataType(KrNode* srcNode, const char* srcEvent, KrNode* dstNode,
                           const char* dstEvent, int* srcKind, int* dstKind);
