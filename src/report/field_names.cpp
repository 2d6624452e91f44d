// Key and column names; see field_names.h.
#include "report/field_names.h"

#include <charconv>

#include "platform/check.h"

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

bool RESERVED(std::string_view name, std::string_view reserved) {
  return !reserved.empty() && SAMENAME(name, reserved);
}

// name with "_" and the number after it, cut to make room for them: the suffix always fits.
KeyName SUFFIXED(const KeyName& name, std::uint32_t number) {
  char digits[12];
  const char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  KeyName suffixed = name;
  const std::size_t tail = 1 + static_cast<std::size_t>(end - digits);
  suffixed.truncate(KeyName::capacity - tail);
  suffixed += "_";
  suffixed += std::string_view(digits, static_cast<std::size_t>(end - digits));
  return suffixed;
}

}  // namespace

bool NOTAKEY(const FieldDescriptor& field) {
  return field.FieldType == '0';
}

void KEYNAMES(KeyName* names, std::int32_t count, std::string_view reserved) {
  KARVEL_ASSERT(count <= MaxFields);
  // The suffix each name was given, 0 for none. A suffix once refused for a name stays
  // refused: the names before i only grow, and a field's own name that refused it either
  // stays or is changed because an earlier name holds it already. So the search for a
  // name starts after the suffix last given to the same name, and a table of many equal
  // names takes one try for each instead of a try for every suffix before.
  std::uint32_t given[MaxFields];
  // Names after i are still the fields' own, which a suffixed name must not take either:
  // with A, A and A_2 the second A becomes A_3. A name before i that was changed had its
  // own name taken by an earlier one, so the names before i are checked as they now are.
  for (std::int32_t i = 0; i < count; ++i) {
    given[i] = 0;
    if (!TAKEN(names[i], names, i) && !RESERVED(names[i], reserved)) continue;
    std::uint32_t suffix = 2;
    // A name cut for its suffix may stand for more than one name: its search starts at 2.
    const bool uncut = names[i].size() + 12 <= KeyName::capacity;
    for (std::int32_t j = i - 1; uncut && j >= 0; --j) {
      if (given[j] != 0 && SAMENAME(SUFFIXED(names[i], given[j]), names[j])) {
        suffix = given[j] + 1;
        break;
      }
    }
    for (;; ++suffix) {
      const KeyName candidate = SUFFIXED(names[i], suffix);
      if (!TAKEN(candidate, names, i) && !TAKEN(candidate, names + i + 1, count - i - 1) &&
          !RESERVED(candidate, reserved)) {
        names[i] = candidate;
        given[i] = suffix;
        break;
      }
    }
  }
}

}  // namespace karvel
