// Text as a terminal is shown it. A table's values and names, and the names of its files,
// may hold control bytes (0x00 to 0x1F and 0x7F) that a terminal acts on: an escape
// sequence retitles the window or clears it, CR and backspace overwrite what was written.
// Where the output is a terminal, each is written as \xNN instead; every other byte stays
// (bytes from 0x80 on are letters in the DOS code pages).
#pragma once

#include <cstdint>
#include <string_view>

#include "common/path_split.h"
#include "common/short_string.h"

namespace karvel {

inline bool ISCONTROL(std::uint8_t byte) {
  return byte < 0x20 || byte == 0x7F;
}

// A byte as escaped text shows it: "\x" and two upper-case hexadecimal digits ("\x0A").
using EscapedByte = ShortString<4>;
EscapedByte CTRLTEXT(std::uint8_t byte);

// Room for a name of PathCapacity bytes, each written as \xNN.
using ShownName = ShortString<4 * PathCapacity>;
// name as it is shown on a channel: as stored, or, when escaped (the channel is a
// terminal), with each control byte as CTRLTEXT writes it. Titles, field names, memo and
// code page file names and the messages that quote a name all go through it.
ShownName SHOWNAME(std::string_view name, bool escaped);

}  // namespace karvel
