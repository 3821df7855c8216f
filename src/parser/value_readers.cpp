#include "value_readers.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/field_types.h"
#include "base/memory.h"
#include "base/mf_values.h"
#include "base/sf_values.h"
#include "dispatch.h"
#include "keywords.h"
#include "lexer.h"
#include "node_list.h"
#include "parser_messages.h"
#include "read_state.h"
#include "statements.h"

namespace {

constexpr int kEndOfInput = -1;
constexpr int kNoMemory = -5;
constexpr int kKinemationSwitch = -11;

// A token as it lies in the lexer's input: not terminated, and valid only
// until the next call into the lexer. Values are converted from it at once,
// so nothing is copied per token; most numbers come with their digits read.
struct Token {
    int code = 0;
    std::string_view text;
    unsigned long line = 0;
    PlainDecimal number;
};

// Where the reader ignores comma tokens, the lexer passes over commas as
// blanks instead of handing each one out.
enum class Commas { Ignored, Seen };

Token nextToken(Commas commas) {
    Token token;
    const bool ignored = commas == Commas::Ignored;
    // A comma the statement reader looked at and put back comes again as a
    // token whatever the lexer is asked.
    do
        token.code = krPFyyReadNumber(&token.text, &token.line, ignored, &token.number);
    while (ignored && token.code == krPElexCMA);
    return token;
}

void pushBack(const Token& token) {
    krPFyyUnput(token.text.data(), static_cast<unsigned int>(token.text.size()));
}

bool endsInput(int code) {
    return code == krPElexNULL || code == krPElexEOF;
}

bool isNumber(int code) {
    return code == krPElexDEC || code == krPElexHEX || code == krPElexFLT;
}

bool isInteger(int code) {
    return code == krPElexDEC || code == krPElexHEX;
}

bool startsStatement(int code) {
    return code == krPElexCHR || code == krPElexUSE || code == krPElexPRO || code == krPElexROU ||
           code == krPElexDF1 || code == krPElexDF2;
}

bool isDropped(const VpFieldList* field) {
    return field->fieldId == krGEfieldFields;
}

// A record whose type has no set slot keeps nothing, so the reader must not
// hand heap parts over to it.
bool hasSetSlot(const VpNodeList* record) {
    const VpNodeReader* row = krPFnodeReader(record->type);
    return row != nullptr && row->set != nullptr;
}

// Hands a value without heap parts to the set slot, unless it is dropped.
int handOverPlain(VpNodeList* record, VpFieldList* field, void* value) {
    if (isDropped(field))
        return 0;
    return krPFsetNode(record, field, value);
}

// Hands a value with heap parts over; `release` frees them whenever the set
// slot did not take them.
template <typename Release>
int handOverOwned(VpNodeList* record, VpFieldList* field, void* value, Release release,
                  bool keptOnSwitch = false) {
    if (isDropped(field) || !hasSetSlot(record)) {
        release();
        return 0;
    }
    int result = krPFsetNode(record, field, value);
    bool taken = result == 0 || (keptOnSwitch && result == kKinemationSwitch);
    if (!taken)
        release();
    return result;
}

// --- Numbers -------------------------------------------------------------------

// The next token, which `accepts` must take; its text is in `token`. A
// token that cannot be (part of) the value fails it: passing over it would
// take a number of the next field, or of the next node, for this one.
template <typename Accepts> int expectToken(Token& token, Accepts accepts) {
    token = nextToken(Commas::Ignored);
    if (endsInput(token.code))
        return kEndOfInput;
    return accepts(token.code) ? 0 : -1;
}

// A single value may stand in brackets, as a list of one ("style [ BOLD ]").
// Reads the "[" if there is one; `bracketed` tells closeSingleValue.
int openSingleValue(bool& bracketed) {
    const Token token = nextToken(Commas::Ignored);
    if (endsInput(token.code))
        return kEndOfInput;
    bracketed = token.code == krPElexOB2;
    if (!bracketed)
        pushBack(token);
    return 0;
}

int closeSingleValue(bool bracketed) {
    if (!bracketed)
        return 0;
    Token token;
    return expectToken(token, [](int code) { return code == krPElexCB2; });
}

// Reads a single value with `read`, in brackets or without.
template <typename Read> int readSingleValue(Read read) {
    bool bracketed = false;
    if (int result = openSingleValue(bracketed); result != 0)
        return result;
    if (int result = read(); result != 0)
        return result;
    return closeSingleValue(bracketed);
}

// The conversions of a token into a value: the same values, refusals and
// messages as converting its text, which is left for what the lexer could
// not read as a plain decimal.
int convertFloat(const Token& token, double* value) {
    if (token.number.known && plainDecimalToFloat(token.number, value))
        return 0;
    return textToFloat(token.text, value);
}

int convertInt32(const Token& token, std::int32_t* value) {
    std::int64_t integer = 0;
    if (token.number.known && plainDecimalToInteger(token.number, &integer)) {
        *value = static_cast<std::int32_t>(integer);
        return 0;
    }
    return textToInt32(token.text, value);
}

int convertBool(const Token& token, KrSFBool* value) {
    int converted = 0;
    if (krPFstr2SFBool(std::string(token.text).c_str(), &converted) != 0)
        return -1;
    *value = converted;
    return 0;
}

int readDoubles(double* values, int count) {
    for (int i = 0; i < count; ++i) {
        Token token;
        if (int result = expectToken(token, isNumber); result != 0)
            return result;
        if (convertFloat(token, &values[i]) != 0)
            return -1;
    }
    return 0;
}

// --- Fixed-size values ----------------------------------------------------------

// The set slot copies the value during the call; it lives no longer.
template <typename Record, int Count> int readTuple(VpNodeList* record, VpFieldList* field) {
    static_assert(sizeof(Record) == Count * sizeof(double));
    Record value{};
    double numbers[Count];
    if (int result = readSingleValue([&] { return readDoubles(numbers, Count); }); result != 0)
        return result;
    std::memcpy(&value, numbers, sizeof numbers);
    return handOverPlain(record, field, &value);
}

// --- Lists ---------------------------------------------------------------------

// The elements of the list being read, collected in fixed chunks and copied
// once into an array of their exact size at the end. Growing one array
// instead copies a mesh's points again at every doubling and touches twice
// the fresh memory. The first chunk is kept from list to list, so that the
// many short lists allocate nothing but their array; the chunks of a long
// list are small enough for the heap to take back and hand out again.
// Nothing reads a list while reading another, so one first chunk per element
// type serves.
template <typename Element> class ListElements {
  public:
    ListElements() : next_(firstChunk()), chunkEnd_(next_ + kChunkElements) {}
    ListElements(const ListElements&) = delete;
    ListElements& operator=(const ListElements&) = delete;

    void push_back(const Element& element) {
        if (next_ == chunkEnd_) [[unlikely]]
            addChunk();
        *next_++ = element;
    }

    // Hands the elements over as a heap array of the list's own type.
    template <typename List>
    int build(List& list, const char* warningName, const char* warningText) {
        list = List{0, nullptr};
        const std::size_t inLast = kChunkElements - static_cast<std::size_t>(chunkEnd_ - next_);
        const std::size_t count = more_.size() * kChunkElements + inLast;
        if (count == 0)
            return 0;
        auto* array = count <= kMostElements
                          ? static_cast<Element*>(krMalloc(count * sizeof(Element)))
                          : nullptr;
        if (array == nullptr) {
            krPFwarning(warningName, "%s", warningText);
            return kNoMemory;
        }
        Element* to = array;
        const Element* chunk = firstChunk();
        for (const std::unique_ptr<Element[]>& full : more_) {
            to = std::copy_n(chunk, kChunkElements, to);
            chunk = full.get();
        }
        std::copy_n(chunk, inLast, to);
        list = List{static_cast<int32_t>(count), array};
        return 0;
    }

  private:
    static constexpr std::size_t kChunkElements = (std::size_t{32} << 10) / sizeof(Element);
    // A list's count is an int32_t.
    static constexpr std::size_t kMostElements = std::numeric_limits<int32_t>::max();

    static Element* firstChunk() {
        static const std::unique_ptr<Element[]> chunk =
            std::make_unique_for_overwrite<Element[]>(kChunkElements);
        return chunk.get();
    }

    [[gnu::noinline]] void addChunk() {
        more_.push_back(std::make_unique_for_overwrite<Element[]>(kChunkElements));
        next_ = more_.back().get();
        chunkEnd_ = next_ + kChunkElements;
    }

    Element* next_;
    Element* chunkEnd_;
    std::vector<std::unique_ptr<Element[]>> more_; // the chunks after the first, in order
};

// The list rule shared by every MF reader: "[" opens, "]" closes, and without
// a bracket the first complete element is the whole value. `element` is
// given each other token and returns how many elements it completed (0 or
// 1), or a negative result: a token that is no part of an element fails the
// list, since the values after it would shift into the wrong elements. `commas` tells whether the element reader would
// ignore a comma token now.
template <typename Element, typename CommaUse>
int readListTokens(Element element, CommaUse commas) {
    bool bracketed = false;
    for (;;) {
        Token token = nextToken(commas());
        if (endsInput(token.code)) {
            if (bracketed && token.code == krPElexEOF)
                readState().listOpenAtEnd = true;
            return kEndOfInput;
        }
        if (token.code == krPElexOB2) {
            // A list holds values, not lists.
            if (bracketed)
                return -1;
            bracketed = true;
            continue;
        }
        if (token.code == krPElexCB2 && bracketed)
            return element(Token{krPElexCB2, {}, token.line, {}}) < 0 ? -1 : 0;
        int completed = element(token);
        if (completed < 0)
            return completed;
        if (completed > 0 && !bracketed)
            return 0;
    }
}

template <typename List, typename Convert>
int readScalarList(VpNodeList* record, VpFieldList* field, Convert convert, bool (*accepts)(int),
                   const char* warningName, const char* warningText) {
    ListElements<typename List::Element> elements;
    int result = readListTokens(
        [&](const Token& token) {
            if (token.code == krPElexCB2)
                return 0;
            if (!accepts(token.code))
                return -1;
            typename List::Element value{};
            if (convert(token, &value) != 0)
                return -1;
            elements.push_back(value);
            return 1;
        },
        [] { return Commas::Ignored; });
    if (result != 0)
        return result;
    List list;
    if (int built = elements.build(list, warningName, warningText); built != 0)
        return built;
    return handOverOwned(record, field, &list, [&] { krFree(list.array); });
}

bool isBoolWord(int code) {
    return code == krPElexDEC || code == krPElexCHR;
}

// Tuples fill from numbers. A tuple cut short, by a comma or by the "]",
// fails the list: keeping it with zeros, or dropping it, would write points
// and colours the file does not hold.
template <typename List, int Count>
int readTupleList(VpNodeList* record, VpFieldList* field, const char* warningName,
                  const char* warningText) {
    static_assert(sizeof(typename List::Element) == Count * sizeof(double));
    ListElements<typename List::Element> elements;
    double tuple[Count] = {};
    int filled = 0;
    auto append = [&] {
        typename List::Element value;
        std::memcpy(&value, tuple, sizeof tuple);
        elements.push_back(value);
        std::fill(std::begin(tuple), std::end(tuple), 0.0);
        filled = 0;
    };
    int result = readListTokens(
        [&](const Token& token) {
            if (token.code == krPElexCB2)
                return filled == 0 ? 0 : -1;
            if (!isNumber(token.code))
                return -1;
            if (convertFloat(token, &tuple[filled]) != 0)
                return -1;
            if (++filled < Count)
                return 0;
            append();
            return 1;
        },
        // A comma between tuples separates them; inside one it cuts it short.
        [&] { return filled == 0 ? Commas::Ignored : Commas::Seen; });
    if (result != 0)
        return result;
    List list;
    if (int built = elements.build(list, warningName, warningText); built != 0)
        return built;
    return handOverOwned(record, field, &list, [&] { krFree(list.array); });
}

// --- Node values ------------------------------------------------------------------

// The first record a statement read inside `owner` adds.
VpNodeList* firstAddedAfter(const VpNodeList* owner) {
    const VpNodeList* last = owner->lastOfSubtree != nullptr ? owner->lastOfSubtree : owner;
    return last->next;
}

// Reads one statement in the given mode and makes the records it added a
// node value owned by `owner`; returns the last record, or null.
int readNodeStatement(VpNodeList* owner, int mode, VpSFNode* value, VpNodeList** last) {
    *last = nullptr;
    krPFinitSFNode(value);
    int result = krPFreadNode(mode);
    krPFsetCurrVpNodeList(owner);
    if (result != 0)
        return result;
    *last = krPFsetSFNode(value, owner, firstAddedAfter(owner));
    return 0;
}

// --- Bit masks ----------------------------------------------------------------------

struct BitMaskWord {
    std::string_view name;
    KrSFBitMask mask;
};

// First row of equal text wins (NONE and ALL share a mask; order matters only
// for equal words, which the table does not have).
constexpr BitMaskWord kBitMaskWords[] = {
    {"ALL", 0x1},
    {"SIDES", 0x2},
    {"BOTTOM", 0x8},
    {"TOP", 0x4},
    {"NONE", 0x1},
    {"BOLD", 0x4},
    {"ITALIC", 0x8},
    {"KEY", 0x3},
    {"BUTTON", 0x1F8},
    {"BUTTON_UP", 0xA8},
    {"BUTTON_DOWN", 0x150},
    {"KEY_UP", 0x2},
    {"DELETE_WORLD", 0x2000000},
    {"LEFT_BUTTON_UP", 0x8},
    {"LEFT_BUTTON_DOWN", 0x10},
    {"MIDDLE_BUTTON_UP", 0x20},
    {"MIDDLE_BUTTON_DOWN", 0x40},
    {"RIGHT_BUTTON_UP", 0x80},
    {"RIGHT_BUTTON_DOWN", 0x100},
    {"WORLD_IN", 0x200},
    {"WORLD_OUT", 0x400},
    {"CREATE_NOTIFY", 0x800},
    {"COLLISION", 0x4},
    {"KEY_DOWN", 0x1},
    {"IDLE_WARNING", 0x800000},
    {"DELETE_NOTIFY", 0x1000},
    {"TIME_OUT", 0x2000},
    {"FRAME", 0x4000},
    {"DRAG", 0x8000},
    {"PICK", 0x10000},
    {"GRAB", 0x20000},
    {"RELEASE", 0x40000},
    {"CREATE_WORLD", 0x80000},
    {"APPL_SPECIFIC", 0x100000},
    {"MYSELF", 0x200000},
    {"SET_ATTRIBUTE", 0x400000},
    {"DISCONNECT", 0x1000000},
};

KrSFBitMask str2KrSFBitMask(const Token& word) {
    for (const BitMaskWord& row : kBitMaskWords)
        if (row.name == word.text)
            return row.mask;
    krPFverboseWarning("str2KrSFBitMask", "Syntax error: Line %lu: Invalid SFBitMask value '%s'.",
                       word.line, std::string(word.text).c_str());
    return 0;
}

// --- Copy and free -------------------------------------------------------------------

// Copies warn under the name of the type's copy operation.
constexpr const char* kCopyNames[] = {
    "",
    "krPFcopySFBool",
    "krPFcopyMFBool",
    "krPFcopySFColor",
    "krPFcopyMFColor",
    "krPFcopySFFloat",
    "krPFcopyMFFloat",
    "krPFcopySFInt32",
    "krPFcopyMFInt32",
    "krPFcopySFNode",
    "krPFcopyMFNode",
    "krPFcopySFRotation",
    "krPFcopyMFRotation",
    "krPFcopySFString",
    "krPFcopyMFString",
    "krPFcopySFTime",
    "krPFcopyMFTime",
    "krPFcopySFVec2f",
    "krPFcopyMFVec2f",
    "krPFcopySFVec3f",
    "krPFcopyMFVec3f",
    "krPFcopySFImage",
    "krPFcopySFEnum",
    "krPFcopySFMatrix",
    "krPFcopySFBitMask",
};

template <typename Record>
void* copyRecord(const void* value, const char* functionName, const char* what) {
    auto* copy = static_cast<Record*>(krMalloc(sizeof(Record)));
    if (copy == nullptr) {
        krPFwarning(functionName, "cannot allocate memory for %s.", what);
        return nullptr;
    }
    std::memcpy(copy, value, sizeof(Record));
    return copy;
}

void releaseRecord(void* value) {
    krFree(value);
}

template <typename Record, int Type> void* copyFixed(const void* value) {
    return copyRecord<Record>(value, kCopyNames[Type], "structMF");
}

void* copyString(const void* value) {
    return const_cast<void*>(value);
}

void* copyEnum(const void* value) {
    char* copy = krStrdup(static_cast<const char*>(value));
    if (copy == nullptr)
        krPFwarning("krPFcopySFEnum", "cannot allocate memory for KrSFEnum.");
    return copy;
}

void* copyImage(const void* value) {
    return copyRecord<KrSFImage>(value, kCopyNames[krGEsfImage], "KrSFImage");
}

void releaseImage(void* value) {
    if (value != nullptr)
        krFree(static_cast<KrSFImage*>(value)->pixels);
    krFree(value);
}

void* copyNode(const void* value) {
    auto* copy = static_cast<VpSFNode*>(krMalloc(sizeof(VpSFNode)));
    if (copy == nullptr) {
        krPFwarning("krPFcopySFNode", "cannot allocate memory for VpSFNode.");
        return nullptr;
    }
    *copy = *static_cast<const VpSFNode*>(value);
    return copy;
}

void releaseNode(void* value) {
    if (value == nullptr)
        return;
    krPFclearSFNode(static_cast<VpSFNode*>(value));
    krFree(value);
}

template <typename List> constexpr const char* kListName = "";
template <> constexpr const char* kListName<KrMFBool> = "KrMFBool";
template <> constexpr const char* kListName<KrMFColor> = "KrMFColor";
template <> constexpr const char* kListName<KrMFFloat> = "KrMFFloat";
template <> constexpr const char* kListName<KrMFInt32> = "KrMFInt32";
template <> constexpr const char* kListName<KrMFRotation> = "KrMFRotation";
template <> constexpr const char* kListName<KrMFString> = "KrMFString";
template <> constexpr const char* kListName<KrMFTime> = "KrMFTime";
template <> constexpr const char* kListName<KrMFVec2f> = "KrMFVec2f";
template <> constexpr const char* kListName<KrMFVec3f> = "KrMFVec3f";
template <> constexpr const char* kListName<VpMFNode> = "VpMFNode";

template <typename List, int Type> void* copyList(const void* value) {
    return copyRecord<List>(value, kCopyNames[Type], kListName<List>);
}

template <typename List> void releaseList(void* value) {
    if (value != nullptr)
        krFree(static_cast<List*>(value)->array);
    krFree(value);
}

void releaseStringList(void* value) {
    auto* list = static_cast<KrMFString*>(value);
    if (list == nullptr)
        return;
    for (int i = 0; i < list->count; ++i)
        krFree(list->array[i]);
    krFree(list->array);
    krFree(list);
}

void releaseNodeList(void* value) {
    auto* list = static_cast<VpMFNode*>(value);
    if (list != nullptr)
        krFree(list->nodes);
    krFree(list);
}

constexpr std::array<VpValueOperations, 25> kValueOperations = {{
    {nullptr, nullptr},
    {copyFixed<KrSFBool, krGEsfBool>, releaseRecord},           // SFBool
    {copyList<KrMFBool, krGEmfBool>, releaseList<KrMFBool>},    // MFBool
    {copyFixed<KrSFColor, krGEsfColor>, releaseRecord},         // SFColor
    {copyList<KrMFColor, krGEmfColor>, releaseList<KrMFColor>}, // MFColor
    {copyFixed<KrSFFloat, krGEsfFloat>, releaseRecord},         // SFFloat
    {copyList<KrMFFloat, krGEmfFloat>, releaseList<KrMFFloat>}, // MFFloat
    {copyFixed<KrSFInt32, krGEsfInt32>, releaseRecord},         // SFInt32
    {copyList<KrMFInt32, krGEmfInt32>, releaseList<KrMFInt32>}, // MFInt32
    {copyNode, releaseNode},                                    // SFNode
    {copyList<VpMFNode, krGEmfNode>, releaseNodeList},          // MFNode
    {copyFixed<KrSFRotation, krGEsfRotation>, releaseRecord},   // SFRotation
    {copyList<KrMFRotation, krGEmfRotation>, releaseList<KrMFRotation>},
    {copyString, releaseRecord},                                // SFString
    {copyList<KrMFString, krGEmfString>, releaseStringList},    // MFString
    {copyFixed<KrSFTime, krGEsfTime>, releaseRecord},           // SFTime
    {copyList<KrMFTime, krGEmfTime>, releaseList<KrMFTime>},    // MFTime
    {copyFixed<KrSFVec2f, krGEsfVec2f>, releaseRecord},         // SFVec2f
    {copyList<KrMFVec2f, krGEmfVec2f>, releaseList<KrMFVec2f>}, // MFVec2f
    {copyFixed<KrSFVec3f, krGEsfVec3f>, releaseRecord},         // SFVec3f
    {copyList<KrMFVec3f, krGEmfVec3f>, releaseList<KrMFVec3f>}, // MFVec3f
    {copyImage, releaseImage},                                  // SFImage
    {copyEnum, releaseRecord},                                  // SFEnum
    {copyFixed<KrSFMatrix, krGEsfMatrix>, releaseRecord},       // SFMatrix
    {copyFixed<KrSFBitMask, krGEsfBitMask>, releaseRecord},     // SFBitMask
}};

} // namespace

