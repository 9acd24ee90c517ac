// Heap blocks for the image banks. A fault hook makes chosen allocations fail, so that the
// "out of memory" path can be run on demand.
#pragma once

#include "platform/types.hpp"

namespace km7 {

inline constexpr DWORD kHeapBlockSize = 0x8000;

// Empty result when memory is short, when the size exceeds one 32 KB block, or when the
// fault hook says so.
void* HeapAlloc(DWORD size);
void HeapFree(void* block);

// Allocations numbered `first` (1 = the next one) to `first + count - 1` from now on fail.
void HeapInjectFailure(int first, int count = 1);
void HeapClearFailure();
// Blocks allocated and not yet released.
int HeapLiveBlocks();
// Allocations attempted since start (successful or not).
int HeapAllocationCount();

}  // namespace km7
