/*
 * Builds and frees the interface records that PROTO, EXTERNPROTO, Script and PROTO-instance
 * records carry, checks IS links against the enclosing PROTO, and reads the VRML 1.0 "fields"
 * declaration. Every list grows one element at a time through appendEntry, the set functions fill
 * the new slot, and the count rises only after they succeed. The fields declaration lives in
 * readState().declaredFields: krPFreadXF1 replaces it and krPFreadFields consults it for names a
 * node type does not know. IS checks find their PROTO by walking the node list backwards by
 * indent.
 */
#include "declarations.h"

#include <cassert>
#include <cstring>
#include <string>
#include <vector>

#include "base/field_types.h"
#include "base/memory.h"
#include "base/node_types.h"
#include "lexer.h"
#include "node_list.h"
#include "parser_messages.h"
#include "read_state.h"
#include "statements.h"
#include "value_readers.h"

namespace {

constexpr int kFieldNotDeclared = -13;

// Linear search over the first list->count entries; entries without a name are skipped and no
// match gives 0, so an entry of type 0 cannot be told apart from absence.
template <typename Entry, typename List>
int typeOfFirstNamed(const List* list, const Entry* entries, const char* name) {
    assert(list != nullptr && name != nullptr);
    for (int i = 0; i < list->count; ++i)
        if (entries[i].name != nullptr && std::strcmp(entries[i].name, name) == 0)
            return entries[i].type;
    return 0;
}

// Appends one element to a count-plus-array list; the list is unchanged when
// the array cannot grow.
template <typename Entry> Entry* appendEntry(int32_t& count, Entry*& entries) {
    // The new size is count + 1 elements, but the count is not raised here: the caller fills the
    // returned slot and increments only on success. After a failed fill the larger array stays and
    // the next append reuses that slot.
    auto* grown = static_cast<Entry*>(krRealloc(entries, (std::size_t(count) + 1) * sizeof(Entry)));
    if (grown == nullptr)
        return nullptr;
    entries = grown;
    return &entries[count];
}

// Clears every entry, last to first, and empties the list.
template <typename Entry, typename Clear>
void clearEntries(int32_t& count, Entry*& entries, Clear clear) {
    for (int32_t i = count; i-- > 0;)
        clear(&entries[i]);
    krFree(entries);
    entries = nullptr;
    count = 0;
}

// The set functions used here reset their own partial work on failure, so only the record memory
// itself needs freeing; the warning naming the record kind is given only for the allocation
// failure.
template <typename Record, typename Set> Record* newRecord(const char* what, Set set) {
    auto* record = static_cast<Record*>(krMalloc(sizeof(Record)));
    if (record == nullptr) {
        krPFwarning("krPFnew", "cannot allocate memory for %s.", what);
        return nullptr;
    }
    if (set(record) != 0) {
        krFree(record);
        return nullptr;
    }
    return record;
}

// The record's own copy of a declared value.
int copyValueCB(VpSFField* record, const void* value) {
    // An unsupported type is warned about but gives 0 with value left null, so the set still
    // succeeds; a null result from copy gives -5.
    const VpValueOperations* operations = krPFvalueOperations(record->type);
    if (operations == nullptr) {
        krPFwarning("copyValueCB", "'%s' is unsupported yet.", krGFVRMLFieldType2Str(record->type));
        return 0;
    }
    record->value = operations->copy(value);
    return record->value != nullptr ? 0 : -5;
}

// The PROTO whose body holds the record being read: the nearest record
// before it at a lower indent that is a PROTO.
const VpNodeList* enclosingProto() {
    // Example: indents 1 (PROTO), 2 (Group), 3, 3, the last being read: the other indent-3 record
    // is skipped, the Group at 2 lowers the bar to 2, and the PROTO at 1 is returned. Records at
    // the same or deeper indent are never ancestors, and a non-PROTO ancestor lowers the bar so
    // the walk keeps climbing.
    const VpNodeList* last = krPFgetTailVpNodeList();
    if (last == nullptr)
        return nullptr;
    int lowest = last->indent;
    for (const VpNodeList* record = last->prev; record != nullptr; record = record->prev) {
        if (record->indent >= lowest)
            continue;
        if (record->kind == krPEnodePROTO)
            return record;
        lowest = record->indent;
    }
    return nullptr;
}

} // namespace

int krPFsrhMFEvent(const VpMFEvent* list, const char* name) {
    return typeOfFirstNamed(list, list->events, name);
}

int krPFsrhMFField(const VpMFField* list, const char* name) {
    return typeOfFirstNamed(list, list->fields, name);
}

