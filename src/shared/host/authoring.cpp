#include "host/authoring.h"

#include "base/diagnostics.h"
#include "base/dictionary.h"
#include "base/field_types.h"
#include "base/memory.h"
#include "base/mf_values.h"
#include "base/slist_index.h"
#include "nodes/node_head.h"
#include "nodes/script.h"
#include "scene/world.h"
#include "scene/names.h"

#include <string>
#include <utility>

namespace {

// Process-wide: the one authoring tool of the host edits whichever world is
// open, and node records reach these lists from any world.
struct Authoring {
    // The trial in progress: whether setters record, and the nodes that hold
    // kept values, in the order of their first change.
    int recording = 0;
    tagSNode* backupNodes = nullptr;

    // The nodes that carry ROUTEs, and the routes of the selected file's nodes.
    // A file of many ROUTEs asks for each whether its source node is listed,
    // and every node that goes away is taken off: the index answers both
    // without a walk.
    tagSNode* routeNodes = nullptr;
    SListIndex routeNodeIndex;
    tagSNode* routeInfos = nullptr;
    std::string routeText;
};

Authoring& authoring() {
    static Authoring state;
    return state;
}

void releaseBackup(void* data) {
    deleteBackUpForAuth(data);
}

void releaseRouteInfo(void* data) {
    krFree(data);
}

bool holdsKind(tagSNode* list, int fieldKind) {
    for (tagSNode* cell = list; cell != nullptr; cell = cell->next)
        if (static_cast<KrAuthBackup*>(cell->data)->fieldKind == fieldKind)
            return true;
    return false;
}

// Deletes every cell of the list whose data passes `match`, releasing the data
// with `release` when one is given.
template <typename Match> void removeCells(tagSNode** list, Match match, SListRelease release) {
    tagSNode** link = list;
    while (*link != nullptr) {
        tagSNode* cell = *link;
        if (!match(cell->data)) {
            link = &cell->next;
            continue;
        }
        *link = cell->next;
        if (release != nullptr)
            release(cell->data);
        krFree(cell);
    }
}

const char* eventName(int fieldKind, const KrDictionaryEntry* word) {
    if (fieldKind == krGEfieldUserDefined)
        return word != nullptr && word->word != nullptr ? word->word : "";
    const char* name = krGFVRMLFieldKind2Str(fieldKind);
    return name != nullptr ? name : "";
}

const char* defName(const KrNode* node) {
    return node != nullptr && node->comment[1] != nullptr ? node->comment[1] : "";
}

} // namespace

void deleteBackUpForAuth(void* entry) {
    auto* backup = static_cast<KrAuthBackup*>(entry);
    if (backup == nullptr)
        return;
    if (backup->value != nullptr)
        krGFdeleteKrVRMLField(backup->dataType, backup->value);
    krFree(backup);
}

void Auth_BackUpStart() {
    Authoring& state = authoring();
    state.recording = 1;
    // Values kept by an earlier trial that never stopped stay with their
    // nodes; only the list of nodes to restore starts afresh.
    slDeleteList(&state.backupNodes, nullptr);
}

int krAFbackupNodeField(KrNode* node, int fieldKind, int dataType, void* value) {
    if (authoring().recording != 1 || node == nullptr)
        return 0;
    if (holdsKind(node->backupList, fieldKind))
        return 0;
    auto* backup = static_cast<KrAuthBackup*>(krMalloc(sizeof(KrAuthBackup)));
    if (backup == nullptr) {
        krWarning(": can not allocate memory.");
        return -1;
    }
    backup->fieldKind = fieldKind;
    backup->dataType = dataType;
    // SFNode and SFString have no copy of their own; such a record only marks
    // that the field changed.
    bool copyable = value != nullptr && dataType != krGEsfNode && dataType != krGEsfString;
    backup->value = copyable ? krGFnewCopyKrVRMLField(dataType, value) : nullptr;
    bool firstOfNode = node->backupList == nullptr;
    if (slAppend(&node->backupList, backup) == 0) {
        releaseBackup(backup);
        krWarning(": can not allocate memory.");
        return -1;
    }
    if (firstOfNode && slAppend(&authoring().backupNodes, node) == 0) {
        slDeleteList(&node->backupList, releaseBackup);
        krWarning(": can not allocate memory.");
        return -1;
    }
    return 0;
}

