// The VRML 1.0 extension nodes that VRML 2.0 has no place for (Attributes,
// EventHandler, PeriodicTask, SporadicTask and the VRML 1.0 Script), written
// as blocks of "# " comment lines in front of the node they belong to.
// place 0 puts a block before a grouping node, place 1 inside an Appearance.
#pragma once

struct KrObj;
struct KrScript;
struct KrTimeOutHandlerList;

// Each writes its block when the object carries what it stands for; 0.
int krPF1to2dumpAttributes(KrObj* object, int place);
int krPF1to2dumpEventHandler(KrObj* object, int place);
// One block per periodic (one-shot) time-out handler of the object, in the
// order of its world's queue.
int krPF1to2dumpPeriodicTask(KrObj* object, int place);
int krPF1to2dumpSporadicTask(KrObj* object, int place);
int krPF1to2dumpScript(KrObj* object, int place);

// 1 when the object's first leaf is double-sided.
int krPF1to2dumpIsDblsideAttributes(const KrObj* object);
// 1 when the object carries an Attributes comment that is not empty.
int krPF1to2dumpIsCommentAttributes(const KrObj* object);
// These four give 1 when there is nothing to write: no event handler, an
// empty time-out queue in the object's world, no script (the script test
// also hands back the script, or null).
int krPF1to2dumpIsEventHandler(const KrObj* object);
int krPF1to2dumpIsPeriodicTask(const KrObj* object);
int krPF1to2dumpIsSporadicTask(const KrObj* object);
int krPF1to2dumpIsScript(KrObj* object, KrScript** script);
// 1 when the handler runs for the object and is periodic (1) or one-shot (0)
// as asked.
int krPF1to2dumpIsKrTimeOutHandlerList(const KrObj* object, const KrTimeOutHandlerList* handler,
                                       int periodic);

// True when any of the five writers has a block to write for the object.
bool writesExtensionBlocks(KrObj* object);
