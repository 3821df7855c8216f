// DEF names of nodes and the process-wide stack of name tables.
#pragma once

struct KrNode;
struct KrNodeNameTable;

int krGFregisterNodeName(KrNode* node);
int krGFunregisterNodeName(KrNode* node);

// The innermost DEF-name table, or null; a push makes a new one current.
int krGFpushNodeNameTable();
KrNodeNameTable* krGFgetCurrentNodeNameTable();
