// Text as a terminal is shown it. A table's values and names, and the names of its files,
// may hold control bytes (0x00 to 0x1F and 0x7F) that a terminal acts on: an escape
// sequence retitles the window or clears it, CR and backspace overwrite what was written.
// Where the output is a terminal, each is written as \xNN instead; every other byte stays
// (bytes from 0x80 on are letters in the DOS code pages).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/path_split.h"
#include "common/short_string.h"

namespace karvel {

inline bool ISCONTROL(std::uint8_t byte) {
  return byte < 0x20 || byte == 0x7F;
}

// True when the UTF-8 text at text (length bytes, at least 2 readable) starts with a C1
// control, U+0080 to U+009F: the bytes C2 80 to C2 9F, which a terminal acts on as it does
// on the control bytes (U+009B starts an escape sequence).
inline bool ISC1(const char* text, std::size_t length) {
  const auto second = static_cast<std::uint8_t>(text[1]);
  return length >= 2 && static_cast<std::uint8_t>(text[0]) == 0xC2 && second >= 0x80 &&
         second <= 0x9F;
}

// A byte as escaped text shows it: "\x" and two upper-case hexadecimal digits ("\x0A").
using EscapedByte = ShortString<4>;
EscapedByte CTRLTEXT(std::uint8_t byte);

// name as it is shown on a channel: as stored, or, when escaped (the channel is a
// terminal), with each control byte as CTRLTEXT writes it. Titles, field names, memo and
// code page file names and the messages that quote a name all go through it. Capacity
// holds four bytes for each byte of the longest name the caller shows (a path by default),
// so that no name is cut; a smaller one keeps a short name's text cheap to make.
template <std::size_t Capacity = 4 * PathCapacity>
ShortString<Capacity> SHOWNAME(std::string_view name, bool escaped) {
  ShortString<Capacity> shown;
  for (const char ch : name) {
    const auto byte = static_cast<std::uint8_t>(ch);
    if (escaped && ISCONTROL(byte)) {
      shown += CTRLTEXT(byte);
    } else {
      shown.push_back(ch);
    }
  }
  return shown;
}

// The text of a path as SHOWNAME shows it.
using ShownName = ShortString<4 * PathCapacity>;

}  // namespace karvel
