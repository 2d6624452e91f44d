// Field values as the decoding options show them, for the decoded listing and for CSV: one
// routine turns a value's stored bytes into the text that both write.
//
// Today a value's text is its stored bytes without trailing blanks. The decoders of the
// options that go beyond the plain listing (code pages, binary fields) plug in here, so that
// the listing and CSV always show the same text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/short_string.h"
#include "table/table_file.h"

namespace karvel {

// Room for the text of the longest value: 255 stored bytes, each of which may grow to four
// bytes of text.
inline constexpr std::size_t MaxValueText = 4 * 255;
using ValueText = ShortString<MaxValueText>;

// How control bytes of a value are shown: kept for CSV, where quoting carries them, or
// written as \xNN in the listing, so that an entry keeps one line per field.
enum class Controls : std::uint8_t { Kept, Escaped };

// The text of field k of table, whose stored bytes are value[0] to value[length - 1].
void FLDTEXT(const TableFile& table, std::int32_t k, const std::uint8_t* value, std::size_t length,
             Controls controls, ValueText& text);

}  // namespace karvel
