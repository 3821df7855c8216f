// How many records the walk of a parser-node list visits: a USE walks its
// definition's whole subtree again and a PROTO instance its PROTO's body, so
// a few lines that each USE the one before twice stand for more nodes than
// any machine holds. Counted on the records alone, in one pass and before
// anything is built, so that such a file is refused at the cost of reading
// it.
#pragma once

struct VpNodeList;

struct ExpandedSize {
    // The visits of the whole list, or ceiling + 1 once they pass it.
    unsigned long long nodes = 0;
    // The record at which the count passed the ceiling; null when it did not.
    const VpNodeList* crossing = nullptr;
};

// Counts the list from head along the next words; stops at the first record
// past ceiling.
ExpandedSize expandedSize(const VpNodeList* head, unsigned long long ceiling);
