// The record range of option n: "A-B" (records A to B), "-B" (1 to B), "A-" (A to the
// end) or "A" (record A alone), with A and B decimal record numbers from 1 to 4294967295.
#pragma once

#include <cstdint>
#include <string_view>

namespace karvel {

// The range's first and last record numbers; an open end is the largest record number.
struct RecordRange {
  std::uint32_t First = 1;
  std::uint32_t Last = UINT32_MAX;
};

// Parses text into range. False, with range unchanged, for anything but the four forms, for
// a range that starts at 0 or ends before it starts, and for a number that does not fit: the
// caller's fatal error "Bad record range " followed by the text.
bool RECRANGE(std::string_view text, RecordRange& range);

}  // namespace karvel
