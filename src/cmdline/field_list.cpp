// The field list of option f; see field_list.h.
#include "cmdline/field_list.h"

#include "platform/check.h"

namespace karvel {

namespace {

// The case rule of the match: only a to z have a second case. Bytes above 127 are left
// alone, since in a UTF-8 name, as typed on the command line, they are parts of characters.
char ASCIIUP(char byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte;
}

bool SAMENAME(std::string_view asked, std::string_view name) {
  if (asked.size() != name.size()) return false;
  for (std::size_t i = 0; i < asked.size(); ++i)
    if (ASCIIUP(asked[i]) != ASCIIUP(name[i])) return false;
  return true;
}

// The field that asked names, or -1.
std::int32_t FINDFLD(std::string_view asked, std::span<const std::string_view> names) {
  std::int32_t found = -1;
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (names[k] == asked) return static_cast<std::int32_t>(k);
    if (found < 0 && SAMENAME(asked, names[k])) found = static_cast<std::int32_t>(k);
  }
  return found;
}

}  // namespace

bool FLDLIST(std::string_view text, FieldList& list) {
  list.Text = text;
  list.Count = 0;
  const std::string_view all = list.Text;
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = all.find(',', start);
    std::size_t end = comma == std::string_view::npos ? all.size() : comma;
    if (end == start) return false;
    // Every name but the last takes a comma too, so 127 bytes hold no more than MaxListed.
    KARVEL_ASSERT(list.Count < MaxListed);
    list.Start[list.Count] = static_cast<std::uint8_t>(start);
    list.Length[list.Count] = static_cast<std::uint8_t>(end - start);
    ++list.Count;
    if (comma == std::string_view::npos) return true;
    start = comma + 1;
  }
}

std::string_view FLDNAME(const FieldList& list, std::uint8_t i) {
  return list.Text.view().substr(list.Start[i], list.Length[i]);
}

void FLDPICK(const FieldList& list, std::span<const std::string_view> names, FieldPick& pick) {
  pick.Count = 0;
  pick.MissingCount = 0;
  for (std::uint8_t i = 0; i < list.Count; ++i) {
    const std::int32_t field = FINDFLD(FLDNAME(list, i), names);
    if (field < 0) {
      pick.Missing[pick.MissingCount++] = i;
      continue;
    }
    bool chosen = false;
    for (std::uint8_t j = 0; j < pick.Count; ++j) chosen = chosen || pick.Index[j] == field;
    if (!chosen) pick.Index[pick.Count++] = field;
  }
}

}  // namespace karvel
