// Numbers as the writer prints them, appended straight to a line: the same
// bytes printf gives for "%g" and "%ld" in the C locale, without printf's
// per-call parsing of a format.
#pragma once

#include <string>

// printf's "%g": six significant digits, trailing zeros dropped, the
// exponent form below 1e-4 and from 1e6 on; "-0", "inf", "nan" as printf.
void appendGeneral(std::string& text, double value);

// printf's "%ld".
void appendInteger(std::string& text, long value);
