#pragma once

#include "base/memory.h"
#include "declarations.h"
#include "node_list.h"
#include "parser_messages.h"

// The IS links read for a node land in its record; the record being read
// learns where. A record made for an empty node-valued field is not the one
// being read and must not take over that record's link.
void linkIsList(VpMFIS* list);

template <typename Record>
concept HasIsList = requires(Record record) {
    record.isList;
};

// Uninitialised room for a record, or null after the parser's warning.
template <typename Record> Record* allocRecord(const char* functionName, const char* recordName) {
    auto* record = static_cast<Record*>(krMalloc(sizeof(Record)));
    if (record == nullptr)
        krPFwarning(functionName, "cannot allocate memory for %s.", recordName);
    return record;
}

// A record holding `defaults`, its IS list (if any) linked to the record
// being read.
template <typename Record>
void* newRecord(const char* functionName, const char* recordName, const Record& defaults) {
    auto* record = allocRecord<Record>(functionName, recordName);
    if (record == nullptr)
        return nullptr;
    *record = defaults;
    if constexpr (HasIsList<Record>)
        linkIsList(&record->isList);
    return record;
}

// Releases a record made by newRecord and the IS links it holds.
template <typename Record> void deleteRecord(void* data) {
    auto* record = static_cast<Record*>(data);
    if (record == nullptr)
        return;
    if constexpr (HasIsList<Record>)
        krPFclearMFIS(&record->isList);
    krFree(record);
}

// The record's own data; null for a record not yet filled.
template <typename Record> Record* recordDataOf(const VpNodeList* record) {
    return static_cast<Record*>(record->nodeData);
}

// The traversal goes on after the record's last descendant (or the record).
void skipRecordSubtree(VpNodeList* record);
// Puts a property record on the element stack in the slot and, when it
// went there, skips the record's subtree; the stack's result.
int pushPropertyRecord(int slot, VpNodeList* record);
