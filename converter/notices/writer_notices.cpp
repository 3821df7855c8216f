#include "writer_notices.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_set>

#include "base/memory.h"
#include "base/text_format.h"
#include "base/text_keys.h"
#include "scene/object.h"

namespace {

// The DEF names USE statements named, in the order first named, and an index
// by name over them: the reader looks a name up at every USE and the writer
// at every DEF'd object, so a walk along the list made both quadratic in the
// number of distinct names. Names are unique in the list (an added name
// already there changes nothing), except that a missing name is listed as ""
// each time; the index holds the latest entry of a name, the one a walk from
// the tail found. Its keys are the entries' own copies of the names.
struct EntryName {
    std::string_view operator()(const UseListEntry& entry) const { return entry.defName; }
};

struct UseList {
    UseListEntry* head = nullptr;
    UseListEntry* tail = nullptr;
    TextIndex<UseListEntry, EntryName> byName;
};

// The DEF names the file gives, so that a name the writer makes never takes
// one of them. Only a file whose writing makes up names asks, and then
// rarely, while every DEF statement is noticed: a name is only appended
// here, each one ending in a zero byte, and the names noticed since the
// last question are indexed when the next question comes.
struct FileDefNames {
    std::string texts;
    std::size_t indexedLength = 0;
    TextSet indexed;
};

// Everything the parser has told the writer, for one run.
struct WriterNotices {
    UseList useList;
    FileDefNames defNamesOfFile;
    int live3DFlag = 0;
    BackgroundNotice backgroundNotice;
    std::unordered_set<const KrObj*> usesUnderOtherState;
    std::string mainFileName;
    bool onlyVrml10 = false;
    int dblsideAttributes = 0;
    int commentAttributes = 0;
};

WriterNotices& notices() {
    static WriterNotices state;
    return state;
}

void emitReport(const char* prefix, const char* format, va_list arguments) {
    krEmitDiagnostic(std::string(prefix) + formatTextV(format, arguments) + "\n");
}

} // namespace

void resetWriterNotices() {
    krPFdumpDeleteUseList();
    notices() = WriterNotices{};
}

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
    notices().onlyVrml10 = on;
}

bool krPF1to2dumpIsOnlyVrml10() {
    return notices().onlyVrml10;
}

void krPFdumpInitUseList() {
    krPFdumpDeleteUseList();
    notices().usesUnderOtherState.clear();
}

int krPFdumpAddUseList(const char* defName, int type) {
    WriterNotices& state = notices();
    if (krPFdumpSearchUseList(defName) != nullptr)
        return 0;
    const std::string_view name = defName != nullptr ? defName : "";
    // The entry and its copy of the name share one block.
    void* block = std::malloc(sizeof(UseListEntry) + name.size() + 1);
    if (block == nullptr) {
        krPFdumpError("dumpNewUseList: cannot allocate memory.");
        return -5;
    }
    auto* entry = new (block) UseListEntry{};
    entry->defName = reinterpret_cast<char*>(entry + 1);
    std::memcpy(entry->defName, name.data(), name.size());
    entry->defName[name.size()] = '\0';
    try {
        state.useList.byName.assign(entry);
    } catch (const std::bad_alloc&) {
        krPFdumpError("dumpSetUseList: cannot allocate memory.");
        std::free(block);
        return -5;
    }
    entry->vrmlType = type;
    entry->previous = state.useList.tail;
    if (state.useList.tail != nullptr)
        state.useList.tail->next = entry;
    else
        state.useList.head = entry;
    state.useList.tail = entry;
    return 0;
}

UseListEntry* krPFdumpSearchUseList(const char* name) {
    WriterNotices& state = notices();
    if (name == nullptr)
        return nullptr;
    return state.useList.byName.find(name);
}

void krPFdumpDeleteUseList() {
    WriterNotices& state = notices();
    state.useList.byName.clear();
    for (UseListEntry* entry = state.useList.tail; entry != nullptr;) {
        UseListEntry* previous = entry->previous;
        std::free(entry);
        entry = previous;
    }
    state.useList.head = nullptr;
    state.useList.tail = nullptr;
    state.defNamesOfFile = FileDefNames{};
}

int noticeDefName(const char* name) {
    if (name == nullptr || name[0] == '\0')
        return 0;
    try {
        // The zero byte goes in with the name.
        notices().defNamesOfFile.texts.append(name, std::strlen(name) + 1);
    } catch (const std::bad_alloc&) {
        krPFdumpError("noticeDefName: cannot allocate memory.");
        return -5;
    }
    return 0;
}

bool isDefNameOfFile(std::string_view name) {
    FileDefNames& names = notices().defNamesOfFile;
    const std::string_view texts = names.texts;
    while (names.indexedLength < texts.size()) {
        const std::size_t end = texts.find('\0', names.indexedLength);
        names.indexed.emplace(texts.substr(names.indexedLength, end - names.indexedLength));
        names.indexedLength = end + 1;
    }
    return names.indexed.contains(name);
}

int krPFdumpIsDefNameKrObj(const KrObj* object) {
    if (object == nullptr)
        return 0;
    const char* name = object->head.comment[1];
    if (name == nullptr || name[0] == '\0')
        return 0;
    return krPFdumpSearchUseList(name) != nullptr ? 1 : 2;
}

int noticeMainFile(const char* name) {
    try {
        notices().mainFileName = name != nullptr ? name : "";
    } catch (const std::bad_alloc&) {
        krPFdumpError("krPF1to2dumpSetMainDir: cannot allocate memory.");
        return -5;
    }
    return 0;
}

const std::string& writerMainFile() {
    return notices().mainFileName;
}

void krPF1to2dumpInitLive3D() {
    notices().live3DFlag = 0;
}

void krPF1to2dumpSetLive3D(int bits) {
    notices().live3DFlag |= bits;
}

int krPF1to2dumpGetLive3D() {
    return notices().live3DFlag;
}

void krPF1to2dumpSetUseUnderOtherState(const KrObj* object) {
    notices().usesUnderOtherState.insert(object);
}

bool writerUseUnderOtherState(const KrObj* object) {
    WriterNotices& state = notices();
    return !state.usesUnderOtherState.empty() && state.usesUnderOtherState.contains(object);
}

void krPF1to2dumpClearBackgroundNotice() {
    notices().backgroundNotice = BackgroundNotice{};
}

void krPF1to2dumpSetBackgroundTurn(const KrSFRotation& rotation, const KrSFVec3f& scale,
                                   const KrSFRotation& scaleOrientation) {
    notices().backgroundNotice = {true, rotation, scale, scaleOrientation};
}

const BackgroundNotice& writerBackgroundNotice() {
    return notices().backgroundNotice;
}

void krPF1to2dumpSetDblsideAttributes(int flag) {
    notices().dblsideAttributes = flag;
}

int krPF1to2dumpGetDblsideAttributes() {
    return notices().dblsideAttributes;
}

void krPF1to2dumpSetCommentAttributes(int flag) {
    notices().commentAttributes = flag;
}

int krPF1to2dumpGetCommentAttributes() {
    return notices().commentAttributes;
}
