/*
 * Builds a readable text dump of one scene object and sends it either to a file or to the warning
 * output. krFormatKrObjDump assembles the whole text in one string, calling the dump helpers of
 * the event handler, extension, timeout and leaf modules, which append to the same string through
 * appendDumpFormat. krDebugDumpKrObj only decides where that finished text goes, so the file
 * receives it in a single write.
 */
#include "scene/object_dump.h"

#include <cstdarg>
#include <cstdio>
#include <memory>

#include "base/diagnostics.h"
#include "base/text_format.h"
#include "nodes/event_handler.h"
#include "nodes/timeout.h"
#include "scene/extension.h"
#include "scene/leaf.h"
#include "scene/object.h"

namespace {

// Each line carries a boundingCube. prefix, so the four corners of the local and parent cubes can
// be told apart in the dump.
void appendVector(std::string& text, const char* name, const double v[3]) {
    appendDumpFormat(text, "boundingCube.%s = (%f, %f, %f)\n", name, v[0], v[1], v[2]);
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

// The variable arguments are handed on as a va_list, and va_end must follow va_start before
// returning.
void appendDumpFormat(std::string& text, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    appendFormattedV(text, format, arguments);
    va_end(arguments);
}

std::string krFormatKrObjDump(const KrObj* obj) {
    std::string text;
    appendDumpFormat(text, "<pKrObj = %p>\n", static_cast<const void*>(obj));
    appendDumpFormat(text, "id = %d\n", obj->id);
    appendDumpFormat(text, "world = %p\n", static_cast<void*>(obj->head.world));
    appendDumpFormat(text, "parent = %p\n", static_cast<void*>(obj->parent));
    appendDumpFormat(text, "child = %p\n", static_cast<void*>(obj->firstChild));
    text += "event handlers:\n";
    appendEventHandlerDump(text, obj);
    // All four comment entries are printed, null ones as null, so each line keeps its index.
    for (int i = 0; i < 4; ++i) {
        if (obj->head.comment[i]) {
            appendDumpFormat(text, "comment[%d] = '%s'\n", i, obj->head.comment[i]);
        } else {
            appendDumpFormat(text, "comment[%d] = null\n", i);
        }
    }
    // The cube and the slots are read through get(), so an object without these parts still
    // prints, and rendering prints null when the slots were never made.
    appendVector(text, "local_min", obj->boundingCube.get().local_min);
    appendVector(text, "local_max", obj->boundingCube.get().local_max);
    appendVector(text, "p_local_min", obj->boundingCube.get().p_local_min);
    appendVector(text, "p_local_max", obj->boundingCube.get().p_local_max);
    text += "extensions:\n";
    appendExtensionDump(text, obj);
    appendDumpFormat(text, "obj_flags = %x\n", obj->obj_flags);
    appendDumpFormat(text, "rendering = %p\n", obj->slots.get().rendering);
    text += "timeout handlers:\n";
    appendTimeOutDump(text, obj);
    appendLeafDump(text, obj->firstLeaf);
    return text;
}

void krDebugDumpKrObj(const char* path, KrObj* obj) {
    if (!obj) {
        return;
    }
    const std::string text = krFormatKrObjDump(obj);
    if (!path) {
        krWarning("%s", text.c_str());
        return;
    }
    // Opened in append mode, so repeated dumps to one path pile up; the unique_ptr closes the file
    // on every return, and a failed fopen leaves it null with nothing to close.
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "a"));
    if (!file) {
        krWarning("krDebugDumpKrObj : can not open '%s'.", path);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), file.get());
}
