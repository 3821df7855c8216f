// Lexer of the VRML reader: turns the bytes of one VRML file into tokens.
//
// One input at a time: the lexer's part of the reading in progress
// (ReadState::lexer). The statement and value readers take tokens with
// krPFyyFread and, for quoted strings, comments and skipped node bodies, raw
// bytes with krPFyyInput.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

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

// ---------------------------------------------------------------------------
// The lexer's part of a reading

// A window over the open file that grows as far as a token needs, with room
// in front for characters pushed back. Closes the file it still holds.
struct LexerInput {
    static constexpr int kEnd = -1; // what peek and next give past the last byte

    std::FILE* file = nullptr;
    std::string fileName;
    std::string data;
    std::size_t pos = 0;
    // Bytes of the file that left data before its front.
    unsigned long long dropped = 0;
    bool exhausted = false;
    bool anythingRead = false;
    // Old Macintosh files end their lines with a carriage return alone; DOS
    // files with a carriage return and a line feed. Both become the one line
    // feed every rule and reader counts, as the bytes arrive.
    bool afterCarriageReturn = false;

    LexerInput() = default;
    LexerInput(const LexerInput&) = delete;
    LexerInput& operator=(const LexerInput&) = delete;
    ~LexerInput() {
        if (file != nullptr)
            std::fclose(file);
    }

    void discardBuffer() {
        data.clear();
        pos = 0;
        dropped = 0;
        exhausted = false;
        anythingRead = false;
        afterCarriageReturn = false;
    }
    bool readChunk();
    void appendWithLineFeeds(const char* bytes, std::size_t count);

    // The byte `offset` places ahead, or kEnd.
    int peek(std::size_t offset = 0) {
        while (pos + offset >= data.size())
            if (!readChunk())
                return kEnd;
        return static_cast<unsigned char>(data[pos + offset]);
    }
    int next() {
        int c = peek();
        if (c != kEnd)
            ++pos;
        return c;
    }
    void pushBack(std::string_view text) {
        if (text.size() <= pos) {
            pos -= text.size();
            data.replace(pos, text.size(), text);
        } else {
            dropped -= std::min<unsigned long long>(dropped, text.size() - pos);
            data.replace(0, pos, text);
            pos = 0;
        }
    }
};

// The text of the token handed out: a terminated copy, since callers keep
// using it while the input window moves on. A std::string's assign costs more
// than the short tokens themselves; this buffer only ever grows.
class TokenText {
  public:
    // `readable` bytes may be read from `text` (at least `length`). Short
    // tokens, nearly all, are copied as one fixed block of kShort bytes.
    void assign(const char* text, std::size_t length, std::size_t readable);
    void clear() {
        bytes_[0] = '\0';
        size_ = 0;
    }
    const char* c_str() const { return bytes_.data(); }
    std::size_t size() const { return size_; }
    std::string_view view() const { return {bytes_.data(), size_}; }

  private:
    static constexpr std::size_t kShort = 16;
    std::vector<char> bytes_ = std::vector<char>(64, '\0'); // never below kShort
    std::size_t size_ = 0;
};

// Where the last token lay in the input. The statement reader looks one
// token ahead at every field and node and pushes it straight back, often
// twice; a token pushed back whole and unchanged is handed out again from
// here instead of being scanned anew.
struct LastToken {
    bool taken = false;      // the last scan moved its text out of the input
    bool replayable = false; // nothing touched the input since
    bool pushedBack = false;
    int code = krPElexNULL;
    std::size_t start = 0;
    std::size_t end = 0;
};

struct LexerState {
    LexerInput input;
    unsigned long line = 1;
    TokenText token;
    LastToken last;
    bool commasIgnored = false; // the reader asking ignores comma tokens
    std::string formatText;
    bool hasFormatText = false;
    bool inBitMask = false;    // between "(" and ")"
    bool magicChecked = false; // the first bytes were looked at
    // What the open file showed of a header: a failure to read a file
    // without one says which line looked like a header but was not.
    bool headerSeen = false;
    std::string unknownHeader;
    unsigned long unknownHeaderLine = 0;
};

// ---------------------------------------------------------------------------
// The reader's calls; each works on the lexer of the reading in progress.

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

// The digits of a number token read as a plain decimal, [+-]digits[.digits]
// without an exponent, gathered while the token was scanned, so that the
// readers of numbers need not go over its text again.
struct PlainDecimal {
    std::uint64_t mantissa = 0; // the digits as one integer; wraps beyond 19 digits
    std::size_t digits = 0;     // before and after the point
    std::size_t decimals = 0;   // after the point
    bool negative = false;
    bool point = false;
    bool known = false; // the token was read as a plain decimal; the rest is set only then
};

// krPFyyReadToken for the readers of numbers: a decimal or float token that
// is a plain decimal also comes with its digits in `number`; any other token
// comes as krPFyyReadToken gives it, with number->known false.
int krPFyyReadNumber(std::string_view* text, unsigned long* line, bool commasIgnored,
                     PlainDecimal* number);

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
// Bytes of the file read so far, a token put back not counted.
unsigned long long krPFyyBytesPassed();
// True when the open file held not one byte (all of it has been looked at).
bool krPFyyNothingRead();
// True when the open file has shown a "#VRML" header line of a known form.
bool krPFyyHeaderSeen();
// The first line of the open file that begins "#VRML" but has no known form
// (its line number in `line`), or null.
const char* krPFyyUnknownHeader(unsigned long* line);
