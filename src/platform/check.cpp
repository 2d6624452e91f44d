// The failure of an assertion; see check.h.
#include "platform/check.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "platform/channel.h"

namespace karvel {

namespace {

// Writes text on standard error; a failure is ignored, the process aborts anyway.
void tell(std::string_view text) {
  while (!text.empty()) {
    ssize_t written = ::write(2, text.data(), text.size());
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

void ASSRTERR(const char* condition, const char* file, int line) {
  tell("KARVEL: assertion failed: ");
  tell(condition);
  tell(" (");
  tell(file);
  tell(":");
  tell(NUMSTR(line));
  tell(")\n");
  std::abort();
}

}  // namespace karvel
