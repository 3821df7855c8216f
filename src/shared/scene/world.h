// A world: one loaded scene with its top objects, the index from object id to
// object, the URL cache of its files, its camera table and time-out queue, the
// settings that Info nodes give, an embedded Background and NavigationInfo,
// and one list per kind of VRML 2.0 node record. One world is current at a
// time.
#pragma once

#include <cstdint>

#include "base/hash_table.h"
#include "base/mf_values.h"
#include "base/rotate_trans.h"
#include "base/slist.h"
#include "nodes/bindables.h"
#include "nodes/touch_sensor.h"
#include "scene/object.h"

class SListIndex;
struct KrCameraTable;
struct KrTimeOutHandlerList;
struct KrUrlHash;
struct KrUrlHashTable;
struct KrProto;
struct KrNodeNameTable;
struct KrWorld;

// A cell of the top-object list.
struct krTopObjList {
    krTopObjList* next;
    KrObj* obj;
    char* fileName; // owned: the file the object was read from
};

using KrWorldExitFunction = void (*)(KrWorld* world);

inline constexpr int kKrWorldExitFunctionSlots = 10;
inline constexpr std::uint32_t kKrIdIndexBuckets = 499;
inline constexpr int kKrUrlCacheBuckets = 203;

// The VRML 1.0 event types whose handler objects each world caches, in the
// order of KrWorld::eventHandlerCaches.
enum KrCachedEventType : int {
    KR_CACHE_WORLD_IN,
    KR_CACHE_WORLD_OUT,
    KR_CACHE_FRAME,
    KR_CACHE_IDLE_WARNING,
    KR_CACHE_DISCONNECT,
    KR_CACHED_EVENT_TYPES
};

// The last cell of each per-kind list of VRML 2.0 node records, so that a
// file of many records adds each in one step (slAppendAfterLast); an empty
// list ignores what is kept here.
struct KrWorldListEnds {
    tagSNode* scriptNodes;
    tagSNode* timeSensorNodes;
    tagSNode* interpolatorNodes;
    tagSNode* soundNodes;
    tagSNode* appearanceNodes;
    tagSNode* audioClipNodes;
    tagSNode* colorNodes;
    tagSNode* coordinateNodes;
    tagSNode* imageTextureNodes;
    tagSNode* materialNodes;
    tagSNode* movieTextureNodes;
    tagSNode* normalNodes;
    tagSNode* shapeNodes;
    tagSNode* textureCoordinateNodes;
    tagSNode* textureTransformNodes;
    tagSNode* backgroundNodes;
    tagSNode* navigationInfoNodes;
};

struct KrWorld {
    krTopObjList* topObjects; // first cell; the list keeps the order objects were added
    krTopObjList* lastTopObject;
    KrMFObj soundObjects;
    KrCameraTable* krCamera;
    KrTimeOutHandlerList* timeOuts; // earliest first
    KrHash* idIndex;                // object id -> object
    KrObj* person;                  // skipped by picking and the world bounding cube
    int32_t transferFlag;           // non-zero while the viewer keeps a transfer list
    int32_t scriptFlag;             // non-zero while the script engine runs for this world
    char* title;
    char* url;
    KrUrlHash* mainEntry; // URLs resolved with parent 0 are resolved against it
    KrMFObj eventHandlerCaches[KR_CACHED_EVENT_TYPES];
    KrUrlHashTable* urlCache;
    char* server;
    int32_t objectCount;       // raised by every object made for this world; never lowered
    int32_t constructionCount; // objects whose viewer parts are built; raised only by a viewer
    KrWorldExitFunction exitFunctions[kKrWorldExitFunctionSlots];
    int16_t exitFunctionCount;
    KrMFObj lodObjects;
    KrRotateTrans viewTransform;
    double boundingMin[3];
    double boundingMax[3];
    void* navigationState; // made by the viewer's navigation hook, freed with the world
    int32_t gravity;
    int32_t armLengthSquared; // -1 while not set
    KrMFString archive;
    char* worldLocationServer;
    KrBackground background;
    KrNavigationInfo navigationInfo;
    KrTouchSensorInfo touchSensorInfo;
    KrProto* m_pProto;          // the declaration, for a PROTO body world
    tagSNode* protoWorlds;      // newest first
    tagSNode* proximitySensors; // objects whose first leaf is a ProximitySensor
    // Where each listed sensor object hangs: every object that goes away is
    // looked for in the list. Owned; made by the first sensor added.
    SListIndex* proximitySensorIndex;

    // VRML 2.0 node records, one list per kind; the world owns them.
    tagSNode* scriptNodes;
    tagSNode* timeSensorNodes;
    tagSNode* interpolatorNodes;
    tagSNode* soundNodes;
    tagSNode* appearanceNodes;
    tagSNode* audioClipNodes;
    tagSNode* colorNodes;
    tagSNode* coordinateNodes;
    tagSNode* imageTextureNodes;
    tagSNode* materialNodes;
    tagSNode* movieTextureNodes;
    tagSNode* normalNodes;
    tagSNode* shapeNodes;
    tagSNode* textureCoordinateNodes;
    tagSNode* textureTransformNodes;
    tagSNode* backgroundNodes;
    tagSNode* navigationInfoNodes;

    KrNodeNameTable* rootNameTable;
    int32_t avatarRoom;
    tagSNode* fieldSettingQueue;
    KrWorldListEnds listEnds;
};

KrWorld* krNewWorld(const char* url);
int krInitWorld(KrWorld* world, std::uint32_t idIndexBuckets, const char* url);
int krDeleteWorld(KrWorld* world);
int krClearWorldContents(KrWorld* world);

void krSetCurrentWorld(KrWorld* world);
KrWorld* krGetCurrentWorld();

int krMakeItTopObj(KrObj* obj, const char* fileName);
KrObj* krTraverseTopObj(krTopObjList** cursor);

// Adds a record to, or takes it from, one of the world's per-kind node lists
// (list names the member, as &KrWorld::soundNodes). Adding takes one step; 1
// when done, 0 for a null record or no memory, as slAppend.
int krAppendToWorldList(KrWorld* world, tagSNode* KrWorld::*list, void* record);
// The first cell holding the record is removed: 1, or 0 when none holds it.
int krRemoveFromWorldList(KrWorld* world, tagSNode* KrWorld::*list, const void* record);

// Drops every reference the world keeps to an object that is going away: its
// ProximitySensor list, pointer state, event-handler caches and person.
void krForgetObjectInWorld(KrObj* obj);

void krSetWorldBoundingCube(KrWorld* world);
void krSetWorldBSphereCenterAndRadius(KrWorld* world, double center[3], double* radius);

// World exit functions for the embedded Background and NavigationInfo.
void krClearKrBackground(KrWorld* world);
void krClearKrNavigationInfo(KrWorld* world);

void krGFuseJava(int flag);
KrNodeNameTable* krGFgetRootNodeNameTable(KrObj* obj);
