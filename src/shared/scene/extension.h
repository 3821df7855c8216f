// Object extensions: typed extra records hanging off a scene object.
#pragma once

#include <string>

struct KrObj;
struct KrObjExtension;

int krDeleteObjExtensionAndNode(KrObj* obj);
int krAllocAndCopyKrObjExtensions(KrObj* dst, KrObj* src);

// Appends the object's extension lines of a debug dump, one per cell.
void appendExtensionDump(std::string& text, const KrObj* obj);
