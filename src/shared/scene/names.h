// DEF names of nodes and the process-wide stack of name tables.
#pragma once

struct KrNode;
struct KrNodeNameTable;

int krGFregisterNodeName(KrNode* node);
int krGFunregisterNodeName(KrNode* node);
