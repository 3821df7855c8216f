// Numbers as the writer prints them, appended straight to a line: the same
// bytes printf gives for "%g" and "%ld" in the C locale, without printf's
// per-call parsing of a format.
#pragma once

#include <cstddef>
#include <string>

// The room a number needs at most: "-1.23457e-308", "-9223372036854775808".
constexpr std::size_t kNumberRoom = 24;

// printf's "%g": six significant digits, trailing zeros dropped, the
// exponent form below 1e-4 and from 1e6 on; "-0" as printf. VRML has no text
// for an infinity or a NaN: the node writers leave out, with a warning, what
// would hold one, and should one still arrive here it is written as the
// nearest finite value (0 for a NaN) rather than make the file unreadable.
// Writes at out, which has kNumberRoom bytes, and returns the end.
char* writeGeneral(char* out, double value);
void appendGeneral(std::string& text, double value);

// A VRML 2.0 reader reads a float in single precision, where a number
// beyond the largest one is an infinity: such a number is treated like one
// that is not finite. The bound is the largest six-digit text a single-
// precision float holds.
constexpr double kLargestWrittenFloat = 3.40282e38;
// False for a NaN too.
inline bool isWritableFloat(double value) {
    return value <= kLargestWrittenFloat && value >= -kLargestWrittenFloat;
}
// writeGeneral for a number of the output: one that no VRML 2.0 float holds
// is written as the nearest one that does (0 for a NaN).
char* writeOutputNumber(char* out, double value);

// printf's "%ld".
char* writeInteger(char* out, long value);
void appendInteger(std::string& text, long value);
