// A character set detector's view of a piece of text: the C library uchardet, which weighs
// byte sequences and letter frequencies of many languages. Its answer is one opinion among
// others (see report/page_guess.h): it does not know DBF text, and it names a set for any
// text, however short.
#pragma once

#include <cstddef>

#include "common/short_string.h"

namespace karvel {

struct CharsetGuess {
  void* handle = nullptr;  // the detector; null when closed, or when it could not be made
};

// Starts a detector; CSFEED hands it text piece by piece, CSNAME ends the text and gives
// its name for the character set ("GB18030", "WINDOWS-1251", "IBM866", "ASCII"), empty for
// none; CSCLOSE releases it.
void CSOPEN(CharsetGuess& guess);
void CSFEED(CharsetGuess& guess, const char* text, std::size_t count);
ShortString<31> CSNAME(CharsetGuess& guess);
void CSCLOSE(CharsetGuess& guess);

}  // namespace karvel
