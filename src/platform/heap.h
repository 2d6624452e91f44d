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

}  // namespace karvel
