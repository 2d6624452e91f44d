// JSON string escaping; see json_text.h.
#include "report/json_text.h"

#include <cstdint>
#include <cstring>

#include "report/utf8_text.h"

namespace karvel {

// Walks the text once, ASCII a byte at a time and anything from 0x80 up a character at a time; a
// count of 0 gives 0.
std::size_t JSONTEXT(const char* text, std::size_t count, char* out) {
  constexpr char Hex[] = "0123456789ABCDEF";
  char* at = out;
  std::size_t i = 0;
  while (i < count) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if (byte >= 0x80) {
      // The result is the number of input bytes taken; it must be at least 1, or the loop would
      // not end.
      i += UTF8COPY(text + i, count - i, at);
      continue;
    }
    ++i;
    char escape = 0;
    switch (byte) {
      case '"':
        escape = '"';
        break;
      case '\\':
        escape = '\\';
        break;
      case '\b':
        escape = 'b';
        break;
      case '\f':
        escape = 'f';
        break;
      case '\n':
        escape = 'n';
        break;
      case '\r':
        escape = 'r';
        break;
      case '\t':
        escape = 't';
        break;
      default:
        // 0x7F passes unescaped too, as JSON allows.
        if (byte >= 0x20) {
          *at++ = static_cast<char>(byte);
          continue;
        }
        std::memcpy(at, "\\u00", 4);
        at[4] = Hex[byte >> 4];
        at[5] = Hex[byte & 0x0F];
        at += 6;
        continue;
    }
    *at++ = '\\';
    *at++ = escape;
  }
  return static_cast<std::size_t>(at - out);
}

}  // namespace karvel
