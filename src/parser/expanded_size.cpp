#include "expanded_size.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "node_list.h"

namespace {

// Counts stop growing here: a chain of doublings overflows any integer.
constexpr unsigned long long kSaturated = ~0ULL / 4;

unsigned long long saturatedSum(unsigned long long a, unsigned long long b) {
    return a >= kSaturated || b >= kSaturated - a ? kSaturated : a + b;
}

bool isPrototype(const VpNodeList* record) {
    return record->kind == krPEnodePROTO || record->kind == krPEnodeEXTERNPROTO;
}

// A PROTO's body lies at the PROTO's own level, up to its last subtree
// record, and is walked once per instance instead of where it stands.
bool hasBody(const VpNodeList* record) {
    return isPrototype(record) && record->lastOfSubtree != nullptr &&
           record->lastOfSubtree != record;
}

// A definition or PROTO whose subtree is still being counted.
struct OpenRecord {
    const VpNodeList* record;
    unsigned long long before; // the running count before the record
};

struct Count {
    std::vector<OpenRecord> open;          // innermost last
    std::vector<const VpNodeList*> bodies; // the PROTOs among them, innermost last
    // What a USE of a counted definition visits, and what an instance of a
    // counted PROTO visits besides itself.
    std::unordered_map<const VpNodeList*, unsigned long long> walkOf;
    unsigned long long running = 0; // every record so far, PROTO bodies included
    unsigned long long visited = 0; // the records the walk of the list itself visits
};

unsigned long long walkOf(const Count& count, const VpNodeList* record,
                          unsigned long long unknown) {
    const auto found = count.walkOf.find(record);
    return found != count.walkOf.end() ? found->second : unknown;
}

// Each walk of a record copies its values into the scene: a face set's
// indices become faces, a coordinate list's points are copied, at a few
// tens of bytes of scene per byte of file. A record costs a visit more per
// kValueBytesPerVisit bytes of them, so that a six-byte USE of a large face
// set counts what it builds, not one node.
constexpr unsigned long long kValueBytesPerVisit = 4;

unsigned long long ownVisits(const VpNodeList* record) {
    return 1 + record->valueBytes / kValueBytesPerVisit;
}

// A USE inside its own definition is skipped by the walk: one visit.
unsigned long long visitsOf(const Count& count, const VpNodeList* record) {
    if (record->kind == krPEnodeUSE)
        return record->defRecord != nullptr ? walkOf(count, record->defRecord, 1) : 1;
    if (!isPrototype(record) && record->protoDeclaration != nullptr)
        return saturatedSum(ownVisits(record), walkOf(count, record->protoDeclaration, 0));
    return ownVisits(record);
}

void closeInnermost(Count& count) {
    const OpenRecord closed = count.open.back();
    count.open.pop_back();
    unsigned long long visits =
        count.running >= kSaturated ? kSaturated : count.running - closed.before;
    if (isPrototype(closed.record)) {
        count.bodies.pop_back();
        // The PROTO statement itself is walked where it stands.
        visits -= std::min(visits, ownVisits(closed.record));
    }
    count.walkOf[closed.record] = visits;
}

// A definition ends at the first record that is not deeper than it; a
// PROTO's body records stand at its own level, so it ends with its last.
void closeBefore(Count& count, const VpNodeList* record) {
    while (!count.open.empty() && !isPrototype(count.open.back().record) &&
           record->indent <= count.open.back().record->indent)
        closeInnermost(count);
}

void closeAfter(Count& count, const VpNodeList* record) {
    while (!count.bodies.empty() && count.bodies.back()->lastOfSubtree == record) {
        const VpNodeList* body = count.bodies.back();
        while (count.open.back().record != body)
            closeInnermost(count);
        closeInnermost(count);
    }
}

} // namespace

ExpandedSize expandedSize(const VpNodeList* head, unsigned long long ceiling) {
    ceiling = std::min(ceiling, kSaturated - 1);
    Count count;
    for (const VpNodeList* record = head; record != nullptr; record = record->next) {
        closeBefore(count, record);
        const unsigned long long visits = visitsOf(count, record);
        const unsigned long long before = count.running;
        count.running = saturatedSum(count.running, visits);
        if (count.bodies.empty()) {
            count.visited = saturatedSum(count.visited, visits);
            if (count.visited > ceiling)
                return ExpandedSize{ceiling + 1, record};
        }
        if (record->kind == krPEnodeDEF || hasBody(record))
            count.open.push_back(OpenRecord{record, before});
        if (hasBody(record))
            count.bodies.push_back(record);
        closeAfter(count, record);
    }
    return ExpandedSize{count.visited, nullptr};
}
