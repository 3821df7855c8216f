// Viewer, script and navigation hooks: the converter links do-nothing versions.
#pragma once

struct KrObj;
struct KrWorld;

int krDestroyPartInViewer(KrObj* obj);
int krDeleteObjFromTransferList(KrObj* obj);
int krScriptInit(KrWorld* world, int engine);
int krScriptExit(KrWorld* world, int engine);
