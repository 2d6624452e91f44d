// UTF-8 as the outputs for other programs need it: always well formed, whatever bytes a
// table or a broken conversion delivers.
#pragma once

#include <cstddef>
#include <cstring>

namespace karvel {

// The length (1 to 4) of the well-formed UTF-8 character at text, which has count bytes;
// 0 when the bytes there are none: a stray continuation byte, an overlong form, a
// surrogate, a code point above U+10FFFF or a sequence cut short.
std::size_t UTF8LEN(const char* text, std::size_t count);

// The code point of the character at text (count bytes, at least one) and in length its
// bytes; U+FFFD of one byte where no well-formed character starts there.
char32_t UTF8POINT(const char* text, std::size_t count, std::size_t& length);

// U+FFFD, the replacement character, in UTF-8: what the writers put for a byte that
// UTF8LEN refuses.
inline constexpr char Replacement[] = "\xEF\xBF\xBD";

// Copies the character that starts at text, a byte above 0x7F, to at, or U+FFFD when no
// well-formed character starts there; the bytes of text it took (1 for U+FFFD).
inline std::size_t UTF8COPY(const char* text, std::size_t count, char*& at) {
  const std::size_t length = UTF8LEN(text, count);
  if (length == 0) {
    std::memcpy(at, Replacement, 3);
    at += 3;
    return 1;
  }
  std::memcpy(at, text, length);
  at += length;
  return length;
}

}  // namespace karvel
