// What the IndexedFaceSet and IndexedLineSet readers share: their new slot,
// the road from a set's record to its object (leaves, object, extension,
// attached nodes), and the filling of a leaf's materials, normals and
// vertices from the indexed-set table. Each reader keeps its record, its
// field table and what its leaves hold alone.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <vector>

#include "base/memory.h"
#include "base/mf_values.h"
#include "base/node_types.h"
#include "node_list.h"
#include "parser_messages.h"
#include "readers/indexed_set_table.h"
#include "nodes/shape_material.h"
#include "readers/reader_records.h"
#include "scene/leaf.h"

struct KrExtIndexedFaceSet;
struct KrLeaf;
struct KrObj;
struct VpSFEvent;
struct VpSFNode;

// A deep copy replacing the target; on failure (-5) the target is left as it was.
int copyIndexList(KrMFInt32& target, const KrMFInt32& source);
// Deletes a chain of leaves made for a set that could not be finished.
void deleteLeafChain(KrLeaf* first);
// The point list of the Coordinate node in a VRML 2.0 set's coord field.
const KrMFVec3f* coordinatePointsMW(const VpSFNode& coord);

// What a new record of each version holds: its index eventIns, named and
// typed (VRML 2.0), or one-entry default index lists (VRML 1.0).
struct IndexEvent {
    VpSFEvent* event;
    const char* name;
};
struct DefaultIndexList {
    KrMFInt32* list;
    int32_t value;
    const char* name;
};
// 0, or the first failure.
int setIndexEvents(std::span<const IndexEvent> events);
// 0, or -5 with a warning under the caller's name.
int setDefaultIndexLists(std::span<const DefaultIndexList> lists, const char* caller);

// The new slot of a set reader: a record of the version being read, made by
// init (0, or its failure), whose IS list the record being read takes.
template <typename Record>
void* newIndexedSetRecord(int type, const char* caller, const char* recordName,
                          int (*init)(Record&, int)) {
    VpNodeList* reading = krPFgetCurrVpNodeList();
    if (reading != nullptr && (reading->type != type || reading->nodeData != nullptr))
        reading = nullptr;
    const int version = krPFgetVersionInVpNodeList(reading);
    if (version != krGEversionMovingWorlds && version != krGEversionVRML10)
        return nullptr;
    auto* set = allocRecord<Record>(caller, recordName);
    if (set == nullptr)
        return nullptr;
    if (init(*set, version) != 0) {
        krFree(set);
        return nullptr;
    }
    if (reading != nullptr)
        reading->isList = &set->isList;
    return set;
}

// The del slot of a set reader: the record's lists and nodes go with it.
template <typename Record> void deleteIndexedSetRecord(void* data, void (*clear)(Record&)) {
    auto* set = static_cast<Record*>(data);
    if (set == nullptr)
        return;
    clear(*set);
    krFree(set);
}

// The trv slot of a set reader: VRML 1.0 or, in its place under a Shape,
// VRML 2.0; a VRML 2.0 set elsewhere is passed over.
int traverseIndexedSet(VpNodeList* record, int (*vrml10)(VpNodeList*), int (*vrml2)(VpNodeList*));

// How one set's object is built from its record.
struct IndexedSetObject {
    const char* caller;
    // The extension the last leaf-making call made; the object takes it.
    KrExtIndexedFaceSet*& extension;
    // The entries of the set's coordIndex: a VRML 1.0 set numbers at most
    // that many points, and at most all the points in force, in the
    // shared-vertex table made for its leaves.
    int32_t coordIndexEntries = 0;
    // What a VRML 2.0 object takes from its appearance before its leaves
    // join it; a VRML 1.0 object takes the extensions in force.
    std::function<void(VpNodeList*)> dressMW = nullptr;
};

// Makes the set's leaves through its newLeaf slot and its object, hands the
// object the extension, and finishes the traversal. A set that makes no
// leaf is passed over (0) and the reading goes on. A failed trvRest ends
// the traversal of a VRML 1.0 set; a VRML 2.0 set only loses its object.
int buildIndexedSetObject(VpNodeList* record, const IndexedSetObject& build);

// The failure texts of the newLeaf steps name the part ("face info is
// invalid."); the first step that fails is warned about and ends the run.
int runTableSteps(std::initializer_list<std::function<int()>> steps, const char* caller,
                  const char* part);
// The second half of giveLeaves: the chain made, first to last.
int handOverLeaves(VpNodeList* record, KrLeaf* first,
                   const std::function<KrExtIndexedFaceSet*()>& makeExtension,
                   KrExtIndexedFaceSet*& current, const char* caller, const char* part);

// The leaves makeLeaf(i) gives for parts 0 to count - 1 (null: none)
// become the record's, in order, pointing at the extension they share,
// which becomes the current one; no leaf is warned about. Without an
// extension the leaves go and the result is -1. makeLeaf runs once per
// face of a large set: it is called directly, not through a std::function.
template <typename MakeLeaf>
int giveLeaves(VpNodeList* record, int count, MakeLeaf&& makeLeaf,
               const std::function<KrExtIndexedFaceSet*()>& makeExtension,
               KrExtIndexedFaceSet*& current, const char* caller, const char* part) {
    KrLeaf* first = nullptr;
    KrLeaf** end = &first;
    for (int i = 0; i < count; ++i) {
        if (KrLeaf* leaf = makeLeaf(i)) {
            *end = leaf;
            end = &leaf->next;
        }
    }
    return handOverLeaves(record, first, makeExtension, current, caller, part);
}

// The leaf once complete fills it (0); null, with the leaf gone, when it
// fails or with a warning when there is no leaf to fill.
template <typename Complete>
KrLeaf* completedLeaf(KrLeaf* leaf, const char* caller, const char* leafName, Complete&& complete) {
    if (leaf == nullptr) {
        krPFwarning(caller, "cannot allocate memory for %s.", leafName);
        return nullptr;
    }
    if (complete(leaf) != 0) {
        krDeleteLeaf(leaf);
        return nullptr;
    }
    return leaf;
}

// One step of the trvRest slot: attaching a node of the record to its object.
struct SetNodeAttachment {
    int (*attach)(KrObj*);
    const char* what;
    bool ends; // a failure ends the slot with its result
};
int attachSetNodes(VpNodeList* record, const char* caller,
                   std::span<const SetNodeAttachment> steps);

// The leaf's material by the table's binding: one entry for the part
// (OVERALL, PER_FACE_INDEXED), whose lists the parts of equal material
// share, or one per vertex.
int fillLeafMaterial(const IndexedSetTable& table, const IndexedSetTable::Part& part,
                     KrLeafMaterial& material, const char* caller);
// The leaf's normals by the table's binding: normal 0 of the given ones, the
// part's, or one per vertex.
int fillLeafNormals(const IndexedSetTable& table, const IndexedSetTable::Part& part,
                    KrMFVec3f& normals, const char* caller);
// One entry per vertex: its coordIndex, or with shared vertices its number
// in the shared-vertex table.
int fillLeafVertices(const IndexedSetTable& table, const IndexedSetTable::Part& part,
                     KrMFInt32& indexed, bool sharedVertices, const char* caller);

// A negative material index (none given, or -1 in an index list) takes the
// first material; a large one wraps round the table, which is never empty.
const IndexedSetTable::Material&
materialAtIndex(const std::vector<IndexedSetTable::Material>& materials, int32_t index);
