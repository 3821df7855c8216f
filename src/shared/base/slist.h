#pragma once
// Singly linked lists of untyped cells. A list is the pointer to its first
// cell; null is the empty list. The list owns its cells, never their data.

struct tagSNode {
    void* data;
    tagSNode* next;
};

// Result of a traversal callback: 0 stops the walk, anything else goes on.
using SListStatus = int;

using SListCompare = int (*)(const void* key, const void* data);
using SListRelease = void (*)(void* data);
using SListVisit = SListStatus (*)(void* data);

// A cell of data linked to nothing, or null without memory; slDeleteList
// and slDeleteNode free it.
tagSNode* slNewCell(void* data);

int slInitialize(tagSNode** head);
int slIsEmpty(const tagSNode* head);
tagSNode* slIterator(tagSNode* head, tagSNode* cell);
int slInsert(tagSNode** head, void* data);
int slAppend(tagSNode** head, void* data);
int slFindNode(tagSNode* head, const void* key, SListCompare compare, tagSNode** found);
int slDeleteNode(tagSNode** head, tagSNode** cell);
void slDeleteList(tagSNode** head, SListRelease release);
void slTraverse(tagSNode* head, SListVisit visit);

// Appends after *last when it is known, else after a walk to the end; either
// way *last is then the new last cell. A record that keeps *last beside a
// list it fills one item at a time appends in one step however long the list
// grows. An empty list ignores *last, so emptying the list (slDeleteList)
// needs no care; whatever else removes cells either goes through
// slDeleteDataKeepingLast or sets *last back to null, so that the next append
// finds the end afresh.
int slAppendAfterLast(tagSNode** head, tagSNode** last, void* data);

// As slFindNode by pointer and slDeleteNode in one walk, for a list kept with
// slAppendAfterLast: removes the first cell holding data and keeps *last the
// last cell. 1 when a cell was removed, else 0.
int slDeleteDataKeepingLast(tagSNode** head, tagSNode** last, const void* data);

