// The heap; see heap.h.
#include "platform/heap.h"

#include <cstdint>
#include <cstdlib>

#include "platform/process.h"

namespace karvel {

namespace {

std::size_t Largest = SIZE_MAX;

}  // namespace

void* HEAPTRY(std::size_t size) {
  if (size > Largest) return nullptr;
  // malloc(0) may return null, which HEAPGET would take for an exhausted heap.
  return std::malloc(size == 0 ? 1 : size);
}

void* HEAPGET(std::size_t size) {
  void* block = HEAPTRY(size);
  // The error address is that of HEAPGET's caller; RUNERROR does not return, so callers need no
  // null check.
  if (block == nullptr) RUNERROR(203, __builtin_return_address(0));
  return block;
}

void HEAPFREE(void* block) {
  std::free(block);
}

void HEAPCAP(std::size_t largest) {
  Largest = largest;
}

}  // namespace karvel
