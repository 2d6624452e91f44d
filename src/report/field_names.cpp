// Key and column names; see field_names.h.
#include "report/field_names.h"

#include <charconv>

namespace karvel {

namespace {

// The names met so far, by their hashes, in open addressing: a field's own name, a name
// given, or a reserved one.
// No member initializers: only the slots a table needs are cleared.
struct NameSlot {
  std::uint64_t hash;
  std::uint32_t next;  // the suffix the next repetition of the name tries first
  bool filled;
  bool own;    // the name of a field as stored
  bool given;  // a name given to a field, or reserved
};

// Every field's own name, every name given and the reserved ones, at most 3/4 full.
inline constexpr std::size_t SlotCount = 8192;
static_assert(3 * SlotCount >= 4 * (2 * MaxFields + 8));

struct NameSet {
  NameSlot* slots;
  std::size_t mask;
};

NameSlot& FIND(NameSet& set, std::uint64_t hash) {
  std::size_t at = static_cast<std::size_t>(hash) & set.mask;
  while (set.slots[at].filled && set.slots[at].hash != hash) at = (at + 1) & set.mask;
  NameSlot& slot = set.slots[at];
  if (!slot.filled) {
    slot = NameSlot{hash, 2, true, false, false};
  }
  return slot;
}

}  // namespace

std::uint64_t FOLDHASH(std::string_view name) {
  std::uint64_t hash = 14695981039346656037u;
  for (const char byte : name) {
    const char folded = byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
    hash ^= static_cast<std::uint8_t>(folded);
    hash *= 1099511628211u;
  }
  return hash;
}

bool NOTAKEY(const FieldDescriptor& field) {
  return field.FieldType == '0';
}

void KEYNAMES(KeyName* names, std::int32_t count, ReservedNames reserved, std::size_t limit) {
  NameSlot slots[SlotCount];
  std::size_t size = 16;
  const std::size_t entries = 2 * static_cast<std::size_t>(count) + reserved.count;
  while (3 * size < 4 * entries) size *= 2;
  for (std::size_t i = 0; i < size; ++i) slots[i].filled = false;
  NameSet set{slots, size - 1};
  for (std::size_t r = 0; r < reserved.count; ++r) {
    NameSlot& slot = FIND(set, FOLDHASH(reserved.names[r]));
    slot.own = slot.given = true;
  }
  for (std::int32_t i = 0; i < count; ++i) FIND(set, FOLDHASH(names[i])).own = true;
  for (std::int32_t i = 0; i < count; ++i) {
    NameSlot& first = FIND(set, FOLDHASH(names[i]));
    if (!first.given) {
      first.given = true;
      continue;
    }
    for (std::uint32_t suffix = first.next;; ++suffix) {
      char digits[12];
      const char* end = std::to_chars(digits, digits + sizeof digits, suffix).ptr;
      KeyName candidate = names[i];
      // The suffix always fits: a name is cut, at a character's start, to make room for it.
      const std::size_t tail = 1 + static_cast<std::size_t>(end - digits);
      std::size_t keep = candidate.size() < limit - tail ? candidate.size() : limit - tail;
      while (keep > 0 && keep < candidate.size() &&
             (static_cast<std::uint8_t>(candidate[keep]) & 0xC0) == 0x80)
        --keep;
      candidate.truncate(keep);
      candidate += "_";
      candidate += std::string_view(digits, static_cast<std::size_t>(end - digits));
      NameSlot& slot = FIND(set, FOLDHASH(candidate));
      if (slot.own || slot.given) continue;
      slot.given = true;
      // The set never grows: first is still the slot of the name repeated.
      first.next = suffix + 1;
      names[i] = candidate;
      break;
    }
  }
}

}  // namespace karvel
