// The columns that a terminal gives text: two for East Asian wide and fullwidth characters
// (Han, kana, Hangul), none for combining marks, one for any other character, as the table
// that tools/make_char_columns.py makes from the Unicode database says.
#pragma once

#include <cstddef>

namespace karvel {

// The columns of the character c.
unsigned CHARCOLS(char32_t c);

// The columns of the UTF-8 character at text (count bytes, at least one), and in length its
// bytes; a byte that starts no well-formed character is one column of one byte.
unsigned UTF8COLS1(const char* text, std::size_t count, std::size_t& length);

// The columns of size bytes of UTF-8 text.
std::size_t TEXTCOLS(const char* text, std::size_t size);

}  // namespace karvel
