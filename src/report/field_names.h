// The names of JSON keys, CSV columns and SQL columns: one for each field that holds data,
// each different from all before it.
//
// Visual FoxPro's _NullFlags field (type "0") holds the null bits of the others and is
// never a key or a column. A name that equals an earlier one or a reserved name, ASCII
// letters compared without case (SQLite's column names are, and one rule serves every
// output), gets "_2", "_3" and so on: the first suffix that makes it differ from every name
// before it, from every reserved name and from every field's own name. The work is linear
// in the number of names: each name is found by its hash, and each name that repeats goes
// on from the suffix the one before it took.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/short_string.h"
#include "table/table_file.h"

namespace karvel {

// A field's name in UTF-8 with room for a suffix.
using KeyName = ShortString<127>;

// A name's hash with ASCII letters folded to lower case (FNV-1a, 64 bits). Two names of one
// hash count as the same: at worst a name that needed none gets a suffix, and two names
// whose hashes differ always differ.
std::uint64_t FOLDHASH(std::string_view name);

// True for a field that is no key or column: the _NullFlags field.
bool NOTAKEY(const FieldDescriptor& field);

// The names that no key takes: under -d the column of deletion marks ("_deleted"), and in
// SQL PostgreSQL's system columns besides.
struct ReservedNames {
  const std::string_view* names = nullptr;
  std::size_t count = 0;
};
// PostgreSQL's system columns, and "_deleted" after them.
inline constexpr std::string_view SystemColumns[] = {"xmin", "xmax",     "cmin",    "cmax",
                                                     "ctid", "tableoid", "_deleted"};
inline constexpr std::size_t SystemCount = 6;

// Makes the count names unique as above, in place; names holds the names of the fields
// that are keys, in field order. A suffixed name is cut, at the start of a character of
// UTF-8, to stay within limit bytes (at most KeyName::capacity).
void KEYNAMES(KeyName* names, std::int32_t count, ReservedNames reserved = {},
              std::size_t limit = KeyName::capacity);

}  // namespace karvel
