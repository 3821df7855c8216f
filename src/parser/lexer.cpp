// Hand-written scanner. Every token that is not punctuation is a run of
// identifier characters, so the longest match is always the whole run; the run
// is then classified (keyword, integer, float, identifier), earlier rules
// winning ties. Only "DEF" and the "#VRML" header lines look further ahead.
#include "lexer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "base/diagnostics.h"
#include "parser_messages.h"
#include "read_state.h"
#include "writer_notices.h"

namespace {

constexpr std::size_t kReadChunk = 8192;
constexpr std::size_t kFormatTextLimit = 255;
constexpr int kEndOfInput = LexerInput::kEnd;

// ---------------------------------------------------------------------------
// Character classes

enum CharClass : unsigned char {
    kIdentifier = 1 << 0, // may stand in an identifier or a number
    kDefName = 1 << 1,    // may stand in a name after DEF
    kDefSpace = 1 << 2,   // white space between DEF and its name
    kBlank = 1 << 3,      // separates the words of a header line
    kDigit = 1 << 4,
    kHexDigit = 1 << 5,
    kSkipped = 1 << 6,    // blanks and the characters ignored between tokens
    kComma = 1 << 7,      // skipped too where the reader ignores commas
};

constexpr std::array<unsigned char, 256> makeCharClasses() {
    std::array<unsigned char, 256> table{};
    constexpr std::string_view punctuation = "!$%&+-./:;<=>?@_";
    for (char c : punctuation)
        table[static_cast<unsigned char>(c)] |= kIdentifier;
    for (int c = '0'; c <= '9'; ++c)
        table[c] |= kIdentifier | kDigit | kHexDigit;
    for (int c = 'A'; c <= 'Z'; ++c)
        table[c] |= kIdentifier;
    for (int c = 'a'; c <= 'z'; ++c)
        table[c] |= kIdentifier;
    for (int c = 'A'; c <= 'F'; ++c)
        table[c] |= kHexDigit;
    for (int c = 'a'; c <= 'f'; ++c)
        table[c] |= kHexDigit;
    // Bytes above 127 count as name characters, so that UTF-8 names of VRML 2.0
    // files stay whole instead of falling apart into stray bytes.
    for (int c = 128; c < 256; ++c)
        table[c] |= kIdentifier;
    for (int c = 0; c < 256; ++c)
        if (table[c] & kIdentifier)
            table[c] |= kDefName;
    table[','] |= kDefName;
    table['^'] |= kDefName;
    table[' '] |= kDefSpace | kBlank;
    table['\t'] |= kDefSpace | kBlank;
    table['\r'] |= kDefSpace;
    table['\n'] |= kDefSpace;
    // Ctrl-Z is the end-of-file mark of old editors.
    for (unsigned char c : {' ', '\t', '\r', '\x1a', '~'})
        table[c] |= kSkipped;
    table[','] |= kComma;
    return table;
}

constexpr std::array<unsigned char, 256> kCharClasses = makeCharClasses();

bool hasClass(int c, CharClass charClass) {
    return c >= 0 && (kCharClasses[static_cast<unsigned char>(c)] & charClass) != 0;
}

// The input cannot go on without its buffer; a host whose fatal handler
// returns sees the end of input.
void inputFailed(const std::string& why) {
    krEmitDiagnostic("KrError: " + why + "\n");
    krEndProcess(2);
}

} // namespace

// ---------------------------------------------------------------------------
// Input

bool LexerInput::readChunk() {
    if (file == nullptr || exhausted)
        return false;
    if (pos > 0 && pos == data.size()) {
        dropped += pos;
        data.clear();
        pos = 0;
    } else if (pos >= kReadChunk) {
        dropped += pos;
        data.erase(0, pos);
        pos = 0;
    }
    char chunk[kReadChunk];
    std::size_t got = std::fread(chunk, 1, sizeof chunk, file);
    if (got < sizeof chunk) {
        exhausted = true;
        if (std::ferror(file)) {
            inputFailed("cannot read VRML file '" + fileName + "'.");
            return false;
        }
    }
    try {
        appendWithLineFeeds(chunk, got);
    } catch (const std::bad_alloc&) {
        exhausted = true;
        inputFailed("no memory left for the VRML input buffer.");
        return false;
    }
    anythingRead = anythingRead || got > 0;
    return got > 0;
}

