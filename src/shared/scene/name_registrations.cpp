#include "scene/name_registrations.h"

#include <utility>

#include "base/text_hash.h"

namespace {

constexpr std::size_t kFirstSize = 64;

} // namespace

std::size_t NameRegistrations::homeOf(const KrNode* record) const {
    // Where records lie follows from what the input made before them: the
    // keyed hash spreads their addresses whatever the spacing.
    const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(record));
    return static_cast<std::size_t>(keyedWordHash(bits)) & (slots_.size() - 1);
}

void NameRegistrations::place(const Slot& slot) {
    std::size_t index = homeOf(slot.record);
    while (slots_[index].record != nullptr)
        index = next(index);
    slots_[index] = slot;
}

void NameRegistrations::grow() {
    std::vector<Slot> old(slots_.empty() ? kFirstSize : slots_.size() * 2);
    old.swap(slots_);
    for (const Slot& slot : old)
        if (slot.record != nullptr)
            place(slot);
}

void NameRegistrations::add(const KrNode* record, NameRegistration registration) {
    if ((count_ + 1) * 4 > slots_.size() * 3)
        grow();
    place(Slot{record, registration});
    ++count_;
}

// Moves back every later slot of the run that may fill the hole, so that no
// search for a record stops early at a free slot in front of it.
void NameRegistrations::removeAt(std::size_t index) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t hole = index;
    for (std::size_t later = next(hole); slots_[later].record != nullptr; later = next(later)) {
        const std::size_t home = homeOf(slots_[later].record);
        if (((later - home) & mask) >= ((later - hole) & mask)) {
            slots_[hole] = slots_[later];
            hole = later;
        }
    }
    slots_[hole] = Slot{};
    --count_;
}

std::optional<NameRegistration> NameRegistrations::take(const KrNode* record) {
    if (count_ == 0 || record == nullptr)
        return std::nullopt;
    for (std::size_t index = homeOf(record); slots_[index].record != nullptr;
         index = next(index)) {
        if (slots_[index].record == record) {
            const NameRegistration found = slots_[index].registration;
            removeAt(index);
            return found;
        }
    }
    return std::nullopt;
}

void NameRegistrations::forgetTable(const KrNodeNameTable* table) {
    // A removal only moves slots of the run after the hole into it, so the
    // slot at index is looked at again and none is passed over.
    for (std::size_t index = 0; index < slots_.size();) {
        if (slots_[index].record != nullptr && slots_[index].registration.table == table)
            removeAt(index);
        else
            ++index;
    }
}
