#include "base/slist_index.h"

#include <cstdlib>

namespace {

// Cells come from the C allocator, as slist's own do, so that slDeleteList
// frees them alike.
tagSNode* newCell(void* data) {
    auto* cell = static_cast<tagSNode*>(std::malloc(sizeof(tagSNode)));
    if (!cell)
        return nullptr;
    cell->data = data;
    cell->next = nullptr;
    return cell;
}

} // namespace

tagSNode* SListIndex::find(const void* data) const {
    const auto found = links_.find(data);
    return found == links_.end() ? nullptr : *found->second;
}

int SListIndex::append(tagSNode** head, void* data) {
    if (!head || !data)
        return 0;
    tagSNode* cell = newCell(data);
    if (!cell)
        return 0;
    tagSNode** end = end_ ? end_ : head;
    links_[data] = end;
    *end = cell;
    end_ = &cell->next;
    return 1;
}

int SListIndex::insertFirst(tagSNode** head, void* data) {
    if (!head || !data)
        return 0;
    tagSNode* cell = newCell(data);
    if (!cell)
        return 0;
    cell->next = *head;
    if (cell->next)
        links_[cell->next->data] = &cell->next;
    else
        end_ = &cell->next;
    links_[data] = head;
    *head = cell;
    return 1;
}

bool SListIndex::remove(tagSNode** head, const void* data) {
    const auto found = links_.find(data);
    if (!head || found == links_.end())
        return false;
    tagSNode** link = found->second;
    tagSNode* cell = *link;
    links_.erase(found);
    *link = cell->next;
    if (cell->next)
        links_[cell->next->data] = link;
    else
        end_ = link;
    std::free(cell);
    return true;
}

void SListIndex::clear() {
    links_.clear();
    end_ = nullptr;
}
