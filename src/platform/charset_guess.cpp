// The character set detector by uchardet; see charset_guess.h.
#include "platform/charset_guess.h"

#include <uchardet.h>

#include <cstring>

namespace karvel {

ShortString<31> CSGUESS(const char* text, std::size_t count) {
  uchardet_t detector = uchardet_new();
  ShortString<31> name;
  if (detector == nullptr) return name;
  // A failure to take the data leaves the detector without an answer, which is a result.
  if (uchardet_handle_data(detector, text, count) == 0) {
    uchardet_data_end(detector);
    const char* charset = uchardet_get_charset(detector);
    if (charset != nullptr) name.assign(std::string_view(charset, std::strlen(charset)));
  }
  uchardet_delete(detector);
  return name;
}

}  // namespace karvel
