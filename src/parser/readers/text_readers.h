// Node readers of the two text nodes: the VRML 1.0 AsciiText and the VRML 2.0
// Text. Each becomes one scene object with one AsciiText leaf holding the
// strings, spacing, justification, extent and widths, with the font style,
// texture and material in force.
#pragma once

#include <cstdint>

#include "base/mf_values.h"
#include "declarations.h"
#include "dispatch.h"
#include "value_readers.h"

struct VpFieldList;
struct VpNodeList;

struct VpAsciiText {
    KrMFString string;
    double spacing;
    int32_t justification; // 0 LEFT, 1 CENTER, 2 RIGHT
    KrMFFloat width;
};

struct VpText {
    KrMFString string;
    VpSFNode fontStyle;
    KrMFFloat length;
    double maxExtent;
    VpMFIS isList;
};

void* krPFnewAsciiText();
void krPFdelAsciiText(void* data);
int krPFsetAsciiText(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhAsciiText(VpFieldList* field);
int krPFtrvAsciiText(VpNodeList* record);
int krPFnewLeafAsciiText(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoAsciiText();

void* krPFnewText();
void krPFdelText(void* data);
int krPFsetText(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhText(VpFieldList* field);
// Geometry of a Shape only; its fontStyle is in force for its own leaf.
int krPFtrvText(VpNodeList* record);
int krPFnewLeafText(VpNodeList* record);
// Attaches the Appearance in force; text objects do not collide.
int krPFtrvRestText(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoText();
