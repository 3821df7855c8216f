/*
 * Links a new record's IS list to the record being read and moves traversal past a record's
 * subtree, for example after a property record is pushed onto the element stack.
 */
#include "readers/reader_records.h"

#include "element_stack.h"

void linkIsList(VpMFIS* list) {
    krPFinitMFIS(list);
    VpNodeList* reading = krPFgetCurrVpNodeList();
    if (reading != nullptr && reading->nodeData == nullptr)
        reading->isList = list;
}

void skipRecordSubtree(VpNodeList* record) {
    record->nextAfterSubtree =
        record->lastOfSubtree != nullptr ? record->lastOfSubtree->next : record->next;
}

int pushPropertyRecord(int slot, VpNodeList* record) {
    const int result = krPFaddVpElement(slot, record);
    if (result == 0)
        skipRecordSubtree(record);
    return result;
}
