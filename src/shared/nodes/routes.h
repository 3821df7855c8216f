// Events and routes: the records that carry a ROUTE and one event in flight.
#pragma once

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