// --- Field record -------------------------------------------------------------------

void krPFclrVpFieldList(VpFieldList* field) {
    *field = VpFieldList{0, krGEfieldEmptyName, 0, nullptr, nullptr, 0};
}

void krPFinitVpFieldList(VpFieldList* field, char* nameBuffer) {
    krPFclrVpFieldList(field);
    field->name = nameBuffer;
    if (nameBuffer != nullptr)
        nameBuffer[0] = '\0';
}

// --- Single values --------------------------------------------------------------------

namespace {

// One token accepted by `accepts`, converted whole into a Value and handed
// to the record.
template <typename Value, typename Accepts>
int readSingle(VpNodeList* record, VpFieldList* field, Accepts accepts,
               int (*convert)(const Token&, Value*)) {
    Value value = 0;
    const int result = readSingleValue([&] {
        Token token;
        if (int expected = expectToken(token, accepts); expected != 0)
            return expected;
        return convert(token, &value) != 0 ? -1 : 0;
    });
    if (result != 0)
        return result;
    return handOverPlain(record, field, &value);
}

} // namespace

int krPFreadSFBool(VpNodeList* record, VpFieldList* field) {
    return readSingle<KrSFBool>(record, field, isBoolWord, convertBool);
}

int krPFreadSFInt32(VpNodeList* record, VpFieldList* field) {
    return readSingle<KrSFInt32>(record, field, isInteger, convertInt32);
}

