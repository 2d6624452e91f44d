// SQL text: string literals, COPY's text and quoted identifiers that load as they stand into
// PostgreSQL and SQLite.
//
// Text is taken as UTF-8 and always comes out well formed (a byte that starts no
// well-formed character becomes U+FFFD), since a PostgreSQL database in UTF-8 refuses
// anything else. PostgreSQL cannot store the zero byte in text at all: it is left out, and
// counted so that the writer can say so.
//
// A literal must mean the same to SQLite and to PostgreSQL whether its
// standard_conforming_strings is on or off, and psql and sqlite3 read a CR before an LF at
// a line's end as the LF alone: so no literal holds a backslash or a CR. A text that holds
// either is written coded, with "~" as "~0", a backslash as "~1" and a CR as "~2", inside
// replace() calls that turn each back (SQLOPEN and SQLCLOSE): at most three calls deep,
// however long the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/short_string.h"
#include "report/value_scan.h"

namespace karvel {

// The room SQLTEXT, SQLCODED and COPYTEXT need for count bytes: a stray byte grows to three.
constexpr std::size_t SQLROOM(std::size_t count) {
  return 3 * count;
}

// Writes the count bytes at text as the inside of a string literal to out, which has
// SQLROOM(count) bytes, each "'" doubled and without the quotes around it; its length. The
// zero bytes left out are added to zeros. Text in pieces (a memo) goes piece by piece, each
// piece holding whole characters. SQLCODED writes the same coded, as above.
std::size_t SQLTEXT(const char* text, std::size_t count, char* out, std::uint32_t& zeros);
std::size_t SQLCODED(const char* text, std::size_t count, char* out, std::uint32_t& zeros);

// The bytes of a stored text that make a literal coded, and "~", which a coded one codes.
enum SqlMark : std::uint8_t { MarkBackslash = 1, MarkCr = 2, MarkTilde = 4 };
// The marks of the count bytes at bytes, of which readable (at least count) may be read.
inline std::uint8_t SQLMARKS(const std::uint8_t* bytes, std::size_t count, std::size_t readable) {
  // Most texts hold none of the three: a look at 16 bytes at a time tells so.
  Piece found = {};
  std::size_t i = 0;
  auto look = [&found](Piece piece, Piece within) {
    found |= ((Piece)(piece == '\\') | (Piece)(piece == '\r') | (Piece)(piece == '~')) & within;
  };
  for (; i + Chunk <= count; i += Chunk) {
    Piece piece;
    std::memcpy(&piece, bytes + i, Chunk);
    look(piece, Piece{} + 0xFF);
  }
  if (i < count && readable >= i + Chunk) {
    Piece piece;
    std::memcpy(&piece, bytes + i, Chunk);
    // 16 bytes from Edge + 16 - n on: all bits set in the first n.
    static constexpr std::uint8_t Edge[2 * Chunk] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                     0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                     0xFF, 0xFF, 0xFF, 0xFF};
    Piece within;
    std::memcpy(&within, Edge + Chunk - (count - i), Chunk);
    look(piece, within);
    i = count;
  }
  std::uint8_t marks = 0;
  if (PIECEMASK(found) != 0) i = 0;
  for (; i < count; ++i) {
    const std::uint8_t byte = bytes[i];
    marks |= byte == '\\' ? MarkBackslash : byte == '\r' ? MarkCr : byte == '~' ? MarkTilde : 0;
  }
  return marks;
}

// What stands before the opening quote of a literal coded for marks, and after its closing
// quote: "replace(" for each mark, and the calls' other arguments.
std::string_view SQLOPEN(std::uint8_t marks);
std::string_view SQLCLOSE(std::uint8_t marks);

// Writes the count bytes at text as a value of COPY's text format to out, which has
// SQLROOM(count) bytes: a backslash, a tab, an LF and a CR as \\, \t, \n and \r; its length.
// Zero bytes as for SQLTEXT.
std::size_t COPYTEXT(const char* text, std::size_t count, char* out, std::uint32_t& zeros);

// A name as a quoted identifier: in double quotes, each double quote doubled, made well
// formed as a literal is (zero bytes left out), each other control byte as "_": sqlite3
// would read a CR LF in it as LF. A name of more than 255 bytes is cut.
using QuotedName = ShortString<3 * 255 + 2>;
QuotedName SQLNAME(std::string_view name);

// The longest name PostgreSQL keeps.
inline constexpr std::size_t SqlNameLimit = 63;
using SqlName = ShortString<SqlNameLimit>;

// A name of well-formed UTF-8 as both databases keep it: each control byte as "_", and one
// longer than SqlNameLimit bytes cut, after its last whole character that leaves room, to
// end in "_" and a hexadecimal digest of the whole name, so that two long names stay apart.
SqlName SQLSHORT(std::string_view name);

// A field's name as an SQL column: in lower case when it is ASCII letters, digits and "_"
// alone, as PostgreSQL folds the names a query gives unquoted; else as it is; then as
// SQLSHORT keeps it.
SqlName SQLCOLUMN(std::string_view name);

}  // namespace karvel
