// DEF names of scene objects and node records, the process-wide stack of
// DEF-name tables that the parser pushes and pops, and the lookup of objects
// by dotted name paths in the current world.
#pragma once

#include <cstdint>

struct KrHash;
struct KrNode;
struct KrObj;

inline constexpr std::uint32_t kKrNodeNameTableBuckets = 499;

// One scope of DEF names: a name maps to the record (object or node record)
// that registered it. Only the current table is consulted.
struct KrNodeNameTable {
    KrHash* names;
    KrNodeNameTable* enclosing; // the table that was current when this one was pushed
};

KrNodeNameTable* krGFgetCurrentNodeNameTable();
// A new empty table becomes current; 0, or -5 / the hash table's result.
int krGFpushNodeNameTable();
// A kept table becomes current again, enclosing the one current now.
void krGFpushNameTable(KrNodeNameTable* table);
// The enclosing table becomes current; the popped table is kept. 0, or -1.
int krGFpopNodeNameTable();
// Frees a table that nobody will push again, with its entries; a current
// table is popped first. Null is ignored.
void krGFdeleteNodeNameTable(KrNodeNameTable* table);

int krGFregisterNodeName(KrNode* node);
int krGFunregisterNodeName(KrNode* node);
// The record registered under name in the current table, or null.
KrNode* krGFlookupNodeName(const char* name);

// Snapshot of the current table's names, handed out one by one; the texts
// stay valid until the next construct.
int krGFconstructNodeNameArray();
const char* krGFenumerateNodeName();

// Objects by name
char* krNameObject(KrObj* obj, const char* name);
KrObj* krGetObjByName(const char* path);
KrObj* krGetRelativeObjByName(KrObj* obj, const char* path);
KrObj* krGetRelativeObjByNameRecursive(KrObj* obj, const char* name);
