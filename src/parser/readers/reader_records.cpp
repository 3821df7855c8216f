#include "readers/reader_records.h"

#include "node_list.h"

void linkIsList(VpMFIS* list) {
    krPFinitMFIS(list);
    VpNodeList* reading = krPFgetCurrVpNodeList();
    if (reading != nullptr && reading->nodeData == nullptr)
        reading->isList = list;
}
