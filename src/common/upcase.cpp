// Upper-casing of single bytes and of runs of bytes; see upcase.h.
#include "common/upcase.h"

namespace karvel {

char UPCHAR(char byte) {
  switch (static_cast<unsigned char>(byte)) {
    case 0x84:
      return static_cast<char>(0x8E);
    case 0x94:
      return static_cast<char>(0x99);
    case 0x81:
      return static_cast<char>(0x9A);
    default:
      if (byte >= 'a' && byte <= 'z') return static_cast<char>(byte - 'a' + 'A');
      return byte;
  }
}

void UPBYTES(char* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) bytes[i] = UPCHAR(bytes[i]);
}

}  // namespace karvel
