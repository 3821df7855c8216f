#include "base/slist_index.h"

#include <cstdlib>
#include <new>

tagSNode* SListIndex::find(const void* key) const noexcept {
    const auto found = links_.find(key);
    return found == links_.end() ? nullptr : *found->second;
}

// The index grows before the list does: a map that cannot grow then leaves
// list and index as they were, with no cell made.
tagSNode* SListIndex::newIndexedCell(tagSNode** link, void* data) noexcept {
    const void* key = keyOf(data);
    try {
        links_.insert_or_assign(key, link);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    tagSNode* cell = slNewCell(data);
    if (!cell)
        links_.erase(key);
    return cell;
}

int SListIndex::append(tagSNode** head, void* data) noexcept {
    if (!head || !data)
        return 0;
    tagSNode** end = end_ ? end_ : head;
    tagSNode* cell = newIndexedCell(end, data);
    if (!cell)
        return 0;
    *end = cell;
    end_ = &cell->next;
    return 1;
}

int SListIndex::insertFirst(tagSNode** head, void* data) noexcept {
    if (!head || !data)
        return 0;
    // The entry of the datum after it is already there and only moves.
    tagSNode* cell = newIndexedCell(head, data);
    if (!cell)
        return 0;
    cell->next = *head;
    *head = cell;
    relinkNext(&cell->next);
    return 1;
}

void SListIndex::relinkNext(tagSNode** link) noexcept {
    if (*link == nullptr) {
        end_ = link;
        return;
    }
    // The key is there already: assigning to it takes no memory.
    if (const auto next = links_.find(keyOf((*link)->data)); next != links_.end())
        next->second = link;
}

tagSNode* SListIndex::unlink(tagSNode** head, const void* key) noexcept {
    const auto found = links_.find(key);
    if (!head || found == links_.end())
        return nullptr;
    tagSNode** link = found->second;
    tagSNode* cell = *link;
    links_.erase(found);
    *link = cell->next;
    relinkNext(link);
    cell->next = nullptr;
    return cell;
}

bool SListIndex::remove(tagSNode** head, const void* key) noexcept {
    tagSNode* cell = unlink(head, key);
    std::free(cell);
    return cell != nullptr;
}

// Moving keeps the cell and the key's map entry, so it takes no memory.
bool SListIndex::moveFirst(tagSNode** head, const void* key) noexcept {
    const auto found = links_.find(key);
    if (!head || found == links_.end())
        return false;
    tagSNode** link = found->second;
    if (link == head)
        return true;
    tagSNode* cell = *link;
    *link = cell->next;
    relinkNext(link);
    found->second = head;
    cell->next = *head;
    *head = cell;
    relinkNext(&cell->next);
    return true;
}

bool SListIndex::moveLast(tagSNode** head, const void* key) noexcept {
    const auto found = links_.find(key);
    if (!head || found == links_.end())
        return false;
    tagSNode** link = found->second;
    tagSNode* cell = *link;
    if (cell->next == nullptr)
        return true;
    *link = cell->next;
    relinkNext(link);
    found->second = end_;
    *end_ = cell;
    cell->next = nullptr;
    end_ = &cell->next;
    return true;
}

void SListIndex::clear() noexcept {
    links_.clear();
    end_ = nullptr;
}
