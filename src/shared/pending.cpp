// Minimal bodies of calls into modules that are not built yet. Each one moves
// out of here when its module lands.

#include "host/messages.h"

// Preferences: every row reads its default; Verbose (7) is "no".
int krGetPref(int id, void* value) {
    if (id != 7 || !value)
        return -1;
    *static_cast<int*>(value) = 0;
    return 0;
}

// Message table: no table loaded yet, so every row reads as an empty text.
int krGFgetResourceString(int id, char* buffer) {
    (void)id;
    if (buffer)
        buffer[0] = '\0';
    return -1;
}
