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

}  // namespace karvel