void Auth_BackUpStop() {
    // Writes back below must not be recorded as a new trial's changes.
    Authoring& state = authoring();
    state.recording = 0;
    tagSNode* nodes = std::exchange(state.backupNodes, nullptr);
    for (tagSNode* cell = nodes; cell != nullptr; cell = cell->next) {
        auto* node = static_cast<KrNode*>(cell->data);
        tagSNode* kept = node->backupList;
        node->backupList = nullptr;
        for (tagSNode* entry = kept; entry != nullptr; entry = entry->next) {
            auto* backup = static_cast<KrAuthBackup*>(entry->data);
            // A value that could not be copied has nothing to give back.
            if (backup->value != nullptr)
                krGFsetNodeField(node, nullptr, backup->fieldKind, backup->dataType,
                                 backup->value);
        }
        slDeleteList(&kept, releaseBackup);
    }
    slDeleteList(&nodes, nullptr);
}

void krAFforgetNode(KrNode* node) {
    if (node == nullptr)
        return;
    slDeleteList(&node->backupList, releaseBackup);
    Authoring& state = authoring();
    removeCells(
        &state.backupNodes, [node](void* data) { return data == node; }, nullptr);
    state.routeNodeIndex.remove(&state.routeNodes, node);
    removeCells(
        &state.routeInfos,
        [node](void* data) { return static_cast<KrRouteInfo*>(data)->node == node; },
        releaseRouteInfo);
}

int krAFaddKrNodeToRouteList(KrNode* node) {
    if (node == nullptr) {
        krWarning("krAFaddKrNodeToRouteList: null args.");
        return -1;
    }
    Authoring& state = authoring();
    if (state.routeNodeIndex.find(node) != nullptr)
        return 0;
    if (state.routeNodeIndex.append(&state.routeNodes, node) == 0) {
        krWarning("krAFaddKrNodeToRouteList: can not allocate memory.");
        return -1;
    }
    return 0;
}

tagSNode** krAFinitRouteList() {
    Authoring& state = authoring();
    slDeleteList(&state.routeNodes, nullptr);
    state.routeNodeIndex.clear();
    slDeleteList(&state.routeInfos, releaseRouteInfo);
    return &state.routeInfos;
}

int krAFupdateRouteInfoList(KrUrlHash* fileEntry) {
    Authoring& state = authoring();
    slDeleteList(&state.routeInfos, releaseRouteInfo);
    for (tagSNode* cell = state.routeNodes; cell != nullptr; cell = cell->next) {
        auto* node = static_cast<KrNode*>(cell->data);
        if (node->authUrlEntry != fileEntry)
            continue;
        // A node whose DEF name another node has taken since can no longer be
        // named in a ROUTE text.
        if (node->comment[1] == nullptr || krGFlookupNodeName(node->comment[1]) != node)
            continue;
        for (int i = 0; i < node->routes.count; ++i) {
            auto* info = static_cast<KrRouteInfo*>(krMalloc(sizeof(KrRouteInfo)));
            if (info == nullptr || slAppend(&state.routeInfos, info) == 0) {
                krFree(info);
                krError(": can not allocate memory.");
                return -1;
            }
            *info = KrRouteInfo{node, i};
        }
    }
    return 0;
}

tagSNode* krAFslIterator(tagSNode** list, tagSNode* cell) {
    if (list == nullptr)
        return nullptr;
    return slIterator(*list, cell);
}

const char* krAFgetRouteInfoStr(tagSNode* cell) {
    std::string& routeText = authoring().routeText;
    routeText.clear();
    if (cell == nullptr || cell->data == nullptr)
        return routeText.c_str();
    auto* info = static_cast<KrRouteInfo*>(cell->data);
    if (info->routeIndex < 0 || info->routeIndex >= info->node->routes.count)
        return routeText.c_str();
    const KrRoute& route = info->node->routes.route[info->routeIndex];
    // The text grows as needed: a long DEF name is shown whole, not cut.
    routeText.append(defName(info->node))
        .append(".")
        .append(eventName(route.srcFieldKind, route.srcEventName))
        .append(" TO ")
        .append(defName(route.pRefDstObj))
        .append(".")
        .append(eventName(route.dstFieldKind, route.dstEventName));
    return routeText.c_str();
}

void krAFremoveRouteInfo(int index) {
    tagSNode** link = &authoring().routeInfos;
    for (int i = 0; index >= 0 && i < index && *link != nullptr; ++i)
        link = &(*link)->next;
    if (index < 0 || *link == nullptr) {
        krWarning("krAFremoveRouteInfo: ");
        return;
    }
    tagSNode* cell = *link;
    auto* info = static_cast<KrRouteInfo*>(cell->data);
    krGFremoveAtKrRoute(&info->node->routes, info->routeIndex);
    *link = cell->next;
    releaseRouteInfo(info);
    krFree(cell);
}

void krAFupdateJavaObj() {
    KrWorld* world = krGetCurrentWorld();
    if (world == nullptr)
        return;
    for (tagSNode* cell = world->scriptNodes; cell != nullptr; cell = cell->next)
        static_cast<KrMwScript*>(cell->data)->javaObject = nullptr;
}