int krPFreadXF1() {
    // Each "fields" statement replaces the previous set rather than extending it; on failure the
    // pairs read so far stay.
    krPFclearFields();
    bool expectType = true;
    int type = 0;
    for (;;) {
        const char* text = nullptr;
        unsigned int length = 0;
        unsigned long line = 0;
        // Words alternate type, name, type, name; tokens other than krPElexCHR are skipped without
        // changing the alternation. End of input or krPElexNULL before krPElexCB2 is a failure.
        int code = krPFyyFread(&text, &length, &line);
        if (code == krPElexEOF || code == krPElexNULL)
            return -1;
        if (code == krPElexCB2)
            return 0;
        if (code != krPElexCHR)
            continue;
        std::string word(text, length);
        if (expectType) {
            // An unknown type ends the whole declaration with a message and -1. A type still
            // waiting for its name when krPElexCB2 arrives is dropped and the read succeeds.
            type = krGFstr2VRMLFieldType(word.c_str());
            if (type == 0) {
                krPFmessage(__LINE__, __FILE__, 0, kMsgUnknownFieldType, line, word.c_str());
                return -1;
            }
        } else {
            // The name is paired with the type read just before it; a repeated name is kept twice
            // and krPFreadFields uses the first.
            readState().declaredFields.push_back({type, std::move(word)});
        }
        expectType = !expectType;
    }
}

void krPFclearFields() {
    readState().declaredFields.clear();
}

int krPFreadFields(VpNodeList* record, VpFieldList* field) {
    assert(field != nullptr && field->name != nullptr);
    const std::vector<DeclaredField>& declared = readState().declaredFields;
    // Only VRML 1.0 records use the declaration; for other versions, or when none has been read,
    // the field counts as not declared.
    if (krPFgetVersionInVpNodeList(record) != krGEversionVRML10 || declared.empty())
        return kFieldNotDeclared;
    for (const DeclaredField& entry : declared) {
        if (entry.name != field->name)
            continue;
        field->type = entry.type;
        // The fieldId marks the field as coming from the declaration; the value is read by the
        // declared type and that read's result is returned.
        field->fieldId = krGEfieldFields;
        return krPFreadFieldValue(record, field);
    }
    return kFieldNotDeclared;
}

// --- Events --------------------------------------------------------------------

void krPFinitSFEvent(VpSFEvent* event) {
    *event = VpSFEvent{0, nullptr, 0};
}

void krPFclearSFEvent(VpSFEvent* event) {
    if (event == nullptr)
        return;
    krFree(event->name);
    krPFinitSFEvent(event);
}

int krPFsetSFEvent(VpSFEvent* event, int type, const char* name, int interface) {
    assert(event != nullptr && name != nullptr);
    // The record is not reset first, so an old name is overwritten rather than freed; on
    // allocation failure it is reset to empty values before -5.
    event->name = krStrdup(name);
    if (event->name == nullptr) {
        krPFinitSFEvent(event);
        krPFwarning("krPFsetSFEvent", "cannot allocate memory for name in VpSFEvent.");
        return -5;
    }
    event->type = type;
    event->interface = interface;
    return 0;
}

VpSFEvent* krPFnewSFEvent(int type, const char* name, int interface) {
    return newRecord<VpSFEvent>("VpSFEvent", [&](VpSFEvent* event) {
        return krPFsetSFEvent(event, type, name, interface);
    });
}

void krPFinitMFEvent(VpMFEvent* list) {
    *list = VpMFEvent{0, nullptr};
}

void krPFclearMFEvent(VpMFEvent* list) {
    if (list != nullptr)
        clearEntries(list->count, list->events, krPFclearSFEvent);
}

int krPFaddMFEvent(VpMFEvent* list, const VpFieldList* field) {
    assert(list != nullptr && field != nullptr);
    VpSFEvent* slot = appendEntry(list->count, list->events);
    if (slot == nullptr) {
        krPFwarning("krPFaddMFEvent", "cannot allocate memory for events in VpMFEvent.");
        return -5;
    }
    // On a failed set the count stays, so the unfilled slot stays outside the list.
    if (int result = krPFsetSFEvent(slot, field->type, field->name, 1); result != 0)
        return result;
    ++list->count;
    return 0;
}

// --- Fields --------------------------------------------------------------------

void krPFinitSFField(VpSFField* record) {
    *record = VpSFField{0, nullptr, nullptr};
}

void krPFclearSFField(VpSFField* record) {
    if (record == nullptr)
        return;
    krPFfreeFieldValue(record->type, record->value);
    krFree(record->name);
    krPFinitSFField(record);
}

int krPFsetSFField(VpSFField* record, int type, const char* name, const void* value) {
    assert(record != nullptr && name != nullptr);
    // Resetting first drops whatever the record held, so a record that owns a name or value must
    // be cleared before reuse. A null value is allowed here and leaves value null, though
    // krPFnewSFField asserts one.
    krPFinitSFField(record);
    record->name = krStrdup(name);
    if (record->name == nullptr) {
        krPFwarning("krPFsetSFField", "cannot allocate memory for name in VpSFField.");
        return -5;
    }
    record->type = type;
    if (value == nullptr)
        return 0;
    // The clear also frees the name just duplicated, so a failed copy leaves the record empty.
    if (int result = copyValueCB(record, value); result != 0) {
        krPFclearSFField(record);
        return result;
    }
    return 0;
}

