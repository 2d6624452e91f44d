// Key and column names; see field_names.h.
#include "report/field_names.h"

#include <charconv>

namespace karvel {

namespace {

char LOWER(char byte) {
  return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
}

bool SAMENAME(std::string_view left, std::string_view right) {
  if (left.size() != right.size()) return false;
  for (std::size_t i = 0; i < left.size(); ++i)
    if (LOWER(left[i]) != LOWER(right[i])) return false;
  return true;
}

// True when name equals one of the first count names.
bool TAKEN(std::string_view name, const KeyName* names, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i)
    if (SAMENAME(name, names[i])) return true;
  return false;
}

}  // namespace

bool NOTAKEY(const FieldDescriptor& field) {
  return field.FieldType == '0';
}

void KEYNAMES(KeyName* names, std::int32_t count) {
  // Names after i are still the fields' own, which a suffixed name must not take either:
  // with A, A and A_2 the second A becomes A_3. A name before i that was changed had its
  // own name taken by an earlier one, so the names before i are checked as they now are.
  for (std::int32_t i = 1; i < count; ++i) {
    if (!TAKEN(names[i], names, i)) continue;
    for (std::uint32_t suffix = 2;; ++suffix) {
      char digits[12];
      const char* end = std::to_chars(digits, digits + sizeof digits, suffix).ptr;
      KeyName candidate = names[i];
      // The suffix always fits: a name is cut to make room for it.
      const std::size_t tail = 1 + static_cast<std::size_t>(end - digits);
      candidate.truncate(KeyName::capacity - tail);
      candidate += "_";
      candidate += std::string_view(digits, static_cast<std::size_t>(end - digits));
      if (!TAKEN(candidate, names, i) && !TAKEN(candidate, names + i + 1, count - i - 1)) {
        names[i] = candidate;
        break;
      }
    }
  }
}

}  // namespace karvel