void LexerInput::appendWithLineFeeds(const char* bytes, std::size_t count) {
    const char* end = bytes + count;
    if (afterCarriageReturn && bytes != end && *bytes == '\n')
        ++bytes;
    afterCarriageReturn = false;
    while (bytes != end) {
        const auto* carriageReturn =
            static_cast<const char*>(std::memchr(bytes, '\r', end - bytes));
        if (carriageReturn == nullptr) {
            data.append(bytes, end);
            return;
        }
        data.append(bytes, carriageReturn);
        data.push_back('\n');
        bytes = carriageReturn + 1;
        if (bytes == end)
            afterCarriageReturn = true;
        else if (*bytes == '\n')
            ++bytes;
    }
}

void TokenText::assign(const char* text, std::size_t length, std::size_t readable) {
    if (length < kShort && readable >= kShort) {
        std::memcpy(bytes_.data(), text, kShort);
    } else {
        if (length + 1 > bytes_.size())
            bytes_.resize(length + 1);
        std::memcpy(bytes_.data(), text, length);
    }
    bytes_[length] = '\0';
    size_ = length;
}

namespace {

void forgetFormatText(LexerState& lex) {
    lex.formatText.clear();
    lex.hasFormatText = false;
}

bool isStray(int c) {
    if (c == kEndOfInput || hasClass(c, kIdentifier))
        return false;
    constexpr std::string_view accepted = "{}[]()\",# \t\r\n~\x1a";
    return accepted.find(static_cast<char>(c)) == std::string_view::npos;
}

// Characters that no rule accepts are reported, one report per run of them,
// on standard error: standard output may carry the converted VRML.
void skipStrayCharacters(LexerState& lex) {
    std::string shown;
    while (isStray(lex.input.peek())) {
        int c = lex.input.next();
        if (c >= 0x20 && c < 0x7f) {
            shown.push_back(static_cast<char>(c));
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(c));
            shown += escaped;
        }
    }
    krPFwarning("krPFyyFread", "line %lu: unexpected character '%s' ignored.", lex.line,
                shown.c_str());
}

// Moves `length` bytes of input into the token text.
// Moves `length` bytes of input into the token. Its text stays where it is
// in the input (tokenText) until the next scan: readers that convert it at
// once need no copy; krPFyyFread makes the terminated copy its callers keep.
void takeToken(LexerState& lex, std::size_t length) {
    length = std::min(length, lex.input.data.size() - lex.input.pos);
    lex.last.taken = true;
    lex.last.start = lex.input.pos;
    lex.input.pos += length;
}

// The text of the token just taken (valid until the input is read on).
std::string_view tokenText(LexerState& lex) {
    return std::string_view(lex.input.data.data() + lex.last.start,
                            lex.input.pos - lex.last.start);
}

void copyTokenText(LexerState& lex) {
    const std::string& data = lex.input.data;
    lex.token.assign(data.data() + lex.last.start, lex.last.end - lex.last.start,
                     data.size() - lex.last.start);
}

// The flags alone: the token's place and code mean nothing while they are down.
void forgetLastToken(LexerState& lex) {
    lex.last.taken = false;
    lex.last.replayable = false;
    lex.last.pushedBack = false;
}

// ---------------------------------------------------------------------------
// Words: keywords, numbers and identifiers

struct Keyword {
    std::string_view text;
    int token;
};

constexpr Keyword kKeywords[] = {
    {"fields", krPElexXF1},  {"field", krPElexFLD},       {"exposedField", krPElexFLD},
    {"eventIn", krPElexEVT}, {"eventOut", krPElexEVT},    {"USE", krPElexUSE},
    {"PROTO", krPElexPRO},   {"EXTERNPROTO", krPElexEXT}, {"ROUTE", krPElexROU},
    {"TO", krPElexTOX},      {"IS", krPElexISX},          {"NULL", krPElexNUL},
};

// The number rules, earlier winning: a decimal integer [+-]digits; a
// hexadecimal 0x followed by hexadecimal digits (no sign); a float
// [+-]digits?.digits?exponent? or [+-]digits exponent, the exponent being
// [eE][+-]digits. One pass over the word with the states below; a word that
// leaves them is an identifier.
enum class NumberState { Start, Sign, Zero, Digits, ZeroX, Hex, Point, E, ESign, Exponent, None };

