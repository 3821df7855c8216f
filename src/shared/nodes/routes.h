// Events and routes: the records that carry a ROUTE and one event in flight.
#pragma once

#include "base/mf_values.h"
#include "base/sf_values.h"

struct KrNode;
struct KrDictionaryEntry;

// One route, kept by its source node. Built-in fields are named by kind alone
// (name word null); fields declared by a Script or PROTO have kind 1 and carry
// their dictionary word.
struct KrRoute {
    KrDictionaryEntry* srcEventName;
    int srcFieldKind;
    KrNode* pRefDstObj; // not owned
    KrDictionaryEntry* dstEventName;
    int dstFieldKind;
    int dataType;
};

// The routes leaving one node, in the order they were added.
struct KrMFRoute {
    int count;
    KrRoute* route; // owned; null when count is 0
};

// Routes
KrRoute* krGFnewKrRoute(const char* srcEventName, int srcFieldKind, KrNode* dstNode,
                        const char* dstEventName, int dstFieldKind, int dataType);
int krGFinitKrRoute(KrRoute* route, const char* srcEventName, int srcFieldKind, KrNode* dstNode,
                    const char* dstEventName, int dstFieldKind, int dataType);
int krGFclearKrRoute(KrRoute* route);
int krGFdeleteKrRoute(KrRoute* route);
int krGFcopyKrRoute(KrRoute* dst, const KrRoute* src);
int krGFshallowCopyKrRoute(KrRoute* dst, const KrRoute* src);
KrRoute* krGFnewCopyKrRoute(const KrRoute* src);

// Route lists
KrMFRoute* krGFnewKrMFRoute(int n);
int krGFinitKrMFRoute(KrMFRoute* list, int n);
int krGFclearKrMFRoute(KrMFRoute* list);
int krGFdeleteKrMFRoute(KrMFRoute* list);
int krGFcopyKrMFRoute(KrMFRoute* dst, const KrMFRoute* src);
int krGFshallowCopyKrMFRoute(KrMFRoute* dst, const KrMFRoute* src);
KrMFRoute* krGFnewCopyKrMFRoute(const KrMFRoute* src);
int krGFcopyAndAddRoute(KrMFRoute* list, const KrRoute* route);
int krGFremoveAtKrRoute(KrMFRoute* list, int index);

// One event in flight: one value slot per data type (codes 1 to 23, in code
// order); only the slot of dataType is meaningful. The SFNode slot does not
// own its node; the SFString slot owns its text.
struct KrMwEvent {
    KrNode* sender; // not owned
    KrDictionaryEntry* eventName;
    int fieldKind;
    int dataType; // 0 when no value is held
    KrSFBool sfBool;
    KrMFBool mfBool;
    KrSFColor sfColor;
    KrMFColor mfColor;
    KrSFFloat sfFloat;
    KrMFFloat mfFloat;
    KrSFInt32 sfInt32;
    KrMFInt32 mfInt32;
    KrSFNode sfNode;
    KrMFNode mfNode;
    KrSFRotation sfRotation;
    KrMFRotation mfRotation;
    char* sfString;
    KrMFString mfString;
    KrSFTime sfTime;
    KrMFTime mfTime;
    KrSFVec2f sfVec2f;
    KrMFVec2f mfVec2f;
    KrSFVec3f sfVec3f;
    KrMFVec3f mfVec3f;
    KrSFImage sfImage;
    KrSFEnum sfEnum;
    KrSFMatrix sfMatrix;
};

// Events
KrMwEvent* krGFnewKrMwEvent();
int krGFinitKrMwEvent(KrMwEvent* event);
int krGFclearKrMwEvent(KrMwEvent* event);
int krGFdeleteKrMwEvent(KrMwEvent* event);
int clearEventValue(KrMwEvent* event);
// Releases the value held, then keeps a copy of the new one (SFNode: the
// pointer itself).
int krGFsetEventValue(KrMwEvent* event, int dataType, void* value);
// The slot of the held data type; for SFNode and SFString the stored pointer.
void* krGFgetEventValue(KrMwEvent* event);
