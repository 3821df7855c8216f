// The node-type dispatch table: one row per KrVRMLType code, each row the nine
// operations of that type's node reader, and each type's field table. The
// statement reader makes, fills and searches node records only through this
// table, and the traversal builds the world through it.
#pragma once

#include <cstdint>

#include "value_readers.h"

struct KrLeaf;
struct VpNodeList;

// One row of a node type's field table; a row of type 0 ends the table.
struct VpFieldInfo {
    int32_t kind; // VpDeclarationKind
    int32_t type; // KrVRMLFieldType
    int32_t id;   // KrVRMLFieldKind
    char name[32];
};

// Declaration kinds of VpFieldInfo::kind and VpFieldList::kind.
enum VpDeclarationKind : int32_t {
    kFieldVrml10 = 0,
    kExposedField = 1,
    kField = 2,
    kEventOut = 3,
    kEventIn = 4,
};

// The nine slots of a node reader, in table order. An empty slot means the
// type has no such operation. The set slot receives the value a value reader
// read, the interface name for field id 177 (IS), and the integer 1 for a
// declaration that carries no value: an eventIn or eventOut, and a field or
// exposedField of an EXTERNPROTO.
struct VpNodeReader {
    void* (*create)();           // new
    void (*destroy)(void* data); // del
    int (*set)(VpNodeList* record, VpFieldList* field, void* value);
    int (*search)(VpFieldList* field);   // srh
    int (*traverse)(VpNodeList* record); // trv
    int (*newLeaf)(VpNodeList* record);
    void (*setRT)(VpNodeList* record);
    int (*traverseRest)(VpNodeList* record); // trvRest
    const VpFieldInfo* (*getFieldInfo)();
};

inline constexpr int krPEdispatchRows = 87; // type codes 0 to 86

// The row of a type code; null for an empty row or a code outside the table.
const VpNodeReader* krPFnodeReader(int type);

// Replaces the row of a type for the life of the process, or restores the
// built-in row with null; returns the row it replaces. Lets tests stand in
// readers that do not exist yet.
const VpNodeReader* krPFreplaceNodeReader(int type, const VpNodeReader* reader);

// The field-name search every srh slot runs over its type's table: exact
// name, then "set_x" as x, then "x_changed" as x. On success the row's field
// id and data type go into the field record; 0 or -1.
int krPFsearchFieldInfo(const VpFieldInfo* table, VpFieldList* field);

int krPFchkNode(int type);
int krPFnewNode(VpNodeList* record);
void krPFdelNode(VpNodeList* record);
int krPFsetNode(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhNode(VpNodeList* record, VpFieldList* field);
int krPFnewKrLeaf(VpNodeList* record);
int krPFaddKrLeaf(VpNodeList* record);
void krPFsetRTInKrObj(VpNodeList* record);
int krPFtrvRest10(VpNodeList* record);
int krPFtrvRestMW(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfo(int type, int unused);
void krPFsetBackfaceInKrFace(int type, KrLeaf* firstLeaf, int solid);