constexpr NumberState nextNumberState(NumberState state, char c) {
    const bool digit = c >= '0' && c <= '9';
    const bool sign = c == '+' || c == '-';
    const bool exponent = c == 'e' || c == 'E';
    switch (state) {
    case NumberState::Start:
        if (digit)
            return c == '0' ? NumberState::Zero : NumberState::Digits;
        return sign ? NumberState::Sign : c == '.' ? NumberState::Point : NumberState::None;
    case NumberState::Sign:
        return digit ? NumberState::Digits : c == '.' ? NumberState::Point : NumberState::None;
    case NumberState::Zero:
        if (c == 'x')
            return NumberState::ZeroX;
        [[fallthrough]];
    case NumberState::Digits:
        if (digit)
            return NumberState::Digits;
        return c == '.' ? NumberState::Point : exponent ? NumberState::E : NumberState::None;
    case NumberState::ZeroX:
    case NumberState::Hex:
        return (kCharClasses[static_cast<unsigned char>(c)] & kHexDigit) != 0 ? NumberState::Hex
                                                                              : NumberState::None;
    case NumberState::Point:
        return digit ? NumberState::Point : exponent ? NumberState::E : NumberState::None;
    case NumberState::E:
        return digit ? NumberState::Exponent : sign ? NumberState::ESign : NumberState::None;
    case NumberState::ESign:
    case NumberState::Exponent:
        return digit ? NumberState::Exponent : NumberState::None;
    case NumberState::None:
        break;
    }
    return NumberState::None;
}

// The moves as a table over kinds of character, each kind standing for the
// characters the rules treat alike, so that a word is classified while it is
// measured at a lookup per character.
constexpr std::string_view kKindSamples = "_01+.exa"; // other, 0, 1-9, sign, point, e/E, x, hex letter

// Characters that end a word have a kind of their own, kWordEnd, so that
// measuring needs no second lookup.
constexpr unsigned char kWordEnd = static_cast<unsigned char>(kKindSamples.size());

constexpr std::array<unsigned char, 256> makeNumberKinds() {
    std::array<unsigned char, 256> kinds{};
    for (int c = 0; c < 256; ++c) {
        if ((kCharClasses[c] & kIdentifier) == 0) {
            kinds[c] = kWordEnd;
            continue;
        }
        unsigned char kind = 0;
        if (c == '0')
            kind = 1;
        else if (c >= '1' && c <= '9')
            kind = 2;
        else if (c == '+' || c == '-')
            kind = 3;
        else if (c == '.')
            kind = 4;
        else if (c == 'e' || c == 'E')
            kind = 5;
        else if (c == 'x')
            kind = 6;
        else if ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))
            kind = 7;
        kinds[c] = kind;
    }
    return kinds;
}

constexpr std::array<unsigned char, 256> kNumberKinds = makeNumberKinds();
constexpr std::size_t kNumberStates = static_cast<std::size_t>(NumberState::None) + 1;

constexpr std::array<std::array<NumberState, kKindSamples.size()>, kNumberStates>
makeNumberMoves() {
    std::array<std::array<NumberState, kKindSamples.size()>, kNumberStates> moves{};
    for (std::size_t state = 0; state < kNumberStates; ++state)
        for (std::size_t kind = 0; kind < kKindSamples.size(); ++kind)
            moves[state][kind] = nextNumberState(static_cast<NumberState>(state), kKindSamples[kind]);
    return moves;
}

constexpr auto kNumberMoves = makeNumberMoves();

NumberState moveNumber(NumberState state, char c) {
    const unsigned char kind = kNumberKinds[static_cast<unsigned char>(c)];
    if (kind == kWordEnd)
        return NumberState::None;
    return kNumberMoves[static_cast<std::size_t>(state)][kind];
}

int numberCode(NumberState state) {
    switch (state) {
    case NumberState::Zero:
    case NumberState::Digits:
        return krPElexDEC;
    case NumberState::Hex:
        return krPElexHEX;
    case NumberState::Point:
    case NumberState::Exponent:
        return krPElexFLT;
    default:
        return krPElexCHR;
    }
}

int classifyNumber(std::string_view word) {
    NumberState state = NumberState::Start;
    for (char c : word)
        state = moveNumber(state, c);
    return numberCode(state);
}

