/*
 * Creates, empties and frees worlds and keeps their lists. krNewWorld resets the id counters and
 * calls krInitWorld, which wipes the record and sets up the URL cache, id index, camera table,
 * optional Java script engine, background and navigation info, registering exit functions for what
 * must later be released. clearWorld tears a world down in a fixed order, top objects first;
 * krDeleteWorld and krClearWorldContents both run it and then the exit functions, the first
 * freeing the record, the second setting it up again. The rest keeps the top-object list and
 * node-record lists, drops references to an object being freed, and bounds the world.
 */
#include "scene/world.h"

#include <cassert>
#include <cmath>
#include <cstring>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/slist_index.h"
#include "host/hooks.h"
#include "host/startup.h"
#include "host/url_cache.h"
#include "nodes/appearance.h"
#include "nodes/camera.h"
#include "nodes/geometry_props.h"
#include "nodes/interpolator.h"
#include "nodes/movie_texture.h"
#include "nodes/proto.h"
#include "nodes/proximity_sensor.h"
#include "nodes/script.h"
#include "nodes/shape.h"
#include "nodes/sound.h"
#include "nodes/sound_leaf.h"
#include "nodes/texture.h"
#include "nodes/time_sensor.h"
#include "nodes/timeout.h"
#include "scene/object_ids.h"
#include "scene/scene_state.h"

