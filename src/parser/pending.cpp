// Stand-ins for parser modules that are not built yet. Each one moves out of
// here when its module lands; keep them small.
#include <string>

#include "bindable_readers.h"
#include "declarations.h"
#include "dispatch.h"
#include "element_stack.h"
#include "lexer.h"
#include "node_list.h"
#include "proto_instances.h"
#include "readers/extension_readers.h"
#include "readers/material_readers.h"
#include "readers/script_readers.h"
#include "route_statements.h"
#include "statements.h"
#include "traversal.h"
#include "value_readers.h"
#include "writer_notices.h"

#include "base/field_types.h"
#include "base/memory.h"

// --- ROUTE statements: reads "a.b TO c.d" and makes no record ----------------

namespace {
int routeLookupFlag = 0;
}

int krPFreadRoute(unsigned long) {
    const char* text = nullptr;
    unsigned int length = 0;
    if (krPFreadCHR(&text, &length, nullptr) != 0 || krPFreadCHRSelect(krPElexTOX) != 0)
        return -1;
    return krPFreadCHR(&text, &length, nullptr);
}

void krPFsetRouteBool(int flag) {
    routeLookupFlag = flag;
}

int krPFgetRouteBool() {
    return routeLookupFlag;
}

// --- PROTO instances: no instance is ever traversed ---------------------------

int krPFaddMappingForProto(KrNode*, VpNodeList*) {
    return 0;
}
