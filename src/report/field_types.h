// The field types, one row a type letter: the kinds of table whose writers define it, and
// what the report makes of its values where they are typed (the row listing's width of a
// decoded binary value, SQL's column type, what becomes of a value its type cannot hold).
// Every routine that asks about a type letter reads it here, so that a new type is a row.
#pragma once

#include <cstdint>
#include <string_view>

#include "table/table_file.h"

namespace karvel {

// The kinds of table whose writers define a type: dBase II; dBase III and IV, FoxPro and
// Visual FoxPro between them; dBase 7.
enum : std::uint8_t { InDbaseII = 1, InCommon = 2, InDbase7 = 4 };

struct FieldType {
  char letter = 0;
  std::uint8_t kinds = 0;  // the In... bits of the kinds that define it
  // The most columns a value of the type decoded under -b takes (-t); 0 where it is no
  // binary value.
  std::uint8_t decodedWidth = 0;
  // The column type of its typed values in SQL; empty where they are text.
  std::string_view sqlType;
  // A typed value its type cannot hold is written as null (a number, date, logical or
  // double), or in hexadecimal (a binary date and time); else it is kept as text.
  bool oddNull = false;
  bool oddHex = false;
};

inline constexpr std::uint8_t InAll = InDbaseII | InCommon | InDbase7;
inline constexpr FieldType FieldTypes[] = {
    {'B', InCommon | InDbase7, 24, "DOUBLE PRECISION", true, false},  // -2.2250738585072014e-308
    {'C', InAll, 0, {}, false, false},
    {'D', InCommon | InDbase7, 0, "DATE", true, false},
    {'F', InCommon | InDbase7, 0, "NUMERIC", true, false},
    {'G', InCommon | InDbase7, 0, {}, false, false},
    {'I', InCommon | InDbase7, 11, "INTEGER", false, false},  // -2147483648
    {'L', InAll, 0, "BOOLEAN", true, false},
    {'M', InCommon | InDbase7, 0, {}, false, false},
    {'N', InAll, 0, "NUMERIC", true, false},
    {'O', InDbase7, 24, "DOUBLE PRECISION", true, false},
    {'P', InCommon, 0, {}, false, false},
    {'Q', InCommon, 0, {}, false, false},
    {'T', InCommon, 19, "TIMESTAMP", false, true},  // YYYY-MM-DD HH:MM:SS
    {'V', InCommon, 0, {}, false, false},
    {'W', InCommon, 0, {}, false, false},
    {'Y', InCommon, 21, "NUMERIC(19, 4)", false, false},  // -922337203685477.5808
    {'0', InCommon, 0, {}, false, false},                 // Visual FoxPro's _NullFlags
    {'+', InDbase7, 11, "INTEGER", false, false},
    {'@', InDbase7, 19, "TIMESTAMP", false, true},
};

// The row of a letter no writer defines.
inline constexpr FieldType UnknownType{};

// The row of a type letter.
inline const FieldType& FIELDTYPE(char letter) {
  for (const FieldType& type : FieldTypes)
    if (type.letter == letter) return type;
  return UnknownType;
}

// True when the writers of tables of layout define the type letter.
inline bool TYPEKNOWN(TableLayout layout, char letter) {
  const std::uint8_t kind = layout == TableLayout::DbaseII  ? InDbaseII
                            : layout == TableLayout::Dbase7 ? InDbase7
                                                            : InCommon;
  return letter != 0 && (FIELDTYPE(letter).kinds & kind) != 0;
}

}  // namespace karvel
