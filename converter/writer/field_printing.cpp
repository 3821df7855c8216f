#include "field_printing.h"

#include <charconv>
#include <cstdio>
#include <string>

#include "base/memory.h"
#include "keywords.h"
#include "output.h"

namespace {

std::string paddedName;

// The text printf's "%g" gives (six significant digits, C locale): to_chars
// is defined to write the same bytes, without printf's per-call parsing.
std::string formatDouble(double value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    return std::string(text, result.ptr);
}

// The text of one value, as it stands after the name or on a line of a list.
std::string valueText(KrSFBool value, bool /*isBool*/) {
    return krPFsfBool2Str(value);
}
std::string valueText(double value) {
    return formatDouble(value);
}
std::string valueText(int32_t value) {
    return std::to_string(value);
}
std::string valueText(const KrSFColor& value) {
    return formatDouble(value.r) + " " + formatDouble(value.g) + " " + formatDouble(value.b);
}
std::string valueText(const KrSFVec2f& value) {
    return formatDouble(value.x) + " " + formatDouble(value.y);
}
std::string valueText(const KrSFVec3f& value) {
    return formatDouble(value.x) + " " + formatDouble(value.y) + " " + formatDouble(value.z);
}
std::string valueText(const KrSFRotation& value) {
    return formatDouble(value.x) + " " + formatDouble(value.y) + " " + formatDouble(value.z) + " " +
           formatDouble(value.angle);
}
std::string valueText(const char* value) {
    return std::string("\"") + (value != nullptr ? value : "") + "\"";
}

template <typename List> std::string elementText(const List& list, int index) {
    if constexpr (List::dataType == krGEmfBool)
        return valueText(list.array[index], true);
    else
        return valueText(list.array[index]);
}

bool hasName(const char* name) {
    return name != nullptr && name[0] != '\0';
}

void printSF(const char* name, const std::string& text) {
    if (hasName(name))
        krPF1to2dump("%s %s", name, text.c_str());
}

template <typename List> void printMF(const List* list, const char* name) {
    if (list == nullptr || list->count <= 0 || !hasName(name))
        return;
    if (list->count == 1) {
        krPF1to2dump("%s %s", name, elementText(*list, 0).c_str());
        return;
    }
    krPF1to2dump("%s [", name);
    krPF1to2dumpIncIndent();
    for (int i = 0; i < list->count; ++i)
        krPF1to2dump("%s%s", elementText(*list, i).c_str(), i + 1 < list->count ? "," : "");
    krPF1to2dumpDecIndent();
    krPF1to2dump("]");
}

bool sameElement(double a, double b) {
    return a == b;
}
bool sameElement(int32_t a, int32_t b) {
    return a == b;
}
bool sameElement(const KrSFColor& a, const KrSFColor& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}
bool sameElement(const KrSFVec2f& a, const KrSFVec2f& b) {
    return a.x == b.x && a.y == b.y;
}
bool sameElement(const KrSFVec3f& a, const KrSFVec3f& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
bool sameElement(const KrSFRotation& a, const KrSFRotation& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.angle == b.angle;
}
bool sameElement(const char* a, const char* b) {
    if (a == nullptr || b == nullptr)
        return a == b;
    return krStreq(a, b) != 0;
}

template <typename List> int sameList(const List* value, const List* defaultValue) {
    int count = value != nullptr ? value->count : 0;
    int defaultCount = defaultValue != nullptr ? defaultValue->count : 0;
    if (count != defaultCount)
        return 0;
    for (int i = 0; i < count; ++i)
        if (!sameElement(value->array[i], defaultValue->array[i]))
            return 0;
    return 1;
}

bool printsAs(const double* values, const char* const* texts, int count) {
    for (int i = 0; i < count; ++i)
        if (formatDouble(values[i]) != texts[i])
            return false;
    return true;
}

} // namespace

const char* krPF1to2dumpGetFieldName(const char* name, int width) {
    paddedName = name != nullptr ? name : "";
    if (paddedName.empty())
        return paddedName.c_str();
    if (static_cast<int>(paddedName.size()) < width)
        paddedName.append(static_cast<std::size_t>(width) - paddedName.size(), ' ');
    return paddedName.c_str();
}

void krPF1to2dumpSFBool(KrSFBool value, const char* name) {
    printSF(name, valueText(value, true));
}
void krPF1to2dumpSFColor(const KrSFColor* value, const char* name) {
    printSF(name, valueText(*value));
}
void krPF1to2dumpSFFloat(KrSFFloat value, const char* name) {
    printSF(name, valueText(value));
}
void krPF1to2dumpSFInt32(KrSFInt32 value, const char* name) {
    printSF(name, valueText(value));
}
void krPF1to2dumpSFRotation(const KrSFRotation* value, const char* name) {
    printSF(name, valueText(*value));
}
void krPF1to2dumpSFString(const char* value, const char* name) {
    if (value != nullptr && value[0] != '\0')
        printSF(name, valueText(value));
}
void krPF1to2dumpSFTime(KrSFTime value, const char* name) {
    printSF(name, valueText(value));
}
void krPF1to2dumpSFVec2f(const KrSFVec2f* value, const char* name) {
    printSF(name, valueText(*value));
}
void krPF1to2dumpSFVec3f(const KrSFVec3f* value, const char* name) {
    printSF(name, valueText(*value));
}

void krPF1to2dumpMFBool(const KrMFBool* value, const char* name) {
    printMF(value, name);
}
void krPF1to2dumpMFColor(const KrMFColor* value, const char* name) {
    printMF(value, name);
}
void krPF1to2dumpMFFloat(const KrMFFloat* value, const char* name) {
    printMF(value, name);
}
void krPF1to2dumpMFInt32(const KrMFInt32* value, const char* name) {
    printMF(value, name);
}
void krPF1to2dumpMFRotation(const KrMFRotation* value, const char* name) {
    printMF(value, name);
}
void krPF1to2dumpMFString(const KrMFString* value, const char* name) {
    printMF(value, name);
}
void krPF1to2dumpMFTime(const KrMFTime* value, const char* name) {
    printMF(value, name);
}
void krPF1to2dumpMFVec2f(const KrMFVec2f* value, const char* name) {
    printMF(value, name);
}
void krPF1to2dumpMFVec3f(const KrMFVec3f* value, const char* name) {
    printMF(value, name);
}

int krPF1to2dumpIsSFBool(KrSFBool value, KrSFBool defaultValue) {
    return value == defaultValue;
}
int krPF1to2dumpIsSFInt32(KrSFInt32 value, KrSFInt32 defaultValue) {
    return value == defaultValue;
}
int krPF1to2dumpIsSFFloat(KrSFFloat value, KrSFFloat defaultValue) {
    return value == defaultValue;
}
int krPF1to2dumpIsSFTime(KrSFTime value, KrSFTime defaultValue) {
    return value == defaultValue;
}
int krPF1to2dumpIsSFColor(const KrSFColor* value, const KrSFColor* defaultValue) {
    return sameElement(*value, *defaultValue);
}
int krPF1to2dumpIsSFVec3f(const KrSFVec3f* value, const KrSFVec3f* defaultValue) {
    return sameElement(*value, *defaultValue);
}
int krPF1to2dumpIsSFVec2f(const KrSFVec2f* value, const KrSFVec2f* defaultValue) {
    return sameElement(*value, *defaultValue);
}
int krPF1to2dumpIsSFRotation(const KrSFRotation* value, const KrSFRotation* defaultValue) {
    return sameElement(*value, *defaultValue);
}
int krPF1to2dumpIsSFString(const char* value, const char* defaultValue) {
    if (value == nullptr)
        return 1;
    return sameElement(value, defaultValue);
}

int krPF1to2dumpIsMFBool(const KrMFBool* value, const KrMFBool* defaultValue) {
    return sameList(value, defaultValue);
}
int krPF1to2dumpIsMFColor(const KrMFColor* value, const KrMFColor* defaultValue) {
    return sameList(value, defaultValue);
}
int krPF1to2dumpIsMFFloat(const KrMFFloat* value, const KrMFFloat* defaultValue) {
    return sameList(value, defaultValue);
}
int krPF1to2dumpIsMFInt32(const KrMFInt32* value, const KrMFInt32* defaultValue) {
    return sameList(value, defaultValue);
}
int krPF1to2dumpIsMFRotation(const KrMFRotation* value, const KrMFRotation* defaultValue) {
    return sameList(value, defaultValue);
}
int krPF1to2dumpIsMFString(const KrMFString* value, const KrMFString* defaultValue) {
    return sameList(value, defaultValue);
}
int krPF1to2dumpIsMFTime(const KrMFTime* value, const KrMFTime* defaultValue) {
    return sameList(value, defaultValue);
}
int krPF1to2dumpIsMFVec2f(const KrMFVec2f* value, const KrMFVec2f* defaultValue) {
    return sameList(value, defaultValue);
}
int krPF1to2dumpIsMFVec3f(const KrMFVec3f* value, const KrMFVec3f* defaultValue) {
    return sameList(value, defaultValue);
}

int krPF1to2dumpIsTranslation(const double value[3]) {
    static const char* const zero[] = {"0", "0", "0"};
    return printsAs(value, zero, 3);
}
int krPF1to2dumpIsRotation(const double value[4]) {
    static const char* const identity[] = {"0", "0", "1", "0"};
    return printsAs(value, identity, 4);
}
int krPF1to2dumpIsScale(const double value[3]) {
    static const char* const one[] = {"1", "1", "1"};
    return printsAs(value, one, 3);
}
