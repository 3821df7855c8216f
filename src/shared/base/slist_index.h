#pragma once
// An index beside a singly linked list of distinct data.

#include <unordered_map>

#include "base/slist.h"

// Where each datum of a list of distinct data hangs, and where the list ends,
// kept beside the list so that finding, appending and removing a datum each
// take one step instead of a walk. It stays right only while the list, empty
// when the index was made or last cleared, changes through it alone, and while
// the list's head stays where it is.
class SListIndex {
  public:
    // The cell holding data, or null.
    tagSNode* find(const void* data) const;
    // As slAppend and slInsert: 1, or 0 for null data or when no cell could be
    // made. Data already listed must not be added again.
    int append(tagSNode** head, void* data);
    int insertFirst(tagSNode** head, void* data);
    // Unlinks and frees the cell of data; false when data is not listed.
    bool remove(tagSNode** head, const void* data);
    // For a list just emptied by other means (slDeleteList).
    void clear();

  private:
    // Each datum's link: the head, or the next field of the cell before it.
    std::unordered_map<const void*, tagSNode**> links_;
    // The link that ends the list; null for the head of a list never filled.
    tagSNode** end_ = nullptr;
};
