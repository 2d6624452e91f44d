// The language-driver byte of a table header (offset 29): the code page that DBF writers
// mean by each value, by the name the C library's converter knows it under.
#pragma once

#include <cstdint>
#include <string_view>

namespace karvel {

// The code page that byte names; empty for 0 ("not stated") and for values that name no
// code page a converter knows.
std::string_view LDRVPAGE(std::uint8_t byte);

}  // namespace karvel
