#include "base/slist_index.h"

#include <cstdlib>

tagSNode* SListIndex::find(const void* data) const {
    const auto found = links_.find(data);
    return found == links_.end() ? nullptr : *found->second;
}

int SListIndex::append(tagSNode** head, void* data) {
    if (!head || !data)
        return 0;
    // The index grows before the list does: a map that cannot grow then
    // leaves list and index as they were, with no cell made.
    tagSNode** end = end_ ? end_ : head;
    const auto entry = links_.insert_or_assign(data, end).first;
    tagSNode* cell = slNewCell(data);
    if (!cell) {
        links_.erase(entry);
        return 0;
    }
    *end = cell;
    end_ = &cell->next;
    return 1;
}

int SListIndex::insertFirst(tagSNode** head, void* data) {
    if (!head || !data)
        return 0;
    // As in append; the entry of the datum after it is already there.
    const auto entry = links_.insert_or_assign(data, head).first;
    tagSNode* cell = slNewCell(data);
    if (!cell) {
        links_.erase(entry);
        return 0;
    }
    cell->next = *head;
    if (cell->next)
        links_[cell->next->data] = &cell->next;
    else
        end_ = &cell->next;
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