int krPFreadSFFloat(VpNodeList* record, VpFieldList* field) {
    return readSingle<KrSFFloat>(record, field, isNumber, convertFloat);
}

int krPFreadSFTime(VpNodeList* record, VpFieldList* field) {
    return readSingle<KrSFTime>(record, field, isNumber, convertFloat);
}

int krPFreadSFColor(VpNodeList* record, VpFieldList* field) {
    return readTuple<KrSFColor, 3>(record, field);
}

int krPFreadSFVec2f(VpNodeList* record, VpFieldList* field) {
    return readTuple<KrSFVec2f, 2>(record, field);
}

int krPFreadSFVec3f(VpNodeList* record, VpFieldList* field) {
    return readTuple<KrSFVec3f, 3>(record, field);
}

int krPFreadSFRotation(VpNodeList* record, VpFieldList* field) {
    return readTuple<KrSFRotation, 4>(record, field);
}

int krPFreadSFMatrix(VpNodeList* record, VpFieldList* field) {
    KrSFMatrix matrix;
    krGFinitSFMatrix(&matrix);
    double numbers[16];
    if (int result = readSingleValue([&] { return readDoubles(numbers, 16); }); result != 0)
        return result;
    std::memcpy(matrix.m, numbers, sizeof numbers);
    return handOverPlain(record, field, &matrix);
}

