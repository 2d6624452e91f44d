// The failure of an assertion; see check.h.
#include "platform/check.h"

#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace karvel {

namespace {

// Writes text on standard error; a failure is ignored, the process aborts anyway.
void tell(const char* text) {
  std::size_t left = std::strlen(text);
  while (left > 0) {
    ssize_t written = ::write(2, text, left);
    if (written <= 0) return;
    text += written;
    left -= static_cast<std::size_t>(written);
  }
}

}  // namespace

void ASSRTERR(const char* condition, const char* file, int line) {
  char digits[12] = {};
  std::to_chars(digits, digits + sizeof digits - 1, line);
  tell("KARVEL: assertion failed: ");
  tell(condition);
  tell(" (");
  tell(file);
  tell(":");
  tell(digits);
  tell(")\n");
  std::abort();
}

}  // namespace karvel
