// SQL text: string literals and quoted identifiers that load as they stand into both
// PostgreSQL and SQLite.
//
// Text is taken as UTF-8 and always comes out well formed (a byte that starts no
// well-formed character becomes U+FFFD), since a PostgreSQL database in UTF-8 refuses
// anything else. PostgreSQL cannot store the zero byte in text at all: it is left out of a
// literal, and counted so that the writer can say so. A literal's backslashes stay as they
// are, as both read them with PostgreSQL's standard-conforming strings (its default).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/short_string.h"

namespace karvel {

// The room SQLTEXT needs for count bytes: a stray byte grows to three.
constexpr std::size_t SQLROOM(std::size_t count) {
  return 3 * count;
}

// Writes the count bytes at text as the inside of a string literal to out, which has
// SQLROOM(count) bytes, each "'" doubled and without the quotes around it; its length. The
// zero bytes left out are added to zeros. Text in pieces (a memo) goes piece by piece, each
// piece holding whole characters.
std::size_t SQLTEXT(const char* text, std::size_t count, char* out, std::uint32_t& zeros);

// A name as a quoted identifier: in double quotes, each double quote doubled, made well
// formed as a literal is (zero bytes left out), a CR before LF left out (sqlite3 drops it,
// psql keeps it). A name of more than 255 bytes is cut.
using QuotedName = ShortString<3 * 255 + 2>;
QuotedName SQLNAME(std::string_view name);

}  // namespace karvel