namespace {

constexpr int kScriptEngineJava = 2;
constexpr double kInitialViewDistance = 10.0;

// (v * v) remainder 499 in wrapping 32-bit arithmetic; the table takes the
// (possibly negative) result modulo its bucket count as an unsigned number.
int hashObjectId(const void* key) {
    // For id 30 the square is 900, leaving 401 with 499 buckets; id 50000 squares to
    // 2,500,000,000, which wraps to -1,794,967,296 and leaves -424. memcpy lets the key sit at any
    // alignment.
    KrId id;
    std::memcpy(&id, key, sizeof id);
    const auto square = static_cast<int32_t>(static_cast<uint32_t>(id) * static_cast<uint32_t>(id));
    return square % static_cast<int32_t>(kKrIdIndexBuckets);
}

// Adapts a typed delete function to the void* callback slDeleteList takes; its return value is
// dropped.
template <typename Record, int (*deleteRecord)(Record*)> void deleteListed(void* record) {
    deleteRecord(static_cast<Record*>(record));
}

// Frees the array and resets every member, so the list reads as empty afterwards.
void emptyObjectList(KrMFObj& list) {
    krFree(list.obj);
    list = KrMFObj{};
}

void deleteTopObjects(KrWorld* world, int& result) {
    while (krTopObjList* cell = world->topObjects) {
        KrObj* obj = cell->obj;
        // Deleting a top object of this world takes its cell away; any other
        // cell is dropped here, so the walk always moves on.
        if (!obj || obj->parent || obj->head.world != world) {
            world->topObjects = cell->next;
            krFree(cell->fileName);
            krFree(cell);
        }
        // A failing delete stops with -1 and leaves the remaining cells, and lastTopObject, as
        // they are.
        if (krDeleteKrObj(obj) != 0) {
            result = -1;
            return;
        }
    }
    // The list is empty now, so the append cursor must not keep a freed cell.
    world->lastTopObject = nullptr;
}

void deleteNodeRecords(KrWorld* world) {
    slDeleteList(&world->scriptNodes, deleteListed<KrMwScript, krGFdeleteKrMwScript>);
    slDeleteList(&world->timeSensorNodes, deleteListed<KrTimeSensor, krGFdeleteKrTimeSensor>);
    krGFclearKrTouchSensorInfo(&world->touchSensorInfo);
    slDeleteList(&world->interpolatorNodes,
                 deleteListed<KrMwInterpolator, krGFdeleteKrMwInterpolator>);
    slDeleteList(&world->protoWorlds, deleteListed<KrWorld, krDeleteWorld>);
    krGFdeleteKrProto(world->m_pProto);
    world->m_pProto = nullptr;
    slDeleteList(&world->soundNodes, deleteListed<KrMwSound, krGFdeleteKrMwSound>);
    slDeleteList(&world->appearanceNodes, deleteListed<KrMwAppearance, krGFdeleteKrMwAppearance>);
    slDeleteList(&world->audioClipNodes, deleteListed<KrMwAudioClip, krGFdeleteKrMwAudioClip>);
    slDeleteList(&world->coordinateNodes, deleteListed<KrMwCoordinate, krGFdeleteKrMwCoordinate>);
    slDeleteList(&world->imageTextureNodes,
                 deleteListed<KrMwImageTexture, krGFdeleteKrMwImageTexture>);
    // The objects, and with them the textures whose movies name these nodes,
    // are gone by now.
    slDeleteList(&world->movieTextureNodes,
                 deleteListed<KrMwMovieTexture, krGFdeleteKrMwMovieTexture>);
    slDeleteList(&world->normalNodes, deleteListed<KrMwNormal, krGFdeleteKrMwNormal>);
    slDeleteList(&world->shapeNodes, deleteListed<KrMwShape, krGFdeleteKrMwShape>);
    slDeleteList(&world->textureCoordinateNodes,
                 deleteListed<KrMwTextureCoordinate, krGFdeleteKrMwTextureCoordinate>);
    slDeleteList(&world->textureTransformNodes,
                 deleteListed<KrMwTextureTransform, krGFdeleteKrMwTextureTransform>);
    slDeleteList(&world->backgroundNodes, deleteListed<KrBackground, krGFdeleteKrBackground>);
    slDeleteList(&world->navigationInfoNodes,
                 deleteListed<KrNavigationInfo, krGFdeleteKrNavigationInfo>);
    slDeleteList(&world->materialNodes, deleteListed<KrMwMaterial, krGFdeleteKrMwMaterial>);
    slDeleteList(&world->colorNodes, deleteListed<KrMwColor, krGFdeleteKrMwColor>);
}

// Empties a world in place; it returns 0, or the result of the first step that fails, leaving
// later steps undone. The person is dropped and the top objects deleted before the caches, camera
// table, queues and node records they could refer to.
int clearWorld(KrWorld* world) {
    world->person = nullptr;
    int result = 0;
    deleteTopObjects(world, result);
    if (result != 0) {
        return result;
    }
    for (char** text : {&world->title, &world->server, &world->url}) {
        krFree(*text);
        *text = nullptr;
    }
    krFree(world->navigationState);
    world->navigationState = nullptr;
    krSoundSetWorld(nullptr);

    emptyObjectList(world->soundObjects);
    for (KrMFObj& cache : world->eventHandlerCaches) {
        emptyObjectList(cache);
    }
    emptyObjectList(world->lodObjects);

    // A camera table that fails to delete gives -1 and the pointer is kept.
    if (world->krCamera && krGFdeleteKrCameraTable(world->krCamera) != 0) {
        return -1;
    }
    world->krCamera = nullptr;
    // The sensors take their queued steps out of the queue as they go, so they
    // go before the queue.
    slDeleteList(&world->timeSensorNodes, deleteListed<KrTimeSensor, krGFdeleteKrTimeSensor>);
    krDeleteTimeOutHandlerList(world->timeOuts);
    world->timeOuts = nullptr;
    krDeleteHash(world->idIndex);
    world->idIndex = nullptr;

    world->transferFlag = 0;
    // The engine is stopped only when krInitWorld managed to start it; the flag is cleared even
    // when stopping fails.
    if (world->scriptFlag) {
        result = krScriptExit(world, kScriptEngineJava);
        world->scriptFlag = 0;
        if (result != 0) {
            return result;
        }
    }

    // The same value krInitWorld gives, so a cleared world starts like a new one.
    world->armLengthSquared = -1;
    krGFclearMFString(&world->archive);
    krFree(world->worldLocationServer);
    world->worldLocationServer = nullptr;

    krGFclearKrBackground(&world->background);
    krGFclearKrNavigationInfo(&world->navigationInfo);
    deleteNodeRecords(world);
    // The objects these cells named are gone with the top objects.
    slDeleteList(&world->proximitySensors, nullptr);
    delete world->proximitySensorIndex;
    world->proximitySensorIndex = nullptr;
    krGFclearFieldSettingQueue(world);
    return 0;
}

// Pairs a world list with the slot in listEnds holding its last cell, so appending need not walk
// the list.
struct KeptList {
    tagSNode* KrWorld::*list;
    tagSNode* KrWorldListEnds::*last;
};

constexpr KeptList kKeptLists[] = {
    {&KrWorld::scriptNodes, &KrWorldListEnds::scriptNodes},
    {&KrWorld::timeSensorNodes, &KrWorldListEnds::timeSensorNodes},
    {&KrWorld::interpolatorNodes, &KrWorldListEnds::interpolatorNodes},
    {&KrWorld::soundNodes, &KrWorldListEnds::soundNodes},
    {&KrWorld::appearanceNodes, &KrWorldListEnds::appearanceNodes},
    {&KrWorld::audioClipNodes, &KrWorldListEnds::audioClipNodes},
    {&KrWorld::colorNodes, &KrWorldListEnds::colorNodes},
    {&KrWorld::coordinateNodes, &KrWorldListEnds::coordinateNodes},
    {&KrWorld::imageTextureNodes, &KrWorldListEnds::imageTextureNodes},
    {&KrWorld::materialNodes, &KrWorldListEnds::materialNodes},
    {&KrWorld::movieTextureNodes, &KrWorldListEnds::movieTextureNodes},
    {&KrWorld::normalNodes, &KrWorldListEnds::normalNodes},
    {&KrWorld::shapeNodes, &KrWorldListEnds::shapeNodes},
    {&KrWorld::textureCoordinateNodes, &KrWorldListEnds::textureCoordinateNodes},
    {&KrWorld::textureTransformNodes, &KrWorldListEnds::textureTransformNodes},
    {&KrWorld::backgroundNodes, &KrWorldListEnds::backgroundNodes},
    {&KrWorld::navigationInfoNodes, &KrWorldListEnds::navigationInfoNodes},
};

// Where the world keeps the last cell of the list; null for a list whose end
// is not kept.
tagSNode** lastCellOf(KrWorld* world, tagSNode* KrWorld::*list) {
    // A linear search by member pointer; a list absent from the table gets null and is appended
    // with slAppend.
    for (const KeptList& kept : kKeptLists)
        if (kept.list == list)
            return &(world->listEnds.*kept.last);
    return nullptr;
}

void uniteCube(double min[3], double max[3], const boundingCube& cube) {
    for (int axis = 0; axis < 3; ++axis) {
        // std::fmin and std::fmax return the other value when one is NaN, so a NaN on either side
        // does not spread into the box.
        min[axis] = std::fmin(min[axis], cube.p_local_min[axis]);
        max[axis] = std::fmax(max[axis], cube.p_local_max[axis]);
    }
}

KrObj* rootOf(KrObj* obj) {
    while (obj && obj->parent) {
        obj = obj->parent;
    }
    return obj;
}

} // namespace

