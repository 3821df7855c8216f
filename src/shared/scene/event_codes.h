// Codes shared by the VRML 1.0 event handlers, time-out handlers and Script
// nodes. The library works with the codes only; the parser owns their names.
#pragma once

#include <cstdint>

// Event-type bits of a VRML 1.0 event and of an event handler's mask.
enum KrEventType : std::uint32_t {
    KEY_DOWN = 1u << 0,
    KEY_UP = 1u << 1,
    COLLISION = 1u << 2,
    LEFT_BUTTON_UP = 1u << 3,
    LEFT_BUTTON_DOWN = 1u << 4,
    MIDDLE_BUTTON_UP = 1u << 5,
    MIDDLE_BUTTON_DOWN = 1u << 6,
    RIGHT_BUTTON_UP = 1u << 7,
    RIGHT_BUTTON_DOWN = 1u << 8,
    WORLD_IN = 1u << 9,
    WORLD_OUT = 1u << 10,
    CREATE_NOTIFY = 1u << 11,
    DELETE_NOTIFY = 1u << 12,
    TIME_OUT = 1u << 13,
    FRAME = 1u << 14,
    DRAG = 1u << 15,
    PICK = 1u << 16,
    GRAB = 1u << 17,
    RELEASE = 1u << 18,
    CREATE_WORLD = 1u << 19,
    APPL_SPECIFIC = 1u << 20,
    MYSELF = 1u << 21,
    SET_ATTRIBUTE = 1u << 22,
    IDLE_WARNING = 1u << 23,
    DISCONNECT = 1u << 24,
    DELETE_WORLD = 1u << 25,
};

// Script type codes.
enum KrScriptType : std::int32_t {
    krScriptPython = 0,
    krScriptTcl = 1,
    krScriptJavaBytecode = 2,
    krScriptVisualBasic = 3,
    krScriptNative = 4, // a C callback
    krScriptInline = 5,
};
