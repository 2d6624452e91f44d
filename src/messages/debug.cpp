// The debug trace; see debug.h.
#include "messages/debug.h"

#include "messages/messages.h"

namespace karvel {

bool DebugFlag = false;

void DEBUGINIT() {
  DebugFlag = false;
}

void DEBUGON() {
  DebugFlag = true;
}

void DEBUGNUM(std::string_view text, std::int64_t number) {
  DEBUGTXT(text, number, "");
}

void DEBUGTXT(std::string_view text, std::int64_t number, std::string_view further) {
  if (!DebugFlag) return;
  CONLINE(JOINSTR<255>(ProgName, ": ", "Debug: ", ShortString<255>(text), NUMTEXT(number),
                       ShortString<255>(further)));
}

ShortString<20> NUMTEXT(std::int64_t number) {
  char digits[20];
  std::size_t start = sizeof digits;
  // The magnitude is taken as unsigned, so the smallest value does not overflow.
  std::uint64_t magnitude =
      number < 0 ? ~static_cast<std::uint64_t>(number) + 1 : static_cast<std::uint64_t>(number);
  do {
    digits[--start] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  if (number < 0) digits[--start] = '-';
  return ShortString<20>(std::string_view(digits + start, sizeof digits - start));
}

}  // namespace karvel
