// The heap; see heap.h.
#include "platform/heap.h"

#include <cstdlib>

#include "platform/process.h"

namespace karvel {

void* HEAPTRY(std::size_t size) {
  return std::malloc(size == 0 ? 1 : size);
}

void* HEAPGET(std::size_t size) {
  void* block = HEAPTRY(size);
  if (block == nullptr) RUNERROR(203, __builtin_return_address(0));
  return block;
}

void HEAPFREE(void* block) {
  std::free(block);
}

}  // namespace karvel