bool startsWithLetter(std::string_view word) {
    if (word.empty())
        return false;
    const char c = word.front();
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The first letters of the keywords: most names (field names above all)
// begin otherwise and are no keyword at one lookup.
constexpr std::array<bool, 256> makeKeywordStarts() {
    std::array<bool, 256> starts{};
    for (const Keyword& keyword : kKeywords)
        starts[static_cast<unsigned char>(keyword.text.front())] = true;
    return starts;
}

constexpr std::array<bool, 256> kKeywordStarts = makeKeywordStarts();

int keywordOrIdentifier(std::string_view word) {
    if (!kKeywordStarts[static_cast<unsigned char>(word.front())])
        return krPElexCHR;
    for (const Keyword& keyword : kKeywords)
        if (keyword.text.front() == word.front() && word == keyword.text)
            return keyword.token;
    return krPElexCHR;
}

int classifyWord(std::string_view word) {
    // Every keyword begins with a letter, and no number does: numbers, most
    // of the words of a large world, are not compared with keywords, and
    // other words are not tried as numbers.
    if (startsWithLetter(word))
        return keywordOrIdentifier(word);
    return classifyNumber(word);
}

// Length of the DEF token that starts here ("DEF" already seen, `length` being
// 3), or 0 when "DEF" is followed by neither a name nor a quote.
std::size_t measureDefinition(LexerState& lex, std::size_t length, int& token) {
    std::size_t i = length;
    while (hasClass(lex.input.peek(i), kDefSpace))
        ++i;
    if (i == length)
        return 0;
    if (lex.input.peek(i) == '"') {
        token = krPElexDF2;
        return i + 1;
    }
    std::size_t nameStart = i;
    while (hasClass(lex.input.peek(i), kDefName))
        ++i;
    if (i == nameStart)
        return 0;
    token = krPElexDF1;
    return i;
}

// Length of the run of identifier characters that starts at the input
// position. Most words lie wholly inside the buffer, so they are measured
// there; only a word reaching the buffer's end reads on (which may move the
// buffer, hence offsets, not pointers).
std::size_t measureWord(LexerState& lex) {
    std::size_t length = 0;
    for (;;) {
        const std::string& data = lex.input.data;
        std::size_t i = lex.input.pos + length;
        while (i < data.size() && (kCharClasses[static_cast<unsigned char>(data[i])] & kIdentifier))
            ++i;
        length = i - lex.input.pos;
        if (i < data.size() || !lex.input.readChunk())
            return length;
    }
}

// A word lying wholly inside the buffer, other than DEF: measured and
// classified in one pass. Returns -1 for any other word.
[[gnu::always_inline]] inline int scanBufferedWord(LexerState& lex) {
    const std::string& data = lex.input.data;
    const std::size_t start = lex.input.pos;
    std::size_t i = start;
    NumberState state = NumberState::Start;
    for (; i < data.size(); ++i) {
        const unsigned char kind = kNumberKinds[static_cast<unsigned char>(data[i])];
        if (kind == kWordEnd)
            break;
        state = kNumberMoves[static_cast<std::size_t>(state)][kind];
    }
    if (i == data.size() || (i - start == 3 && data.compare(start, 3, "DEF") == 0))
        return -1;
    takeToken(lex, i - start);
    if (state == NumberState::None && startsWithLetter(tokenText(lex)))
        return keywordOrIdentifier(tokenText(lex));
    return numberCode(state);
}

int scanWord(LexerState& lex) {
    if (int token = scanBufferedWord(lex); token >= 0)
        return token;
    std::size_t length = measureWord(lex);
    // Measuring ahead may move the buffer, so look at the word only afterwards.
    if (length == 3 && lex.input.data.compare(lex.input.pos, 3, "DEF") == 0) {
        int token = krPElexNULL;
        if (std::size_t whole = measureDefinition(lex, length, token)) {
            takeToken(lex, whole);
            return token;
        }
    }
    takeToken(lex, length);
    return classifyWord(tokenText(lex));
}

// The digits at p, added to `mantissa`; returns the first non-digit. The
// input is a std::string, so the zero after its last byte ends every run.
const char* gatherDigits(const char* p, std::uint64_t& mantissa) {
    for (unsigned digit; (digit = static_cast<unsigned char>(*p) - unsigned{'0'}) <= 9; ++p)
        mantissa = mantissa * 10 + digit;
    return p;
}

// A plain decimal lying wholly in the buffer, [+-]digits[.digits] up to a
// character that ends every word, read with its digits in one pass: the
// numbers of a large world's lists are nearly all of this form. Returns its
// token code, or -1 with the input untouched for anything else (any other
// word, a number with an exponent or running to the buffer's end), which the
// general rules then scan. The codes are those the word rules give the same
// text: digits alone are a decimal, a point makes a float even without
// digits, and a sign alone is an identifier.
int scanPlainDecimal(LexerState& lex, PlainDecimal& number) {
    const std::string& data = lex.input.data;
    const char* const start = data.data() + lex.input.pos;
    const char* const end = data.data() + data.size();
    const char* p = start;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    std::uint64_t mantissa = 0;
    const char* const integerStart = p;
    p = gatherDigits(p, mantissa);
    std::size_t digits = static_cast<std::size_t>(p - integerStart);
    std::size_t decimals = 0;
    const bool point = *p == '.';
    if (point) {
        const char* const fractionStart = ++p;
        p = gatherDigits(p, mantissa);
        decimals = static_cast<std::size_t>(p - fractionStart);
        digits += decimals;
    }
    if (p == end || kNumberKinds[static_cast<unsigned char>(*p)] != kWordEnd ||
        (!point && digits == 0))
        return -1;
    number = PlainDecimal{mantissa, digits, decimals, negative, point, true};
    takeToken(lex, static_cast<std::size_t>(p - start));
    return point ? krPElexFLT : krPElexDEC;
}

// ---------------------------------------------------------------------------
// Header lines

struct HeaderForm {
    std::array<std::string_view, 4> words; // empty words end the form
    int kind;
};

constexpr HeaderForm kHeaderForms[] = {
    {{"V1.0", "ascii"}, krPElexV10},
    {{"V2.0", "utf8"}, krPElexV20},
    {{"Draft", "#1", "V2.0", "utf8"}, krPElexVD1},
    {{"Draft", "#2", "V2.0", "utf8"}, krPElexVD2},
    {{"Draft", "#3", "V2.0", "utf8"}, krPElexVD3},
};

// Matches `text` at offset i; returns the offset after it, or 0.
std::size_t matchText(LexerState& lex, std::size_t i, std::string_view text) {
    for (char c : text)
        if (lex.input.peek(i++) != static_cast<unsigned char>(c))
            return 0;
    return i;
}

std::size_t skipBlanks(LexerState& lex, std::size_t i) {
    std::size_t start = i;
    while (hasClass(lex.input.peek(i), kBlank))
        ++i;
    return i > start ? i : 0;
}

// Length of the header line that starts here (up to, not including, the line
// feed), with its kind; 0 when this "#" does not begin a header.
std::size_t measureHeader(LexerState& lex, int& kind) {
    std::size_t afterMagic = matchText(lex, 0, "#VRML");
    if (afterMagic == 0)
        return 0;
    std::size_t formStart = skipBlanks(lex, afterMagic);
    if (formStart == 0)
        return 0;
    for (const HeaderForm& form : kHeaderForms) {
        std::size_t i = formStart;
        for (std::size_t w = 0; i != 0 && w < form.words.size() && !form.words[w].empty(); ++w) {
            if (w > 0)
                i = skipBlanks(lex, i);
            if (i != 0)
                i = matchText(lex, i, form.words[w]);
        }
        if (i == 0)
            continue;
        while (lex.input.peek(i) != kEndOfInput && lex.input.peek(i) != '\n')
            ++i;
        kind = form.kind;
        return i;
    }
    return 0;
}

// A "#VRML" line that is no header this reader knows, as far as it is shown
// in a report.
void rememberUnknownHeader(LexerState& lex) {
    constexpr std::size_t kShownLength = 80;
    std::string text;
    for (std::size_t i = 0; i < kShownLength; ++i) {
        const int c = lex.input.peek(i);
        if (c == kEndOfInput || c == '\n')
            break;
        text.push_back(static_cast<char>(c));
    }
    while (!text.empty() && hasClass(static_cast<unsigned char>(text.back()), kBlank))
        text.pop_back();
    lex.unknownHeader = std::move(text);
    lex.unknownHeaderLine = lex.line;
}

// "#": a header line, or a comment. Returns a token to hand out, or -1 to scan on.
int scanHash(LexerState& lex) {
    int kind = 0;
    if (std::size_t length = measureHeader(lex, kind)) {
        takeToken(lex, length);
        const std::string header(tokenText(lex));
        lex.headerSeen = true;
        if (krPFsetVRMLVersionType(kind, header.c_str()) != 0)
            return krPElexNULL;
        if (parserState().version != krGEversionVRML10 && krPF1to2dumpIsOnlyVrml10()) {
            krPFdumpError("This is not VRML1.0 file.\nVRML file: %s", krPFgetFileName());
            krPFcountFailureReport();
            return krPElexNULL;
        }
        return -1;
    }
    if (!lex.headerSeen && lex.unknownHeader.empty() && matchText(lex, 0, "#VRML") != 0)
        rememberUnknownHeader(lex);
    lex.input.next();
    return krPFyySkipComment() != 0 ? krPElexEOF : -1;
}

// The end of the run of spaces at p. Indentation comes in runs of several
// spaces, so they are passed over eight at a time while eight bytes are left.
const char* skipSpaceRun(const char* p, const char* end) {
    constexpr std::uint64_t kEightSpaces = 0x2020202020202020ull;
    while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        if (const std::uint64_t other = word ^ kEightSpaces; other != 0) {
            // The lowest differing byte is the first one on a little-endian machine.
            if constexpr (std::endian::native == std::endian::little)
                return p + (std::countr_zero(other) >> 3);
            break;
        }
        p += 8;
    }
    while (*p == ' ')
        ++p;
    return p;
}

