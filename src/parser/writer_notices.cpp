#include "writer_notices.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_set>

#include "base/memory.h"
#include "base/text_format.h"
#include "parser_messages.h"
#include "scene/object.h"

namespace {

UseListEntry* useListHead = nullptr;
UseListEntry* useListTail = nullptr;
int live3DFlag = 0;
BackgroundNotice backgroundNotice;
std::unordered_set<const KrObj*> usesUnderOtherState;
std::string mainFileName;
bool onlyVrml10 = false;
int dblsideAttributes = 0;
int commentAttributes = 0;

void emitReport(const char* prefix, const char* format, va_list arguments) {
    krEmitDiagnostic(std::string(prefix) + formatTextV(format, arguments) + "\n");
}

} // namespace

void krPFdumpError(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    emitReport("Error: ", format, arguments);
    va_end(arguments);
}

void krPFdumpWarning(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    emitReport("Warning: ", format, arguments);
    va_end(arguments);
}

void krPF1to2dumpSetOnlyVrml10(bool on) {
    onlyVrml10 = on;
}

bool krPF1to2dumpIsOnlyVrml10() {
    return onlyVrml10;
}

void krPFdumpInitUseList() {
    krPFdumpDeleteUseList();
    usesUnderOtherState.clear();
}

int krPFdumpAddUseList(const char* defName, int type) {
    if (krPFdumpSearchUseList(defName) != nullptr)
        return 0;
    auto* entry = new (std::nothrow) UseListEntry{};
    if (entry == nullptr) {
        krPFdumpError("dumpNewUseList: cannot allocate memory.");
        return -5;
    }
    const char* name = defName != nullptr ? defName : "";
    std::size_t size = std::strlen(name) + 1;
    entry->defName = static_cast<char*>(std::malloc(size));
    if (entry->defName == nullptr) {
        krPFdumpError("dumpSetUseList: cannot allocate memory.");
        delete entry;
        return -5;
    }
    std::memcpy(entry->defName, name, size);
    entry->vrmlType = type;
    entry->previous = useListTail;
    if (useListTail != nullptr)
        useListTail->next = entry;
    else
        useListHead = entry;
    useListTail = entry;
    return 0;
}

UseListEntry* krPFdumpSearchUseList(const char* name) {
    if (name == nullptr)
        return nullptr;
    for (UseListEntry* entry = useListTail; entry != nullptr; entry = entry->previous)
        if (krStreq(entry->defName, name))
            return entry;
    return nullptr;
}

void krPFdumpDeleteUseList() {
    for (UseListEntry* entry = useListTail; entry != nullptr;) {
        UseListEntry* previous = entry->previous;
        std::free(entry->defName);
        delete entry;
        entry = previous;
    }
    useListHead = nullptr;
    useListTail = nullptr;
}

int krPFdumpIsDefNameKrObj(const KrObj* object) {
    if (object == nullptr)
        return 0;
    const char* name = object->head.comment[1];
    if (name == nullptr || name[0] == '\0')
        return 0;
    return krPFdumpSearchUseList(name) != nullptr ? 1 : 2;
}

int krPF1to2dumpSetMainDir() {
    try {
        mainFileName = krPFgetMainFileName();
    } catch (const std::bad_alloc&) {
        krPFdumpError("krPF1to2dumpSetMainDir: cannot allocate memory.");
        return -5;
    }
    return 0;
}

const std::string& writerMainFile() {
    return mainFileName;
}

void krPF1to2dumpInitLive3D() {
    live3DFlag = 0;
}

void krPF1to2dumpSetLive3D(int bits) {
    live3DFlag |= bits;
}

int krPF1to2dumpGetLive3D() {
    return live3DFlag;
}

void krPF1to2dumpSetUseUnderOtherState(const KrObj* object) {
    usesUnderOtherState.insert(object);
}

bool writerUseUnderOtherState(const KrObj* object) {
    return !usesUnderOtherState.empty() && usesUnderOtherState.contains(object);
}

void krPF1to2dumpClearBackgroundNotice() {
    backgroundNotice = BackgroundNotice{};
}

void krPF1to2dumpSetBackgroundRotation(const KrSFRotation& rotation) {
    backgroundNotice.fromNode = true;
    backgroundNotice.rotation = rotation;
}

const BackgroundNotice& writerBackgroundNotice() {
    return backgroundNotice;
}

void krPF1to2dumpSetDblsideAttributes(int flag) {
    dblsideAttributes = flag;
}

int krPF1to2dumpGetDblsideAttributes() {
    return dblsideAttributes;
}

void krPF1to2dumpSetCommentAttributes(int flag) {
    commentAttributes = flag;
}

int krPF1to2dumpGetCommentAttributes() {
    return commentAttributes;
}
