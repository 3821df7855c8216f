// Event handlers of VRML 1.0 objects.
#pragma once

#include <string>

struct KrObj;
struct KrEventHandler;

int krRemoveAllEventHandlers(KrObj* obj);

// Appends the debug-dump lines of the object's handlers, in list order.
void appendEventHandlerDump(std::string& text, const KrObj* obj);
