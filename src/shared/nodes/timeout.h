// The time-out queue of a world.
#pragma once

#include <string>

struct KrObj;
struct KrTimeOutHandlerList;

int krDeleteTimeOutHandlerList(KrTimeOutHandlerList* first);

// Queues a handler for the object in its world's time-out queue; task type 0
// runs once, 1 periodically. The new handler, or null on failure.
KrTimeOutHandlerList* krAddTimeOutHandler(KrObj* obj, const char* scriptUrl, int milliseconds,
                                          int scriptType, const char* function,
                                          const char* userData, int taskType);
void krDeleteTimeOutHandlerByObj(KrObj* obj);

// Appends the debug-dump lines of every queued handler that runs for the object.
void appendTimeOutDump(std::string& text, const KrObj* obj);
