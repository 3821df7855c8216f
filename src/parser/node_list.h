// The parser-node list: one record per node, USE, PROTO, EXTERNPROTO and
// ROUTE statement of the file being read, doubly linked in file order. The
// nesting lives in the indent level and the subtree links; the list also
// carries the reader's current record and current indent, and resolves USE
// names to their DEF records.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/text_keys.h"

struct KrLeaf;
struct KrNode;
struct KrObj;
struct VpMFIS;

// Kinds of parser-node records.
enum VpNodeKind : int {
    krPEnodeNULL = 0, // a plain node
    krPEnodeDEF = 1,
    krPEnodeUSE = 2,
    krPEnodePROTO = 3,
    krPEnodeEXTERNPROTO = 4,
    krPEnodeROUTE = 5,
};

struct VpNodeList {
    VpNodeList* prev;
    VpNodeList* next;
    // The record after this record's whole subtree; written by the traversal,
    // null ends the walk.
    VpNodeList* nextAfterSubtree;
    // Last record of a PROTO body or of a node-valued field; null otherwise.
    VpNodeList* lastOfSubtree;
    VpNodeList* lastUse;   // on a DEF record: the latest USE naming it
    VpNodeList* defRecord; // on a USE record: the record it refers to
    // The record whose SFNode or MFNode field holds this one; krPFdefaultParent
    // for a default SFNode value; null at top level and for VRML 1.0 children.
    VpNodeList* parent;
    VpNodeList* protoDeclaration; // on a PROTO instance: its PROTO record
    char* defName;                // owned: DEF name, or the name a USE refers to
    char* protoName;              // owned: PROTO/EXTERNPROTO name, or a PROTO instance's type name
    void* nodeData;               // owned: made by the type's new slot
    KrNode* mwNode;               // VRML 2.0 attribute node built during traversal
    KrObj* obj;                   // scene object built during traversal
    KrLeaf* leaves;               // made by newLeaf until added to the object
    VpMFIS* isList;               // inside nodeData
    int32_t type;    // KrVRMLType; 0 PROTO instance, 80 PROTO, 81 EXTERNPROTO, 83 ROUTE
    int32_t kind;    // VpNodeKind
    int32_t version; // file version code when the record was made
    unsigned long line;
    int32_t indent; // nesting level, 1 at top level
    // The file named the type by its VRML 1.0 alias (Coordinate3), which
    // reports on the node use rather than the code's own name.
    bool aliasNamed;
    // Bytes of the file its own field values took, node values aside: what
    // each walk of the record may copy into the scene (a face set's indices,
    // a coordinate list's points, a string).
    unsigned long long valueBytes;
};

struct NodeListState;

// The latest DEF record and the latest PROTO record of each name in the list,
// so that a USE or a PROTO instance finds its record at once instead of
// searching back through the whole file (a large world has many USE
// statements, and searching made reading it quadratic). Records only join the
// list at its tail, so the latest joined is the one the backward search
// finds. Anything that frees, unlinks or rewrites records drops the index; it
// is rebuilt from the list at the next search.
class NameIndex {
  public:
    NameIndex(int kind, char* VpNodeList::*nameField)
        : kind_(kind), nameField_(nameField), latest_(RecordName{nameField}) {}

    // Cheap when already dropped: the traversal drops the index each time it
    // frees a finished subtree, and clearing a large map's buckets again and
    // again made that quadratic.
    void drop();
    void joined(VpNodeList* record);
    VpNodeList* find(const NodeListState& list, const char* name);

  private:
    // The name a record is indexed under: the records' own copies serve as
    // the keys, so a DEF statement enters its name without copying it.
    struct RecordName {
        char* VpNodeList::*field;
        std::string_view operator()(const VpNodeList& record) const { return record.*field; }
    };

    void rebuild(const NodeListState& list);

    int kind_;
    char* VpNodeList::*nameField_;
    TextIndex<VpNodeList, RecordName> latest_;
    bool valid_ = false;
};

// The list of one reading (ReadState::nodeList): its ends, the reader's
// current record and indent, and the name indexes.
struct NodeListState {
    VpNodeList* head = nullptr;
    VpNodeList* tail = nullptr;
    VpNodeList* current = nullptr;
    int indent = 1;
    NameIndex definitions{krPEnodeDEF, &VpNodeList::defName};
    NameIndex prototypes{krPEnodePROTO, &VpNodeList::protoName};
};

// The parent word of a record made as a default SFNode value.
VpNodeList* krPFdefaultParent();

int krPFnewVpNodeList(int type, int kind, char** defName, char** protoName, unsigned long line);
int krPFuseVpNodeList(char* name, unsigned long line);
int krPFallocVpNodeList(VpNodeList** record);
void krPFclearVpNodeList(VpNodeList* record);
void krPFjointVpNodeList(VpNodeList** head, VpNodeList** tail, VpNodeList* record);
int krPFcpyVpNodeList(VpNodeList* destination, const VpNodeList* source);
void krPFdelVpNodeListFromTail(VpNodeList* tail);
VpNodeList* krPFdelVpNodeListFromHead(VpNodeList* record);
void krPFclrVpNodeList();
// Unlinks and frees the records from `first` up to, not including,
// `following`: a whole subtree with records on both sides of it.
void releaseRecords(VpNodeList* first, VpNodeList* following);
// Cuts the stretch first..last out of the list it is in (the file's list or a
// stretch cut out before), so that nothing outside links to it and it links
// to nothing outside; the file's list keeps its head, tail and current record
// right. The stretch is then its caller's to free (krPFdelVpNodeListChain).
void krPFdetachVpNodeList(VpNodeList* first, VpNodeList* last);
// Frees a whole chain from its first record to its end, subtrees included.
void krPFdelVpNodeListChain(VpNodeList* first);

VpNodeList* krPFgetHeadVpNodeList();
VpNodeList* krPFgetTailVpNodeList();
VpNodeList* krPFgetCurrVpNodeList();
void krPFsetCurrVpNodeList(VpNodeList* record);

int krPFgetIndent();
void krPFincIndent();
int krPFdecIndent();

int krPFgetVersionInVpNodeList(const VpNodeList* record);
int krPFisUseVpNodeList(const VpNodeList* record);
int krPFgetNumTopObjs(const VpNodeList* record);
