// PROTO declarations and instances. Each PROTO's body lives in a world of its
// own (a PROTO world) that holds the declaration; each use of the PROTO is an
// instance with its own copy of the interface, whose entries are mapped by IS
// onto fields of the nodes built for the instance's body. Setting or getting
// an instance's field is forwarded along that mapping.
#pragma once

#include "nodes/node_head.h"
#include "nodes/script.h"

struct KrWorld;
struct KrUrlHash;
struct KrDictionaryEntry;
struct VpNodeList;
struct tagSNode;

// One interface entry: the script-member part (name word, data type, value)
// and where IS maps it.
struct KrProtoField {
    KrMwScriptField field;
    KrNode* pRefMappedNode;         // not owned
    KrDictionaryEntry* mappedName;  // the mapped field's word when it is declared by name
    int mappedFieldKind;            // krGEfieldUserDefined when named by mappedName
};

// How the body's parser records are released. The scene library sits below
// the parser, so the parser hands over the release along with the body.
using KrProtoBodyRelease = void (*)(VpNodeList* head);

struct KrProto {
    KrWorld* world; // the main world the PROTO was declared in; not owned
    KrDictionaryEntry* name;
    tagSNode* fields; // KrProtoField records, owned, in declaration order
    tagSNode* eventIns;
    tagSNode* eventOuts;
    VpNodeList* bodyNodeList;       // the detached body records
    KrProtoBodyRelease releaseBody; // null when the body is borrowed (a copy's)
};

struct KrProtoInstance;
struct KrProtoInstance {
    KrNode head; // VRML type 80
    tagSNode* fields;
    tagSNode* eventIns;
    tagSNode* eventOuts;
    // An instance whose body's first node is itself an instance takes that
    // node's place on the node and owns the inner instance here.
    KrProtoInstance* inner;
};

// --- Interface entries --------------------------------------------------------------------
KrProtoField* krGFnewKrProtoField(const char* name, int dataType, const void* value);
int krGFinitKrProtoField(KrProtoField* entry, const char* name, int dataType, const void* value);
int krGFclearKrProtoField(KrProtoField* entry);
int krGFdeleteKrProtoField(KrProtoField* entry);
int krGFcopyKrProtoField(KrProtoField* dst, const KrProtoField* src);
int krGFshallowCopyKrProtoField(KrProtoField* dst, const KrProtoField* src);
KrProtoField* krGFnewCopyKrProtoField(const KrProtoField* src);

// --- Declarations ---------------------------------------------------------------------------
KrProto* krGFnewKrProto(KrWorld* world, const char* name);
int krGFinitKrProto(KrProto* proto, KrWorld* world, const char* name);
int krGFclearKrProto(KrProto* proto);
int krGFdeleteKrProto(KrProto* proto);
// A copy refers to the source's body without owning it.
int krGFcopyKrProto(KrProto* dst, const KrProto* src);
KrProto* krGFnewCopyKrProto(const KrProto* src);
int krGFshallowCopyKrProto(KrProto* dst, const KrProto* src);
// Hands the body records to the declaration, which releases them with
// `release` when it is cleared; a body it held before is released first.
void krGFsetProtoBody(KrProto* proto, VpNodeList* body, KrProtoBodyRelease release);

KrWorld* krGFnewKrWorldAsProto(KrWorld* mainWorld, const char* name, KrUrlHash* entry);
KrWorld* krGFfindKrWorldAsProto(KrWorld* mainWorld, const char* name);
int krGFaddProtoField(KrWorld* protoWorld, const char* name, int dataType, const void* value);
int krGFaddProtoEventIn(KrWorld* protoWorld, const char* name, int dataType);
int krGFaddProtoEventOut(KrWorld* protoWorld, const char* name, int dataType);

// --- Instances ------------------------------------------------------------------------------
KrProtoInstance* krGFnewKrProtoInstance();
int krGFinitKrProtoInstance(KrProtoInstance* instance);
int krGFclearKrProtoInstance(KrProtoInstance* instance);
int krGFdeleteKrProtoInstance(KrProtoInstance* instance);
int krGFcopyKrProtoInstance(KrProtoInstance* dst, const KrProtoInstance* src);
KrProtoInstance* krGFnewCopyKrProtoInstance(const KrProtoInstance* src);
int krGFshallowCopyKrProtoInstance(KrProtoInstance* dst, const KrProtoInstance* src);

int krGFaddMappingForProtoField(KrProtoInstance* instance, const char* name, KrNode* mappedNode,
                                const char* mappedName, int mappedFieldKind);
int krGFaddMappingForProtoEventIn(KrProtoInstance* instance, const char* name, KrNode* mappedNode,
                                  const char* mappedName, int mappedFieldKind);
int krGFaddMappingForProtoEventOut(KrProtoInstance* instance, const char* name,
                                   KrNode* mappedNode, const char* mappedName,
                                   int mappedFieldKind);
KrProtoField* krGFlookupProtoInstanceFieldOrEventInOut(KrProtoInstance* instance,
                                                       const char* name);

// An instance's fields are its interface entries, named by their dictionary
// word and forwarded to the body nodes they map to. A value whose data type
// is not the entry's is refused with -1 and reaches no node.
int krGFsetProtoInstanceFieldOrEventInOut(KrNode* node, KrDictionaryEntry* nameEntry, int dataType,
                                          void* value);
int krGFgetProtoInstanceFieldOrEventInOut(KrNode* node, KrDictionaryEntry* nameEntry,
                                          int* pDataType, void** ppValue);
