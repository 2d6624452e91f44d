// JSON string escaping; see json_text.h.
#include "report/json_text.h"

#include <cstdint>
#include <cstring>

#include "common/control_text.h"
#include "report/utf8_text.h"

namespace karvel {

namespace {

// Writes the code point byte, below U+0100, as \u00XX at out; where it ends.
char* HEXESC(std::uint8_t byte, char* out) {
  constexpr char Hex[] = "0123456789ABCDEF";
  std::memcpy(out, "\\u00", 4);
  out[4] = Hex[byte >> 4];
  out[5] = Hex[byte & 0x0F];
  return out + 6;
}

}  // namespace

std::size_t JSONTEXT(const char* text, std::size_t count, char* out) {
  char* at = out;
  std::size_t i = 0;
  while (i < count) {
    auto byte = static_cast<std::uint8_t>(text[i]);
    if (byte >= 0x80) {
      if (i + 1 < count && ISC1(text + i, 2)) {
        byte = static_cast<std::uint8_t>(text[i + 1]);
        i += 2;
        at = HEXESC(byte, at);
      } else {
        // The result counts the bytes taken from text, while at moves by the bytes written; they
        // differ where one bad byte becomes the three of U+FFFD.
        i += UTF8COPY(text + i, count - i, at);
      }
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
        if (ISCONTROL(byte)) {
          at = HEXESC(byte, at);
        } else {
          *at++ = static_cast<char>(byte);
        }
        // Continues the while loop, so the two writes after the switch serve the short escapes
        // alone.
        continue;
    }
    *at++ = '\\';
    *at++ = escape;
  }
  return static_cast<std::size_t>(at - out);
}

}  // namespace karvel
