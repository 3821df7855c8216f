// What the IndexedFaceSet and IndexedLineSet readers share: taking over the
// index lists their fields read, and filling the material lists of the
// leaves they make from the one material table both kinds of set keep.
#pragma once

#include <cstdint>
#include <vector>

#include "base/mf_values.h"
#include "readers/indexed_set_table.h"

struct KrLeaf;
struct KrMaterial;

// The list takes the read list's storage; its own goes unless it is that same storage.
void takeOverIndexList(KrMFInt32& list, void* value);
// A deep copy replacing the target; on failure (-5) the target is left as it was.
int copyIndexList(KrMFInt32& target, const KrMFInt32& source);
// Deletes a chain of leaves made for a set that could not be finished.
void deleteLeafChain(KrLeaf* first);

// A negative material index (none given, or -1 in an index list) takes the
// first material; a large one wraps round the table, which is never empty.
const IndexedSetTable::Material&
materialAtIndex(const std::vector<IndexedSetTable::Material>& materials, int32_t index);
// Entry i of every list of the leaf's material.
void putMaterialEntry(KrMaterial& material, int32_t i, const IndexedSetTable::Material& from);
