// Object extensions: typed extra records hanging off a scene object.
#pragma once

#include <cstdint>
#include <string>

struct KrObj;
struct KrObjExtension;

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

// 0; -1 for a null object or an id it has already; -5 when out of memory.
// On 0 the object owns the data (unless the id is a borrowed one).
int krRegisterObjExtension(KrObj* obj, KrObjExtensionID id, void* data);
void* krGetObjExtension(KrObj* obj, KrObjExtensionID id);
// Unlinks the cell and releases its record. 0, or -1 when there is none.
int krDeleteObjExtension(KrObj* obj, KrObjExtensionID id);

int krDeleteObjExtensionAndNode(KrObj* obj);
int krAllocAndCopyKrObjExtensions(KrObj* dst, KrObj* src);

// Appends the object's extension lines of a debug dump, one per cell.
void appendExtensionDump(std::string& text, const KrObj* obj);

struct KrUrlHash;

// Registers the authoring record {source line, URL-cache entry} as
// extension 5 of the object; 0 or negative.
int krSetKrAuthInfoInKrObjExtension(KrObj* obj, unsigned long line, KrUrlHash* entry);
