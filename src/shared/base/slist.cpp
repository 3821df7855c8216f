/*
 * Builds and edits singly linked lists of malloc'd cells that carry caller data pointers. Most
 * edits walk a pointer to the link under examination, either the head or a cell's next field, so a
 * change at the head needs no special case. Results are 1 for success and 0 for a refused or
 * failed call, and cells go back through std::free to match slNewCell. slAppendAfterLast and
 * slDeleteDataKeepingLast together keep a cached last cell beside a list.
 */
#include "base/slist.h"

#include <cstdlib>

// Cells come from the C allocator, not krMalloc: a full memory is the
// caller's failure result here, not a fatal report.
tagSNode* slNewCell(void* data) {
    auto* cell = static_cast<tagSNode*>(std::malloc(sizeof(tagSNode)));
    if (!cell)
        return nullptr;
    cell->data = data;
    cell->next = nullptr;
    return cell;
}

namespace {

// Reverses in place and returns the new first cell; for example A->B->C becomes C->B->A.
tagSNode* reversed(tagSNode* head) {
    tagSNode* previous = nullptr;
    while (head) {
        tagSNode* next = head->next;
        head->next = previous;
        previous = head;
        head = next;
    }
    return previous;
}

} // namespace

int slInitialize(tagSNode** head) {
    if (!head)
        return 0;
    *head = nullptr;
    return 1;
}

int slIsEmpty(const tagSNode* head) {
    return head == nullptr;
}

// A null cell starts the walk at head; after the last cell the result is null.
tagSNode* slIterator(tagSNode* head, tagSNode* cell) {
    return cell ? cell->next : head;
}

int slInsert(tagSNode** head, void* data) {
    // Null data is refused, so lists filled by insert and append never hold null data.
    if (!head || !data)
        return 0;
    tagSNode* cell = slNewCell(data);
    if (!cell)
        return 0;
    cell->next = *head;
    *head = cell;
    return 1;
}

int slAppend(tagSNode** head, void* data) {
    if (!head || !data)
        return 0;
    tagSNode* cell = slNewCell(data);
    if (!cell)
        return 0;
    // The walk ends at the null link after the last cell, or at head when the list is empty, so
    // each append costs a walk of the whole list.
    tagSNode** link = head;
    while (*link)
        link = &(*link)->next;
    *link = cell;
    return 1;
}

int slAppendAfterLast(tagSNode** head, tagSNode** last, void* data) {
    if (!head || !last || !data)
        return 0;
    tagSNode* cell = slNewCell(data);
    if (!cell)
        return 0;
    tagSNode* end = *head ? *last : nullptr;
    if (!end && *head) {
        end = *head;
        while (end->next)
            end = end->next;
    }
    (end ? end->next : *head) = cell;
    *last = cell;
    return 1;
}

int slDeleteDataKeepingLast(tagSNode** head, tagSNode** last, const void* data) {
    if (!head || !last)
        return 0;
    tagSNode* previous = nullptr;
    // previous trails link by one cell, so it is the cell before any removed one.
    for (tagSNode** link = head; *link; previous = *link, link = &(*link)->next) {
        tagSNode* cell = *link;
        if (cell->data != data)
            continue;
        *link = cell->next;
        // For a list A, B, removing B makes A the last cell; removing a sole A empties the list
        // and sets *last to null.
        if (*last == cell || !*head)
            *last = *head ? previous : nullptr;
        std::free(cell);
        return 1;
    }
    return 0;
}

// With a null compare, data match by pointer; a comparer receives the key first. On a rejected
// argument, *found is left untouched.
int slFindNode(tagSNode* head, const void* key, SListCompare compare, tagSNode** found) {
    if (!head || !key || !found)
        return 0;
    for (tagSNode* cell = head; cell; cell = cell->next) {
        bool matches = compare ? compare(key, cell->data) == 0 : cell->data == key;
        if (matches) {
            *found = cell;
            return 1;
        }
    }
    *found = nullptr;
    return 0;
}

// Cells match by address rather than by data; on success *cell is nulled so the caller's handle
// does not dangle.
int slDeleteNode(tagSNode** head, tagSNode** cell) {
    if (!head || !*head || !cell || !*cell)
        return 0;
    for (tagSNode** link = head; *link; link = &(*link)->next) {
        if (*link != *cell)
            continue;
        *link = (*cell)->next;
        std::free(*cell);
        *cell = nullptr;
        return 1;
    }
    return 0;
}

void slDeleteList(tagSNode** head, SListRelease release) {
    if (!head)
        return;
    // Released from the last cell back to the first, as owners expect.
    tagSNode* cell = reversed(*head);
    *head = nullptr;
    while (cell) {
        tagSNode* next = cell->next;
        if (release)
            release(cell->data);
        std::free(cell);
        cell = next;
    }
}

// A null head simply visits nothing.
void slTraverse(tagSNode* head, SListVisit visit) {
    if (!visit)
        return;
    for (tagSNode* cell = head; cell; cell = cell->next) {
        if (visit(cell->data) == 0)
            return;
    }
}