namespace {

// A quoted string after its opening quote, or the token's own text.
int readStringToken(const Token& token, char** text) {
    if (token.code == krPElexDQC)
        return krPFreadSTR(text);
    return krPFnewSFString(token.text.data(), static_cast<unsigned int>(token.text.size()),
                           token.line, text);
}

} // namespace

int krPFreadSFString(VpNodeList* record, VpFieldList* field) {
    // A comma is a string value here.
    Token token = nextToken(Commas::Seen);
    if (endsInput(token.code))
        return kEndOfInput;
    char* text = nullptr;
    if (int result = readStringToken(token, &text); result != 0)
        return result;
    return handOverOwned(
        record, field, text, [&] { krFree(text); }, true);
}

int krPFreadSFEnum(VpNodeList* record, VpFieldList* field) {
    std::string word;
    const int result = readSingleValue([&] {
        Token token;
        if (int expected = expectToken(token, [](int code) { return code == krPElexCHR; });
            expected != 0)
            return expected;
        word = token.text;
        return 0;
    });
    if (result != 0)
        return result;
    return handOverPlain(record, field, word.data());
}

int krPFreadSFBitMask(VpNodeList* record, VpFieldList* field) {
    KrSFBitMask mask = 0;
    const int result = readSingleValue([&] {
        bool inParentheses = false;
        for (;;) {
            Token token = nextToken(Commas::Ignored);
            if (endsInput(token.code))
                return kEndOfInput;
            if (token.code == krPElexOB3 && !inParentheses) {
                inParentheses = true;
                continue;
            }
            if (token.code == krPElexCB3 && inParentheses)
                return 0;
            if (token.code != krPElexCHR)
                return -1;
            mask |= str2KrSFBitMask(token);
            if (!inParentheses)
                return 0;
        }
    });
    if (result != 0)
        return result;
    return handOverPlain(record, field, &mask);
}

