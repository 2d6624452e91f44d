// The character set detector by uchardet; see charset_guess.h.
#include "platform/charset_guess.h"

#include <uchardet.h>

#include <cstring>

namespace karvel {

namespace {

uchardet_t detector(const CharsetGuess& guess) {
  return static_cast<uchardet_t>(guess.handle);
}

}  // namespace

void CSOPEN(CharsetGuess& guess) {
  guess.handle = uchardet_new();
}

void CSFEED(CharsetGuess& guess, const char* text, std::size_t count) {
  // Data the detector fails to take leaves it with less to go on, which its answer shows.
  if (guess.handle != nullptr) uchardet_handle_data(detector(guess), text, count);
}

ShortString<31> CSNAME(CharsetGuess& guess) {
  ShortString<31> name;
  if (guess.handle == nullptr) return name;
  uchardet_data_end(detector(guess));
  const char* charset = uchardet_get_charset(detector(guess));
  if (charset != nullptr) name.assign(std::string_view(charset, std::strlen(charset)));
  return name;
}

void CSCLOSE(CharsetGuess& guess) {
  if (guess.handle != nullptr) uchardet_delete(detector(guess));
  guess.handle = nullptr;
}

}  // namespace karvel
