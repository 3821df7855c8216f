// The records that object extensions hold (see scene/extension.h for the ids).
// The parser's traversals fill them from its node records; the writer, the
// spatial queries and the authoring support read them back. An object owns
// the records of its extensions; the pointers noted as borrowed inside them
// are not the record's to release.
#pragma once

#include <cstdint>

#include "base/mf_values.h"
#include "base/sf_values.h"

struct KrObj;
struct KrUrlHash;

// Extension 5: where an object came from.
struct KrAuthInfo {
    void* source;       // a word of the parser's node record
    KrUrlHash* urlHash; // borrowed: entries live as long as their URL cache
};

// Extension 6: the VRML 1.0 script of an object.
struct KrScript {
    char* procedure; // owned, or null
    int32_t scriptType;
};

// Extension 8.
struct KrLOD {
    KrMFFloat range; // owned values; count 0 and no array when empty
    KrSFVec3f center;
};

// Extension 12: the compact vertex list of a face or line set (or the corners
// of a Cube or Box), shared by the object's face and line leaves.
struct KrExtIndexedFaceSet {
    KrMFVec3f vertices;
    double creaseAngle;
    int32_t ccw;
    int32_t solid;
    int32_t convex;
    int32_t normalsGiven;
};

// Extension 13.
struct KrExtBillboard {
    KrSFVec3f axisOfRotation;
    KrSFVec3f bboxCenter;
    KrSFVec3f bboxSize;
};

// Extension 14. A negative size component means the group has no box.
struct KrExtCollision {
    KrSFVec3f bboxCenter;
    KrSFVec3f bboxSize;
    KrObj* proxy; // owned: the object made for the node's proxy, or null
};

// Extension 15: what a VRML 2.0 Group or Transform keeps of its box.
struct KrExtTransform {
    KrSFVec3f bboxCenter;
    KrSFVec3f bboxSize;
};

// Extension 16: the rotation's axis is the spin axis and its angle the spin.
struct KrSpinGroup {
    KrSFRotation rotation;
    int32_t local;
};

// Extension 7: named variables a script keeps on an object.
enum KrObjValueType : int32_t {
    krObjValueLong = 0, // 32 bits whatever the platform's long
    krObjValueInt = 1,
    krObjValueDouble = 2,
    krObjValueString = 3,  // at most kKrObjValueStringMax characters
    krObjValueDeleted = 4, // a cell waiting to be reused; name and value gone
};

inline constexpr int kKrObjValueStringMax = 255;

struct KrObjValue {
    void* value; // owned block holding the number or the text; null while unset
    char* name;  // owned; null in a deleted cell
    int32_t type;
    int32_t writable;
    KrObjValue* next;
};