namespace {

// Width x height pixels, or -1 for a size no image can have. Sizes are
// worked out in 64 bits so that hostile headers cannot wrap into a short
// allocation.
int64_t pixelCount(const KrSFImage& image) {
    if (image.width < 0 || image.height < 0 || image.components < 0)
        return -1;
    constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();
    int64_t pixels = int64_t{image.width} * image.height;
    if (pixels > kLimit)
        return -1;
    int64_t bytes = pixels * std::max<int64_t>(image.components, 1);
    return bytes > kLimit ? -1 : pixels;
}

// A pixel holds one byte per component, so its word lies between 0 and
// this; an image has 1 to 4 components.
uint32_t largestPixel(int32_t components) {
    return components >= 4 ? UINT32_MAX : (uint32_t{1} << (8 * components)) - 1;
}

// Numbers after the last pixel belong to no field: they are read here, where
// it is known what they are, and left out with a warning.
void skipExtraPixels(unsigned long line) {
    long long extra = 0;
    Token token = nextToken(Commas::Ignored);
    for (; isInteger(token.code); token = nextToken(Commas::Ignored))
        ++extra;
    pushBack(token);
    if (extra > 0)
        krPFwarning("image", "line %lu: %lld pixel value%s more than the image's size; left out.",
                    line, extra, extra == 1 ? "" : "s");
}

// The header alone must not decide how much memory is taken: a few bytes can
// claim two thousand million pixels. The array grows with the pixels actually
// read, so its size stays in proportion to the input. A pixel above what
// its components can hold is clamped to it, with one warning for the image;
// a negative one is no pixel, and refuses the image.
int readImagePixels(KrSFImage& image, unsigned long line) {
    constexpr int64_t kFirstCapacity = 4096;
    int64_t count = pixelCount(image);
    if (count == 0) {
        skipExtraPixels(line);
        return 0;
    }
    if (count < 0) {
        krPFwarning("allocSFImagePixels", "cannot allocate memory for pixels of SFImage.");
        return kNoMemory;
    }
    if (image.components < 1 || image.components > 4) {
        krPFwarning("image", "line %lu: an image of %ld components; it may have 1 to 4.", line,
                    static_cast<long>(image.components));
        return -1;
    }
    const uint32_t largest = largestPixel(image.components);
    long long clamped = 0;
    int64_t capacity = 0;
    for (int64_t i = 0; i < count; ++i) {
        Token token;
        if (int result = expectToken(token, isInteger); result != 0)
            return result;
        if (i == capacity) {
            capacity = std::min(count, std::max(kFirstCapacity, 2 * capacity));
            // On failure the old array stays with the image, for its release.
            auto* grown = static_cast<uint32_t*>(krRealloc(image.pixels, capacity * sizeof(uint32_t)));
            if (grown == nullptr) {
                krPFwarning("allocSFImagePixels", "cannot allocate memory for pixels of SFImage.");
                return kNoMemory;
            }
            image.pixels = grown;
        }
        uint32_t& pixel = image.pixels[i];
        if (textToULong(token.text, &pixel) != 0)
            return -1;
        if (token.text.starts_with('-') && pixel != 0) {
            krPFwarning("image", "line %lu: the pixel value %.*s is negative.", token.line,
                        static_cast<int>(token.text.size()), token.text.data());
            return -1;
        }
        if (pixel > largest) {
            pixel = largest;
            ++clamped;
        }
    }
    if (clamped > 0)
        krPFwarning("image", "line %lu: %lld pixel value%s above 0x%lX; clamped to it.", line,
                    clamped, clamped == 1 ? "" : "s", static_cast<unsigned long>(largest));
    skipExtraPixels(line);
    return 0;
}

} // namespace

