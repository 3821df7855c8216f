// Inline and Anchor links of scene objects, and the loading of a url into the
// current world's URL cache.
//
// An object made for an Inline (WWWInline) carries a KrWWWInline as its
// extension 9, one made for an Anchor (WWWAnchor) a KrWWWAnchor as extension
// 10. Files are never fetched: a link records the cache entry of its url.
#pragma once

#include "base/mf_values.h"
#include "base/sf_values.h"

struct KrObj;
struct KrUrlHash;
struct KrNodeNameTable;

struct KrWWWInline {
    KrUrlHash* name; // the inline file's entry, or null
    KrSFVec3f bboxSize;
    KrSFVec3f bboxCenter;
    KrNodeNameTable* nameTable; // DEF names of the inline file; shared by copies
};

struct KrWWWAnchor {
    KrUrlHash* name;      // the entry of the anchor's url, or null
    char* description;    // owned, or null
    char* map;            // owned, or null
    KrMFString parameter; // owned "name=value" strings
    KrSFVec3f bboxSize;
    KrSFVec3f bboxCenter;
};

// The entry of url in the current world's URL cache (made when new). parent
// is krUrlParentAbsolute(), krUrlParentMainEntry() or the entry url was named
// in. Null when there is no current world or url cannot be resolved.
KrUrlHash* krWwwLoadFile(const char* url, KrUrlHash* parent);

void krGFinitKrWWWInline(KrWWWInline* record);
void krGFclearKrWWWInline(KrWWWInline* record);
void krGFdeleteKrWWWInline(KrWWWInline* record);
int krGFsetNameKrWWWInline(KrWWWInline* record, const char* url, KrUrlHash* parent);
void krGFsetBboxSizeKrWWWInline(KrWWWInline* record, double x, double y, double z);
void krGFsetBboxCenterKrWWWInline(KrWWWInline* record, double x, double y, double z);

void krGFinitKrWWWAnchor(KrWWWAnchor* record);
void krGFclearKrWWWAnchor(KrWWWAnchor* record);
void krGFdeleteKrWWWAnchor(KrWWWAnchor* record);
int krGFsetNameKrWWWAnchor(KrWWWAnchor* record, const char* url, KrUrlHash* parent);
int krGFsetDescriptionKrWWWAnchor(KrWWWAnchor* record, const char* text);
int krGFsetMapKrWWWAnchor(KrWWWAnchor* record, const char* text);
int krGFsetParameterKrWWWAnchor(KrWWWAnchor* record, const KrMFString* parameters);
// out = an own copy of the value of the parameter "name = value" (name in any
// letter case), or null when there is none; 0, or -5 when the copy fails.
int krGFsearchParameterKrWWWAnchor(const KrWWWAnchor* record, const char* name, char** out);

// Attach a copy of the record as the object's extension; an Anchor's copy
// takes the caller's strings over.
int krGFsetKrWWWInlineInKrObjExtension(KrObj* pObj, KrWWWInline* p);
int krGFsetKrWWWAnchorInKrObjExtension(KrObj* pObj, KrWWWAnchor* p);
int krGFgetKrWWWInlineInKrObjExtension(KrObj* pObj, KrWWWInline** pp);
int krGFgetKrWWWAnchorInKrObjExtension(KrObj* pObj, KrWWWAnchor** pp);

// extensionId is 9 (Inline) or 10 (Anchor).
int krGetUrlNameOfWWW(KrObj* pObj, int extensionId, const char** name);
// 0 with the local file; -8 when the file is named but not there yet; -1.
int krGetLocalNameOfWWW(KrObj* pObj, int extensionId, const char** name);
int krGetDescriptionOfWWW(KrObj* pObj, const char** name);
