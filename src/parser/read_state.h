// The VRML reader's state, in two records.
//
// ReadState holds what one reading of one file needs, from krPFinitVRML to
// krPFfinishVRML: those two push and pop it as one unit, so that a reading
// started while another is held (the Kinemation model read again, the inline
// files after their main file) works on state of its own and the reading
// beneath finds its state as it left it. One ReadState always lies at the
// bottom, for callers that use the lexer or the node list without a reading
// (tests, a host reading a string).
//
// ParserState holds what outlives a reading: the stack of readings itself and
// the file version in force, which the default NavigationInfo of a world still
// follows after its reading has ended.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/node_types.h"
#include "element_stack.h"
#include "lexer.h"
#include "node_list.h"

struct KrProtoInstance;
struct KrUrlHash;

// The names of the ROUTE being read, taken over by its record.
struct RouteText {
    std::string srcNode;
    std::string srcEvent;
    std::string dstNode;
    std::string dstEvent;
    unsigned long line = 0;
};

// A field of a VRML 1.0 "fields" declaration.
struct DeclaredField {
    int type;
    std::string name;
};

struct ReadState {
    LexerState lexer;
    NodeListState nodeList;
    ElementStack elements;
    KrUrlHash* urlEntry = nullptr; // of the file, as krPFinitVRML was given it
    // How deep krPFreadNode has recursed (node-valued fields and PROTO bodies).
    int depth = 0;
    RouteText route;
    // The fields of the latest "fields" declaration of the file.
    std::vector<DeclaredField> declaredFields;
    // The PROTO instance whose body is being traversed, and how many
    // instances enclose it.
    KrProtoInstance* protoInstance = nullptr;
    int protoInstanceDepth = 0;
};

struct ParserState {
    // Bottom first; never empty.
    std::vector<std::unique_ptr<ReadState>> readings;
    int version = krGEversionUnknown;

    ParserState();
    ParserState(const ParserState&) = delete;
    ParserState& operator=(const ParserState&) = delete;
    ~ParserState();
};

ParserState& parserState();

// The reading in progress.
ReadState& readState();
// Starts a reading with fresh state on top of the current one.
void pushReadState();
// Ends the reading on top: the one beneath is current again. False, and
// nothing changes, when only the bottom one is left.
bool popReadState();
// How many readings are pushed above the bottom one.
int readStateDepth();
// Drops every reading and the version, as at process start (tests).
void resetParserState();
