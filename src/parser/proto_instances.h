// PROTO instances: the records of nodes whose type is a PROTO declared
// earlier, and the binding of IS links in a PROTO body to the instance.
#pragma once

struct KrNode;
struct VpNodeList;

// Binds the IS links of the record to the node built for it in the body of
// the PROTO instance being traversed; 0 outside any instance.
int krPFaddMappingForProto(KrNode* node, VpNodeList* record);
