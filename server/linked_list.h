// The server's singly linked list of integer pairs with a built-in cursor.
//
// The connection table keeps its open connections in one (key: connection
// index, value: user-agent index or -1) and every user agent its four aura
// lists (key: UAid). The cursor lives in the list, so one list supports one
// iteration at a time; removing the node the cursor stands on is allowed.
#pragma once

class LL {
  public:
    LL() = default;
    ~LL();
    LL(const LL&) = delete;
    LL& operator=(const LL&) = delete;

    void append(int key, int value);
    // Removes the first node with `key`.
    void remove(int key);
    void rewind();
    // 1 with the cursor's key and value (then steps on), 0 at the end,
    // -1 when the list is empty.
    int next(int* key, int* value);
    // Rewinds and sets the value of every node with `key`.
    void setValue(int key, int value);
    int count() const { return count_; }

  private:
    struct Node {
        int key;
        int value;
        Node* next;
    };
    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    Node* cursor_ = nullptr;
    int count_ = 0;
};
