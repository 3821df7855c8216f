// The VRML 1.0 extension nodes that VRML 2.0 has no place for (Attributes,
// EventHandler, PeriodicTask, SporadicTask and the VRML 1.0 Script), written
// as blocks of "# " comment lines in front of the node they belong to.
// place 0 puts a block before a grouping node, place 1 inside an Appearance.
#pragma once

struct KrObj;

int krPF1to2dumpAttributes(KrObj* object, int place);
int krPF1to2dumpEventHandler(KrObj* object, int place);
int krPF1to2dumpPeriodicTask(KrObj* object, int place);
int krPF1to2dumpSporadicTask(KrObj* object, int place);
int krPF1to2dumpScript(KrObj* object, int place);
