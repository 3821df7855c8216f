#pragma once

#include <cstddef>

// The converter's heap settings: what a run frees stays with it, and the heap
// it builds the world in is offered to the kernel for large pages, so that a
// large world does not cost a page fault per 4 KB it touches.

// Called first thing in main: freed blocks stay with the process, and the
// first stretch of heap is grown and offered for large pages.
void prepareHeapForRun();

// Once the input's size is known: grows the heap by what a world of that
// size may take and offers that stretch for large pages too. Does nothing
// where the heap is not glibc's own or cannot grow (an address-space limit).
void prepareHeapForInput(std::size_t inputBytes);
