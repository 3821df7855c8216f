// Where each record's DEF names were entered, so that unregistering finds the
// right table, and the right entry in it, whichever table is current by then
// and whatever the record is called by then.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

struct KrHashEntry;
struct KrNode;
struct KrNodeNameTable;

// One name of a record: the table and the entry (which holds the name) it
// was entered as. The entry lives until the registration is taken back or
// the table is deleted.
struct NameRegistration {
    KrNodeNameTable* table;
    const KrHashEntry* entry;
};

// The registrations by record, a record entered in several tables having one
// for each. A large world registers one name per DEF'd object and drops most
// of them again while it is built: kept in one open-addressed array, adding
// or dropping one costs neither an allocation nor a walk through scattered
// memory.
class NameRegistrations {
  public:
    // Throws std::bad_alloc when the array cannot grow.
    void add(const KrNode* record, NameRegistration registration);
    // One of the record's registrations, now forgotten; none when it has none left.
    std::optional<NameRegistration> take(const KrNode* record);
    // Forgets every registration in the table.
    void forgetTable(const KrNodeNameTable* table);
    std::size_t size() const { return count_; }

  private:
    struct Slot {
        const KrNode* record = nullptr; // null: the slot is free
        NameRegistration registration{};
    };

    std::size_t homeOf(const KrNode* record) const;
    std::size_t next(std::size_t index) const { return (index + 1) & (slots_.size() - 1); }
    void place(const Slot& slot);
    void removeAt(std::size_t index);
    void grow();

    std::vector<Slot> slots_; // a power of two in size, never more than 3/4 used
    std::size_t count_ = 0;
};
