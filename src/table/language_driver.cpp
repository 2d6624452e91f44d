// The language-driver table; see language_driver.h.
#include "table/language_driver.h"

namespace karvel {

namespace {

// Turns either form of a table's language driver into a converter's code page name, and both forms
// give an empty result when nothing fits. The byte is looked up by a linear scan of a constant
// table, while the name is parsed by its prefix and digits without consulting that table. Neither
// path keeps state, so calls may come in any order.
struct DriverPage {
  std::uint8_t byte;
  std::string_view page;
};

// The values that writers put into the byte, as the common readers interpret them.
constexpr DriverPage DriverPages[] = {
    {0x01, "CP437"},
    {0x02, "CP850"},
    {0x03, "CP1252"},
    {0x04, "MACINTOSH"},
    {0x08, "CP865"},
    {0x09, "CP437"},
    {0x0A, "CP850"},
    {0x0B, "CP437"},
    {0x0D, "CP437"},
    {0x0E, "CP850"},
    {0x0F, "CP437"},
    {0x10, "CP850"},
    {0x11, "CP437"},
    {0x12, "CP850"},
    {0x13, "CP932"},
    {0x14, "CP850"},
    {0x15, "CP437"},
    {0x16, "CP850"},
    {0x17, "CP865"},
    {0x18, "CP437"},
    {0x19, "CP437"},
    {0x1A, "CP850"},
    {0x1B, "CP437"},
    {0x1C, "CP863"},
    {0x1D, "CP850"},
    {0x1F, "CP852"},
    {0x22, "CP852"},
    {0x23, "CP852"},
    {0x24, "CP860"},
    {0x25, "CP850"},
    {0x26, "CP866"},
    {0x37, "CP850"},
    {0x40, "CP852"},
    {0x4D, "CP936"},
    {0x4E, "CP949"},
    {0x4F, "CP950"},
    {0x50, "CP874"},
    {0x57, "CP1252"},
    {0x58, "CP1252"},
    {0x59, "CP1252"},
    {0x64, "CP852"},
    {0x65, "CP866"},
    {0x66, "CP865"},
    {0x67, "CP861"},
    {0x6A, "CP737"},
    {0x6B, "CP857"},
    {0x78, "CP950"},
    {0x79, "CP949"},
    {0x7A, "CP936"},
    {0x7B, "CP932"},
    {0x7C, "CP874"},
    {0x7D, "CP1255"},
    {0x7E, "CP1256"},
    {0x96, "MAC-CYRILLIC"},
    {0x97, "MAC-CENTRALEUROPE"},
    {0xC8, "CP1250"},
    {0xC9, "CP1251"},
    {0xCA, "CP1254"},
    {0xCB, "CP1253"},
    {0xF0, "UTF-8"},
};

}  // namespace

std::string_view LDRVPAGE(std::uint8_t byte) {
  for (const DriverPage& entry : DriverPages)
    if (entry.byte == byte) return entry.page;
  // Bytes absent from the table, 0 among them, end here. Otherwise the view returned points at a
  // string literal, so it outlives the call.
  return {};
}

ShortString<8> LDRVNAME(std::string_view name) {
  if (name.substr(0, 5) == "DBWIN") return "CP1252";
  if (name.substr(0, 2) != "DB") return {};
  // The scan starts after "DB" and takes at most four digits, so the result has at most six
  // characters and fits the ShortString<8>. For "DB437US0" it stops at index 5, and the three
  // digits from index 2 give "CP437".
  std::size_t digits = 2;
  while (digits < name.size() && digits < 6 && name[digits] >= '0' && name[digits] <= '9') ++digits;
  if (digits == 2) return {};
  return JOINSTR<8>("CP", name.substr(2, digits - 2));
}

}  // namespace karvel