// Line feeds and indentation are much of a large world's bytes: they are
// skipped in the buffer, not one byte per trip through the token switch. The
// input is a std::string, so the zero after its last byte, which is never
// skipped, ends every run without a test of the position.
[[gnu::always_inline]] inline void skipSpaces(LexerState& lex) {
    const unsigned char skipped = lex.commasIgnored ? kSkipped | kComma : kSkipped;
    for (;;) {
        const std::string& data = lex.input.data;
        const char* const begin = data.data();
        const char* const end = begin + data.size();
        const char* p = begin + lex.input.pos;
        unsigned long lines = 0;
        for (;; ++p) {
            const unsigned char c = static_cast<unsigned char>(*p);
            if (c == ' ')
                continue;
            if (c == '\n') {
                ++lines;
                p = skipSpaceRun(p + 1, end) - 1;
            } else if ((kCharClasses[c] & skipped) == 0) {
                break;
            }
        }
        lex.line += lines;
        lex.input.pos = static_cast<std::size_t>(p - begin);
        if (p != end || !lex.input.readChunk())
            return;
    }
}

int scanToken(LexerState& lex) {
    for (;;) {
        lex.last.taken = false;
        skipSpaces(lex);
        int c = lex.input.peek();
        // Words first: they are most tokens, and no rule below takes their characters.
        if (hasClass(c, kIdentifier))
            return scanWord(lex);
        switch (c) {
        case kEndOfInput:
            return krPElexEOF;
        case '{':
            takeToken(lex, 1);
            return krPElexOB1;
        case '}':
            takeToken(lex, 1);
            return krPElexCB1;
        case '[':
            takeToken(lex, 1);
            return krPElexOB2;
        case ']':
            takeToken(lex, 1);
            return krPElexCB2;
        case '(':
            lex.inBitMask = true;
            takeToken(lex, 1);
            return krPElexOB3;
        case ')':
            lex.inBitMask = false;
            takeToken(lex, 1);
            return krPElexCB3;
        case '|':
            // The standard separator of a bit mask's words: (SIDES | BOTTOM).
            if (!lex.inBitMask)
                skipStrayCharacters(lex);
            else
                lex.input.next();
            continue;
        case '"':
            takeToken(lex, 1);
            return krPElexDQC;
        case ',':
            takeToken(lex, 1);
            return krPElexCMA;
        case '#': {
            int token = scanHash(lex);
            if (token >= 0)
                return token;
            continue;
        }
        default:
            if (hasClass(c, kIdentifier))
                return scanWord(lex);
            skipStrayCharacters(lex);
            continue;
        }
    }
}

