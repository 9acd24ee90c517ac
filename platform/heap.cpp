/*
 * Wraps malloc and free with counters and a window of attempt numbers that fail on demand.
 */
#include "platform/heap.hpp"

#include <cstdlib>

namespace km7 {
namespace {

int allocations = 0;
int liveBlocks = 0;
int failFirst = 0;  // absolute allocation numbers that fail: [failFirst, failEnd)
int failEnd = 0;

}  // namespace

void* HeapAlloc(DWORD size) {
    // Counted before any refusal, so failed attempts also move through the window.
    ++allocations;
    if (allocations >= failFirst && allocations < failEnd) {
        return nullptr;
    }
    if (size == 0 || size > kHeapBlockSize) {
        return nullptr;
    }
    void* block = std::malloc(size);
    if (block != nullptr) {
        ++liveBlocks;
    }
    return block;
}

void HeapFree(void* block) {
    if (block != nullptr) {
        std::free(block);
        --liveBlocks;
    }
}

void HeapInjectFailure(int first, int count) {
    // After 5 attempts, first 1 and count 2 give the window 6 to 8, so attempts 6 and 7 fail.
    failFirst = allocations + first;
    failEnd = failFirst + count;
}

void HeapClearFailure() { failFirst = failEnd = 0; }

int HeapLiveBlocks() { return liveBlocks; }

int HeapAllocationCount() { return allocations; }

}  // namespace km7
