// The scene the library works on, in one record.
//
// SceneState holds what belongs to the worlds a host makes and fills rather
// than to one module: the current world, the stack of id counters that numbers
// its objects, the scopes of DEF names a reading enters, the world whose sounds
// play, and the cursors and "last made" marks that point into the current
// world. A module reaches it the way it reaches the current world; a test puts
// the whole of it back to the start with resetSceneState().
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "scene/name_registrations.h"
#include "scene/object_ids.h"

struct Kr3dSoundSource;
struct KrMwScript;
struct KrNode;
struct KrNodeNameTable;
struct KrObj;
struct KrWorld;

// The DEF-name scopes: the innermost table, every registration, and the
// snapshot of one table's names that enumeration walks.
struct NameScopes {
    KrNodeNameTable* current = nullptr;
    NameRegistrations registrations;
    std::vector<std::string> snapshot;
    std::size_t cursor = 0;
};

// The world whose sounds play: its sources, each at most once, and the ones
// audible now, loudest first.
struct SoundWorld {
    KrWorld* world = nullptr;
    std::vector<Kr3dSoundSource*> sources;
    Kr3dSoundSource* sortedHead = nullptr;
};

// Where the one enumeration of node records kept between calls stands. It
// remembers the node it gave last rather than a list cell, so removing or
// deleting records never leaves it pointing at freed memory.
struct NodeEnumeration {
    KrWorld* world = nullptr;
    int vrmlType = 0;
    KrNode* last = nullptr;
};

// A table a module above the scene keeps for the worlds it fills, with the
// function that frees it: the scene knows nothing else of it.
struct SceneStateTable {
    void* table = nullptr;
    void (*free)(void* table) = nullptr;
};

struct SceneState {
    KrWorld* currentWorld = nullptr;
    // Whether worlds made from now on start the Java script engine.
    int useJava = 0;
    IdCounterStack ids;
    NameScopes names;
    SoundWorld sound;
    NodeEnumeration enumeration;
    KrObj* lastTouchSensor = nullptr; // the last TouchSensor object added as a child
    KrMwScript* lastScript = nullptr; // the last Script record made
    SceneStateTable sharedMaterials;  // the material records leaves share
    // How many object lists (KrMFObj) hold each object that one holds: an
    // object in none is freed without a look through its world's lists,
    // which made freeing many objects beside a long list quadratic.
    std::unordered_map<const KrObj*, std::size_t> objectListHolds;
};

SceneState& sceneState();
// False only when no object list holds the object.
bool mayBeInObjectList(const KrObj* obj);
// Puts every part back as at process start (tests). Only the tables kept for
// other modules are freed: the worlds, name tables and sources the record
// points to belong to their makers.
void resetSceneState();
