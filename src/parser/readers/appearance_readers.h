// Readers of the VRML 2.0 Appearance and Kavo_Appearance nodes, and the two
// steps every VRML 2.0 shape takes from them.
#pragma once

#include <cstdint>

#include "declarations.h"
#include "dispatch.h"
#include "value_readers.h"

struct KrObj;
struct VpFieldList;
struct VpNodeList;

// The node records held in the three fields; their world nodes are built
// before the Appearance's own.
struct VpAppearance {
    VpSFNode material;
    VpSFNode texture;
    VpSFNode textureTransform;
    VpMFIS isList;
};

struct VpKavo_Appearance {
    int32_t backface;
    char* description;
    VpSFNode material;
    VpSFNode texture;
    VpSFNode textureTransform;
    VpMFIS isList;
};

void* krPFnewAppearance();
void krPFdelAppearance(void* data);
int krPFsetAppearance(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhAppearance(VpFieldList* field);
// Builds the parts (a missing material becomes a default Material), then the
// Appearance node, and puts the record in force for the shape's geometry.
int krPFtrvAppearance(VpNodeList* record);
int krPFtrvRestAppearance(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoAppearance();

void* krPFnewKavo_Appearance();
void krPFdelKavo_Appearance(void* data);
int krPFsetKavo_Appearance(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhKavo_Appearance(VpFieldList* field);
// Builds the parts and puts the record in force for the next object made.
int krPFtrvKavo_Appearance(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoKavo_Appearance();

// Attaches the Appearance in force and its parts to a shape object; 0 or
// the first failure.
int krPFattachAppearanceToShape(KrObj* object);
// The description moves to the record's object as its fourth comment, and
// the object's shape leaves become double-sided exactly when backface is
// set; the entry is then popped. Always 0.
int krPFsetKrKavoAppearance(VpNodeList* record);
// 0 when the Kavo_Appearance in force asks for back faces, else 1.
int krPFgetSolidKrKavoAppearance();