VpSFField* krPFnewSFField(int type, const char* name, const void* value) {
    assert(value != nullptr);
    return newRecord<VpSFField>(
        "VpSFField", [&](VpSFField* record) { return krPFsetSFField(record, type, name, value); });
}

void krPFinitMFField(VpMFField* list) {
    *list = VpMFField{0, nullptr};
}

void krPFclearMFField(VpMFField* list) {
    if (list != nullptr)
        clearEntries(list->count, list->fields, krPFclearSFField);
}

int krPFaddMFField(VpMFField* list, const VpFieldList* field) {
    assert(list != nullptr && field != nullptr);
    VpSFField* slot = appendEntry(list->count, list->fields);
    if (slot == nullptr) {
        krPFwarning("krPFaddMFField", "cannot allocate memory for fields in VpMFField.");
        return -5;
    }
    if (int result = krPFsetSFField(slot, field->type, field->name, field->value); result != 0)
        return result;
    ++list->count;
    return 0;
}

// --- IS links --------------------------------------------------------------------

void krPFinitSFIS(VpSFIS* link) {
    *link = VpSFIS{0, nullptr, nullptr, 0};
}

void krPFclearSFIS(VpSFIS* link) {
    if (link == nullptr)
        return;
    krFree(link->fieldName);
    krFree(link->interfaceName);
    krPFinitSFIS(link);
}

int krPFsetSFIS(VpSFIS* link, int type, const char* fieldName, const char* interfaceName,
                unsigned long line) {
    assert(link != nullptr && fieldName != nullptr && interfaceName != nullptr);
    *link = VpSFIS{type, krStrdup(fieldName), krStrdup(interfaceName), line};
    if (link->fieldName == nullptr || link->interfaceName == nullptr) {
        krPFclearSFIS(link);
        return -5;
    }
    return 0;
}

VpSFIS* krPFnewSFIS(int type, const char* fieldName, const char* interfaceName,
                    unsigned long line) {
    return newRecord<VpSFIS>("VpSFIS", [&](VpSFIS* link) {
        return krPFsetSFIS(link, type, fieldName, interfaceName, line);
    });
}

void krPFinitMFIS(VpMFIS* list) {
    *list = VpMFIS{0, nullptr};
}

void krPFclearMFIS(VpMFIS* list) {
    if (list != nullptr)
        clearEntries(list->count, list->links, krPFclearSFIS);
}

int krPFaddMFIS(VpMFIS* list, VpFieldList* field) {
    assert(list != nullptr && field != nullptr && field->value != nullptr);
    const char* interfaceName = static_cast<const char*>(field->value);
    // The type check comes before the list grows, so a mismatch gives -1 with the list untouched;
    // -5 means memory.
    if (chkFieldTypeIS(field->type, field->name, interfaceName, field->line) != 0)
        return -1;
    VpSFIS* slot = appendEntry(list->count, list->links);
    if (slot == nullptr) {
        krPFwarning("krPFaddMFIS", "cannot allocate memory for VpMFIS.");
        return -5;
    }
    if (int result = krPFsetSFIS(slot, field->type, field->name, interfaceName, field->line);
        result != 0)
        return result;
    ++list->count;
    return 0;
}

// Only interfaceName and type are checked; the field name is not used.
int chkFieldTypeIS(int type, const char*, const char* interfaceName, unsigned long line) {
    const VpNodeList* proto = enclosingProto();
    const auto* head =
        proto != nullptr ? static_cast<const VpInterfaceHead*>(proto->nodeData) : nullptr;
    if (head == nullptr) {
        krPFmessage(__LINE__, __FILE__, 0, kMsgNoProtoForIs, line, interfaceName);
        krPFwarning("chkFieldTypeIS", "line %lu: PROTO data is nothing.", line);
        return -1;
    }
    // Fields come first, so a name declared both as a field and as an event
    // binds to the field.
    const int fieldLists[] = {krPFsrhMFField(&head->fields, interfaceName),
                              krPFsrhMFField(&head->exposedFields, interfaceName)};
    const int eventLists[] = {krPFsrhMFEvent(&head->eventIns, interfaceName),
                              krPFsrhMFEvent(&head->eventOuts, interfaceName)};
    // Lists are searched fields, exposedFields, eventIns, eventOuts, and the first that holds the
    // name decides: a mismatch there fails even if a later list has the name with the right type.
    for (int found : fieldLists) {
        if (found == 0)
            continue;
        if (found == type)
            return 0;
        krPFmessage(__LINE__, __FILE__, 0, kMsgIsFieldTypeMismatch, line);
        return -1;
    }
    for (int found : eventLists) {
        if (found == 0)
            continue;
        if (found == type)
            return 0;
        krPFmessage(__LINE__, __FILE__, 0, kMsgIsEventTypeMismatch, line);
        return -1;
    }
    krPFmessage(__LINE__, __FILE__, 0, kMsgNoIsTarget, line, interfaceName);
    return -1;
}
