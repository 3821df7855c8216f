// The head of the VRML 2.0 attribute-node records: a node head and the list
// of the objects that use the node.
#pragma once

#include "base/slist.h"
#include "nodes/node_head.h"

struct KrMwAttrNode {
    KrNode head;
    tagSNode* owners; // the objects the node is attached to, in order; cells owned
};
