// Script nodes.
#pragma once

struct KrMwScript;

int krGFdeleteKrMwScript(KrMwScript* script);

struct KrNode;
struct KrDictionaryEntry;

// A Script's fields are its own declarations, named by their dictionary word.
int krGFsetScriptFieldOrEventInOut(KrNode* node, KrDictionaryEntry* nameEntry, int dataType,
                                   void* value);
int krGFgetScriptFieldOrEventInOut(KrNode* node, KrDictionaryEntry* nameEntry, int* pDataType,
                                   void** ppValue);

struct KrUrlHash;
struct KrWorld;

// The URL-cache entry that stands for a script file of the world (a null or
// empty URL still gives one), evaluating the file at most once per entry;
// null when the file has errors.
KrUrlHash* krRegisterAndEvalScriptFile(KrWorld* world, const char* url, int scriptType);
