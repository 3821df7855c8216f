// The parser's public face: reading one VRML file into a world (as new top
// objects) or under a scene object (as new children), the per-file state
// every reading sets up and releases, and the stack of URL-cache entries of
// the files being read.
#pragma once

struct KrObj;
struct KrUrlHash;
struct KrWorld;
struct krTopObjList;
struct VpNodeList;

// --- Entry points ------------------------------------------------------------

// With traverse 1 also sets the world's default Background before and its
// default NavigationInfo after the traversal. A failed reading or traversal
// of the file is returned.
int krPFinWorldVRML(KrUrlHash* entry, KrWorld* world, int traverse);
int krPFinKrObjVRML(KrUrlHash* entry, KrObj* parent);
krTopObjList* krPFinCameraVRML(KrWorld* world, KrUrlHash* entry, KrObj** camera);
int krPFaddToWorldVRML(KrUrlHash* entry, KrObj** object);
int krPFaddToKrObjVRML(KrUrlHash* entry, KrObj* parent, KrObj** object);
int krPFtraverseVRML(VpNodeList** record, const char* fileName);
krTopObjList* krPFsrhKrTopObjList(krTopObjList* cell, KrObj* object);

// --- Steps -------------------------------------------------------------------

// Sets up the per-file state; on failure nothing of it stays pushed.
int krPFinitVRML(KrUrlHash* entry, KrWorld* world);
// Frees the node list from its tail and releases the per-file state.
void krPFfinishVRML(VpNodeList* tail);
int krPFparseVRML(const char* fileName, KrWorld* world);
int krPFinitTraverseVRML(KrWorld* world);
int krPFfinishTraverseVRML(KrWorld* world);
int krPFWWWInlineVRML(int* more);
// Take the saved head or tail of the last list read (the word is cleared).
VpNodeList* krPFgetHeadVpNodeListVRML();
VpNodeList* krPFgetTailVpNodeListVRML();
int krPFmakeItTopObjForKinVRML(const char* fileName);
int krPFaddChildForKinVRML(KrObj* parent);

// --- URL-cache entries of the files being read -------------------------------

int krPFaddKrUrlHash(KrUrlHash* entry);
int krPFpopKrUrlHash();
// The entry of the file being read, the parent of every URL it names.
KrUrlHash* krPFgetKrUrlHash();
void krPFdelKrUrlHash();
// With an entry: pushes it and freezes the stack; with null: thaws and pops.
int krPFcontrolKrUrlHash(KrUrlHash* entry);
KrUrlHash* krPFwwwLoadFile(const char* url);
// The url is the file name itself, not a copy.
int krPFabs2UrlFileName(const char** url, const char* fileName);
void krPFsetBoundingCube(VpNodeList* record);

// --- What the writer is told -------------------------------------------------

// Hands the writer's notices the name of the main file read (see
// noticeMainFile). 0, or -5 when out of memory.
int krPF1to2dumpSetMainDir();
