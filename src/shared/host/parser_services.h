// What the scene library asks of the VRML parser, which is built on top of
// it: reading a file under an existing object (a Kinemation figure's model).
#pragma once

struct KrObj;
struct KrUrlHash;

// Reads the VRML file of the entry and adds the objects of its top nodes as
// children of parent. 0, or the first error.
int krPFinKrObjVRML(KrUrlHash* entry, KrObj* parent);
