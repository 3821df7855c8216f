// PROTO instances: the records of nodes whose type is a PROTO declared
// earlier, and the binding of IS links in a PROTO body to the instance.
#pragma once

#include "declarations.h"

struct KrNode;
struct KrProtoInstance;
struct VpNodeList;

// The node data of an instance record: the values and events the instance
// gives, and its IS links, by the declaration kind of the bound entry and
// all together.
struct VpUnNode {
    VpMFEvent eventIns;
    VpMFEvent eventOuts;
    VpMFField fields;
    VpMFField exposedFields;
    VpMFIS eventInIS;
    VpMFIS eventOutIS;
    VpMFIS fieldIS;
    VpMFIS exposedFieldIS;
    VpMFIS isList;
};

// Binds the IS links of the record to the node built for it in the body of
// the PROTO instance being traversed; 0 when the record has none.
int krPFaddMappingForProto(KrNode* node, VpNodeList* record);

// The instance whose body is being traversed, or null.
KrProtoInstance* krPFgetCurrentProtoInstance();