constexpr std::string_view kTokenNames[] = {
    "krPElexNULL", "krPElexDEC", "krPElexHEX", "krPElexFLT", "krPElexCHR", "krPElexSTR",
    "krPElexOB1",  "krPElexCB1", "krPElexOB2", "krPElexCB2", "krPElexOB3", "krPElexCB3",
    "krPElexDQC",  "krPElexCMA", "krPElexFLD", "krPElexEVT", "krPElexUSE", "krPElexPRO",
    "krPElexEXT",  "krPElexROU", "krPElexTOX", "krPElexISX", "krPElexNUL", "krPElexXF1",
    "krPElexDF1",  "krPElexDF2", "krPElexV10", "krPElexV20", "krPElexVD1", "krPElexVD2",
    "krPElexVD3",  "krPElexEOF",
};

// A gzip file read as text is a screen of raw-byte warnings; one message
// says what it is instead, and the reading fails.
bool isCompressed(LexerState& lex) {
    if (lex.magicChecked)
        return false;
    lex.magicChecked = true;
    if (lex.input.pos != 0 || lex.input.peek(0) != 0x1f || lex.input.peek(1) != 0x8b)
        return false;
    krPFerror("krPFyyFread", "the file is compressed (gzip); unpack it with gunzip first.");
    lex.input.exhausted = true;
    lex.input.data.clear();
    lex.input.pos = 0;
    return true;
}

} // namespace

