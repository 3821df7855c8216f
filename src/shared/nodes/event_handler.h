// Event handlers of VRML 1.0 objects.
#pragma once

#include <string>

struct KrObj;
struct KrEventHandler;

int krRemoveAllEventHandlers(KrObj* obj);

// Puts a handler at the head of the object's list and ORs its mask into the
// object's; every absent text is passed as "". 0, -1 (no user data, a script
// that cannot be loaded, or an equal handler already there) or -5.
int krAddEventHandler(KrObj* obj, const char* scriptUrl, unsigned int eventMask, int scriptType,
                      const char* function, const char* userData, const char* actionObject);

// Appends the debug-dump lines of the object's handlers, in list order.
void appendEventHandlerDump(std::string& text, const KrObj* obj);
