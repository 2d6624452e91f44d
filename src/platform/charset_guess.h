// A character set detector's view of a piece of text: the C library uchardet, which weighs
// byte sequences and letter frequencies of many languages. Its answer is one opinion among
// others (see table/page_guess.h): it does not know DBF text, and it names a set for any
// text, however short.
#pragma once

#include <cstddef>

#include "common/short_string.h"

namespace karvel {

// The detector's name for the character set of count bytes at text ("GB18030", "WINDOWS-1251",
// "IBM866", "ASCII"); empty when it finds none.
ShortString<31> CSGUESS(const char* text, std::size_t count);

}  // namespace karvel
