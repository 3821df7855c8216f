// A text dump of one scene object, for debugging.
#pragma once

#include <string>

struct KrObj;

// Appends the dump to the file at path; a null path reports it as one warning.
void krDebugDumpKrObj(const char* path, KrObj* obj);

// The dump's text.
std::string krFormatKrObjDump(const KrObj* obj);

// Appends printf-formatted text; the dump helpers of other modules use it too.
void appendDumpFormat(std::string& text, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
