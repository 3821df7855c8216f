// The head shared by scene objects and VRML 2.0 node records, field access by
// kind, queued field settings and event routing.
#pragma once

#include "nodes/routes.h"

struct KrWorld;
struct KrUrlHash;
struct KrProtoInstance;
struct tagSNode;

struct KrNode {
    int vrmlType;                    // KrVRMLType code, 0 after a reset
    int vrmlVersion;                 // KrVRMLVersionType of the file a scene object came from
    int carriedWord;                 // copied along with the head, no meaning of its own
    char* typeName;                  // owned
    KrWorld* world;                  // not owned
    KrMFRoute routes;                // routes whose source is this node
    char* comment[4];                // owned; [1] is the DEF name, [3] a VRML 1.0 Attributes text
    KrProtoInstance* pProtoInstance; // owned
    void* authSource;                // source word from the parser's node record
    KrUrlHash* authUrlEntry;         // URL-cache entry of the file the node came from
    tagSNode* backupList;            // authoring back-up entries
};

// Node head
int krGFinitKrNode(KrNode* node, int vrmlType, const char* typeName);
int krGFclearKrNode(KrNode* node);
void deleteBackUpForAuth(void* entry);
int krGFcopyKrNode(KrNode* dst, const KrNode* src);
int krGFshallowCopyKrNode(KrNode* dst, const KrNode* src);
