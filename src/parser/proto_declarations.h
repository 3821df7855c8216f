// PROTO and EXTERNPROTO declarations. Traversing a PROTO makes a PROTO world
// named after it, gives it the declared interface with its default values and
// hands it the body's records, cut out of the file's list; every instance
// traverses that body afresh. An EXTERNPROTO is read and kept, and builds
// nothing.
#pragma once

#include "base/mf_values.h"
#include "declarations.h"

struct KrWorld;

struct VpProto {
    VpMFEvent eventIns;
    VpMFEvent eventOuts;
    VpMFField fields;
    VpMFField exposedFields;
    VpMFIS isList;
    // The PROTO world a traversal of this record made. A PROTO declared in
    // another PROTO's body is traversed once per instance of the outer one;
    // the later traversals find the world and its body here.
    KrWorld* declaredWorld;
};

struct VpExternProto {
    VpMFEvent eventIns;
    VpMFEvent eventOuts;
    VpMFField fields;
    VpMFField exposedFields;
    KrMFString url;
    VpMFIS isList;
};
