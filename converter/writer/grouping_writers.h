// The writers of the VRML 1.0 grouping nodes (Separator, TransformSeparator,
// Group, LOD, Switch), of the link nodes (WWWAnchor, WWWInline) and of the
// objects that the parser made for USE records. Each takes the object and
// gives 0 or the first failure; a failing child ends its parents at once.
#pragma once

struct KrObj;

// A Transform, or nothing of its own when the Separator adds nothing.
int krPF1to2dumpSeparator(KrObj* object);
int krPF1to2dumpGroup(KrObj* object);
int krPF1to2dumpLOD(KrObj* object);
int krPF1to2dumpSwitch(KrObj* object);
int krPF1to2dumpWWWAnchor(KrObj* object);
// An Inline whose URL is recorded for the conversion of the inline files.
int krPF1to2dumpWWWInline(KrObj* object);
// "USE name", or a Shape sharing the geometry of a DEF'd shape.
int krPF1to2dumpUSE(KrObj* object);

// A VRML 1.0 Group or TransformSeparator keeps no lights to itself: a
// DirectionalLight in it lights what follows up to the end of the nearest
// group that does. VRML 2.0 lets such a light light only its own group, so
// it is written beside the outermost of those groups, before it.
bool passesLightsOn(const KrObj* object);
// The object as write gives it, after the DirectionalLights that leave it when
// it is the outermost group passing them on. 0 or the first failure.
int writeWithLeavingLights(KrObj* object, int (*write)(KrObj*));
// The object as write gives it, as exactly one node where it stands for a
// choice of a Switch or a level of a LOD: an empty Group where it writes
// nothing, one Group around what it writes beside itself. Every later choice
// or level keeps its number. 0 or the first failure.
int writeKeepingChoiceNumbers(KrObj* object, int (*write)(KrObj*));

// For an object that writes nothing, "DEF name Group {}" for its DEF name and
// those of its descendants that a USE names, so no USE is left dangling.
void writeDefPlaceholders(const KrObj* object);
// A real node now carries the name: a later USE of it is the real node's.
void forgetDefPlaceholder(const char* defName);
void forgetDefPlaceholders();
