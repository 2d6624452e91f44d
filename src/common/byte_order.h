// Numbers stored as bytes: the tables and memo files keep them little-endian, FoxPro memo
// files big-endian. Read a byte at a time, so that neither the machine's byte order nor
// the alignment of the bytes matters.
#pragma once

#include <cstdint>

namespace karvel {

// The number in the width bytes from bytes on (at most 8), the first byte the lowest.
inline std::uint64_t LITTLEND(const std::uint8_t* bytes, int width) {
  std::uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

// The number in the width bytes from bytes on (at most 8), the first byte the highest.
inline std::uint64_t BIGEND(const std::uint8_t* bytes, int width) {
  std::uint64_t value = 0;
  for (int i = 0; i < width; ++i) value = (value << 8) | bytes[i];
  return value;
}

}  // namespace karvel
