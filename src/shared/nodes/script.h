// Script nodes: a VRML 2.0 Script declares its own fields, eventIns and
// eventOuts. The record of one declared member is shared with the PROTO
// interface. Script code is never run by this library: script files go to the
// viewer's script hook, which in the converter does nothing.
#pragma once

#include <cstdint>

#include "nodes/node_head.h"
#include "scene/event_codes.h"

struct KrWorld;
struct KrUrlHash;
struct KrDictionaryEntry;
struct tagSNode;

// One declared member. The value: SFNode the node (never freed), SFString an
// owned text or null, any other type an owned KrVRMLField or null; eventIns
// and eventOuts hold none.
struct KrMwScriptField {
    KrDictionaryEntry* name; // global dictionary word, compared by identity
    int32_t dataType;
    int32_t ownsValue; // 1 when the record owns its value
    void* value;
};


struct KrMwScript {
    KrNode head;
    char* url;             // owned copy of the first url, or null
    KrUrlHash* urlEntry;   // the URL-cache entry of url, set by the parser
    int32_t scriptType;    // KrScriptType (scene/event_codes.h)
    int32_t mustEvaluate;
    int32_t directOutput;
    tagSNode* fields;      // KrMwScriptField records, owned, in the order added
    tagSNode* eventIns;
    tagSNode* eventOuts;
    void* javaObject; // the viewer's object for the script; only carried along
};

// --- Members ----------------------------------------------------------------------------
KrMwScriptField* krGFnewKrMwScriptField(const char* name, int dataType);
int krGFinitKrMwScriptField(KrMwScriptField* field, const char* name, int dataType);
int krGFclearKrMwScriptField(KrMwScriptField* field);
int krGFdeleteKrMwScriptField(KrMwScriptField* field);
// A member without a value (an eventIn or eventOut) copies without one.
int krGFcopyKrMwScriptField(KrMwScriptField* dst, const KrMwScriptField* src);
KrMwScriptField* krGFnewCopyKrMwScriptField(const KrMwScriptField* src);
int krGFshallowCopyKrMwScriptField(KrMwScriptField* dst, const KrMwScriptField* src);

// --- Script records ---------------------------------------------------------------------
KrMwScript* krGFnewKrMwScript(const char* url, int scriptType, int mustEvaluate,
                              int directOutput);
int krGFinitKrMwScript(KrMwScript* script, const char* url, int scriptType, int mustEvaluate,
                       int directOutput);
int krGFclearKrMwScript(KrMwScript* script);
int krGFdeleteKrMwScript(KrMwScript* script);
// The copy's member lists keep the source's order.
KrMwScript* krGFnewCopyKrMwScript(const KrMwScript* src);
int krGFcopyKrMwScript(KrMwScript* dst, const KrMwScript* src);
// The Script most recently made by krGFnewKrMwScript while it lives; null
// after a failed creation and once that Script is deleted.
KrMwScript* krGFgetLastScript();

// --- Declarations: 0, or -5 (fields) / -1 (events) -----------------------------------------
int krGFaddScriptField(KrMwScript* script, const char* name, int dataType, void* value);
int krGFaddScriptEventIn(KrMwScript* script, const char* name, int dataType);
int krGFaddScriptEventOut(KrMwScript* script, const char* name, int dataType);

KrMwScriptField* krGFlookupScriptField(KrMwScript* script, const char* name);
KrMwScriptField* krGFlookupScriptEventIn(KrMwScript* script, const char* name);
KrMwScriptField* krGFlookupScriptEventOut(KrMwScript* script, const char* name);
KrMwScriptField* krGFlookupScriptFieldOrEventInOut(KrMwScript* script, const char* name);

// --- Setting and reading -------------------------------------------------------------------
// Fields are set, eventOuts are sent along the Script's routes, eventIns are
// refused: nothing in this library runs the script that would take them. A
// value whose data type is not the member's is refused with -1.
int krGFsetScriptFieldOrEventInOut(KrNode* node, KrDictionaryEntry* nameEntry, int dataType,
                                   void* value);
int krGFgetScriptFieldOrEventInOut(KrNode* node, KrDictionaryEntry* nameEntry, int* pDataType,
                                   void** ppValue);
int krGFsetScriptField(KrMwScriptField* field, void* value);
int krGFsetScriptEventOut(KrMwScript* script, KrMwScriptField* eventOut, void* value);
int krGFset1ScriptField(KrMwScriptField* field, void* value, int index);
int krGFgetScriptField(KrMwScriptField* field, int* pDataType, void** ppValue);
int krGFgetScriptEventIn(KrMwScriptField* eventIn, int* pDataType, void** ppValue);

int krGFisMfType(int dataType);
int krGFmfType2sfType(int dataType);

// --- World membership and script files -------------------------------------------------------
int krGFaddScript(KrWorld* world, KrMwScript* script);
int krGFremoveScript(KrMwScript* script);
// The URL-cache entry that stands for a script file of the world, the file
// handed to the script hook at most once per entry; null when the hook
// reports an error.
KrUrlHash* krRegisterAndEvalScriptFile(KrWorld* world, const char* url, int scriptType);
