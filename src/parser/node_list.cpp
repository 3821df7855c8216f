/*
 * Keeps the flat, doubly linked list of node records built while a VRML file is read, with each
 * record's nesting held as an indent number rather than as links. New nodes, DEFs and USEs are
 * appended at the tail through joinList, which also feeds two name indexes: one resolves USE names
 * to DEF records, the other resolves PROTO names to their declarations. Any step that frees,
 * detaches or renames records drops both indexes, and the next lookup rebuilds them from the head.
 * The list, its current record and its indent live in the reading in progress (readState), so
 * every call here acts on that one reading. Each record owns its names, which are freed with it.
 */
#include "node_list.h"

#include <cassert>
#include <cstring>
#include <string>

#include "base/memory.h"
#include "base/node_types.h"
#include "dispatch.h"
#include "lexer.h"
#include "parser_messages.h"
#include "read_state.h"
#include "writer_notices.h"

namespace {

// A null on either side counts as no match, so a record that lacks the chosen name is never found.
bool sameName(const char* a, const char* b) {
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

// Latest record of the kind whose chosen name equals `name`, searching back
// from `from`.
VpNodeList* findBackwards(VpNodeList* from, int kind, char* VpNodeList::*nameField,
                          const char* name) {
    // Walks prev links, so when a name was given twice the nearest earlier record wins.
    for (VpNodeList* record = from; record != nullptr; record = record->prev)
        if (record->kind == kind && sameName(record->*nameField, name))
            return record;
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Name index

void NameIndex::drop() {
    // Dropping an index that is already invalid does nothing; the next find rebuilds it either
    // way.
    if (!valid_)
        return;
    latest_.clear();
    valid_ = false;
}

// Records are added only while the index is valid; an invalid index picks them up in its next
// rebuild instead. Records of another kind, or without the chosen name, are skipped.
void NameIndex::joined(VpNodeList* record) {
    if (valid_ && record->kind == kind_ && record->*nameField_ != nullptr)
        latest_.assign(record);
}

VpNodeList* NameIndex::find(const NodeListState& list, const char* name) {
    if (name == nullptr)
        return nullptr;
    // The index is rebuilt lazily on the first lookup after a drop, in one walk over the whole
    // list.
    if (!valid_)
        rebuild(list);
    // A record renamed or rewritten behind the index's back is searched for
    // the old way; a name that is not found usually ends the reading.
    VpNodeList* found = latest_.find(name);
    if (found == nullptr || found->kind != kind_)
        return findBackwards(list.tail, kind_, nameField_, name);
    return found;
}

// valid_ is set before the walk because joined adds nothing to an invalid index.
void NameIndex::rebuild(const NodeListState& list) {
    latest_.clear();
    valid_ = true;
    for (VpNodeList* record = list.head; record != nullptr; record = record->next)
        joined(record);
}

namespace {

// Every call below reaches the list of the reading in progress through here.
NodeListState& nodeList() {
    return readState().nodeList;
}

// Called before any change that frees, unlinks or renames records, so that neither index keeps a
// pointer to a record that is gone or renamed.
void dropNameIndexes() {
    nodeList().definitions.drop();
    nodeList().prototypes.drop();
}

// Every append goes through here, which keeps both indexes in step with the list.
void joinList(VpNodeList* record) {
    NodeListState& list = nodeList();
    krPFjointVpNodeList(&list.head, &list.tail, record);
    list.definitions.joined(record);
    list.prototypes.joined(record);
}

// No header was accepted before the first record: tell which header was
// seen, if any.
void reportMissingHeader() {
    const char* formatText = krPFyyGetVrmlFileFormat();
    if (formatText == nullptr) {
        krPFmessage(__LINE__, __FILE__, 0, kMsgCannotAnalyzeFile);
        return;
    }
    std::string header = std::string("NG = ") + formatText + "HEADER: OK = #VRML V2.0 utf8";
    krPFmessage(__LINE__, __FILE__, 0, kMsgInvalidHeader, header.c_str());
}

// The node is deleted while the record is still allocated; only then is the record's memory freed.
void freeRecord(VpNodeList* record) {
    krFree(record->protoName);
    krFree(record->defName);
    krPFdelNode(record);
    krFree(record);
}

// Property nodes of VRML 1.0 (and the VRML 2.0 attribute nodes) that a USE
// does not traverse by borrowing its DEF record.
bool isBorrowedByUse(int version, int type) {
    static constexpr int kVrml2Shared[] = {25, 26, 31, 34, 43, 45, 49, 50, 52, 55, 62, 70, 71, 84};
    static constexpr int kVrml1Properties[] = {3,  4,  6,  7,  8,  9,  10, 11, 13, 15, 16, 18,
                                               19, 20, 22, 23, 34, 43, 49, 52, 62, 70, 71, 74};
    auto listed = [type](const auto& codes) {
        for (int code : codes)
            if (code == type)
                return true;
        return false;
    };
    // Returns true for types not in the version's list. Any version other than VRML 2.0, unknown
    // included, uses the VRML 1.0 list.
    return version == krGEversionMovingWorlds ? !listed(kVrml2Shared) : !listed(kVrml1Properties);
}

// True exactly for the types in the VRML 1.0 list, whatever version is in force.
bool isVrml1Property(int type) {
    return !isBorrowedByUse(krGEversionVRML10, type);
}

} // namespace

VpNodeList* krPFdefaultParent() {
    // An address no record can have; compared, never followed.
    static VpNodeList marker;
    return &marker;
}

// The record is not cleared here; callers set the fields they use. Returns 0, or -5 with *record
// null when memory runs out.
int krPFallocVpNodeList(VpNodeList** record) {
    assert(record != nullptr);
    *record = static_cast<VpNodeList*>(krMalloc(sizeof(VpNodeList)));
    if (*record == nullptr) {
        krPFwarning("krPFallocVpNodeList", "cannot allocate memory for VpNodeList.");
        return -5;
    }
    return 0;
}

// Value-initialises every field, links and names included, without freeing the names the record
// held.
void krPFclearVpNodeList(VpNodeList* record) {
    if (record != nullptr)
        *record = VpNodeList{};
}

// Appends at the tail. The record's own next link is left as it is, so the list ends there only if
// that link is already null.
void krPFjointVpNodeList(VpNodeList** head, VpNodeList** tail, VpNodeList* record) {
    assert(head != nullptr && tail != nullptr && record != nullptr);
    if (*head == nullptr) {
        *head = record;
    } else {
        (*tail)->next = record;
        record->prev = *tail;
    }
    *tail = record;
}

// Ownership of both names passes to the new record, and the caller's pointers are nulled; on a
// failed allocation the names are freed first. With no accepted header the function reports it and
// returns -1, leaving the names with the caller. The record becomes current and joins the list
// before a DEF name is noticed, so a failure there leaves it in the list.
int krPFnewVpNodeList(int type, int kind, char** defName, char** protoName, unsigned long line) {
    NodeListState& list = nodeList();
    assert(defName != nullptr && protoName != nullptr);
    if (krPFgetVRMLVersionType() == krGEversionUnknown) {
        reportMissingHeader();
        return -1;
    }
    VpNodeList* record = nullptr;
    if (int result = krPFallocVpNodeList(&record); result != 0) {
        krFree(*defName);
        krFree(*protoName);
        *defName = nullptr;
        *protoName = nullptr;
        return result;
    }
    list.current = record;
    record->defName = *defName;
    record->protoName = *protoName;
    record->type = type;
    record->kind = kind;
    record->version = krPFgetVRMLVersionType();
    record->line = line;
    record->indent = list.indent;
    // A PROTO declaration names itself. Any other record with a PROTO name is tied to the latest
    // declaration of that name, or to null when none is found.
    if (kind != krPEnodePROTO && record->protoName != nullptr)
        record->protoDeclaration = list.prototypes.find(list, record->protoName);
    *defName = nullptr;
    *protoName = nullptr;
    joinList(record);
    if (kind == krPEnodeDEF)
        if (int result = noticeDefName(record->defName); result != 0)
            return result;

    int result = krPFnewNode(record);
    // Only a node that was created successfully opens a deeper level, so its children get the
    // indent plus one.
    if (result == 0)
        krPFincIndent();
    return result;
}

// No node is made: the USE record borrows its DEF's type and takes ownership of `name` on success.
// If the allocation or the use-list entry fails, the name stays with the caller.
int krPFuseVpNodeList(char* name, unsigned long line) {
    NodeListState& list = nodeList();
    VpNodeList* definition = list.definitions.find(list, name);
    if (definition == nullptr) {
        krPFmessage(__LINE__, __FILE__, 0, kMsgUseWithoutDef, line, name != nullptr ? name : "");
        return -1;
    }
    VpNodeList* record = nullptr;
    if (int result = krPFallocVpNodeList(&record); result != 0)
        return result;
    if (int result = krPFdumpAddUseList(name, definition->type); result != 0) {
        krFree(record);
        return result;
    }
    record->defRecord = definition;
    record->defName = name;
    record->type = definition->type;
    record->kind = krPEnodeUSE;
    record->version = krPFgetVRMLVersionType();
    record->line = line;
    record->indent = list.indent;
    // The DEF keeps only its latest USE; a pointer to an earlier USE is overwritten here.
    definition->lastUse = record;
    joinList(record);
    return 0;
}

int krPFcpyVpNodeList(VpNodeList* destination, const VpNodeList* source) {
    assert(destination != nullptr);
    // The destination's names are about to change, so neither index may keep pointing at it by its
    // old name.
    dropNameIndexes();
    char* defName = nullptr;
    char* protoName = nullptr;
    // Both names are duplicated before anything is touched, so running out of memory leaves the
    // destination as it was.
    if (source != nullptr && source->defName != nullptr) {
        defName = krStrdup(source->defName);
        if (defName == nullptr) {
            krPFwarning("krPFcpyVpNodeList", "cannot allocate memory for DEF name.");
            return -5;
        }
    }
    if (source != nullptr && source->protoName != nullptr) {
        protoName = krStrdup(source->protoName);
        if (protoName == nullptr) {
            krFree(defName);
            krPFwarning("krPFcpyVpNodeList", "cannot allocate memory for PROTO name.");
            return -5;
        }
    }
    krFree(destination->defName);
    krFree(destination->protoName);
    destination->defName = defName;
    destination->protoName = protoName;

    VpMFIS* isList = destination->isList;
    if (source != nullptr) {
        destination->mwNode = source->mwNode;
        destination->obj = source->obj;
        destination->leaves = source->leaves;
        destination->type = source->type;
        destination->kind = source->kind;
        destination->version = source->version;
        destination->line = source->line;
        destination->indent = source->indent;
        destination->valueBytes = source->valueBytes;
    } else {
        destination->mwNode = nullptr;
        destination->obj = nullptr;
        destination->leaves = nullptr;
        destination->type = 0;
        destination->kind = 0;
        destination->version = 0;
        destination->line = 0;
        destination->indent = -1;
        destination->valueBytes = 0;
    }
    destination->isList = isList;
    return 0;
}

// Frees the given record and every record before it along the prev links. Head, tail and current
// of the list are not updated here.
void krPFdelVpNodeListFromTail(VpNodeList* tail) {
    if (tail != nullptr)
        dropNameIndexes();
    while (tail != nullptr) {
        VpNodeList* previous = tail->prev;
        freeRecord(tail);
        tail = previous;
    }
}

// Removes a record together with the records up to its lastOfSubtree, splices its neighbours
// together and returns the record that followed. When lastOfSubtree is null, following is null and
// every record to the end of the chain is freed. Head, tail and current are not adjusted.
VpNodeList* krPFdelVpNodeListFromHead(VpNodeList* record) {
    if (record == nullptr)
        return nullptr;
    dropNameIndexes();
    VpNodeList* last = record->lastOfSubtree;
    VpNodeList* following = last != nullptr ? last->next : nullptr;
    if (following != nullptr)
        following->prev = record->prev;
    if (record->prev != nullptr)
        record->prev->next = following;
    for (VpNodeList* cursor = record; cursor != nullptr && cursor != following;) {
        VpNodeList* next = cursor->next;
        freeRecord(cursor);
        cursor = next;
    }
    return following;
}

// Frees the records from first up to, but not including, following; both neighbours stay linked
// around the gap. If current was among the freed records it moves to the record before first.
void releaseRecords(VpNodeList* first, VpNodeList* following) {
    NodeListState& list = nodeList();
    assert(first != nullptr && first->prev != nullptr && following != nullptr);
    dropNameIndexes();
    VpNodeList* before = first->prev;
    before->next = following;
    following->prev = before;
    for (VpNodeList* record = first; record != following;) {
        VpNodeList* next = record->next;
        if (list.current == record)
            list.current = before;
        freeRecord(record);
        record = next;
    }
}

// Unlinks first through last without freeing them and repairs head, tail and current. The detached
// run becomes a chain of its own with null ends.
void krPFdetachVpNodeList(VpNodeList* first, VpNodeList* last) {
    NodeListState& list = nodeList();
    assert(first != nullptr && last != nullptr);
    dropNameIndexes();
    VpNodeList* before = first->prev;
    VpNodeList* after = last->next;
    if (before != nullptr)
        before->next = after;
    if (after != nullptr)
        after->prev = before;
    if (list.head == first)
        list.head = after;
    if (list.tail == last)
        list.tail = before;
    // The walk stops at last, so a current record outside the run is left alone.
    for (VpNodeList* record = first; record != nullptr; record = record->next) {
        if (list.current == record) {
            list.current = before;
            break;
        }
        if (record == last)
            break;
    }
    first->prev = nullptr;
    last->next = nullptr;
}

// Frees a detached chain one subtree at a time; each call returns the record after the subtree it
// just freed.
void krPFdelVpNodeListChain(VpNodeList* first) {
    while (first != nullptr)
        first = krPFdelVpNodeListFromHead(first);
}

// The records are forgotten, not freed. Indent 1 is the top level.
void krPFclrVpNodeList() {
    NodeListState& list = nodeList();
    list.head = nullptr;
    list.tail = nullptr;
    list.current = nullptr;
    list.indent = 1;
    dropNameIndexes();
}

VpNodeList* krPFgetHeadVpNodeList() {
    NodeListState& list = nodeList();
    return list.head;
}

VpNodeList* krPFgetTailVpNodeList() {
    NodeListState& list = nodeList();
    return list.tail;
}

VpNodeList* krPFgetCurrVpNodeList() {
    NodeListState& list = nodeList();
    return list.current;
}

// A null record leaves current unchanged.
void krPFsetCurrVpNodeList(VpNodeList* record) {
    NodeListState& list = nodeList();
    if (record != nullptr)
        list.current = record;
}

int krPFgetIndent() {
    NodeListState& list = nodeList();
    return list.indent;
}

void krPFincIndent() {
    NodeListState& list = nodeList();
    ++list.indent;
}

// Closing a node steps current back one record, or to the head when there is no record before it.
// The indent never goes below 1.
int krPFdecIndent() {
    NodeListState& list = nodeList();
    if (list.current == nullptr || list.current->prev == nullptr)
        list.current = list.head;
    else
        list.current = list.current->prev;
    if (list.indent > 1)
        --list.indent;
    return list.indent;
}

// Takes the version from the given record, else from the current record, else the version in
// force.
int krPFgetVersionInVpNodeList(const VpNodeList* record) {
    NodeListState& list = nodeList();
    if (record != nullptr)
        return record->version;
    if (list.current != nullptr)
        return list.current->version;
    return krPFgetVRMLVersionType();
}

int krPFisUseVpNodeList(const VpNodeList* record) {
    assert(record != nullptr);
    // A null record still gives 0 when assertions are compiled out.
    if (record == nullptr || record->kind != krPEnodeUSE)
        return 0;
    return isBorrowedByUse(record->version, record->type) ? 1 : 0;
}

// Skips a leading Separator, then counts the records that sit at the shallowest indent met so far
// and are not VRML 1.0 properties. The minimum only falls during the walk, and records already
// counted stay counted: non-property records with indents 2, 2, 3, 1 give 3.
int krPFgetNumTopObjs(const VpNodeList* record) {
    if (record == nullptr)
        return 0;
    if (record->type == krGESeparator)
        record = record->next;
    int count = 0;
    int outermost = record != nullptr ? record->indent : 0;
    for (; record != nullptr; record = record->next) {
        if (record->indent < outermost)
            outermost = record->indent;
        if (record->indent == outermost && !isVrml1Property(record->type))
            ++count;
    }
    return count;
}
