/*
 * Keeps the head of every attribute-node record: the node head plus a list of the objects attached
 * to it. The templates in attr_node.h call these functions. Attach and detach change only that
 * list, while clear frees it. Deep copy gives the destination its own cells, and shallow copy
 * shares the source's.
 */
#include "nodes/attr_node.h"

#include <cstdlib>
#include <string>

void failRecordRequirement(const char* condition, const char* file, int line) {
    krAssertionFailed(condition, file, line);
}

int krGFinitKrMwAttrNode(KrMwAttrNode* node, int vrmlType) {
    KR_RECORD_REQUIRE(node != nullptr);
    // Emptied before the head is set up, so a failed init leaves a list that the following clear
    // can delete.
    node->owners = nullptr;
    if (krGFinitKrNode(&node->head, vrmlType, nullptr) != 0)
        return -1;
    node->head.vrmlType = vrmlType;
    return 0;
}

int krGFclearKrMwAttrNode(KrMwAttrNode* node) {
    KR_RECORD_REQUIRE(node != nullptr);
    slDeleteList(&node->owners, nullptr);
    return krGFclearKrNode(&node->head) != 0 ? -1 : 0;
}

int krGFcopyKrMwAttrNode(KrMwAttrNode* dst, const KrMwAttrNode* src) {
    KR_RECORD_REQUIRE(dst != nullptr && src != nullptr);
    if (krGFcopyKrNode(&dst->head, &src->head) != 0)
        return -1;
    // Cells the destination held of its own would be lost otherwise; cells it
    // shares with the source after a shallow copy stay the source's.
    if (dst->owners != src->owners)
        slDeleteList(&dst->owners, nullptr);
    // Start empty whether the old cells were freed or shared, so appending never extends the
    // source's list.
    dst->owners = nullptr;
    // The copy owns cells of its own; a cell that cannot be had is skipped.
    for (const tagSNode* cell = src->owners; cell != nullptr; cell = cell->next)
        slAppend(&dst->owners, cell->data);
    return 0;
}

int krGFshallowCopyKrMwAttrNode(KrMwAttrNode* dst, const KrMwAttrNode* src) {
    KR_RECORD_REQUIRE(dst != nullptr && src != nullptr);
    if (krGFshallowCopyKrNode(&dst->head, &src->head) != 0)
        return -1;
    // The two records now share one owner list.
    dst->owners = src->owners;
    return 0;
}

int krGFattachAttrNodeToShape(KrObj* obj, KrMwAttrNode* node) {
    KR_RECORD_REQUIRE(obj != nullptr && node != nullptr);
    // Attaching an object that is already an owner is a no-op returning 0, so each object appears
    // at most once.
    for (const tagSNode* cell = node->owners; cell != nullptr; cell = cell->next)
        if (cell->data == obj)
            return 0;
    // slAppend gives 0 on failure.
    if (slAppend(&node->owners, obj) == 0) {
        krWarning("%s : fail to add the owner.", "krGFattachAttrNodeToShape");
        return -1;
    }
    return 0;
}

int krGFdetachAttrNodeFromShape(KrObj* obj, KrMwAttrNode* node) {
    KR_RECORD_REQUIRE(obj != nullptr && node != nullptr);
    tagSNode* found = nullptr;
    // slFindNode gives 0 when the object is not an owner.
    if (slFindNode(node->owners, obj, nullptr, &found) == 0) {
        krWarning("%s : fail to find the owner.", "krGFdetachAttrNodeFromShape");
        return -1;
    }
    KR_RECORD_REQUIRE(found != nullptr);
    if (slDeleteNode(&node->owners, &found) == 0) {
        krWarning("%s : fail to remove the owner in the owner list.",
                  "krGFdetachAttrNodeFromShape");
        return -1;
    }
    return 0;
}

void forgetAttrNodeOwner(KrMwAttrNode* node, KrObj* obj) {
    tagSNode* found = nullptr;
    // Unlike the detach above, an absent owner is neither warned about nor an error.
    if (slFindNode(node->owners, obj, nullptr, &found) != 0)
        slDeleteNode(&node->owners, &found);
}
