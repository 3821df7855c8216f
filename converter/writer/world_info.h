// The world settings that VRML 1.0 Info nodes carried, written as the
// WorldInfo, Background and NavigationInfo at the top of a VRML 2.0 file.
#pragma once

struct KrWorld;

// Writes each of the three nodes only when one of its fields is not the default.
int krPF1to2dumpInfo(KrWorld* world);
