// Well-formed UTF-8; see utf8_text.h. The ranges are those of the Unicode standard's table
// of well-formed byte sequences.
#include "report/utf8_text.h"

#include <cstdint>

namespace karvel {

std::size_t UTF8LEN(const char* text, std::size_t count) {
  if (count == 0) return 0;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
  const std::uint8_t lead = bytes[0];
  if (lead < 0x80) return 1;
  std::size_t length;
  // The range of the second byte, which rules out overlong forms, surrogates and code
  // points beyond U+10FFFF; later bytes are 0x80 to 0xBF.
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (count < length || bytes[1] < low || bytes[1] > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (bytes[i] < 0x80 || bytes[i] > 0xBF) return 0;
  return length;
}

char32_t UTF8POINT(const char* text, std::size_t count, std::size_t& length) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
  length = UTF8LEN(text, count);
  if (length == 0) {
    length = 1;
    return 0xFFFD;
  }
  if (length == 1) return bytes[0];
  char32_t c = bytes[0] & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) c = c << 6 | (bytes[i] & 0x3F);
  return c;
}

}  // namespace karvel