KrWorld* krNewWorld(const char* url) {
    // The record gets its contents only from krInitWorld; its result is not checked, as it returns
    // 0 on every path.
    auto* world = static_cast<KrWorld*>(krMalloc(sizeof(KrWorld)));
    if (!world) {
        krError("krNewWorld() : can not allocate memory for KrWorld.");
        return nullptr;
    }
    // The counters go back to their initial state before the world is set
    // up: its default camera would otherwise take an id from a range left
    // behind by an earlier world, an id the host's own range hands out again.
    krInitKrId();
    krInitWorld(world, kKrIdIndexBuckets, url);
    return world;
}

int krInitWorld(KrWorld* world, std::uint32_t idIndexBuckets, const char* url) {
    assert(world);
    *world = KrWorld{};
    krInitWorldExitFunction(world);
    if (url) {
        world->url = krStrdup(url);
        if (!world->url) {
            // A failed copy only warns; the world is set up with a null URL.
            krWarning("krInitWorld : fail to copy URL.");
        }
    }
    krNewUrlHashTable(kKrUrlCacheBuckets, &world->urlCache);
    krAddWorldExitFunction(world, krDeleteUrlFileHashTable);
    krRTIdentity(world->viewTransform);
    // The initial view sits 10 units along z with no rotation.
    world->viewTransform.t.z = kInitialViewDistance;
    if (krNewHash(idIndexBuckets, &world->idIndex, hashObjectId) != 0) {
        krWarning("krInitWorld: krNewHash for ID failed.");
        world->idIndex = nullptr;
    }
    krSetCameraTableToWorld(world);
    if (sceneState().useJava) {
        if (krScriptInit(world, kScriptEngineJava) != 0) {
            krWarning("krInitWorld: krScriptInit java failed");
        } else {
            // Records that this world started the engine, so clearWorld knows to stop it.
            world->scriptFlag = 1;
        }
    }
    world->armLengthSquared = -1;
    krGFinitKrBackground(&world->background);
    // Background and navigation info live inside the world and point back at it; their exit
    // functions clear them when the world is deleted or reset.
    world->background.head.head.world = world;
    krAddWorldExitFunction(world, krClearKrBackground);
    krGFinitKrNavigationInfo(&world->navigationInfo);
    world->navigationInfo.head.world = world;
    krAddWorldExitFunction(world, krClearKrNavigationInfo);
    krGFinitKrTouchSensorInfo(&world->touchSensorInfo);
    return 0;
}

