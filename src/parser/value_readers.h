// Field-value readers: one reader per field data type pulls the value's tokens
// from the lexer, converts them and hands the value to the node type's set
// slot. Also the record that describes the field being read and the parser's
// own node-valued field values.
#pragma once

#include <cstdint>

struct KrSFColor;
struct KrSFImage;
struct KrSFRotation;
struct KrSFVec2f;
struct KrSFVec3f;

struct VpNodeList;

// The field being read, filled by the statement and declaration readers and
// completed by the value reader.
struct VpFieldList {
    int32_t
        kind; // declaration kind: 0 VRML 1.0 field, 1 exposedField, 2 field, 3 eventOut, 4 eventIn
    int32_t fieldId; // KrVRMLFieldKind; 231 none, 177 an IS link, 194 a value read and dropped
    int32_t type;    // KrVRMLFieldType; 0 unknown
    char* name;      // the caller's buffer
    void* value;     // valid only during the set call
    unsigned long line;
};

// A node-valued field value: the records of the node and of everything read
// inside it, which follow it in the parser-node list.
struct VpSFNode {
    int32_t count;
    VpNodeList* first;
    int32_t created; // 1 when krPFcreateSFNode made the node, which it then owns
};

struct VpMFNode {
    int32_t count;
    VpSFNode* nodes;
};

void krPFclrVpFieldList(VpFieldList* field);
void krPFinitVpFieldList(VpFieldList* field, char* nameBuffer);

// One reader per data type, listed by type code 1 to 24.
using VpValueReader = int (*)(VpNodeList* record, VpFieldList* field);

int krPFreadSFBool(VpNodeList* record, VpFieldList* field);
int krPFreadMFBool(VpNodeList* record, VpFieldList* field);
int krPFreadSFColor(VpNodeList* record, VpFieldList* field);
int krPFreadMFColor(VpNodeList* record, VpFieldList* field);
int krPFreadSFFloat(VpNodeList* record, VpFieldList* field);
int krPFreadMFFloat(VpNodeList* record, VpFieldList* field);
int krPFreadSFInt32(VpNodeList* record, VpFieldList* field);
int krPFreadMFInt32(VpNodeList* record, VpFieldList* field);
int krPFreadSFNode(VpNodeList* record, VpFieldList* field);
int krPFreadMFNode(VpNodeList* record, VpFieldList* field);
int krPFreadSFRotation(VpNodeList* record, VpFieldList* field);
int krPFreadMFRotation(VpNodeList* record, VpFieldList* field);
int krPFreadSFString(VpNodeList* record, VpFieldList* field);
int krPFreadMFString(VpNodeList* record, VpFieldList* field);
int krPFreadSFTime(VpNodeList* record, VpFieldList* field);
int krPFreadMFTime(VpNodeList* record, VpFieldList* field);
int krPFreadSFVec2f(VpNodeList* record, VpFieldList* field);
int krPFreadMFVec2f(VpNodeList* record, VpFieldList* field);
int krPFreadSFVec3f(VpNodeList* record, VpFieldList* field);
int krPFreadMFVec3f(VpNodeList* record, VpFieldList* field);
int krPFreadSFImage(VpNodeList* record, VpFieldList* field);
int krPFreadSFEnum(VpNodeList* record, VpFieldList* field);
int krPFreadSFMatrix(VpNodeList* record, VpFieldList* field);
int krPFreadSFBitMask(VpNodeList* record, VpFieldList* field);

// --- Copy and free by data type ------------------------------------------
// Copy takes a value as handed to a set slot and returns a new heap record
// holding it; heap parts (MF arrays, pixels, texts, node records) are taken
// over, not duplicated, except the SFEnum word. Null when memory runs out.
// Free releases such a record and everything it holds.
struct VpValueOperations {
    void* (*copy)(const void* value);
    void (*release)(void* value);
};

// The row of a data type; null for 0 and codes outside 1 to 24.
const VpValueOperations* krPFvalueOperations(int type);
void* krPFcopyFieldValue(int type, const void* value);
void krPFfreeFieldValue(int type, void* value);

// --- Node-valued types -----------------------------------------------------
void krPFinitSFNode(VpSFNode* value);
void krPFclearSFNode(VpSFNode* value);
void krPFinitMFNode(VpMFNode* value);
void krPFclearMFNode(VpMFNode* value);
// Makes the value from `first` to the end of the parser-node list, giving
// every record without owner the owner `owner`; returns the last record.
VpNodeList* krPFsetSFNode(VpSFNode* value, VpNodeList* owner, VpNodeList* first);
// Makes a node of the type for an empty value (the value then owns it).
int krPFcreateSFNode(VpSFNode* value, int type, int version);

// --- Small helpers ------------------------------------------------------------
int krPFnewSFString(const char* text, unsigned int length, unsigned long line, char** out);
void krPFdelSFString(char* text);
void krPFinitSFImage(KrSFImage* image);
// Pixels as width x height x components bytes, most significant used byte first.
int krPFconvSFImage(const KrSFImage* image, unsigned char** bytes);
void krPFclrSFColor(KrSFColor* value);
void krPFclrSFVec2f(KrSFVec2f* value);
void krPFclrSFVec3f(KrSFVec3f* value);
void krPFclrSFRotation(KrSFRotation* value);
