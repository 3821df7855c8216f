/*
 * Implements LL with head and tail pointers, so append takes constant time, and with one cursor
 * that rewind, next and setValue share. remove keeps tail_ and cursor_ on live nodes, so a loop
 * over next may remove the pair it was just given. count_ follows every append and every remove
 * that finds its key.
 */
#include "linked_list.h"

#include "output.h"

LL::~LL() {
    while (head_) {
        Node* following = head_->next;
        delete head_;
        head_ = following;
    }
}

void LL::append(int key, int value) {
    Node* node = new Node{key, value, nullptr};
    if (tail_)
        tail_->next = node;
    else
        head_ = node;
    tail_ = node;
    ++count_;
}

void LL::remove(int key) {
    if (!head_) {
        printDebug("[D] LL:remove try to remove a element from null list\n");
        return;
    }
    Node* previous = nullptr;
    Node* node = head_;
    while (node && node->key != key) {
        previous = node;
        node = node->next;
    }
    if (!node) {
        printDebug("[D] LL::remove try to remove %d but searching failed\n", key);
        return;
    }
    (previous ? previous->next : head_) = node->next;
    if (tail_ == node)
        tail_ = previous;
    // An iteration may remove the node it has just been given.
    if (cursor_ == node)
        cursor_ = node->next;
    delete node;
    --count_;
}

void LL::rewind() {
    cursor_ = head_;
}

int LL::next(int* key, int* value) {
    if (!head_)
        return -1;
    if (!cursor_)
        return 0;
    *key = cursor_->key;
    *value = cursor_->value;
    cursor_ = cursor_->next;
    return 1;
}

void LL::setValue(int key, int value) {
    // Any iteration in progress starts over from the head.
    rewind();
    for (Node* node = head_; node; node = node->next)
        if (node->key == key)
            node->value = value;
}
