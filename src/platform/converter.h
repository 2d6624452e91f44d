// Conversion of text from a code page to UTF-8, by the C library's iconv.
//
// A converter is opened for one code page, by the name the C library knows it under
// ("CP850", "UTF-8", "ISO-8859-1"), runs over as many pieces of text as needed and is
// closed again. Nothing here is a run-time error: an unknown code page and bytes that do
// not convert are results the caller handles.
#pragma once

#include <cstddef>
#include <string_view>

namespace karvel {

struct Converter {
  void* handle = nullptr;  // the C library's conversion descriptor; null when closed
};

// What one CVRUN found where it stopped.
enum class ConvertStop : unsigned char {
  Done,        // all input converted
  Invalid,     // the next input byte starts no character of the code page
  Incomplete,  // the input ends inside a character
  Full,        // the output has no room for the next character
};

// Opens converter from codePage to UTF-8; false when the C library knows no such code
// page. A name holding "/" is refused: that is the C library's syntax for options that
// would drop or transliterate bytes, not part of a code page name.
bool CVOPEN(Converter& converter, std::string_view codePage);
// Converts from in (inLeft bytes) into out (outLeft bytes of room), moving all four on by
// what was done, until one of the stops above. The text written is well-formed UTF-8: a
// character beyond U+10FFFF, which the C library takes from the Unicode code pages, stops
// the run as Invalid at its first byte.
ConvertStop CVRUN(Converter& converter, const char*& in, std::size_t& inLeft, char*& out,
                  std::size_t& outLeft);
// Writes out whatever the converter still holds (some code pages wait for a combining mark)
// and returns it to its first state.
void CVRESET(Converter& converter, char*& out, std::size_t& outLeft);
void CVCLOSE(Converter& converter);

}  // namespace karvel
