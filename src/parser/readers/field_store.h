#pragma once

#include <cstddef>
#include <span>

#include "base/sf_values.h"

struct VpFieldList;
struct VpNodeList;

// How a value read by a value reader is kept in a record's field. On success
// the field owns what it was given; on failure the caller still owns it.
enum class FieldStoreKind {
    Float,     // a double
    UnitFloat, // a double of the range 0 to 1 (an intensity), clamped to it
    Int32, // also SFBool, which is an int32_t
    BitMask,
    Color,
    UnitColor, // a colour whose components are clamped to 0 to 1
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

// VRML 2.0 gives colours, intensities, shininess and transparency the range
// 0 to 1, and a reader refuses a value outside it. Such values of a field
// being stored are clamped to it, with one warning for the field that names
// the node and the field's line.
void clampUnitValues(const VpNodeList* record, const VpFieldList* field, std::span<double> values);
void clampUnitColors(const VpNodeList* record, const VpFieldList* field,
                     std::span<KrSFColor> colors);
