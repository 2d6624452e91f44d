// The code page of a table's text: the .CPG side file that names it.
//
// A .CPG file beside a table (the table's name with the extension .CPG, found
// case-insensitively like every name) names the code page of its text on its first line:
// "UTF-8", "1252", "CP1250", "ISO-8859-1", "65001" and the like.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/short_string.h"

namespace karvel {

// What CPGREAD found beside a table.
enum class CpgFile : std::uint8_t {
  Absent,      // no .CPG beside the table
  Unreadable,  // a .CPG is there but cannot be opened as a file (a directory, no access)
  Read,        // its first line was read
};

// Looks for the .CPG beside the table at tablePath and reads its first line into line:
// the bytes up to the first CR or LF, without the blanks and tabs that end it, cut to 127
// bytes. line is empty unless the result is CpgFile::Read.
CpgFile CPGREAD(std::string_view tablePath, ShortString<127>& line);

}  // namespace karvel
