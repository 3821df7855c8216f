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
