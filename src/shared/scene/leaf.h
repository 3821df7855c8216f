// Leaves: the contents of a scene object that are not child objects.
#pragma once

#include <cstdint>
#include <string>

struct KrObj;

// The head of every leaf record.
struct KrLeaf {
    int32_t leafType;
    KrObj* owner; // the object whose chain holds the leaf
    KrLeaf* next; // next leaf of the same chain
    void* rendering;
};

void krAddLeaf(KrObj* obj, int slot, KrLeaf* chain);

// 1 for a shape leaf (types 1 to 13), else 0 (null included); the object
// forms test its first leaf.
int krIsShapeLeaf(const KrLeaf* leaf);
int krIsShapeObj(const KrObj* obj);
void krDeleteAllLeaf(KrLeaf* first);

// Appends the debug-dump block of every leaf of the chain, first to last.
void appendLeafDump(std::string& text, const KrLeaf* first);
