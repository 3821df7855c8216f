#pragma once
// An index beside a singly linked list of distinct data.

#include <unordered_map>

#include "base/slist.h"

// Where each datum of a list of distinct data hangs, and where the list ends,
// kept beside the list so that finding, appending, moving and removing a datum
// each take one step instead of a walk. It stays right only while the list,
// empty when the index was made or last cleared, changes through it alone, and
// while the list's head stays where it is.
//
// A datum is known by its key: the datum itself, or what the key function
// given at construction reads from it (a record known by the object it
// names). Keys must be distinct, as the data are.
//
// Nothing here throws: a map that cannot grow is a failed append or insert,
// which leaves list and index as they were, as a cell that cannot be made
// does. Removing and moving need no memory and cannot fail for want of it.
class SListIndex {
  public:
    using KeyOf = const void* (*)(const void* data);

    SListIndex() = default;
    explicit SListIndex(KeyOf keyOf) : keyOf_(keyOf) {}

    // The cell holding the datum of that key, or null.
    tagSNode* find(const void* key) const noexcept;
    // As slAppend and slInsert: 1, or 0 for null data or when no cell or no
    // room in the index could be made. Data already listed must not be added
    // again.
    int append(tagSNode** head, void* data) noexcept;
    int insertFirst(tagSNode** head, void* data) noexcept;
    // Unlinks and frees the cell of the key; false when nothing has it.
    bool remove(tagSNode** head, const void* key) noexcept;
    // Relinks the cell of the key at the head or the end, keeping it; false
    // when nothing has the key.
    bool moveFirst(tagSNode** head, const void* key) noexcept;
    bool moveLast(tagSNode** head, const void* key) noexcept;
    // For a list just emptied by other means (slDeleteList).
    void clear() noexcept;

  private:
    const void* keyOf(const void* data) const noexcept { return keyOf_ ? keyOf_(data) : data; }
    // A new cell of the datum, its key entered at link; null, with the
    // index as it was, when either cannot be had.
    tagSNode* newIndexedCell(tagSNode** link, void* data) noexcept;
    // Takes the cell out of the list without freeing it; the map loses its key.
    tagSNode* unlink(tagSNode** head, const void* key) noexcept;
    // Points the key of the datum in the cell after link, if any, at link.
    void relinkNext(tagSNode** link) noexcept;

    KeyOf keyOf_ = nullptr;
    // Each key's link: the head, or the next field of the cell before it.
    std::unordered_map<const void*, tagSNode**> links_;
    // The link that ends the list; null for the head of a list never filled.
    tagSNode** end_ = nullptr;
};