bool krPFyyNothingRead() {
    LexerState& lex = readState().lexer;
    return lex.input.exhausted && !lex.input.anythingRead;
}

void krPFyyInit() {
    LexerState& lex = readState().lexer;
    forgetLastToken(lex);
    lex.line = 1;
    lex.input.discardBuffer();
    lex.token.clear();
}

int krPFyyFopen(const char* fileName) {
    LexerState& lex = readState().lexer;
    forgetFormatText(lex);
    if (fileName == nullptr)
        return -1;
    std::FILE* file = std::fopen(fileName, "rb");
    if (file == nullptr)
        return -1;
    if (lex.input.file != nullptr)
        std::fclose(lex.input.file);
    forgetLastToken(lex);
    lex.input.file = file;
    lex.input.fileName = fileName;
    lex.input.discardBuffer();
    lex.inBitMask = false;
    lex.magicChecked = false;
    lex.headerSeen = false;
    lex.unknownHeader.clear();
    lex.unknownHeaderLine = 0;
    return 0;
}

void krPFyyFclose() {
    LexerState& lex = readState().lexer;
    forgetLastToken(lex);
    if (lex.input.file != nullptr) {
        std::fclose(lex.input.file);
        lex.input.file = nullptr;
        lex.input.discardBuffer();
    }
    forgetFormatText(lex);
}

namespace {

// Scans the next token, or hands out again the one pushed straight back. Its
// text is then at lex.last.start..end in the input when lex.last.taken, and
// empty otherwise, except after a refused gzip file (`compressed`), where the
// token text stays what it was. With `number`, a plain decimal is read with
// its digits there.
[[gnu::always_inline]] inline int readNextToken(LexerState& lex, bool commasIgnored,
                                                bool& compressed, PlainDecimal* number) {
    compressed = false;
    if (lex.last.pushedBack && lex.input.pos == lex.last.start) {
        lex.input.pos = lex.last.end;
        lex.last.pushedBack = false;
        return lex.last.code;
    }
    forgetLastToken(lex);
    if (!lex.magicChecked && isCompressed(lex)) {
        compressed = true;
        return krPElexNULL;
    }
    lex.commasIgnored = commasIgnored;
    int token = -1;
    if (number != nullptr) {
        skipSpaces(lex);
        token = scanPlainDecimal(lex, *number);
    }
    if (token < 0)
        token = scanToken(lex);
    lex.commasIgnored = false;
    if (lex.last.taken) {
        lex.last.replayable = true;
        lex.last.code = token;
        lex.last.end = lex.input.pos;
    }
    return token;
}

// Where the text of the token readNextToken gave lies.
std::string_view readTokenText(const LexerState& lex, bool compressed) {
    if (compressed)
        return lex.token.view();
    if (lex.last.taken)
        return std::string_view(lex.input.data.data() + lex.last.start,
                                lex.last.end - lex.last.start);
    return std::string_view();
}

} // namespace

int krPFyyReadToken(std::string_view* text, unsigned long* line, bool commasIgnored) {
    LexerState& lex = readState().lexer;
    bool compressed = false;
    const int token = readNextToken(lex, commasIgnored, compressed, nullptr);
    if (text != nullptr)
        *text = readTokenText(lex, compressed);
    if (line != nullptr)
        *line = lex.line;
    return token;
}

int krPFyyReadNumber(std::string_view* text, unsigned long* line, bool commasIgnored,
                     PlainDecimal* number) {
    LexerState& lex = readState().lexer;
    number->known = false;
    bool compressed = false;
    const int token = readNextToken(lex, commasIgnored, compressed, number);
    *text = readTokenText(lex, compressed);
    *line = lex.line;
    return token;
}