int krDeleteWorld(KrWorld* world) {
    if (!world) {
        return 0;
    }
    // On failure the world is neither freed nor taken off currentWorld.
    if (clearWorld(world) != 0) {
        krWarning("krDeleteWorld : fail to delete contents.");
        return -1;
    }
    // Once the world is freed nobody can run its exit functions any more, and
    // what they release (the URL cache above all) would be lost for good.
    krExecWorldExitFunctions(world);
    // The current-world pointer would otherwise dangle after krFree.
    if (KrWorld*& current = sceneState().currentWorld; current == world) {
        current = nullptr;
    }
    krFree(world);
    return 0;
}

int krClearWorldContents(KrWorld* world) {
    if (!world) {
        return 0;
    }
    if (clearWorld(world) != 0) {
        krWarning("krClearWorld : fail to delete contents.");
        return -1;
    }
    // Setting the world up again replaces its URL cache; release the old one
    // first instead of losing it.
    krExecWorldExitFunctions(world);
    krInitKrId();
    // The record keeps its address, so pointers to it stay usable, but its URL is now the literal
    // given here and the id counters start over.
    krInitWorld(world, kKrIdIndexBuckets, "foo");
    return 0;
}

void krSetCurrentWorld(KrWorld* world) {
    sceneState().currentWorld = world;
}

KrWorld* krGetCurrentWorld() {
    return sceneState().currentWorld;
}

// Appends obj in constant time through lastTopObject and clears its parent. The cell copies
// fileName; a null fileName, like a failed copy or allocation, frees what was made and returns -5.
int krMakeItTopObj(KrObj* obj, const char* fileName) {
    assert(obj && obj->head.world);
    KrWorld* world = obj->head.world;
    obj->parent = nullptr;
    auto* cell = static_cast<krTopObjList*>(krMalloc(sizeof(krTopObjList)));
    if (!cell) {
        krError("krAddTopObject: can't allocate krTopObjList");
        return -5;
    }
    cell->fileName = fileName ? krStrdup(fileName) : nullptr;
    if (!cell->fileName) {
        krFree(cell);
        krError("krAddTopObject: can't allocate file name");
        return -5;
    }
    cell->obj = obj;
    cell->next = nullptr;
    (world->lastTopObject ? world->lastTopObject->next : world->topObjects) = cell;
    world->lastTopObject = cell;
    return 0;
}

// Returns the cursor's object and moves the cursor on; null for a null cursor, at the end, and for
// a cell whose object is null.
KrObj* krTraverseTopObj(krTopObjList** cursor) {
    if (!cursor || !*cursor) {
        return nullptr;
    }
    KrObj* obj = (*cursor)->obj;
    *cursor = (*cursor)->next;
    return obj;
}

int krAppendToWorldList(KrWorld* world, tagSNode* KrWorld::*list, void* record) {
    assert(world);
    tagSNode** last = lastCellOf(world, list);
    // Lists with a kept end append after the last cell and keep it current; the rest use slAppend.
    return last ? slAppendAfterLast(&(world->*list), last, record)
                : slAppend(&(world->*list), record);
}

