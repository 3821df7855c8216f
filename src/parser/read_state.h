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
// ParserState holds what outlives a reading: the stack of readings itself,
// the file version in force, which the default NavigationInfo of a world still
// follows after its reading has ended, the stack of file URLs, the list a
// reading leaves for its caller, the inline files waiting to be read and the
// switches the file's Info nodes set.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/node_types.h"
#include "element_stack.h"
#include "lexer.h"
#include "node_list.h"

struct KrObj;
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
    // The input ended inside a "[" list of the field value being read.
    bool listOpenAtEnd = false;
    RouteText route;
    // The fields of the latest "fields" declaration of the file.
    std::vector<DeclaredField> declaredFields;
    // The PROTO instance whose body is being traversed, and how many
    // instances enclose it.
    KrProtoInstance* protoInstance = nullptr;
    int protoInstanceDepth = 0;
};

// The URL-cache entries of the files being read, innermost last. A host may
// freeze the stack on an entry of its own: pushes and pops then leave it.
struct UrlEntryStack {
    std::vector<KrUrlHash*> entries;
    bool frozen = false;
};

// The WWWInline records the readings met, waiting for their files to be read
// after the main one, and the serial number the next one takes.
struct InlineQueue {
    int serial = 1;
    VpNodeList* head = nullptr;
    VpNodeList* tail = nullptr;
};

struct KinemationSwitch {
    struct FreeText {
        void operator()(char* text) const;
    };
    // Whether an Info named the file a figure's model, or is being read.
    int flag = 0;
    // The motion file the Info named, until the figure takes it.
    std::unique_ptr<char, FreeText> motionFile;
    // The line of the node that named it.
    unsigned long line = 0;
};

struct ParserState {
    // Bottom first. The bottom one is made when the state is first asked
    // for, so that the process's ParserState needs no code to start.
    std::vector<std::unique_ptr<ReadState>> readings;
    int version = krGEversionUnknown;
    // The file-URL stack of the readings.
    UrlEntryStack urlEntries;
    // The last list read, until a caller takes it.
    VpNodeList* savedHead = nullptr;
    VpNodeList* savedTail = nullptr;
    // The root of the figure built by the last Kinemation re-read.
    KrObj* kinemationObject = nullptr;
    InlineQueue inlines;
    KinemationSwitch kinemation;
    // Raised by the BackgroundTextureType setting of an Info node, lowered
    // for each new file.
    int backgroundTextureType = 0;
    // Whether a ROUTE looks its nodes up in the name table (host setting).
    int routeLookupFlag = 0;

    constexpr ParserState() = default;
    ParserState(ParserState&&) noexcept;
    ParserState& operator=(ParserState&&) noexcept;
    ~ParserState();

    // The process's state, made before any code runs.
    static ParserState process;
};

// The lexer, the element stack and the node list reach the state on every
// token and every property lookup: the accessors are inline, and the state is
// there from the start, so that each use is a few loads rather than a call
// and a test whether it was made yet.
inline ParserState& parserState() {
    return ParserState::process;
}

// The bottom reading, made on the first call.
ReadState& bottomReadState();

// The reading in progress.
inline ReadState& readState() {
    std::vector<std::unique_ptr<ReadState>>& readings = parserState().readings;
    if (readings.empty()) [[unlikely]]
        return bottomReadState();
    return *readings.back();
}
// Starts a reading with fresh state on top of the current one.
void pushReadState();
// Ends the reading on top: the one beneath is current again. False, and
// nothing changes, when only the bottom one is left.
bool popReadState();
// How many readings are pushed above the bottom one.
int readStateDepth();
// Drops every reading and everything else the parser keeps between readings,
// as at process start (tests).
void resetParserState();