int krPFreadSFImage(VpNodeList* record, VpFieldList* field) {
    KrSFImage image;
    krPFinitSFImage(&image);
    int32_t header[3] = {};
    unsigned long line = 0;
    for (int32_t& word : header) {
        Token token;
        if (int result = expectToken(token, isInteger); result != 0)
            return result;
        if (textToInt32(token.text, &word) != 0)
            return -1;
        line = token.line;
    }
    image.width = header[0];
    image.height = header[1];
    image.components = header[2];
    auto release = [&image] {
        krFree(image.pixels);
        krPFinitSFImage(&image);
    };
    if (int result = readImagePixels(image, line); result != 0) {
        release();
        return result;
    }
    return handOverOwned(record, field, &image, release);
}

int krPFreadSFNode(VpNodeList* record, VpFieldList* field) {
    Token token;
    if (int result =
            expectToken(token, [](int code) { return code == krPElexNUL || startsStatement(code); });
        result != 0)
        return result;
    VpSFNode value;
    krPFinitSFNode(&value);
    VpNodeList* last = nullptr;
    if (token.code != krPElexNUL) {
        pushBack(token);
        if (int result = readNodeStatement(record, krPEreadSFNode, &value, &last); result != 0)
            return result;
    }
    int result = krPFsetNode(record, field, &value);
    if (result == 0 && last != nullptr)
        record->lastOfSubtree = last;
    return result;
}

