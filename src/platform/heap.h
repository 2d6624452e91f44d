// The heap: read buffers and record images.
#pragma once

#include <cstddef>

namespace karvel {

// A block of size bytes, or null when the heap cannot supply it.
void* HEAPTRY(std::size_t size);
// A block of size bytes; a run-time error (203, "Heap overflow error") when the heap
// cannot supply it.
void* HEAPGET(std::size_t size);
void HEAPFREE(void* block);
// Caps the blocks the heap hands out at largest bytes: a larger request then fails as on an
// exhausted heap. The heap starts without a cap; tests set one to make an allocation fail.
void HEAPCAP(std::size_t largest);

}  // namespace karvel
