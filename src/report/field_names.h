// The names of JSON keys and SQL columns: one for each field that holds data, each different
// from all before it.
//
// Visual FoxPro's _NullFlags field (type "0") holds the null bits of the others and is
// never a key or a column. A name that equals an earlier one, ASCII letters compared
// without case (SQLite's column names are, and one rule serves both outputs), gets "_2",
// "_3" and so on: the first suffix that makes it differ from every name before it and from
// every field's own name. Under option d the writers' own key and column "_deleted" comes
// after them, and a field of that name is renamed as a repeated one is.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/short_string.h"
#include "table/table_file.h"

namespace karvel {

// A field's name in UTF-8 with room for a suffix.
using KeyName = ShortString<127>;

// True for a field that is no key or column: the _NullFlags field.
bool NOTAKEY(const FieldDescriptor& field);

// The key and column of option d that tells the deleted records from the live ones.
inline constexpr std::string_view DeletedKey = "_deleted";

// Makes the count names unique as above, in place, and different from reserved (empty for
// none); names holds the names of the fields that are keys, in field order, at most
// MaxFields.
void KEYNAMES(KeyName* names, std::int32_t count, std::string_view reserved);

}  // namespace karvel