// --- Lists ----------------------------------------------------------------------------

int krPFreadMFBool(VpNodeList* record, VpFieldList* field) {
    return readScalarList<KrMFBool>(record, field, convertBool, isBoolWord, "allocMFBool",
                                    "cannot allocate memory for bools in KrMFBool.");
}

int krPFreadMFInt32(VpNodeList* record, VpFieldList* field) {
    return readScalarList<KrMFInt32>(record, field, convertInt32, isInteger, "allocMFInt32",
                                     "cannot allocate memory for KrMFInt32.");
}

int krPFreadMFFloat(VpNodeList* record, VpFieldList* field) {
    return readScalarList<KrMFFloat>(record, field, convertFloat, isNumber, "allocMFFloat",
                                     "cannot allocate memory for KrMFFloat.");
}

int krPFreadMFTime(VpNodeList* record, VpFieldList* field) {
    return readScalarList<KrMFTime>(record, field, convertFloat, isNumber, "allocMFTime",
                                    "cannot allocate memory for times of KrMFTime.");
}

int krPFreadMFColor(VpNodeList* record, VpFieldList* field) {
    return readTupleList<KrMFColor, 3>(record, field, "allocMFColor",
                                       "cannot allocate memory for colors in KrMFColor.");
}

int krPFreadMFVec2f(VpNodeList* record, VpFieldList* field) {
    return readTupleList<KrMFVec2f, 2>(record, field, "allocMFVec2f",
                                       "cannot allocate memory for vecs of KrMFVec2f.");
}

int krPFreadMFVec3f(VpNodeList* record, VpFieldList* field) {
    return readTupleList<KrMFVec3f, 3>(record, field, "allocMFVec3f",
                                       "cannot allocate memory for vecs of KrMFVec3f.");
}

int krPFreadMFRotation(VpNodeList* record, VpFieldList* field) {
    return readTupleList<KrMFRotation, 4>(record, field, "allocMFRotation",
                                          "cannot allocate memory for rotations of KrMFRotation.");
}

int krPFreadMFString(VpNodeList* record, VpFieldList* field) {
    KrMFString list{0, nullptr};
    auto release = [&] {
        for (int i = 0; i < list.count; ++i)
            krFree(list.array[i]);
        krFree(list.array);
        list = KrMFString{0, nullptr};
    };
    int result = readListTokens(
        [&](const Token& token) {
            if (token.code == krPElexCB2 || token.code == krPElexCMA)
                return 0;
            // Braces and brackets belong to the nodes and lists around the
            // value; taken as strings, they would leave them unclosed.
            if (token.code == krPElexOB1 || token.code == krPElexCB1 || token.code == krPElexOB2)
                return -1;
            char* text = nullptr;
            if (int read = readStringToken(token, &text); read != 0)
                return read;
            if (krGFaddMFString(&list, text) != 0) {
                krFree(text);
                krPFwarning("allocMFString", "cannot allocate memory for strings of KrMFString.");
                return kNoMemory;
            }
            return 1;
        },
        [] { return Commas::Ignored; });
    if (result != 0) {
        release();
        return result;
    }
    return handOverOwned(record, field, &list, release, true);
}

