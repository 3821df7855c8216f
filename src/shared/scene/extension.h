// Object extensions: typed extra records hanging off a scene object, at most
// one per id, in the order they were registered; and the object values, named
// variables kept as extension 7.
//
// An object owns the records of its extensions: copying the object copies
// them deeply and deleting it releases them. The Kinemation parts (0 to 2) and
// the viewer's bounding box (3) are borrowed and stay with their owners.
#pragma once

#include <cstdint>
#include <string>

#include "scene/extension_records.h"

struct KrObj;

enum KrObjExtensionID : int32_t {
    krKinemationBody = 0,
    krKinemationSegment = 1,
    krKinemationPosition = 2,
    krRenderBoundingBox = 3,
    krSwitchWhichChild = 4, // an int32_t: the chosen child, -1 for a LOD
    krAuthInfoId = 5,       // KrAuthInfo
    krScriptNode = 6,       // KrScript
    krObjectValue = 7,      // KrObjValue list
    krLODNode = 8,          // KrLOD
    krWWWInlineNode = 9,    // KrWWWInline (host/links.h)
    krWWWAnchorNode = 10,   // KrWWWAnchor (host/links.h)
    krUnusedExtension = 11,
    krIndexedFaceSetNode = 12, // KrExtIndexedFaceSet
    krGEextBillboard = 13,     // KrExtBillboard
    krGEextCollision = 14,     // KrExtCollision
    krGEextTransform = 15,     // KrExtTransform
    krSpinGroupNode = 16,      // KrSpinGroup
};

struct KrObjExtension {
    KrObjExtension* next;
    KrObjExtensionID id;
    void* data;
};

// 0; -1 for a null object or an id it has already; -5 when out of memory.
// On 0 the object owns the data (unless the id is a borrowed one).
int krRegisterObjExtension(KrObj* obj, KrObjExtensionID id, void* data);
void* krGetObjExtension(KrObj* obj, KrObjExtensionID id);
// Unlinks the cell and releases its record. 0, or -1 when there is none.
int krDeleteObjExtension(KrObj* obj, KrObjExtensionID id);
// Every cell, with its record; the list becomes empty. 0, or -1 for null.
int krDeleteObjExtensionAndNode(KrObj* obj);
// Registers on dst a copy of each of src's extensions, in order. 0.
int krAllocAndCopyKrObjExtensions(KrObj* dst, KrObj* src);

// Per-kind copiers: each registers on dst its own copy of the cell's record.
// 0; -1 for a cell of another id or a refused registration; -5 out of memory.
int allocAndCopyKrObjExtensionForObjVal(KrObj* dst, const KrObjExtension* cell);
int allocAndCopyKrObjExtensionForLOD(KrObj* dst, const KrObjExtension* cell);
int allocAndCopyKrObjExtensionForIndexedFaceSet(KrObj* dst, const KrObjExtension* cell);
int allocAndCopyKrObjExtensionForBillboard(KrObj* dst, const KrObjExtension* cell);
int allocAndCopyKrObjExtensionForCollision(KrObj* dst, const KrObjExtension* cell);
int allocAndCopyKrObjExtensionForTransform(KrObj* dst, const KrObjExtension* cell);
int allocAndCopyKrObjExtensionForScript(KrObj* dst, const KrObjExtension* cell);
int allocAndCopyKrObjExtensionForKrAuthInfo(KrObj* dst, const KrObjExtension* cell);
int allocAndCopyKrObjExtensionForAnchor(KrObj* dst, const KrObjExtension* cell);
int allocAndCopyKrObjExtensionForInline(KrObj* dst, const KrObjExtension* cell);
int allocAndCopyKrObjExtensionForSpinGroup(KrObj* dst, const KrObjExtension* cell);
int allocAndCopyKrObjExtensionForWhichChild(KrObj* dst, const KrObjExtension* cell);

// Frees a Collision record that is not (or no longer) an extension, with the
// proxy object it owns.
void deleteExtCollisionNode(KrExtCollision* record);

// --- Object values ---------------------------------------------------------------
// Texts handed back live in one buffer that the next call reuses.

KrObjValue* krNewObjValue(KrObjValue* list, int type, const char* name, int writable);
KrObjValue* krAppendObjValue(KrObjValue* list, KrObjValue* cell);
void* krObjValueStr2Ptr(int type, const char* text);
const char* krNewObjValueFromObj(KrObj* obj, int type, const char* name, const char* text,
                                 int writable);
const char* krGetObjValue(KrObj* obj, int type, const char* name);
const char* krSetObjValue(KrObj* obj, int type, const char* name, const char* text);
int krSetDelObjValue(KrObj* obj, int type, const char* name);
void krDelObjValueList(KrObjValue* list);
// Releases the object's values and its extension 7: krDeleteObjExtension's
// result, or 0 when the object has no values.
int krDelObjValueListFormObj(KrObj* obj);

// Appends the object's extension lines of a debug dump, one per cell.
void appendExtensionDump(std::string& text, const KrObj* obj);

struct KrUrlHash;

// Registers the authoring record {source line, URL-cache entry} as
// extension 5 of the object; 0 or negative.
int krSetKrAuthInfoInKrObjExtension(KrObj* obj, unsigned long line, KrUrlHash* entry);
// The object's authoring record: 0 with both outs set; -1 with both outs
// cleared when it has none, or for a null argument.
int krGetKrAuthInfoInKrObjExtension(KrObj* obj, unsigned long* line, KrUrlHash** entry);
