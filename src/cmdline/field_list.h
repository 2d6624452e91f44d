// The field list of option f: field names separated by commas, kept in the order given,
// and the match of such a list against the field names of one table, where the letters a to
// z count as A to Z and every other byte only as itself.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "common/short_string.h"

namespace karvel {

// An argument holds at most 127 characters, so at most 64 names of one character each.
inline constexpr std::uint8_t MaxListed = 64;

struct FieldList {
  ShortString<127> Text;  // the names and the commas between them, as given
  std::uint8_t Count = 0;
  std::uint8_t Start[MaxListed] = {};   // where name i begins in Text, 0-based
  std::uint8_t Length[MaxListed] = {};  // its number of bytes
};

// Splits text (cut to 127) at its commas into list. False for an empty text and for a list
// with an empty name (two commas in a row, or one at either end); list is then not
// meaningful. The names are kept byte for byte, blanks included.
bool FLDLIST(std::string_view text, FieldList& list);
// Name i of the list, 0-based, below Count.
std::string_view FLDNAME(const FieldList& list, std::uint8_t i);

// Which fields of a table a list chooses.
struct FieldPick {
  std::uint8_t Count = 0;              // fields chosen
  std::int32_t Index[MaxListed] = {};  // their field numbers, 0-based, in the order asked
  std::uint8_t MissingCount = 0;
  std::uint8_t Missing[MaxListed] = {};  // list positions of the names the table lacks
};

// Matches every name of list against names, the table's field names in descriptor order. A
// name chooses the field of the same bytes, else the first whose name differs from it only in
// the case of a to z; a field chosen by an earlier name of the list is not chosen again, and
// such a name is not missing either.
void FLDPICK(const FieldList& list, std::span<const std::string_view> names, FieldPick& pick);

}  // namespace karvel
