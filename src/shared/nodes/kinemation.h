// Kinemation motion figures read from a motion file onto a model.
#pragma once

struct KrObj;
struct KrWorld;

// Builds the figure (reading the model file with krPFinKrObjVRML when a model
// url is given) and returns its root object through *root; 0 or -1.
int krKinNew(KrWorld* world, const char* motionUrl, const char* modelUrl, KrObj** root);