int krPFyyFread(const char** text, unsigned int* length, unsigned long* line) {
    LexerState& lex = readState().lexer;
    bool compressed = false;
    const int token = readNextToken(lex, false, compressed, nullptr);
    if (!compressed) {
        if (lex.last.taken)
            copyTokenText(lex);
        else
            lex.token.clear();
    }
    if (text != nullptr)
        *text = lex.token.c_str();
    if (length != nullptr)
        *length = static_cast<unsigned int>(lex.token.size());
    if (line != nullptr)
        *line = lex.line;
    return token;
}

int krPFyyInput() {
    LexerState& lex = readState().lexer;
    forgetLastToken(lex);
    for (;;) {
        int c = lex.input.next();
        if (c == '\r')
            continue;
        if (c == '\n')
            ++lex.line;
        return c;
    }
}

void krPFyyUnput(const char* text, unsigned int length) {
    LexerState& lex = readState().lexer;
    if (text == nullptr || length == 0)
        return;
    // The input still holds the last token's bytes just before the read
    // position: stepping back over them leaves the input as putting the same
    // text back would.
    const LastToken& last = lex.last;
    if (last.replayable && !last.pushedBack && lex.input.pos == last.end &&
        last.end - last.start == length &&
        (text == lex.input.data.data() + last.start ||
         std::equal(text, text + length, lex.input.data.data() + last.start))) {
        lex.input.pos = last.start;
        lex.last.pushedBack = true;
        return;
    }
    forgetLastToken(lex);
    // The text may be the token buffer itself; copy before touching the input.
    std::string copy(text, length);
    lex.input.pushBack(copy);
}

int krPFyySkipComment() {
    LexerState& lex = readState().lexer;
    bool keep = !lex.hasFormatText;
    std::string comment = keep ? "#" : "";
    int c;
    while ((c = krPFyyInput()) != kEndOfInput) {
        if (keep && comment.size() < kFormatTextLimit)
            comment.push_back(static_cast<char>(c));
        if (c == '\n')
            break;
    }
    if (keep) {
        lex.formatText = std::move(comment);
        lex.hasFormatText = true;
    }
    return c == kEndOfInput ? -1 : 0;
}

int krPFyySkipNode() {
    int depth = 0;
    for (;;) {
        int c = krPFyyInput();
        if (c == kEndOfInput)
            return -1;
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (depth <= 1)
                return 0;
            --depth;
        }
    }
}

void krPFyyLineno() {
    LexerState& lex = readState().lexer;
    ++lex.line;
}

unsigned long long krPFyyBytesPassed() {
    const LexerInput& input = readState().lexer.input;
    return input.dropped + input.pos;
}

unsigned long krPFyyGetLineno() {
    LexerState& lex = readState().lexer;
    return lex.line;
}

const char* krPFyyGetVrmlFileFormat() {
    LexerState& lex = readState().lexer;
    return lex.hasFormatText ? lex.formatText.c_str() : nullptr;
}

void krPFyyDebugMessage(const char* text, unsigned int length, int type, unsigned long line) {
    // Standard error, not standard output: the converter may be writing VRML there.
    char head[128];
    std::snprintf(head, sizeof head, "lineno: %lu\nyytype: %s\nyyleng: %u\nyytext: ", line,
                  krPFlexType2Str(type), length);
    krEmitDiagnostic(std::string(head) + (text != nullptr ? text : "") + "\n\n");
}

int krPFsetVRMLVersionType(int headerKind, const char* headerText) {
    switch (headerKind) {
    case krPElexV10:
        parserState().version = krGEversionVRML10;
        return 0;
    case krPElexV20:
    case krPElexVD3:
        parserState().version = krGEversionMovingWorlds;
        return 0;
    default:
        parserState().version = krGEversionUnknown;
        krPFmessage(__LINE__, __FILE__, 0, kMsgInvalidHeader,
                    headerText != nullptr ? headerText : "");
        return -1;
    }
}

const char* krPFlexType2Str(int type) {
    if (type < 0 || type >= static_cast<int>(std::size(kTokenNames)))
        return kTokenNames[0].data();
    return kTokenNames[type].data();
}

int krPFgetVRMLVersionType() {
    return parserState().version;
}

void krPFclearVRMLVersionType() {
    parserState().version = krGEversionUnknown;
}

bool krPFyyHeaderSeen() {
    LexerState& lex = readState().lexer;
    return lex.headerSeen;
}

const char* krPFyyUnknownHeader(unsigned long* line) {
    LexerState& lex = readState().lexer;
    if (lex.unknownHeader.empty())
        return nullptr;
    if (line != nullptr)
        *line = lex.unknownHeaderLine;
    return lex.unknownHeader.c_str();
}
