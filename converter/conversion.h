// The steps of one converter run after its options: start-up, reading and
// writing, and the deletion of the world.
#pragma once

struct KrWorld;

// 0, or the failing result (reported).
int initVRML(KrWorld** world, const char* inputName);
// 0, or a negative result (reported). A null outputName writes to standard output.
int convVRML(KrWorld* world, const char* inputName, const char* outputName);
// Deletes every top object and the world; *world becomes null.
void finishVRML(KrWorld** world);

// What a successful run does with its world once it is written.
enum class WorldAtExit {
    Delete, // freed object by object, so that a leak check sees every object
    Leave,  // left to the end of the process, which frees it all at once
};

// The whole run of the converter: exit status 0 (converted, or the usage or
// version asked for), 1 (an input that cannot be converted) or 2 (a wrong
// command line). A failed run deletes its world whatever atExit says.
int runConverter(int argc, char** argv, WorldAtExit atExit = WorldAtExit::Delete);
