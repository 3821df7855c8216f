// The head shared by scene objects and VRML 2.0 node records, field access by
// kind, queued field settings and event routing.
#pragma once

#include "nodes/routes.h"

#include <cstddef>
#include <span>

struct KrWorld;
struct KrUrlHash;
struct KrProtoInstance;
struct KrDictionaryEntry;
struct tagSNode;

struct KrNode {
    int vrmlType;                    // KrVRMLType code, 0 after a reset
    int vrmlVersion;                 // KrVRMLVersionType of the file a scene object came from
    int carriedWord;                 // copied along with the head, no meaning of its own
    char* typeName;                  // owned
    KrWorld* world;                  // not owned
    KrMFRoute routes;                // routes whose source is this node
    char* comment[4];                // owned; [1] is the DEF name, [3] a VRML 1.0 Attributes text
    KrProtoInstance* pProtoInstance; // owned
    void* authSource;                // source word from the parser's node record
    KrUrlHash* authUrlEntry;         // URL-cache entry of the file the node came from
    tagSNode* backupList;            // authoring back-up entries
};

// --- Node head ----------------------------------------------------------------

int krGFinitKrNode(KrNode* node, int vrmlType, const char* typeName);
int krGFclearKrNode(KrNode* node);
void deleteBackUpForAuth(void* entry);
int krGFcopyKrNode(KrNode* dst, const KrNode* src);
int krGFshallowCopyKrNode(KrNode* dst, const KrNode* src);

// --- Field access by kind -----------------------------------------------------
//
// A value goes by pointer in the layout of its data type, except SFNode (the
// pointer is the node) and SFString (the pointer is the text). A getter gives
// a pointer into the node's own storage, valid while the field is unchanged.
// Fields declared by a Script or PROTO are named by their dictionary word with
// field kind 1.

int krGFsetNodeField(KrNode* node, KrDictionaryEntry* nameEntry, int fieldKind, int dataType,
                     void* value);
int krGFgetNodeField(KrNode* node, KrDictionaryEntry* nameEntry, int fieldKind, int* pDataType,
                     void** ppValue);
int krGFsetNodeFieldNamedWithString(KrNode* node, const char* fieldName, int dataType, void* value);
int krGFgetNodeFieldNamedWithString(KrNode* node, const char* fieldName, int* pDataType,
                                    void** ppValue);

// What one node type answers for field access. Built-in fields go through
// set/get by kind; Script and PROTO instances through setNamed/getNamed.
using KrFieldSetter = int (*)(KrNode* node, int fieldKind, int dataType, void* value);
using KrFieldGetter = int (*)(KrNode* node, int fieldKind, int* pDataType, void** ppValue);
using KrNamedFieldSetter = int (*)(KrNode* node, KrDictionaryEntry* nameEntry, int dataType,
                                   void* value);
using KrNamedFieldGetter = int (*)(KrNode* node, KrDictionaryEntry* nameEntry, int* pDataType,
                                   void** ppValue);

struct NodeFieldOperations {
    KrFieldSetter set = nullptr;
    KrFieldGetter get = nullptr;
    KrNamedFieldSetter setNamed = nullptr;
    KrNamedFieldGetter getNamed = nullptr;
};

// Puts other operations in place for one node type and gives back the ones it
// replaced, so a host or a test can stand in for a node kind; a type code
// outside the vocabulary changes nothing.
NodeFieldOperations replaceNodeFieldOperations(int vrmlType, NodeFieldOperations operations);

// --- Field tables ---------------------------------------------------------------
//
// Each node type describes its fields once, as rows {field kind, data type,
// where the value lives}; one setter and one getter read every table. What a
// row cannot say in data (a transform to rebuild, a leaf to update) is a
// function named beside the table.

enum class FieldRule : unsigned char {
    Value,          // stored and read at the row's place
    NotImplemented, // a known field that this direction refuses
    Invalid,        // not a field of this node in this direction
};

struct NodeField {
    int kind = 0;
    int dataType = 0;
    FieldRule set = FieldRule::Value;
    FieldRule get = FieldRule::Value;
    // The value lives `offset` bytes into the block that `where` gives (the
    // node record itself when `where` is null).
    std::size_t offset = 0;
    void* (*where)(KrNode* node) = nullptr;
    // Takes the place of storing the value, when setting does more than that.
    int (*setValue)(KrNode* node, void* value) = nullptr;
    // Runs after the value was stored, to pass the change on.
    int (*changed)(KrNode* node) = nullptr;
    // A refusal text of its own for this row ("%s" operation, "%s" field).
    const char* refusal = nullptr;
    // Setting first keeps the value at the row's place for authoring
    // (krAFbackupNodeField), so that a trial can be undone.
    bool backup = false;
};

struct NodeFieldTable {
    const char* setterName;
    const char* getterName;
    std::span<const NodeField> fields;
    const char* setNotImplemented = "%s : changing '%s' is not implemented yet.";
    const char* getNotImplemented = "%s : getting '%s' is not implemented yet.";
};

int setFieldFromTable(const NodeFieldTable& table, KrNode* node, int fieldKind, int dataType,
                      void* value);
int getFieldFromTable(const NodeFieldTable& table, KrNode* node, int fieldKind, int* pDataType,
                      void** ppValue);

// The refusals every node kind shares: the warning and -1.
int refuseSettingFieldKind(const char* operation, int fieldKind);
int refuseGettingFieldKind(const char* operation, int fieldKind);

// --- Deferred settings ----------------------------------------------------------

struct KrQueuedSettingInfo {
    KrNode* node;    // not owned
    char* fieldName; // owned
    int dataType;
    void* value; // SFNode: the node; SFString: an owned text; else an owned KrVRMLField
};

int krGFqueueSettingNodeFieldNamedWithString(KrNode* node, const char* fieldName, int dataType,
                                             void* value);
int krGFprocessSettingNodeFieldNamedWithString(KrWorld* world);
int krGFclearFieldSettingQueue(KrWorld* world);
KrQueuedSettingInfo* newKrQueuedSettingInfo(KrNode* node, const char* fieldName, int dataType,
                                            void* value);
int deleteKrQueuedSettingInfo(KrQueuedSettingInfo* record);

// --- Events -------------------------------------------------------------------------
//
// Delivery is synchronous and depth first: a receiver's field is set, then the
// event goes on along the receiver's routes before the sender's next route.
// Within one cascade each route carries the event at most once; coming back to
// a route that is still delivering is a cycle, reported, and the delivery -1.

int krGFprocessEvent(KrNode* receiver, KrMwEvent* event);
int krGFrouteEvent(KrNode* sender, KrMwEvent* event);
using KrEventCreator = int (*)(KrNode* sender, KrMwEvent* event);
int krGFcreateAndRouteEvents(KrNode* sender, KrEventCreator create);

// --- Enumeration ----------------------------------------------------------------------

// The next Background, NavigationInfo, Script or TimeSensor record of the
// world, null at the end (the next call starts again at the first).
KrNode* krGFenumerateNode(KrWorld* world, int vrmlType);
