// Lexer of the VRML reader: turns the bytes of one VRML file into tokens.
//
// One input at a time (module state). The statement and value readers take
// tokens with krPFyyFread and, for quoted strings, comments and skipped node
// bodies, raw bytes with krPFyyInput.
#pragma once

#include <string_view>

#include "base/node_types.h"

// Token codes; krPFlexType2Str gives their names.
enum KrLexToken : int {
    krPElexNULL = 0, // a refused header line
    krPElexDEC = 1,  // decimal integer
    krPElexHEX = 2,  // 0x hexadecimal integer
    krPElexFLT = 3,  // floating-point number
    krPElexCHR = 4,  // identifier
    krPElexSTR = 5,
    krPElexOB1 = 6,  // {
    krPElexCB1 = 7,  // }
    krPElexOB2 = 8,  // [
    krPElexCB2 = 9,  // ]
    krPElexOB3 = 10, // (
    krPElexCB3 = 11, // )
    krPElexDQC = 12, // the double quote that opens a string
    krPElexCMA = 13, // ,
    krPElexFLD = 14, // field, exposedField
    krPElexEVT = 15, // eventIn, eventOut
    krPElexUSE = 16,
    krPElexPRO = 17,
    krPElexEXT = 18,
    krPElexROU = 19,
    krPElexTOX = 20,
    krPElexISX = 21,
    krPElexNUL = 22,
    krPElexXF1 = 23, // fields
    krPElexDF1 = 24, // DEF, white space and a name, as one token
    krPElexDF2 = 25, // DEF, white space and a double quote, as one token
    krPElexV10 = 26, // header kinds, never returned as tokens
    krPElexV20 = 27,
    krPElexVD1 = 28,
    krPElexVD2 = 29,
    krPElexVD3 = 30,
    krPElexEOF = 31,
};

void krPFyyInit();
int krPFyyFopen(const char* fileName);
void krPFyyFclose();

// Scans the next token. The text stays valid until the next scan or unput;
// `line` is the line counter after the token. Any out pointer may be null.
int krPFyyFread(const char** text, unsigned int* length, unsigned long* line);

// For readers that convert a token at once: krPFyyFread without the
// terminated copy. The text lies in the input and stays valid only until the
// next call into the lexer. With `commasIgnored` commas before the token are
// passed over like blanks, for readers to which a comma token means nothing.
int krPFyyReadToken(std::string_view* text, unsigned long* line, bool commasIgnored);

int krPFyyInput();
void krPFyyUnput(const char* text, unsigned int length);
int krPFyySkipComment();
int krPFyySkipNode();
void krPFyyLineno();
const char* krPFyyGetVrmlFileFormat();
void krPFyyDebugMessage(const char* text, unsigned int length, int type, unsigned long line);
int krPFsetVRMLVersionType(int headerKind, const char* headerText);
const char* krPFlexType2Str(int type);

// The file version in force: krGEversionMovingWorlds (VRML 2.0), krGEversionVRML10
// or krGEversionUnknown. It outlives the file that set it.
int krPFgetVRMLVersionType();
// Forgets the version, as at process start (a host starting over, tests).
void krPFclearVRMLVersionType();
// Current line counter.
unsigned long krPFyyGetLineno();
// True when the open file held not one byte (all of it has been looked at).
bool krPFyyNothingRead();
// True when the open file has shown a "#VRML" header line of a known form.
bool krPFyyHeaderSeen();
// The first line of the open file that begins "#VRML" but has no known form
// (its line number in `line`), or null.
const char* krPFyyUnknownHeader(unsigned long* line);
