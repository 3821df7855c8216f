/*
 * Keeps DEF names in a stack of hash tables, one per scope, held in the process-wide scene state,
 * and finds objects by name in the object tree. Registering enters a record's name in the current
 * table, pushing a new table when there is none, and notes the table and entry in the
 * registrations so that unregistering can delete that exact entry later. Lookups read only the
 * current table. Enumeration copies the current table's names into a snapshot that a cursor then
 * hands out one at a time. Object paths are matched by walking child lists, with the world's top
 * objects as the first level.
 */
#include "scene/names.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/diagnostics.h"
#include "base/hash_table.h"
#include "base/memory.h"
#include "nodes/node_head.h"
#include "scene/object.h"
#include "scene/scene_state.h"
#include "scene/world.h"

namespace {

// The caller passes its own line so that the report points at the failed check.
void requireArgument(bool satisfied, const char* condition, int line) {
    if (!satisfied)
        krAssertionFailed(condition, "names", line);
}

NameScopes& scopes() {
    return sceneState().names;
}

// The DEF name lives in comment slot 1, the slot krNameObject writes.
const char* defName(const KrNode* node) {
    return node->comment[1];
}

// A null name and an empty name both count as no name, so neither is ever registered.
bool hasDefName(const KrNode* node) {
    return defName(node) && defName(node)[0] != '\0';
}

KrNode* findInTable(const KrNodeNameTable* table, std::string_view name) {
    void* value = nullptr;
    // The name is passed with its length, and any nonzero result counts as not found.
    if (krLookupHashEntry(table->names, name.data(), static_cast<std::uint32_t>(name.size()),
                          &value) != 0) {
        return nullptr;
    }
    return static_cast<KrNode*>(value);
}

bool isNamed(const KrObj* obj, std::string_view name) {
    const char* own = defName(&obj->head);
    return own && name == own;
}

// The first child, in child order, with that name.
KrObj* childNamed(const KrObj* parent, std::string_view name) {
    for (const KrChildList* cell = parent->firstChild; cell; cell = cell->next) {
        if (cell->obj && isNamed(cell->obj, name)) {
            return cell->obj;
        }
    }
    return nullptr;
}

// Depth first, in child order, the root first. The walk keeps its own stack so
// that a deep tree read from a file cannot exhaust the call stack.
KrObj* searchSubtree(KrObj* root, std::string_view name) {
    // Children are pushed in list order and then reversed, so the first child is popped first. For
    // children A, B, C the stack ends …, C, B, A, and A's subtree is searched before B.
    std::vector<KrObj*> pending{root};
    while (!pending.empty()) {
        KrObj* obj = pending.back();
        pending.pop_back();
        if (isNamed(obj, name)) {
            return obj;
        }
        const std::size_t firstChildSlot = pending.size();
        for (const KrChildList* cell = obj->firstChild; cell; cell = cell->next) {
            if (cell->obj) {
                pending.push_back(cell->obj);
            }
        }
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(firstChildSlot), pending.end());
    }
    return nullptr;
}

} // namespace

// --- Tables -------------------------------------------------------------------

KrNodeNameTable* krGFgetCurrentNodeNameTable() {
    return scopes().current;
}

int krGFpushNodeNameTable() {
    auto* table = static_cast<KrNodeNameTable*>(krMalloc(sizeof(KrNodeNameTable)));
    if (!table) {
        krWarning("krGFpushNodeNameTable: cannot allocate new local table");
        return -5;
    }
    // When the hash cannot be made, the table is freed and its result is passed on; the current
    // table does not change.
    const int result = krNewHash(kKrNodeNameTableBuckets, &table->names, krStringHash);
    if (result != 0) {
        krFree(table);
        return result;
    }
    NameScopes& names = scopes();
    table->enclosing = names.current;
    names.current = table;
    return 0;
}

void krGFpushNameTable(KrNodeNameTable* table) {
    NameScopes& names = scopes();
    // Pushing the current table again would make it enclose itself.
    if (!table || table == names.current) {
        return;
    }
    table->enclosing = names.current;
    names.current = table;
}

int krGFpopNodeNameTable() {
    NameScopes& names = scopes();
    // Popping does not free the table, so it can be pushed again with krGFpushNameTable or freed
    // with krGFdeleteNodeNameTable.
    if (!names.current) {
        krWarning("krGFpopNodeNameTable: no local table");
        return -1;
    }
    names.current = names.current->enclosing;
    return 0;
}

void krGFdeleteNodeNameTable(KrNodeNameTable* table) {
    if (!table) {
        return;
    }
    NameScopes& names = scopes();
    // The loop below starts from the new current table, so only scopes on the current chain are
    // relinked.
    if (table == names.current) {
        names.current = table->enclosing;
    }
    // A scope pushed over this one pops back to what this one enclosed.
    for (KrNodeNameTable* scope = names.current; scope; scope = scope->enclosing) {
        if (scope->enclosing == table) {
            scope->enclosing = table->enclosing;
        }
    }
    // Registrations are dropped before the hash is freed, because each one points at an entry
    // inside it and unregistering reads that entry's key.
    names.registrations.forgetTable(table);
    krDeleteHash(table->names);
    krFree(table);
}

// --- Registration ---------------------------------------------------------------

int krGFregisterNodeName(KrNode* node) {
    requireArgument(node != nullptr, "NULL != pNode", __LINE__);
    if (!hasDefName(node)) {
        return 0;
    }
    NameScopes& names = scopes();
    // A table pushed here on demand stays current after the call.
    if (!names.current) {
        if (const int result = krGFpushNodeNameTable(); result != 0) {
            return result;
        }
    }
    const std::string_view name = defName(node);
    const KrHashEntry* entry = nullptr;
    const int result =
        krNewHashEntryUnlessPresent(names.current->names, name.data(),
                                    static_cast<std::uint32_t>(name.size()), node, &entry);
    // 1 means the name is already in the table, and callers such as krGFaddKrObjToWorld read the
    // -1 as "already in use". 0 means the entry was made and is recorded. Any other result is a
    // failure and is passed on as it is.
    if (result == 1) {
        return -1;
    }
    if (result == 0) {
        names.registrations.add(node, NameRegistration{names.current, entry});
    }
    return result;
}

