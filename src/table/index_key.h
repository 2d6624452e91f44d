// Index keys and the expressions that make them.
//
// A tag names its key as an xBase expression. The ones computed here are a field; UPPER,
// LOWER, TRIM, RTRIM, LTRIM, ALLTRIM, SUBSTR, LEFT, DTOS and STR of fields; and "+" of
// such terms and quoted texts. A field is named case-insensitively; a name longer than the
// table's 10-byte names matches by its first 10 bytes (Visual FoxPro keys name a field by
// its long name, which only the database container holds whole).
//
// KEYBIND settles, from the expression and the table's fields, the type of a tag's keys and
// how they are stored, which a FoxPro index does not record. KEYMAKE then makes the key a
// record should have, in the tag's own coding, so the check can hold it against the stored
// one, and KEYFIND makes the key that option k looks up.
#pragma once

#include <cstdint>
#include <string_view>

#include "table/index_file.h"
#include "table/table_file.h"

namespace karvel {

inline constexpr std::size_t MaxKeyTerms = 16;

enum class KeyStep : std::uint8_t {
  Upper,
  Lower,
  Trim,  // trailing blanks: TRIM and RTRIM
  LeftTrim,
  AllTrim,
  Substr,  // From and Count
  Left,    // Count
  Dtos,
  Str,  // Count and Decimals: STR(n, Count, Decimals)
};

struct KeyTerm {
  std::int32_t Field = -1;  // the field, or -1 for a quoted text
  ShortString<63> Text;     // the quoted text
  std::uint8_t StepCount = 0;
  KeyStep Steps[4] = {};  // applied from the first on: the innermost function first
  std::uint16_t From[4] = {};
  std::uint16_t Count[4] = {};
  std::uint8_t Decimals[4] = {};
};

struct KeyExpr {
  bool Computable = false;  // the expression is one of those above
  bool Bare = false;        // a single field with no function: its type makes the key's
  std::uint8_t TermCount = 0;
  KeyTerm Terms[MaxKeyTerms];
  // Where each term's field starts in a record as stored, and in a record image.
  std::uint32_t StoredAt[MaxKeyTerms] = {};
  std::uint32_t ImageAt[MaxKeyTerms] = {};
  std::uint32_t NullAt = 0;  // the same for the _NullFlags field, where there is one
  std::uint32_t NullImageAt = 0;
};

// Parses tag's key expression against table and settles the tag's key type, coding and
// nullability from it (for the formats that do not store them).
void KEYBIND(const TableFile& table, IndexTag& tag, IndexFormat format, KeyExpr& expr);

// The key that record should have under tag, into key (tag.KeyLength bytes): record holds
// the fields as stored, one after the other, or with image a record image as DBFREAD makes
// it. False when the expression cannot be computed, or a field holds no value of its type.
bool KEYMAKE(const TableFile& table, const IndexTag& tag, const KeyExpr& expr,
             const std::uint8_t* record, bool image, std::uint8_t* key);

// The key that option k's value stands for under tag, into key; length is the number of
// its bytes that must match (all of them but for a character key, which matches as a
// prefix). False when the value is no value of the key's type.
bool KEYFIND(const IndexTag& tag, const KeyExpr& expr, std::string_view value, std::uint8_t* key,
             std::uint16_t& length);

// A key as messages show it: a character key without trailing blanks, a number as its
// digits, a date as YYYYMMDD.
ShortString<255> KEYTEXT(const IndexTag& tag, const std::uint8_t* key);

}  // namespace karvel
