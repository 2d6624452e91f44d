// Upper-casing of the program's texts.
//
// "a" to "z" become "A" to "Z", and of code page 437 the three umlauts ä, ö and ü
// (0x84, 0x94, 0x81) become Ä, Ö and Ü (0x8E, 0x99, 0x9A); every other byte stays.
// Listfile names and the parts of a path go through these routines.
#pragma once

#include <cstddef>

namespace karvel {

char UPCHAR(char byte);

// Upper-cases count bytes in place.
void UPBYTES(char* bytes, std::size_t count);

template <typename Text>
void UPSTR(Text& text) {
  UPBYTES(text.data(), text.size());
}

}  // namespace karvel
