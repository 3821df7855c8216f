#pragma once

#include <cstddef>
#include <span>

struct VpFieldList;
struct VpNodeList;

// How a value read by a value reader is kept in a record's field. On success
// the field owns what it was given; on failure the caller still owns it.
enum class FieldStoreKind {
    Float, // a double
    Int32, // also SFBool, which is an int32_t
    BitMask,
    Color,
    Vec3,
    JudgedScale, // a vector whose zero components become the smallest scale
    Rotation,
    Nodes,      // the list read replaces, and releases, the old one
    NodeCell,   // the three words of the cell replace the old cell
    Floats,     // the list read replaces, and releases, the old one
    Colors,     // the list read replaces, and releases, the old one
    Indices,    // an MFInt32 only: the list read replaces the old one, released
                // unless it is that same storage
    Text,       // the string read replaces, and releases, the old one
    Texts,      // the list read replaces, and releases, the old one (and its strings)
    EventValue, // accepted and released; nothing reads it
    NodeEvent,  // a node list given to an event: accepted and released
    Interface,  // an IS link
};

// One row per field a record keeps: its field id, how, and where.
struct FieldStore {
    int fieldId;
    FieldStoreKind kind;
    std::size_t offset;
};

#define KR_FIELD_STORE(Record, id, kind, member)                                                   \
    FieldStore {                                                                                   \
        id, FieldStoreKind::kind, offsetof(Record, member)                                         \
    }

// Stores `value` into the record's node data by the row whose field id is the
// field's: the row's result, or -1 for a field id the table does not hold.
int storeFieldByTable(std::span<const FieldStore> table, VpNodeList* record, VpFieldList* field,
                      void* value);
