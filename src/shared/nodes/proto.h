// PROTO declarations and instances.
#pragma once

struct KrProto;

int krGFdeleteKrProto(KrProto* proto);

struct KrNode;
struct KrDictionaryEntry;
struct KrProtoInstance;

int krGFdeleteKrProtoInstance(KrProtoInstance* instance);
KrProtoInstance* krGFnewCopyKrProtoInstance(const KrProtoInstance* src);

// An instance's fields are its interface entries, named by their dictionary
// word and forwarded to the body nodes they map to.
int krGFsetProtoInstanceFieldOrEventInOut(KrNode* node, KrDictionaryEntry* nameEntry, int dataType,
                                          void* value);
int krGFgetProtoInstanceFieldOrEventInOut(KrNode* node, KrDictionaryEntry* nameEntry,
                                          int* pDataType, void** ppValue);
