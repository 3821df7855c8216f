#include "readers/info_readers.h"

#include <string>
#include <string_view>

#include "base/field_types.h"
#include "base/memory.h"
#include "dispatch.h"
#include "node_list.h"
#include "parser_messages.h"
#include "read_state.h"
#include "readers/reader_records.h"
#include "readers/reader_rows.h"
#include "scene/world_settings.h"
#include "traversal.h"
#include "value_readers.h"

namespace {

constexpr int kNoMemory = -5;
constexpr int kKinemationNamed = 2;
constexpr int kKinemationInfoBeingRead = 1;
constexpr std::string_view kKinemationKey = "Kinemation";

// --- Records ------------------------------------------------------------------------

void replaceString(char*& slot, char* text) {
    krFree(slot);
    slot = text;
}

// The record after the one's subtree, where the walk goes on.
void setNextAfterSubtree(VpNodeList* record) {
    record->nextAfterSubtree =
        record->lastOfSubtree != nullptr ? record->lastOfSubtree->next : record->next;
}

bool isBlankOrControl(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

// An info entry "keyword: value". Without a colon the keyword is empty,
// which names no setting, and the value is the whole entry.
struct InfoEntry {
    std::string keyword;
    const char* value;
};

InfoEntry splitInfoEntry(const char* entry) {
    std::string_view text = entry;
    std::size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return {std::string(), entry};
    std::size_t end = colon;
    // The first character always stays, even a blank.
    while (end > 1 && isBlankOrControl(text[end - 1]))
        --end;
    const char* value = entry + colon + 1;
    while (*value != '\0' && isBlankOrControl(*value))
        ++value;
    return {std::string(text.substr(0, end)), value};
}

KinemationSwitch& kinemationSwitch() {
    return parserState().kinemation;
}

// Stores the name and ends the reading of the file when it could be kept.
int throwKinemationSwitch(const VpNodeList* record, const char* motionFile) {
    if (int result = krPFsetKinFile(motionFile); result != 0)
        return result;
    kinemationSwitch().flag = kKinemationNamed;
    kinemationSwitch().line = record->line;
    return krPEkinemationSwitch;
}

// The first entry keyed "Kinemation" whose name can be stored throws the
// switch; an entry that cannot be stored is passed over.
int scanForKinemation(const VpNodeList* record, const KrMFString& info) {
    int result = 0;
    for (int i = 0; i < info.count; ++i) {
        if (info.array[i] == nullptr)
            continue;
        InfoEntry entry = splitInfoEntry(info.array[i]);
        if (entry.keyword != kKinemationKey)
            continue;
        result = throwKinemationSwitch(record, entry.value);
        if (result == krPEkinemationSwitch)
            return result;
    }
    return result;
}

constexpr VpFieldInfo kInfoFields[] = {
    {0, krGEsfString, krGEfieldString, "string"},
    {0, 0, 0, ""},
};

constexpr VpFieldInfo kWorldInfoFields[] = {
    {2, krGEsfString, krGEfieldTitle, "title"},
    {2, krGEmfString, krGEfieldInfo, "info"},
    {0, 0, 0, ""},
};

// A setting whose value cannot be read (-1, already reported) is left at
// what the world had: one bad value in a comment-like node must not cost the
// whole file. Other failures (memory) still end the reading.
int applySetting(const VpNodeList* record, const char* key, const char* text, KrWorld* world) {
    const int result = krPFsetTravInfo(key, text, world);
    if (result != -1)
        return result;
    krPFwarning("krPFsetTravInfo", "line %lu: '%s' setting ignored.", record->line, key);
    return 0;
}

} // namespace

// --- Info ------------------------------------------------------------------------------

void* krPFnewInfo() {
    KinemationSwitch& kinemation = kinemationSwitch();
    // A Kinemation Info that gave no string hands its flag to no other Info.
    if (kinemation.flag == kKinemationInfoBeingRead)
        kinemation.flag = 0;
    const VpNodeList* reading = krPFgetCurrVpNodeList();
    if (kinemation.flag == 0 && reading != nullptr && reading->defName != nullptr &&
        reading->defName == kKinemationKey)
        kinemation.flag = kKinemationInfoBeingRead;
    auto* info = allocRecord<VpInfo>("krPFnewInfo", "VpInfo");
    if (info != nullptr)
        info->string = nullptr;
    return info;
}

void krPFdelInfo(void* data) {
    auto* info = static_cast<VpInfo*>(data);
    if (info == nullptr)
        return;
    krFree(info->string);
    krFree(info);
}

int krPFsetInfo(VpNodeList* record, VpFieldList* field, void* value) {
    if (field->fieldId != krGEfieldString)
        return -1;
    auto* info = static_cast<VpInfo*>(record->nodeData);
    // The record keeps the string in either case: the value reader counts it
    // as taken on the switch too.
    replaceString(info->string, static_cast<char*>(value));
    KinemationSwitch& kinemation = kinemationSwitch();
    if (kinemation.flag != kKinemationInfoBeingRead)
        return 0;
    int result = throwKinemationSwitch(record, info->string);
    if (result == krPEkinemationSwitch)
        return result;
    kinemation.flag = 0;
    krPFwarning("krPFsetInfo", "cannot allocate memory for kinemation filename.");
    return result;
}

int krPFsrhInfo(VpFieldList* field) {
    return krPFsearchFieldInfo(kInfoFields, field);
}

int krPFtrvInfo(VpNodeList* record) {
    const auto* info = static_cast<const VpInfo*>(record->nodeData);
    // A USE of an Info is traversed as itself and holds no data: its DEF has
    // applied the setting already, so the USE changes nothing.
    if (info != nullptr && record->defName != nullptr && record->defName[0] != '\0') {
        int result = applySetting(record, record->defName, info->string, krPFgetKrWorld());
        if (result != 0)
            return result;
    }
    setNextAfterSubtree(record);
    return 0;
}

const VpFieldInfo* krPFgetFieldInfoInfo() {
    return kInfoFields;
}

// --- WorldInfo -----------------------------------------------------------------------

void* krPFnewWorldInfo() {
    auto* info = allocRecord<VpWorldInfo>("krPFnewWorldInfo", "VpWorldInfo");
    if (info == nullptr)
        return nullptr;
    info->title = nullptr;
    info->info = KrMFString{0, nullptr};
    linkIsList(&info->isList);
    return info;
}

void krPFdelWorldInfo(void* data) {
    auto* info = static_cast<VpWorldInfo*>(data);
    if (info == nullptr)
        return;
    krFree(info->title);
    krGFclearMFString(&info->info);
    krPFclearMFIS(&info->isList);
    krFree(info);
}

int krPFsetWorldInfo(VpNodeList* record, VpFieldList* field, void* value) {
    auto* info = static_cast<VpWorldInfo*>(record->nodeData);
    switch (field->fieldId) {
    case krGEfieldInfo: {
        auto* list = static_cast<KrMFString*>(value);
        krGFclearMFString(&info->info);
        info->info = *list;
        *list = KrMFString{0, nullptr};
        return kinemationSwitch().flag == 0 ? scanForKinemation(record, info->info) : 0;
    }
    case krGEfieldTitle:
        replaceString(info->title, static_cast<char*>(value));
        return 0;
    case krGEfieldIS:
        return krPFaddMFIS(&info->isList, field);
    default:
        return -1;
    }
}

int krPFsrhWorldInfo(VpFieldList* field) {
    return krPFsearchFieldInfo(kWorldInfoFields, field);
}

int krPFtrvWorldInfo(VpNodeList* record) {
    const auto* info = static_cast<const VpWorldInfo*>(record->nodeData);
    KrWorld* world = krPFgetKrWorld();
    if (info->title != nullptr)
        if (int result = applySetting(record, "Title", info->title, world); result != 0)
            return result;
    for (int i = 0; i < info->info.count; ++i) {
        if (info->info.array[i] == nullptr)
            continue;
        InfoEntry entry = splitInfoEntry(info->info.array[i]);
        if (int result = applySetting(record, entry.keyword.c_str(), entry.value, world);
            result != 0)
            return result;
    }
    setNextAfterSubtree(record);
    return 0;
}

const VpFieldInfo* krPFgetFieldInfoWorldInfo() {
    return kWorldInfoFields;
}

// --- The Kinemation switch ---------------------------------------------------------

void krPFclrKinInfo() {
    kinemationSwitch() = KinemationSwitch{};
}

void krPFsetKinFlag(int flag) {
    kinemationSwitch().flag = flag;
}

int krPFgetKinFlag() {
    return kinemationSwitch().flag;
}

int krPFsetKinFile(const char* name) {
    char* copy = krStrdup(name != nullptr ? name : "");
    if (copy == nullptr) {
        krPFwarning("krPFsetKinFile", "cannot allocate memory for kinemation filename.");
        return kNoMemory;
    }
    kinemationSwitch().motionFile.reset(copy);
    return 0;
}

char* krPFgetKinFile() {
    KinemationSwitch& kinemation = kinemationSwitch();
    if (kinemation.motionFile == nullptr)
        return nullptr;
    char* copy = krStrdup(kinemation.motionFile.get());
    if (copy == nullptr) {
        krPFwarning("krPFgetKinFile", "cannot allocate memory for kinemation filename.");
        return nullptr;
    }
    kinemation.motionFile.reset();
    return copy;
}

// --- Dispatch rows -------------------------------------------------------------------

const VpNodeReader krPFInfoReader = {krPFnewInfo, krPFdelInfo, krPFsetInfo,
                                     krPFsrhInfo, krPFtrvInfo, nullptr,
                                     nullptr,     nullptr,     krPFgetFieldInfoInfo};

const VpNodeReader krPFWorldInfoReader = {
    krPFnewWorldInfo, krPFdelWorldInfo, krPFsetWorldInfo,
    krPFsrhWorldInfo, krPFtrvWorldInfo, nullptr,
    nullptr,          nullptr,          krPFgetFieldInfoWorldInfo};
