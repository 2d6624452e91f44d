// A value's text as the listing and the row listing write it: its stored bytes without
// trailing blanks, copied in pieces, wherever that is its text, and otherwise what FLDPUT
// writes. Which of the two a table's values may take is settled once a table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/check.h"
#include "report/field_text.h"
#include "report/report_plan.h"
#include "report/value_scan.h"

namespace karvel {

enum class ValueWay : std::uint8_t {
  AsStored,     // its stored bytes without trailing blanks (ALLSTORED)
  AsciiStored,  // so too when they are printable ASCII (ASCIISTORED), else as FLDPUT writes them
  Decoded,      // as FLDPUT writes them
};

// The way for the values of the table decoder shows, or for any table when decoded is
// off.
inline ValueWay VALUEWAY(const TextDecoder& decoder, bool decoded) {
  return !decoded || ALLSTORED(decoder) ? ValueWay::AsStored
         : ASCIISTORED(decoder)         ? ValueWay::AsciiStored
                                        : ValueWay::Decoded;
}

// Writes the text of the field of row, whose stored bytes are value[0] to value[length - 1]
// (at most 255 of them), to out, which has room for ShortValueText bytes and a piece's
// excess; where the text ends.
// The value lies in a record that ends at recordEnd, its spare bytes included.
[[gnu::always_inline]] inline char* VALTEXT(TextDecoder& decoder, ValueWay way, const FieldRow& row,
                                            const std::uint8_t* value, std::size_t length,
                                            const std::uint8_t* recordEnd, char* out) {
  if (way == ValueWay::Decoded)
    return out + FLDPUT(decoder, row, value, length, Controls::Escaped, out);
  // TRIMLEN looks at a whole word even of a shorter value.
  KARVEL_ASSERT(value + (length > WordSize ? length : WordSize) <= recordEnd);
  const std::size_t kept = TRIMLEN(value, length);
  // Whole pieces are read and written, up to the next multiple of Chunk.
  KARVEL_ASSERT(value + (kept + Chunk - 1) / Chunk * Chunk <= recordEnd);
  if (way == ValueWay::AsStored) {
    PUTPIECE(out, value, kept);
    return out + kept;
  }
  // Copied as stored when that is its text, else written over with its text, from the
  // length already trimmed.
  return out + (COPYASCII(out, value, kept)
                    ? kept
                    : FLDPUT(decoder, row, value, kept, Controls::Escaped, out));
}

}  // namespace karvel
