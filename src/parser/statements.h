// The statement reader: recursive descent over the lexer's tokens. Nodes
// (plain, DEF'd, USE'd, PROTO instances), field assignments with IS, field and
// event declarations, PROTO, EXTERNPROTO, ROUTE and the VRML 1.0 "fields"
// statement each append records to the parser-node list and reach the node
// types through the dispatch table. Unknown and unsupported nodes are
// skipped; every other failure ends the reading of the file.
#pragma once

#include "value_readers.h"

struct VpNodeList;

// What one call of krPFreadNode reads.
enum VpReadMode : int {
    krPEreadFile = 0,   // a whole file
    krPEreadSFNode = 1, // one node as an SFNode value
    krPEreadMFNode = 2, // one node as an element of an MFNode value
    krPEreadBody = 3,   // a PROTO body between "{" and "}"
};

// Nodes may nest this deep; deeper input ends the reading with a report
// instead of exhausting the stack.
inline constexpr int krPEmaxNodeNesting = 512;

int krPFreadNode(int mode);
// Calls the value reader of the field's data type; type 0 reads nothing.
int krPFreadFieldValue(VpNodeList* record, VpFieldList* field);

// The characters of a quoted string whose opening quote was read; *text
// becomes an own copy (krMalloc). No escape is removed. 0, -1 at the end of
// input, or -5.
int krPFreadSTR(char** text);
// IS sets *flag to 1; any other token is pushed back and *flag is 0.
int krPFreadISX(int* flag);
// Skips tokens up to the next identifier; its text stays valid until the
// next token is read.
int krPFreadCHR(const char** text, unsigned int* length, unsigned long* line);
// Skips tokens up to and including one of the given code.
int krPFreadCHRSelect(int token);
