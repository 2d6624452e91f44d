// Typed values: a field's stored bytes as the data a database or a JSON reader takes, for
// the writers of JSON Lines and SQL.
//
// Each routine reads one stored value and fills a TypedValue: its kind and its text in the
// form both outputs write, so that a writer only quotes or escapes. Numbers keep their
// stored digits (no binary floating point between the table and the output); a value that
// its type cannot hold (letters in a number, a 13th month) is kept as its stored bytes and
// flagged, so the writer can count it and decide (typed_columns.h).
// Text fields and memos are not typed here: their text comes from the code page conversion.
// The routines are pure and keep no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/short_string.h"
#include "report/value_scan.h"

namespace karvel {

enum class ValueKind : std::uint8_t {
  Null,       // no value: blank, all zeros, a null bit, NaN; Text is empty
  Number,     // a JSON number and an SQL numeric literal: "-0.5", "12.90", "1e-07"
  String,     // the stored bytes, not of the field's type (Flagged): to convert as text
  Bool,       // "true" or "false"
  Date,       // "YYYY-MM-DD"
  Timestamp,  // "YYYY-MM-DDTHH:MM:SS"
  Hex,        // upper-case hexadecimal digits of the bytes, two for each
};

// The text of the longest typed value: the hexadecimal digits of 255 bytes.
inline constexpr std::size_t MaxTypedText = 2 * 255;

struct TypedValue {
  ValueKind Kind = ValueKind::Null;
  // The stored value is not one of its type: kept as a String, or Null (NaN or an
  // infinity), or Hex (a binary date and time that is no date).
  bool Flagged = false;
  ShortString<MaxTypedText> Text;
};

// The layout of a table's binary fields: none (dBase III and IV, FoxPro 2), Visual FoxPro's
// (little-endian) or dBase 7's (big-endian, stored so that the bytes sort as the numbers).
enum class BinaryLayout : std::uint8_t { None, Visual, Level7 };

// True when TYPEDVAL types fields of this type letter in a table of this layout: N, F, D, L
// always; under Visual I, Y, B, T and Q; under Level7 I, +, O and @. A Q (varbinary) value
// is given with its own length, which the writer takes from the table's length bit.
bool ISTYPED(char type, BinaryLayout layout);

// The value of a field of a type ISTYPED accepts, from its length stored bytes.
void TYPEDVAL(char type, BinaryLayout layout, const std::uint8_t* bytes, std::size_t length,
              TypedValue& value);

// The routines TYPEDVAL chooses from, for the types named.
// N, F: the number with its stored digits, blanks and zero bytes around it dropped, a "+"
// and leading zeros dropped, "0" before a bare point, no point at the end ("-.5" is
// "-0.5", "007" and "+7" are "7", "5." is "5"); an exponent of up to four digits stays
// (one of more is kept as a String, as PostgreSQL could not load it). Blank: Null.
void NUMVAL(const std::uint8_t* bytes, std::size_t length, TypedValue& value);
// The common N and F value whose stored characters, blanks around them dropped, already
// are the text NUMVAL gives: "-" or none, digits without a leading zero (a lone 0 before
// the point or alone), a point with digits after it or none; at most 16 of them. Their
// length, from bytes + from on; 0 for any other value, which NUMVAL then reads. A writer
// copies such a number as it is stored, which a large table's numbers mostly are. The
// bytes are looked at a word and a piece at a time: a word before the value's end and
// Chunk bytes from its start on are read, as a record's spare room allows.
[[gnu::always_inline]] inline std::size_t NUMSAME(const std::uint8_t* bytes, std::size_t length,
                                                  std::size_t& from) {
  const std::size_t end = TRIMLEN(bytes, length);
  from = LEADLEN(bytes, end);
  const std::size_t count = end - from;
  if (count == 0 || count > Chunk) return 0;
  Piece piece;
  std::memcpy(&piece, bytes + from, Chunk);
  const std::uint32_t within = (1u << count) - 1;
  const std::uint32_t digits = PIECEMASK((Piece)((Piece)(piece - '0') <= 9)) & within;
  const std::uint32_t points = PIECEMASK((Piece)(piece == '.')) & within;
  const std::uint32_t sign = piece[0] == '-' ? 1u : 0u;
  // Only digits, one point at most, the sign first; a digit right after the sign, none
  // after a leading 0 but the point, and digits after the point.
  return (digits | points | sign) == within && (points & (points - 1)) == 0 &&
                 (digits >> sign & 1) != 0 &&
                 (piece[sign] != '0' || count == sign + 1 || (points >> (sign + 1) & 1) != 0) &&
                 (points >> (count - 1) & 1) == 0
             ? count
             : 0;
}
// D: "YYYYMMDD" as "YYYY-MM-DD"; blank or all "0": Null; a day the calendar lacks: String.
void DATEVAL(const std::uint8_t* bytes, std::size_t length, TypedValue& value);
// The eight digits at bytes name a day the calendar has, from the year 1 on: DATEVAL takes
// them as the date, and a writer that finds them so in a field of eight bytes writes them
// itself (DATETEXT), as most stored dates are.
bool DAYDIGITS(const std::uint8_t* bytes);
// Writes the eight digits at bytes as "YYYY-MM-DD" to out; where it ends.
inline char* DATETEXT(const std::uint8_t* bytes, char* out) {
  std::memcpy(out, bytes, 4);
  out[4] = '-';
  std::memcpy(out + 5, bytes + 4, 2);
  out[7] = '-';
  std::memcpy(out + 8, bytes + 6, 2);
  return out + 10;
}
// L: T t Y y true, F f N n false, anything else ("?", blank) Null.
void BOOLVAL(const std::uint8_t* bytes, std::size_t length, TypedValue& value);
// A double as the shortest text that reads back as the same double; NaN and the
// infinities, which neither JSON nor SQL can write, are Null and Flagged.
void DBLVAL(double number, TypedValue& value);
// The bytes in upper-case hexadecimal (at most 255 of them).
void HEXVAL(const std::uint8_t* bytes, std::size_t length, TypedValue& value);
// A date and time from its Julian day number and the milliseconds since its midnight,
// rounded to the nearest second; Hex of stored (the value's 8 bytes), Flagged, when the
// time is beyond the day or the day is outside the years 1 to 9999.
void STAMPVAL(std::int64_t day, std::int64_t milliseconds, const std::uint8_t* stored,
              TypedValue& value);

// Upper-case hexadecimal of count bytes, for binary memos that come in pieces: writes
// 2 * count digits to out.
void HEXRUN(const std::uint8_t* bytes, std::size_t count, char* out);

}  // namespace karvel
