// Inline nodes and the queue of inline files a host reads after the main file.
#pragma once

struct VpNodeList;

void krPFclrWWWInline();
VpNodeList* krPFgetHeadVpNodeListWWWInline();
VpNodeList* krPFgetTailVpNodeListWWWInline();
void krPFclrVpNodeListWWWInline();
void krPFdeleteVpNodeListWWWInline(VpNodeList* tail);
// Loads the file of one queued Inline record.
int krPFparserWWWInline(VpNodeList* record);
