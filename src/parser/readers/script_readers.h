// Script nodes: the record both versions read into, and the VRML 1.0 side that
// gives the Scripts in force on the element stack to the next scene object.
#pragma once

#include <cstdint>

#include "base/mf_values.h"
#include "base/sf_values.h"
#include "declarations.h"

struct KrObj;
struct VpNodeList;

struct VpScript {
    char* procedure;  // VRML 1.0
    char* scriptType; // VRML 1.0: the keyword, converted when applied
    KrMFString url;
    int32_t directOutput;
    int32_t mustEvaluate;
    VpMFEvent eventIns;
    VpMFEvent eventOuts;
    VpMFField fields;
    VpMFField exposedFields;
    // IS links by the declaration kind of the entry they bind.
    VpMFIS eventInIS;
    VpMFIS eventOutIS;
    VpMFIS fieldIS;
    VpMFIS exposedFieldIS;
    VpMFIS isList;
};

// Every Script in force becomes the script extension of the record's object,
// after the host has been asked to evaluate it. 0 or the first failure; a
// Script without procedure stays in force.
int krPFsetKrScript(VpNodeList* record);
// 0, -5, or the registration's failure (the object already has a script).
int krPFaddKrScriptInKrObjExtension(KrObj* object, const char* procedure, int scriptType);

// A value of an interface field as the scene library takes it: the parser's
// own record for most types, the scene node already made for an SFNode (or
// null), an empty list for MFNode, and the dictionary word for SFEnum. The
// holder keeps what the conversion needs alive until the call is made.
struct SceneValueHolder {
    KrMFNode emptyNodes{};
    void* node = nullptr;
    void* enumWord = nullptr;
};
// Null for a type the scene library does not hold.
void* sceneValueOf(int type, void* parserValue, SceneValueHolder& holder);

// The IS list of a Script or PROTO-instance record that holds the links of a
// declaration kind (1 exposedField, 2 field, 3 eventOut, 4 eventIn); null for
// another kind.
template <typename Record> VpMFIS* krPFisListOfKind(Record* record, int kind) {
    switch (kind) {
    case 1:
        return &record->exposedFieldIS;
    case 2:
        return &record->fieldIS;
    case 3:
        return &record->eventOutIS;
    case 4:
        return &record->eventInIS;
    default:
        return nullptr;
    }
}
