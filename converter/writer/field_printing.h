// Field printers and default tests of the writer. A node writer decides which
// fields differ from their defaults, pads their names to the longest one and
// prints each with the printer of its data type, so the values of one node
// start in one column.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "base/mf_values.h"
#include "base/sf_values.h"

class OutputText;

// A string's text as the reader kept it, written between quotes so that a
// VRML 2.0 reader reads the value the VRML 1.0 file held. Every string the
// writer prints goes through these.
void appendStringText(OutputText& line, std::string_view text);
std::string writtenStringText(std::string_view text);

// The name padded with blanks to width; valid until the next call.
const char* krPF1to2dumpGetFieldName(const char* name, int width);

// SF printers: one line "name value"; nothing without a name.
void krPF1to2dumpSFBool(KrSFBool value, const char* name);
void krPF1to2dumpSFColor(const KrSFColor* value, const char* name);
void krPF1to2dumpSFFloat(KrSFFloat value, const char* name);
void krPF1to2dumpSFInt32(KrSFInt32 value, const char* name);
void krPF1to2dumpSFRotation(const KrSFRotation* value, const char* name);
void krPF1to2dumpSFString(const char* value, const char* name);
void krPF1to2dumpSFTime(KrSFTime value, const char* name);
void krPF1to2dumpSFVec2f(const KrSFVec2f* value, const char* name);
void krPF1to2dumpSFVec3f(const KrSFVec3f* value, const char* name);

// MF printers: nothing for an empty list, one line for one value, otherwise
// a bracketed list one value per line.
void krPF1to2dumpMFBool(const KrMFBool* value, const char* name);
void krPF1to2dumpMFColor(const KrMFColor* value, const char* name);
void krPF1to2dumpMFFloat(const KrMFFloat* value, const char* name);
void krPF1to2dumpMFInt32(const KrMFInt32* value, const char* name);
void krPF1to2dumpMFRotation(const KrMFRotation* value, const char* name);
void krPF1to2dumpMFString(const KrMFString* value, const char* name);
void krPF1to2dumpMFTime(const KrMFTime* value, const char* name);
void krPF1to2dumpMFVec2f(const KrMFVec2f* value, const char* name);
void krPF1to2dumpMFVec3f(const KrMFVec3f* value, const char* name);
// Several lists printed as the one list they make together, as the MF
// printer would print their copy into one list.
void printJoinedMFColor(std::span<const KrMFColor* const> parts, const char* name);
void printJoinedMFVec3f(std::span<const KrMFVec3f* const> parts, const char* name);

// Default tests: 1 when the value equals the default (doubles exactly).
int krPF1to2dumpIsSFBool(KrSFBool value, KrSFBool defaultValue);
int krPF1to2dumpIsSFInt32(KrSFInt32 value, KrSFInt32 defaultValue);
int krPF1to2dumpIsSFFloat(KrSFFloat value, KrSFFloat defaultValue);
int krPF1to2dumpIsSFTime(KrSFTime value, KrSFTime defaultValue);
int krPF1to2dumpIsSFColor(const KrSFColor* value, const KrSFColor* defaultValue);
int krPF1to2dumpIsSFVec3f(const KrSFVec3f* value, const KrSFVec3f* defaultValue);
int krPF1to2dumpIsSFVec2f(const KrSFVec2f* value, const KrSFVec2f* defaultValue);
int krPF1to2dumpIsSFRotation(const KrSFRotation* value, const KrSFRotation* defaultValue);
// A missing text counts as the default.
int krPF1to2dumpIsSFString(const char* value, const char* defaultValue);
int krPF1to2dumpIsMFBool(const KrMFBool* value, const KrMFBool* defaultValue);
int krPF1to2dumpIsMFColor(const KrMFColor* value, const KrMFColor* defaultValue);
int krPF1to2dumpIsMFFloat(const KrMFFloat* value, const KrMFFloat* defaultValue);
int krPF1to2dumpIsMFInt32(const KrMFInt32* value, const KrMFInt32* defaultValue);
int krPF1to2dumpIsMFRotation(const KrMFRotation* value, const KrMFRotation* defaultValue);
int krPF1to2dumpIsMFString(const KrMFString* value, const KrMFString* defaultValue);
int krPF1to2dumpIsMFTime(const KrMFTime* value, const KrMFTime* defaultValue);
int krPF1to2dumpIsMFVec2f(const KrMFVec2f* value, const KrMFVec2f* defaultValue);
int krPF1to2dumpIsMFVec3f(const KrMFVec3f* value, const KrMFVec3f* defaultValue);

// Transform tests compare the printed text, so what prints as the default
// ("0", or "1" for scale and the rotation axis's z) counts as the default.
int krPF1to2dumpIsTranslation(const double value[3]);
int krPF1to2dumpIsRotation(const double value[4]);
int krPF1to2dumpIsScale(const double value[3]);
