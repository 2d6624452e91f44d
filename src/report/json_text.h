// JSON text: the strings of JSON Lines, escaped as JSON requires.
//
// The text is taken as UTF-8 and always comes out well formed: a byte that starts no
// well-formed character becomes U+FFFD. The quote, the backslash and every control byte
// (0x00 to 0x1F, DEL) are escaped: \" \\ \b \f \n \r \t, the others as \u00XX, the zero
// byte as \u0000, DEL as \u007F; so are the C1 controls U+0080 to U+009F (\u009B), so that
// nothing a terminal acts on goes out raw, wherever the lines are read. All else goes out as
// it is.
#pragma once

#include <cstddef>

namespace karvel {

// The room JSONTEXT needs for count bytes: a control byte grows to six.
constexpr std::size_t JSONROOM(std::size_t count) {
  return 6 * count;
}

// Writes the escaped text of the count bytes at text to out, which has JSONROOM(count)
// bytes, without the quotes around it; its length. Text in pieces (a memo) is escaped
// piece by piece, each piece holding whole characters.
std::size_t JSONTEXT(const char* text, std::size_t count, char* out);

}  // namespace karvel
