#include "extension_blocks.h"

// The comment blocks are not written yet: until they are, each block writer
// writes nothing and succeeds, so the nodes around them are written as usual.

int krPF1to2dumpAttributes(KrObj* /*object*/, int /*place*/) {
    return 0;
}

int krPF1to2dumpEventHandler(KrObj* /*object*/, int /*place*/) {
    return 0;
}

int krPF1to2dumpPeriodicTask(KrObj* /*object*/, int /*place*/) {
    return 0;
}

int krPF1to2dumpSporadicTask(KrObj* /*object*/, int /*place*/) {
    return 0;
}

int krPF1to2dumpScript(KrObj* /*object*/, int /*place*/) {
    return 0;
}
