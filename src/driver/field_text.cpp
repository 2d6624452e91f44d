// The text of field values; see field_text.h.
#include "driver/field_text.h"

#include <string_view>

namespace karvel {

void FLDTEXT(const TableFile&, std::int32_t, const std::uint8_t* value, std::size_t length,
             Controls, ValueText& text) {
  while (length > 0 && value[length - 1] == ' ') --length;
  text.assign(std::string_view(reinterpret_cast<const char*>(value), length));
}

}  // namespace karvel
