// The language driver of a table header, the byte at offset 29 or dBase 7's name of it: the
// code page that DBF writers mean by each, by the name the C library's converter knows it
// under.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/short_string.h"

namespace karvel {

// The code page that byte names; empty for 0 ("not stated") and for values that name no
// code page a converter knows.
std::string_view LDRVPAGE(std::uint8_t byte);

// The code page that a dBase 7 language driver's name (header bytes 32-63) means: the
// digits after "DB" are a DOS code page ("DB866RU0" is CP866), and the "DBWIN" names are
// Windows 1252. Empty for any other name.
ShortString<8> LDRVNAME(std::string_view name);

}  // namespace karvel
