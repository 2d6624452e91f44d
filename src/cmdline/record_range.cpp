// The record range of option n; see record_range.h.
#include "cmdline/record_range.h"

namespace karvel {

namespace {

// The decimal number that text holds whole: digits only, at least one, and no more than a
// record number can be.
bool RECNUM(std::string_view text, std::uint32_t& number) {
  if (text.empty()) return false;
  std::uint64_t value = 0;
  for (char digit : text) {
    if (digit < '0' || digit > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(digit - '0');
    if (value > UINT32_MAX) return false;
  }
  number = static_cast<std::uint32_t>(value);
  return true;
}

}  // namespace

bool RECRANGE(std::string_view text, RecordRange& range) {
  RecordRange parsed;
  const std::size_t dash = text.find('-');
  if (dash == std::string_view::npos) {
    if (!RECNUM(text, parsed.First)) return false;
    parsed.Last = parsed.First;
  } else {
    const std::string_view first = text.substr(0, dash);
    const std::string_view last = text.substr(dash + 1);
    // A lone "-" has neither end.
    if (first.empty() && last.empty()) return false;
    if (!first.empty() && !RECNUM(first, parsed.First)) return false;
    if (!last.empty() && !RECNUM(last, parsed.Last)) return false;
  }
  if (parsed.First == 0 || parsed.Last < parsed.First) return false;
  range = parsed;
  return true;
}

}  // namespace karvel
