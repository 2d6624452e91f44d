// The columns of text; see text_columns.h.
#include "report/text_columns.h"

#include <cstdint>

#include "report/char_columns_table.h"
#include "report/utf8_text.h"

namespace karvel {

// Halves the table of ranges until one holds c, so the ranges must be in ascending order and must
// not overlap.
unsigned CHARCOLS(char32_t c) {
  if (c < CharColumnsRanges[0].first) return 1;
  std::size_t low = 0;
  std::size_t high = sizeof CharColumnsRanges / sizeof CharColumnsRanges[0];
  while (low < high) {
    const std::size_t middle = (low + high) / 2;
    if (c > CharColumnsRanges[middle].last) {
      low = middle + 1;
    } else if (c < CharColumnsRanges[middle].first) {
      high = middle;
    } else {
      return CharColumnsRanges[middle].columns;
    }
  }
  // A character in no range, whether in a gap or past the last range, has one column.
  return 1;
}

unsigned UTF8COLS1(const char* text, std::size_t count, std::size_t& length) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
  if (bytes[0] < 0x80) {
    length = 1;
    return 1;
  }
  // ASCII has already returned, so a length of 1 from here on means a byte that starts no
  // character.
  const char32_t c = UTF8POINT(text, count, length);
  // A byte that starts no character is shown as one.
  return length == 1 ? 1 : CHARCOLS(c);
}

// Moves on by each character's own length, passing only the bytes left.
std::size_t TEXTCOLS(const char* text, std::size_t size) {
  std::size_t columns = 0;
  for (std::size_t at = 0; at < size;) {
    std::size_t length;
    columns += UTF8COLS1(text + at, size - at, length);
    at += length;
  }
  return columns;
}

}  // namespace karvel