int krGFunregisterNodeName(KrNode* node) {
    requireArgument(node != nullptr, "NULL != pNode", __LINE__);
    NameScopes& names = scopes();
    bool wasRegistered = false;
    // Every registration of the node is taken, one per table it was entered in. The key comes from
    // the stored entry, not from the node's current name, so a renamed node still loses its old
    // entry.
    while (const std::optional<NameRegistration> registration = names.registrations.take(node)) {
        wasRegistered = true;
        const KrHashEntry* entry = registration->entry;
        krDeleteHashEntryHolding(registration->table->names, entry->key, entry->keyLength, node);
    }
    // This returns -1 only for a named node with no registration while no table exists at all.
    if (!wasRegistered && hasDefName(node) && !names.current) {
        krWarning("%s : there is no name table to use.", "krGFunregisterNodeName");
        return -1;
    }
    return 0;
}

KrNode* krGFlookupNodeName(const char* name) {
    KrNodeNameTable* current = scopes().current;
    if (!current) {
        krWarning("%s : there is no name table to use.", "krGFlookupNodeName");
        return nullptr;
    }
    if (!name) {
        krWarning("krGFlookupNodeName : null pointer given.");
        return nullptr;
    }
    // Enclosing tables are not searched, so a name defined in an outer scope is not found here.
    return findInTable(current, name);
}

int krGFconstructNodeNameArray() {
    NameScopes& names = scopes();
    if (!names.current) {
        krWarning("%s: no local table", "krGFenumerateNodeName");
        return -1;
    }
    // The snapshot holds its own copies of the names, so the texts stay valid when the table
    // changes afterwards.
    names.snapshot.clear();
    names.cursor = 0;
    const KrHash* table = names.current->names;
    for (std::uint32_t bucket = 0; bucket < table->bucketCount; ++bucket) {
        // Names come out in bucket order, not in the order they were registered.
        for (const KrHashEntry* entry = table->buckets[bucket]; entry; entry = entry->next) {
            names.snapshot.emplace_back(static_cast<const char*>(entry->key), entry->keyLength);
        }
    }
    return 0;
}

const char* krGFenumerateNodeName() {
    NameScopes& names = scopes();
    // At the end this returns null and rewinds the cursor, so the next call starts again from the
    // first name.
    if (names.cursor >= names.snapshot.size()) {
        names.cursor = 0;
        return nullptr;
    }
    return names.snapshot[names.cursor++].c_str();
}

// --- Objects by name ------------------------------------------------------------

char* krNameObject(KrObj* obj, const char* name) {
    requireArgument(obj != nullptr, "pObj != NULL", __LINE__);
    // The name tables are not touched here: a registered record keeps its entry under the old
    // name.
    krFree(obj->head.comment[1]);
    obj->head.comment[1] = krStrdup(name);
    return obj->head.comment[1];
}

KrObj* krGetRelativeObjByName(KrObj* obj, const char* path) {
    if (!obj || !path) {
        return nullptr;
    }
    std::string_view rest = path;
    // Empty components are skipped, so "a..b" finds the same object as "a.b", and an empty path
    // gives back obj itself. Each component picks the first child of that name.
    while (!rest.empty()) {
        const std::size_t dot = rest.find('.');
        const std::string_view component = rest.substr(0, dot);
        rest = dot == std::string_view::npos ? std::string_view{} : rest.substr(dot + 1);
        if (component.empty()) {
            continue;
        }
        obj = childNamed(obj, component);
        if (!obj) {
            return nullptr;
        }
    }
    return obj;
}

KrObj* krGetObjByName(const char* path) {
    // For "robot.arm.hand", "robot" is matched against the top objects and "arm.hand" is resolved
    // below it. Only the first top object named "robot" is tried.
    if (!path || path[0] == '\0' || path[0] == '.') {
        return nullptr;
    }
    KrWorld* world = krGetCurrentWorld();
    if (!world) {
        return nullptr;
    }
    const std::string_view whole = path;
    const std::size_t dot = whole.find('.');
    const std::string_view topName = whole.substr(0, dot);
    for (const krTopObjList* cell = world->topObjects; cell; cell = cell->next) {
        if (cell->obj && isNamed(cell->obj, topName)) {
            if (dot == std::string_view::npos) {
                return cell->obj;
            }
            return krGetRelativeObjByName(cell->obj, path + dot + 1);
        }
    }
    return nullptr;
}

KrObj* krGetRelativeObjByNameRecursive(KrObj* obj, const char* name) {
    if (!obj || !name) {
        return nullptr;
    }
    // An object with children is searched together with its whole subtree, itself first.
    if (obj->firstChild) {
        return searchSubtree(obj, name);
    }
    if (isNamed(obj, name)) {
        return obj;
    }
    if (!obj->parent) {
        return nullptr;
    }
    // An object without children is tested first, then the subtrees of its later siblings in child
    // order. Earlier siblings and the parent's own siblings are never searched.
    bool after = false;
    for (const KrChildList* cell = obj->parent->firstChild; cell; cell = cell->next) {
        if (cell->obj == obj) {
            after = true;
            continue;
        }
        if (after && cell->obj) {
            if (KrObj* found = searchSubtree(cell->obj, name)) {
                return found;
            }
        }
    }
    return nullptr;
}
