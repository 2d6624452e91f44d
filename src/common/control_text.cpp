// Text as a terminal is shown it; see control_text.h.
#include "common/control_text.h"

namespace karvel {

EscapedByte CTRLTEXT(std::uint8_t byte) {
  constexpr std::string_view Digits = "0123456789ABCDEF";
  EscapedByte text = "\\x";
  text.push_back(Digits[byte >> 4]);
  text.push_back(Digits[byte & 0xF]);
  return text;
}

ShownName SHOWNAME(std::string_view name, bool escaped) {
  ShownName shown;
  for (const char ch : name) {
    const auto byte = static_cast<std::uint8_t>(ch);
    if (escaped && ISCONTROL(byte)) {
      shown += CTRLTEXT(byte);
    } else {
      shown.push_back(ch);
    }
  }
  return shown;
}

}  // namespace karvel