int krRemoveFromWorldList(KrWorld* world, tagSNode* KrWorld::*list, const void* record) {
    assert(world);
    // unkept gives slDeleteDataKeepingLast a slot to write to for lists whose end the world does
    // not keep; its value is thrown away.
    tagSNode* unkept = nullptr;
    tagSNode** last = lastCellOf(world, list);
    return slDeleteDataKeepingLast(&(world->*list), last ? last : &unkept, record);
}

// Drops the world's references to obj before it is freed: its proximity sensor entry, the three
// touch-sensor pointers, event-handler cache entries and the person. A null object, or one without
// a world, is ignored.
void krForgetObjectInWorld(KrObj* obj) {
    KrWorld* world = obj != nullptr ? obj->head.world : nullptr;
    if (world == nullptr)
        return;
    krGFforgetProximitySensor(world, obj);
    KrTouchSensorInfo& pointer = world->touchSensorInfo;
    for (KrObj** held : {&pointer.sensor, &pointer.nodeUnderCursor, &pointer.pRefHitNode})
        if (*held == obj)
            *held = nullptr;
    // An object in no list is in no cache: freeing many beside a long cache
    // then looks through none.
    if (mayBeInObjectList(obj))
        for (KrMFObj& cache : world->eventHandlerCaches)
            for (int i = 0; i < cache.count; ++i)
                if (cache.obj[i] == obj) {
                    // After the first match the rest of that cache is not searched.
                    krRemoveKrObjFromKrMFObj(&cache, obj);
                    break;
                }
    if (world->person == obj)
        world->person = nullptr;
}

// The tree holding world->person is left out. Objects without a cube are skipped; the first cube
// seeds both corners and later ones are united in. With no cube both corners become (0,0,0); a
// null world or one with no top objects keeps its stored box.
void krSetWorldBoundingCube(KrWorld* world) {
    if (!world || !world->topObjects) {
        return;
    }
    KrObj* personRoot = rootOf(world->person);
    bool found = false;
    for (krTopObjList* cell = world->topObjects; cell; cell = cell->next) {
        if (!cell->obj || cell->obj == personRoot) {
            continue;
        }
        const boundingCube* cube = krGetBoundingCube(cell->obj);
        if (!cube) {
            continue;
        }
        if (!found) {
            std::memcpy(world->boundingMin, cube->p_local_min, sizeof world->boundingMin);
            std::memcpy(world->boundingMax, cube->p_local_max, sizeof world->boundingMax);
            found = true;
        } else {
            uniteCube(world->boundingMin, world->boundingMax, *cube);
        }
    }
    if (!found) {
        std::memset(world->boundingMin, 0, sizeof world->boundingMin);
        std::memset(world->boundingMax, 0, sizeof world->boundingMax);
    }
}

// The centre is the box's midpoint and the radius half its diagonal: min (0,0,0) and max (2,4,4)
// give centre (1,2,2), halves 1, 2 and 2, and radius 3.
void krSetWorldBSphereCenterAndRadius(KrWorld* world, double center[3], double* radius) {
    assert(world && center && radius);
    krSetWorldBoundingCube(world);
    double squared = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
        center[axis] = (world->boundingMin[axis] + world->boundingMax[axis]) / 2.0;
        const double half = world->boundingMax[axis] - center[axis];
        squared += half * half;
    }
    *radius = std::sqrt(squared);
}

// Exit-function form of the background clear, registered by krInitWorld.
void krClearKrBackground(KrWorld* world) {
    krGFclearKrBackground(&world->background);
}

void krClearKrNavigationInfo(KrWorld* world) {
    krGFclearKrNavigationInfo(&world->navigationInfo);
}

// krInitWorld reads this flag, so worlds already set up keep their engine state.
void krGFuseJava(int flag) {
    sceneState().useJava = flag;
}

KrNodeNameTable* krGFgetRootNodeNameTable(KrObj* obj) {
    return obj && obj->head.world ? obj->head.world->rootNameTable : nullptr;
}
