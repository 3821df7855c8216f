/*
 * Stores a value read by a value reader into a record's node data by table: each FieldStore row
 * gives a field id, a storage kind and the byte offset of its member. storeFieldByTable finds the
 * row for the field, and storeValue writes the value at that offset, first releasing any list,
 * node cell or string the member held. Unit kinds then clamp the stored copy to 0..1 through
 * clampUnitValues or clampUnitColors, which count the entries changed and give one warning per
 * field. Event kinds keep nothing: the value is released at once.
 */
#include "readers/field_store.h"

#include <cstdint>

#include "base/field_types.h"
#include "base/memory.h"
#include "base/mf_values.h"
#include "base/node_types.h"
#include "declarations.h"
#include "node_list.h"
#include "parser_messages.h"
#include "readers/transform_readers.h"
#include "value_readers.h"

namespace {

// Nothing reads an event's value here, so the heap parts of a list read for
// it go at once. The value types are fixed by the field tables: the event
// fields kept this way are of these types only, and single values own nothing.
void releaseEventValue(int type, void* value) {
    switch (type) {
    case krGEmfInt32:
        krGFclearMFInt32(static_cast<KrMFInt32*>(value));
        return;
    case krGEmfFloat:
        krGFclearMFFloat(static_cast<KrMFFloat*>(value));
        return;
    case krGEmfVec2f:
        krGFclearMFVec2f(static_cast<KrMFVec2f*>(value));
        return;
    case krGEmfVec3f:
        krGFclearMFVec3f(static_cast<KrMFVec3f*>(value));
        return;
    case krGEmfRotation:
        krGFclearMFRotation(static_cast<KrMFRotation*>(value));
        return;
    // Types without a case are left alone; by the note above they are single values, which own no
    // heap parts.
    default:
        return;
    }
}

// Views the bytes at the offset as a Value; the offset comes from offsetof in a row, so Value must
// be the type of the member that row names.
template <typename Value> Value& at(void* data, std::size_t offset) {
    return *reinterpret_cast<Value*>(static_cast<char*>(data) + offset);
}

// Assigns one Value over the member at the offset; the cases below release the member's old
// contents first wherever it owns heap parts.
template <typename Value> void copy(void* data, std::size_t offset, const void* value) {
    at<Value>(data, offset) = *static_cast<const Value*>(value);
}

bool clampToUnit(double& value) {
    if (value >= 0 && value <= 1)
        return false;
    value = value < 0 ? 0.0 : 1.0;
    return true;
}

void warnClamped(const VpNodeList* record, const VpFieldList* field, int count) {
    // A field whose values were all in range gives no message.
    if (count == 0)
        return;
    // A record type without a name is reported with an empty one.
    const char* node = krVRMLType2Str(record->type);
    // With a count of 3 the text reads "3 <field> values outside 0 to 1"; with 1 the plural s is
    // dropped.
    krPFwarning(node != nullptr ? node : "", "line %lu: %d %s value%s outside 0 to 1; clamped to it.",
                field->line, count, field->name != nullptr ? field->name : "",
                count == 1 ? "" : "s");
}

// Every case keeps the value at row.offset and returns 0, except an Indices field that is not
// MFInt32, the IS link's own result, and a kind outside the enumerators.
int storeValue(const VpNodeList* record, const FieldStore& row, VpFieldList* field, void* value) {
    void* data = record->nodeData;
    switch (row.kind) {
    case FieldStoreKind::Float:
        copy<double>(data, row.offset, value);
        return 0;
    case FieldStoreKind::UnitFloat:
        copy<double>(data, row.offset, value);
        // The clamp runs on the stored double, not the reader's; a one-element span lets a single
        // value share the list path and its warning.
        clampUnitValues(record, field, {&at<double>(data, row.offset), 1});
        return 0;
    case FieldStoreKind::Int32:
        copy<int32_t>(data, row.offset, value);
        return 0;
    case FieldStoreKind::BitMask:
        copy<KrSFBitMask>(data, row.offset, value);
        return 0;
    case FieldStoreKind::Color:
        copy<KrSFColor>(data, row.offset, value);
        return 0;
    case FieldStoreKind::UnitColor:
        copy<KrSFColor>(data, row.offset, value);
        clampUnitColors(record, field, {&at<KrSFColor>(data, row.offset), 1});
        return 0;
    case FieldStoreKind::Vec3:
        copy<KrSFVec3f>(data, row.offset, value);
        return 0;
    case FieldStoreKind::JudgedScale:
        copy<KrSFVec3f>(data, row.offset, value);
        // The zero components are judged on the stored copy, in place.
        krPFjudgeScale(&at<KrSFVec3f>(data, row.offset));
        return 0;
    case FieldStoreKind::Rotation:
        copy<KrSFRotation>(data, row.offset, value);
        return 0;
    case FieldStoreKind::Nodes:
        // The old node list is released before the new one is written over it; otherwise it would
        // become unreachable.
        krPFclearMFNode(&at<VpMFNode>(data, row.offset));
        copy<VpMFNode>(data, row.offset, value);
        return 0;
    case FieldStoreKind::NodeCell:
        krPFclearSFNode(&at<VpSFNode>(data, row.offset));
        copy<VpSFNode>(data, row.offset, value);
        return 0;
    case FieldStoreKind::Floats:
        krGFclearMFFloat(&at<KrMFFloat>(data, row.offset));
        copy<KrMFFloat>(data, row.offset, value);
        return 0;
    case FieldStoreKind::Colors:
        krGFclearMFColor(&at<KrMFColor>(data, row.offset));
        copy<KrMFColor>(data, row.offset, value);
        return 0;
    case FieldStoreKind::Indices: {
        // Anything but an MFInt32 is refused with -1, and the caller keeps the value.
        if (field->type != krGEmfInt32)
            return -1;
        KrMFInt32& list = at<KrMFInt32>(data, row.offset);
        const auto* read = static_cast<const KrMFInt32*>(value);
        // The old list is released only when its storage differs from the one read, so storing the
        // field's own list again frees nothing that is then kept.
        if (list.array != read->array)
            krGFclearMFInt32(&list);
        list = *read;
        return 0;
    }
    case FieldStoreKind::Text: {
        // A string value is handed over as the pointer itself.
        char*& text = at<char*>(data, row.offset);
        // Freed only when it is not the same pointer, for the same reason as the index list above.
        if (text != value)
            krFree(text);
        text = static_cast<char*>(value);
        return 0;
    }
    case FieldStoreKind::Texts:
        krGFclearMFString(&at<KrMFString>(data, row.offset));
        copy<KrMFString>(data, row.offset, value);
        return 0;
    case FieldStoreKind::EventValue:
        // Released by its field type; nothing is stored in the record.
        releaseEventValue(field->type, value);
        return 0;
    case FieldStoreKind::NodeEvent:
        // The nodes stay in the parser-node list; only the list is ours.
        krPFclearMFNode(static_cast<VpMFNode*>(value));
        return 0;
    case FieldStoreKind::Interface:
        // The link is added to the record's IS list, and its result becomes the store's.
        return krPFaddMFIS(&at<VpMFIS>(data, row.offset), field);
    }
    // Reached only for a kind value outside the enumerators.
    return -1;
}

} // namespace

int storeFieldByTable(std::span<const FieldStore> table, VpNodeList* record, VpFieldList* field,
                      void* value) {
    // A USE record borrows its definition's data and has none of its own.
    if (record == nullptr || record->nodeData == nullptr)
        return -1;
    // Rows are searched in order and the first with the field's id decides; an id not in the table
    // gives -1, with the value still the caller's.
    for (const FieldStore& row : table)
        if (row.fieldId == field->fieldId)
            return storeValue(record, row, field, value);
    return -1;
}

void clampUnitValues(const VpNodeList* record, const VpFieldList* field, std::span<double> values) {
    int count = 0;
    for (double& value : values)
        count += clampToUnit(value) ? 1 : 0;
    warnClamped(record, field, count);
}

void clampUnitColors(const VpNodeList* record, const VpFieldList* field,
                     std::span<KrSFColor> colors) {
    int count = 0;
    for (KrSFColor& color : colors) {
        const bool r = clampToUnit(color.r);
        const bool g = clampToUnit(color.g);
        const bool b = clampToUnit(color.b);
        // All three components are clamped before the test, so || cannot skip one; a colour counts
        // once however many components changed.
        count += r || g || b ? 1 : 0;
    }
    warnClamped(record, field, count);
}
