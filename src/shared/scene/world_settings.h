// The world settings that VRML 1.0 Info nodes give by their DEF name
// ("Title", "ArmLength", "BackgroundColor", ...), written into a world.
#pragma once

#include <cstdint>

struct KrUrlHash;
struct KrWorld;

// Applies the setting named key with its text; the handler's result (0, -1
// for an unreadable number or URL, -5 out of memory). A key that is not a
// setting, and an empty text, change nothing and give 0.
int krPFsetTravInfo(const char* key, const char* text, KrWorld* world);

// How settings read numbers and load URLs. The library has its own; the
// parser installs readers that report through its numbered messages and
// resolve URLs against the file being read. Each reader reports its own
// failure and gives 0 or a failure code.
struct KrTravInfoReaders {
    int (*readDouble)(const char* text, double* value);
    int (*readInt32)(const char* text, int32_t* value);
    KrUrlHash* (*loadUrl)(const char* url); // null when the url cannot be loaded
    // Told when a setting has given the Background its texture type.
    void (*backgroundTextureTypeSet)();
    // Reports a number that was read but lies outside what its setting
    // allows (a colour component outside 0..1), as readDouble reports text
    // that is no number.
    void (*refuseValue)(const char* text);
};

// Null puts the library's own readers back; so does a null member for its reader.
void krSetTravInfoReaders(const KrTravInfoReaders* readers);
