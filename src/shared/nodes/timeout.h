// The time-out queue of a world.
#pragma once

#include <string>

struct KrObj;
struct KrTimeOutHandlerList;

int krDeleteTimeOutHandlerList(KrTimeOutHandlerList* first);
void krDeleteTimeOutHandlerByObj(KrObj* obj);

// Appends the debug-dump lines of every queued handler that runs for the object.
void appendTimeOutDump(std::string& text, const KrObj* obj);
