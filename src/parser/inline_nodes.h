// Inline nodes: the one reader that WWWInline (VRML 1.0) and Inline (VRML 2.0)
// share, and the queue of inline files a host reads after the main file. The
// converter never fills the queue: it converts inline files in runs of its own.
#pragma once

#include <cstdint>

#include "base/mf_values.h"
#include "base/sf_values.h"
#include "declarations.h"
#include "dispatch.h"

struct KrUrlHash;
struct VpFieldList;
struct VpNodeList;

struct VpWWWInline {
    KrMFString url; // also the VRML 1.0 name
    KrSFVec3f bboxCenter;
    KrSFVec3f bboxSize;
    int32_t serial;      // the serial counter's value when the record was made
    KrUrlHash* urlEntry; // the inline file to load; cleared after a load
    VpMFIS isList;
};

void* krPFnewWWWInline();
void krPFdelWWWInline(void* data);
int krPFsetWWWInline(VpNodeList* record, VpFieldList* field, void* value);
int krPFsrhWWWInline(VpFieldList* field);
int krPFtrvWWWInline(VpNodeList* record);
const VpFieldInfo* krPFgetFieldInfoWWWInline();

// Serial counter 1, queue forgotten (nothing freed).
void krPFclrWWWInline();
// Queues an inline: a copy of the record takes the record's node data over.
int krPFcreateVpNodeListWWWInline(VpNodeList* record);
VpNodeList* krPFgetHeadVpNodeListWWWInline();
VpNodeList* krPFgetTailVpNodeListWWWInline();
void krPFclrVpNodeListWWWInline();
void krPFdeleteVpNodeListWWWInline(VpNodeList* tail);
// Loads the file of one queued Inline record under its object.
int krPFparserWWWInline(VpNodeList* record);
