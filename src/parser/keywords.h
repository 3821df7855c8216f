// Keyword converters (enumeration values, bit masks, script types, both ways),
// the reader's small string functions and its number converters.
#pragma once

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "lexer.h"

// --- Enumeration keywords ----------------------------------------------------
// text -> code: 0 and the code, or -1 with a warning for an unknown word.
// code -> text: the keyword, or "" for a code outside the table.

int krPFstr2SFBool(const char* str, int* value);
const char* krPFsfBool2Str(int value);
int krPFstr2CullingType(const char* str, int* value);
const char* krPFcullingType2Str(int value);
int krPFstr2WrapType(const char* str, int* value);
const char* krPFwrapType2Str(int value);
// A null string is accepted: the code becomes 5 (INLINE) with a warning.
int krPFstr2ScriptType(const char* str, int* value);
const char* krPFscriptType2Str(int value);
int krPFstr2JustificationType(const char* str, int* value);
const char* krPFjustificationType2Str(int value);
int krPFstr2JustificationTypeMW(const char* str, int* value);
const char* krPFjustificationType2StrMW(int value);
int krPFstr2FamilyType(const char* str, int* value);
const char* krPFfamilyType2Str(int value);
int krPFstr2BindingType(const char* str, int* value);
const char* krPFbindingType2Str(int value);
int krPFstr2VertexOrderingType(const char* str, int* value);
const char* krPFvertexOrderingType2Str(int value);
int krPFstr2ShapeType(const char* str, int* value);
const char* krPFshapeType2Str(int value);
int krPFstr2FaceType(const char* str, int* value);
const char* krPFfaceType2Str(int value);
int krPFstr2MapType(const char* str, int* value);
const char* krPFmapType2Str(int value);

// Names of parser-node record kinds and of field declaration kinds.
const char* krPFnodeType2Str(int kind);
const char* krPFfieldIdType2Str(int kind);

// Node type name -> KrVRMLType code; an unknown name gives 0 and -12.
int krPFstr2VRMLType(const char* name, int* type);

// --- Bit masks -----------------------------------------------------------------
// The texts live in one buffer per converter, valid until its next call.

const char* krPFpartsType2Str(std::uint32_t mask);
const char* krPFeventType2Str(std::uint32_t mask);
const char* krPFpropagateMaskType2Str(std::uint32_t mask);
// version 2 (VRML 1.0) lists the set styles; version 1 (VRML 2.0) names the
// one style equal to the whole mask.
const char* krPFstyleType2Str(std::uint32_t mask, int version);
int krPFstr2StyleType(const char* str, std::uint32_t* mask);

// --- Strings -------------------------------------------------------------------

// Skips blanks, carriage returns and line feeds, counting each line feed on
// the lexer's line counter.
const char* krPFstrSkip(const char* str);
// Copies the text before the first delimiter into `word` and returns the
// position after that delimiter (the end of the string when there is none).
const char* krPFstrTake(std::string& word, const char* str, const char* delimiters);
// Own copy (krMalloc) of `length` bytes of text; 0, or -5.
int krPFstrndup(char** copy, const char* text, std::size_t length);
// Own copy (krMalloc) of a DEF name, "" for null; 0, or -5.
int krPFstrdupDEF(char** copy, const char* name);

// --- Numbers -------------------------------------------------------------------
// Leading white space is skipped and characters after the number are ignored.
// "0x" and "-0x" texts longer than two characters are hexadecimal, at most 32
// bits. A decimal must fit its type (krPFatoiULong also takes negative 32-bit
// decimals as their two's complement); a float must be finite. No number or
// one out of range: the value becomes 0, message 127, -1.

int krPFatoiInt32(const char* str, std::int32_t* value);
int krPFatoiULong(const char* str, std::uint32_t* value);
int krPFatoiFloat(const char* str, double* value);
int krPFatoiTime(const char* str, double* value);
// The same conversions for a text of known length (a token straight from the
// lexer): the same values, refusals and message, without measuring the text.
int textToInt32(std::string_view text, std::int32_t* value);
int textToULong(std::string_view text, std::uint32_t* value);
int textToFloat(std::string_view text, double* value);

// Every power of ten a double holds exactly.
inline constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The value of a plain decimal from its digits alone, where that is exactly
// what strtod makes of its text. With a mantissa of at most 2^53 and at most
// 22 decimals both operands of one division are exact doubles, and the
// division is rounded once, correctly. False for anything else: without
// digits, more than 19 (the mantissa may have wrapped), or past those bounds.
inline bool plainDecimalToFloat(const PlainDecimal& number, double* value) {
    constexpr std::uint64_t kExactMantissaLimit = std::uint64_t{1} << 53;
    constexpr std::size_t kMostDigits = 19;
    if (number.digits == 0 || number.digits > kMostDigits ||
        number.mantissa > kExactMantissaLimit || number.decimals >= std::size(kExactPowersOfTen))
        return false;
    const double magnitude =
        static_cast<double>(number.mantissa) / kExactPowersOfTen[number.decimals];
    *value = number.negative ? -magnitude : magnitude;
    return true;
}

// The value of a plain decimal of at most nine digits and no point, which
// fits every integer type a reader asks for; false for any other.
inline bool plainDecimalToInteger(const PlainDecimal& number, std::int64_t* value) {
    constexpr std::size_t kMostDigits = 9;
    if (number.point || number.digits == 0 || number.digits > kMostDigits)
        return false;
    const auto magnitude = static_cast<std::int64_t>(number.mantissa);
    *value = number.negative ? -magnitude : magnitude;
    return true;
}

struct VpNodeList;

// 1 when a VRML 2.0 record stands where it may be traversed: under a record
// of type `parentName` (or as a default value); 0 otherwise, with console
// message 210 unless the record is a DEF'd top-level node built only where
// it is used.
int krPFjudgeTravNode(const VpNodeList* record, const char* parentName, const char* fieldName);