int krPFreadMFNode(VpNodeList* record, VpFieldList* field) {
    VpMFNode list;
    krPFinitMFNode(&list);
    bool bracketed = false;
    int result = 0;
    for (;;) {
        Token token = nextToken(Commas::Ignored);
        if (endsInput(token.code)) {
            if (bracketed && token.code == krPElexEOF)
                readState().listOpenAtEnd = true;
            result = kEndOfInput;
            break;
        }
        if (token.code == krPElexOB2 && !bracketed) {
            bracketed = true;
            continue;
        }
        if ((token.code == krPElexCB2 && bracketed) || (token.code == krPElexNUL && !bracketed))
            break;
        if (token.code == krPElexNUL)
            continue;
        // Anything else is no node: reading on past it would take the nodes
        // after it into the wrong list.
        if (!startsStatement(token.code)) {
            result = -1;
            break;
        }
        pushBack(token);
        VpSFNode element;
        VpNodeList* last = nullptr;
        result = readNodeStatement(record, krPEreadMFNode, &element, &last);
        if (result != 0)
            break;
        if (last != nullptr) {
            auto* grown =
                static_cast<VpSFNode*>(krRealloc(list.nodes, (list.count + 1) * sizeof(VpSFNode)));
            if (grown == nullptr) {
                krPFwarning("allocMFNode", "cannot allocate memory for sfnodes in VpMFNode.");
                result = kNoMemory;
                break;
            }
            list.nodes = grown;
            list.nodes[list.count++] = element;
            record->lastOfSubtree = last;
        }
        if (!bracketed)
            break;
    }
    if (result != 0) {
        krPFclearMFNode(&list);
        return result;
    }
    if (!hasSetSlot(record)) {
        krPFclearMFNode(&list);
        return 0;
    }
    result = krPFsetNode(record, field, &list);
    if (result != 0)
        krPFclearMFNode(&list);
    return result;
}

// --- Copy and free -------------------------------------------------------------------

const VpValueOperations* krPFvalueOperations(int type) {
    if (type <= 0 || type >= static_cast<int>(kValueOperations.size()))
        return nullptr;
    return &kValueOperations[type];
}

void* krPFcopyFieldValue(int type, const void* value) {
    const VpValueOperations* row = krPFvalueOperations(type);
    if (row == nullptr || value == nullptr)
        return nullptr;
    return row->copy(value);
}

void krPFfreeFieldValue(int type, void* value) {
    const VpValueOperations* row = krPFvalueOperations(type);
    if (row != nullptr)
        row->release(value);
}

// --- Node values --------------------------------------------------------------------

void krPFinitSFNode(VpSFNode* value) {
    *value = VpSFNode{0, nullptr, 0};
}

void krPFclearSFNode(VpSFNode* value) {
    if (value == nullptr || !value->created)
        return;
    krPFdelNode(value->first);
    krFree(value->first);
    krPFinitSFNode(value);
}

void krPFinitMFNode(VpMFNode* value) {
    *value = VpMFNode{0, nullptr};
}

void krPFclearMFNode(VpMFNode* value) {
    if (value == nullptr)
        return;
    krFree(value->nodes);
    krPFinitMFNode(value);
}

VpNodeList* krPFsetSFNode(VpSFNode* value, VpNodeList* owner, VpNodeList* first) {
    krPFinitSFNode(value);
    VpNodeList* last = nullptr;
    for (VpNodeList* record = first; record != nullptr; record = record->next) {
        if (record->parent == nullptr)
            record->parent = owner;
        ++value->count;
        last = record;
    }
    value->first = first;
    return last;
}

int krPFcreateSFNode(VpSFNode* value, int type, int version) {
    if (value->first != nullptr)
        return 0;
    VpNodeList* record = nullptr;
    if (int result = krPFallocVpNodeList(&record); result != 0)
        return result;
    krPFclearVpNodeList(record);
    record->type = type;
    record->version = version;
    record->kind = krPEnodeNULL;
    if (int result = krPFnewNode(record); result != 0) {
        krFree(record);
        return result;
    }
    record->parent = krPFdefaultParent();
    *value = VpSFNode{1, record, 1};
    return 0;
}

// --- Small helpers ----------------------------------------------------------------------

int krPFnewSFString(const char* text, unsigned int length, unsigned long line, char** out) {
    *out = static_cast<char*>(krMalloc(std::size_t{length} + 1));
    if (*out == nullptr) {
        krPFwarning("krPFnewSFString", "line %lu: cannot allocate memory for string.", line);
        return kNoMemory;
    }
    std::memcpy(*out, text, length);
    (*out)[length] = '\0';
    return 0;
}

void krPFdelSFString(char* text) {
    krFree(text);
}

void krPFinitSFImage(KrSFImage* image) {
    *image = KrSFImage{0, 0, 0, nullptr};
}

int krPFconvSFImage(const KrSFImage* image, unsigned char** bytes) {
    *bytes = nullptr;
    int64_t count = pixelCount(*image);
    if (count <= 0 || image->pixels == nullptr)
        return 0;
    int components = image->components;
    auto* out = static_cast<unsigned char*>(krMalloc(count * components + 1));
    if (out == nullptr) {
        krPFwarning("krPFconvSFImage", "cannot allocate memory for pixels of KrSFImage.");
        return kNoMemory;
    }
    for (int64_t i = 0; i < count; ++i)
        for (int k = 0; k < components; ++k) {
            int shift = (components - k - 1) * 8;
            out[i * components + k] =
                shift < 32 ? static_cast<unsigned char>(image->pixels[i] >> shift) : 0;
        }
    *bytes = out;
    return 0;
}

void krPFclrSFColor(KrSFColor* value) {
    *value = KrSFColor{};
}

void krPFclrSFVec2f(KrSFVec2f* value) {
    *value = KrSFVec2f{};
}

void krPFclrSFVec3f(KrSFVec3f* value) {
    *value = KrSFVec3f{};
}

void krPFclrSFRotation(KrSFRotation* value) {
    *value = KrSFRotation{};
}
