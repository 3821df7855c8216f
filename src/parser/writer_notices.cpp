#include "writer_notices.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "base/memory.h"
#include "base/text_format.h"
#include "parser_messages.h"
#include "scene/object.h"

namespace {

// The DEF names USE statements named, in the order first named, and an index
// by name over them: the reader looks a name up at every USE and the writer
// at every DEF'd object, so a walk along the list made both quadratic in the
// number of distinct names. Names are unique in the list (an added name
// already there changes nothing), except that a missing name is listed as ""
// each time; the index holds the latest entry of a name, the one a walk from
// the tail found. Its keys view the entries' own copies of the names.
struct UseList {
    UseListEntry* head = nullptr;
    UseListEntry* tail = nullptr;
    std::unordered_map<std::string_view, UseListEntry*> byName;
};

UseList useList;
std::unordered_set<std::string> defNamesOfFile;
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
    try {
        useList.byName.insert_or_assign(std::string_view(entry->defName, size - 1), entry);
    } catch (const std::bad_alloc&) {
        krPFdumpError("dumpSetUseList: cannot allocate memory.");
        std::free(entry->defName);
        delete entry;
        return -5;
    }
    entry->vrmlType = type;
    entry->previous = useList.tail;
    if (useList.tail != nullptr)
        useList.tail->next = entry;
    else
        useList.head = entry;
    useList.tail = entry;
    return 0;
}

UseListEntry* krPFdumpSearchUseList(const char* name) {
    if (name == nullptr)
        return nullptr;
    auto found = useList.byName.find(name);
    return found != useList.byName.end() ? found->second : nullptr;
}

void krPFdumpDeleteUseList() {
    // Swapped with an empty map so that the buckets of a large world's names
    // are given back, not only emptied.
    std::unordered_map<std::string_view, UseListEntry*>().swap(useList.byName);
    for (UseListEntry* entry = useList.tail; entry != nullptr;) {
        UseListEntry* previous = entry->previous;
        std::free(entry->defName);
        delete entry;
        entry = previous;
    }
    useList.head = nullptr;
    useList.tail = nullptr;
    std::unordered_set<std::string>().swap(defNamesOfFile);
}

int noticeDefName(const char* name) {
    if (name == nullptr || name[0] == '\0')
        return 0;
    try {
        defNamesOfFile.emplace(name);
    } catch (const std::bad_alloc&) {
        krPFdumpError("noticeDefName: cannot allocate memory.");
        return -5;
    }
    return 0;
}

bool isDefNameOfFile(std::string_view name) {
    return defNamesOfFile.contains(std::string(name));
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

void krPF1to2dumpSetBackgroundTurn(const KrSFRotation& rotation, const KrSFVec3f& scale,
                                   const KrSFRotation& scaleOrientation) {
    backgroundNotice = {true, rotation, scale, scaleOrientation};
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
